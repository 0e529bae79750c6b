// Variable-list parsing and time-series operator prefixes.
#include "engine/varlist.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/characteristics.h"
#include "data/dataset.h"
#include "data/ts_values.h"
#include "data/var_index.h"
#include "engine/char_class.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"

TsOps g_ts_ops[TS_MAX_OPS];
int g_ts_nops = 0;
int g_ts_timevar = 0;
int g_ts_panelvar = 0;

namespace {

// The e(sample) marker: never part of _all, a range or the default list.
const char* const ESAMPLE_NAME = "(e)";

// The number of the e(sample) marker, 0 when there is none.
int esample_var() { return var_find_exact(ESAMPLE_NAME); }

int print_error(const char* text, int rc) {
    out_styled(STYLE_ERROR, text);
    return rc;
}

// Adds one element; a list the user typed holds at most VARLIST_MAX, the
// default list every variable of the dataset (cap MAX_VARS).
int add_element(int v, int cap = VARLIST_MAX) {
    if (g_parsed.nvars >= cap) return err_report(ERR_TOO_MANY_VARS);
    int i = g_parsed.nvars++;
    g_parsed.vars[i] = v;
    g_parsed.ops[i] = {0, v};
    return 0;
}

int add_all_variables(int cap = VARLIST_MAX) {
    const int esample = esample_var();
    for (int v = 1; v <= g_ds.nvar; ++v) {
        if (v == esample) continue;
        int rc = add_element(v, cap);
        if (rc) return rc;
    }
    return 0;
}

// ------------------------------------------------ existing variables

// name*: every variable whose name begins with the word.
int add_wildcard(const char* word) {
    int added = 0;
    for (int v = 1; v <= g_ds.nvar; ++v) {
        const char* name = var_name(v);
        if (name[0] != word[0] || !tok_is_prefix(word, name)) continue;
        int rc = add_element(v);
        if (rc) return rc;
        ++added;
    }
    if (added) return 0;
    // Let the lookup print why the word names nothing.
    var_lookup(word, VAR_LOOKUP_FIND);
    return 111;
}

// A variable, or a range a-b of variables in dataset order.
int add_name_or_range(const char* word) {
    int a = var_lookup(word, VAR_LOOKUP_FIND);
    if (a < 0) return -a;
    int rc = add_element(a);
    if (rc) return rc;
    if (!is(tok_next(TOK_STD), "-")) {
        tok_unget();
        return 0;
    }
    char last[TOKEN_SIZE];
    tok_copy_bounded(last, tok_next(TOK_STD), sizeof last);
    int b = var_lookup(last, VAR_LOOKUP_FIND);
    if (b < 0) return -b;
    if (b < a) return print_error("Variables out of order\n", 111);
    const int esample = esample_var();
    for (int v = a + 1; v <= b; ++v) {
        if (v == esample) continue;
        if ((rc = add_element(v)) != 0) return rc;
    }
    return 0;
}

// Splits an operated element into its operator part and its variable part:
// "L(1/2).(x y)" gives "L(1/2)." and "x y"; "L2D.gdp" gives "L2D" and "gdp".
bool split_operated(const std::string& elem, std::string* ops, std::string* vars) {
    if (!elem.empty() && elem.back() == ')' && elem.find('(') != std::string::npos) {
        int depth = 0;
        for (size_t i = elem.size(); i-- > 0;) {
            if (elem[i] == ')') ++depth;
            else if (elem[i] == '(' && --depth == 0) {
                *ops = elem.substr(0, i);
                *vars = elem.substr(i + 1, elem.size() - i - 2);
                return true;
            }
        }
        return false;
    }
    size_t dot = elem.rfind('.');
    if (dot == std::string::npos) return false;
    *ops = elem.substr(0, dot);
    *vars = elem.substr(dot + 1);
    return true;
}

// Expands one parenthesised integer list in the operator part into one
// operator text per value: L(1/3) gives L1, L2, L3.
int expand_operator_list(const std::string& ops, std::vector<std::string>* out) {
    size_t open = ops.find('(');
    size_t close = open == std::string::npos ? open : ops.find(')', open);
    if (open == std::string::npos || close == std::string::npos) {
        out->push_back(ops);
        return 0;
    }
    std::string list = ops.substr(open + 1, close - open - 1);
    int32_t values[100];
    int n = syn_numlist_int(list.c_str(), values, 1, 100, 0, 0, 0, ")");
    if (n < 0) {
        std::string s = ops + "\nnumlist in operator invalid\n";
        return print_error(s.c_str(), 198);
    }
    for (int k = 0; k < n; ++k)
        out->push_back(ops.substr(0, open) + std::to_string(values[k]) + ops.substr(close + 1));
    return 0;
}

// One operated variable word of the variable part, under one operator text.
int add_operated_variable(const std::string& word, const std::string& op) {
    std::string own, name = word;
    size_t dot = word.rfind('.');
    if (dot != std::string::npos) {
        own = word.substr(0, dot);
        name = word.substr(dot + 1);
        if (own.size() >= TS_PREFIX_MAX) return err_tsop_too_long(own.c_str());
    }
    int v = var_lookup(name.c_str(), VAR_LOOKUP_FIND);
    if (v < 0) return -v;
    if (var_type_is_string(var_type(v))) {
        std::string s = std::string(var_name(v)) +
                        ":  may not use time-series operators on string variables\n";
        return print_error(s.c_str(), 109);
    }
    TsOps rec{};
    int rc = ts_parse_ops(&rec, (op + own).c_str());
    if (rc) return rc;
    if ((rc = add_element(v)) != 0) return rc;
    return ts_attach_ops(&rec, g_parsed.nvars - 1);
}

// An element carrying operators, read from the raw text of the line: it
// runs to a blank, "," or "[" outside parentheses, or to a ")" that closes
// a parenthesis opened before it.
int add_operated_element() {
    if (g_accept.tsops == 3) return err_report(ERR_NO_TSOPS);
    const char* start = g_tok.token_start;
    const char* p = start;
    int depth = 0;
    for (; *p; ++p) {
        char c = *p;
        if (depth == 0 && (c == ' ' || c == ',' || c == '[')) break;
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth == 0) break;
            --depth;
        }
    }
    if (depth != 0) return err_invalid("varlist");
    tok_set_input(p);
    std::string elem(start, p);
    std::string ops, vars;
    if (!split_operated(elem, &ops, &vars)) return err_invalid("varlist");
    if (ops.size() >= TS_PREFIX_MAX) return err_tsop_too_long(ops.c_str());
    std::vector<std::string> op_texts;
    int rc = expand_operator_list(ops, &op_texts);
    if (rc) return rc;
    std::vector<std::string> words;
    for (size_t i = 0; i < vars.size();) {
        while (i < vars.size() && vars[i] == ' ') ++i;
        size_t j = i;
        while (j < vars.size() && vars[j] != ' ') ++j;
        if (j > i) words.push_back(vars.substr(i, j - i));
        i = j;
    }
    if (words.empty()) return err_invalid("varlist");
    for (const std::string& w : words)
        for (const std::string& op : op_texts)
            if ((rc = add_operated_variable(w, op)) != 0) return rc;
    return 0;
}

int add_existing_element(const char* word) {
    if (*g_tok.cursor == '(' || std::strchr(word + 1, '.')) return add_operated_element();
    if (is(word, "_all")) return add_all_variables();
    char name[TOKEN_SIZE];
    tok_copy_bounded(name, word, sizeof name);
    if (is(tok_next(TOK_STD), "*")) return add_wildcard(name);
    tok_unget();
    return add_name_or_range(name);
}

// Under leftover text allowed, whether a word after the first element
// continues the varlist (the first is always read as a variable): _all,
// a wildcard, a name or abbreviation of a variable (an ambiguous one too,
// so that the lookup reports it), or an operated element where operators
// are allowed. The varlist ends without complaint at any other word.
bool continues_varlist(const char* word) {
    if (is(word, "_all")) return true;
    if (*g_tok.cursor == '(' || std::strchr(word + 1, '.')) return g_accept.tsops != 3;
    const char* next = g_tok.cursor;
    while (*next == ' ') ++next;
    if (*next == '*') return true;
    return var_check_name(word, 0) == 0 && var_index_abbrev(word) != 0;
}

int parse_existing(const char* t) {
    bool in_group = false;
    int rc = 0;
    while (!tok_is_reserved_or_bracket(t)) {
        if (var_parse_type(t) || is(t, "_skip")) return err_not_allowed(t);
        if (is(t, "(")) {
            if (in_group) return err_not_allowed(t);
            if (g_parsed.groups[g_parsed.ngroups] == 0)
                g_parsed.groups[g_parsed.ngroups] = g_parsed.nvars;
            in_group = true;
        } else if (is(t, ")")) {
            if (!in_group) return err_not_allowed(t);
            if (g_parsed.ngroups >= VARLIST_MAX_GROUPS) return err_report(ERR_SYNTAX);
            g_parsed.groups[++g_parsed.ngroups] = g_parsed.nvars;
            in_group = false;
        } else {
            char word[TOKEN_SIZE];
            tok_copy_bounded(word, t, sizeof word);
            if (g_accept.leftover && g_parsed.nvars > 0 && !continues_varlist(word)) break;
            if ((rc = add_existing_element(word)) != 0) return rc;
        }
        t = tok_next(TOK_STD);
    }
    if (in_group) return err_report(ERR_SYNTAX);
    g_parsed.groups[g_parsed.ngroups] = g_parsed.nvars;
    tok_unget();
    if (g_ts_nops) return ts_check_tsset();
    return 0;
}

// ------------------------------------------------ new variable names

int set_label(int from, int to, StorageType type) {
    char label[TOKEN_SIZE];
    tok_copy_bounded(label, tok_next(TOK_STD), sizeof label);
    if (var_type_is_string(type)) return err_report(ERR_LABEL_STRINGS);
    for (int v = from; v <= to; ++v) var_set_value_label(v, label);
    return 0;
}

int add_skip() {
    if (g_accept.skip == 0) return err_not_allowed("_skip");
    int n = 1;
    if (is(tok_next(TOK_STD), "(")) {
        if (tok_parse_int(tok_next(TOK_STD), &n) != 0 || n < 1) return err_report(ERR_SYNTAX);
        if (!is(tok_next(TOK_STD), ")")) return err_report(ERR_SYNTAX);
    } else {
        tok_unget();
    }
    for (int k = 0; k < n; ++k) {
        int rc = add_element(-1);
        if (rc) return rc;
    }
    return 0;
}

// x1-x5: the names stem + n after the first, up to the last number.
int add_numbered_range(const char* first, StorageType type) {
    size_t len = std::strlen(first), stem_len = len;
    while (stem_len > 0 && std::isdigit(static_cast<unsigned char>(first[stem_len - 1]))) --stem_len;
    if (stem_len == len) return err_report(ERR_SYNTAX);
    std::string stem(first, stem_len);
    const char* t = tok_next(TOK_STD);
    if (tok_is_reserved_or_bracket(t) || std::strncmp(t, stem.c_str(), stem_len) != 0)
        return err_report(ERR_SYNTAX);
    const char* digits = t + stem_len;
    for (const char* d = digits; *d; ++d)
        if (!std::isdigit(static_cast<unsigned char>(*d))) return err_report(ERR_SYNTAX);
    int from = 0, to = 0;
    if (tok_parse_int(first + stem_len, &from) != 0 || tok_parse_int(digits, &to) != 0)
        return err_report(ERR_SYNTAX);
    for (long long n = static_cast<long long>(from) + 1; n <= to; ++n) {
        std::string name = stem + std::to_string(n);
        int rc = var_add(name.c_str(), type);
        if (rc) return rc;
        if ((rc = add_element(g_ds.nvar)) != 0) return rc;
    }
    return 0;
}

int add_new_element(const char* word, StorageType type) {
    if (is(word, "_skip")) return add_skip();
    if (word[0] == '-') return err_report(ERR_SYNTAX);
    int rc = var_add(word, type);
    if (rc) return rc;
    int first = g_ds.nvar;
    if ((rc = add_element(first)) != 0) return rc;
    const char* t = tok_next(TOK_STD);
    if (is(t, "-")) {
        char name[TOKEN_SIZE];
        tok_copy_bounded(name, word, sizeof name);
        if ((rc = add_numbered_range(name, type)) != 0) return rc;
        t = tok_next(TOK_STD);
    }
    if (is(t, ":")) return set_label(first, g_ds.nvar, type);
    tok_unget();
    return 0;
}

int parse_new(const char* t) {
    const StorageType dflt = g_set.type;
    StorageType type = dflt;
    bool in_group = false;
    while (!tok_is_reserved_or_bracket(t)) {
        int rc = 0;
        StorageType typed = var_parse_type(t);
        if (is(t, "_all")) {
            return err_not_allowed(t);
        } else if (typed) {
            if (in_group) return err_not_allowed(t);
            type = typed;
            if (is(tok_next(TOK_STD), "(")) in_group = true;
            else tok_unget();
        } else if (is(t, ")")) {
            if (!in_group) return err_not_allowed(t);
            in_group = false;
            type = dflt;
        } else {
            char word[TOKEN_SIZE];
            tok_copy_bounded(word, t, sizeof word);
            if ((rc = add_new_element(word, type)) != 0) return rc;
            if (!in_group) type = dflt;
        }
        t = tok_next(TOK_STD);
    }
    if (in_group) return err_report(ERR_SYNTAX);
    tok_unget();
    return 0;
}

}  // namespace

void syn_varlist_reset() {
    g_parsed.nvars = 0;
    g_parsed.varlist_given = 0;
    g_parsed.ngroups = 0;
    std::memset(g_parsed.groups, 0, sizeof g_parsed.groups);
    g_ts_nops = 0;
}

int syn_parse_varlist() {
    syn_varlist_reset();
    const char* t = tok_next(TOK_STD);
    if (tok_is_reserved_or_bracket(t)) {
        // A command that takes no varlist gets no default list either, so
        // that it touches no variable. The default list is the whole
        // dataset, so a command that needs no typed list works on a full
        // variable table.
        if (g_accept.varlist_kind == 1 && g_accept.varlist != ACCEPT_NOT) {
            int rc = add_all_variables(MAX_VARS);
            if (rc) return rc;
        }
        if (g_accept.varlist == ACCEPT_REQUIRED) return err_required("varlist");
        tok_unget();
        return 0;
    }
    if (g_accept.varlist == ACCEPT_NOT) return err_not_allowed("varlist");
    g_parsed.varlist_given = 1;
    char first[TOKEN_SIZE];
    tok_copy_bounded(first, t, sizeof first);
    return g_accept.varlist_kind == 1 ? parse_existing(first) : parse_new(first);
}

// ------------------------------------------------ time-series operators

namespace {

int ts_error(int (*report)(const char*), const char* op) {
    if (g_var_internal_add) return 1;
    return report(op);
}

// Parses a prefix; a normalized one (written by ts_format_ops) may carry a
// D count above TS_MAX_DIFF, the sum of the typed ones.
int parse_ops(TsOps* rec, const char* text, bool normalized) {
    *rec = TsOps{};
    std::string op;
    for (const char* p = text; *p; ++p)
        if (*p != '.' && *p != ' ') op += *p;
    const char* p = op.c_str();
    long long lag = 0, diffs = 0;
    while (*p) {
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
        if (!std::strchr("LFDS", letter)) return ts_error(err_tsop_invalid, op.c_str());
        bool negative = *p == '-';
        if (negative) ++p;
        long long n = 1;
        if (std::isdigit(static_cast<unsigned char>(*p))) {
            double v = 0;
            while (std::isdigit(static_cast<unsigned char>(*p))) v = v * 10 + (*p++ - '0');
            if (negative) v = -v;
            if (v > 2147483647.0 || v < -2147483648.0) return ts_error(err_tsop_invalid, op.c_str());
            n = static_cast<long long>(v);
        } else if (negative) {
            return ts_error(err_tsop_invalid, op.c_str());
        }
        switch (letter) {
        case 'L': lag += n; break;
        case 'F': lag -= n; break;
        case 'D':
            if (n < 0) return ts_error(err_tsop_invalid, op.c_str());
            // Each D count is checked by itself (D10D11 is accepted); the
            // sum is bounded by what a prefix of legal length can carry.
            if (!normalized && n > TS_MAX_DIFF) return ts_error(err_tsop_diff_max, op.c_str());
            if (diffs + n > TS_MAX_DIFF_TOTAL) return ts_error(err_tsop_too_long, op.c_str());
            diffs += n;
            break;
        default: {
            if (n < 0) return ts_error(err_tsop_invalid, op.c_str());
            if (rec->nseas >= TS_MAX_SEASONAL) return ts_error(err_tsop_too_long, op.c_str());
            int k = rec->nseas++;
            while (k > 0 && rec->seas[k - 1] > n) {
                rec->seas[k] = rec->seas[k - 1];
                --k;
            }
            rec->seas[k] = static_cast<int32_t>(n);
            break;
        }
        }
        if (lag > 2147483647LL || lag < -2147483647LL || diffs > 2147483647LL)
            return ts_error(err_tsop_invalid, op.c_str());
    }
    rec->lag = static_cast<int32_t>(lag);
    rec->diffs = static_cast<int32_t>(diffs);
    const char* norm = ts_format_ops(rec, false);
    if (std::strlen(norm) >= TS_NORM_MAX) {
        std::string copy = norm;
        return ts_error(err_tsop_too_long, copy.c_str());
    }
    return 0;
}

}  // namespace

int ts_parse_ops(TsOps* rec, const char* text) { return parse_ops(rec, text, false); }

int ts_parse_normalized(TsOps* rec, const char* text) { return parse_ops(rec, text, true); }

const char* ts_format_ops(const TsOps* rec, bool with_dot) {
    static std::string text;
    text.clear();
    auto count = [](long long n) { return n > 1 ? std::to_string(n) : std::string(); };
    if (rec->lag > 0) text += "L" + count(rec->lag);
    else if (rec->lag < 0) text += "F" + count(-static_cast<long long>(rec->lag));
    if (rec->diffs > 0) text += "D" + count(rec->diffs);
    for (int k = 0; k < rec->nseas; ++k) text += "S" + count(rec->seas[k]);
    if (with_dot && !text.empty()) text += ".";
    return text.c_str();
}

namespace {

// The operator prefix and the name of an operated name, parsed.
int ts_split(TsOps* rec, std::string* name, const char* text) {
    std::string all = text;
    size_t dot = all.rfind('.');
    std::string prefix = dot == std::string::npos ? std::string() : all.substr(0, dot);
    *name = dot == std::string::npos ? all : all.substr(dot + 1);
    if (prefix.size() >= TS_PREFIX_MAX) return ts_error(err_tsop_too_long, prefix.c_str());
    return ts_parse_ops(rec, prefix.c_str());
}

}  // namespace

int ts_split_name(TsOps* rec, int* var, const char* text) {
    std::string name;
    int rc = ts_split(rec, &name, text);
    if (rc) return rc;
    int v = var_lookup(name.c_str(), VAR_LOOKUP_FIND);
    if (v < 0) return -v;
    *var = v;
    return 0;
}

int ts_split_text(char* ops, char* name, const char* text) {
    TsOps rec{};
    std::string n;
    int rc = ts_split(&rec, &n, text);
    if (rc) return rc;
    if ((rc = var_check_name(n.c_str(), 1)) != 0) return rc;
    tok_copy_bounded(ops, ts_format_ops(&rec, false), TS_NORM_MAX);
    tok_copy_bounded(name, n.c_str(), 9);
    return 0;
}

int ts_attach_ops(const TsOps* rec, int element) {
    VarElemOps& e = g_parsed.ops[element];
    e.base = g_parsed.vars[element];
    if (!rec || (rec->lag == 0 && rec->diffs == 0 && rec->nseas == 0)) {
        e.ops = 0;
        return 0;
    }
    int k = 0;
    while (k < g_ts_nops && std::memcmp(&g_ts_ops[k], rec, sizeof(TsOps)) != 0) ++k;
    if (k == g_ts_nops) {
        if (g_ts_nops >= TS_MAX_OPS) return print_error("too many time-series operators\n", 1000);
        // Unused seasonal entries are zero, so equal records compare equal.
        g_ts_ops[g_ts_nops] = TsOps{};
        g_ts_ops[g_ts_nops].lag = rec->lag;
        g_ts_ops[g_ts_nops].diffs = rec->diffs;
        g_ts_ops[g_ts_nops].nseas = rec->nseas;
        for (int s = 0; s < rec->nseas; ++s) g_ts_ops[g_ts_nops].seas[s] = rec->seas[s];
        ++g_ts_nops;
    }
    e.ops = k + 1;
    return 0;
}

const TsOps* ts_ops_of(int element) {
    int k = g_parsed.ops[element].ops;
    if (g_ts_nops == 0 || k < 1 || k > g_ts_nops) return nullptr;
    return &g_ts_ops[k - 1];
}

int ts_base_var(int element) {
    return g_parsed.ops[element].ops ? g_parsed.ops[element].base : g_parsed.vars[element];
}

const char* ts_element_name(int element) { return ts_op_var_name(ts_ops_of(element), ts_base_var(element)); }

int ts_check_tsset() {
    // The names are kept as characteristics of at most 18 characters.
    char tname[19], pname[19];
    dat_char_get("_dta", "_TStvar", tname, sizeof tname);
    if (!tname[0]) return print_error("time variable not set\n", 111);
    int tv = var_lookup(tname, VAR_LOOKUP_FIND);
    if (tv < 0) return -tv;
    dat_char_get("_dta", "_TSpanel", pname, sizeof pname);
    int pv = 0;
    if (pname[0]) {
        pv = var_lookup(pname, VAR_LOOKUP_FIND);
        if (pv < 0) return -pv;
    }
    const int16_t* key = g_ds.sort_key;
    bool sorted = pv ? key[0] == pv && key[1] == tv : key[0] == tv;
    if (!sorted) return err_report(ERR_NOT_SORTED);
    g_ts_timevar = tv;
    g_ts_panelvar = pv;
    return 0;
}

int syn_move_var(int a, int b) {
    if (dat_move_var(a, b)) return 1;
    for (int k = 0; k < g_parsed.nvars; ++k) {
        if (g_parsed.vars[k] > 0) g_parsed.vars[k] = dat_moved_number(g_parsed.vars[k], a, b);
        if (g_parsed.ops[k].base > 0) g_parsed.ops[k].base = dat_moved_number(g_parsed.ops[k].base, a, b);
    }
    return 0;
}

int syn_order_varlist() {
    // A variable listed again keeps its first place.
    std::vector<char> seen(static_cast<size_t>(g_ds.nvar) + 1, 0);
    int count = 0;
    for (int k = 0; k < g_parsed.nvars; ++k) {
        const int v = g_parsed.vars[k];
        if (v >= 1 && v <= g_ds.nvar) {
            if (seen[static_cast<size_t>(v)]) continue;
            seen[static_cast<size_t>(v)] = 1;
        }
        g_parsed.vars[count] = v;
        g_parsed.ops[count] = g_parsed.ops[k];
        ++count;
    }
    g_parsed.nvars = count;
    // One new layout rather than a move per variable; the list's entries
    // then name the same variables under their new numbers.
    std::vector<int> renumber;
    if (dat_order_vars(g_parsed.vars, count, &renumber)) return 1;
    auto renumbered = [&](int v) { return v >= 1 && v < static_cast<int>(renumber.size()) ? renumber[static_cast<size_t>(v)] : v; };
    for (int k = 0; k < g_parsed.nvars; ++k) {
        g_parsed.vars[k] = renumbered(g_parsed.vars[k]);
        g_parsed.ops[k].base = renumbered(g_parsed.ops[k].base);
    }
    return 0;
}
