// Standard command parser and option readers.
#include "engine/parser.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "engine/char_class.h"
#include "engine/input.h"
#include "engine/interp_state.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"

// Turns the rest of a command line into g_parsed, guided by what g_accept permits, and lets
// handlers read options back one at a time. A parse clears the old results, reads the varlist,
// then dispatches on keywords until the line ends or an unknown word appears, and finally checks
// the required parts. Options are recorded as positions in the line, so their readers re-tokenize
// that text and must put the shared tokenizer g_tok back afterwards. Under by, the first group's
// parse is saved and later groups restore it instead of parsing. Accept settings must therefore be
// in place before the parse, and option readers run after it.
AcceptSettings g_accept;
ParsedCommand g_parsed;
// Until a by prefix sets them, these describe an empty range, since the last observation lies
// before the first.
int g_by_first = 1;
int g_by_last = 0;

namespace {

// Set by syn_implied_exp for the next parse of the current command.
bool s_implied_exp = false;

// The argument of the option being read, and one word of it.
char s_arg[MACRO_BUF];
// Separate from s_arg because the tokenizer is reading s_arg while words are being collected here.
char s_word[MACRO_BUF];

// Name of the heap object in which the first group of a by loop keeps its
// parse for the later groups.
const char* const BY_SAVE_NAME = "symbol";
// Whether the first group's line held a varlist: the later groups get it
// back with the varlist, so that a command tells a fit from a replay alike
// in every group.
int s_by_varlist_given = 0;

// Hands rc back unchanged, so a caller can report and return in one statement.
int print_error(const char* text, int rc) {
    out_styled(STYLE_ERROR, text);
    return rc;
}

// The ")" that closes a "(" just before p, skipping quoted text; null when
// the text ends first.
const char* match_paren(const char* p) {
    // Starts at 1 because the opening parenthesis was already consumed. For the text a(b) ")" c)
    // the depth goes 1, 2, 1, the quoted parenthesis is skipped, and the last one brings it to 0.
    int depth = 1;
    while (*p) {
        if (const char* after = tok_skip_quoted(p); after != p) {
            p = after;
            continue;
        }
        if (*p == '(') ++depth;
        else if (*p == ')' && --depth == 0) return p;
        ++p;
    }
    return nullptr;
}

}  // namespace

// ------------------------------------------------ expression compiler
// The parser compiles the if-condition into g_exp_if and the =exp or weight
// expression into g_exp_eq, and keeps the texts as written.
namespace {

void exp_sums_reset() {
    for (int i = 0; i < EXP_SUM_SLOTS; ++i) g_exp_if.sums[i] = g_exp_eq.sums[i] = 0;
}

void exp_set_in_range(int first, int last) {
    g_exp_range.in_first = first;
    g_exp_range.in_last = last;
}

// Compiles the expression at the cursor into the if object or the =exp
// object; the cursor is left after it.
int exp_compile_at_cursor(bool if_object, int kind, bool stop_at_bracket, bool extent_only) {
    // The same flag picks the text buffer here and the compiled object below, so text and code
    // stay paired.
    char* text_copy = if_object ? g_parsed.if_text : g_parsed.exp_text;
    const char* start = g_tok.cursor;
    while (*start == ' ') ++start;
    // The compiler moves g_tok.cursor, and the distance it moved defines the text to keep. On
    // failure the function returns before touching the text copy.
    int rc = exp_compile(if_object ? &g_exp_if : &g_exp_eq, kind, stop_at_bracket, extent_only);
    if (rc) return rc;
    const char* end = g_tok.cursor;
    while (end > start && end[-1] == ' ') --end;
    // The length is taken after blanks were trimmed at both ends; the copy is given n + 1 to leave
    // room for the terminator.
    int n = end > start ? static_cast<int>(end - start) : 0;
    tok_copy_bounded(text_copy, start, n + 1);
    return 0;
}

}  // namespace

// ------------------------------------------------ the standard parser

namespace {

int parse_in_range();
int parse_using();
int parse_weights();
int parse_options();
int parse_exp();
int parse_if();

// Reads one observation number: f, l, an integer, or a negative integer
// counted from the end.
int read_obs_number(int* out) {
    // With 74 observations, -5 becomes 74 + 1 - 5 = 70 and l becomes 74. With an open range, l
    // means no upper limit and a negative number stays negative, so it is rejected below. On an
    // empty dataset l gives 0, which is rejected too.
    const char* t = tok_next(TOK_NUMERIC);
    long long n = 0;
    bool ok = true;
    if (is(t, "f")) {
        n = 1;
    } else if (is(t, "l")) {
        n = g_accept.in == ACCEPT_IN_OPEN ? OBS_OPEN_END : g_ds.nobs;
    } else {
        int v = 0;
        ok = tok_parse_int(t, &v) == 0;
        n = v;
        if (ok && n < 0 && g_accept.in != ACCEPT_IN_OPEN) n = g_ds.nobs + 1 + n;
    }
    if (!ok || n <= 0) {
        std::string s = "'" + std::string(t) + "' invalid obs no\n";
        return print_error(s.c_str(), 198);
    }
    *out = static_cast<int>(n);
    return 0;
}

// Tests by before in_given, because clear_results already sets in_given under by and the user
// would otherwise get a plain syntax error. A lone number stands for a range of one, so "in 5"
// gives 5 to 5.
int parse_in_range() {
    if (g_accept.in == ACCEPT_NOT) return err_not_allowed("in range");
    if (g_flags.by_state) return print_error("'in' may not be combined with 'by'\n", 190);
    if (g_parsed.in_given) return err_report(ERR_SYNTAX);
    int first = 0, last = 0;
    int rc = read_obs_number(&first);
    if (rc) return rc;
    if (is(tok_next(TOK_NUMERIC), "/")) {
        if ((rc = read_obs_number(&last)) != 0) return rc;
    } else {
        // The token after the first number was not "/", so it belongs to the next part of the line
        // and goes back for parse_line.
        tok_unget();
        last = first;
    }
    if (last < first || first < 1 || (g_accept.in != ACCEPT_IN_OPEN && last > g_ds.nobs))
        return print_error("Obs. nos. out of range\n", 198);
    // Both the working range and the as-parsed copy are set, so the two agree until someone
    // changes first or last.
    g_parsed.first = g_parsed.first_parsed = first;
    g_parsed.last = g_parsed.last_parsed = last;
    g_parsed.in_given = 1;
    return 0;
}

int parse_using() {
    if (g_accept.using_ == ACCEPT_NOT) return err_not_allowed("using");
    // A failed read may just mean that no name was typed. Where a bare "using" is allowed, an end
    // of line or a comma in the token selects "*.*", and the token is put back so that parse_line
    // still sees the comma and reads the options.
    const int rc = tok_filename(g_parsed.using_name);
    if (rc == 0) return 0;
    if (rc != TOK_BAD_FILENAME) return err_report(rc);
    const char* t = g_tok.token;
    if (g_accept.using_ == ACCEPT_USING_ALL && (!*t || is(t, ","))) {
        tok_unget();
        std::strcpy(g_parsed.using_name, "*.*");
        return 0;
    }
    return err_report(TOK_BAD_FILENAME);
}

int parse_if() {
    if (g_accept.ifcond == ACCEPT_NOT) return err_not_allowed("if");
    if (g_parsed.if_given) return err_report(ERR_SYNTAX);
    // The committed count is raised to all variables just for this compile when the range is open.
    // It is put back before rc is tested, so a failed condition does not leave it changed.
    int committed = g_committed_vars;
    if (g_accept.in == ACCEPT_IN_OPEN) dat_set_committed(g_ds.nvar);
    int rc = exp_compile_at_cursor(true, 0, false, g_accept.ifcond == ACCEPT_IF_EXTENT);
    dat_set_committed(committed);
    if (rc) return rc;
    g_parsed.if_given = 1;
    // Mirrors if_given in a separate global; clear_results resets the pair together, so set them
    // together as well.
    g_exp_if_given = 1;
    return 0;
}

// Serves two syntaxes, a true =exp and old-style weights, so it is refused just when neither is
// accepted. exp_given guards against a second expression, including one already read from brackets
// by parse_weights.
int parse_exp() {
    if (g_accept.exp == ACCEPT_NOT && g_accept.weights == ACCEPT_NOT) return err_not_allowed("=exp");
    if (g_parsed.exp_given) return err_report(ERR_SYNTAX);
    int kind = g_accept.exp_kind;
    if (g_accept.weights != ACCEPT_NOT) {
        // An =exp where weights are allowed is the old way of giving weights.
        g_parsed.wkind = g_parsed.wkind_parsed = WGT_NONE;
        // A weight expression does not use the result kind the command asked for, so exp_kind is
        // overridden, as it is for bracketed weights.
        kind = 0;
        g_parsed.old_weights = 1;
        g_parsed.weight_given = 1;
    }
    int rc = exp_compile_at_cursor(false, kind, false, false);
    if (rc) return rc;
    g_parsed.exp_given = 1;
    return 0;
}

struct WeightWord {
    const char* word;
    int minimum;
    int kind;
};
// Tried in this order; "weight" leaves the kind to the command.
const WeightWord k_weight_words[] = {
    {"weight", 1, WGT_NONE},       {"cellsize", 4, WGT_AWEIGHT}, {"frequency", 4, WGT_FWEIGHT},
    {"fweight", 2, WGT_FWEIGHT},   {"aweight", 2, WGT_AWEIGHT},  {"pweight", 2, WGT_PWEIGHT},
    {"iweight", 2, WGT_IWEIGHT},
};

// Gives an empty text for WGT_NONE or a value that is not one of the four single kinds.
const char* weight_kind_name(int kind) {
    switch (kind) {
    case WGT_AWEIGHT: return "aweight";
    case WGT_FWEIGHT: return "fweight";
    case WGT_PWEIGHT: return "pweight";
    case WGT_IWEIGHT: return "iweight";
    default: return "";
    }
}

// Reads what follows "[": a weight word, "=", an expression and "]". An empty pair of brackets is
// accepted before the weights setting is even looked at. The expression goes into the same object
// as =exp, which is why a line cannot carry both.
int parse_weights() {
    const char* t = tok_next(TOK_STD);
    if (is(t, "]")) return 0;
    if (g_accept.weights == ACCEPT_NOT) return err_not_allowed("weights");
    if (g_parsed.exp_given) return print_error("too many weights\n", 198);
    const WeightWord* found = nullptr;
    for (const WeightWord& w : k_weight_words) {
        // The number is the shortest accepted abbreviation: "fw" selects fweight and "freq"
        // selects frequency, while "w" is enough for weight. An end of line yields an empty word,
        // which must not be matched.
        if (*t && syn_abbrev_match(t, w.word, w.minimum)) {
            found = &w;
            break;
        }
    }
    if (!found) {
        std::string s = std::string(t) + " unknown weight type\n";
        return print_error(s.c_str(), 198);
    }
    // The kinds are single bits, so one AND tests membership. With the default mask 1 | 2 = 3,
    // pweight (4) gives 0 and is refused. The bare word "weight" carries no bit and passes,
    // leaving the decision to syn_weight_default.
    if (found->kind != WGT_NONE && !(found->kind & g_accept.weight_kinds))
        return err_not_allowed(weight_kind_name(found->kind));
    if (!is(tok_next(TOK_STD), "=")) return err_report(ERR_SYNTAX);
    // Compilation must stop at the bracket, since "]" closes the weights and is checked below.
    int rc = exp_compile_at_cursor(false, 0, true, false);
    if (rc) return rc;
    g_parsed.exp_given = 1;
    g_parsed.weight_given = 1;
    g_parsed.wkind = g_parsed.wkind_parsed = found->kind;
    if (!is(tok_next(TOK_STD), "]")) return err_report(ERR_SYNTAX);
    return 0;
}

// Records the options up to the end of the line or the next ",".
int parse_options() {
    // Stores where each option starts, not its text, so the command line must stay in place while
    // options are read. For ", level(95) detail" it records two positions and jumps over "(95)".
    // Names are not checked here; an unknown one stays pending until syn_opts_check finds it.
    if (g_accept.options == ACCEPT_NOT) return err_not_allowed("options");
    for (;;) {
        const char* t = tok_next(TOK_STD);
        if (!*t) {
            tok_unget();
            return 0;
        }
        // A second comma ends the option list and returns to parse_line, so further parts such as
        // an if-condition may follow it.
        if (is(t, ",")) return 0;
        if (g_parsed.nopts >= MAX_OPTIONS) return err_report(ERR_TOO_MANY_OPTIONS);
        g_parsed.opts[g_parsed.nopts++] = {g_tok.token_start, 1};
        if (is(tok_next(TOK_STD), "(")) {
            const char* close = match_paren(g_tok.cursor);
            if (!close) return err_required(")");
            // Continues after the closing parenthesis, so commas and words inside an argument are
            // not taken for parts of the line.
            tok_set_input(close + 1);
        } else {
            tok_unget();
        }
    }
}

// The old-style weights are refused from version 3.0 on.
int check_old_weights() {
    // Inside a running program the reminder is suppressed, but the version test still applies.
    if (!g_parsed.old_weights) return 0;
    if (g_set.version >= 300) return err_report(ERR_SYNTAX);
    if (!g_flags.running_program)
        out_styled(STYLE_INPUT, "(please avoid =exp old-style weight syntax)\n");
    return 0;
}

int check_required_parts(bool word_left, const char* word) {
    if (g_accept.in == ACCEPT_REQUIRED && !g_parsed.in_given) return err_required("in range");
    // An if-condition also satisfies this requirement, although the message names just the varlist
    // and the range.
    if (g_accept.varlist_or_in == 1 && !g_parsed.varlist_given && !g_parsed.if_given &&
        !g_parsed.in_given)
        return err_required("varlist or in range");
    if (g_accept.using_ == ACCEPT_REQUIRED && !g_parsed.using_name[0]) return err_required("using");
    if (g_accept.exp == ACCEPT_REQUIRED && !g_parsed.exp_given) return err_required("=exp");
    // With leftover nonzero the unknown word is tolerated; parse_line has put it back, so the
    // handler can read on from it.
    if (g_accept.leftover == 0 && word_left) {
        std::string s = "'" + std::string(word) + "' ";
        return err_invalid(s.c_str());
    }
    return 0;
}

// Points the tokenizer at a "=" before the rest of the line.
void apply_implied_exp() {
    // A token that was already put back must be read first, so nothing is inserted in that case.
    if (!s_implied_exp || g_tok.pushed_back) return;
    const char* p = g_tok.cursor;
    while (*p == ' ') ++p;
    // An empty line, the start of options or an explicit "=" needs no help. Otherwise a rest such
    // as "x + 1" is read as if it were "= x + 1".
    if (!*p || *p == ',' || *p == '=') return;
    g_tok.cursor = p;
    g_tok.token_start = p;
    // Imitates a token that was read and put back: the next tok_next yields "=", and the cursor is
    // already at the expression. The line itself is not altered.
    std::strcpy(g_tok.token, "=");
    g_tok.pushed_back = 1;
}

void clear_results() {
    g_parsed.wkind = g_parsed.wkind_parsed = WGT_NONE;
    g_parsed.old_weights = 0;
    g_parsed.weight_given = 0;
    // The group's observations are presented as if an in-range had been typed, so handlers need no
    // special case for by.
    if (g_flags.by_state) {
        g_parsed.first = g_parsed.first_parsed = g_by_first;
        g_parsed.last = g_parsed.last_parsed = g_by_last;
        g_parsed.in_given = 1;
    } else {
        g_parsed.first = g_parsed.first_parsed = 1;
        g_parsed.last = g_parsed.last_parsed = g_ds.nobs;
        g_parsed.in_given = 0;
    }
    exp_literals_reset();
    g_parsed.varlist_given = 0;
    g_parsed.nopts = 0;
    g_parsed.last_opt = 0;
    g_parsed.if_given = 0;
    g_exp_if_given = 0;
    g_parsed.exp_given = 0;
    g_parsed.if_text[0] = 0;
    g_parsed.exp_text[0] = 0;
    g_parsed.using_name[0] = 0;
    g_parsed.level = g_set.level;
    // Must come after the range is set above, because it replaces the last observation with the
    // open limit.
    if (g_accept.in == ACCEPT_IN_OPEN) g_parsed.last = g_parsed.last_parsed = OBS_OPEN_END;
}

// Parses the line into the parsed command; the varlist is skipped when
// with_varlist is false.
int parse_line(bool with_varlist) {
    // Drives the whole parse. Each part reader consumes its own text and leaves the tokenizer at
    // the next part, so the parts may come in varying order. The first nonzero code stops the loop
    // and is returned, with the results left partly filled.
    OutStyleGuard style(STYLE_ERROR);
    if (g_accept.ifcond == 2) g_accept.ifcond = ACCEPT_OPTIONAL;
    if (g_flags.by_state && g_accept.by == ACCEPT_NOT) return err_report(ERR_NOT_WITH_BY);
    clear_results();
    apply_implied_exp();

    int rc = 0;
    if (with_varlist) {
        rc = syn_parse_varlist();
    } else {
        syn_varlist_reset();
    }
    if (rc) return rc;

    bool word_left = false;
    std::string word;
    while (rc == 0) {
        const char* t = tok_next(TOK_STD);
        if (!*t) break;
        if (is(t, "if")) rc = parse_if();
        else if (is(t, "in")) rc = parse_in_range();
        else if (is(t, "using")) rc = parse_using();
        else if (is(t, "=")) rc = parse_exp();
        else if (is(t, ",")) rc = parse_options();
        else if (is(t, "[")) rc = parse_weights();
        else {
            // The first unknown word is copied for the error message and put back for the handler,
            // whose leftover setting decides whether it is an error.
            word = t;
            word_left = true;
            tok_unget();
            break;
        }
    }
    if (rc) return rc;

    // The special values are reduced to plain ones after the readers have used them. This must
    // precede the check below, which recognises ACCEPT_REQUIRED but not ACCEPT_USING_ALL.
    if (g_accept.in == ACCEPT_IN_OPEN) g_accept.in = ACCEPT_OPTIONAL;
    if (g_accept.using_ == ACCEPT_USING_ALL) g_accept.using_ = ACCEPT_REQUIRED;
    if ((rc = check_required_parts(word_left, word.c_str())) != 0) return rc;
    if ((rc = check_old_weights()) != 0) return rc;
    // Done last, when the range is final, so that the expression evaluator sees the same
    // observations as g_parsed.
    exp_set_in_range(g_parsed.first, g_parsed.last);
    return 0;
}

// The first group of a by loop keeps the parsed varlist for the later
// groups: the group-boundary words with their count, the variable numbers
// and the operator pairs of the elements, and whether a varlist was typed.
int by_save() {
    // A parse left under the same name is freed first, so one saved varlist exists at a time.
    mem_obj_free_named(BY_SAVE_NAME, OBJ_VARLIST);
    s_by_varlist_given = g_parsed.varlist_given;
    // There is one more boundary word than there are groups, so the array has an entry even
    // without groups.
    int32_t nwords = g_parsed.ngroups + 1;
    int n = g_parsed.nvars;
    // The payload is the word count, the boundary words, the variable numbers and the operator
    // pairs, in that order; by_restore must read the same layout. Three variables without groups
    // need 4 + 4 + 12 + 24 = 44 bytes.
    int len = 4 + 4 * nwords + 4 * n + 8 * n;
    HeapObject* obj = mem_obj_alloc(BY_SAVE_NAME, OBJ_VARLIST, n, len);
    if (!obj) return ERR_HEAP_FULL;
    unsigned char* p = mem_obj_payload(obj);
    std::memcpy(p, &nwords, 4);
    std::memcpy(p + 4, g_parsed.groups, 4 * static_cast<size_t>(nwords));
    p += 4 + 4 * nwords;
    std::memcpy(p, g_parsed.vars, 4 * static_cast<size_t>(n));
    std::memcpy(p + 4 * n, g_parsed.ops, 8 * static_cast<size_t>(n));
    return 0;
}

// Moves the range to the current group and rebuilds the varlist from the heap object. Options,
// expressions and weights are not parsed again; what the first group left in g_parsed and the
// compiled objects is reused.
void by_restore() {
    // The operator records that the saved elements point to stay in the
    // command's table; only their count is kept across the reset.
    const int nops = g_ts_nops;
    syn_varlist_reset();
    g_ts_nops = nops;
    g_parsed.first = g_by_first;
    g_parsed.last = g_by_last;
    g_parsed.in_given = 1;
    exp_set_in_range(g_parsed.first, g_parsed.last);
    int n = 0;
    HeapObject* obj = mem_obj_find(BY_SAVE_NAME, OBJ_VARLIST, &n);
    if (!obj) return;
    const unsigned char* p = mem_obj_payload(obj);
    int32_t nwords = 0;
    std::memcpy(&nwords, p, 4);
    if (nwords < 1 || nwords > VARLIST_MAX_GROUPS + 1 || n < 0 || n > VARLIST_MAX) return;
    std::memcpy(g_parsed.groups, p + 4, 4 * static_cast<size_t>(nwords));
    g_parsed.ngroups = nwords - 1;
    p += 4 + 4 * nwords;
    std::memcpy(g_parsed.vars, p, 4 * static_cast<size_t>(n));
    std::memcpy(g_parsed.ops, p + 4 * n, 8 * static_cast<size_t>(n));
    g_parsed.nvars = n;
    g_parsed.varlist_given = s_by_varlist_given;
}

// The value 1 of by_state marks the group that parses and saves, and 2 a later group that
// restores. A failed parse is not saved. The saved object is released as soon as the last group
// has taken its copy.
int parse_under_by(bool with_varlist) {
    // Needed on both paths, since a later group reuses the compiled expressions and would
    // otherwise carry on with the sums of the group before.
    exp_sums_reset();
    if (g_flags.by_state == 2) {
        by_restore();
        if (g_flags.last_by_group) syn_by_discard();
        return 0;
    }
    int rc = parse_line(with_varlist);
    if (rc == 0 && g_flags.by_state == 1) rc = by_save();
    return rc;
}

}  // namespace

void syn_accept_defaults() {
    g_accept = AcceptSettings{};
    // Cleared with the settings, so a request for an implied "=" does not reach the next command.
    s_implied_exp = false;
}

void syn_accept_options_only() {
    g_accept.varlist = ACCEPT_NOT;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.options = ACCEPT_OPTIONAL;
}

void syn_implied_exp() { s_implied_exp = true; }

int syn_parse_std() { return parse_under_by(true); }

// Parses without a varlist by switching four settings off for the duration. They are put back one
// by one rather than by restoring the whole struct, so the reductions parse_line makes to in and
// ifcond remain.
int syn_parse_ifin() {
    AcceptSettings saved = g_accept;
    g_accept.varlist = ACCEPT_NOT;
    g_accept.exp = ACCEPT_NOT;
    g_accept.using_ = ACCEPT_NOT;
    g_accept.weights = ACCEPT_NOT;
    int rc = parse_under_by(false);
    g_accept.varlist = saved.varlist;
    g_accept.exp = saved.exp;
    g_accept.using_ = saved.using_;
    g_accept.weights = saved.weights;
    return rc;
}

void syn_by_discard() { mem_obj_free_named(BY_SAVE_NAME, OBJ_VARLIST); }

// ------------------------------------------------ options

namespace {

// Points the tokenizer at option i (from 0), reads its word into word and
// tells whether "(" follows; *arg is then the text after "(" and *word_end
// the end of the word.
bool option_word(int i, char* word, const char** arg, const char** word_end) {
    tok_set_input(g_parsed.opts[i].pos);
    tok_copy_bounded(word, tok_next(TOK_STD), TOKEN_SIZE);
    // Taken before looking for the parenthesis, because that read moves the cursor beyond the
    // word.
    if (word_end) *word_end = g_tok.cursor;
    bool has_arg = is(tok_next(TOK_STD), "(");
    *arg = has_arg ? g_tok.cursor : nullptr;
    return has_arg;
}

// Copies the argument of option index (from 1) into s_arg.
const char* option_arg(int index) {
    // The result lives in the shared s_arg and lasts until the next call, so a reader must finish
    // with one argument before fetching another. The tokenizer is put back here; readers save it
    // again themselves before pointing it at the result.
    Tokenizer saved = g_tok;
    char word[TOKEN_SIZE];
    const char* arg = nullptr;
    s_arg[0] = 0;
    if (option_word(index - 1, word, &arg, nullptr)) {
        const char* close = match_paren(arg);
        // Without a closing parenthesis the rest of the text is taken; the length is then capped
        // at MACRO_MAX.
        int n = close ? static_cast<int>(close - arg) : static_cast<int>(std::strlen(arg));
        if (n > MACRO_MAX) n = MACRO_MAX;
        tok_copy_bounded(s_arg, arg, n + 1);
    }
    g_tok = saved;
    return s_arg;
}

// Leaves an option whose argument was invalid pending again.
void keep_pending(int index) { g_parsed.opts[index - 1].pending = 1; }

// Reads one number of an option argument; "." is missing when allowed.
bool read_number(const char* t, double* out, int missing_ok) {
    // A rejected "." is a failed read, so the calling option stays pending and gets reported.
    if (is(t, ".")) {
        if (!missing_ok) return false;
        *out = MISSING;
        return true;
    }
    return tok_parse_double(t, out) == 0;
}

}  // namespace

// The parser already marks new options pending. This makes consumed ones available again when the
// same parse is read once more, as in a later by group.
void syn_opts_reset() {
    for (int i = 0; i < g_parsed.nopts; ++i) g_parsed.opts[i].pending = 1;
}

// Call it after the handler's readers have run: what is still pending was either unknown or had an
// invalid argument. Just the first such option is reported, with "()" added when it was typed with
// an argument.
int syn_opts_check() {
    for (int i = 0; i < g_parsed.nopts; ++i) {
        if (!g_parsed.opts[i].pending) continue;
        Tokenizer saved = g_tok;
        char word[TOKEN_SIZE];
        const char* arg = nullptr;
        bool has_arg = option_word(i, word, &arg, nullptr);
        g_tok = saved;
        std::string s = word;
        s += has_arg ? "() " : " ";
        s += "invalid\n";
        return print_error(s.c_str(), 198);
    }
    return 0;
}

// Consumes the first pending match and returns its index from 1, so 0 can mean not found. The
// presence of parentheses must agree with wants_arg: level(95) does not match a request for a
// plain word. A repeated option stays pending for another call or for syn_opts_check.
int syn_opt_find(const char* name, int minimum, bool wants_arg) {
    Tokenizer saved = g_tok;
    int found = 0;
    for (int i = 0; i < g_parsed.nopts && !found; ++i) {
        if (!g_parsed.opts[i].pending) continue;
        char word[TOKEN_SIZE];
        const char* arg = nullptr;
        bool has_arg = option_word(i, word, &arg, nullptr);
        if (has_arg != wants_arg || !*word || !syn_abbrev_match(word, name, minimum)) continue;
        g_parsed.opts[i].pending = 0;
        g_parsed.last_opt = i + 1;
        found = i + 1;
    }
    g_tok = saved;
    return found;
}

// The positive form is tried first, then the name with "no" in front, whose minimum grows by those
// two letters. With scale and minimum 2, "sc" gives 1, "nosc" gives 0, and neither gives dflt.
int syn_opt_present(const char* name, int minimum, int dflt) {
    if (syn_opt_find(name, minimum, false)) return 1;
    // Holds "no", up to 20 letters of the name and the terminator: 2 + 20 + 1 = 23.
    char neg[23];
    std::snprintf(neg, sizeof neg, "no%.20s", name);
    if (syn_opt_find(neg, minimum + 2, false)) return 0;
    return dflt;
}

int syn_opt_int(const char* name, int minimum, int dflt) {
    int idx = syn_opt_find(name, minimum, true);
    if (!idx) return dflt;
    Tokenizer saved = g_tok;
    tok_set_input(option_arg(idx));
    long long v = 0;
    // The argument must be one integer with nothing behind it, and must fit in 32 bits before the
    // cast below. So "5 6" is refused.
    bool ok = tok_parse_long(tok_next(TOK_NUMERIC), &v) == 0 && !*tok_next(TOK_NUMERIC) &&
              v >= -2147483648LL && v <= 2147483647LL;
    g_tok = saved;
    if (!ok) {
        keep_pending(idx);
        return dflt;
    }
    return static_cast<int>(v);
}

// A malformed argument yields the default level here and no error; the option stays pending, and
// syn_opts_check reports it. A well-formed number outside 10 to 99 fails at once and leaves
// g_parsed.level unchanged.
int syn_opt_level(int minimum) {
    int level = syn_opt_int("level", minimum, g_set.level);
    int rc = syn_check_range("level", level, 10, 99);
    if (rc) return rc;
    g_parsed.level = level;
    return 0;
}

// Returns how many numbers were stored. Both absence and an invalid argument give 0, and they
// differ in whether the option is still pending.
int syn_opt_numbers(const char* name, int minimum, double* out, int count, int missing_ok) {
    int idx = syn_opt_find(name, minimum, true);
    if (!idx) return 0;
    Tokenizer saved = g_tok;
    tok_set_input(option_arg(idx));
    int n = 0;
    if (count == 1) {
        double v = 0;
        if (read_number(tok_next(TOK_NUMERIC), &v, missing_ok) && !*tok_next(TOK_NUMERIC)) {
            out[0] = v;
            n = 1;
        }
    } else {
        n = syn_numlist_real(out, 1, count, missing_ok ? NUMLIST_MISSING : 0, MISSING, MISSING, ")");
        // Text left behind the list makes the whole argument invalid, and a negative error code is
        // likewise turned into 0.
        if (n > 0 && *tok_next(TOK_NUMERIC)) n = 0;
        if (n < 0) n = 0;
    }
    g_tok = saved;
    if (n == 0) keep_pending(idx);
    return n;
}

// Fills out as it goes, so its contents count just when the result is above 0. One bad name, or
// more than maximum names, rejects the whole list.
int syn_opt_varlist(const char* name, int minimum, int* out, int maximum) {
    int idx = syn_opt_find(name, minimum, true);
    if (!idx) return 0;
    Tokenizer saved = g_tok;
    tok_set_input(option_arg(idx));
    int n = 0;
    bool ok = true;
    for (;;) {
        const char* t = tok_next_into(s_word, " ");
        if (!*t) break;
        // A word that is not a valid name gets a negative value, so the range test below rejects
        // it together with unknown variables. The lookup is quiet because syn_opts_check does the
        // reporting.
        int v = var_check_name(t, 0) == 0 ? var_lookup(t, VAR_LOOKUP_FIND + VAR_LOOKUP_QUIET) : -198;
        if (v < 1 || v > g_ds.nvar || n >= maximum) {
            ok = false;
            break;
        }
        out[n++] = v;
    }
    g_tok = saved;
    if (!ok || n == 0) {
        keep_pending(idx);
        return 0;
    }
    return n;
}

// Rebuilds the argument from its words with one blank between them, unlike syn_opt_string, which
// copies it as written. The buffer is empty when the option is absent or rejected.
char* syn_opt_text(const char* name, int minimum, char* buffer, int size, int max_words) {
    if (size > 0) buffer[0] = 0;
    int idx = syn_opt_find(name, minimum, true);
    if (!idx) return buffer;
    Tokenizer saved = g_tok;
    tok_set_input(option_arg(idx));
    std::string text;
    int words = 0;
    for (;;) {
        const char* t = tok_next_into(s_word, " ");
        if (!*t) break;
        if (words) text += ' ';
        // A quoted word arrives with its opening quote still attached, which is dropped here.
        text += t[0] == '"' ? t + 1 : t;
        ++words;
    }
    g_tok = saved;
    // Too long a text is rejected, not cut: a buffer of 9 accepts 8 characters, as the terminator
    // needs one. A max_words of 0 sets no limit on the words.
    if (words == 0 || (max_words > 0 && words > max_words) ||
        static_cast<int>(text.size()) >= size) {
        keep_pending(idx);
        return buffer;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return buffer;
}

char* syn_opt_string(const char* name, int minimum, char* buffer, int size) {
    if (size > 0) buffer[0] = 0;
    int idx = syn_opt_find(name, minimum, true);
    if (!idx) return buffer;
    const char* arg = option_arg(idx);
    if (static_cast<int>(std::strlen(arg)) >= size) {
        keep_pending(idx);
        return buffer;
    }
    std::strcpy(buffer, arg);
    return buffer;
}

// The result starts at 0 and is raised once the file name has been read, so each later objection
// just lowers it again. An invalid argument also empties the buffer, so a name is present exactly
// when the result is nonzero.
int syn_opt_saving(int minimum, char* buffer, int saving) {
    buffer[0] = 0;
    int idx = syn_opt_find(saving ? "saving" : "using", minimum, true);
    if (!idx) return 0;
    Tokenizer saved = g_tok;
    tok_set_input(option_arg(idx));
    int result = 0;
    if (tok_filename(buffer) == 0) {
        result = 1;
        const char* t = tok_next(TOK_STD);
        if (saving && is(t, ",")) {
            // The word must be spelled in full. The token after it is fetched so that the test
            // below also catches text behind replace.
            result = is(tok_next(TOK_STD), "replace") ? 2 : 0;
            t = tok_next(TOK_STD);
        }
        if (*t) result = 0;
    }
    g_tok = saved;
    if (!result) {
        buffer[0] = 0;
        keep_pending(idx);
    }
    return result;
}

// Unlike the readers above, it neither looks at nor changes the pending mark, and a text too long
// for the buffer is cut.
char* syn_opt_arg(int index, char* buffer, int size) {
    if (size > 0) buffer[0] = 0;
    if (index < 1 || index > g_parsed.nopts) return buffer;
    tok_copy_bounded(buffer, option_arg(index), size);
    return buffer;
}

int syn_opt_pending_text(char* buffer, int size) {
    if (size > 0) buffer[0] = 0;
    for (int i = 0; i < g_parsed.nopts; ++i) {
        if (!g_parsed.opts[i].pending) continue;
        Tokenizer saved = g_tok;
        char word[TOKEN_SIZE];
        const char* arg = nullptr;
        const char* end = nullptr;
        if (option_word(i, word, &arg, &end)) {
            const char* close = match_paren(arg);
            // Extends the end from the option's word to beyond its closing parenthesis, or to the
            // end of the text when there is none.
            end = close ? close + 1 : arg + std::strlen(arg);
        }
        g_tok = saved;
        const char* start = g_parsed.opts[i].pos;
        // The count includes the terminator, and the smaller of it and the buffer size bounds the
        // copy.
        int n = static_cast<int>(end - start) + 1;
        tok_copy_bounded(buffer, start, n < size ? n : size);
        return i + 1;
    }
    return 0;
}

int syn_check_range(const char* name, int value, int low, int high) {
    if (value >= low && value <= high) return 0;
    std::string s = std::string(name) + " must be between " + std::to_string(low) + " and " +
                    std::to_string(high) + "\n";
    return print_error(s.c_str(), 198);
}

// ------------------------------------------------ weight kinds

void syn_weight_default(int kind) {
    // A kind typed by the user wins over the command's default. Later by groups return here, so
    // the kind found in the first group stays and the note is not repeated.
    if (g_flags.by_state == 2 || g_parsed.wkind != WGT_NONE) return;
    // Set even when no weights were typed, so test weight_given, not wkind, to learn whether there
    // are weights.
    g_parsed.wkind = g_parsed.wkind_parsed = kind;
    if (!g_parsed.weight_given || g_parsed.old_weights) return;
    if (g_flags.running_program && !g_var_internal_add) return;
    const char* name = "";
    switch (kind) {
    case WGT_AWEIGHT: name = "analytic"; break;
    case WGT_FWEIGHT: name = "frequency"; break;
    case WGT_IWEIGHT: name = "importance"; break;
    case WGT_PWEIGHT: name = "sampling"; break;
    default: break;
    }
    std::string s = std::string("(") + name + " weights assumed)\n";
    out_styled(STYLE_INPUT, s.c_str());
}

// For old-style weights the scale option decides and replaces the default just set: without it or
// with scale they are analytic, with noscale frequency weights. The result tells whether the final
// kind is analytic.
int syn_weight_analytic(int kind, int scale_minimum) {
    syn_weight_default(kind);
    if (g_parsed.old_weights) {
        int scale = syn_opt_present("scale", scale_minimum, 1);
        g_parsed.wkind = g_parsed.wkind_parsed = scale ? WGT_AWEIGHT : WGT_FWEIGHT;
    }
    return g_parsed.wkind == WGT_AWEIGHT;
}

// ------------------------------------------------ the rest of the line

int syn_expect_end() {
    const char* t = tok_next(TOK_STD);
    if (*t) return err_not_allowed(t);
    return 0;
}

bool tok_is_reserved(const char* word) {
    static const char* const k_reserved[] = {"with", "using", "if", "in", "%", "=", ","};
    // The empty word at the end of a line counts as reserved, so a loop that stops at reserved
    // words also stops there.
    if (!*word) return true;
    for (const char* r : k_reserved)
        if (is(word, r)) return true;
    return false;
}

bool tok_is_reserved_or_bracket(const char* word) { return tok_is_reserved(word) || word[0] == '['; }

// Scans ahead of the parse and puts the tokenizer back, so the option is still in the line when
// the options are recorded.
void syn_clear_option() {
    if (g_ds.nvar == 0 && g_ds.nobs == 0) return;
    Tokenizer saved = g_tok;
    int depth = 0;
    bool options = false, clear = false;
    for (;;) {
        const char* t = tok_next(TOK_STD);
        if (!*t) break;
        if (is(t, "(") || is(t, "[")) ++depth;
        else if (is(t, ")") || is(t, "]")) --depth;
        else if (depth == 0 && is(t, ",")) options = !options;
        else if (depth == 0 && options && is(t, "clear")) clear = true;
    }
    g_tok = saved;
    if (clear) dat_clear();
}

// Arguments are kept in a heap object named after the command. A nonempty line replaces the stored
// text; an empty one rebuilds the full line in g_cmdbuf and points the tokenizer past the command
// word, so parsing goes on as if the arguments had been typed.
int syn_remember_args(const char* command) {
    const char* rest = g_tok.cursor;
    while (*rest == ' ') ++rest;
    if (*rest) {
        mem_obj_free_named(command, OBJ_LAST_COMMAND);
        int n = static_cast<int>(std::strlen(rest)) + 1;
        return mem_obj_create(command, OBJ_LAST_COMMAND, n, rest, n) ? 1 : 0;
    }
    int n = 0;
    HeapObject* obj = mem_obj_find(command, OBJ_LAST_COMMAND, &n);
    if (!obj) return 0;
    int len = static_cast<int>(std::strlen(command));
    int room = CMD_BUF_SIZE - len - 1;
    int stored = mem_obj_payload_len(obj);
    if (stored > room) stored = room;
    std::memcpy(g_cmdbuf, command, static_cast<size_t>(len));
    g_cmdbuf[len] = ' ';
    mem_obj_read(obj, 0, g_cmdbuf + len + 1, stored);
    g_cmdbuf[len + 1 + stored] = 0;
    // The rebuilt line enters the history with its arguments, except when a program issued the
    // command.
    if (!g_flags.running_program) inp_history_add(g_cmdbuf);
    tok_set_input(g_cmdbuf + len + 1);
    return 1;
}
