// The do-file editor's text commands over a text buffer: lines, shifting, case, dragging, brackets, Go to Line, auto-indent and the size limit.
#include "ui/common/doedit_text.h"

#include <algorithm>

// Works out the editor's text commands without touching the buffer: each command reads a
// DoedBuffer and returns a DoedResult with the changes, the new selection, and any beep, clipboard
// text or undo request. Only doed_apply carries changes out on a buffer. The commands rest on a
// few line helpers that count lines from 0 and find them by scanning for line feeds; Go to Line
// alone counts from 1. Positions are UTF-16 units, while the size limit is measured in saved
// bytes, which doed_saved_size and doed_fits work out.
const char* const DOED_LIMIT_LINES[3] = {
    "You have reached the maximum number of characters",
    "that the Do-file Editor can hold (32000).  No more",
    "text may be inserted.",
};

namespace {

constexpr char16_t LF = u'\n';
constexpr char16_t TAB = u'\t';
// Twips in an inch, and the number of tab stops the editor sets.
constexpr int TWIPS_PER_INCH = 1440;
constexpr int TAB_STOPS = 10;
// Go to Line's field holds at most 5 characters.
constexpr size_t GOTO_FIELD_MAX = 5;

int len(std::u16string_view t) { return static_cast<int>(t.size()); }

bool is_upper(char16_t c) { return c >= u'A' && c <= u'Z'; }
bool is_lower(char16_t c) { return c >= u'a' && c <= u'z'; }
char16_t other_case(char16_t c) {
    if (is_upper(c)) return static_cast<char16_t>(c - u'A' + u'a');
    if (is_lower(c)) return static_cast<char16_t>(c - u'a' + u'A');
    return c;
}

bool opens(char16_t c) { return c == u'(' || c == u'[' || c == u'{'; }
bool closes(char16_t c) { return c == u')' || c == u']' || c == u'}'; }

DoedResult select(int start, int end) {
    DoedResult r;
    r.selection_set = true;
    r.sel_start = start;
    r.sel_end = end;
    return r;
}

DoedResult beep() {
    DoedResult r;
    r.beep = true;
    return r;
}

// The first and last lines of the selection: a selection that ends at the
// start of a line does not take that line.
void selected_lines(const DoedBuffer& b, int* first, int* last) {
    *first = doed_line_of(b.text, b.sel_start);
    const int end = b.sel_end > b.sel_start ? b.sel_end - 1 : b.sel_end;
    *last = doed_line_of(b.text, end);
}

// From the start of the first line through the line end of the last (the
// text's end when the last line has none).
int past_line_end(std::u16string_view t, int line) {
    const int e = doed_line_end(t, line);
    return e < len(t) ? e + 1 : e;
}

}  // namespace

// Changes run in order, so each position counts in the text the earlier changes left, and the
// selection counts in the final text. A command's changes must not be reordered.
void doed_apply(DoedBuffer* b, const DoedResult& r) {
    for (const DoedChange& c : r.changes) b->text.replace(static_cast<size_t>(c.pos), static_cast<size_t>(c.removed), c.inserted);
    if (r.selection_set) {
        b->sel_start = r.sel_start;
        b->sel_end = r.sel_end;
    }
}

// Counts the bytes of UTF-8 with CR LF line ends. A surrogate pair's four bytes are all counted at
// its high half, so the low half adds none.
int doed_saved_size(std::u16string_view text) {
    int n = 0;
    for (char16_t c : text) {
        if (c == LF) n += 2;
        else if (c < 0x80) n += 1;
        else if (c < 0x800) n += 2;
        else if (c >= 0xD800 && c < 0xDC00) n += 4;   // with its low half
        else if (c >= 0xDC00 && c < 0xE000) n += 0;
        else n += 3;
    }
    return n;
}

// The insertion replaces the selection, so the selected bytes come off before the new ones are
// added.
bool doed_fits(const DoedBuffer& b, std::u16string_view inserted) {
    const std::u16string_view t = b.text;
    const int selected = doed_saved_size(t.substr(static_cast<size_t>(b.sel_start),
                                                  static_cast<size_t>(b.sel_end - b.sel_start)));
    return doed_saved_size(t) - selected + doed_saved_size(inserted) <= DOED_TEXT_LIMIT;
}

int doed_line_of(std::u16string_view t, int pos) {
    pos = std::clamp(pos, 0, len(t));
    return static_cast<int>(std::count(t.begin(), t.begin() + pos, LF));
}

// A line past the end gives the start of the last line, so the result is a valid position for
// large line numbers too.
int doed_line_start(std::u16string_view t, int line) {
    int pos = 0;
    for (int l = 0; l < line; ++l) {
        const size_t nl = t.find(LF, static_cast<size_t>(pos));
        if (nl == std::u16string_view::npos) return pos;
        pos = static_cast<int>(nl) + 1;
    }
    return pos;
}

int doed_line_end(std::u16string_view t, int line) {
    const size_t nl = t.find(LF, static_cast<size_t>(doed_line_start(t, line)));
    return nl == std::u16string_view::npos ? len(t) : static_cast<int>(nl);
}

// What follows the last line end is a line even when empty: an empty text has 1 line, "a\n" has 2.
int doed_line_count(std::u16string_view t) { return static_cast<int>(std::count(t.begin(), t.end(), LF)) + 1; }

// Selects, deletes or moves whole lines. Delete takes a single line only, and a move needs a line
// to move past; otherwise it beeps. Delete and both moves also hand the lines to the clipboard.
DoedResult doed_line_op(const DoedBuffer& b, int mode) {
    const std::u16string_view t = b.text;
    int first = 0, last = 0;
    selected_lines(b, &first, &last);
    if ((mode == DOED_LINE_DELETE && first != last) || (mode == DOED_LINE_UP && first == 0) ||
        (mode == DOED_LINE_DOWN && last + 1 >= doed_line_count(t)))
        return beep();
    const int start = doed_line_start(t, first);
    const int end = past_line_end(t, last);
    if (mode == DOED_LINE_SELECT) return select(start, end);
    std::u16string kept(t.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
    if (mode == DOED_LINE_DELETE) {
        DoedResult r = select(start, start);
        r.changes.push_back({start, end - start, u""});
        r.to_clipboard = true;
        r.clipboard_text = kept;
        return r;
    }
    DoedResult r;
    r.to_clipboard = true;
    r.clipboard_text = kept;
    if (mode == DOED_LINE_DOWN) {
        r.changes.push_back({start, end - start, u""});
        // The line that moved up into place now starts at start.
        std::u16string after(t.substr(static_cast<size_t>(end)));
        const size_t nl = after.find(LF);
        int insert_at = 0;
        // The line moving up is the last one and has no line end, so it gets one first. Moving "a"
        // down in "a\nb": the cut leaves "b", the line end makes "b\n", and "a\n" goes in at 2,
        // giving "b\na\n".
        if (nl == std::u16string::npos) {
            r.changes.push_back({start + len(after), 0, u"\n"});
            insert_at = start + len(after) + 1;
        } else {
            insert_at = start + static_cast<int>(nl) + 1;
        }
        r.changes.push_back({insert_at, 0, kept});
        r.selection_set = true;
        r.sel_start = insert_at;
        r.sel_end = insert_at + len(kept);
        return r;
    }
    // Up. The last line of the text has no line end of its own: it takes
    // the one before it along, so that it never joins the line it moves
    // before.
    int cut_start = start;
    // Moving "b" up in "a\nb" cuts from 1, leaving "a", and puts "b\n" in at 0, giving "b\na".
    // start - 1 cannot be negative, because moving the first line up has already beeped.
    if (kept.empty() || kept.back() != LF) {
        cut_start = start - 1;
        kept += LF;
    }
    // Found in the text before the cut, yet still right after it, since the cut lies wholly behind
    // this position.
    const int insert_at = doed_line_start(t, first - 1);
    r.changes.push_back({cut_start, end - cut_start, u""});
    r.changes.push_back({insert_at, 0, kept});
    r.selection_set = true;
    r.sel_start = insert_at;
    r.sel_end = insert_at + len(kept);
    r.clipboard_text = kept;
    return r;
}

// Adds a tab to each selected line or takes one leading tab away; leading blanks stay. All lines
// go into one change, and the selection then covers them without the last line end.
DoedResult doed_shift_lines(const DoedBuffer& b, bool right) {
    const std::u16string_view t = b.text;
    int first = 0, last = 0;
    selected_lines(b, &first, &last);
    const int start = doed_line_start(t, first);
    const int end = doed_line_end(t, last);
    std::u16string out;
    out.reserve(static_cast<size_t>(end - start + (last - first + 1)));
    int ls = start;
    for (int line = first; line <= last; ++line) {
        const size_t nl = t.find(LF, static_cast<size_t>(ls));
        const int le = nl == std::u16string_view::npos ? len(t) : static_cast<int>(nl);
        std::u16string_view body = t.substr(static_cast<size_t>(ls), static_cast<size_t>(le - ls));
        if (right) out += TAB;
        else if (!body.empty() && body.front() == TAB) body.remove_prefix(1);
        out += body;
        if (line < last) out += LF;
        ls = le + 1;
    }
    DoedResult r = select(start, start + len(out));
    r.changes.push_back({start, end - start, out});
    r.clear_undo_after = last > first;
    return r;
}

// Turns the whole selection into the case that fewer of its letters have: "Abc" balances to 1 - 2
// = -1 and becomes "ABC", while a tie such as "aB" becomes "ab". Without a selection it flips the
// character after the caret and steps on, so repeating it works along the line. Only ASCII letters
// change.
DoedResult doed_change_case(const DoedBuffer& b) {
    const std::u16string_view t = b.text;
    if (b.sel_end > b.sel_start) {
        std::u16string s(t.substr(static_cast<size_t>(b.sel_start), static_cast<size_t>(b.sel_end - b.sel_start)));
        int balance = 0;
        for (char16_t c : s) balance += is_upper(c) ? 1 : is_lower(c) ? -1 : 0;
        const bool to_upper = balance < 0;
        for (char16_t& c : s)
            if (to_upper ? is_lower(c) : is_upper(c)) c = other_case(c);
        DoedResult r = select(b.sel_start, b.sel_end);
        r.changes.push_back({b.sel_start, len(s), s});
        r.clear_undo_before = true;
        return r;
    }
    const int pos = b.sel_end;
    if (pos >= len(t)) return beep();
    if (t[static_cast<size_t>(pos)] == LF) return select(pos + 1, pos + 1);
    DoedResult r = select(pos + 1, pos + 1);
    r.changes.push_back({pos, 1, std::u16string(1, other_case(t[static_cast<size_t>(pos)]))});
    r.clear_undo_before = true;
    return r;
}

// A line end is never swapped with a character: the dragged character
// stays on its line, and the caret steps over the line end instead.
DoedResult doed_drag_char(const DoedBuffer& b, bool right) {
    if (b.sel_end != b.sel_start) return DoedResult{};
    const std::u16string_view t = b.text;
    const int pos = b.sel_end;
    const int n = len(t);
    if (right) {
        if (pos >= n) return beep();
        const char16_t here = t[static_cast<size_t>(pos)];
        if (here == LF || pos + 1 >= n || t[static_cast<size_t>(pos) + 1] == LF) return select(pos + 1, pos + 1);
        // The dragged character is the one after the caret, in both directions. "abc" with the
        // caret at 0 becomes "bac" with the caret at 1, again before the "a", so repeating the
        // command carries it further.
        DoedResult r = select(pos + 1, pos + 1);
        r.changes.push_back({pos, 2, std::u16string{t[static_cast<size_t>(pos) + 1], here}});
        return r;
    }
    if (pos == 0) return beep();
    const char16_t before = t[static_cast<size_t>(pos) - 1];
    if (before == LF || pos >= n || t[static_cast<size_t>(pos)] == LF) return select(pos - 1, pos - 1);
    DoedResult r = select(pos - 1, pos - 1);
    r.changes.push_back({pos - 1, 2, std::u16string{t[static_cast<size_t>(pos)], before}});
    return r;
}

// Scans away from the bracket, forward from an opening one and backward from a closing one. In
// "(a(b)c)" from 0 the depth goes to 2 at position 2, back to 1 at 4, and 6 is the partner. The
// three kinds of bracket are not told apart. Returns -1 when pos is not on a bracket or no partner
// is found.
int doed_bracket_partner(std::u16string_view t, int pos) {
    if (pos < 0 || pos >= len(t)) return -1;
    const char16_t c = t[static_cast<size_t>(pos)];
    if (!opens(c) && !closes(c)) return -1;
    const int step = opens(c) ? 1 : -1;
    int depth = 1;
    for (int i = pos + step; i >= 0 && i < len(t); i += step) {
        const char16_t d = t[static_cast<size_t>(i)];
        // Deeper on a bracket facing the same way, shallower on its partner.
        const bool same = step > 0 ? opens(d) : closes(d);
        const bool other = step > 0 ? closes(d) : opens(d);
        if (other && depth == 1) return i;
        if (same) ++depth;
        else if (other) --depth;
    }
    return -1;
}

DoedResult doed_match(const DoedBuffer& b) {
    const int partner = doed_bracket_partner(b.text, b.sel_end);
    return partner < 0 ? beep() : select(partner, partner);
}

// When both sides find a pair in the same step (brackets that do not nest
// properly), the pair opened on the left is taken.
DoedResult doed_balance(const DoedBuffer& b) {
    // Widens by one character on each side per step until a pair encloses the selection, then
    // selects it with its brackets. Repeating it takes the next pair out: in "((a))" a caret at 2
    // gives 1 to 4, then 0 to 5.
    const std::u16string_view t = b.text;
    int left = b.sel_start - 1;
    int right = b.sel_end;
    while (left >= 0 || right < len(t)) {
        if (left >= 0) {
            if (opens(t[static_cast<size_t>(left)])) {
                const int p = doed_bracket_partner(t, left);
                if (p >= b.sel_end) return select(left, p + 1);
            }
            --left;
        }
        if (right < len(t)) {
            if (closes(t[static_cast<size_t>(right)])) {
                const int p = doed_bracket_partner(t, right);
                // Equality matters here: the left scan starts before sel_start, so a pair opening
                // exactly there is found only from its closing bracket. In "(a)" a caret at 0
                // selects 0 to 3.
                if (p >= 0 && p <= b.sel_start) return select(p, right + 1);
            }
            ++right;
        }
    }
    return beep();
}

// Takes digits only, without sign or blanks, and leaves line alone on refusal. Five digits reach
// at most 99999, so v cannot overflow.
bool doed_goto_parse(std::string_view field, int* line) {
    if (field.empty() || field.size() > GOTO_FIELD_MAX) return false;
    int v = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *line = v;
    return true;
}

int doed_goto_position(std::u16string_view t, int line) {
    line = std::clamp(line, 1, doed_line_count(t));
    return doed_line_start(t, line - 1);
}

// Takes all leading tabs and blanks of the line holding pos, even when pos stands among them.
std::u16string doed_indent_of(std::u16string_view t, int pos) {
    const int start = doed_line_start(t, doed_line_of(t, pos));
    int end = start;
    while (end < len(t) && (t[static_cast<size_t>(end)] == TAB || t[static_cast<size_t>(end)] == u' ')) ++end;
    return std::u16string(t.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

// Positions in twips, multiplied out before the one division so that rounding does not add up from
// stop to stop. Width 6, blanks of 8 pixels and 96 pixels per inch give 6 * 8 * 1440 / 96 = 720,
// and 7200 for the tenth stop. A resolution of 0 or less gives no stops.
std::vector<int> doed_tab_stops(int tab_width, int blank_pixels, int pixels_per_inch) {
    std::vector<int> stops;
    if (pixels_per_inch <= 0) return stops;
    for (int k = 1; k <= TAB_STOPS; ++k)
        stops.push_back(static_cast<int>(static_cast<long long>(k) * tab_width * blank_pixels * TWIPS_PER_INCH /
                                         pixels_per_inch));
    return stops;
}
