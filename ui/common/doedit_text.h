// The do-file editor's text commands over a text buffer: lines, shifting, case, dragging, brackets, Go to Line, auto-indent and the size limit.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The editor holds at most this many bytes of text as it is saved (each
// line end counted as its CR LF), so that every text it holds can be saved
// and opened again.
constexpr int DOED_TEXT_LIMIT = 32000;

// The text as the editor's control holds it: UTF-16, lines ended by "\n";
// the selection from start to end (equal for a plain caret).
struct DoedBuffer {
    std::u16string text;
    int sel_start = 0;
    int sel_end = 0;
};

// One replacement: removed characters at pos, then inserted in their place.
struct DoedChange {
    int pos = 0;
    int removed = 0;
    std::u16string inserted;
};

// What a command does to the buffer. The changes are applied in order as
// one undoable step, then the selection is set.
struct DoedResult {
    bool beep = false;
    std::vector<DoedChange> changes;
    int sel_start = 0;
    int sel_end = 0;
    bool selection_set = false;     // false: the selection stays
    bool clear_undo_before = false; // the undo buffer is emptied first
    bool clear_undo_after = false;  // the step cannot be undone
    bool to_clipboard = false;      // the clipboard takes clipboard_text
    std::u16string clipboard_text;
};

// Applies a result to a buffer (what the window does to its control).
void doed_apply(DoedBuffer* buffer, const DoedResult& result);

// Bytes of the text saved as UTF-8 with CR LF line ends.
int doed_saved_size(std::u16string_view text);
// Whether replacing the selection with inserted keeps the text within the
// limit.
bool doed_fits(const DoedBuffer& buffer, std::u16string_view inserted);
// The three lines of the box shown when the limit would be passed.
extern const char* const DOED_LIMIT_LINES[3];

// Lines, counted from 0: the line of a position, where a line starts and
// where it ends (before its "\n"), how many there are.
int doed_line_of(std::u16string_view text, int pos);
int doed_line_start(std::u16string_view text, int line);
int doed_line_end(std::u16string_view text, int line);
int doed_line_count(std::u16string_view text);

// The line commands: select (0), delete (1, the line goes to the
// clipboard), move down (2) and move up (3) the lines of the selection.
enum { DOED_LINE_SELECT = 0, DOED_LINE_DELETE = 1, DOED_LINE_DOWN = 2, DOED_LINE_UP = 3 };
DoedResult doed_line_op(const DoedBuffer& buffer, int mode);
// Shift Right puts a TAB before each line of the selection; Shift Left
// takes away a leading TAB (never blanks).
DoedResult doed_shift_lines(const DoedBuffer& buffer, bool right);
// Change Case: the selection to upper case when most of its letters are
// lower case, else to lower case; without a selection the letter after
// the caret, and the caret moves on.
DoedResult doed_change_case(const DoedBuffer& buffer);
// Drags the character after the caret one place right or left.
DoedResult doed_drag_char(const DoedBuffer& buffer, bool right);

// The partner of the bracket at pos, -1 when none (or no bracket there).
int doed_bracket_partner(std::u16string_view text, int pos);
// Match: the caret goes before the partner of the bracket after it.
DoedResult doed_match(const DoedBuffer& buffer);
// Balance: selects the nearest bracket pair around the selection.
DoedResult doed_balance(const DoedBuffer& buffer);

// Go to Line: the field's text as a line number (5 digits at most); false
// when it is not an unsigned number.
bool doed_goto_parse(std::string_view field, int* line);
// The start of a line counted from 1, held to the lines there are.
int doed_goto_position(std::u16string_view text, int line);

// Auto-indent: the leading TABs and blanks of the line that holds pos.
std::u16string doed_indent_of(std::u16string_view text, int pos);

// The ten tab stops in twips for a tab width in characters, a blank's
// width in pixels and the device's pixels per inch.
std::vector<int> doed_tab_stops(int tab_width, int blank_pixels, int pixels_per_inch);
