// The reader of tab- and comma-separated text shared by insheet and the clipboard paste.
#include "data/sheet_reader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/dataset.h"
#include "data/variables.h"
#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/tokenizer.h"

namespace {

constexpr int END = -1;
// The most names tried after the fallback ("v1" .. "v2048").
constexpr int CLEAN_NAME_TRIES = MAX_VARS;
// The float missing code as a double: a fraction at or beyond it needs a double.
constexpr double FLOAT_LIMIT = 0x1p127;

// ---------------------------------------------------------------- input

bool refill(SheetReader* r) {
    if (r->at_end) return false;
    r->offset += r->size;
    r->pos = 0;
    r->size = 0;
    const long long n = r->clipboard ? r->paste->read(reinterpret_cast<char*>(r->buf), SHEET_BLOCK)
                                     : file_read(r->fd, r->buf, SHEET_BLOCK);
    if (n <= 0) {
        r->read_error = n < 0;
        r->at_end = true;
        return false;
    }
    r->size = static_cast<int>(n);
    // A quote after the data stops every scan of a run of characters, so
    // the scans need not test for the block's end at each byte.
    r->buf[r->size] = '"';
    return true;
}

inline int raw_getc(SheetReader* r) {
    if (r->pos >= r->size && !refill(r)) return END;
    return r->buf[r->pos++];
}

// The next character; CR LF and CR alone come back as one LF.
inline int getch(SheetReader* r) {
    int c = raw_getc(r);
    if (c == '\r') {
        // The character after the CR was just read into the buffer, so
        // stepping back one place is always inside it.
        if (raw_getc(r) != '\n' && !r->at_end) --r->pos;
        return '\n';
    }
    return c;
}

long long position(const SheetReader* r) { return r->offset + r->pos; }

// The text of a field of n characters at chars: without its leading and
// trailing blanks unless it had a quoted part, ended by a NUL.
void trimmed(char* chars, int n, bool had_quote, const char** text, int* len) {
    int a = 0, b = n;
    if (!had_quote) {
        while (b > 0 && chars[b - 1] == ' ') --b;
        while (a < b && chars[a] == ' ') ++a;
    }
    chars[b] = 0;
    *text = chars + a;
    *len = b - a;
}

// Adds len characters to the field of n characters so far: the first 80 go
// to its text, and from the 81st on the whole run goes on in whole. The
// field's new length.
int collect(SheetReader* r, int n, const char* chars, int len) {
    const int room = n < SHEET_FIELD_MAX ? SHEET_FIELD_MAX - n : 0;
    const int head = len < room ? len : room;
    // Past the 80th character the text is full: nothing goes to it, and no
    // address past its end is formed.
    if (head > 0) std::memcpy(r->field + n, chars, static_cast<size_t>(head));
    if (head < len) {
        if (n + head == SHEET_FIELD_MAX) r->whole.assign(r->field, SHEET_FIELD_MAX);
        r->whole.append(chars + head, static_cast<size_t>(len - head));
    }
    return n + len;
}

// The bytes that end a run of characters that a field takes as they stand:
// outside quotes its separator, a line end and a quote; inside quotes a line
// end and a quote.
struct StopBytes {
    bool stop[256];
};

constexpr StopBytes make_stops(int sep) {
    StopBytes t{};
    t.stop[static_cast<unsigned char>('\n')] = true;
    t.stop[static_cast<unsigned char>('\r')] = true;
    t.stop[static_cast<unsigned char>('"')] = true;
    if (sep > 0) t.stop[sep] = true;
    return t;
}

constexpr StopBytes STOP_TAB = make_stops('\t');
constexpr StopBytes STOP_COMMA = make_stops(',');
constexpr StopBytes STOP_QUOTED = make_stops(0);

inline const bool* stops(const SheetReader* r, bool quoted) {
    return quoted ? STOP_QUOTED.stop : r->sep == ',' ? STOP_COMMA.stop : STOP_TAB.stop;
}

// The first byte from p on that ends a run; the quote after the data
// stops the scan at the block's end.
inline unsigned char* run_end(unsigned char* p, const bool* stop) {
    while (!stop[*p]) ++p;
    return p;
}

// Takes the characters of a part straight from the buffer, up to the next
// character that needs a decision; the field's new length.
int scan_chunk(SheetReader* r, int n, bool quoted) {
    unsigned char* from = r->buf + r->pos;
    unsigned char* p = run_end(from, stops(r, quoted));
    r->pos = static_cast<int>(p - r->buf);
    return collect(r, n, reinterpret_cast<const char*>(from), static_cast<int>(p - from));
}

// Inside quotes, after a quote: true when another quote follows at once
// (the pair stands for one quote, and both are taken).
bool doubled_quote(SheetReader* r) {
    if (r->pos >= r->size && !refill(r)) return false;
    if (r->buf[r->pos] != '"') return false;
    ++r->pos;
    return true;
}

// Reads the common field where it stands in the buffer, without copying
// it: an unquoted field whose end (a separator or a line end) lies in the
// buffer, its first character just read. Its text is ended by a NUL put in
// place of its last consumed character. False, with nothing taken, for any
// other field.
bool field_in_place(SheetReader* r) {
    unsigned char* const start = r->buf + r->pos - 1;
    unsigned char* const end = r->buf + r->size;
    const unsigned char sep = static_cast<unsigned char>(r->sep);
    unsigned char* const p = run_end(r->buf + r->pos, stops(r, false));
    // A quote, the buffer's end, or a CR whose LF may lie in the next
    // block: the field is collected.
    if (p == end || *p == '"' || (*p == '\r' && p + 1 == end)) return false;
    const int n = static_cast<int>(p - start);
    unsigned char* next = p + 1;
    const bool line_end = *p != sep;
    if (*p == '\r' && *next == '\n') ++next;
    r->pos = static_cast<int>(next - r->buf);
    r->line_start = r->eol = line_end;
    if (line_end) ++r->line;
    unsigned char* a = start;
    unsigned char* b = p;
    while (b > a && b[-1] == ' ') --b;
    while (a < b && *a == ' ') ++a;
    *b = 0;
    r->num_text = reinterpret_cast<const char*>(a);
    r->num_len = static_cast<int>(b - a);
    if (n <= SHEET_FIELD_MAX) {
        r->field_len = n;
        r->text = r->num_text;
        r->text_len = r->num_len;
    } else {
        // The text keeps the first 80 characters; the number reads on in place.
        r->field_len = SHEET_FIELD_MAX;
        std::memcpy(r->field, start, SHEET_FIELD_MAX);
        trimmed(r->field, SHEET_FIELD_MAX, false, &r->text, &r->text_len);
    }
    return true;
}

// Starts reading again at the first line with content.
void restart(SheetReader* r) {
    r->pos = r->size = 0;
    r->at_end = r->read_error = false;
    r->line_start = true;
    r->pending_end = false;
    if (r->clipboard) {
        r->paste->rewind();
        r->offset = 0;
        r->line = 1;
        return;
    }
    file_seek(r->fd, r->content_offset, 0);
    r->offset = r->content_offset;
    r->line = r->content_line;
}

// ---------------------------------------------------------------- separator

// Counts the commas and tabs outside double quotes on the next line; false
// at the end of the data (counted as a line without separators).
bool count_line(SheetReader* r, int* commas, int* tabs) {
    *commas = *tabs = 0;
    bool quoted = false, any = false;
    for (int c = getch(r); c != END; c = getch(r)) {
        any = true;
        if (c == '\n') {
            ++r->line;   // every line end read counts a line
            return true;
        }
        if (c == '"') quoted = !quoted;
        else if (!quoted && c == ',') ++*commas;
        else if (!quoted && c == '\t') ++*tabs;
    }
    return any;
}

int detect_separator(SheetReader* r) {
    restart(r);
    int c1 = 0, t1 = 0;
    count_line(r, &c1, &t1);
    int rc = 0;
    if (t1 == 0) {
        r->sep = c1 > 0 ? ',' : '\t';
    } else if (c1 == 0) {
        r->sep = '\t';
    } else {
        // Later lines are counted while they agree with the first; the end
        // of the data counts as a line without separators.
        int c = 0, t = 0;
        do {
            if (!count_line(r, &c, &t)) c = t = 0;
            if (r->read_error) return 691;
        } while (c == c1 && t == t1);
        if (c == c1 && t != t1) r->sep = ',';
        else if (c != c1 && t == t1) r->sep = '\t';
        else rc = 615;
    }
    if (r->read_error) return 691;
    return rc;
}

// ---------------------------------------------------------------- passes

int measure(SheetReader* r) {
    restart(r);
    r->ncols = r->nlines = 0;
    int fields = 0;
    for (;;) {
        if (int rc = sheet_next_field(r)) return rc;
        if (r->eod) break;
        ++fields;
        if (r->eol) {
            ++r->nlines;
            if (fields > r->ncols) r->ncols = fields;
            fields = 0;
        }
    }
    return 0;
}

// The type code a number asks for.
unsigned char number_code(double x, bool dbl) {
    if (x != std::trunc(x) || !std::isfinite(x))
        return std::fabs(x) < FLOAT_LIMIT && !dbl ? SHEET_FLOAT : SHEET_DOUBLE;
    const int e = num_exponent(&x);
    unsigned char code = SHEET_BYTE;
    if (e >= 7 || x == 127) code = SHEET_INT;
    if (e >= 15 || x == 32767) code = SHEET_LONG;
    if (e >= 31 || x == 2147483647) code = SHEET_DOUBLE;
    return code;
}

// What the current field asks of a numeric column: a type code, or one of
// these two.
constexpr unsigned char ASK_NOT_NUMBER = 0;   // the column becomes a string
constexpr unsigned char ASK_NOTHING = 0xFF;   // a number read as missing: no type

unsigned char number_ask(const SheetReader* r) {
    double x;
    if (sheet_field_number(r, &x) != 0) return ASK_NOT_NUMBER;
    // A number past the range of a double is read as missing and, like ".",
    // asks for no type.
    if (x == MISSING) return ASK_NOTHING;
    return number_code(x, r->opt_double);
}

// An empty field and "." change no column.
bool field_is_blank(const SheetReader* r) {
    return r->field_len == 0 || (r->text_len == 1 && r->text[0] == '.');
}

// Widens column col's type and width for the current field (not blank),
// whose number asks ask.
void infer_field(const SheetReader* r, unsigned char ask, unsigned char* type, unsigned char* width,
                 int col) {
    if (r->field_len > width[col]) width[col] = static_cast<unsigned char>(r->field_len);
    unsigned char candidate;
    if (type[col] < SHEET_STR) {
        if (ask == ASK_NOT_NUMBER) {
            type[col] = static_cast<unsigned char>(SHEET_STR + width[col]);
            return;
        }
        if (ask == ASK_NOTHING) return;
        candidate = ask;
    } else {
        candidate = static_cast<unsigned char>(SHEET_STR + r->field_len);
    }
    if (candidate > type[col]) type[col] = candidate;
}

// One pass over the data infers the types both of all lines and of the
// lines after the first; the names rule compares the two.
int infer_types(SheetReader* r, unsigned char* rest_type, unsigned char* rest_width) {
    restart(r);
    std::memset(r->type, SHEET_BYTE, sizeof r->type);
    std::memset(r->width, 0, sizeof r->width);
    std::memset(rest_type, SHEET_BYTE, MAX_VARS);
    std::memset(rest_width, 0, MAX_VARS);
    int col = 0, line = 0;
    for (;;) {
        if (int rc = sheet_next_field(r)) return rc;
        if (r->eod) break;
        if (col >= MAX_VARS) return 103;
        if (!field_is_blank(r)) {
            // The number is read once for both runs of lines.
            const bool numeric = r->type[col] < SHEET_STR || rest_type[col] < SHEET_STR;
            const unsigned char ask = numeric ? number_ask(r) : ASK_NOTHING;
            infer_field(r, ask, r->type, r->width, col);
            if (line > 0) infer_field(r, ask, rest_type, rest_width, col);
        }
        ++col;
        if (r->eol) {
            col = 0;
            ++line;
        }
    }
    return 0;
}

int decide_types_and_names(SheetReader* r) {
    unsigned char rest_type[MAX_VARS], rest_width[MAX_VARS];
    if (int rc = infer_types(r, rest_type, rest_width)) return rc;
    bool use_rest = r->names_mode == SHEET_NAMES_YES;
    if (r->names_mode == SHEET_NAMES_AUTO) {
        use_rest = false;
        for (int c = 0; c < r->ncols && !use_rest; ++c)
            use_rest = rest_type[c] < SHEET_STR && r->type[c] >= SHEET_STR;
        r->names_mode = use_rest ? SHEET_NAMES_YES : SHEET_NAMES_NO;
        if (use_rest && !r->clipboard && !r->given.empty())
            out_styled(STYLE_INPUT, "(note: variable names in file ignored)\n");
    }
    if (use_rest) {
        std::memcpy(r->type, rest_type, sizeof rest_type);
        std::memcpy(r->width, rest_width, sizeof rest_width);
    }
    return 0;
}

// Adds the variables of the columns (file mode), reading the names line
// when there is one.
int make_variables(SheetReader* r) {
    bool header_done = r->names_mode != SHEET_NAMES_YES;
    for (int c = 0; c < r->ncols; ++c) {
        char deflt[16];
        std::snprintf(deflt, sizeof deflt, "v%d", c + 1);
        char header[SHEET_FIELD_MAX + 1] = {};
        bool have_header = false;
        if (!header_done) {
            if (int rc = sheet_next_field(r)) return rc;
            if (!r->eod) {
                std::memcpy(header, r->text, static_cast<size_t>(r->text_len));
                header[r->text_len] = 0;
                have_header = true;
            }
            if (r->eol) header_done = true;
        }
        const char* source = deflt;
        if (c < static_cast<int>(r->given.size())) source = r->given[static_cast<size_t>(c)].c_str();
        else if (have_header) source = header;
        char name[VAR_NAME_SIZE];
        if (int rc = sheet_clean_name(source, deflt, false, name)) return rc;
        if (int rc = var_add(name, sheet_storage_type(r->type[c]))) return rc;
        if (std::strcmp(name, source) != 0)
            if (int rc = var_label_set(g_ds.nvar, source)) return rc;
        if (sys_poll_step()) return 1;
    }
    return 0;
}

// Stores the current field into variable v of observation i.
void store_field(const SheetReader* r, int v, int i) {
    if (var_type_is_string(g_ds.type[v - 1])) {
        dat_put_str(v, i, r->text);
        return;
    }
    double x = MISSING;
    if (r->field_len == 0 || sheet_field_number(r, &x) != 0) x = MISSING;
    dat_put_num(v, i, x);
}

// Skips the fields of the first line, at most one per column.
int skip_first_line(SheetReader* r) {
    for (int c = 0; c < r->ncols; ++c) {
        if (int rc = sheet_next_field(r)) return rc;
        if (r->eod || r->eol) break;
    }
    return 0;
}

// The text cleaned into a name (leading blanks and digits skipped, letters
// lowered, digits and "_" kept, at most 8 characters); true when that is a
// valid name no variable has.
bool clean_free_name(const char* text, char* out) {
    const char* p = text;
    while (*p == ' ' || (*p >= '0' && *p <= '9')) ++p;
    int n = 0;
    for (; *p && n < VAR_NAME_SIZE - 1; ++p) {
        char c = *p;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') out[n++] = c;
    }
    out[n] = 0;
    return var_name_valid(out) && !var_name_reserved(out) && !var_find_exact(out);
}

// Renames the pasted columns after the names line of the clipboard.
int paste_names(SheetReader* r) {
    restart(r);
    bool ended = false;
    for (int c = 0; c < r->ncols && !ended; ++c) {
        if (int rc = sheet_next_field(r)) return rc;
        if (r->eod) break;
        ended = r->eol;
        const int v = r->paste->column_var(r->first_col + c);
        if (v < 1) continue;
        char header[SHEET_FIELD_MAX + 1];
        std::memcpy(header, r->text, static_cast<size_t>(r->text_len));
        header[r->text_len] = 0;
        char current[VAR_NAME_SIZE];
        std::snprintf(current, sizeof current, "%s", var_name(v));
        if (std::strcmp(current, header) == 0) continue;
        // The fallback is the variable's own name, which it keeps: a header
        // that makes no free name never renames the user's variable.
        char name[VAR_NAME_SIZE];
        if (!clean_free_name(header, name)) std::snprintf(name, sizeof name, "%s", current);
        if (std::strcmp(name, current) != 0)
            if (int rc = var_rename(v, name)) return rc;
        if (std::strcmp(name, header) != 0)
            if (int rc = var_label_set(v, header)) return rc;
    }
    return 0;
}

int read_data(SheetReader* r) {
    restart(r);
    if (!r->clipboard) {
        if (int rc = make_variables(r)) return rc;
    } else if (r->names_mode == SHEET_NAMES_YES) {
        if (int rc = skip_first_line(r)) return rc;
    }
    const int first_var = g_ds.nvar - r->ncols + 1;
    for (int line = 1; line <= r->nlines; ++line) {
        ObsBeingRead obs;
        if (!r->clipboard)
            if (int rc = obs.begin()) return err_report(rc);
        const int i = obs.index();
        bool ended = false;
        for (int c = 0; c < r->ncols; ++c) {
            if (!ended) {
                if (int rc = sheet_next_field(r)) return rc;
                if (r->eod) ended = true;
            } else {
                r->field[0] = 0;
                r->text = r->num_text = r->field;
                r->text_len = r->num_len = r->field_len = 0;
            }
            if (r->clipboard) {
                if (!r->paste->put_field(r, c, line)) return 0;
            } else {
                store_field(r, first_var + c, i);
            }
            if (r->eol) ended = true;
        }
        if (!r->clipboard) obs.finish(true);
        if (r->eod) break;
    }
    if (r->clipboard && r->names_mode == SHEET_NAMES_YES) return paste_names(r);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- fields

bool sheet_position_first(SheetReader* r) {
    r->content_offset = 0;
    r->content_line = 1;
    restart(r);
    long long line_begin = 0;
    for (int c = getch(r); c != END; c = getch(r)) {
        if (c == '\n') {
            ++r->line;
            line_begin = position(r);
        } else if (c != ' ' && c != '\t' && c != ',') {
            r->content_offset = line_begin;
            r->content_line = r->line;
            return !r->read_error;
        }
    }
    return false;
}

int sheet_next_field(SheetReader* r) {
    r->field_len = r->text_len = r->num_len = 0;
    r->text = r->num_text = r->field;
    r->field[0] = 0;
    if (r->pending_end) {
        r->eol = r->eod = true;
        return 0;
    }
    r->eol = r->eod = false;
    if (sys_poll_step()) return 1;
    int c = getch(r);
    if (!r->clipboard && r->line_start) {
        // Empty lines and blanks at the start of a line are skipped.
        for (; c == ' ' || c == '\n'; c = getch(r))
            if (c == '\n') ++r->line;
    }
    if (c != END && c != '"' && c != r->sep && c != '\n' && field_in_place(r)) return 0;
    bool quoted = false, had_quote = false;
    int n = 0;
    for (;; c = getch(r)) {
        if (c == END) {
            if (r->read_error) return 691;
            if (r->line_start) {
                r->eol = r->eod = true;
                return 0;
            }
            r->eol = r->pending_end = true;
            break;
        }
        r->line_start = false;
        if (quoted) {
            if (c == '"' && !doubled_quote(r)) {
                quoted = false;
                continue;
            }
            if (c == '\n') {
                ++r->line;
                c = ' ';
            }
        } else if (c == '"') {
            // What came before the quoted part is dropped.
            quoted = had_quote = true;
            n = 0;
            continue;
        } else if (c == r->sep) {
            break;
        } else if (c == '\n') {
            ++r->line;
            r->eol = r->line_start = true;
            break;
        }
        const char ch = static_cast<char>(c);
        n = scan_chunk(r, collect(r, n, &ch, 1), quoted);
    }
    r->field_len = n < SHEET_FIELD_MAX ? n : SHEET_FIELD_MAX;
    r->field[r->field_len] = 0;
    trimmed(r->field, r->field_len, had_quote, &r->text, &r->text_len);
    if (n > SHEET_FIELD_MAX) {
        trimmed(r->whole.data(), n, had_quote, &r->num_text, &r->num_len);
    } else {
        r->num_text = r->text;
        r->num_len = r->text_len;
    }
    return 0;
}

int sheet_field_number(const SheetReader* r, double* out) {
    // A number past the range of a double comes back as the missing value.
    return tok_parse_double_n(r->num_text, static_cast<size_t>(r->num_len), out);
}

namespace {

int read_sheet(SheetReader* r) {
    if (r->opt_tab) r->sep = '\t';
    else if (r->opt_comma) r->sep = ',';
    else if (int rc = detect_separator(r)) return rc;
    if (int rc = measure(r)) return rc;
    if (!r->clipboard && !r->given.empty()) {
        const int given = static_cast<int>(r->given.size());
        if (given < r->ncols) return 102;
        if (given > r->ncols) return 103;
    }
    if (int rc = decide_types_and_names(r)) return rc;
    if (r->names_mode != SHEET_NAMES_NO) --r->nlines;
    return read_data(r);
}

}  // namespace

int sheet_read(SheetReader* r) {
    const int rc = read_sheet(r);
    // The codes of the reader itself get their message here; those of
    // adding, renaming and making room have had theirs.
    if (rc == 102 || rc == 103 || rc == 615 || rc == 691) return err_report(rc);
    return rc;
}

// ---------------------------------------------------------------- names and numbers

int sheet_clean_name(const char* text, const char* fallback, bool clipboard, char* out) {
    if (!clean_free_name(text, out)) std::snprintf(out, VAR_NAME_SIZE, "%.*s", VAR_NAME_SIZE - 1, fallback);
    if (!var_find_exact(out)) return 0;
    for (int k = 1; k <= CLEAN_NAME_TRIES; ++k) {
        std::snprintf(out, VAR_NAME_SIZE, clipboard ? "var%d" : "v%d", k);
        if (!var_find_exact(out)) return 0;
    }
    return 9263;
}

StorageType sheet_storage_type(unsigned char code) {
    switch (code) {
    case SHEET_BYTE: return ST_BYTE;
    case SHEET_INT: return ST_INT;
    case SHEET_LONG: return ST_LONG;
    case SHEET_FLOAT: return ST_FLOAT;
    case SHEET_DOUBLE: return ST_DOUBLE;
    default: return st_str(code - SHEET_STR);
    }
}
