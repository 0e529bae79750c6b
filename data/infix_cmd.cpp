// infix: reading fixed-column text data by column specifications.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/dictionary.h"
#include "data/variables.h"
#include "engine/char_class.h"
#include "engine/file_layer.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"

namespace {

// Turns column specifications, typed on the command line or read from a dictionary file, into a
// layout of entries and new variables, then has the data read by that layout. cmd_infix picks the
// source, and parse_specs loops over the tokens, handing those that start with a digit to
// parse_number_spec and other words to parse_group. All of them work on one DictLayout, whose
// current line carries over from one specification to the next. A nonzero code from any step ends
// the parsing, and cmd_infix then drops the variables added so far.
constexpr int RC_DATA_IN_MEMORY = 18;

// A number of a specification in 1 .. high; 0 or 614.
int spec_number(const char* text, int high, int* out) {
    // *out is already overwritten when the range check refuses the number, so a caller must not
    // use it after a nonzero return.
    if (tok_parse_int(text, out) != 0) return DICT_RC_INVALID;
    if (*out < 1 || *out > high) return dict_range_error(text);
    return 0;
}

// The names stem + n from the first name's number to the last's (the
// first is a copy: the list it came from grows).
int name_range(const std::string first, const char* last, std::vector<std::string>* names) {
    size_t stem = first.size();
    while (stem > 0 && is_digit(first[stem - 1])) --stem;
    const size_t last_len = std::strlen(last);
    // The length test comes before the comparison because it guarantees that last has at least one
    // character beyond the stem, so neither compare nor last + stem reads past its end.
    if (stem == first.size() || last_len <= stem || first.compare(0, stem, last, stem) != 0)
        return DICT_RC_INVALID;
    for (const char* d = last + stem; *d; ++d)
        if (!is_digit(*d)) return DICT_RC_INVALID;
    int a = 0, b = 0;
    // The cap on b - a stops a huge range before any name is built.
    if (tok_parse_int(first.c_str() + stem, &a) || tok_parse_int(last + stem, &b) || b < a ||
        b - a >= DICT_MAX_ENTRIES)
        return DICT_RC_INVALID;
    // Starts at a + 1 because the first name is already in the list: x1-x4 has stem x, a = 1 and b
    // = 4, and adds x2, x3 and x4.
    for (int n = a + 1; n <= b; ++n) names->push_back(first.substr(0, stem) + std::to_string(n));
    return 0;
}

// A group: [type] names [line:] first[-last], the first word read.
int parse_group(DictFile* f, DictLayout* layout, const char* first) {
    const char* t = first;
    StorageType type = ST_FLOAT;
    // A bare str starts at width 1 and is widened from the columns further down. A word that is no
    // type stays in t and is tried as the first name.
    if (is(t, "str")) {
        type = st_str(1);
        t = dict_next_token(f, TOK_STD);
    } else if (StorageType typed = var_parse_type(t)) {
        type = typed;
        t = dict_next_token(f, TOK_STD);
    }
    std::vector<std::string> names;
    // The names end at the first token that starts with a digit, which must be the line or column
    // number.
    while (*t && !is_digit(t[0]) && var_name_valid(t) && !tok_is_reserved(t)) {
        names.emplace_back(t);
        t = dict_next_token(f, TOK_STD);
        if (is(t, "-")) {
            char last[TOKEN_SIZE];
            tok_copy_bounded(last, dict_next_token(f, TOK_STD), sizeof last);
            if (int rc = name_range(names.back(), last, &names)) return rc;
            t = dict_next_token(f, TOK_STD);
        }
    }
    if (names.empty() || !is_digit(t[0])) return DICT_RC_INVALID;
    // The line is a local copy, so a "2:" inside a group places that group alone; a "2:" standing
    // before the names changes cur_line for the groups that follow.
    int line = layout->cur_line, col_first = 0, col_last = 0;
    char number[TOKEN_SIZE];
    // Whether this number is a line or the first column is known only from the next token, so its
    // text is kept while that token is read.
    tok_copy_bounded(number, t, sizeof number);
    if (is(dict_next_token(f, TOK_STD), ":")) {
        if (int rc = spec_number(number, DICT_LINE_MAX, &line)) return rc;
        tok_copy_bounded(number, dict_next_token(f, TOK_STD), sizeof number);
    } else {
        tok_unget();
    }
    if (int rc = spec_number(number, DICT_COLUMN_MAX, &col_first)) return rc;
    col_last = col_first;
    if (is(dict_next_token(f, TOK_STD), "-")) {
        tok_copy_bounded(number, dict_next_token(f, TOK_STD), sizeof number);
        if (int rc = spec_number(number, DICT_COLUMN_MAX, &col_last)) return rc;
    } else {
        // The token belongs to the next specification and is given back for parse_specs to read.
        tok_unget();
    }
    const int columns = col_last - col_first + 1;
    const int n = static_cast<int>(names.size());
    // Rejects a reversed range as well as columns that cannot be shared equally among the names.
    if (columns < 1 || columns % n != 0) return DICT_RC_INVALID;
    const int width = columns / n;
    if (var_type_is_string(type)) {
        // The columns decide the string width even over a typed one: str a b 1-10 has 10 columns
        // for 2 names, so both become str5. Above STR_MAX only the storage type is capped; the
        // entry keeps the full width.
        if (width > 1) type = st_str(width > STR_MAX ? STR_MAX : width);
    } else if (width == 1) {
        // One column holds at most one digit, so a byte is enough whatever numeric type was given.
        type = ST_BYTE;
    }
    for (int k = 0; k < n; ++k) {
        if (static_cast<int>(layout->entries.size()) >= DICT_MAX_ENTRIES) return DICT_RC_INVALID;
        if (int rc = dict_add_var(layout, names[static_cast<size_t>(k)].c_str(), type)) return rc;
        DictEntry e;
        e.kind = var_type_is_string(type) ? 's' : 'f';
        e.width = width;
        e.line = line;
        // Columns are counted from 0 here, and only the group's first entry has a start; -1 marks
        // the others as having none of their own. In a b 1-10, a gets 0 and b gets -1.
        e.column = k == 0 ? col_first - 1 : -1;
        // Relies on dict_add_var having just appended the variable as the last one.
        e.var = g_ds.nvar;
        layout->entries.push_back(e);
    }
    return 0;
}

// A number followed by ":", "lines" (or "records") or "firstlineoffile".
int parse_number_spec(DictFile* f, DictLayout* layout, const char* first) {
    char number[TOKEN_SIZE];
    tok_copy_bounded(number, first, sizeof number);
    const char* t = dict_next_token(f, TOK_STD);
    if (is(t, ":")) return spec_number(number, DICT_LINE_MAX, &layout->cur_line);
    if (is(t, "lines") || is(t, "records")) return spec_number(number, DICT_LINE_MAX, &layout->lines);
    if (syn_abbrev_match(t, "firstlineoffile", 5)) {
        // A flag is needed because first_line alone cannot show that it was given: a 1 is stored
        // as 0.
        if (layout->first_given) return DICT_RC_INVALID;
        int n = 0;
        if (int rc = spec_number(number, DICT_LINE_MAX, &n)) return rc;
        layout->first_line = n - 1;
        layout->first_given = true;
        return 0;
    }
    // A group whose names are missing.
    return DICT_RC_INVALID;
}

// The specifications, from the command line or from a dictionary file
// (then up to "}").
int parse_specs(DictFile* f, DictLayout* layout, bool from_file) {
    for (;;) {
        if (sys_poll_step()) return 1;
        const char* t = dict_next_token(f, TOK_STD);
        if (from_file) {
            // The tokens ran out before the closing brace.
            if (!*t) return DICT_RC_INVALID;
            if (is(t, "}")) return 0;
            if (t[0] == '*') {
                dict_skip_line(f);
                continue;
            }
        } else if (!*t || is(t, ",") || tok_is_reserved(t)) {
            // The comma or reserved word starts the rest of the command and must still be there
            // when that is parsed.
            tok_unget();
            return 0;
        }
        int rc = 0;
        if (is(t, "/")) {
            if (++layout->cur_line > DICT_LINE_MAX) rc = DICT_RC_INVALID;
        } else if (is_digit(t[0])) {
            rc = parse_number_spec(f, layout, t);
        } else {
            rc = parse_group(f, layout, t);
        }
        if (rc) return rc;
    }
}

}  // namespace

int cmd_infix(int) {
    syn_clear_option();
    // Starting from no variables is also what lets the failure path below clear them all with
    // dat_set_nvar(0).
    if (g_ds.nvar > 0 || g_ds.nobs > 0) return err_report(RC_DATA_IN_MEMORY);
    DictLayout layout;
    auto dict = std::make_unique<DictFile>();
    const bool from_file = is(tok_next(TOK_STD), "using");
    int rc = 0;
    if (from_file) {
        char buffer[TOK_FILENAME_SIZE];
        if ((rc = tok_filename(buffer)) != 0) return err_report(rc);
        char name[PATH_BUF];
        tok_copy_bounded(name, buffer, PATH_BUF);
        if ((rc = file_add_ext(name, "dct", PATH_BUF)) != 0) return rc;
        if ((rc = dict_open(dict.get(), name)) != 0) return rc;
        // The tokenizer's state is saved while the dictionary is parsed and put back even after an
        // error, so that the command line resumes right after the file name.
        const Tokenizer command = g_tok;
        tok_set_input("");
        rc = dict_parse_header(dict.get(), &layout, "infix");
        if (rc == 0) rc = parse_specs(dict.get(), &layout, true);
        g_tok = command;
    } else {
        tok_unget();
        dict->inline_specs = true;
        rc = parse_specs(dict.get(), &layout, false);
    }
    if (rc == 0) rc = dict_finish_layout(&layout);
    if (rc) {
        dict_close(dict.get());
        dat_set_nvar(0);
        return dict_report_failure(layout, rc);
    }
    rc = dict_run(from_file ? dict.get() : nullptr, &layout, !from_file);
    dict_close(dict.get());
    return rc;
}
