// The pages of a printed log as a list of items: header, banner, user and project, numbered commands in bold, the closing block, page breaks and abort; the printer font and its units.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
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

namespace {

// The printer font: about 60 lines to the page by default, kept in screen
// units and scaled to the printer's resolution for each print.
TEST(LogPrintFont, DefaultAndPrinterUnits) {
    // 6600 printable pixels at 600 dpi: 6600 / 60 - 2 = 108 printer pixels,
    // 108 * 96 / 600 = 17.28, so 17 screen pixels.
    const WinFont d = logprint_default_font(6600, 600, 96);
    EXPECT_STREQ(d.face, "Courier New");
    EXPECT_EQ(d.height, 17);
    EXPECT_EQ(d.width, 0);
    EXPECT_EQ(d.weight, 300);
    EXPECT_EQ(d.charset, 1);
    EXPECT_EQ(d.pitch_family, 53);

    const struct {
        int height, width, pdx, pdy, sdx, sdy, out_height, out_width;
    } cases[] = {
        {17, 0, 600, 600, 96, 96, 106, 0},      // 106.25
        {-11, 5, 300, 600, 96, 96, -69, 16},    // -68.75 (halves away from 0); 15.625
        {-12, 8, 1200, 1200, 120, 96, -150, 80},   // each axis by its own resolutions
        {10, 10, 600, 600, 0, 0, 0, 0},         // no screen resolution: no size
    };
    for (const auto& c : cases) {
        WinFont f = d;
        f.height = c.height;
        f.width = c.width;
        const WinFont p = logprint_font_for_printer(f, c.pdx, c.pdy, c.sdx, c.sdy);
        EXPECT_EQ(p.height, c.out_height) << c.height << " at " << c.pdy;
        EXPECT_EQ(p.width, c.out_width) << c.width << " at " << c.pdx;
        EXPECT_STREQ(p.face, "Courier New");
    }
}

TEST(LogPrintFont, StoredUnderItsOwnSection) {
    const std::string dir = make_temp_dir("logprnt");
    {
        ScopedHome home(dir);
        WinFont f = logprint_default_font(6600, 600, 96);
        EXPECT_EQ(logprint_font_load(&f), 1);
        EXPECT_STREQ(f.face, "Courier New");
        std::snprintf(f.face, sizeof f.face, "%s", "DejaVu Sans Mono");
        f.height = -15;
        f.weight = 700;
        logprint_font_save(f);
        WinFont back;
        ASSERT_EQ(logprint_font_load(&back), 0);
        EXPECT_STREQ(back.face, "DejaVu Sans Mono");
        EXPECT_EQ(back.height, -15);
        EXPECT_EQ(back.weight, 700);
        EXPECT_EQ(back.pitch_family, 53);
        // The window fonts are not touched.
        WinFont log;
        EXPECT_EQ(win_font_load("Logwind", &log), 1);
    }
    remove_tree(dir);
}

}  // namespace
