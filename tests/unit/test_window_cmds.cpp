// The about, sleep and notify commands as both programs run them.
#include <gtest/gtest.h>

#include <string>

#include "engine/interp_state.h"
#include "tests/unit/test_support.h"
#include "ui/common/about_text.h"
#include "ui/ui_cmds.h"

namespace {

class WindowCmdTest : public EngineTest {};

// The memory amounts are right-aligned: the total with its line end fills
// 15 characters, the available amount with its two line ends 12.
TEST_F(WindowCmdTest, AboutPrintsTheLinesAndAlignedMemory) {
    ASSERT_EQ(run(cmd_about, ""), 0);
    unsigned long long total = 0, available = 0;
    ASSERT_TRUE(about_memory_kb(&total, &available));
    auto padded = [](unsigned long long kb, int width, const char* ends) {
        std::string s = std::to_string(kb) + " KB" + ends;
        return std::string(static_cast<size_t>(width > static_cast<int>(s.size()) ? width - static_cast<int>(s.size()) : 0), ' ') + s;
    };
    const std::string expected = std::string(about_line(0)) + "\n" + about_line(1) + "\n" + about_line(2) +
                                 "\nTotal physical memory: " + padded(total, 15, "\n") +
                                 "Available physical memory: " + padded(available, 12, "\n\n");
    const std::string got = take();
    // The available amount moves between the two reads; compare it apart.
    EXPECT_EQ(got.substr(0, got.find("Available")), expected.substr(0, expected.find("Available")));
    EXPECT_TRUE(matches(got.substr(got.find("Available")), "Available physical memory: +[0-9]+ KB\n\n"));
    // 65536 KB takes six blanks.
    EXPECT_EQ(padded(65536, 15, "\n"), "      65536 KB\n");
}

TEST_F(WindowCmdTest, SleepChecksItsWordsAndWaits) {
    struct Case {
        const char* args;
        int rc;
        const char* shown;
    };
    const Case cases[] = {
        {"abc", 111, "abc not found\n"},
        {"10 20", 101, "20 not allowed\n"},
        {"0", 0, ""},
        {"-5", 0, ""},
        {"1.9", 0, ""},
        {"20", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run(cmd_sleep, c.args), c.rc);
        EXPECT_EQ(take(), c.shown);
    }
}

TEST_F(WindowCmdTest, NotifyChecksItsWordsAndIsIgnoredInBatchMode) {
    EXPECT_EQ(run(cmd_notify, "\"Come back\" now"), 101);
    EXPECT_EQ(take(), "now not allowed\n");
    EXPECT_EQ(run(cmd_notify, "\"Come back\""), 0);
    EXPECT_EQ(take(), "request ignored due to batch mode\n");
}

}  // namespace
