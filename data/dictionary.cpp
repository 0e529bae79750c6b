// Dictionaries: the layout of fixed-format and record-oriented text data, and its reader.
#include "data/dictionary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "data/data_views.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "data/label_format.h"
#include "data/label_index.h"
#include "data/variables.h"
#include "engine/char_class.h"
#include "engine/file_layer.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"

namespace {

constexpr int END = -1;
constexpr int TAB_STOP = 8;
// Before version 3 an empty field reads as ".".
constexpr int VERSION_EMPTY_DOT = 300;
// A number-format width and a string-format width.
constexpr int FORMAT_NUM_MAX = 30;
constexpr int FORMAT_STR_MAX = 127;
// The last observation of an open-ended range.
constexpr int OBS_LAST = 2147483646;

// Hands out the file byte by byte through the buffer. The loop is needed because a dropped CR can
// be the buffer's last byte, and the next byte then has to come from a new read. Once END has been
// returned, later calls return it again.
int next_byte(DictFile* f) {
    for (;;) {
        if (f->pos >= f->fill) {
            if (f->end || f->fd < 0) return END;
            const long long n = file_read(f->fd, f->buf, DICT_BUF);
            f->fill = n > 0 ? static_cast<int>(n) : 0;
            f->pos = 0;
            // A read that fills less than the buffer is taken as the last one, and a failed read
            // counts as an empty one. The file is closed at once and fd set to -1, so dict_close
            // does not close it twice.
            if (n < DICT_BUF) {
                f->end = true;
                file_close(f->fd);
                f->fd = -1;
            }
            if (f->fill == 0) return END;
        }
        const int c = f->buf[f->pos++];
        // CR is dropped; the code 26 ends the data.
        if (c == '\r') continue;
        // Dropping what is left in the buffer and setting end makes the stop permanent, even if
        // more bytes follow in the file.
        if (c == 26) {
            f->pos = f->fill;
            f->end = true;
            return END;
        }
        return c;
    }
}

// ---------------------------------------------------------------- dictionary statements

struct Keyword {
    const char* word;
    // The fewest characters accepted, underscore included. Only _firstlineoffile has a minimum
    // below its full length, so "_first" is enough for it.
    int minimum;
};
// Tried in this order: the shorter _line must not swallow _lines.
constexpr Keyword KEYWORDS[] = {{"_newline", 8}, {"_line", 5},  {"_skip", 5},
                                {"_column", 7},  {"_lrecl", 6}, {"_lines", 6},
                                {"_firstlineoffile", 6}};

// The index returned is also the case number in parse_keyword, so the table and that switch must
// keep the same order.
int match_keyword(const char* word) {
    for (int k = 0; k < static_cast<int>(std::size(KEYWORDS)); ++k)
        if (syn_abbrev_match(word, KEYWORDS[k].word, KEYWORDS[k].minimum)) return k;
    return -1;
}

// An input format: %[width][.decimals]letter, read after its "%".
int parse_infmt(const char* text, bool string_var, DictEntry* e) {
    const char* p = text;
    // Reading digits stops once a number passes DICT_COLUMN_MAX, which keeps it from overflowing.
    // Digits left over are then found where the letter should be, and the format is refused.
    int width = 0, decimals = 0;
    bool has_width = false;
    while (*p >= '0' && *p <= '9' && width <= DICT_COLUMN_MAX) width = width * 10 + (*p++ - '0'), has_width = true;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9' && decimals <= DICT_COLUMN_MAX) decimals = decimals * 10 + (*p++ - '0');
    }
    const char letter = *p;
    if ((letter != 'e' && letter != 'f' && letter != 'g' && letter != 's') || p[1] != 0)
        return ERR_FORMAT;   // reported by the caller as "invalid %format"
    // The letters e, f and g all become the kind 'f'; the reader does not tell them apart.
    e->kind = letter == 's' ? 's' : 'f';
    const int high = e->kind == 's' ? FORMAT_STR_MAX : FORMAT_NUM_MAX;
    char shown[TOKEN_SIZE + 2];
    std::snprintf(shown, sizeof shown, "%%%s", text);
    if (has_width && (width < 1 || width > high)) return dict_range_error(shown);
    if (e->kind == 's' && decimals > 0) return dict_range_error(shown);
    // "%8.2f" passes and "%8.8f" does not. "%.2f" is refused here too, because its width is still
    // 0.
    if (decimals > 0 && decimals >= width) return dict_range_error(shown);
    (void)string_var;
    e->width = width;
    e->decimals = decimals;
    return 0;
}

// [type] name[:label] [%infmt] ["variable label"], the first word read.
int parse_variable(DictFile* f, DictLayout* layout, const char* first) {
    // The word is copied before more tokens are read, since it comes from the tokenizer and its
    // text is still needed afterwards.
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, first, sizeof word);
    // The type may be left out. A word that is no type is taken as the name itself, and the
    // variable becomes a float.
    StorageType type = var_parse_type(word);
    if (type) tok_copy_bounded(word, dict_next_token(f, TOK_STD), sizeof word);
    else type = ST_FLOAT;
    if (!var_name_valid(word) || is(word, "_all")) return DICT_RC_INVALID;
    // The variable is added before the rest of its statement is checked. An error further on
    // therefore leaves it in the dataset, and infile_dictionary clears the data in that case.
    if (int rc = dict_add_var(layout, word, type)) return rc;
    const int v = g_ds.nvar;
    DictEntry e;
    const char* t = dict_next_token(f, TOK_STD);
    if (is(t, ":")) {
        if (var_type_is_string(type)) return 181;   // reported by the caller
        char label[TOKEN_SIZE];
        tok_copy_bounded(label, dict_next_token(f, TOK_STD), sizeof label);
        if (!var_name_valid(label)) return DICT_RC_INVALID;
        var_set_value_label(v, label);
        t = dict_next_token(f, TOK_STD);
    }
    if (is(t, "%")) {
        char fmt[TOKEN_SIZE];
        tok_copy_bounded(fmt, dict_next_token(f, TOK_STD), sizeof fmt);
        if (int rc = parse_infmt(fmt, var_type_is_string(type), &e)) return rc;
        t = dict_next_token(f, TOK_STD);
    } else if (var_type_is_string(type)) {
        e.kind = 's';
    }
    // A quoted token keeps its opening quote, which is skipped for the label. Any other token
    // already belongs to the next statement and is put back.
    if (t[0] == '"') {
        if (int rc = var_label_set(v, t + 1)) return rc;
    } else {
        tok_unget();
    }
    e.var = v;
    return dict_add_entry(layout, e);
}

int parse_keyword(DictFile* f, DictLayout* layout, int k) {
    const char* word = KEYWORDS[k].word;
    int n = 1;
    switch (k) {
    case 0:   // _newline
        if (int rc = dict_paren_number(f, word, DICT_LINE_MAX, &n)) return rc;
        layout->cur_line += n;
        if (layout->cur_line > DICT_LINE_MAX) return DICT_RC_INVALID;
        layout->pending_column = -1;
        layout->pending_skip = 0;
        break;
    case 1:   // _line
        if (int rc = dict_paren_number(f, word, DICT_LINE_MAX, &n)) return rc;
        layout->cur_line = n;
        layout->pending_column = -1;
        layout->pending_skip = 0;
        break;
    case 2:   // _skip
        if (int rc = dict_paren_number(f, word, DICT_COLUMN_MAX, &n)) return rc;
        // Skips add up until the next variable uses them: _skip(2) _skip(3) moves 5 columns, and a
        // bare _skip moves 1.
        layout->pending_skip += n;
        break;
    case 3:   // _column
        if (int rc = dict_paren_number(f, word, DICT_COLUMN_MAX, &n)) return rc;
        // Columns count from 1 in a dictionary and from 0 in a record; -1 stands for no column
        // given. A pending skip is kept and added to the column when reading, so _column(10)
        // _skip(2) starts at index 11.
        layout->pending_column = n - 1;
        break;
    case 4:   // _lrecl
        if (layout->lrecl) return DICT_RC_INVALID;
        if (int rc = dict_paren_number(f, word, DICT_LRECL_MAX, &layout->lrecl)) return rc;
        break;
    case 5:   // _lines
        if (layout->lines) return DICT_RC_INVALID;
        if (int rc = dict_paren_number(f, word, DICT_LINE_MAX, &layout->lines)) return rc;
        break;
    default:  // _firstlineoffile
        if (layout->first_given) return DICT_RC_INVALID;
        if (int rc = dict_paren_number(f, word, DICT_LINE_MAX, &n)) return rc;
        // Stored as the number of records to pass over: with _firstlineoffile(3) two are skipped.
        layout->first_line = n - 1;
        layout->first_given = true;
        break;
    }
    // Checked after every keyword, so a conflict is found whether _lines comes before or after the
    // line number that exceeds it.
    if (layout->lines && layout->cur_line > layout->lines) return DICT_RC_INVALID;
    return 0;
}

// The statements of an infile dictionary after its header, up to "}".
int parse_statements(DictFile* f, DictLayout* layout) {
    for (;;) {
        if (sys_poll_step()) return 1;
        const char* t = dict_next_token(f, TOK_STD);
        // An empty token means the file ended before the closing brace.
        if (!*t) return DICT_RC_EOF;
        if (is(t, "}")) return 0;
        if (is(t, "*")) {
            dict_skip_line(f);
            continue;
        }
        // A word with a leading underscore that matches no keyword is not an error yet; it is read
        // as the start of a variable.
        const int k = t[0] == '_' ? match_keyword(t) : -1;
        const int rc = k >= 0 ? parse_keyword(f, layout, k) : parse_variable(f, layout, t);
        if (rc) return rc;
    }
}

// The header: [infile] dictionary [using filename] {
}  // namespace

int dict_parse_header(DictFile* f, DictLayout* layout, const char* leading) {
    // The leading command word may be omitted for infile but is required for infix. The statements
    // after "{" are left to the caller.
    const char* t = dict_next_token(f, TOK_STD);
    if (!*t) return DICT_RC_EOF;
    if (is(t, leading)) t = dict_next_token(f, TOK_STD);
    else if (is(leading, "infix")) return DICT_RC_NO_DICT;
    if (!is(t, "dictionary")) return *t ? DICT_RC_NO_DICT : DICT_RC_EOF;
    t = dict_next_token(f, TOK_STD);
    if (is(t, "using")) {
        t = dict_next_token(f, TOK_FILENAME);
        // A quoted file name arrives with its opening quote, which is not part of the name.
        tok_copy_bounded(layout->data_file, t[0] == '"' ? t + 1 : t, sizeof layout->data_file);
        t = dict_next_token(f, TOK_STD);
    }
    if (!*t) return DICT_RC_EOF;
    return is(t, "{") ? 0 : DICT_RC_INVALID;
}

namespace {

// ---------------------------------------------------------------- data

// The field of an entry from the record at the cursor, into out; returns
// its length (a NUL byte of the record is kept in it). A word for a string
// variable keeps at most DICT_WORD_MAX characters; any other is taken
// whole, so that a number's every digit counts (out holds a record).
int take_field(const DictFile* f, const DictEntry& e, int* cursor, char* out, int size) {
    const char* rec = f->record;
    int c = *cursor;
    int n = 0;
    const int most = var_type_is_string(g_ds.type[e.var - 1]) ? DICT_WORD_MAX : size - 1;
    // With a width, exactly that many columns are taken, blanks included, or fewer when the record
    // ends first. Without one, blanks are passed over and a word or quoted text is read. The
    // cursor is left behind the field for the next entry.
    if (e.width > 0) {
        for (int k = 0; k < e.width && c < f->length; ++k, ++c)
            if (n < size - 1) out[n++] = rec[c];
    } else {
        while (c < f->length && rec[c] == ' ') ++c;
        // The opening quote is kept in the field, since store_field recognizes quoted words by it.
        // The closing quote is passed over and not stored; if there is none, the text runs to the
        // end of the record.
        if (c < f->length && (rec[c] == '"' || rec[c] == '\'')) {
            const char q = rec[c];
            out[n++] = rec[c++];
            while (c < f->length && rec[c] != q) {
                if (n < most) out[n++] = rec[c];
                ++c;
            }
            if (c < f->length) ++c;
        } else {
            while (c < f->length && rec[c] != ' ') {
                // Characters beyond the limit are dropped but still passed over, so the next field
                // does not begin in the middle of this word.
                if (n < most) out[n++] = rec[c];
                ++c;
            }
        }
    }
    out[n] = 0;
    *cursor = c;
    return n;
}

// A numeric field with a width loses its blanks; implied decimals put a
// point before the last digits when the field has no point or exponent.
void numeric_field(const DictEntry& e, char* text, int size) {
    if (e.width > 0) {
        char* w = text;
        for (const char* r = text; *r; ++r)
            if (*r != ' ') *w++ = *r;
        *w = 0;
    }
    // A point or exponent written in the field overrides the implied decimals.
    if (e.decimals <= 0 || !*text || std::strpbrk(text, ".DdEe")) return;
    std::string s(text);
    size_t sign = s[0] == '-' || s[0] == '+' ? 1 : 0;
    const size_t digits = s.size() - sign;
    // Zeros go after the sign until there are enough digits for the decimals. With 2 decimals
    // "12345" becomes "123.45", and "-5" becomes "-05" and then "-.05".
    if (digits < static_cast<size_t>(e.decimals)) s.insert(sign, static_cast<size_t>(e.decimals) - digits, '0');
    s.insert(s.size() - static_cast<size_t>(e.decimals), 1, '.');
    tok_copy_bounded(text, s.c_str(), size);
}

// A numeric field that holds a NUL byte is no number, whatever stands
// around it: it is noted with its whole text (blanks at either end
// dropped) and read as missing.
void store_nul_field(const char* text, int n, LabTextIndex* labels, const DictEntry& e, int i,
                     int automatic) {
    std::string_view t(text, static_cast<size_t>(n));
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    // The conversion is called to have the text noted in labels; the value it leaves in x is not
    // used, and the variable gets a missing value in any case.
    double x = MISSING;
    dat_token_to_value(t.data(), t.size(), &x, labels, e.var - 1, automatic, i);
    dat_put_num(e.var, i, MISSING);
}

// Stores a field of n bytes (in a buffer of size bytes) into the entry's
// variable.
void store_field(char* text, int n, int size, LabTextIndex* labels, const DictEntry& e, int i,
                 int automatic) {
    const int v = e.var;
    // This test must come before any C string function, because those would stop at the NUL and
    // take the part before it for the whole field.
    if (!var_type_is_string(g_ds.type[v - 1]) && std::memchr(text, 0, static_cast<size_t>(n))) {
        store_nul_field(text, n, labels, e, i, automatic);
        return;
    }
    // A free word in quotes ends at its closing quote, so it keeps the
    // blanks before that quote, both as a string and as the text of a value
    // label; other fields lose their surrounding blanks.
    const bool quoted_word = e.width == 0 && (text[0] == '"' || text[0] == '\'');
    char* t = quoted_word ? text : tok_trim_blanks(text);
    if (var_type_is_string(g_ds.type[v - 1])) {
        // Only string variables are affected here; an empty numeric field becomes missing in every
        // version.
        if (!*t && g_set.version < VERSION_EMPTY_DOT) t = const_cast<char*>(".");
        dat_put_str(v, i, t[0] == '"' || t[0] == '\'' ? t + 1 : t);
        return;
    }
    // The remaining room is counted from t, since trimming may have moved the start of the text
    // into the buffer.
    if (*t && !quoted_word) numeric_field(e, t, size - static_cast<int>(t - text));
    double x = MISSING;
    dat_mark_quoted(t);
    // An empty field or "." never reaches the conversion. When the conversion fails, x is set back
    // to missing, so no partial result is stored.
    if (*t && !is(t, ".") && dat_token_to_value(t, &x, labels, v - 1, automatic, i) != 0) x = MISSING;
    dat_put_num(v, i, x);
}

// Gives a new observation defined values first, so the variables not reached when the file ends
// early are already empty or missing.
void clear_obs(int i) {
    for (int v = 1; v <= g_ds.nvar; ++v) {
        if (var_type_is_string(g_ds.type[v - 1])) dat_put_str(v, i, "");
        else dat_put_num(v, i, MISSING);
    }
}

int read_record(DictFile* f, const DictLayout* layout) { return dict_read_record(f, 0, layout->lrecl); }

// The varlist of the command becomes every variable, in order, so that a
// value label's entry k is variable k + 1.
void varlist_all() {
    syn_varlist_reset();
    for (int v = 1; v <= g_ds.nvar; ++v) {
        g_parsed.vars[v - 1] = v;
        g_parsed.ops[v - 1] = VarElemOps{0, v};
    }
    g_parsed.nvars = g_ds.nvar;
}

}  // namespace

// ---------------------------------------------------------------- the line reader

int dict_open(DictFile* f, const char* name) {
    // Returns 0 or a positive error code; file_open reports failure as a negative number, whose
    // sign is turned here.
    char opened[PATH_BUF];
    tok_copy_bounded(opened, name, PATH_BUF);
    f->fill = f->pos = 0;
    f->end = false;
    f->length = 0;
    f->record[0] = 0;
    f->fd = file_open(opened, 0);
    return f->fd < 0 ? -f->fd : 0;
}

void dict_close(DictFile* f) {
    if (f->fd >= 0) file_close(f->fd);
    f->fd = -1;
}

// Returns 0 for a record, -1 at the end of the data and a positive code for an error. The first
// byte is read ahead of the rest, which is how an empty line is told from the end of the file.
int dict_read_record(DictFile* f, int echo, int length) {
    f->length = 0;
    int c = next_byte(f);
    if (c == END) {
        f->record[0] = 0;
        return -1;
    }
    bool too_long = false;
    // With a fixed length, newlines are passed over and do not count: for length 5 the bytes "ab",
    // newline, "cde" form one record. A shorter last record is still returned.
    if (length > 0) {
        for (; c != END; c = next_byte(f)) {
            if (c == '\n') continue;
            f->record[f->length++] = static_cast<char>(c);
            if (f->length == length) break;
        }
        if (f->length == 0) return -1;
    } else {
        for (; c != END && c != '\n'; c = next_byte(f)) {
            // A tab becomes blanks up to the next multiple of 8: at length 3 it adds 5. Column
            // numbers in a dictionary therefore refer to the expanded line.
            const int n = c == '\t' ? TAB_STOP - f->length % TAB_STOP : 1;
            if (f->length + n > DICT_RECORD_MAX) {
                // The rest of an overlong line is still read, so the following call starts at the
                // next line.
                too_long = true;
                continue;
            }
            for (int k = 0; k < n; ++k) f->record[f->length++] = c == '\t' ? ' ' : static_cast<char>(c);
        }
    }
    f->record[f->length] = 0;
    if (too_long) return DICT_RC_RECORD_LONG;
    if (echo) out_styled_printf(STYLE_INPUT, "%s\n", f->record);
    return 0;
}

const char* dict_next_token(DictFile* f, const char* seps) {
    if (f->inline_specs) return tok_next(seps);
    // An empty token means the current line is used up, so the next record becomes the tokenizer's
    // input. This lets a statement run over several lines. Any failure to read a record looks like
    // the end of the file to the caller.
    for (;;) {
        const char* t = tok_next(seps);
        if (*t) return t;
        if (dict_read_record(f, 1, 0) != 0) return "";
        tok_set_input(f->record);
    }
}

void dict_skip_line(DictFile* f) {
    // Emptying the input makes the next token request fetch a new record.
    if (!f->inline_specs) tok_set_input("");
}

int dict_add_var(DictLayout* layout, const char* name, StorageType type) {
    const int rc = var_add(name, type);
    // Remembering the code lets dict_report_failure return it without reporting the same error
    // again.
    if (rc) layout->reported = rc;
    return rc;
}

int dict_report_failure(const DictLayout& layout, int rc) {
    if (rc == 1 || rc == layout.reported) return rc;
    return err_report(rc);
}

int dict_range_error(const char* text) {
    err_not_allowed(text);
    return DICT_RC_INVALID;
}

int dict_paren_number(DictFile* f, const char* keyword, int high, int* value) {
    *value = 1;
    // Without parentheses the value stays 1 and the token is put back for the next statement.
    if (!is(dict_next_token(f, TOK_STD), "(")) {
        tok_unget();
        return 0;
    }
    char number[TOKEN_SIZE];
    tok_copy_bounded(number, dict_next_token(f, TOK_STD), sizeof number);
    if (!is(dict_next_token(f, TOK_STD), ")")) return DICT_RC_INVALID;
    int n = 0;
    if (tok_parse_int(number, &n) != 0 || n < 1 || n > high) {
        const std::string shown = std::string(keyword) + "(" + number + ")";
        return dict_range_error(shown.c_str());
    }
    *value = n;
    return 0;
}

int dict_add_entry(DictLayout* layout, const DictEntry& entry) {
    if (static_cast<int>(layout->entries.size()) >= DICT_MAX_ENTRIES) return DICT_RC_INVALID;
    DictEntry e = entry;
    // The pending position is moved into this entry and then reset, so it applies to one variable
    // only. The next one starts where this field ends unless it has a position of its own.
    e.line = layout->cur_line;
    e.column = layout->pending_column;
    e.skip = layout->pending_skip;
    layout->pending_column = -1;
    layout->pending_skip = 0;
    layout->entries.push_back(e);
    return 0;
}

int dict_finish_layout(DictLayout* layout) {
    if (layout->entries.empty()) return DICT_RC_INVALID;
    int last = 1;
    for (const DictEntry& e : layout->entries) last = std::max(last, e.line);
    if (layout->lines && layout->lines < last) return DICT_RC_INVALID;
    // Without _lines an observation takes as many records as the highest line that a variable is
    // read from.
    if (!layout->lines) layout->lines = last;
    // The reader moves only forward through an observation's lines, while _line can go back, so
    // entries are ordered by line. The sort must be stable: an entry without a column starts where
    // the one before it in the same line ended.
    std::stable_sort(layout->entries.begin(), layout->entries.end(),
                     [](const DictEntry& a, const DictEntry& b) { return a.line < b.line; });
    return 0;
}

namespace {

int read_layout_data(DictFile* data, const DictLayout* layout, LabTextIndex* labels) {
    const int first = g_parsed.in_given ? g_parsed.first : 1;
    const int last = g_parsed.in_given ? g_parsed.last : OBS_LAST;
    for (int k = 0; k < layout->first_line; ++k)
        if (int rc = read_record(data, layout)) return rc < 0 ? 0 : rc;
    // Observations before the in range are passed over by their full number of records; reaching
    // the end of the file here is no error.
    for (int o = 1; o < first; ++o) {
        if (sys_poll_step()) return 1;
        for (int k = 0; k < layout->lines; ++k)
            if (int rc = read_record(data, layout)) return rc < 0 ? 0 : rc;
    }
    char field[DICT_LRECL_MAX + 2];
    for (int o = first; o <= last; ++o) {
        // The first record is read before the observation is added, so a file that ends between
        // observations leaves no empty one behind.
        if (int rc = read_record(data, layout)) return rc < 0 ? 0 : rc;
        ObsBeingRead obs;
        if (int rc = obs.begin()) return rc;
        const int i = obs.index();
        clear_obs(i);
        int line = 1, cursor = 0;
        for (const DictEntry& e : layout->entries) {
            if (sys_poll_step()) return 1;
            while (line < e.line) {
                const int rc = read_record(data, layout);
                if (rc > 0) return rc;
                if (rc < 0) {
                    // The file ends inside an observation of several lines:
                    // it is kept with the rest of its values missing.
                    obs.finish(exp_eval_if(i));
                    // The message is shown, but 0 is returned, so the caller goes on with the data
                    // read so far.
                    err_report(DICT_RC_EOF);
                    return 0;
                }
                ++line;
                cursor = 0;
            }
            // The column is absolute and the skip relative to it, which fixes this order. Without
            // a column the skip counts from the end of the previous field.
            if (e.column >= 0) cursor = e.column;
            cursor += e.skip;
            if (cursor > DICT_COLUMN_MAX) return DICT_RC_RECORD_LONG;
            const int n = take_field(data, e, &cursor, field, sizeof field);
            store_field(field, n, sizeof field, labels, e, i, layout->automatic);
        }
        for (; line < layout->lines; ++line)
            if (read_record(data, layout) != 0) break;
        // The if condition is evaluated only after every field is stored, so it can refer to any
        // of the variables being read.
        obs.finish(exp_eval_if(i));
    }
    return 0;
}

}  // namespace

int dict_read_layout_data(DictFile* data, const DictLayout* layout) {
    varlist_all();
    // The texts read are looked up by hash; new ones go into their sets
    // once, when reading ends for any reason.
    LabTextIndex labels(true);
    const int rc = read_layout_data(data, layout, &labels);
    const int built = labels.commit();
    // An error from reading takes precedence over one from building the labels, although commit
    // has run in both cases.
    return rc ? rc : built;
}

// ---------------------------------------------------------------- commands

int dict_run(DictFile* dict, DictLayout* layout, bool inline_using) {
    g_accept.varlist = ACCEPT_NOT;
    g_accept.in = ACCEPT_IN_OPEN;
    g_accept.using_ = inline_using ? ACCEPT_OPTIONAL : ACCEPT_NOT;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    if (!inline_using) layout->automatic = syn_opt_present("automatic", 1, 0);
    char data_name[PATH_BUF] = {};
    if (!inline_using) {
        char buffer[TOK_FILENAME_SIZE] = {};
        if (syn_opt_saving(5, buffer, 0)) tok_copy_bounded(data_name, buffer, PATH_BUF);
    } else {
        tok_copy_bounded(data_name, g_parsed.using_name, PATH_BUF);
    }
    syn_opt_present("clear", 5, 0);
    if (int rc = syn_opts_check()) return rc;

    auto data = std::make_unique<DictFile>();
    // The data come from the file named in the command, else from the one named in the dictionary,
    // else from the dictionary itself. In the last case reading goes on with the record after the
    // one that held the opening of the data, as the tokenizer takes whole records.
    DictFile* source = dict;
    if (data_name[0]) {
        if (int rc = file_add_ext(data_name, "raw", PATH_BUF)) return rc;
        if (int rc = dict_open(data.get(), data_name)) return rc;
        source = data.get();
    } else if (layout->data_file[0]) {
        char name[PATH_BUF];
        tok_copy_bounded(name, layout->data_file, PATH_BUF);
        if (int rc = file_add_ext(name, "raw", PATH_BUF)) return rc;
        // The output level is put back before the result is tested, so the error reported next is
        // not silenced as well.
        const unsigned char level = g_out.level;
        g_out.level = LEVEL_SILENT;   // the dictionary's own file name is checked quietly
        const int rc = dict_open(data.get(), name);
        g_out.level = level;
        if (rc) return err_report(DICT_RC_INVALID);
        source = data.get();
    } else if (!source) {
        return err_required("using");
    }
    const int rc = dict_read_layout_data(source, layout);
    dict_close(data.get());
    out_styled_printf(STYLE_INPUT, "(%d observations read)\n", g_ds.nobs);
    // This also runs when reading failed or was interrupted: the observations read until then stay
    // in the dataset and count as a change.
    if (g_ds.nvar > 0 || g_ds.nobs > 0) {
        g_ds.changed = 1;
        dat_set_committed(g_ds.nvar);
        if (layout->automatic) var_widen_label_formats(1, g_ds.nvar);
    }
    dat_sort_key_clear();
    // A break is passed on without an error message.
    if (rc == 1) return 1;
    return rc ? err_report(rc) : 0;
}

int infile_dictionary() {
    if (g_flags.by_state) return err_report(ERR_NOT_WITH_BY);
    tok_next(TOK_STD);   // "using"
    char name[PATH_BUF];
    char buffer[TOK_FILENAME_SIZE];
    if (int rc = tok_filename(buffer)) return err_report(rc);
    tok_copy_bounded(name, buffer, PATH_BUF);
    if (int rc = file_add_ext(name, "dct", PATH_BUF)) return rc;
    auto dict = std::make_unique<DictFile>();
    if (int rc = dict_open(dict.get(), name)) return rc;
    DictLayout layout;
    // Dictionary statements are read through the same tokenizer as the command. Its state is saved
    // here and put back before dict_run, which still has to parse the command's conditions and
    // options.
    const Tokenizer command = g_tok;
    // With an empty input the first token request goes straight to the dictionary's first record.
    tok_set_input("");
    int rc = dict_parse_header(dict.get(), &layout, "infile");
    if (rc == 0) rc = parse_statements(dict.get(), &layout);
    if (rc == 0) rc = dict_finish_layout(&layout);
    g_tok = command;
    if (rc) {
        dict_close(dict.get());
        // Parsing may already have added variables, so the half-built dataset is removed before
        // the error is reported.
        dat_clear(0);
        return dict_report_failure(layout, rc);
    }
    rc = dict_run(dict.get(), &layout, false);
    dict_close(dict.get());
    return rc;
}
