// Tests of the levels that do, run and programs open and close.
#include <gtest/gtest.h>

#include <string>

#include "engine/level_state.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "tests/unit/test_support.h"

namespace {

class ProgramLevels : public DataTest {
protected:
    void TearDown() override {
        run("capture program drop _all");
        DataTest::TearDown();
    }
};

// Whatever a do-file or a program changes of the level state and of the
// settings a level saves is back as it was when the level ends, whether the
// level ran to its end or stopped on an error.
TEST_F(ProgramLevels, EveryLevelPutsBackTheWholeState) {
    make_dir();
    write_file(path("inner.do"),
               "version 3.0\n"
               "set more off\n"
               "local here 1\n"
               "capture program drop lvl\n"
               "program define lvl\n"
               "version 5.0\n"
               "set rmsg on\n"
               "local deeper 1\n"
               "error 198\n"
               "end\n"
               "#delimit ;\n"
               "display \"inner\" ;\n");
    write_file(path("outer.do"), "run \"" + path("inner.do") + "\"\nlvl\n");
    g_set.more = 1;
    g_set.rmsg = 0;
    const struct {
        const char* line;
        int rc;
    } cases[] = {
        {"run", 0},      // ran to its end
        {"do", 0},
        {"lvl", 198},    // the program stops on its error
        {"do outer", 198},
        {"run outer", 198},
    };
    for (const auto& c : cases) {
        const LevelState before = g_level;
        const int version = g_set.version, more = g_set.more;
        const unsigned char rmsg = g_set.rmsg, level = g_out.level;
        std::string line = c.line;
        if (line == "run" || line == "do") line += " \"" + path("inner.do") + "\"";
        else if (line != "lvl") line = line.substr(0, line.find(' ')) + " \"" + path("outer.do") + "\"";
        EXPECT_EQ(run(line), c.rc) << c.line;
        EXPECT_TRUE(g_level == before) << c.line;
        EXPECT_EQ(g_set.version, version) << c.line;
        EXPECT_EQ(g_set.more, more) << c.line;
        EXPECT_EQ(g_set.rmsg, rmsg) << c.line;
        EXPECT_EQ(g_out.level, level) << c.line;
        take();
    }
}

}  // namespace
