// Tests of the levels that do, run and programs open and close.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/interp.h"
#include "engine/interp_state.h"
#include "engine/level_state.h"
#include "engine/macros.h"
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

// A Break that comes between two commands of a running do-file or loop
// (after one ended, before the next began) stops it with code 1; at the
// prompt, one pending before a typed command is dropped.
TEST_F(ProgramLevels, ABreakBetweenCommandsStopsTheRun) {
    make_dir();
    write_file(path("loop.do"),
               "global after\n"
               "local i 0\n"
               "while `i' < 3 {\n"
               "local i = `i' + 1\n"
               "global after $after `i'\n"
               "local mark`i' 1\n"
               "}\n"
               "global done 1\n");
    write_file(path("flat.do"), "global after 1\nlocal mark 1\nglobal done 1\n");
    // The Break comes as the marked command is about to start.
    static bool fired;
    g_line_hook = [](bool done) {
        if (!done && !fired && std::strstr(g_cmdbuf, "local mark")) {
            fired = true;
            g_interp.break_flag = 1;
        }
    };
    const auto global = [](const char* name) {
        const char* v = mac_value_ptr(name);
        return std::string(v ? v : "");
    };
    for (const char* file : {"loop.do", "flat.do"}) {
        fired = false;
        run("global done");
        EXPECT_EQ(run("do \"" + path(file) + "\""), 1) << file;
        EXPECT_TRUE(fired) << file;
        EXPECT_EQ(global("after"), "1") << file;
        EXPECT_EQ(global("done"), "") << file;
        take();
    }
    fired = false;
    EXPECT_EQ(run("local mark 1"), 0);
    EXPECT_TRUE(fired);
    g_line_hook = nullptr;
    EXPECT_EQ(run("global done 2"), 0);
    EXPECT_EQ(global("done"), "2");
    take();
}

}  // namespace
