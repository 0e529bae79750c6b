// The _byobs command: a group of update and score statements run observation by observation.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/changed.h"
#include "data/data_cmds.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "data/sort.h"
#include "data/ts_values.h"
#include "data/variables.h"
#include "engine/char_class.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"
#include "estimation/est_results.h"
#include "matrix/mat_family.h"
#include "matrix/mat_name_parse.h"
#include "matrix/mat_store.h"

namespace {

// A group holds at most this many subcommands.
constexpr int MAX_SUBCOMMANDS = 128;
constexpr int RC_UNEXPECTED_EOF = 612;
constexpr int RC_CONFORMABILITY = 503;
constexpr int RC_TARGET_NOT_FOUND = 110;

// One column of a score: its coefficient, the variable (0 for _cons) and
// the operators read through, when it has any.
struct ScoreColumn {
    double b = 0;
    double missvec = MISSING;
    int var = 0;
    bool operated = false;
    TsOps ops{};
};

struct Subcommand {
    bool score = false;
    int target = 0;
    double missval = MISSING;
    bool has_cond = false;
    CompiledExpr cond;
    CompiledExpr expr;                // update
    std::vector<ScoreColumn> columns; // score
};

struct Group {
    std::vector<Subcommand> subs;
    std::vector<TsOps> distinct_ops;  // the operators of the score columns
};

int usage() {
    out_styled(STYLE_ERROR, "_byobs synax is:\nbyobs {\n    byobs_subcommand ...\n    ... \n}\n");
    return 198;
}

int error_text(const std::string& text, int rc) {
    out_styled(STYLE_ERROR, (text + "\n").c_str());
    return rc;
}

// ---------------------------------------------------------------- reading

// Reads lines after the current one up to one holding "}"; with keep, each
// is macro-expanded and added to the group's texts. 0 when the closing
// line was found (its rest after "}" in *closing), else the code: the end
// of input, a break, or the first expansion error (the lines are still
// read up to the "}").
int read_lines(std::string first, bool keep, std::vector<std::string>* lines,
               std::string* closing) {
    int rc = 0;
    std::string text = std::move(first);
    for (;;) {
        const size_t brace = text.find('}');
        if (keep && rc == 0) lines->push_back(text.substr(0, brace));
        if (brace != std::string::npos) {
            *closing = text.substr(brace + 1);
            return rc;
        }
        if (prog_next_command(1)) {
            if (g_interp.break_flag) return 1;
            return rc ? rc : keep ? err_report(RC_UNEXPECTED_EOF) : err_report(ERR_SYNTAX);
        }
        if (keep && rc == 0) rc = mac_expand_line();
        text = g_cmdbuf;
    }
}

// ---------------------------------------------------------------- parsing

// The target variable and the "=" after it.
int parse_target(int* target) {
    const int v = var_lookup(tok_next(TOK_STD), VAR_LOOKUP_FIND);
    if (v < 0) return RC_TARGET_NOT_FOUND;
    *target = v;
    if (!is(tok_next(TOK_STD), "=")) return err_report(ERR_SYNTAX);
    return 0;
}

// One option word(argument) at the cursor.
struct Option {
    std::string word;
    std::string arg;
    bool has_arg = false;
};

int read_option(Option* o) {
    const char* p = g_tok.cursor;
    while (*p == ' ') ++p;
    const char* w = p;
    while (*p && *p != ' ' && *p != '(' && *p != ',') ++p;
    o->word.assign(w, p);
    o->has_arg = *p == '(';
    if (o->has_arg) {
        const char* close = std::strchr(p, ')');
        if (!close) return err_required(")");
        o->arg.assign(p + 1, close);
        p = close + 1;
    }
    tok_set_input(p);
    return 0;
}

int option_invalid(const Option& o) { return error_text(o.word + (o.has_arg ? "() " : " ") + "invalid", 198); }

// Options of a score not shared with update.
struct ScoreOptions {
    std::string equation = "#1";
    std::string missvec;
};

// The subcommand's own if-condition and its options.
int parse_if_options(Subcommand* s, ScoreOptions* so) {
    for (;;) {
        const char* t = tok_next(TOK_STD);
        if (!*t) return 0;
        if (is(t, "if") && !s->has_cond) {
            if (int rc = exp_compile(&s->cond, EXP_KIND_NUMERIC, false, false)) return rc;
            s->has_cond = true;
            continue;
        }
        if (!is(t, ",")) return err_report(ERR_SYNTAX);
        break;
    }
    for (;;) {
        const char* p = g_tok.cursor;
        while (*p == ' ') ++p;
        if (!*p) return 0;
        Option o;
        if (int rc = read_option(&o)) return rc;
        if (o.word.empty()) return err_report(ERR_SYNTAX);
        const char* w = o.word.c_str();
        if (syn_abbrev_match(w, "missval", 7) && o.has_arg) {
            if (tok_parse_double(o.arg.c_str(), &s->missval) != 0) return option_invalid(o);
        } else if (so && syn_abbrev_match(w, "equation", 2) && o.has_arg) {
            while (!o.arg.empty() && o.arg.back() == ' ') o.arg.pop_back();
            while (!o.arg.empty() && o.arg.front() == ' ') o.arg.erase(0, 1);
            if (o.arg.empty() || o.arg.size() > MATNAME_EQ) return option_invalid(o);
            so->equation = o.arg;
        } else if (so && is(w, "missvec") && o.has_arg) {
            so->missvec = o.arg;
            while (!so->missvec.empty() && so->missvec.back() == ' ') so->missvec.pop_back();
            while (!so->missvec.empty() && so->missvec.front() == ' ') so->missvec.erase(0, 1);
        } else {
            return option_invalid(o);
        }
    }
}

int parse_update(Subcommand* s) {
    if (int rc = parse_target(&s->target)) return rc;
    if (int rc = exp_compile(&s->expr, EXP_KIND_NUMERIC, false, false)) return rc;
    return parse_if_options(s, nullptr);
}

// A matrix of the current matrix type (the current results' "_b" at the
// start of a command) or else a user matrix; 0 and its type, or 111 after
// the "not found" message.
int find_matrix(const char* name, MatHandle* h, int* type) {
    if (int rc = mat_find_checked(name, nullptr)) return rc;
    for (int t : {mat_current_type, static_cast<int>(OBJ_MATRIX)}) {
        {
            MatTypeGuard guard(t);
            mat_find(name, h);
        }
        if (h->obj) {
            *type = t;
            return 0;
        }
    }
    return err_name(5, name);
}

// The column names of a one-row matrix of the type: the coefficient names
// for the current results' "_b", else its own names.
MatStripe column_names(const char* name, int type, int cols) {
    if (type == OBJ_EST && is(name, "_b")) {
        MatStripe s = est_coef_stripe();
        if (static_cast<int>(s.size()) == cols) return s;
    }
    int count = 0;
    HeapObject* stripe = mem_obj_find(name, mat_colnames_code_of(type), &count);
    MatStripe out(static_cast<size_t>(cols));
    for (int i = 0; i < cols; ++i)
        mat_get_name(i < count ? stripe : nullptr, i, out[i].eq, out[i].ts, out[i].name);
    return out;
}

// The columns of the equation: the one named, or "#n" for the n-th run of
// equal equation names.
int equation_range(const MatStripe& names, const std::string& eq, int* first, int* last) {
    int wanted = 1;
    const bool by_number = eq[0] == '#';
    if (by_number && tok_parse_int(eq.c_str() + 1, &wanted) != 0) return err_report(ERR_SYNTAX);
    const int n = static_cast<int>(names.size());
    int seen = 0;
    for (int i = 0; i < n;) {
        int j = i;
        while (j + 1 < n && std::strcmp(names[j + 1].eq, names[i].eq) == 0) ++j;
        ++seen;
        if (by_number ? seen == wanted : eq == names[i].eq) {
            *first = i;
            *last = j;
            return 0;
        }
        i = j + 1;
    }
    return err_name(5, by_number ? ("equation " + std::to_string(wanted)).c_str() : eq.c_str());
}

// Registers an operator record among the group's distinct ones.
int register_ops(Group* g, const TsOps& rec) {
    for (const TsOps& r : g->distinct_ops)
        if (std::memcmp(&r, &rec, sizeof rec) == 0) return 0;
    if (static_cast<int>(g->distinct_ops.size()) >= TS_MAX_OPS)
        return error_text("too many time-series operators", 1000);
    g->distinct_ops.push_back(rec);
    return 0;
}

int parse_columns(Group* g, Subcommand* s, const MatStripe& names, int first, int last) {
    for (int j = first; j <= last; ++j) {
        ScoreColumn& c = s->columns[static_cast<size_t>(j - first)];
        if (is(names[j].name, "_cons")) continue;
        const int v = var_lookup(names[j].name, VAR_LOOKUP_FIND);
        if (v < 0) return -v;
        c.var = v;
        if (!names[j].ts[0]) continue;
        if (int rc = ts_parse_normalized(&c.ops, names[j].ts)) return rc;
        c.operated = c.ops.lag != 0 || c.ops.diffs != 0 || c.ops.nseas != 0;
        if (c.operated)
            if (int rc = register_ops(g, c.ops)) return rc;
    }
    return 0;
}

int parse_score(Group* g, Subcommand* s) {
    s->score = true;
    if (int rc = parse_target(&s->target)) return rc;
    char name[TOKEN_SIZE];
    tok_copy_bounded(name, tok_next(TOK_STD), sizeof name);
    MatHandle h;
    int type = 0;
    if (int rc = find_matrix(name, &h, &type)) return rc;
    if (h.rows != 1) return err_report(RC_CONFORMABILITY);
    ScoreOptions so;
    if (int rc = parse_if_options(s, &so)) return rc;
    const MatStripe names = column_names(name, type, h.cols);
    int first = 0, last = -1;
    if (int rc = equation_range(names, so.equation, &first, &last)) return rc;
    s->columns.resize(static_cast<size_t>(last - first + 1));
    // Nothing since the lookup allocated, so the handle still holds.
    for (int j = first; j <= last; ++j) s->columns[static_cast<size_t>(j - first)].b = mat_get_elem(&h, 0, j);
    if (!so.missvec.empty()) {
        MatHandle mv;
        int mv_type = 0;
        if (int rc = find_matrix(so.missvec.c_str(), &mv, &mv_type)) return rc;
        const int count = last - first + 1;
        if (mv.cols < count) return err_report(RC_CONFORMABILITY);
        if (mv.cols > count)
            out_styled(STYLE_INPUT, "note:  missvec() vector has more column elements than those being scored");
        for (int j = 0; j < count; ++j) s->columns[static_cast<size_t>(j)].missvec = mat_get_elem(&mv, 0, j);
    }
    return parse_columns(g, s, names, first, last);
}

// One line of the group: a subcommand, a comment or nothing.
int parse_line(Group* g, const std::string& line) {
    tok_set_input(line.c_str());
    const char* t = tok_next(TOK_STD);
    if (!*t || t[0] == '*') return 0;
    const bool update = syn_abbrev_match(t, "update", 1);
    if (!update && !syn_abbrev_match(t, "score", 1))
        return error_text("command not allowed in a byobs { ... } group", 198);
    if (static_cast<int>(g->subs.size()) >= MAX_SUBCOMMANDS)
        return error_text("too many commands in a byobs {...} group", 198);
    g->subs.emplace_back();
    return update ? parse_update(&g->subs.back()) : parse_score(g, &g->subs.back());
}

// The group's own if-condition and in-range, after its "}".
int parse_group_ifin(const std::string& closing) {
    tok_set_input(closing.c_str());
    g_accept.ifcond = ACCEPT_OPTIONAL;
    g_accept.in = ACCEPT_OPTIONAL;
    g_accept.leftover = 1;
    if (int rc = syn_parse_ifin()) return rc;
    const char* t = tok_next(TOK_STD);
    if (*t) return error_text(std::string(t) + " invalid", 198);
    return 0;
}

// ---------------------------------------------------------------- running

double score_value(const Subcommand& s, int obs) {
    double sum = 0;
    for (const ScoreColumn& c : s.columns) {
        if (c.var == 0) {
            sum += c.b;
            continue;
        }
        double x = c.operated ? ts_value_ops(&c.ops, c.var, obs) : dat_get_num(c.var, obs);
        if (is_missing(x)) x = is_missing(c.missvec) ? s.missval : c.missvec;
        if (is_missing(x)) return s.missval;
        sum += c.b * x;
    }
    return std::isfinite(sum) && !is_missing(sum) ? sum : s.missval;
}

int update_rows(Group* g) {
    for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
        if (int brk = sys_poll_step()) return brk;
        if (!exp_eval_if(i)) continue;
        for (Subcommand& s : g->subs) {
            if (!exp_eval_true(s.has_cond ? &s.cond : nullptr, i)) continue;
            double v = s.missval;
            if (s.score) {
                v = score_value(s, i);
            } else {
                v = exp_eval_num(&s.expr, i);
                if (is_missing(v)) v = s.missval;
            }
            dat_put_num(s.target, i, v);
        }
    }
    return 0;
}

int run_group(Group* g) {
    for (const Subcommand& s : g->subs) dat_mark_changed(s.target);
    const int rc = update_rows(g);
    // Also after a Break: the rows written so far lie in the range.
    for (const Subcommand& s : g->subs) dat_sort_key_recheck(g_parsed.first, g_parsed.last, s.target);
    return rc;
}

}  // namespace

int cmd__byobs(int) {
    // In a block that is not run, the group is only read past.
    if (!g_flags.executing) {
        const char* brace = std::strchr(g_cmdbuf, '{');
        if (!brace) return err_report(ERR_SYNTAX);
        std::string closing;
        return read_lines(brace + 1, false, nullptr, &closing);
    }
    if (!is(tok_next(TOK_STD), "{")) return usage();
    std::vector<std::string> lines;
    std::string closing;
    if (int rc = read_lines(g_tok.cursor, true, &lines, &closing)) return rc;
    // The group's condition is compiled first: the standard parser empties
    // the literal pools that the subcommands' expressions then share.
    if (int rc = parse_group_ifin(closing)) return rc;
    Group g;
    g.subs.reserve(MAX_SUBCOMMANDS);
    for (const std::string& line : lines)
        if (int rc = parse_line(&g, line)) return rc;
    if (!g.distinct_ops.empty())
        if (int rc = ts_check_tsset()) return rc;
    return run_group(&g);
}
