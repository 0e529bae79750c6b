// The data editor's grid: layout from the font metrics, the view and the current cell, keys, scroll bars, mouse selection, auto-scroll and painting.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/dataset.h"
#include "ui/common/canvas.h"
#include "ui/common/editor.h"
#include "ui/common/text_cells.h"

// Turns font metrics, window size and the column list into slots and rows, then moves, selects and
// paints within them. The shared state sits behind g_ed, set by ed_state_open and cleared by
// ed_state_close. Keys and scroll bars change the view or the current cell; ed_clamp_view then
// holds the view in range and ed_layout(2) recomputes the pixel edges and shifts the current cell
// against the scroll. Mouse calls go through ed_hit and keep the selection in list coordinates, so
// it survives scrolling. After a data change ed_refresh_flags updates rows, widths and buttons and
// asks the front end to repaint.
EditorFrontEnd g_ed_front;

namespace {

// The system colours the grid paints with.
constexpr uint32_t COL_FACE = 0xF0F0F0, COL_SHADOW = 0xA0A0A0, COL_WHITE = 0xFFFFFF, COL_BLACK = 0x000000;
constexpr uint32_t COL_WINDOW = 0xFFFFFF, COL_TEXT = 0x000000, COL_HILITE = 0x0078D7, COL_HILITE_TEXT = 0xFFFFFF;
// Auto-scroll: the slow and fast tick, and the distance beyond the grid
// from which the fast one runs.
constexpr int SCROLL_SLOW_MS = 300, SCROLL_FAST_MS = 25, SCROLL_FAST_PX = 50;

// Valid between ed_state_open and ed_state_close; outside that span g_ed is null and must be
// tested first, as ed_refresh_flags does.
EditorState& S() { return *g_ed; }

// The last visible slot when the view starts at list position first.
int visible_cols_from(int first) {
    // A slot counts as visible once its left edge lies inside the window, so the last one may be
    // cut off. With 8-pixel characters, widths of 10 and a 300-pixel window the left edges are 80,
    // 161, 242 and 323, which gives 3, although slot 3 ends at 323.
    const EditorState& s = S();
    int right = 10 * s.cellCharWidth, last = 0;
    for (int i = 1; i <= ED_SLOTS; ++i) {
        const int p = first + i - 1;
        const int w = p >= 1 && p <= ED_MAX_COLS && p <= static_cast<int>(s.colWidths.size())
                          ? s.colWidths[static_cast<size_t>(p - 1)]
                          : 10;
        if (right + 1 < s.clientWidth) last = i;
        right += w * s.cellCharWidth + 1;
    }
    return last;
}

// The inner max keeps the upper bound at 1 or more for an empty list, because std::clamp needs its
// low bound not to exceed the high one.
int clamp_first_col(int c) { return std::clamp(c, 1, std::max(1, ed_list_count())); }
int clamp_first_row(int r) { return std::clamp(r, 1, std::max(1, S().rowsShown)); }

// The vertical thumb of a view: 0 to 99 over the rows, guarded for a view
// of one row or none.
int scroll_pos_of(int first_row) {
    // The first row gives 0 and the last 99. In between the division rounds down: row 101 of 201
    // gives 99 * 100 / 200 = 49.
    const int rows = S().rowsShown;
    if (rows <= 1) return rows == 1 ? 1 : 0;
    return std::clamp(99 * (first_row - 1) / (rows - 1), 0, 99);
}

// View rows and slots count from 1, so the view's first row is view row 1: with firstRow 11, view
// row 3 is list row 13. In a subset view a list row is still not an observation number;
// ed_row_to_obs makes that step.
int abs_row(int view_row) { return S().firstRow + view_row - 1; }
int abs_col(int slot) { return S().firstCol + slot - 1; }

bool selected(int slot, int row, const EdRect& r, int mode) {
    return mode != ED_SEL_NONE && r.holds(abs_row(row), abs_col(slot));
}

// Ends the scroll actions: holds the view, lays out, keeps the thumb.
void after_scroll() {
    // The clamp comes first because ed_layout shifts the current cell by the distance the view
    // moved, and that must be the distance left after clamping.
    ed_clamp_view(2);
    ed_layout(2);
}

}  // namespace

// ---------------------------------------------------------------- state

void ed_state_open(EditorState* s, int mode, const std::vector<int>& cols) {
    *s = EditorState{};
    // Set before the width computation below, and by every function here that reaches the state
    // through S().
    g_ed = s;
    s->editMode = mode == 1;
    s->cols = cols;
    s->rowsShown = g_ds.nobs;
    // An editor opened in any mode but 1 can sort and nothing else. In mode 1 an empty dataset,
    // with no variables or no observations, loses the lowest permission bit.
    g_ed_perm = mode == 1 ? (g_ds.nvar > 0 && g_ds.nobs > 0 ? 31 : 30) : ED_PERM_SORT;
    ed_compute_widths();
}

void ed_state_close() {
    // With g_ed null and no permission bits, later refreshes and data operations return at once
    // instead of touching a closed state.
    g_ed = nullptr;
    g_ed_perm = 0;
}

// ---------------------------------------------------------------- layout

void ed_set_metrics(int cell_height, int char_width, int button_height, int button_width) {
    // Stores the sizes and nothing more; edges, visible rows and visible slots stay as they were
    // until ed_layout runs.
    EditorState& s = S();
    s.cellHeight = cell_height;
    s.cellCharWidth = char_width;
    s.buttonHeight = button_height;
    s.buttonWidth = button_width;
}

void ed_set_client(int width, int height) {
    S().clientWidth = width;
    S().clientHeight = height;
}

void ed_layout(int mode) {
    EditorState& s = S();
    // The margin is at least 3, so rowPitch below comes to 7 or more even before a cell height is
    // set, and the division by it cannot be by zero.
    s.cellMargin = std::max(s.cellHeight / 4, 3);
    if (s.buttonHeight == 0) {
        s.buttonHeight = 24;
        s.buttonWidth = 99;
    }
    s.headerTop = s.cellHeight + 3 * s.cellMargin + s.buttonHeight;
    s.rowPitch = s.cellHeight + 2 * s.cellMargin + 1;
    // The header band takes up one pitch of this height too, so the last counted row can run past
    // the bottom. With cell height 16 and button height 24, headerTop is 52 and rowPitch 25; a
    // height of 400 gives 13 rows, the last from 377 to 401.
    s.visibleRows = std::max(0, (s.clientHeight - s.headerTop) / s.rowPitch);
    s.dataTop = s.headerTop + 2 * s.cellMargin + s.cellHeight;
    s.headerTextY = s.headerTop + s.cellMargin;
    s.cellEditX = 30 * s.cellCharWidth;
    // Element 0 is the right edge of the row-number strip, ten characters wide. Slot i lies
    // between colRight[i - 1] and colRight[i], so the array needs ED_SLOTS + 1 elements.
    s.colRight[0] = 10 * s.cellCharWidth;
    for (int i = 1; i <= ED_SLOTS; ++i) {
        // firstCol must be 1 or more by now, since p - 1 is used as an index with a check on the
        // upper end alone. Positions past the stored widths get 10 characters, as in
        // visible_cols_from.
        const int p = s.firstCol + i - 1;
        const int w = p <= static_cast<int>(s.colWidths.size()) ? s.colWidths[static_cast<size_t>(p - 1)] : 10;
        s.colRight[i] = s.colRight[i - 1] + w * s.cellCharWidth + 1;
    }
    s.visibleCols = visible_cols_from(s.firstCol);
    // Moves the current slot against the scroll so that it stays on the same data: when firstCol
    // goes from 3 to 5, slot 4 becomes slot 2, both list position 6. A cell scrolled out of sight
    // is clamped to the nearest edge. Code that wants the cell to stay put on the screen sets the
    // prev value equal to the new one beforehand.
    if (mode == 2) {
        if (s.firstCol != s.prevFirstCol) s.curCol += s.prevFirstCol - s.firstCol;
        s.curCol = std::clamp(s.curCol, 1, std::max(1, s.visibleCols));
        if (s.firstRow != s.prevFirstRow) s.curRow += s.prevFirstRow - s.firstRow;
        s.curRow = std::clamp(s.curRow, 1, std::max(1, s.visibleRows));
        s.prevFirstCol = s.firstCol;
    }
    s.vScrollRange = 99;
    // Taken over in every mode, unlike prevFirstCol, which changes above in mode 2 alone; a caller
    // using another mode has to set that one itself.
    s.prevFirstRow = s.firstRow;
}

void ed_clamp_view(int mode) {
    EditorState& s = S();
    // Mode 1 serves the keys: a current row just below the window scrolls the view by one, and
    // ed_layout(2) then takes one off curRow. With 13 visible rows and firstRow 1, row 14 becomes
    // firstRow 2 and curRow 13, still list row 14.
    if (mode == 1 && s.curRow > s.visibleRows) ++s.firstRow;
    s.firstCol = clamp_first_col(s.firstCol);
    s.firstRow = clamp_first_row(s.firstRow);
    s.vScrollPos = scroll_pos_of(s.firstRow);
}

void ed_follow_current_col() {
    EditorState& s = S();
    // Scrolls right until the current column fits among the visible slots, stopping at the latest
    // when it is the first one. curCol is left alone here; the ed_layout(2) that follows corrects
    // it from the change in firstCol.
    const int target = s.firstCol + s.curCol - 1;
    while (s.firstCol < target && target - s.firstCol + 1 > visible_cols_from(s.firstCol)) ++s.firstCol;
}

int ed_current_pos() { return S().firstCol + S().curCol - 1; }
int ed_current_obs() { return ed_row_to_obs(abs_row(S().curRow)); }
bool ed_current_has_obs() {
    // The current cell may stand on the blank row after the data or the blank column after the
    // list, so its observation and variable need these checks before use.
    const int o = ed_current_obs();
    return o >= 1 && o <= g_ds.nobs;
}
bool ed_current_has_var() { return ed_list_var(ed_current_pos()) > 0; }

void ed_update_buttons() {
    EditorState& s = S();
    const int pos = ed_current_pos();
    const bool var = ed_current_has_var(), obs = ed_current_has_obs();
    s.buttonEnabled[ED_BTN_PRESERVE] = s.editMode;
    s.buttonEnabled[ED_BTN_RESTORE] = s.preserved;
    // Sorting is off in a subset view as well as on a blank row or column.
    s.buttonEnabled[ED_BTN_SORT] = !s.subset && obs && var;
    s.buttonEnabled[ED_BTN_FIRST] = var && pos > 1;
    // Looks at the next position: if no variable follows, the column is already last or the cell
    // is past the list.
    s.buttonEnabled[ED_BTN_LAST] = ed_list_var(pos + 1) > 0;
    s.buttonEnabled[ED_BTN_HIDE] = var;
    s.buttonEnabled[ED_BTN_DELETE] = s.editMode && obs && var;
}

// ---------------------------------------------------------------- keys

void ed_key(EdKey key) {
    EditorState& s = S();
    ed_clear_selection();
    if (s.curCol < 1 || s.curRow < 1) {
        s.curCol = 1;
        s.curRow = 1;
    }
    // A page keeps two rows of the former view: 13 visible rows move by 11.
    const int page = s.visibleRows - 2;
    switch (key) {
    case EdKey::TAB:
        ++s.curCol;
        // Tabbing past the last column wraps to the start of the next row, provided there is more
        // than one observation; otherwise it goes on to the blank column. Setting prevFirstCol too
        // stops ed_layout from shifting curCol away from 1.
        if (g_ds.nobs > 1 && ed_current_pos() > ed_list_count()) {
            ++s.curRow;
            s.curCol = 1;
            s.firstCol = s.prevFirstCol = 1;
        } else {
            ed_follow_current_col();
        }
        break;
    case EdKey::BACKTAB:
    case EdKey::LEFT:
        // At the left edge curCol becomes 0 and the view moves back by one; ed_layout(2) then adds
        // that one again, so the cell ends in slot 1 of the scrolled view. UP does the same with
        // rows.
        if (--s.curCol < 1) --s.firstCol;
        break;
    case EdKey::ENTER:
    case EdKey::DOWN: ++s.curRow; break;
    case EdKey::UP:
        if (--s.curRow < 1) --s.firstRow;
        break;
    case EdKey::RIGHT:
        ++s.curCol;
        ed_follow_current_col();
        break;
    case EdKey::PAGE_UP:
        s.firstRow -= page;
        if (s.firstRow <= 1) {
            s.firstRow = 1;
            s.curRow = 1;
        }
        // Hides the jump from ed_layout, so the current cell keeps its place in the window and
        // lands on other data, instead of following its old row.
        s.prevFirstRow = s.firstRow;
        break;
    case EdKey::PAGE_DOWN:
        s.firstRow += page;
        if (s.firstRow >= s.rowsShown) {
            s.firstRow = std::max(1, s.rowsShown);
            s.curRow = s.visibleRows;
        }
        s.prevFirstRow = s.firstRow;
        break;
    case EdKey::HOME:
        s.firstCol = s.prevFirstCol = 1;
        s.curCol = 1;
        break;
    case EdKey::END:
        // The last column becomes the first slot. An empty list gives 1 through the clamp.
        s.firstCol = s.prevFirstCol = clamp_first_col(ed_list_count());
        s.curCol = 1;
        break;
    }
    // A column moved out at the left edge is held back at the first one.
    if (s.firstCol < 1) {
        s.firstCol = 1;
        s.prevFirstCol = 1;
    }
    // Without resetting prevFirstRow, the step back to row 1 would count as a scroll; this way UP
    // on the first row leaves curRow at 0, which the layout clamps to 1.
    if (s.firstRow < 1) {
        s.firstRow = 1;
        s.prevFirstRow = 1;
    }
    ed_clamp_view(1);
    ed_layout(2);
    ed_update_buttons();
}

// ---------------------------------------------------------------- scroll bars

void ed_hscroll(EdScroll action, int thumb) {
    EditorState& s = S();
    switch (action) {
    case EdScroll::LINE_BACK: --s.firstCol; break;
    case EdScroll::LINE_FORWARD: ++s.firstCol; break;
    case EdScroll::PAGE_BACK: {
        // Back column by column until the former first column no longer
        // lies wholly inside the window, then forward by one; one at least.
        const int former = s.firstCol;
        int first = former;
        while (first > 1) {
            --first;
            int right = 10 * s.cellCharWidth;
            for (int p = first; p <= former; ++p) right += s.colWidths[static_cast<size_t>(p - 1)] * s.cellCharWidth + 1;
            if (right > s.clientWidth) {
                ++first;
                break;
            }
        }
        // A step of at least one column is forced for the case where not even two columns fit and
        // the loop went back to the former one. With 81-pixel columns, an 80-pixel strip and a
        // 400-pixel window, paging back from 5 tries 4 and 3 (323 pixels), finds 2 too wide (404)
        // and settles on 3.
        s.firstCol = std::max(1, std::min(first, former - 1));
        ++s.curCol;
        break;
    }
    case EdScroll::PAGE_FORWARD: s.firstCol += std::max(1, s.visibleCols - 2); break;
    // The horizontal thumb is a list position itself, not a share of 99 as the vertical one is;
    // after_scroll clamps it.
    case EdScroll::THUMB: s.firstCol = thumb; break;
    }
    after_scroll();
}

void ed_vscroll(EdScroll action, int thumb) {
    EditorState& s = S();
    const int page = s.visibleRows - 2;
    switch (action) {
    case EdScroll::LINE_BACK: --s.firstRow; break;
    case EdScroll::LINE_FORWARD: ++s.firstRow; break;
    case EdScroll::PAGE_BACK: s.firstRow -= page; break;
    case EdScroll::PAGE_FORWARD: s.firstRow += page; break;
    case EdScroll::THUMB:
        // The inverse of scroll_pos_of, rounding down: thumb 50 over 201 rows gives 50 * 200 / 99
        // + 1 = 102.
        s.firstRow = s.rowsShown > 1 ? thumb * (s.rowsShown - 1) / 99 + 1 : 1;
        break;
    }
    after_scroll();
    // Recomputing the thumb from the row can lose one step (row 102 of 201 gives 49, not 50), so
    // the dragged position is put back to keep the thumb from jumping under the mouse.
    if (action == EdScroll::THUMB) s.vScrollPos = std::clamp(thumb, 0, 99);
}

// ---------------------------------------------------------------- mouse

EdHit ed_hit(int x, int y) {
    const EditorState& s = S();
    EdHit h;
    // A point outside the grid returns the default hit; callers treat slot 0 or row 0 as no hit.
    if (y < s.headerTop || x < 0 || x >= s.clientWidth) return h;
    // The row-number strip reports slot 1 and the header reports row 1, with their flags set, so a
    // click there still yields a valid current cell.
    h.rowNumbers = x <= s.colRight[0];
    h.slot = 1;
    if (!h.rowNumbers) {
        h.slot = 0;
        for (int i = 1; i <= ED_SLOTS && !h.slot; ++i)
            if (s.colRight[i] > x) h.slot = i;
    }
    h.header = y <= s.dataTop;
    h.row = 1;
    if (!h.header) {
        h.row = 0;
        for (int r = 1; r <= s.visibleRows && !h.row; ++r)
            if (s.headerTop + (r + 1) * s.rowPitch > y) h.row = r;
    }
    return h;
}

void ed_clear_selection() {
    EdSelection& sel = S().sel;
    // The old rectangle stays in rect and prev; the mode alone decides whether cells count as
    // selected.
    sel.prev = sel.rect;
    sel.mode = ED_SEL_NONE;
    sel.extending = false;
}

bool ed_press(int x, int y) {
    EditorState& s = S();
    // Runs before the hit test, so a press outside the grid also drops the selection.
    ed_clear_selection();
    const EdHit h = ed_hit(x, y);
    if (!h.slot || !h.row) return false;
    s.curCol = h.slot;
    s.curRow = h.row;
    EdSelection& sel = s.sel;
    // The anchor is kept in list coordinates; view coordinates would slide along with the first
    // auto-scroll step. A press on a plain cell sets no mode, and ed_drag turns it into a block
    // once the pointer reaches another cell.
    sel.anchorRow = abs_row(h.row);
    sel.anchorCol = abs_col(h.slot);
    sel.lastRow = sel.anchorRow;
    sel.lastCol = sel.anchorCol;
    if (h.header) {
        sel.mode = ED_SEL_COLS;
        sel.rect = {1, sel.anchorCol, sel.anchorCol, s.rowsShown};
    } else if (h.rowNumbers) {
        sel.mode = ED_SEL_ROWS;
        sel.rect = {sel.anchorRow, 1, std::max(1, ed_list_count()), sel.anchorRow};
    }
    sel.prev = sel.rect;
    ed_update_buttons();
    return true;
}

void ed_drag(int x, int y) {
    EditorState& s = S();
    EdSelection& sel = s.sel;
    // Column and row drags and auto-scroll ticks pull an outside pointer to the nearest visible
    // cell. A block drag outside a tick is not held, so leaving the grid gives no hit and changes
    // nothing until the tick comes.
    const bool hold = sel.mode == ED_SEL_COLS || sel.mode == ED_SEL_ROWS || sel.inTick;
    if (hold) {
        // Held to the visible cells: the last slot may reach past the window.
        const int right = std::min(s.colRight[s.visibleCols], s.clientWidth) - 1;
        const int bottom = std::min(s.headerTop + (s.visibleRows + 1) * s.rowPitch, s.clientHeight) - 1;
        x = std::clamp(x, s.colRight[0] + 1, std::max(s.colRight[0] + 1, right));
        y = std::clamp(y, s.dataTop + 1, std::max(s.dataTop + 1, bottom));
    }
    EdHit h = ed_hit(x, y);
    if (!h.slot || !h.row || h.slot > s.visibleCols) return;
    const int row = abs_row(h.row), col = abs_col(h.slot);
    // A column drag ignores vertical movement and a row drag sideways movement, so the selection
    // is rebuilt just when it would differ.
    const bool same = sel.mode == ED_SEL_COLS   ? col == sel.lastCol
                      : sel.mode == ED_SEL_ROWS ? row == sel.lastRow
                                                : row == sel.lastRow && col == sel.lastCol;
    if (same) return;
    sel.lastRow = row;
    sel.lastCol = col;
    s.curCol = h.slot;
    s.curRow = h.row;
    sel.prev = sel.rect;
    sel.extending = true;
    if (sel.mode == ED_SEL_COLS) {
        sel.rect = {1, std::min(col, sel.anchorCol), std::max(col, sel.anchorCol), s.rowsShown};
    } else if (sel.mode == ED_SEL_ROWS) {
        sel.rect = {std::min(row, sel.anchorRow), 1, std::max(1, ed_list_count()), std::max(row, sel.anchorRow)};
    } else {
        // The first step of a block follows a plain press, so the rectangle still stored is from
        // an earlier selection no longer in force; prev is emptied rather than naming it.
        if (sel.mode == ED_SEL_NONE) sel.prev = EdRect{};
        sel.mode = ED_SEL_BLOCK;
        sel.rect = {std::min(row, sel.anchorRow), std::min(col, sel.anchorCol), std::max(col, sel.anchorCol),
                    std::max(row, sel.anchorRow)};
    }
}

int ed_autoscroll_interval(int x, int y) {
    const EditorState& s = S();
    // Minus one means inside, so a pointer exactly on the edge, at distance 0, already scrolls.
    // The larger distance wins: 50 pixels still ticks every 300 ms, 51 every 25 ms. A result of 0
    // means no timer.
    int beyond = -1;
    if (s.sel.mode != ED_SEL_ROWS) {
        if (x >= s.clientWidth) beyond = std::max(beyond, x - s.clientWidth);
        if (x < s.colRight[0] + 1) beyond = std::max(beyond, s.colRight[0] + 1 - x);
    }
    if (s.sel.mode != ED_SEL_COLS) {
        if (y >= s.clientHeight) beyond = std::max(beyond, y - s.clientHeight);
        if (y < s.dataTop + 1) beyond = std::max(beyond, s.dataTop + 1 - y);
    }
    if (beyond < 0) return 0;
    return beyond > SCROLL_FAST_PX ? SCROLL_FAST_MS : SCROLL_SLOW_MS;
}

void ed_autoscroll_tick(int x, int y) {
    EditorState& s = S();
    if (s.sel.mode != ED_SEL_ROWS) {
        if (x >= s.clientWidth) ++s.firstCol;
        else if (x < s.colRight[0] + 1) --s.firstCol;
    }
    if (s.sel.mode != ED_SEL_COLS) {
        if (y >= s.clientHeight) ++s.firstRow;
        else if (y < s.dataTop + 1) --s.firstRow;
    }
    ed_clamp_view(2);
    // Mode 0 leaves the current cell alone, since ed_drag sets it afterwards. That mode does not
    // update prevFirstCol either, hence the next line; otherwise the next ed_layout(2) would shift
    // the cell a second time.
    ed_layout(0);
    s.prevFirstCol = s.firstCol;
    // Makes ed_drag hold the pointer to the edge cell, so the selection grows onto the row or
    // column that has just scrolled in.
    s.sel.inTick = true;
    ed_drag(x, y);
    s.sel.inTick = false;
}

// ---------------------------------------------------------------- buttons

void ed_move_first() {
    EditorState& s = S();
    const size_t p = static_cast<size_t>(ed_current_pos() - 1);
    if (p == 0 || p >= s.cols.size()) return;
    // Brings the column to the front and keeps the others in order: A B C D with p = 2 becomes C A
    // B D. The widths must turn the same way, as they are matched to the list by position. The
    // view and current slot do not follow the moved column.
    std::rotate(s.cols.begin(), s.cols.begin() + static_cast<long>(p), s.cols.begin() + static_cast<long>(p) + 1);
    std::rotate(s.colWidths.begin(), s.colWidths.begin() + static_cast<long>(p), s.colWidths.begin() + static_cast<long>(p) + 1);
    ed_layout(2);
    ed_clamp_view(2);
}

void ed_move_last() {
    EditorState& s = S();
    const size_t p = static_cast<size_t>(ed_current_pos() - 1);
    if (p + 1 >= s.cols.size()) return;
    const long n = static_cast<long>(s.cols.size());
    std::rotate(s.cols.begin() + static_cast<long>(p), s.cols.begin() + static_cast<long>(p) + 1, s.cols.end());
    // Ends at the list's length, not at the end of colWidths, which may hold further widths for
    // blank columns.
    std::rotate(s.colWidths.begin() + static_cast<long>(p), s.colWidths.begin() + static_cast<long>(p) + 1,
                s.colWidths.begin() + n);
    ed_layout(2);
    ed_clamp_view(2);
}

void ed_hide_column() {
    EditorState& s = S();
    const size_t p = static_cast<size_t>(ed_current_pos() - 1);
    if (p >= s.cols.size()) return;
    s.cols.erase(s.cols.begin() + static_cast<long>(p));
    s.colWidths.erase(s.colWidths.begin() + static_cast<long>(p));
    // Hiding takes the column out of the list and leaves the dataset alone. The added default
    // width keeps colWidths at its former length.
    s.colWidths.push_back(10);
    s.listIsAll = false;
    ed_layout(2);
    ed_clamp_view(2);
}

// ---------------------------------------------------------------- refresh

void ed_subset_rebuild() {
    EditorState& s = S();
    if (!s.subset) {
        s.rowsShown = g_ds.nobs;
        return;
    }
    // Looked up by name each time, because variable numbers shift when variables are dropped or
    // moved.
    s.indexVar = var_find_exact(s.indexName);
    s.markerVar = var_find_exact(s.markerName);
    if (s.indexVar < 1 || s.markerVar < 1) return;
    // Packs the numbers of the observations whose marker is missing into the start of the index
    // variable. Missing markers at 2 and 5 give index values 2 and 5 in rows 1 and 2, and
    // rowsShown 2. As n never passes i, the writes stay within the data.
    int n = 0;
    for (int i = 1; i <= g_ds.nobs; ++i)
        if (dat_get_num(s.markerVar, i) >= MISSING) dat_set_long(s.indexVar, ++n, i);
    s.rowsShown = n;
}

void ed_refresh_flags(int flags) {
    if (!g_ed || flags == 0) return;
    EditorState& s = S();
    ed_subset_rebuild();
    // Widths come before the follow step and the layout, as both read them.
    if (flags & (ED_COLUMNS | ED_VAR_ADDED)) ed_compute_widths();
    if (flags & ED_CHANGED) s.changedSincePreserve = true;
    if (flags & (ED_COLUMNS | ED_OBS | ED_VAR_ADDED)) {
        s.changedSincePreserve = true;
        ed_follow_current_col();
        ed_layout(2);
    }
    ed_update_buttons();
    if (g_ed_front.repaint) g_ed_front.repaint();
}

void ed_refresh(int flags, void*) { ed_refresh_flags(flags); }

// ---------------------------------------------------------------- painting

std::string ed_edit_label() {
    char buf[64];
    char head[40];
    // Right-aligned to 29 characters, so the equals signs stay in line: price[12] = with its
    // closing blank has 12 characters and gets 17 in front.
    std::snprintf(head, sizeof head, "%s[%d] = ", ed_column_name(ed_current_pos()).c_str(), ed_current_obs());
    std::snprintf(buf, sizeof buf, "%29s", head);
    return buf;
}

std::string ed_current_text() {
    if (S().curCol < 1 || S().curRow < 1) return {};
    return ed_cell_text(ed_list_var(ed_current_pos()), ed_current_obs());
}

namespace {

void paint_cell(Canvas& c, int slot, int row, bool hilite) {
    const EditorState& s = S();
    const int x = s.colRight[slot - 1] + 1, y = s.headerTop + row * s.rowPitch;
    // Filled before the checks below, so a cell without data is still cleared. The width and
    // height leave out the grid lines at the right and bottom.
    c.fill_rect(x, y, s.colRight[slot] - x, s.rowPitch - 1, hilite ? COL_HILITE : COL_WINDOW);
    const int v = ed_list_var(abs_col(slot));
    const int obs = ed_row_to_obs(abs_row(row));
    if (v < 1 || obs < 1 || obs > g_ds.nobs) return;
    const std::string text = ed_display_text(v, obs, s.showLabels);
    c.set_text_colour(hilite ? COL_HILITE_TEXT : COL_TEXT);
    c.set_background(hilite ? COL_HILITE : COL_WINDOW, false);
    const int len = text_columns(text);
    // Right-aligned with one character free before the line: an edge at 161, 4 columns of text and
    // 8-pixel characters start at 120. The length is counted in text columns, not bytes.
    c.cells(s.colRight[slot] - (len + 1) * s.cellCharWidth - 1, row * s.rowPitch + s.headerTextY, text, s.cellCharWidth);
}

void paint_frame(Canvas& c) {
    const EditorState& s = S();
    const int bottom = s.headerTop + (s.visibleRows + 1) * s.rowPitch;
    // The two fills come first, since the lines after them are drawn on top.
    c.fill_rect(0, s.headerTop, s.clientWidth, s.dataTop - s.headerTop, COL_FACE);
    c.fill_rect(0, s.dataTop, s.colRight[0], std::max(0, s.clientHeight - s.dataTop), COL_FACE);
    c.line(1, s.headerTop, 1, s.clientHeight, COL_WHITE);
    c.line(2, s.headerTop, 2, s.clientHeight, COL_WHITE);
    c.line(0, s.headerTop, s.clientWidth, s.headerTop, COL_WHITE);
    c.line(0, s.headerTop + 1, s.clientWidth, s.headerTop + 1, COL_WHITE);
    c.line(s.colRight[0] - 1, s.dataTop, s.colRight[0] - 1, s.clientHeight, COL_SHADOW);
    c.line(s.colRight[0] - 2, s.dataTop, s.colRight[0] - 2, s.clientHeight, COL_SHADOW);
    c.line(0, s.dataTop - 1, s.clientWidth, s.dataTop - 1, COL_SHADOW);
    c.line(0, s.dataTop - 2, s.clientWidth, s.dataTop - 2, COL_SHADOW);
    c.line(s.clientWidth - 1, s.headerTop, s.clientWidth - 1, s.dataTop, COL_SHADOW);
    c.line(s.clientWidth - 2, s.headerTop, s.clientWidth - 2, s.dataTop, COL_SHADOW);
    c.line(0, s.headerTop - 1, s.clientWidth, s.headerTop - 1, COL_BLACK);
    c.line(s.colRight[0], s.dataTop, s.colRight[0], bottom, COL_BLACK);
    c.line(s.colRight[0], s.dataTop, s.clientWidth, s.dataTop, COL_BLACK);
}

}  // namespace

void ed_paint(Canvas& c) {
    EditorState& s = S();
    paint_frame(c);
    c.set_text_colour(COL_TEXT);
    c.set_background(COL_FACE, true);
    for (int r = 1; r <= s.visibleRows; ++r) {
        // The strip shows the observation number, which in a subset view differs from the row's
        // place on the screen.
        const int obs = ed_row_to_obs(abs_row(r));
        if (obs >= 1 && obs <= g_ds.nobs) {
            char num[16];
            std::snprintf(num, sizeof num, " %d", obs);
            const int len = static_cast<int>(std::strlen(num));
            c.cells(s.cellCharWidth * (10 - len - 1), r * s.rowPitch + s.headerTextY, num, s.cellCharWidth);
        }
        // One pixel below the row's cells: with dataTop 76 and pitch 25, row 1 fills 77 to 100 and
        // its line is at 101, so painting cells later leaves it intact.
        c.line(3, r * s.rowPitch + s.dataTop, s.clientWidth, r * s.rowPitch + s.dataTop, COL_SHADOW);
    }
    for (int i = 1; i <= ED_SLOTS; ++i) {
        const int v = ed_list_var(abs_col(i));
        if (v > 0 && i <= s.visibleCols) {
            const std::string name = var_name(v);
            const int len = text_columns(name);
            c.cells((s.colRight[i - 1] + s.colRight[i] - s.cellCharWidth * len) / 2, s.headerTextY, name, s.cellCharWidth);
        }
        c.line(s.colRight[i], s.headerTop + 2, s.colRight[i], s.clientHeight, COL_SHADOW);
    }
    const int listed = ed_list_count();
    for (int i = 1; i <= s.visibleCols && abs_col(i) <= listed; ++i)
        for (int r = 1; r <= s.visibleRows; ++r) paint_cell(c, i, r, selected(i, r, s.sel.rect, s.sel.mode));
    // Minus one records that no current cell is highlighted, which holds while a selection is
    // shown.
    s.drawnRow = -1;
    if (s.sel.mode == ED_SEL_NONE && s.curCol >= 1 && s.curRow >= 1 && s.curCol <= s.visibleCols) {
        paint_cell(c, s.curCol, s.curRow, true);
        s.drawnCol = s.curCol;
        s.drawnRow = s.curRow;
    }
}
