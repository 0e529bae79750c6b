// The data editor's cells: rows to observations, cell texts, typed texts read as values, new names, and the clipboard's texts.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/dataset.h"
#include "data/label_format.h"
#include "data/value_labels.h"
#include "engine/format.h"
#include "engine/tokenizer.h"
#include "platform/clipboard.h"
#include "ui/common/editor.h"

// Turns grid positions into variables and observations, stored values into text, typed text into
// values, and serves the clipboard in both directions. A column position goes through ed_list_var
// and a view row through ed_row_to_obs; the numbers they give index g_ds, where variables and
// observations count from 1. The column list, the subset index and the label switch come from the
// open editor's state in g_ed. Copied text is built in one go, while pasted text is read in pieces
// from one shared reader, which has to be opened before it is read.
EditorState* g_ed = nullptr;
int g_ed_perm = 0;

namespace {

// Strips blanks at both ends.
std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// Gives null when labels are off or the variable names no label set; the formatters then get no
// set to look the value up in.
HeapObject* label_set_of(int var, bool labels) {
    if (!labels || !g_ds.vlabel[var - 1][0]) return nullptr;
    return lab_find_set(g_ds.vlabel[var - 1]);
}

std::string string_cell(int var, int obs) {
    char buf[STR_MAX + 1];
    return dat_get_str(var, obs, buf);
}

}  // namespace

int ed_list_count() { return g_ed ? static_cast<int>(g_ed->cols.size()) : 0; }

int ed_list_var(int pos) {
    if (pos < 1 || pos > ed_list_count()) return -1;
    return g_ed->cols[static_cast<size_t>(pos - 1)];
}

int ed_row_to_obs(int row) {
    if (!g_ed || !g_ed->subset) return row;
    if (row >= 1 && row <= g_ed->rowsShown) return dat_get_long(g_ed->indexVar, row);
    // Rows below the subset continue past the last observation instead of reaching hidden ones:
    // with 10 observations and 4 shown, row 5 gives 5 + 10 - 4 = 11, the first one that does not
    // exist yet.
    return row + g_ds.nobs - g_ed->rowsShown;
}

int ed_map_row(int row) { return ed_row_to_obs(row); }

int ed_col_to_var(int column) { return ed_list_var(column); }

const char* ed_cell_text(int var, int obs) {
    static char text[STR_MAX + 1];
    text[0] = 0;
    if (var < 1 || var > g_ds.nvar || obs < 1 || obs > g_ds.nobs) return text;
    const StorageType t = g_ds.type[var - 1];
    if (var_type_is_string(t)) return dat_get_str(var, obs, text);
    // Enough digits that a retyped text gives the stored value back.
    const char* fmt = (t == ST_DOUBLE || t == ST_LONG) ? "%15.0g" : "%10.0g";
    const char* s = out_format_num(fmt, dat_get_num(var, obs));
    while (*s == ' ') ++s;
    // Copied so that the text no longer depends on the formatter's own result, and without the
    // blanks that pad it on the left.
    std::snprintf(text, sizeof text, "%s", s);
    return text;
}

EdTyped ed_parse_cell_text(const char* text) {
    EdTyped r;
    // Missing is the starting value, so an empty text or a lone period needs no further
    // assignment, and a string result carries it too.
    r.value = MISSING;
    while (*text == ' ') ++text;
    // A number counts whole; any other text keeps its first 81 characters.
    size_t len = std::strlen(text);
    while (len > 0 && text[len - 1] == ' ') --len;
    double x = 0;
    if (len > 0 && tok_parse_double_n(text, len, &x) == 0) {
        r.numeric = true;
        r.value = x;
        r.text.assign(text, len);
        return r;
    }
    // The cut comes after the leading blanks are skipped, and blanks it leaves at the end are
    // dropped afterwards.
    std::string copy(text, strnlen(text, 81));
    while (!copy.empty() && copy.back() == ' ') copy.pop_back();
    if (copy.empty() || copy == ".") {
        r.numeric = true;
        r.text = copy;
        return r;
    }
    // Inner quotes go as well as outer ones: say "hi" becomes say hi. A bare pair of quotes gives
    // an empty string, which differs from an empty text because numeric stays false.
    for (char ch : copy)
        if (ch != '"') r.text += ch;
    return r;
}

unsigned char ed_fit_type(double value, unsigned char type) {
    // A missing value fits whatever type the variable has, so it never promotes one.
    if (value >= MISSING || std::isnan(value)) return type;
    const int e = num_exponent(&value);
    // The integer checks run in order, so one call can climb several steps: 40000 typed into a
    // byte passes int and ends as long. The values 127 and 32767 themselves also promote, which
    // leaves 126 as the largest a byte takes.
    if (type == ST_BYTE && (e >= 7 || value == 127)) type = ST_INT;
    if (type == ST_INT && (e >= 15 || value == 32767)) type = ST_LONG;
    // Tested after the climb from byte to long, so that size decides the floating type: 0.5 in a
    // byte gives float, but 40000.5 has reached long by now and gives double.
    if (value != std::floor(value)) {
        if (type == ST_LONG) return ST_DOUBLE;
        if (type == ST_BYTE || type == ST_INT) return ST_FLOAT;
        return type;
    }
    if (type == ST_LONG && (e >= 31 || value == 2147483647.0)) type = ST_DOUBLE;
    return type;
}

std::string ed_new_var_name(int k) {
    // Counting starts just past the number of variables, and an existing name that begins with the
    // candidate takes it. With the variables a, b and var5, k = 1 gives var4 and k = 2 gives var6.
    for (int n = g_ds.nvar + 1;; ++n) {
        char cand[16];
        std::snprintf(cand, sizeof cand, "var%d", n);
        bool taken = false;
        for (int v = 1; v <= g_ds.nvar && !taken; ++v) taken = std::strncmp(g_ds.name[v - 1], cand, std::strlen(cand)) == 0;
        if (!taken && --k <= 0) return cand;
    }
}

std::string ed_column_name(int pos) {
    const int count = ed_list_count();
    if (pos >= 1 && pos <= count) return var_name(ed_list_var(pos));
    // Slots right of the list count as new variables in turn: with 3 columns listed, position 5
    // shows the second free name.
    return ed_new_var_name(pos - count);
}

int ed_count_equal(int pos, int obs) {
    const int v = ed_list_var(pos);
    if (v < 1 || obs < 1 || obs > g_ds.nobs) return 0;
    // The count runs over the whole dataset, also while a subset is shown, and includes obs
    // itself. Numbers are compared exactly as stored, not as displayed.
    int n = 0;
    if (var_type_is_string(g_ds.type[v - 1])) {
        char target[STR_MAX + 1], text[STR_MAX + 1];
        dat_get_str(v, obs, target);
        for (int i = 1; i <= g_ds.nobs; ++i) n += std::strcmp(dat_get_str(v, i, text), target) == 0;
    } else {
        const double target = dat_get_num(v, obs);
        for (int i = 1; i <= g_ds.nobs; ++i) n += dat_get_num(v, i) == target;
    }
    return n;
}

std::string ed_display_text(int var, int obs, bool labels) {
    const char* fmt = g_ds.format[var - 1];
    if (var_type_is_string(g_ds.type[var - 1])) {
        char sfmt[FORMAT_TEXT_MAX + 1];
        // The display format is first turned into a printf format for one string; the result is
        // cut to what buf holds.
        out_string_format(fmt, sfmt, 0);
        char buf[256];
        std::snprintf(buf, sizeof buf, sfmt, string_cell(var, obs).c_str());
        return buf;
    }
    return out_format_labeled(fmt, label_set_of(var, labels), dat_get_num(var, obs));
}

// The position has to be inside the column list, since its variable is used unchecked. A long
// string stays open: with 3 matches in city the text ends in where city == "Chicago He...
std::string ed_delete_where_text(int pos, int obs) {
    const int v = ed_list_var(pos);
    const bool str = var_type_is_string(g_ds.type[v - 1]);
    const std::string value = str ? string_cell(v, obs) : ed_display_text(v, obs, g_ed->showLabels);
    char head[64];
    std::snprintf(head, sizeof head, "Delete &all %d obs. where %s == ", ed_count_equal(pos, obs), var_name(v));
    std::string s = head;
    if (str) s += '"';
    // A short value is shown whole (and closed for a string), a long one
    // cut to ten characters and marked as cut.
    if (value.size() < 10) {
        s += trimmed(value);
        if (str) s += '"';
    } else {
        s += trimmed(value.substr(0, 10)) + "...";
    }
    return s;
}

void ed_compute_widths() {
    const int count = ed_list_count();
    // Every possible position gets a width, so the empty slots after the last variable have one
    // too.
    g_ed->colWidths.assign(ED_MAX_COLS, 10);
    for (int p = 1; p <= count; ++p) {
        const int v = ed_list_var(p);
        int n = 0;
        out_format_column(g_ds.format[v - 1], &n);
        // A negative width counts by its size. The widest of format, name and, with a label set, 8
        // characters wins, plus 2: width 9 with the name mpg gives 11. The cap at 255 keeps it
        // within an unsigned char.
        int w = n < 0 ? -n : n;
        w = std::max<int>(w, static_cast<int>(std::strlen(g_ds.name[v - 1])));
        if (g_ds.vlabel[v - 1][0]) w = std::max(w, 8);
        g_ed->colWidths[static_cast<size_t>(p - 1)] = static_cast<unsigned char>(std::min(w + 2, 255));
    }
}

// ---------------------------------------------------------------- copy

namespace {

std::string copy_cell(int pos, int row, bool labels) {
    const int v = ed_list_var(pos);
    const int obs = ed_row_to_obs(row);
    // A block may reach beyond the data; such cells copy as empty fields.
    if (v < 1 || obs < 1 || obs > g_ds.nobs) return {};
    if (var_type_is_string(g_ds.type[v - 1])) return trimmed(string_cell(v, obs));
    char plain[VAR_FORMAT_SIZE];
    var_format_plain(plain, g_ds.format[v - 1], 0);
    std::string s = trimmed(out_format_labeled(plain, label_set_of(v, labels), dat_get_num(v, obs)));
    // A numeric missing shown as a period is copied as an empty field; a string that holds a
    // period has already been returned as it is.
    return s == "." ? std::string() : s;
}

}  // namespace

std::string ed_copy_text(const EdRect& r, bool names, bool labels) {
    std::string out;
    if (names) {
        for (int c = r.left; c <= r.right; ++c) {
            const int v = ed_list_var(c);
            if (v > 0) out += var_name(v);
            if (c < r.right) out += '\t';
        }
        out += "\r\n";
    }
    for (int row = r.top; row <= r.bottom; ++row) {
        for (int c = r.left; c <= r.right; ++c) {
            out += copy_cell(c, row, labels);
            // The TAB follows even an empty cell, so fields stay in their columns: 1 and missing
            // above 3 and 4 gives "1\t\r\n3\t4\r\n".
            if (c < r.right) out += '\t';
        }
        out += "\r\n";
    }
    return out;
}

// ---------------------------------------------------------------- the clipboard reader

namespace {

// Holds its own copy of the text, so a paste under way does not depend on the clipboard staying
// the same. Reading and seeking keep pos from 0 to length.
struct ClipReader {
    bool open = false;
    int length = 0;
    int pos = 0;
    std::string text;   // the clipboard's text up to its first NUL
};
ClipReader g_clip;

}  // namespace

bool ed_clip_open(int format) {
    // Reset before the checks, so a failed open leaves no earlier text readable.
    g_clip = ClipReader{};
    if (format != ED_CLIP_TEXT || !plat_clip_has_text()) return false;
    const std::string& t = plat_clip_text();
    // Outside text: read no further than its first NUL.
    g_clip.text.assign(t.c_str(), strnlen(t.c_str(), t.size()));
    g_clip.length = static_cast<int>(g_clip.text.size());
    g_clip.open = true;
    return true;
}

int ed_clip_read(char* buffer, int n) {
    // Gives an empty string when nothing is read. After a successful read no NUL is added, so the
    // caller has to go by the returned count.
    if (n > 0) buffer[0] = 0;
    if (!g_clip.open || n <= 0) return 0;
    const int left = g_clip.length - g_clip.pos;
    const int k = left < n ? left : n;
    if (k <= 0) return 0;
    std::memcpy(buffer, g_clip.text.data() + g_clip.pos, static_cast<size_t>(k));
    g_clip.pos += k;
    return k;
}

int ed_clip_seek(int offset, int origin) {
    const int base = origin == 0 ? 0 : origin == 1 ? g_clip.pos : g_clip.length;
    // Origin 2 goes to the very end whatever the offset. A target outside the text leaves the
    // position alone: at 8 of 10, 5 forward stays at 8.
    const int to = origin == 2 ? g_clip.length : base + offset;
    if (to >= 0 && to <= g_clip.length) g_clip.pos = to;
    return g_clip.pos;
}

void ed_clip_close() {
    g_clip.open = false;
    g_clip.text.clear();
    g_clip.pos = 0;
}
