// Tests of the data editor without a window: typed texts and storage types,
// the operations and their echo and boxes, the command's subset view, the
// grid's layout and navigation, copy and the clipboard reader, painting.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/preserve.h"
#include "data/sheet_reader.h"
#include "data/variables.h"
#include "platform/clipboard.h"
#include "ui/common/canvas.h"
#include "ui/common/editor.h"
#include "engine/front_end.h"
#include "tests/unit/test_support.h"

namespace {

class EditorTest : public DataTest {
protected:
    void TearDown() override {
        ed_state_close();
        DataTest::TearDown();
    }
    // Opens the editor's state on every variable (mode 1 edit, 0 browse).
    void open(int mode = 1) {
        std::vector<int> cols;
        for (int v = 1; v <= g_ds.nvar; ++v) cols.push_back(v);
        ed_state_open(&state_, mode, cols);
        ed_set_metrics(12, 8, 24, 99);
        ed_set_client(800, 400);
        ed_layout(2);
        take();
    }
    // Types a text into a cell as the cell-edit line stores it: the old
    // text is what the line showed.
    int type(int pos, int obs, const char* text) {
        return ed_store_cell(pos, obs, ed_cell_text(ed_list_var(pos), obs), text);
    }
    // The stop box shown while running f, "" when none.
    template <typename F>
    std::string box(F f) {
        testing::internal::CaptureStderr();
        f();
        std::string s = testing::internal::GetCapturedStderr();
        return s.rfind("Orvex\n", 0) == 0 ? s.substr(6) : s;
    }
    EditorState state_;
};

// A typed text is a number, a missing value or a string without its quotes.
TEST(EditorTyped, ReadsNumbersMissingAndStrings) {
    struct Case {
        const char* text;
        bool numeric;
        double value;
        const char* kept;
    } cases[] = {
        {"  12.5  ", true, 12.5, "12.5"}, {"", true, MISSING, ""},       {" . ", true, MISSING, "."},
        {"1e3", true, 1000, "1e3"},       {"ab\"c\"", false, 0, "abc"}, {".a", false, 0, ".a"},
    };
    for (const Case& c : cases) {
        const EdTyped t = ed_parse_cell_text(c.text);
        EXPECT_EQ(t.numeric, c.numeric) << c.text;
        if (c.numeric) {
            EXPECT_EQ(t.value, c.value) << c.text;
        }
        EXPECT_EQ(t.text, c.kept) << c.text;
    }
}

// The binary exponent decides: a byte holds -127 to 126, an int -32767 to
// 32766, a long -2147483647 to 2147483646; fractions go to float or double.
TEST(EditorTyped, FitsTheStorageType) {
    struct Case {
        double value;
        unsigned char from, want;
    } cases[] = {
        {126, ST_BYTE, ST_BYTE},           {127, ST_BYTE, ST_INT},         {-127, ST_BYTE, ST_BYTE},
        {-128, ST_BYTE, ST_INT},           {64, ST_BYTE, ST_BYTE},         {300, ST_BYTE, ST_INT},
        {32767, ST_INT, ST_LONG},          {32766, ST_INT, ST_INT},        {40000, ST_BYTE, ST_LONG},
        {2.5, ST_INT, ST_FLOAT},           {2.5, ST_LONG, ST_DOUBLE},      {3e9, ST_LONG, ST_DOUBLE},
        {2147483647, ST_LONG, ST_DOUBLE},  {2147483646, ST_LONG, ST_LONG}, {1e10, ST_FLOAT, ST_FLOAT},
        {MISSING, ST_BYTE, ST_BYTE},       {3e9, ST_BYTE, ST_DOUBLE},
    };
    for (const Case& c : cases) EXPECT_EQ(ed_fit_type(c.value, c.from), c.want) << c.value << " from " << c.from;
}

// Typing past the data adds observations, empty byte variables and the
// value's own variable, in this order of echo.
TEST_F(EditorTest, TypingPastTheEndAddsObservationsAndVariables) {
    ASSERT_EQ(run("set obs 5"), 0);
    ASSERT_EQ(run("gen a = 1"), 0);
    ASSERT_EQ(run("gen b = 2"), 0);
    open();
    const int flags = ed_store_cell(4, 7, "", "1");
    EXPECT_EQ(take(), "- set obs 7\n- gen byte var3 = .\n- gen byte var4 = 1 in 7\n");
    EXPECT_EQ(flags & (ED_CHANGED | ED_OBS | ED_VAR_ADDED), ED_CHANGED | ED_OBS | ED_VAR_ADDED);
    ASSERT_EQ(g_ds.nvar, 4);
    EXPECT_EQ(ed_list_count(), 4);
    EXPECT_EQ(g_ds.type[3], ST_BYTE);
    EXPECT_EQ(dat_get_num(4, 7), 1);
    EXPECT_EQ(dat_get_num(3, 7), MISSING);
    EXPECT_EQ(dat_get_num(1, 6), MISSING);
    // The next new column skips names that begin an existing one.
    EXPECT_EQ(ed_new_var_name(1), "var5");
    ASSERT_EQ(run("rename a var51"), 0);
    EXPECT_EQ(ed_new_var_name(1), "var6");
}

// A value that the type cannot hold recasts the variable in its place,
// echoing only the replace line.
TEST_F(EditorTest, TypedNumbersPromoteTheType) {
    ASSERT_EQ(run("set obs 2"), 0);
    ASSERT_EQ(run("gen byte x = 1"), 0);
    ASSERT_EQ(run("gen int i = 1"), 0);
    ASSERT_EQ(run("gen long l = 1"), 0);
    ASSERT_EQ(run("gen byte z = 5"), 0);
    ASSERT_EQ(run("label var x \"the x\""), 0);
    open();
    struct Case {
        int pos;
        const char* text;
        unsigned char type;
        const char* echo;
    } cases[] = {
        {1, "-127", ST_BYTE, "- replace x = -127 in 1\n"},
        {1, "126", ST_BYTE, "- replace x = 126 in 1\n"},
        {1, "300", ST_INT, "- replace x = 300 in 1\n"},
        {2, "2.5", ST_FLOAT, "- replace i = 2.5 in 1\n"},
        {3, "3e9", ST_DOUBLE, "- replace l = 3e9 in 1\n"},
        {4, "127", ST_INT, "- replace z = 127 in 1\n"},
        {4, "", ST_INT, "- replace z = . in 1\n"},
    };
    for (const Case& c : cases) {
        type(c.pos, 1, c.text);
        EXPECT_EQ(take(), c.echo);
        const int v = ed_list_var(c.pos);
        EXPECT_EQ(v, c.pos) << c.text;
        EXPECT_EQ(g_ds.type[v - 1], c.type) << c.text;
    }
    EXPECT_EQ(dat_get_num(1, 1), 300);
    EXPECT_EQ(dat_get_num(1, 2), 1);   // the other cells keep their values
    EXPECT_STREQ(var_name(1), "x");
    char label[81];
    EXPECT_STREQ(var_label_get(1, label), "the x");
    EXPECT_EQ(dat_get_num(2, 1), 2.5);
    EXPECT_EQ(dat_get_num(3, 1), 3e9);
    EXPECT_EQ(dat_get_num(4, 1), MISSING);
}

TEST_F(EditorTest, StringsIntoNumericAndStringColumns) {
    ASSERT_EQ(run("set obs 2"), 0);
    ASSERT_EQ(run("gen a = 1"), 0);
    ASSERT_EQ(run("gen x = ."), 0);
    ASSERT_EQ(run("gen str2 s = \"ab\""), 0);
    open();
    // An all-missing column becomes a string column in its place.
    type(2, 1, "abc");
    EXPECT_EQ(take(), "- drop x\n- gen str3 x = \"abc\" in 1\n");
    EXPECT_STREQ(var_name(2), "x");
    EXPECT_EQ(g_ds.type[1], st_str(3));
    // A column holding numbers refuses a string with a box.
    EXPECT_EQ(box([&] { type(1, 1, "abc"); }), "No; a is a numeric variable\n");
    EXPECT_EQ(take(), "");
    EXPECT_EQ(g_ds.type[0], ST_FLOAT);
    // A longer text widens a string column; quotes are left out.
    type(3, 2, "say \"hi\"");
    EXPECT_EQ(take(), "- replace s = \"say hi\" in 2\n");
    EXPECT_EQ(g_ds.type[2], st_str(6));
    char text[STR_MAX + 1];
    EXPECT_STREQ(dat_get_str(3, 1, text), "ab");
    // The same text retyped changes nothing, but the data count as changed.
    g_ds.changed = 0;
    EXPECT_EQ(type(3, 2, "say hi"), 0);
    EXPECT_EQ(take(), "");
    EXPECT_EQ(g_ds.changed, 1);
    // Control characters of a typed text are shown inert in the echo.
    type(3, 1, "a\x1b[2Jb");
    EXPECT_EQ(take(), "- replace s = \"a?[2Jb\" in 1\n");
}

// Renaming, labelling and formatting: the echo and every box.
TEST_F(EditorTest, RenameLabelFormatAndTheirBoxes) {
    ASSERT_EQ(run("set obs 1"), 0);
    ASSERT_EQ(run("gen a = 1"), 0);
    ASSERT_EQ(run("gen b = 1"), 0);
    open();
    EXPECT_EQ(ed_rename_var(1, " c "), ED_COLUMNS);
    EXPECT_EQ(take(), "- rename a c\n");
    struct Case {
        const char* name;
        const char* box;
    } cases[] = {
        {"b", "Another variable is already named b\n"},
        {"a b", "a b is not a valid name\nNames are 1-8 characters long and start with\na letter or underscore\n"},
        {"double", "double is not a valid name\nNames are 1-8 characters long and start with\na letter or underscore\n"},
        {"toolongname", "The new name is too long.\nNames are 1-8 characters long and start with\na letter or underscore\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(box([&] { ed_rename_var(1, c.name); }), c.box) << c.name;
    EXPECT_EQ(box([&] { ed_rename_var(3, "z"); }), "Variable does not exist yet.\nPut some data in the column first.\n");
    EXPECT_EQ(box([&] { ed_format_var(1, "%q"); }), "%q is not a valid display format.\n");
    EXPECT_EQ(box([&] { ed_sort_var(3); }), "Variable does not exist yet.\nPut some data in the column first.\n");
    EXPECT_EQ(take(), "");
    EXPECT_STREQ(var_name(1), "c");

    ed_label_var(1, "My \"label\"");
    ed_format_var(1, " %9.2f ");
    EXPECT_EQ(take(), "- label var c \"My label\"\n- format c %9.2f\n");
    ed_format_var(1, "%9.2f");
    EXPECT_EQ(take(), "");
    EXPECT_STREQ(g_ds.format[0], "%9.2f");
}

TEST_F(EditorTest, DeletesAndSort) {
    ASSERT_EQ(run("set obs 6"), 0);
    ASSERT_EQ(run("gen x = mod(_n, 3)"), 0);
    ASSERT_EQ(run("gen str4 s = cond(_n < 3, \"a\", \"bb\")"), 0);
    ASSERT_EQ(run("gen y = _n"), 0);
    open();
    EXPECT_EQ(ed_count_equal(1, 1), 2);
    ed_delete_obs(6);
    EXPECT_EQ(take(), "- drop in 6\n");
    EXPECT_EQ(g_ds.nobs, 5);
    ed_delete_where(1, 1, ed_cell_text(1, 1));
    EXPECT_EQ(take(), "- drop if x == 1\n");
    EXPECT_EQ(g_ds.nobs, 3);   // observations 2, 3 and 5 remain
    EXPECT_EQ(dat_get_num(3, 3), 5);
    ed_delete_where(2, 2, ed_cell_text(2, 2));
    EXPECT_EQ(take(), "- drop if s == \"bb\"\n");
    EXPECT_EQ(g_ds.nobs, 1);
    ed_delete_var(1);
    EXPECT_EQ(take(), "- drop x\n");
    EXPECT_EQ(ed_list_count(), 2);
    EXPECT_EQ(ed_list_var(1), 1);
    EXPECT_STREQ(var_name(1), "s");
}

// Sort is stable, records the sort order and echoes also when the data are
// sorted already; browse sorts without an echo.
TEST_F(EditorTest, SortIsStableAndEchoed) {
    ASSERT_EQ(run("set obs 4"), 0);
    ASSERT_EQ(run("gen k = cond(_n <= 2, 2, 1)"), 0);
    ASSERT_EQ(run("gen n = _n"), 0);
    open();
    ed_sort_var(1);
    EXPECT_EQ(take(), "- sort k\n");
    const double want[] = {3, 4, 1, 2};
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(dat_get_num(2, i), want[i - 1]);
    EXPECT_EQ(g_ds.sort_key[0], 1);
    ed_sort_var(1);
    EXPECT_EQ(take(), "- sort k\n");
    // Typing into the sort variable keeps the recorded order while the data
    // stay in order by it, in a new row too, and cuts it otherwise.
    type(1, 1, "0");
    type(1, 5, "9");
    take();
    EXPECT_EQ(g_ds.sort_key[0], 1);
    type(1, 1, "5");
    take();
    EXPECT_EQ(g_ds.sort_key[0], 0);
    ed_state_close();
    open(0);
    EXPECT_EQ(type(1, 1, "7"), 0);   // browse changes nothing
    ed_sort_var(2);
    EXPECT_EQ(take(), "");
    EXPECT_EQ(g_ds.sort_key[0], 2);
}

// Opened on an empty dataset the editor echoes nothing.
TEST_F(EditorTest, NoEchoOnAnEmptyDataset) {
    open();
    EXPECT_EQ(g_ed_perm, 30);
    ed_store_cell(1, 2, "", "hello");
    EXPECT_EQ(take(), "");
    EXPECT_EQ(g_ds.nobs, 2);
    EXPECT_STREQ(var_name(1), "var1");
    EXPECT_EQ(g_ds.type[0], st_str(5));
}

// The command without a window: batch mode, if/in views, repeated names.
TEST_F(EditorTest, TheCommandAndItsSubsetView) {
    ASSERT_EQ(run("set obs 5"), 0);
    ASSERT_EQ(run("gen x = _n"), 0);
    ASSERT_EQ(run("gen y = -_n"), 0);
    ASSERT_EQ(run("gen z = 0"), 0);
    take();
    EXPECT_EQ(run("edit"), 0);
    EXPECT_EQ(take(), "request ignored due to batch mode\n");
    std::string text;
    EXPECT_EQ(run_windowed("edit if 0", &text), 2000);
    EXPECT_NE(text.find("no observations"), std::string::npos);
    EXPECT_EQ(run_windowed("browse in 1/5"), 0);
    EXPECT_EQ(run_windowed("edit y x y if x > 2, nolabel"), 0);
    EXPECT_EQ(g_ds.nvar, 3);
    EXPECT_STREQ(var_name(1), "x");   // not every variable listed: order kept
    EXPECT_EQ(run_windowed("browse z y x"), 0);
    EXPECT_STREQ(var_name(1), "z");   // every variable listed: their order taken
    EXPECT_EQ(run_windowed("edit, nolab foo"), 198);
}

// A window that preserves, changes a cell and closes.
void preserve_change_close() {
    ed_preserve();
    g_ed->preserved = true;
    g_ed->changedSincePreserve = false;
    ed_refresh_flags(ed_store_cell(1, 1, ed_cell_text(1, 1), "5"));
}

// Closing after a change since the editor's Preserve asks; Cancel restores.
// A copy that a program preserved before is still there afterwards.
TEST_F(EditorTest, ClosingAsksAndRestoresTheEditorsCopy) {
    ASSERT_EQ(run("set obs 3"), 0);
    ASSERT_EQ(run("gen x = _n"), 0);
    ASSERT_EQ(run("preserve"), 0);
    ASSERT_EQ(run("replace x = 7 in 3"), 0);
    take();
    g_ed_front.create = [] {};
    g_ed_front.run = preserve_change_close;
    std::string text;
    const std::string shown = box([&] { EXPECT_EQ(run_windowed("edit", &text), 0); });
    g_ed_front = EditorFrontEnd{};
    EXPECT_EQ(text, "- preserve\n- replace x = 5 in 1\n- restore\n");
    EXPECT_EQ(shown, "Exit editor:\nOK to accept changes.\nCancel to Restore last Preserve.\n");
    EXPECT_EQ(dat_get_num(1, 1), 1);
    EXPECT_EQ(dat_get_num(1, 3), 7);
    ASSERT_TRUE(dat_preserved());
    ASSERT_EQ(run("restore"), 0);
    EXPECT_EQ(dat_get_num(1, 3), 3);
}

TEST_F(EditorTest, SubsetRowsMapToTheirObservations) {
    ASSERT_EQ(run("set obs 6"), 0);
    ASSERT_EQ(run("gen x = _n"), 0);
    open();
    // As the command makes it: marker missing for the rows shown.
    ASSERT_EQ(var_add("__000001", ST_LONG), 0);
    ASSERT_EQ(var_add("__000002", ST_BYTE), 0);
    for (int i = 1; i <= 6; ++i) dat_put_num(3, i, i % 2 == 0 ? MISSING : 0);
    state_.subset = true;
    std::snprintf(state_.indexName, 9, "__000001");
    std::snprintf(state_.markerName, 9, "__000002");
    ed_subset_rebuild();
    EXPECT_EQ(state_.rowsShown, 3);
    const int want[] = {2, 4, 6, 7, 8};
    for (int r = 1; r <= 5; ++r) EXPECT_EQ(ed_row_to_obs(r), want[r - 1]);
    // A row below the subset adds observations, which join the view.
    ed_store_cell(1, ed_row_to_obs(4), "", "9");
    ed_refresh_flags(ED_OBS);
    EXPECT_EQ(state_.rowsShown, 4);
    EXPECT_EQ(ed_row_to_obs(4), 7);
    // A row selection copies the observations shown.
    EXPECT_EQ(ed_copy_text({2, 1, 1, 3}, false, false), "4\r\n6\r\n");
}

// ---------------------------------------------------------------- the grid

TEST_F(EditorTest, LayoutFromTheFontMetrics) {
    ASSERT_EQ(run("set obs 100"), 0);
    ASSERT_EQ(run("gen longname = 1"), 0);
    ASSERT_EQ(run("gen byte b = 1"), 0);
    open();
    const EditorState& s = state_;
    EXPECT_EQ(s.cellMargin, 3);
    EXPECT_EQ(s.headerTop, 12 + 9 + 24);
    EXPECT_EQ(s.rowPitch, 12 + 6 + 1);
    EXPECT_EQ(s.visibleRows, (400 - 45) / 19);
    EXPECT_EQ(s.dataTop, 45 + 6 + 12);
    EXPECT_EQ(s.colRight[0], 80);
    // %9.0g is 9 wide, "longname" 8: 11; %8.0g: 10; beyond the list: 10.
    EXPECT_EQ(s.colRight[1], 80 + 11 * 8 + 1);
    EXPECT_EQ(s.colRight[2], s.colRight[1] + 10 * 8 + 1);
    EXPECT_EQ(s.colRight[3], s.colRight[2] + 10 * 8 + 1);
    EXPECT_EQ(s.visibleCols, 9);   // slot 9 starts at 737, slot 10 at 818
    EXPECT_EQ(ed_edit_label(), "               longname[1] = ");
}

// Keys move the current cell and the view; every scroll formula holds for a
// view of one row.
TEST_F(EditorTest, KeysAndScrollBars) {
    ASSERT_EQ(run("set obs 100"), 0);
    ASSERT_EQ(run("gen a = 1"), 0);
    ASSERT_EQ(run("gen b = 1"), 0);
    open();
    EditorState& s = state_;
    const int rows = s.visibleRows;   // 18
    struct Step {
        EdKey key;
        int curCol, curRow, firstCol, firstRow;
    } steps[] = {
        {EdKey::TAB, 2, 1, 1, 1},        {EdKey::TAB, 1, 2, 1, 1},  // wraps at the empty column
        {EdKey::UP, 1, 1, 1, 1},         {EdKey::UP, 1, 1, 1, 1},   // held at the top
        {EdKey::PAGE_DOWN, 1, 1, 1, 1 + rows - 2},
        {EdKey::PAGE_UP, 1, 1, 1, 1},    {EdKey::END, 1, 1, 2, 1},
        {EdKey::HOME, 1, 1, 1, 1},       {EdKey::RIGHT, 2, 1, 1, 1},
        {EdKey::LEFT, 1, 1, 1, 1},       {EdKey::LEFT, 1, 1, 1, 1},
    };
    int n = 0;
    for (const Step& st : steps) {
        ed_key(st.key);
        EXPECT_EQ(s.curCol, st.curCol) << "step " << n;
        EXPECT_EQ(s.curRow, st.curRow) << "step " << n;
        EXPECT_EQ(s.firstCol, st.firstCol) << "step " << n;
        EXPECT_EQ(s.firstRow, st.firstRow) << "step " << n;
        ++n;
    }
    // Enter below the last visible row moves the view one row.
    for (int i = 0; i < rows; ++i) ed_key(EdKey::ENTER);
    EXPECT_EQ(s.curRow, rows);
    EXPECT_EQ(s.firstRow, 2);
    // Page Down to the end: the last observation is the top row.
    for (int i = 0; i < 10; ++i) ed_key(EdKey::PAGE_DOWN);
    EXPECT_EQ(s.firstRow, 100);
    EXPECT_EQ(s.curRow, rows);
    EXPECT_EQ(s.vScrollPos, 99);
    ed_vscroll(EdScroll::THUMB, 50);
    EXPECT_EQ(s.firstRow, 50 * 99 / 99 + 1);
    ed_vscroll(EdScroll::LINE_BACK);
    EXPECT_EQ(s.vScrollPos, (s.firstRow - 1) * 99 / 99);
    // One observation: no division by zero anywhere.
    ASSERT_EQ(run("keep in 1"), 0);
    ed_refresh_flags(ED_OBS);
    for (EdScroll a : {EdScroll::LINE_FORWARD, EdScroll::PAGE_FORWARD, EdScroll::THUMB}) ed_vscroll(a, 99);
    EXPECT_EQ(s.firstRow, 1);
    ed_key(EdKey::PAGE_DOWN);
    EXPECT_EQ(s.firstRow, 1);
    // With more than one observation only, Tab keeps moving right into the
    // empty columns.
    ed_key(EdKey::HOME);
    const int row = s.curRow;
    ed_key(EdKey::TAB);
    ed_key(EdKey::TAB);
    EXPECT_EQ(s.curCol, 3);
    EXPECT_EQ(s.curRow, row);
}

// A window narrower than the first column shows one slot; Page Right still
// moves one column.
TEST_F(EditorTest, NarrowWindowPagesOneColumn) {
    ASSERT_EQ(run("set obs 1"), 0);
    for (const char* v : {"a", "b", "c"}) ASSERT_EQ(run(std::string("gen ") + v + " = 1"), 0);
    open();
    ed_set_client(90, 400);
    ed_layout(2);
    EXPECT_EQ(state_.visibleCols, 1);
    ed_hscroll(EdScroll::PAGE_FORWARD);
    EXPECT_EQ(state_.firstCol, 2);
    ed_hscroll(EdScroll::PAGE_BACK);
    EXPECT_EQ(state_.firstCol, 1);
}

TEST_F(EditorTest, MouseSelectionsAndAutoScroll) {
    ASSERT_EQ(run("set obs 50"), 0);
    for (const char* v : {"a", "b", "c"}) ASSERT_EQ(run(std::string("gen ") + v + " = 1"), 0);
    open();
    EditorState& s = state_;
    const int x2 = s.colRight[1] + 5, y3 = s.headerTop + 3 * s.rowPitch + 2;
    // Header row: a column selection over every row.
    ASSERT_TRUE(ed_press(x2, s.headerTop + 2));
    EXPECT_EQ(s.sel.mode, ED_SEL_COLS);
    EXPECT_EQ(s.sel.rect.left, 2);
    EXPECT_EQ(s.sel.rect.bottom, 50);
    // Row numbers: a row selection over every listed column.
    ASSERT_TRUE(ed_press(10, y3));
    EXPECT_EQ(s.sel.mode, ED_SEL_ROWS);
    EXPECT_EQ(s.sel.rect.top, 3);
    EXPECT_EQ(s.sel.rect.right, 3);
    // A drag from a cell makes a block.
    ASSERT_TRUE(ed_press(x2, y3));
    EXPECT_EQ(s.sel.mode, ED_SEL_NONE);
    ed_drag(s.colRight[2] + 5, y3 + s.rowPitch);
    EXPECT_EQ(s.sel.mode, ED_SEL_BLOCK);
    EXPECT_EQ(s.sel.rect.left, 2);
    EXPECT_EQ(s.sel.rect.right, 3);
    EXPECT_EQ(s.sel.rect.top, 3);
    EXPECT_EQ(s.sel.rect.bottom, 4);
    // Out of the window: 300 ms, 25 ms beyond 50 pixels; a tick scrolls.
    EXPECT_EQ(ed_autoscroll_interval(x2, y3), 0);
    EXPECT_EQ(ed_autoscroll_interval(s.clientWidth + 10, y3), 300);
    EXPECT_EQ(ed_autoscroll_interval(s.clientWidth + 51, y3), 25);
    EXPECT_EQ(ed_autoscroll_interval(x2, s.clientHeight + 51), 25);
    ed_autoscroll_tick(x2, s.clientHeight + 10);
    EXPECT_EQ(s.firstRow, 2);
    EXPECT_EQ(s.sel.rect.bottom, 1 + s.visibleRows);
    // Above the header nothing happens.
    EXPECT_FALSE(ed_press(x2, 5));
}

TEST_F(EditorTest, ButtonsReorderAndHideColumns) {
    ASSERT_EQ(run("set obs 2"), 0);
    for (const char* v : {"a", "b", "c"}) ASSERT_EQ(run(std::string("gen ") + v + " = 1"), 0);
    open();
    state_.listIsAll = true;
    state_.curCol = 3;
    ed_update_buttons();
    EXPECT_TRUE(state_.buttonEnabled[ED_BTN_FIRST]);
    EXPECT_FALSE(state_.buttonEnabled[ED_BTN_LAST]);
    ed_move_first();
    EXPECT_EQ(state_.cols, (std::vector<int>{3, 1, 2}));
    state_.curCol = 1;
    ed_move_last();
    EXPECT_EQ(state_.cols, (std::vector<int>{1, 2, 3}));
    ed_hide_column();
    EXPECT_EQ(state_.cols, (std::vector<int>{2, 3}));
    EXPECT_FALSE(state_.listIsAll);
}

// ---------------------------------------------------------------- copy, paste, dialogs

TEST_F(EditorTest, CopyTextAndTheClipboardReader) {
    ASSERT_EQ(run("set obs 3"), 0);
    ASSERT_EQ(run("gen x = _n"), 0);
    ASSERT_EQ(run("replace x = . in 2"), 0);
    ASSERT_EQ(run("gen str5 s = \"  ab\""), 0);
    ASSERT_EQ(run("label define yn 1 yes"), 0);
    ASSERT_EQ(run("label values x yn"), 0);
    open();
    EXPECT_EQ(ed_copy_text({1, 1, 2, 3}, false, false), "1\tab\r\n\tab\r\n3\tab\r\n");
    EXPECT_EQ(ed_copy_text({1, 1, 3, 1}, true, true), "x\ts\t\r\nyes\tab\t\r\n");

    // The reader stops at the clipboard's first NUL.
    plat_clip_set_text(std::string("1\t2\r\n\0junk", 10));
    ASSERT_TRUE(ed_clip_open(ED_CLIP_TEXT));
    char buf[16];
    EXPECT_EQ(ed_clip_read(buf, 16), 5);
    EXPECT_EQ(ed_clip_read(buf, 16), 0);
    EXPECT_EQ(ed_clip_seek(2, 0), 2);
    EXPECT_EQ(ed_clip_seek(9, 1), 2);   // beyond the end: unchanged
    EXPECT_EQ(ed_clip_seek(0, 2), 5);
    ed_clip_close();
    plat_clip_set_text("");
    EXPECT_FALSE(ed_clip_open(ED_CLIP_TEXT));
}

TEST_F(EditorTest, PasteWarnsOfStringsInNumericColumns) {
    ASSERT_EQ(run("set obs 1"), 0);
    ASSERT_EQ(run("gen a = 1"), 0);
    open();
    plat_clip_set_text("2\t3\r\nx\t1\r\n4\t5\r\n");
    std::string shown = box([&] { EXPECT_EQ(dat_paste_clipboard(1, 1, nullptr), 0); });
    EXPECT_EQ(shown,
              "You attempted to paste one or more string\nvalues into numeric variables.  The contents\n"
              "of these cells, if any, are unchanged.\n");
    EXPECT_EQ(take(), "(2 vars, 3 obs pasted into editor)\n");
    EXPECT_EQ(g_ds.nobs, 3);
    EXPECT_EQ(dat_get_num(1, 1), 2);
    EXPECT_EQ(dat_get_num(1, 2), MISSING);   // refused: the new cell stays missing
    EXPECT_EQ(dat_get_num(2, 3), 5);
    plat_clip_set_text("");
}

// A names line renames a pasted column only to a free name made of its
// header; otherwise the variable keeps its own name and gets the header as
// its label.
TEST_F(EditorTest, PastedNamesLineKeepsTheVariablesOwnNames) {
    ASSERT_EQ(run("set obs 1"), 0);
    for (const char* v : {"p", "q", "r", "s", "t"}) ASSERT_EQ(run(std::string("gen ") + v + " = 0"), 0);
    open();
    plat_clip_set_text("5\tQ\tp\tIncome 1999\tt\r\n1\t2\t3\t4\t5\r\n");
    EXPECT_EQ(dat_paste_clipboard(1, 1, nullptr), 0);
    EXPECT_EQ(take(), "(5 vars, 1 obs pasted into editor)\n");
    const struct {
        const char* name;
        const char* label;
    } want[] = {
        {"p", "5"},                   // no valid name
        {"q", "Q"},                   // its own name: not taken by another
        {"r", "p"},                   // taken by another variable
        {"income19", "Income 1999"},  // a free name
        {"t", ""},                    // the header is the name
    };
    ASSERT_EQ(g_ds.nvar, 5);
    for (int v = 1; v <= 5; ++v) {
        char label[81];
        EXPECT_STREQ(var_name(v), want[v - 1].name) << v;
        EXPECT_STREQ(var_label_get(v, label), want[v - 1].label) << v;
        EXPECT_EQ(dat_get_num(v, 1), v) << v;
    }
    plat_clip_set_text("");
}

TEST_F(EditorTest, DeleteDialogValueText) {
    ASSERT_EQ(run("set obs 2"), 0);
    ASSERT_EQ(run("gen double d = 1"), 0);
    ASSERT_EQ(run("format d %10.0g"), 0);
    ASSERT_EQ(run("gen byte b = 1"), 0);
    ASSERT_EQ(run("gen str12 s = \"abcdefghijkl\""), 0);
    ASSERT_EQ(run("gen str3 t = \"ab\""), 0);
    open();
    EXPECT_EQ(ed_delete_where_text(1, 1), "Delete &all 2 obs. where d == 1...");
    EXPECT_EQ(ed_delete_where_text(2, 1), "Delete &all 2 obs. where b == 1");
    EXPECT_EQ(ed_delete_where_text(3, 1), "Delete &all 2 obs. where s == \"abcdefghij...");
    EXPECT_EQ(ed_delete_where_text(4, 1), "Delete &all 2 obs. where t == \"ab\"");
    EXPECT_EQ(ed_column_name(5), "var5");
}

// Painting: row numbers ending one character left of their column, names
// centred, values right-aligned, the current cell highlighted.
TEST_F(EditorTest, PaintsHeadersRowNumbersAndCells) {
    ASSERT_EQ(run("set obs 2"), 0);
    ASSERT_EQ(run("gen byte ab = 7"), 0);
    open();
    RecordCanvas c(8, 12, 10);
    ed_paint(c);
    auto has = [&](const std::string& op) {
        for (const std::string& o : c.ops)
            if (o == op) return true;
        return false;
    };
    const EditorState& s = state_;
    EXPECT_TRUE(has("text " + std::to_string(8 * (10 - 2 - 1)) + " " + std::to_string(s.rowPitch + s.headerTextY) + "  1"));
    EXPECT_TRUE(has("text " + std::to_string((80 + s.colRight[1] - 16) / 2) + " " + std::to_string(s.headerTextY) + " ab"));
    // "%8.0g" of 7 is eight characters ending one character left of the edge.
    const std::string cell = std::to_string(s.colRight[1] - 9 * 8 - 1) + " " + std::to_string(2 * s.rowPitch + s.headerTextY);
    EXPECT_TRUE(has("text " + cell + "        7"));
    EXPECT_TRUE(has("colour #ffffff"));   // the current cell's highlight text
    EXPECT_EQ(s.drawnRow, 1);
}

}  // namespace
