// The Results window's rows over the ring, its painting on the recording canvas, selection, Copy and Copy Table, and inert control characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/output.h"
#include "ui/common/canvas.h"
#include "ui/common/results_buffer.h"
#include "ui/common/results_view.h"
#include "ui/common/table_copy.h"
#include "ui/common/text_cells.h"

namespace {

// The table every Copy Table case starts from.
const std::vector<std::string> k_table = {
    "           y |      Coef.  Std. Err.",
    "-------------+----------------------",
    "           x |   .5012345   .1234567",
    "       _cons |   2.345678   .9876543",
};

TEST(TableCopy, ConvertsTheTableByBarMode) {
    const struct {
        int mode;
        std::vector<std::string> cells;
    } cases[] = {
        {TABCOPY_REMOVE_ALL, {"y\tCoef.\tStd. Err.", "\t\t", "x\t.5012345\t.1234567", "_cons\t2.345678\t.9876543"}},
        {TABCOPY_SMART, {"y\tCoef.\tStd. Err.", "\t\t", "x\t.5012345\t.1234567", "_cons\t2.345678\t.9876543"}},
        {TABCOPY_REMOVE_NONE,
         {"y\t|\tCoef.\tStd. Err.", "\t\t\t", "x\t|\t.5012345\t.1234567", "_cons\t|\t2.345678\t.9876543"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(tabcopy_pieces(k_table, c.mode), c.cells);
    }
}

TEST(TableCopy, BreaksBarsAndMinusSigns) {
    const struct {
        std::vector<std::string> lines;
        int mode;
        std::vector<std::string> cells;
    } cases[] = {
        // A blank column no line fills splits one heading into two cells.
        {{"Std Err", "abc xyz"}, TABCOPY_REMOVE_ALL, {"Std\tErr", "abc\txyz"}},
        // Smart remove keeps a bar between two characters, drops a lone one.
        {{"a|b | c"}, TABCOPY_SMART, {"a|b\tc"}},
        // One leading minus is a figure, not a rule.
        {{"-1.5  2", " 3.0  4"}, TABCOPY_REMOVE_ALL, {"-1.5\t2", "3.0\t4"}},
        // Blanks at the end of a line stay; a break at the last character
        // gives no tab.
        {{"ab ", "ab c"}, TABCOPY_REMOVE_ALL, {"ab ", "ab\tc"}},
        {{"ab  ", "abcde"}, TABCOPY_REMOVE_ALL, {"ab  ", "abcde"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines[0]);
        EXPECT_EQ(tabcopy_pieces(c.lines, c.mode), c.cells);
    }
}

TEST(TextShown, ControlCharactersAreInert) {
    EXPECT_EQ(text_shown("a\x1b[2Jb\x07"), U"a\u241b[2Jb\u2407");
    EXPECT_EQ(text_shown("x\ty\r\n\x7f"), U"x\u2409y\u240d\u240a\u2421");
    EXPECT_EQ(text_shown("x\ty\r\n\x01", true), U"x\ty\r\n\u2401");
    // A direction override cannot reorder the line; Latin-1 stays.
    EXPECT_EQ(text_shown("ab\xe2\x80\xae" "cd\xe9"), U"ab\ufffdcd\u00e9");
}

class ResultsViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        RbufHooks hooks;
        hooks.rows = [] { return g_rview.rows; };
        hooks.to_bottom = rview_to_bottom;
        rbuf_set_hooks(hooks);
        g_rview = ResultsView{};
        rview_set_metrics(12, 8);
        rview_set_linegap(0);
        rview_set_rows(5 * 12 + 7);   // five rows and a partial one
        win_rbuf_init();
    }
    void TearDown() override { rbuf_set_hooks(RbufHooks{}); }
    static void out(const char* text, int style = 0) { win_rbuf_append(text, style); }
    static void select(int anchor_line, int anchor_col, int line, int col) {
        g_rview.has_selection = true;
        g_rview.anchor_line = anchor_line;
        g_rview.anchor_col = anchor_col;
        g_rview.cur_line = line;
        g_rview.cur_col = col;
    }
    const uint32_t colours_[6] = {0xFFFFFF, 0x000000, 0x0000FF, 0x008000, 0xFF0000, 0x808080};
};

TEST_F(ResultsViewTest, PaintsRowsInRunsOfStyle) {
    out("ab", 0);
    out("cd\n", 2);
    out("xyz", 1);
    RecordCanvas c(8, 12);
    rview_paint(c, 100, 0, 72, colours_);
    // Bottom up: the current line on the last whole row (4), then row 3.
    const std::vector<std::string> want = {
        "back #ffffff transparent", "fill 0 -1 100 74 #ffffff",
        "colour #0000ff", "text 0 48 xyz",
        "colour #000000", "text 0 36 ab", "colour #008000", "text 16 36 cd",
    };
    EXPECT_EQ(c.ops, want);
}

TEST_F(ResultsViewTest, SelectedCharactersAreInverted) {
    out("abc\n");
    const int line = g_rbuf.last_line - 1;
    select(line, 1, line, 1);
    RecordCanvas c(8, 12);
    rview_paint(c, 100, 36, 48, colours_);
    const std::vector<std::string> want = {
        "back #ffffff transparent", "fill 0 35 100 14 #ffffff",
        "back #ffffff transparent", "colour #000000", "text 0 36 a",
        "back #000000 opaque", "colour #ffffff", "text 8 36 b",
        "back #ffffff transparent", "colour #000000", "text 16 36 c",
        "back #ffffff transparent",
    };
    EXPECT_EQ(c.ops, want);
}

TEST_F(ResultsViewTest, CopyGivesPiecesWithLineEndsAcrossLines) {
    out("first line\nsecond\nthird one\n");
    const int l1 = g_rbuf.last_line - 3;
    const struct {
        int al, ac, cl, cc;
        const char* text;
    } cases[] = {
        {l1, 2, l1, 5, "rst "},                                  // within a line: no line end
        {l1 + 2, 4, l1, 6, "line\r\nsecond\r\nthird\r\n"},       // ends in either order
        {l1, 3, l1 + 1, 161, "st line\r\nsecond\r\n"},           // past the end: to the end
        {l1 + 1, 40, l1 + 2, 2, "\r\nthi\r\n"},                  // a start past the line's end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        select(c.al, c.ac, c.cl, c.cc);
        EXPECT_EQ(rview_copy_text(false, TABCOPY_REMOVE_ALL), c.text);
    }
    // Copy Table of the table selected whole.
    for (const std::string& l : k_table) out((l + "\n").c_str());
    const int t1 = g_rbuf.last_line - 4;
    select(t1, 0, t1 + 3, 161);
    EXPECT_EQ(rview_copy_text(true, TABCOPY_REMOVE_ALL),
              "y\tCoef.\tStd. Err.\r\n\t\t\r\nx\t.5012345\t.1234567\r\n_cons\t2.345678\t.9876543\r\n");
}

TEST_F(ResultsViewTest, ScrollingAndNewOutput) {
    for (int i = 0; i < 20; ++i) out(("line " + std::to_string(i) + "\n").c_str());
    const int maximum = g_rbuf.last_line - g_rbuf.first_line + 1 - g_rview.rows;
    EXPECT_FALSE(rview_vscroll(RVIEW_LINE_DOWN));
    EXPECT_TRUE(rview_vscroll(RVIEW_LINE_UP));
    EXPECT_EQ(rview_line_at_row(4), g_rbuf.last_line - 1);
    EXPECT_TRUE(rview_vscroll(RVIEW_PAGE_UP));
    EXPECT_EQ(g_rview.scroll_back, 6);
    EXPECT_TRUE(rview_vscroll(RVIEW_THUMB, 0));
    EXPECT_EQ(g_rview.scroll_back, maximum);
    EXPECT_EQ(rview_line_at_row(0), g_rbuf.first_line);
    EXPECT_FALSE(rview_vscroll(RVIEW_PAGE_UP));
    EXPECT_TRUE(rview_vscroll(RVIEW_PAGE_DOWN));
    EXPECT_EQ(g_rview.scroll_back, maximum - 5);
    // New output brings the view back to the bottom.
    out("more\n");
    EXPECT_EQ(g_rview.scroll_back, 0);
}

TEST_F(ResultsViewTest, DraggingSelectsAndScrolls) {
    for (int i = 0; i < 20; ++i) out(("row " + std::to_string(i) + "\n").c_str());
    // A click without a drag leaves no selection.
    EXPECT_TRUE(rview_button_down(9, 13));
    rview_button_up();
    EXPECT_FALSE(g_rview.has_selection);
    // Dragging below the window selects to the end of the last row's line
    // and scrolls down while scrolled back.
    rview_vscroll(RVIEW_LINE_UP);
    rview_vscroll(RVIEW_LINE_UP);
    ASSERT_TRUE(rview_button_down(0, 0));
    const int anchor = g_rview.anchor_line;
    rview_mouse_move(5, 200, true);
    EXPECT_TRUE(g_rview.auto_scroll);
    EXPECT_EQ(g_rview.scroll_back, 1);
    rview_autoscroll_tick(5, 200);
    EXPECT_EQ(g_rview.scroll_back, 0);
    rview_button_up();
    EXPECT_FALSE(g_rview.auto_scroll);
    EXPECT_EQ(g_rview.cur_col, 161);
    EXPECT_EQ(g_rview.cur_line, g_rbuf.last_line - 1);
    EXPECT_EQ(rview_copy_text(false, 1).substr(0, 8), "row 14\r\n");
    EXPECT_EQ(anchor, g_rbuf.last_line - 6);
    // A press on the oldest line held, or on an empty row above it, starts
    // nothing.
    rview_vscroll(RVIEW_THUMB, 0);
    EXPECT_FALSE(rview_button_down(0, 0));
    rview_mouse_move(20, 30, true);
    EXPECT_FALSE(g_rview.has_selection);
}

TEST_F(ResultsViewTest, LinegapMakesRowsTallerAndRestartsTheCount) {
    rview_set_linegap(10);
    rview_set_rows(5 * 12 + 7);
    EXPECT_EQ(g_rview.line_height, 22);
    EXPECT_EQ(g_rview.rows, 3);
    EXPECT_EQ(g_rbuf.more_count, 1);
}

// The Results channel pages by the window: rows - 2 lines, none in a
// window too small to page.
TEST_F(ResultsViewTest, PageSizeFollowsTheRows) {
    const int saved = g_chan[CHAN_RESULTS].pagesize;
    const struct {
        int height, pagesize;
    } cases[] = {{30 * 12 + 5, 28}, {3 * 12, 1}, {2 * 12 + 11, 0}, {5, 0}};
    for (const auto& c : cases) {
        rview_set_rows(c.height);
        EXPECT_EQ(g_chan[CHAN_RESULTS].pagesize, c.pagesize) << c.height;
    }
    g_chan[CHAN_RESULTS].pagesize = saved;
}

// Runs are drawn on the view's grid: a canvas whose own characters are of
// another width still gets each run at its column, cell by cell.
TEST_F(ResultsViewTest, RunsAreDrawnOnTheViewsGrid) {
    out("ab", 0);
    out("=1", 2);
    out("\n");
    RecordCanvas c(7, 12);
    rview_paint(c, 100, 36, 48, colours_);
    const std::vector<std::string> want = {
        "back #ffffff transparent", "fill 0 35 100 14 #ffffff",
        "colour #000000", "cells 0 36 8 ab", "colour #008000", "cells 16 36 8 =1",
    };
    EXPECT_EQ(c.ops, want);
}

}  // namespace
