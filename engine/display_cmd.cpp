// The display command and its directives, and the reader of a %format.
#include "engine/display_cmd.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/dataset.h"
#include "data/expr.h"
#include "engine/format.h"
#include "engine/input.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"

namespace {

constexpr char DEFAULT_FORMAT[] = "%10.0g";
// Parenthesised arguments of the directives run from 0 to this.
constexpr int ARG_MAX = 400;
// Codes of _char.
constexpr int CHAR_MIN_CODE = 1;
constexpr int CHAR_MAX_CODE = 255;
// A line read by _request: the longest line the input routines deliver.
constexpr int REQUEST_LINE = MACRO_BUF;
// Parse mode of a display format: every form, centring allowed.
constexpr int FORMAT_MODE_ALL = 13;
// Versions before 2.20 print display lines even under quietly.
constexpr int VERSION_DISPLAY_LOUD = 220;
// A repeat count stays below this, so that _dup cannot overflow it.
constexpr long long REPEAT_LIMIT = INT_MAX;

// The state of one display line.
struct DisplayLine {
    char* buffer = nullptr;        // null: the command prints
    int length = 0;                // characters in the buffer
    char format[FORMAT_TEXT_MAX + 1] = "%10.0g";
    bool format_string = false;    // the current format is a string format
    bool format_explicit = false;  // the current format was given with "%"
    long long repeat = 1;
    int column = 1;
    bool final_newline = true;
};

enum Directive {
    DIR_CONTINUE, DIR_PAGE, DIR_SKIP, DIR_CHAR, DIR_COLUMN, DIR_DUP, DIR_NEWLINE, DIR_QUOTE,
    DIR_REQUEST, DIR_NONE
};

struct DirectiveWord {
    const char* word;
    int minimum;
    bool command_only;
};

// Matched in this order, so that "_c" and "_co" select _continue and "_col"
// selects _column.
const DirectiveWord k_directives[] = {
    {"_continue", 1, true}, {"_page", 2, true},    {"_skip", 2, false},
    {"_char", 5, false},    {"_column", 2, false}, {"_dup", 2, false},
    {"_newline", 2, true},  {"_quote", 6, true},   {"_request", 2, true},
};

// The colours of the in directive and the style kinds they select.
struct Colour {
    const char* word;
    unsigned char style;
};
const Colour k_colours[] = {
    {"yellow", STYLE_RESULT}, {"green", STYLE_TEXT}, {"blue", STYLE_INPUT},
    {"red", STYLE_ERROR},     {"white", STYLE_EMPH},
};

Directive match_directive(const char* word, bool to_buffer) {
    for (int i = 0; i < DIR_NONE; ++i) {
        const DirectiveWord& d = k_directives[i];
        if (to_buffer && d.command_only) continue;
        if (syn_abbrev_match(word, d.word, d.minimum)) return static_cast<Directive>(i);
    }
    return DIR_NONE;
}

// ---- writing ----------------------------------------------------------------

// Writes a piece; in the buffer a piece that would pass the limit is dropped.
// Returns the break flag.
int write_piece(DisplayLine& d, const char* text, int n) {
    if (!d.buffer) return out_text(std::string(text, static_cast<size_t>(n)).c_str());
    if (d.length + n > MACRO_MAX) return 0;
    std::memcpy(d.buffer + d.length, text, static_cast<size_t>(n));
    d.length += n;
    d.buffer[d.length] = '\0';
    return 0;
}

// Writes blanks; in the buffer they stop at the limit.
int write_blanks(DisplayLine& d, long long n) {
    if (n <= 0) return 0;
    if (!d.buffer) {
        while (n > 0) {
            int piece = n > INT_MAX ? INT_MAX : static_cast<int>(n);
            if (int b = out_spaces(piece)) return b;
            n -= piece;
        }
        return 0;
    }
    long long room = MACRO_MAX - d.length;
    if (n > room) n = room;
    std::memset(d.buffer + d.length, ' ', static_cast<size_t>(n));
    d.length += static_cast<int>(n);
    d.buffer[d.length] = '\0';
    return 0;
}

// Writes a text repeat-count times; the column advances by its length each time.
int write_repeated(DisplayLine& d, const std::string& text) {
    const int n = static_cast<int>(text.size());
    for (long long i = 0; i < d.repeat; ++i) {
        if (int b = write_piece(d, text.c_str(), n)) return b;
        d.column += n;
    }
    return 0;
}

void reset_item(DisplayLine& d) {
    std::strcpy(d.format, DEFAULT_FORMAT);
    d.format_string = false;
    d.format_explicit = false;
    d.repeat = 1;
}

// A quoted text or a string result, padded to the width of a string format.
int string_item(DisplayLine& d, const std::string& text) {
    std::string item = text;
    DisplayFormat f{};
    if (d.format_string && var_parse_format(d.format, FORMAT_MODE_ALL, &f) == 0 &&
        static_cast<int>(text.size()) < f.width) {
        const int pad = f.width - static_cast<int>(text.size());
        if (f.just < 0)
            item = text + std::string(static_cast<size_t>(pad), ' ');
        else if (f.just > 0)
            item = std::string(static_cast<size_t>(pad), ' ') + text;
        else
            item = std::string(static_cast<size_t>(pad / 2), ' ') + text +
                   std::string(static_cast<size_t>(pad - pad / 2), ' ');
    }
    int b = write_repeated(d, item);
    reset_item(d);
    return b;
}

// A number under the current format; the default format's rendering loses
// its surrounding blanks, an explicit format's keeps its full width.
int numeric_item(DisplayLine& d, double value) {
    const bool by_default = d.format_string || !d.format_explicit;
    std::string text = out_format_num(d.format_string ? DEFAULT_FORMAT : d.format, value);
    if (by_default) {
        size_t a = text.find_first_not_of(' ');
        text = a == std::string::npos ? "" : text.substr(a);
        while (!text.empty() && text.back() == ' ') text.pop_back();
    }
    int b = write_repeated(d, text);
    reset_item(d);
    return b;
}

// ---- reading ----------------------------------------------------------------

// The quoted text whose opening quote starts the current token, taken from
// the raw line; the tokenizer continues after its closing quote. Compound
// quotes nest; a missing closing quote takes the rest of the line.
std::string quoted_text() {
    const char* start = g_tok.token_start;
    const char* end;
    const char* after;
    if (start[0] == '`') {
        const char* p = start + 2;
        int depth = 1;
        for (;;) {
            if (*p == '\0') {
                end = after = p;
                break;
            }
            if (p[0] == '`' && p[1] == '"') {
                ++depth;
                p += 2;
            } else if (p[0] == '"' && p[1] == '\'') {
                if (--depth == 0) {
                    end = p;
                    after = p + 2;
                    break;
                }
                p += 2;
            } else {
                ++p;
            }
        }
    } else {
        end = std::strchr(start + 1, '"');
        if (end) {
            after = end + 1;
        } else {
            end = after = start + 1 + std::strlen(start + 1);
        }
    }
    const char* from = start[0] == '`' ? start + 2 : start + 1;
    g_tok.cursor = after;
    g_tok.pushed_back = 0;
    return std::string(from, static_cast<size_t>(end - from));
}

// A parenthesised argument: 1 with the value, 0 when absent (the token is
// pushed back), -1 when malformed or out of range.
int paren_arg(int* value) {
    if (std::strcmp(tok_next(TOK_STD), "(") != 0) {
        tok_unget();
        return 0;
    }
    const char* t = tok_next(TOK_STD);
    int n = 0;
    int digits = 0;
    for (; t[digits] >= '0' && t[digits] <= '9'; ++digits) {
        n = n * 10 + (t[digits] - '0');
        if (n > ARG_MAX) return -1;
    }
    if (digits == 0 || t[digits] != '\0') return -1;
    if (std::strcmp(tok_next(TOK_STD), ")") != 0) return -1;
    *value = n;
    return 1;
}

// _request(name): reads a line into the macro name. *ended is set when
// nothing follows the directive, which ends the command at once.
int request_directive(DisplayLine& d, bool* ended) {
    *ended = false;
    if (std::strcmp(tok_next(TOK_STD), "(") != 0) return err_report(ERR_SYNTAX);
    std::string name = tok_next(TOK_STD);
    if (name.empty()) return err_report(ERR_SYNTAX);
    if (int rc = var_check_name(name.c_str(), 1)) return rc;

    auto* saved = static_cast<char*>(std::malloc(sizeof g_cmdbuf));
    if (!saved) return 9710;
    std::memcpy(saved, g_cmdbuf, sizeof g_cmdbuf);
    Tokenizer saved_tok = g_tok;
    std::string line;
    if (g_batch) {
        err_report(ERR_BATCH_IGNORED);
    } else {
        inp_read_line(REQUEST_LINE, 1);
        line = g_cmdbuf;
        size_t a = line.find_first_not_of(' ');
        line = a == std::string::npos ? "" : line.substr(a);
        while (!line.empty() && line.back() == ' ') line.pop_back();
    }
    int rc = mac_set(name.c_str(), line.c_str());
    std::memcpy(g_cmdbuf, saved, sizeof g_cmdbuf);
    g_tok = saved_tok;
    std::free(saved);
    if (rc) return rc;

    if (std::strcmp(tok_next(TOK_STD), ")") != 0) return err_report(ERR_SYNTAX);
    if (tok_next(TOK_STD)[0] == '\0') {
        *ended = true;
        return g_interp.break_flag;
    }
    tok_unget();
    d.column = 1;
    return 0;
}

// Runs one directive; *stop is set when the command must end at once with
// the returned code even when it is 0.
int run_directive(DisplayLine& d, Directive dir, bool* stop) {
    *stop = false;
    int arg = 1;
    switch (dir) {
    case DIR_CONTINUE:
        d.final_newline = false;
        return 0;
    case DIR_PAGE:
        return out_display("", DEST_BOTH, 0);
    case DIR_SKIP: {
        int r = paren_arg(&arg);
        if (r < 0) return err_report(ERR_SYNTAX);
        if (r == 0) arg = 1;
        long long n = arg * d.repeat;
        d.repeat = 1;
        d.column += static_cast<int>(n > INT_MAX ? INT_MAX : n);
        return write_blanks(d, n);
    }
    case DIR_CHAR: {
        if (paren_arg(&arg) <= 0 || arg < CHAR_MIN_CODE || arg > CHAR_MAX_CODE) return err_report(ERR_SYNTAX);
        const char c = static_cast<char>(arg);
        for (long long i = 0; i < d.repeat; ++i) {
            if (int b = write_piece(d, &c, 1)) return b;
            ++d.column;
        }
        d.repeat = 1;
        return 0;
    }
    case DIR_COLUMN: {
        int r = paren_arg(&arg);
        if (r < 0) return err_report(ERR_SYNTAX);
        if (r == 0) return err_report(ERR_FORMAT);
        if (d.column >= arg) return 0;
        int n = arg - d.column;
        d.column = arg;
        return write_blanks(d, n);
    }
    case DIR_DUP: {
        int r = paren_arg(&arg);
        if (r < 0) return err_report(ERR_SYNTAX);
        if (r == 0) return err_report(ERR_FORMAT);
        d.repeat *= arg;
        if (d.repeat > REPEAT_LIMIT) d.repeat = REPEAT_LIMIT;
        return 0;
    }
    case DIR_NEWLINE: {
        int r = paren_arg(&arg);
        if (r < 0) return err_report(ERR_SYNTAX);
        if (r == 0) arg = 1;
        long long n = arg * d.repeat;
        d.repeat = 1;
        for (long long i = 0; i < n; ++i) {
            sys_poll_step();
            out_newline();
            d.column = 1;
            if (g_interp.break_flag) {
                *stop = true;
                return g_interp.break_flag;
            }
        }
        return 0;
    }
    case DIR_QUOTE:
        for (long long i = 0; i < d.repeat; ++i)
            if (int b = out_char('"')) return b;
        d.repeat = 1;
        return 0;
    case DIR_REQUEST: {
        int rc = request_directive(d, stop);
        if (rc) *stop = true;
        return rc;
    }
    case DIR_NONE:
        break;
    }
    return 0;
}

// "in" and its colour word.
int colour_directive() {
    const char* word = tok_next(TOK_STD);
    for (const Colour& c : k_colours) {
        if (syn_abbrev_match(word, c.word, 1)) {
            g_out.style = c.style;
            return 0;
        }
    }
    return err_report(ERR_SYNTAX);
}

// An expression at the current token ("=" before it is skipped).
int expression_item(DisplayLine& d, const std::string& word) {
    if (word != "=") {
        g_tok.cursor = g_tok.token_start;
        g_tok.pushed_back = 0;
    }
    const char* before = g_tok.cursor;
    exp_literals_reset();
    CompiledExpr obj;
    if (int rc = exp_compile(&obj, EXP_KIND_NUM_OR_STR, false, false)) return rc;
    // An expression that read nothing would be read again for ever.
    if (g_tok.cursor == before && !g_tok.pushed_back) return err_report(ERR_SYNTAX);
    if (obj.kind == EXP_RES_STRING) {
        char text[EXP_STR_BUF];
        exp_eval_str(&obj, 1, text);
        return string_item(d, text);
    }
    return numeric_item(d, exp_eval_num(&obj, 1));
}

// The items of the line up to its end. *stop is set when the command ended
// early (Break in _newline, or _request at the end of the line).
int display_items(DisplayLine& d, bool* stop) {
    const bool to_buffer = d.buffer != nullptr;
    *stop = false;
    for (;;) {
        std::string word = tok_next(TOK_STD);
        if (word.empty()) return 0;
        int rc = 0;
        if (word[0] == '"') {
            rc = string_item(d, quoted_text());
        } else if (!to_buffer && word == "in") {
            rc = colour_directive();
        } else if (word[0] == '_' && match_directive(word.c_str(), to_buffer) != DIR_NONE) {
            rc = run_directive(d, match_directive(word.c_str(), to_buffer), stop);
            if (*stop) return rc;
        } else if (word == "%") {
            char format[FORMAT_TEXT_MAX + 1];
            int r = syn_format_arg(format, FORMAT_MODE_ALL);
            if (r < 0) return err_report(ERR_FORMAT);
            std::strcpy(d.format, format);
            d.format_string = r == 2;
            d.format_explicit = true;
        } else if (word == ",") {
            if (std::strcmp(tok_next(TOK_STD), ",") != 0) {
                tok_unget();
                rc = write_blanks(d, 1);
            }
        } else {
            rc = expression_item(d, word);
        }
        if (rc) return rc;
    }
}

int display_run(char* buffer) {
    if (g_flags.by_state != 0) return err_report(ERR_NOT_WITH_BY);
    g_exp_range.in_first = 1;
    g_exp_range.in_last = g_ds.nobs;
    DisplayLine d;
    d.buffer = buffer;
    if (buffer) {
        buffer[0] = '\0';
    } else {
        g_out.style = STYLE_RESULT;
    }
    bool stop = false;
    int rc = display_items(d, &stop);
    if (stop || rc || buffer) return rc;
    if (d.final_newline) out_newline();
    out_flush();
    return sys_poll_step();
}

}  // namespace

int syn_format_arg(char* buffer, int mode) {
    std::string text = "%";
    text += tok_next(" ");
    if (text.size() > static_cast<size_t>(FORMAT_TEXT_MAX)) return -1;
    DisplayFormat f{};
    if (var_parse_format(text.c_str(), mode, &f) != 0) return -1;
    tok_copy_bounded(buffer, text.c_str(), FORMAT_TEXT_MAX + 1);
    return f.cls == 's' ? 2 : 1;
}

int cmd_display(int) {
    // Old programs relied on display printing even under quietly.
    const unsigned char level = g_out.level;
    const bool loud = g_set.version < VERSION_DISPLAY_LOUD;
    if (loud) g_out.level = LEVEL_ALL;
    int rc = display_run(nullptr);
    if (loud) g_out.level = level;
    return rc;
}

int cmd_display_buffer(char* buffer) { return display_run(buffer); }
