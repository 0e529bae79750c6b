// Tests of the _byobs group limits and of a group cut off by the end of its do-file
#include <gtest/gtest.h>

#include <string>

#include "data/dataset.h"
#include "tests/unit/test_support.h"

namespace {

class ByobsTest : public DataTest {
protected:
    // Runs a do-file of the lines after three observations of y = 0.
    int run_file(const std::string& body) {
        make_dir();
        write_file(path("g.do"), "drop _all\nset obs 3\ngenerate y = 0\n" + body);
        const int rc = run("do \"" + path("g.do") + "\"");
        text_ = take();
        return rc;
    }
    static std::string group(int statements) {
        std::string s = "_byobs {\n";
        for (int k = 0; k < statements; ++k) s += "update y = y + 1\n";
        return s + "}\n";
    }
    std::string text_;
};

TEST_F(ByobsTest, AGroupHoldsAtMost128Statements) {
    ASSERT_EQ(run_file(group(128)), 0) << text_;
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(dat_get_num(1, i), 128);
    EXPECT_EQ(run_file(group(129)), 198);
    EXPECT_NE(text_.find("too many commands in a byobs {...} group\n"), std::string::npos) << text_;
    // Nothing ran: the group failed before its first observation.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(dat_get_num(1, i), 0);
}

TEST_F(ByobsTest, EndOfInputInsideTheGroup) {
    EXPECT_EQ(run_file("_byobs {\nupdate y = 1\n"), 612);
    EXPECT_NE(text_.find("unexpected end of file\n"), std::string::npos) << text_;
    EXPECT_EQ(run_file("if 0 {\n_byobs {\nupdate y = 1\n"), 198);
}

}  // namespace
