// The Log window's view of the log file: sliding through a 100 KB log both ways, rows past the end, the thumb, Home and End, following the end, and Copy.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/output.h"
#include "tests/unit/test_support.h"
#include "ui/common/canvas.h"
#include "ui/common/log_view.h"

namespace {

bool s_window = true;

class LogViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = make_temp_dir("logview");
        saved_log_ = g_chan[CHAN_LOG];
        LogvOps ops;
        ops.window_exists = [] { return s_window; };
        logv_set_ops(ops);
        g_logv = LogView{};
    }
    void TearDown() override {
        if (fd_ > 0) close(fd_);
        g_chan[CHAN_LOG] = saved_log_;
        logv_set_ops(LogvOps{});
        g_logv = LogView{};
        remove_tree(dir_);
    }
    // A log of the given text, open for reading and writing as the log
    // channel holds it, shown in a window of the given rows.
    void open_log(const std::string& text, int rows) {
        const std::string path = dir_ + "/t.log";
        write_file(path, text);
        fd_ = open(path.c_str(), O_RDWR | O_APPEND);
        ASSERT_GT(fd_, 0);
        g_chan[CHAN_LOG].fd = fd_;
        logv_opened(fd_);
        g_logv.line_height = 12;
        g_logv.char_width = 8;
        g_logv.client_height = rows * 12 + 5;
        logv_window_made();
    }
    // A row's text; the rows are then fetched again as painting does, so
    // that the view's state stays the painted one.
    static std::string row(int r) {
        int from, to;
        const std::string text = logv_get_row(r, &from, &to);
        logv_fill_rows();
        return text;
    }
    // Every byte of the view equals the file's at its offset.
    void check_view(const std::string& file) {
        const long long n = std::min<long long>(LOGV_WINDOW, static_cast<long long>(file.size()) - g_logv.view_pos);
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(g_logv.buf), static_cast<size_t>(n)),
                  file.substr(static_cast<size_t>(g_logv.view_pos), static_cast<size_t>(n)));
    }
    std::string dir_;
    int fd_ = -1;
    OutputChannel saved_log_{};
};

std::string numbered_log(int lines) {
    std::string text;
    for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + std::string(i % 70, '.') + "\r\n";
    return text;
}

TEST_F(LogViewTest, ScrollsThroughALargeLogTheSameBothWays) {
    const std::string file = numbered_log(2600);   // about 100 KB
    ASSERT_GT(file.size(), 100000u);
    open_log(file, 10);
    std::vector<std::string> down;
    std::vector<long long> positions;
    while (true) {
        down.push_back(row(0));
        check_view(file);
        positions.push_back(g_logv.view_pos);
        const long long before = g_logv.top;
        logv_vscroll(LOGV_LINE_DOWN);
        if (g_logv.top == before) break;
    }
    // Down to the last windowful: the bottom row shows the last line.
    EXPECT_EQ(down.back(), "line 2591" + std::string(2591 % 70, '.'));
    EXPECT_EQ(row(9), "line 2600" + std::string(2600 % 70, '.'));
    for (size_t i = 1; i < positions.size(); ++i) {
        EXPECT_EQ(positions[i] % LOGV_STEP, 0);
        EXPECT_TRUE(positions[i] == positions[i - 1] || positions[i] == positions[i - 1] + LOGV_STEP);
    }
    EXPECT_GT(positions.back(), 90000);
    std::vector<std::string> up;
    for (size_t i = 0; i < down.size(); ++i) {
        up.push_back(row(0));
        check_view(file);
        logv_vscroll(LOGV_LINE_UP);
    }
    EXPECT_EQ(std::vector<std::string>(up.rbegin(), up.rend()), down);
    EXPECT_EQ(g_logv.view_pos, 0);
    EXPECT_EQ(g_logv.top, 0);
}

TEST_F(LogViewTest, ThumbHomeAndEnd) {
    const std::string file = numbered_log(2600);
    open_log(file, 10);
    // The middle of the thumb's range: the line that holds the middle
    // offset, from its start.
    logv_vscroll(LOGV_THUMB, 256);
    const long long middle = (static_cast<long long>(file.size()) - 3) * 256 / 512;
    const size_t start = file.rfind('\n', static_cast<size_t>(middle) - 1) + 1;
    EXPECT_EQ(g_logv.top, static_cast<long long>(start));
    EXPECT_EQ(row(0), file.substr(start, file.find('\r', start) - start));
    check_view(file);
    logv_key(LOGV_KEY_END);
    EXPECT_EQ(row(0), "line 2600" + std::string(2600 % 70, '.'));
    EXPECT_EQ(row(1), "~");
    logv_key(LOGV_KEY_HOME);
    EXPECT_EQ(row(0), "line 1.");
    EXPECT_EQ(logv_scroll_position(), 0);
}

// End puts the last line at the top, also a last line that begins within
// the file's last three bytes; Up then shows the line before it.
TEST_F(LogViewTest, EndShowsTheLastLineAtTheTop) {
    const struct {
        const char* text;
        const char* last;
        const char* before;
    } cases[] = {
        {"one\r\ntwo\r\n1\r\n", "1", "two"},
        {"one\ntwo\n.\n", ".", "two"},
        {"one\r\ntwo\r\n", "two", "one"},
        {"one\r\ntwo", "two", "one"},
        {"one\r\n\r\n", "", "one"},
        {"x\r\n", "x", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (fd_ > 0) close(fd_);
        open_log(c.text, 4);
        logv_key(LOGV_KEY_END);
        EXPECT_EQ(row(0), c.last);
        EXPECT_EQ(row(1), "~");
        EXPECT_TRUE(g_logv.past_end);
        EXPECT_LE(logv_scroll_position(), 512);
        logv_key(LOGV_KEY_UP);
        EXPECT_EQ(row(0), c.before);
    }
}

TEST_F(LogViewTest, ShortLogShowsTildesAndFollowsTheEnd) {
    open_log("one\r\ntwo\r\n", 4);
    EXPECT_EQ(row(0), "one");
    EXPECT_EQ(row(1), "two");
    EXPECT_EQ(row(2), "~");
    EXPECT_TRUE(g_logv.past_end);
    // A command prints more lines than the window shows: a view that showed
    // the end shows the new end.
    std::string more;
    for (int i = 3; i <= 9; ++i) more += "out " + std::to_string(i) + "\r\n";
    ASSERT_EQ(write(fd_, more.data(), more.size()), static_cast<ssize_t>(more.size()));
    logv_refresh();
    EXPECT_EQ(row(3), "out 9");
    EXPECT_EQ(row(4), "~");
    // A view scrolled back to the start stays there.
    logv_key(LOGV_KEY_HOME);
    logv_fill_rows();
    ASSERT_EQ(write(fd_, "tail\r\n", 6), 6);
    logv_refresh();
    EXPECT_EQ(row(0), "one");
}

TEST_F(LogViewTest, CopyGivesTheFilesBytes) {
    open_log("first\r\nsecond\r\nthird\r\n", 5);
    RecordCanvas canvas(8, 12);
    logv_paint(canvas, 200, TextColours{});
    EXPECT_EQ(canvas.ops[0], "fill 0 0 200 65 #ffffff");
    // From column 2 of the first row to column 3 of the second: the
    // character under the pointer is left out.
    logv_button_down(2 * 8 + 1, 1);
    logv_mouse_move(3 * 8 + 1, 12 + 1, true);
    logv_button_up();
    int from, to;
    logv_get_row(1, &from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 3);
    EXPECT_EQ(logv_copy(), "rst\r\nsec");
    EXPECT_FALSE(g_logv.has_selection);
    // Closing the log forgets it: rows read "~".
    s_window = false;
    logv_closed();
    s_window = true;
    EXPECT_EQ(row(0), "~");
}

}  // namespace
