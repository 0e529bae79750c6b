// The data editor without a toolkit: its state, the grid's geometry and navigation, cell texts, the clipboard texts and the operations.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Canvas;

// The column list holds at most one entry per variable.
constexpr int ED_MAX_COLS = 2048;
// Visible column slots of the grid.
constexpr int ED_SLOTS = 20;
// Typed texts are cut to this many characters; stored strings to STR_MAX.
constexpr int ED_TYPED_MAX = 79;
// Entries of one operation's change log; later ones are dropped.
constexpr int ED_LOG_MAX = 20;

// Operation permission bits: echo the change log; cell, name, label and
// format changes; deletions; sort.
enum { ED_PERM_ECHO = 1, ED_PERM_CHANGE = 2, ED_PERM_DELETE = 8, ED_PERM_SORT = 16 };
// Refresh flags returned by the operations; ED_FAILED is never passed on.
enum { ED_CHANGED = 1, ED_COLUMNS = 2, ED_OBS = 4, ED_VAR_ADDED = 8, ED_FAILED = 128 };

// The selection: none, a block of cells, whole columns (started in the
// header row) or whole rows (started in the row-number column).
enum { ED_SEL_NONE = 0, ED_SEL_BLOCK = 1, ED_SEL_COLS = 2, ED_SEL_ROWS = 3 };

// A rectangle of absolute rows and column-list positions (from 1).
struct EdRect {
    int top = 0, left = 0, right = 0, bottom = 0;
    bool holds(int row, int col) const { return row >= top && row <= bottom && col >= left && col <= right; }
};

struct EdSelection {
    int mode = ED_SEL_NONE;
    EdRect rect, prev;
    bool extending = false;
    int anchorRow = 0, anchorCol = 0;
    int lastRow = 0, lastCol = 0;
    // Auto-scroll: the timer's interval while it runs (0 when stopped), and
    // set while a tick is being processed.
    int timerMs = 0;
    bool inTick = false;
};

// What the editor's last Preserve recorded besides the data.
struct EditorPreserve {
    int count = 0;
    int curCol = 1, curRow = 1, firstCol = 1, firstRow = 1;
    std::vector<int> cols;
};

// The seven buttons of the grid window.
enum { ED_BTN_PRESERVE, ED_BTN_RESTORE, ED_BTN_SORT, ED_BTN_FIRST, ED_BTN_LAST, ED_BTN_HIDE, ED_BTN_DELETE, ED_BUTTONS };

struct EditorState {
    // Geometry, in pixels.
    int clientHeight = 0, clientWidth = 0;
    int cellHeight = 0, cellCharWidth = 0;
    int headerTop = 0;
    int buttonHeight = 0, buttonWidth = 0;
    int cellMargin = 0;
    int visibleRows = 0;
    int dataTop = 0;
    int rowPitch = 0;
    int colRight[ED_SLOTS + 1] = {};
    // The view: the top-left row and column position (from 1).
    int firstRow = 1, firstCol = 1;
    int prevFirstRow = 1, prevFirstCol = 1;
    int visibleCols = 0;
    int headerTextY = 0;
    int vScrollPos = 0, vScrollRange = 99;
    bool buttonEnabled[ED_BUTTONS] = {};
    int cellEditX = 0;
    // The current cell in view coordinates (from 1; -1 for none), and the
    // cell last drawn as current.
    int curCol = 1, curRow = 1;
    int drawnCol = -1, drawnRow = -1;
    // The column list (variable numbers) and each position's width in
    // characters.
    std::vector<int> cols;
    std::vector<unsigned char> colWidths;
    bool editMode = false;
    bool subset = false;
    bool preserved = false;
    bool changedSincePreserve = false;
    bool shiftDown = false, ctrlDown = false;
    bool showLabels = true;
    bool listIsAll = false;
    EditorPreserve saved;
    // Rows holding observations: the number of observations, or the
    // subset's size.
    int rowsShown = 0;
    // The subset view's scratch variables and their names.
    int indexVar = 0, markerVar = 0;
    char indexName[9] = {}, markerName[9] = {};
    EdSelection sel;
};

// The open editor's state, null while none is open.
extern EditorState* g_ed;
// The operation permissions of the open editor (0 when none is open).
extern int g_ed_perm;

// ---------------------------------------------------------------- rows and cells

// The observation of a view row: without a subset the row itself; with one,
// the index's observation up to rowsShown and r + N - rowsShown beyond.
int ed_row_to_obs(int row);
int ed_list_count();
// The variable of a column-list position (from 1), -1 beyond the list.
int ed_list_var(int pos);

// A typed text read as a value: numeric with its value (missing for an
// empty text or "."), or a string with its double quotes removed.
struct EdTyped {
    bool numeric = false;
    double value = 0;
    std::string text;
};
EdTyped ed_parse_cell_text(const char* text);
// The storage type that holds the value, from the current one: only byte,
// int and long are promoted.
unsigned char ed_fit_type(double value, unsigned char type);
// The k-th name "var%d" that new variables would take (k from 1).
std::string ed_new_var_name(int k);
// The name shown over a slot: its variable's, or the name a value typed
// there would give the new variable.
std::string ed_column_name(int pos);
// Observations whose value of the position's variable equals its value at
// obs (0 when obs does not exist).
int ed_count_equal(int pos, int obs);
// The text of a cell as the grid shows it: through the display format and,
// with labels, the value-label set.
std::string ed_display_text(int var, int obs, bool labels);
// The text of the Delete dialog's third choice for the current cell.
std::string ed_delete_where_text(int pos, int obs);
// Column widths of every list position, in characters.
void ed_compute_widths();

// ---------------------------------------------------------------- clipboard

// The text that Copy puts on the clipboard: cells separated by TAB, lines
// ended by CR LF; a first line of names and label texts as asked.
std::string ed_copy_text(const EdRect& r, bool names, bool labels);

// The data editor's clipboard and cells, as the paste into the editor uses
// them. ed_clip_open opens the clipboard's text (false when it holds none);
// ed_clip_read copies up to n bytes from the read position (0 at the end);
// ed_clip_seek moves it (origin 0 start, 1 current, 2 end) and returns it.
bool ed_clip_open(int format);
int ed_clip_read(char* buffer, int n);
int ed_clip_seek(int offset, int origin);
void ed_clip_close();
// The variable shown in an editor column (from 1), -1 beyond the list; the
// observation shown in an editor row.
int ed_col_to_var(int column);
int ed_map_row(int row);
// The cell as the editor shows it; empty for variable -1 or an observation
// beyond the last. Valid until the next call.
const char* ed_cell_text(int var, int obs);
// Stores a text into a cell as one editor operation; the outcome becomes 0
// on success, 2 when a string was offered to a numeric variable (the cell
// is unchanged), 1 on any other failure. Returns the refresh flags.
int ed_set_cell(int column, int obs, int* outcome, const char* old_text, const char* new_text);
void ed_refresh(int flags, void* state);
// The clipboard format of text.
constexpr int ED_CLIP_TEXT = 1;

// Pastes the clipboard's text into the data editor with its top-left field
// at the editor's column and row; 0 (also when the clipboard holds no
// text) or a return code.
int dat_paste_clipboard(int first_col, int first_row, void* refresh_state);

// ---------------------------------------------------------------- the grid

// Font and window sizes the front end measures.
void ed_set_metrics(int cell_height, int char_width, int button_height, int button_width);
void ed_set_client(int width, int height);
// Lays the grid out; mode 2 keeps the current cell on its variable and
// observation when the origin moved.
void ed_layout(int mode);
// Holds the view to the data (mode 1 first follows a current row below the
// visible rows).
void ed_clamp_view(int mode);
// The first column just far enough right for the current column's left
// edge to lie inside the window.
void ed_follow_current_col();
void ed_update_buttons();
bool ed_current_has_obs();
bool ed_current_has_var();
int ed_current_pos();
int ed_current_obs();

// Keys of the grid.
enum class EdKey { TAB, BACKTAB, ENTER, DOWN, UP, LEFT, RIGHT, PAGE_UP, PAGE_DOWN, HOME, END };
void ed_key(EdKey key);
// Scroll-bar actions.
enum class EdScroll { LINE_BACK, LINE_FORWARD, PAGE_BACK, PAGE_FORWARD, THUMB };
void ed_hscroll(EdScroll action, int thumb = 0);
void ed_vscroll(EdScroll action, int thumb = 0);

// The slot and row under a point (0 when none): the header row is row 1's
// press area above dataTop, the row-number column slot 1's.
struct EdHit {
    int slot = 0, row = 0;
    bool header = false, rowNumbers = false;
};
EdHit ed_hit(int x, int y);
// A press of the left button at a point; false when it hit no cell.
bool ed_press(int x, int y);
// A move with the button down; the cells whose state changed are those
// that differ between sel.prev and sel.rect.
void ed_drag(int x, int y);
// The auto-scroll interval for a pointer at x, y: 0 inside the bounds,
// 300 ms beyond them, 25 ms more than 50 pixels beyond.
int ed_autoscroll_interval(int x, int y);
// One auto-scroll tick toward the pointer.
void ed_autoscroll_tick(int x, int y);
void ed_clear_selection();

// The buttons <<, >> and Hide on the current column.
void ed_move_first();
void ed_move_last();
void ed_hide_column();

// Paints the whole grid (header, row numbers, cells, current cell).
void ed_paint(Canvas& c);
// The label of the cell-edit line: "name[obs] = " right-aligned in 29.
std::string ed_edit_label();
// The text the cell-edit line shows for the current cell.
std::string ed_current_text();

// ---------------------------------------------------------------- operations

int ed_store_cell(int pos, int obs, const char* old_text, const char* new_text);
int ed_delete_var(int pos);
int ed_delete_obs(int obs);
int ed_delete_where(int pos, int obs, const char* value_text);
int ed_rename_var(int pos, const char* name);
int ed_label_var(int pos, const char* label);
int ed_format_var(int pos, const char* format);
int ed_sort_var(int pos);
// After an operation: rebuilds the subset index and the widths as the
// flags say, and lays the grid out again.
void ed_refresh_flags(int flags);
// Rebuilds the subset view's index from its marker variable.
void ed_subset_rebuild();

// Opening and closing the editor's state without a window (the command
// does it around its window; tests use it alone). mode 1 edit, 0 browse.
void ed_state_open(EditorState* s, int mode, const std::vector<int>& cols);
void ed_state_close();
int ed_preserve();
int ed_restore();

// The editor's window, set by the windowed front end. With none set (the
// console) the editor closes as soon as it has opened.
struct EditorFrontEnd {
    // Creates and shows the window for g_ed; runs its loop until the window
    // is closed; repaints it after the data changed.
    void (*create)() = nullptr;
    void (*run)() = nullptr;
    void (*repaint)() = nullptr;
};
extern EditorFrontEnd g_ed_front;
