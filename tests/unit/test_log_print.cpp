// The pages of a printed log as a list of items: header, banner, user and project, numbered commands in bold, the closing block, page breaks and abort.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/unit/test_support.h"
#include "ui/common/log_print.h"

namespace {

class LogPrintTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = make_temp_dir("logprint"); }
    void TearDown() override {
        if (fd_ > 0) close(fd_);
        remove_tree(dir_);
    }
    int log_fd(const std::string& text) {
        write_file(dir_ + "/p.log", text);
        fd_ = open((dir_ + "/p.log").c_str(), O_RDWR | O_APPEND);
        return fd_;
    }
    // Pages of 50 lines of 10 pixels: 5 lines fewer hold text.
    LogPrintPage page_{500, 10, 450, "Tue Dec 15 17:47:09 2026"};
    std::string dir_;
    int fd_ = -1;
};

TEST_F(LogPrintTest, EmptyLogPrintsOnePage) {
    const std::vector<LogPrintItem> items = logprint_layout(log_fd(""), page_, {});
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[0], (LogPrintItem{1, 80, 15, false, "Active log  Tue Dec 15 17:47:09 2026  Page 1"}));
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(items[1 + b].x, 530);
        EXPECT_EQ(items[1 + b].y, 40 + (1 + b) * 10);
        // The closing block follows slot 5, where the first line would stand.
        EXPECT_EQ(items[5 + b].x, 80);
        EXPECT_EQ(items[5 + b].y, 40 + (6 + b) * 10);
    }
    EXPECT_EQ(logprint_pages(items), 1);
}

TEST_F(LogPrintTest, UserProjectAndNumberedCommands) {
    std::string log = "first\r\n";
    for (int i = 1; i <= 101; ++i) log += ". display " + std::to_string(i) + "\r\n" + std::to_string(i) + "\r\n";
    log += "> more\r\n.\r\n";
    const LogPrintSettings settings{"My header", "Ann", "Survey"};
    const std::vector<LogPrintItem> items = logprint_layout(log_fd(log), page_, settings);
    EXPECT_EQ(items[0].text, "My header  Tue Dec 15 17:47:09 2026  Page 1");
    EXPECT_EQ(items[5], (LogPrintItem{1, 530, 100, false, "    User:  Ann"}));
    EXPECT_EQ(items[6], (LogPrintItem{1, 530, 110, false, " Project:  Survey"}));
    EXPECT_EQ(items[7], (LogPrintItem{1, 80, 120, false, "first"}));
    auto find = [&](const std::string& text) {
        for (const LogPrintItem& it : items)
            if (it.text == text) return it;
        return LogPrintItem{};
    };
    EXPECT_TRUE(find("10. display 10").bold);
    EXPECT_FALSE(find("10").bold);
    // After the hundredth command a continuation, and a "." line too short
    // to be a command, stand behind two blanks.
    EXPECT_TRUE(find("  > more").bold);
    EXPECT_TRUE(find("  .").bold);
    // Pages after the first start at slot 4 and hold slots 4 to 44.
    const LogPrintItem second = find("101. display 101");
    EXPECT_GT(second.page, 1);
    int on_page2 = 0;
    for (const LogPrintItem& it : items)
        if (it.page == 2 && it.y > 15) {
            ++on_page2;
            EXPECT_GE(it.y, 80);
            EXPECT_LE(it.y, 480);
        }
    EXPECT_EQ(on_page2, 41);
    EXPECT_EQ(logprint_pages(items), 6);
}

TEST_F(LogPrintTest, AbortStopsBeforeTheNextLine) {
    static int polls;
    polls = 0;
    bool aborted = false;
    const std::vector<LogPrintItem> items =
        logprint_layout(log_fd("a\r\nb\r\nc\r\n"), page_, {}, [] { return ++polls > 2; }, &aborted);
    EXPECT_TRUE(aborted);
    // The header, the banner (slot 1) and line "a" (slot 5).
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items.back().text, "a");
}

}  // namespace
