// Extended macro functions: the value of a definition after ":" (variable
// attributes, environment, temporaries, words and pieces of texts,
// substitutions, directories, characteristics, settings and more).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/characteristics.h"
#include "data/dataset.h"
#include "data/dta.h"
#include "data/missing.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/char_class.h"
#include "engine/display_cmd.h"
#include "engine/file_layer.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/macro_ext.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/settings.h"
#include "engine/sysdir.h"
#include "engine/tempfiles.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"
#include "matrix/mat_name_parse.h"

namespace {

// Copies text into the value buffer, cut to a macro's length.
int put(char* buffer, const std::string& text) {
    // Longer text is cut without an error; the 0 lets callers return this call directly as their
    // own success.
    tok_copy_bounded(buffer, text.c_str(), MACRO_BUF);
    return 0;
}

// 0 when nothing follows; else the word is refused as not allowed.
int nothing_after() {
    const char* t = tok_next(TOK_STD);
    return *t ? err_not_allowed(t) : 0;
}

// 0 when nothing follows; else invalid syntax.
int end_or_invalid() { return *tok_next(TOK_STD) ? err_report(ERR_SYNTAX) : 0; }

// The variable named next, abbreviations allowed; minus a code when absent.
int read_variable() {
    char name[TOKEN_SIZE];
    tok_copy_bounded(name, tok_next(TOK_STD), sizeof name);
    // Codes are negated to keep them apart from variable numbers; callers negate them back before
    // returning.
    if (!*name) return -err_report(ERR_SYNTAX);
    return var_lookup(name, VAR_LOOKUP_FIND);
}

// type, format, value label and variable label of a variable.
int variable_attribute(char* buffer, int which) {
    // For cases 2 and 3 the word label must come next, as in "variable label price". The && reads
    // that token only for them, so type and format go straight to the variable name.
    if (which >= 2 && !syn_abbrev_match(tok_next(TOK_STD), "label", 5)) return err_report(ERR_SYNTAX);
    int v = read_variable();
    if (v < 0) return -v;
    int rc = nothing_after();
    if (rc) return rc;
    switch (which) {
    case 0: return put(buffer, var_type_name(var_type(v)));
    case 1: return put(buffer, var_format(v));
    case 2: return put(buffer, var_value_label(v));
    default: var_label_get_bounded(v, buffer, MACRO_BUF); return 0;
    }
}

int environment(char* buffer) {
    char name[TOKEN_SIZE];
    tok_copy_bounded(name, tok_next(TOK_STD), sizeof name);
    if (!*name) return err_report(ERR_SYNTAX);
    if (int rc = end_or_invalid()) return rc;
    // A quoted token keeps its opening quote, which is skipped here. A variable that is not set
    // gives empty text, not an error.
    const char* value = std::getenv(name[0] == '"' ? name + 1 : name);
    return put(buffer, value ? value : "");
}

int temporary(char* buffer, bool file) {
    // Checked before a name is requested, so a refused call does not use one up.
    if (end_or_invalid()) return 198;
    if (file) file_next_temp_name(buffer);
    else prog_temp_name(buffer);
    return 0;
}

int sorted_by(char* buffer) {
    if (end_or_invalid()) return 198;
    std::string text;
    // sort_key lists variable numbers up to a 0; the MAX_VARS bound ends the loop when the list is
    // full and no 0 follows.
    for (int k = 0; k < MAX_VARS && g_ds.sort_key[k]; ++k) {
        const char* name = var_name(g_ds.sort_key[k]);
        // Stops before a name that would not fit, so the list ends with a whole name where put
        // would cut one in the middle.
        if (text.size() + 1 + std::strlen(name) > static_cast<size_t>(MACRO_MAX)) break;
        if (!text.empty()) text += ' ';
        text += name;
    }
    return put(buffer, text);
}

// The words of the rest of the line: blanks separate them, a quoted string
// is one word (kept with its opening double quote).
int word_function(char* buffer) {
    std::string token(MACRO_BUF, '\0');
    const char* t = tok_next(TOK_STD);
    // An empty token ends the count. A quoted empty string still arrives as its opening quote, so
    // it counts as a word: a "b c" d gives 3.
    if (is(t, "count")) {
        int n = 0;
        while (*tok_next_into(token.data(), " ")) ++n;
        return put(buffer, std::to_string(n));
    }
    int k = 0;
    if (tok_parse_int(t, &k) != 0 || k < 1 || !is(tok_next(TOK_STD), "of")) return err_report(ERR_SYNTAX);
    buffer[0] = 0;
    // Asking for word 2 of a "b c" d gives b c, without the quote. A number past the last word
    // leaves the buffer empty and is no error.
    for (int n = 1;; ++n) {
        const char* w = tok_next_into(token.data(), " ");
        if (!*w) break;
        if (n == k) return put(buffer, w[0] == '"' ? w + 1 : w);
    }
    return 0;
}

int label_function(char* buffer) {
    // The set is named directly, or a variable in parentheses stands for the set attached to it.
    std::string name = tok_next(TOK_STD);
    if (name == "(") {
        int v = read_variable();
        if (v < 0) return -v;
        if (!is(tok_next(TOK_STD), ")")) return err_report(ERR_SYNTAX);
        name = var_value_label(v);
    }
    // A missing set is not an error: maxlength then gives 0, and a value is returned as it was
    // typed.
    HeapObject* set = name.empty() ? nullptr : lab_find_set(name.c_str());
    std::string value = tok_next(TOK_NUMERIC);
    if (syn_abbrev_match(value.c_str(), "maxlength", 9)) {
        int rc = nothing_after();
        if (rc) return rc;
        return put(buffer, std::to_string(set ? lab_max_text_len(set) : 0));
    }
    double x = 0;
    if (value == ".") x = MISSING;
    else if (tok_parse_double(value.c_str(), &x) != 0) return err_report(ERR_SYNTAX);
    // The optional last number limits the label's length; one more byte is passed below for the
    // terminating zero.
    int length = MACRO_MAX;
    const char* t = tok_next(TOK_NUMERIC);
    if (*t) {
        if (tok_parse_int(t, &length) != 0 || length < 0 || length > MACRO_MAX) return err_report(ERR_SYNTAX);
        int rc = nothing_after();
        if (rc) return rc;
    }
    // Without a label for the value the typed token itself is the result, and the length limit
    // does not apply to it.
    if (!set || !lab_value_text(set, buffer, x, length + 1)) return put(buffer, value);
    // Trailing blanks go, including one that the length limit may have exposed: "not yet" cut to 4
    // characters gives "not".
    size_t n = std::strlen(buffer);
    while (n > 0 && buffer[n - 1] == ' ') buffer[--n] = 0;
    return 0;
}

// "local name" or "global name" (each from its first letter): the macro's key.
bool read_source(std::string& key) {
    // Gives the key the macro store uses: "local x" becomes "_x" and "global x" stays "x". It
    // reports nothing itself; callers turn false into a syntax error.
    const char* t = tok_next(TOK_STD);
    bool local = *t && syn_abbrev_match(t, "local", 1);
    if (!local && !(*t && syn_abbrev_match(t, "global", 1))) return false;
    t = tok_next(TOK_STD);
    if (!*t) return false;
    key = local ? std::string("_") + t : std::string(t);
    return true;
}

// Reads the source macro, two quoted strings and the options, then works on a copy of the text.
// The source stays as it is, and the result goes back through buffer to the definition being made.
int subinstr(char* buffer) {
    std::string source;
    if (!read_source(source)) return err_report(ERR_SYNTAX);
    std::string from = tok_next(TOK_STD);
    std::string to = tok_next(TOK_STD);
    // The opening quote shows that a string was given: an empty string arrives as a lone quote, a
    // missing one as an empty token.
    if (from.empty() || from[0] != '"' || to.empty() || to[0] != '"') return err_report(ERR_SYNTAX);
    from.erase(0, 1);
    to.erase(0, 1);
    syn_accept_options_only();
    int rc = syn_parse_std();
    if (rc) return rc;
    char count_arg[TOKEN_SIZE];
    syn_opt_text("count", 5, count_arg, sizeof count_arg, 2);
    bool all = syn_opt_present("all", 3, 0);
    bool word = syn_opt_present("word", 1, 0);
    if ((rc = syn_opts_check()) != 0) return rc;
    std::string count_key;
    if (count_arg[0]) {
        // read_source works on the shared tokenizer, so that is pointed at the option's argument
        // for a moment and put back before the result is tested.
        Tokenizer saved = g_tok;
        tok_set_input(count_arg);
        bool ok = read_source(count_key);
        g_tok = saved;
        if (!ok) return err_report(ERR_SYNTAX);
    }
    // An empty search text is found at every position, so with all and an empty replacement the
    // loop below would not end.
    if (from.empty()) return err_report(ERR_SYNTAX);
    const char* stored = mac_value_ptr(source.c_str());
    std::string text = stored ? stored : "";
    int n = 0;
    for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos;) {
        // With the word option a match must be bounded by blanks or the ends of the text, so "a"
        // is found in "b a c" but not in "ba c". A rejected match moves the search on by one
        // character.
        bool at_word = pos == 0 || text[pos - 1] == ' ';
        size_t end = pos + from.size();
        at_word = at_word && (end == text.size() || text[end] == ' ');
        if (word && !at_word) {
            ++pos;
            continue;
        }
        text.replace(pos, from.size(), to);
        // Text that grows too long is an error here, not cut, and the count macro has not been
        // touched yet.
        if (text.size() > static_cast<size_t>(MACRO_MAX)) return err_report(ERR_LIMIT);
        ++n;
        if (!all) break;
        // The search goes on after the inserted text, so a replacement is not searched again: with
        // all, a to aa turns aba into aabaa with a count of 2.
        pos += to.size();
    }
    // Set only after the replacements succeed. The caller stores the result later, so if both go
    // to the same macro the text wins.
    if (!count_key.empty() && (rc = mac_set(count_key.c_str(), std::to_string(n).c_str())) != 0) return rc;
    return put(buffer, text);
}

int sysdir(char* buffer) {
    char dir[PATH_BUF];
    const char* t = tok_next(TOK_FILENAME);
    tok_copy_bounded(dir, t[0] == '"' ? t + 1 : t, sizeof dir);
    if (!dir[0]) return err_report(ERR_SYNTAX);
    file_sysdir_path(dir);
    // Backslashes become forward slashes, so the macro holds the path in one form.
    for (char* p = dir; *p; ++p)
        if (*p == '\\') *p = '/';
    return put(buffer, dir);
}

// Takes a piece number from 1, a width of at least 2, the word of and one quoted text. Both
// numbers are bounded by MACRO_BUF, which also bounds the size of out below.
int piece(char* buffer) {
    int n = 0, w = 0;
    if (tok_parse_int(tok_next(TOK_NUMERIC), &n) != 0 || n < 1 || n > MACRO_BUF ||
        tok_parse_int(tok_next(TOK_NUMERIC), &w) != 0 || w < 2 || w > MACRO_BUF ||
        !is(tok_next(TOK_STD), "of"))
        return err_report(ERR_SYNTAX);
    std::string text(MACRO_BUF, '\0');
    tok_next_into(text.data(), " ");
    // The text must be quoted and must end the line, so unquoted words are refused, not read as
    // several arguments.
    if (text[0] != '"' || *tok_next(TOK_STD)) return err_report(ERR_SYNTAX);
    std::string out(static_cast<size_t>(w) + 1, '\0');
    out_text_piece(out.data(), n, w, text.c_str() + 1);
    return put(buffer, out.c_str());
}

int data_label(char* buffer) {
    if (!is(tok_next(TOK_STD), "label") || *tok_next(TOK_STD)) return err_report(ERR_SYNTAX);
    return put(buffer, g_ds.label);
}

int pwd(char* buffer) {
    if (end_or_invalid()) return 198;
    char dir[PATH_BUF];
    // If the directory cannot be read the value is empty and the definition still succeeds.
    if (!file_getcwd(dir)) return put(buffer, "");
    size_t n = std::strlen(dir);
    // A final slash is removed, but the length test keeps the root directory as "/".
    if (n > 1 && dir[n - 1] == '/') dir[n - 1] = 0;
    return put(buffer, dir);
}

int tsnorm(char* buffer) {
    char text[TOKEN_SIZE];
    const char* t = tok_next(TOK_STD);
    tok_copy_bounded(text, t[0] == '"' ? t + 1 : t, sizeof text);
    if (!text[0]) return err_report(ERR_SYNTAX);
    syn_accept_options_only();
    int rc = syn_parse_std();
    if (rc) return rc;
    bool varname = syn_opt_present("varname", 1, 0);
    if ((rc = syn_opts_check()) != 0) return rc;
    // Without varname the text is operators alone, which are parsed and written back in normal
    // form. With it the text is split into operators and a variable name.
    if (!varname) {
        TsOps ops{};
        if ((rc = ts_parse_ops(&ops, text)) != 0) return rc;
        return put(buffer, ts_format_ops(&ops, false));
    }
    char ops[TS_NORM_MAX], name[VAR_NAME_SIZE];
    if ((rc = ts_split_text(ops, name, text)) != 0) return rc;
    // The dot is added only when there are operators: "L" and "gnp" give L.gnp, while empty
    // operators give plain gnp.
    return put(buffer, std::string(ops) + (ops[0] ? "." : "") + name);
}

// The row or column names of a matrix (mode 0 equations, 1 names, 2 full
// names), joined by blanks; the text is at most a macro's length.
int matrix_names(char* buffer, bool columns, int mode) {
    std::string text;
    buffer[0] = 0;
    int rc = mat_names_text(&text, columns, mode);
    if (rc) return rc;
    // Copied whole with its zero and without a bound, so it relies on mat_names_text keeping the
    // text within a macro's length.
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

using ExtFunction = int (*)(char* buffer);

// One row of the function table. Captureless lambdas convert to this pointer type, which lets
// several rows share a helper with different fixed arguments.
struct ExtEntry {
    const char* word;
    int minimum;   // 0: the full word
    ExtFunction fn;
};

// Matched in this order by minimum abbreviation.
const ExtEntry k_functions[] = {
    {"type", 1, [](char* b) { return variable_attribute(b, 0); }},
    {"format", 1, [](char* b) { return variable_attribute(b, 1); }},
    {"value", 3, [](char* b) { return variable_attribute(b, 2); }},
    {"variable", 3, [](char* b) { return variable_attribute(b, 3); }},
    {"environment", 3, environment},
    {"tempvar", 5, [](char* b) { return temporary(b, false); }},
    {"tempfile", 5, [](char* b) { return temporary(b, true); }},
    {"rownames", 4, [](char* b) { return matrix_names(b, false, 1); }},
    {"colnames", 4, [](char* b) { return matrix_names(b, true, 1); }},
    {"roweq", 4, [](char* b) { return matrix_names(b, false, 0); }},
    {"coleq", 4, [](char* b) { return matrix_names(b, true, 0); }},
    {"rowfullnames", 4, [](char* b) { return matrix_names(b, false, 2); }},
    {"colfullnames", 4, [](char* b) { return matrix_names(b, true, 2); }},
    {"sortedby", 4, sorted_by},
    {"display", 2, cmd_display_buffer},
    {"word", 4, word_function},
    {"char", 4, mac_ext_char},
    {"label", 3, label_function},
    {"set", 3, set_ext_value},
    {"log", 3, set_ext_log},
    {"subinstr", 8, subinstr},
    {"sysdir", 6, sysdir},
    {"piece", 0, piece},
    {"data", 0, data_label},
    {"pwd", 0, pwd},
    {"dirsep", 0, [](char* b) { return put(b, "/"); }},
    {"tsnorm", 0, tsnorm},
};

}  // namespace

int mac_ext_function(char* buffer) {
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    // Cleared first, so an error before a value is written leaves an empty string.
    buffer[0] = 0;
    if (!*word) return err_report(ERR_SYNTAX);
    // The first matching row wins, so a new word must not be hidden by an abbreviation of an
    // earlier one. The function starts with the tokenizer just after its own word and reads its
    // arguments from there.
    for (const ExtEntry& e : k_functions) {
        bool match = e.minimum ? syn_abbrev_match(word, e.word, e.minimum) : is(word, e.word);
        if (match) return e.fn(buffer);
    }
    return err_not_allowed(word);
}
