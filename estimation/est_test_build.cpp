// Building the rows (R | r) of linear hypotheses on the coefficients of the current results.
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "data/expr.h"
#include "data/expr_internal.h"
#include "data/variables.h"
#include "engine/char_class.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/format.h"
#include "engine/tokenizer.h"
#include "estimation/est_anova_record.h"
#include "estimation/est_results.h"
#include "estimation/est_test.h"
#include "matrix/mat_store.h"

namespace {

// One coefficient as hypotheses name it.
struct TestCoef {
    // Numbered from 0. Results with a single equation keep every coefficient in equation 0.
    int eq = 0;
    std::string eqname;
    std::string ts;
    std::string name;
};

// The coefficients of the current results in the order of "_b".
struct TestCoefs {
    EstClass cls = EST_CLASS_NONE;
    // Equals c.size() once load_coefs succeeds. It is also the index of the right-hand constant in
    // a Row, whose length is k + 1.
    int k = 0;
    int neq = 1;
    std::vector<TestCoef> c;
};

using Row = std::vector<double>;   // k coefficient slots, then r

int syntax() { return err_report(ERR_SYNTAX); }

std::string trim(std::string s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Gives the shape of "_b". Estimates without a "_b" count as 1 x 0, so callers see zero
// coefficients and no error; only when there are no estimates at all does it fail.
int results_dims(int* rows, int* cols) {
    MatTypeGuard est_type(OBJ_EST);
    MatHandle h;
    mat_find("_b", &h);
    est_type.restore();
    *rows = h.rows;
    *cols = h.cols;
    if (h.obj) return 0;
    // A fit whose every regressor was dropped posts no coefficient: its
    // results have none to test.
    if (est_kind_class() == EST_CLASS_NONE) return err_report(ERR_NO_ESTIMATES);
    *rows = 1;
    *cols = 0;
    return 0;
}

// Fills the list so that index i here is column i of every constraint row. The naming scheme
// depends on the class: cell names for anova, one shared stripe for multinomial results, a full
// stripe for the others.
int load_coefs(TestCoefs* out) {
    out->cls = est_kind_class();
    int rows = 0, cols = 0;
    if (int rc = results_dims(&rows, &cols)) return rc;
    if (out->cls == EST_CLASS_ANOVA) {
        // Anova coefficients are named by their cells, as a[2]*b[1].
        AnovaContext* ctx = new (std::nothrow) AnovaContext;
        if (!ctx) return ERR_WORK_ALLOC;
        // The outcome is kept in have so that ctx is deleted before any return that depends on it.
        const bool have = est_anova_load(ctx);
        HeapObject* vn = est_anova_names();
        for (int i = 0; have && i < cols; ++i) out->c.push_back({0, "", "", est_anova_col_name(ctx, i, vn)});
        delete ctx;
        if (!have || !vn) return err_report(ERR_NO_ESTIMATES);
        out->k = cols;
        // The limit is reached already at k equal to matsize, because a constraint row needs k + 1
        // columns.
        return out->k >= mat_matsize() ? err_report(ERR_MATSIZE) : 0;
    }
    const MatStripe names = est_coef_stripe();
    if (out->cls == EST_CLASS_MULTINOMIAL) {
        // Here "_b" has a row per equation and the stripe names the columns of one row, so the
        // same names serve each equation. The flat index is e * cols + j: with 3 columns, the
        // second coefficient of equation 1 is 1 * 3 + 1 = 4.
        if (static_cast<int>(names.size()) < cols) return err_report(ERR_NO_ESTIMATES);
        out->neq = rows;
        for (int e = 0; e < rows; ++e)
            for (int j = 0; j < cols; ++j)
                out->c.push_back({e, est_outcome_name(e), names[j].ts, names[j].name});
    } else {
        const int k = rows * cols;
        if (static_cast<int>(names.size()) < k) return err_report(ERR_NO_ESTIMATES);
        int eq = 0;
        for (int i = 0; i < k; ++i) {
            // A new equation starts wherever the name differs from the one before: a, a, b gives
            // 0, 0, 1. The columns of an equation must therefore be adjacent to share a number.
            if (i > 0 && std::strcmp(names[i].eq, names[i - 1].eq) != 0) ++eq;
            out->c.push_back({eq, names[i].eq, names[i].ts, names[i].name});
        }
        out->neq = eq + 1;
    }
    out->k = static_cast<int>(out->c.size());
    if (out->k >= mat_matsize()) return err_report(ERR_MATSIZE);
    return 0;
}

// The coefficient of an exact name (and prefix) in equation eq (-1: any);
// -1 when none.
int find_exact(const TestCoefs& cs, int eq, const std::string& ts, const std::string& name) {
    for (int i = 0; i < cs.k; ++i)
        if ((eq < 0 || cs.c[i].eq == eq) && cs.c[i].name == name && cs.c[i].ts == ts) return i;
    return -1;
}

// The equation a text names: "#k", an outcome label or value. 303 after
// its message when nothing matches.
int equation_index(const TestCoefs& cs, const std::string& text, int* eq) {
    const std::string t = trim(text);
    int e = est_outcome_index(t.c_str());
    if ((e < 0 || e == EST_BASE_OUTCOME) && cs.cls != EST_CLASS_MULTINOMIAL) {
        // Posted results name their equations by the column equations.
        for (int i = 0; i < cs.k && e < 0; ++i)
            if (cs.c[i].eqname == t) e = cs.c[i].eq;
    }
    // The base outcome is refused just like an unknown name, so a caller that gets 0 holds an
    // index below neq.
    if (e < 0 || e == EST_BASE_OUTCOME || e >= cs.neq) return err_eq_not_found(t.c_str());
    *eq = e;
    return 0;
}

// Adds the row that says coefficient col is 0, or that it equals coefficient neg_col. With k = 3,
// col 0 and neg_col 2 the row is 1, 0, -1 and then the constant 0.
void add_unit_row(std::vector<Row>* rows, int k, int col, int neg_col) {
    Row r(static_cast<size_t>(k + 1), 0.0);
    r[col] = 1;
    if (neg_col >= 0) r[neg_col] = -1;
    rows->push_back(std::move(r));
}

// ---------------------------------------------------------------- names

// One name token: its coefficient in equation eq (-1: every equation that
// holds it), unambiguous abbreviations allowed.
int name_rows(const TestCoefs& cs, std::string token, int eq, int eq2, std::vector<Row>* rows) {
    if (!token.empty() && token[0] == '[') {
        const size_t close = token.find(']');
        if (close == std::string::npos) return syntax();
        // With a pair of equations already given, a name may not bring an equation of its own.
        if (eq2 >= 0) return syntax();
        if (int rc = equation_index(cs, token.substr(1, close - 1), &eq)) return rc;
        token = token.substr(close + 1);
        if (token.empty()) return syntax();
    }
    std::string ts, name = token;
    // The split is at the last dot, so all that precedes it is the operator prefix: "L2D.x" gives
    // "L2D" and "x".
    const size_t dot = token.rfind('.');
    if (dot != std::string::npos) {
        ts = token.substr(0, dot);
        name = token.substr(dot + 1);
    }
    // Exact names first, then abbreviations of one coefficient name.
    std::vector<int> hits;
    for (int i = 0; i < cs.k; ++i)
        if ((eq < 0 || cs.c[i].eq == eq) && cs.c[i].ts == ts && cs.c[i].name == name) hits.push_back(i);
    if (hits.empty()) {
        std::string found;
        for (int i = 0; i < cs.k; ++i) {
            const TestCoef& c = cs.c[i];
            // The prefix must agree exactly; only the name may be shortened. One name held by
            // several equations is not ambiguous and gives a hit in each, while a second,
            // different name that also fits ends the search with an error.
            if ((eq >= 0 && c.eq != eq) || c.ts != ts || c.name.compare(0, name.size(), name) != 0) continue;
            if (!found.empty() && found != c.name) return err_name(4, token.c_str());
            found = c.name;
            hits.push_back(i);
        }
    }
    if (hits.empty()) return err_name(5, token.c_str());
    for (int col : hits) {
        int neg = -1;
        if (eq2 >= 0) {
            // The partner is looked up by the full name of the hit, not by the token, so an
            // abbreviation resolves to the same variable in both equations. A partner that is
            // absent is an error and is not taken as zero.
            neg = find_exact(cs, eq2, cs.c[col].ts, cs.c[col].name);
            if (neg < 0) return err_name(5, token.c_str());
        }
        add_unit_row(rows, cs.k, col, neg);
    }
    return 0;
}

// Every coefficient of equation eq but the constant, against eq2.
int equation_rows(const TestCoefs& cs, int eq, int eq2, std::vector<Row>* rows) {
    for (int i = 0; i < cs.k; ++i) {
        const TestCoef& c = cs.c[i];
        if ((cs.neq > 1 && c.eq != eq) || c.name == "_cons") continue;
        int neg = -1;
        if (eq2 >= 0) {
            neg = find_exact(cs, eq2, c.ts, c.name);
            if (neg < 0) return err_name(5, c.name.c_str());
        }
        add_unit_row(rows, cs.k, i, neg);
    }
    return 0;
}

// Splits at white space outside brackets, so "[a b]x y" gives "[a b]x" and "y". An unclosed
// bracket carries the word to the end of the text.
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i >= text.size()) break;
        size_t j = i;
        int depth = 0;
        while (j < text.size() && (depth > 0 || !std::isspace(static_cast<unsigned char>(text[j])))) {
            if (text[j] == '[') ++depth;
            else if (text[j] == ']') --depth;
            ++j;
        }
        out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

int names_form(const TestCoefs& cs, int form, const std::string& text, std::vector<Row>* rows) {
    if (form == TEST_NAMES) {
        for (const std::string& w : words(text))
            if (int rc = name_rows(cs, w, -1, -1, rows)) return rc;
        return 0;
    }
    // [eq], [eq1=eq2], with ": names" after them in forms 4 and 6.
    const size_t close = text.find(']');
    // The text arrives trimmed, and est_test_form gives the bracketed forms only after finding
    // both brackets. So "[" is at 0 and close is valid.
    const std::string inside = text.substr(1, close - 1);
    int eq = 0, eq2 = -1;
    const size_t eqsign = inside.find('=');
    if (form == TEST_EQ_PAIR || form == TEST_EQ_PAIR_NAMES) {
        if (eqsign == std::string::npos) return syntax();
        if (int rc = equation_index(cs, inside.substr(0, eqsign), &eq)) return rc;
        if (int rc = equation_index(cs, inside.substr(eqsign + 1), &eq2)) return rc;
    } else if (int rc = equation_index(cs, inside, &eq)) {
        return rc;
    }
    if (form == TEST_EQ || form == TEST_EQ_PAIR) return equation_rows(cs, eq, eq2, rows);
    std::string rest = trim(text.substr(close + 1));
    if (rest.empty() || rest[0] != ':') return syntax();
    rest = trim(rest.substr(1));
    for (std::string w : words(rest)) {
        // _b[x] and _coef[x] name x.
        for (const char* key : {"_b[", "_coef["}) {
            const size_t n = std::strlen(key);
            // For "_b[x]" n is 3 and the size 5, which leaves the 5 - 3 - 1 = 1 character "x".
            if (w.compare(0, n, key) == 0 && w.back() == ']') w = w.substr(n, w.size() - n - 1);
        }
        // The equations come from the bracket before the colon, so a name here may not carry its
        // own, nor an equals sign.
        if (w.empty() || w[0] == '[' || w.find('=') != std::string::npos) return syntax();
        if (int rc = name_rows(cs, w, eq, eq2, rows)) return rc;
    }
    return 0;
}

// ---------------------------------------------------------------- equations

// Walks compiled constraint code with a stack of linear forms.
int linear_form(const TestCoefs& cs, const CompiledExpr& obj, Row* out) {
    // Each stack entry is a form of k coefficient slots and a constant in slot k. With k = 2, 2 *
    // x1 + 3 runs as (0, 0, 2) and (1, 0, 0), multiplied to (2, 0, 0), then (0, 0, 3) is pushed
    // and added to give (2, 0, 3).
    const int k = cs.k;
    std::vector<Row> st;
    auto push = [&](int col, double c) {
        Row r(static_cast<size_t>(k + 1), 0.0);
        if (col >= 0) r[col] = 1;
        else r[k] = c;
        st.push_back(std::move(r));
    };
    auto is_const = [&](const Row& r) {
        for (int i = 0; i < k; ++i)
            if (r[i] != 0) return false;
        return true;
    };
    // In these classes a bare variable name does not single out a coefficient: anova names its
    // cells, and multinomial results repeat each name per equation. Only explicit coefficient
    // references are accepted.
    const bool names_by_ref = cs.cls == EST_CLASS_ANOVA || cs.cls == EST_CLASS_MULTINOMIAL;
    for (int pc = 0; pc <= obj.last;) {
        const int op = obj.code[pc++];
        // Taken before pc moves past the operands, as the cases below read them through arg.
        const uint16_t* arg = obj.code + pc;
        pc += exp_op_operands(op);
        switch (op) {
        case OP_LITERAL: push(-1, g_exp_numbers[arg[0] - 1]); break;
        case OP_COEF:
            // The reference's value follows as a literal: it is the form.
            if (arg[0] == EST_BASE_OUTCOME) push(-1, 0);
            else if (arg[0] < k) push(arg[0], 0);
            else return err_report(ERR_NOT_WITH_TEST);
            // Steps over that literal, opcode and operands. Left in, it would push a second form
            // and the final stack check would fail.
            pc += 1 + exp_op_operands(OP_LITERAL);
            break;
        case OP_NUMVAR: case OP_TSVAR: {
            if (names_by_ref) return syntax();
            const int v = op == OP_NUMVAR ? arg[0] : arg[1];
            const std::string ts = op == OP_TSVAR ? g_exp_texts + arg[0] : "";
            // Searches all equations and takes the first match in the order of "_b".
            const int col = find_exact(cs, -1, ts, var_name(v));
            if (col < 0) {
                const std::string shown = ts.empty() ? var_name(v) : ts + "." + var_name(v);
                return err_name(5, shown.c_str());
            }
            push(col, 0);
            break;
        }
        case OP_CONS: {
            if (names_by_ref) return syntax();
            const int col = find_exact(cs, -1, "", "_cons");
            if (col < 0) return err_name(5, "_cons");
            push(col, 0);
            break;
        }
        case OP_NEG:
            for (double& v : st.back()) v = -v;
            break;
        case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: {
            // The right operand is on top. It must be moved out and popped before a is bound, so
            // that a refers to the left operand, which then receives the result in place.
            Row b = std::move(st.back());
            st.pop_back();
            Row& a = st.back();
            if (op == OP_ADD || op == OP_SUB) {
                for (int i = 0; i <= k; ++i) a[i] += op == OP_ADD ? b[i] : -b[i];
            } else if (op == OP_MUL) {
                if (is_const(b)) {
                    for (double& v : a) v *= b[k];
                } else if (is_const(a)) {
                    // Copied first, because the next line overwrites a with b.
                    const double c = a[k];
                    a = std::move(b);
                    for (double& v : a) v *= c;
                } else {
                    return err_report(ERR_NOT_WITH_TEST);
                }
            } else {
                // Only a nonzero constant may divide; a coefficient in the divisor would make the
                // form nonlinear.
                if (!is_const(b) || b[k] == 0) return err_report(ERR_NOT_WITH_TEST);
                for (double& v : a) v /= b[k];
            }
            break;
        }
        default:
            return err_report(ERR_NOT_WITH_TEST);
        }
    }
    // A complete expression reduces to exactly one form.
    if (st.size() != 1) return err_report(ERR_NOT_WITH_TEST);
    *out = std::move(st.back());
    return 0;
}

// Compiles one side of an equation in constraint mode.
int compile_side(const std::string& text, CompiledExpr* obj) {
    if (trim(text).empty()) return syntax();
    // The tokenizer state is global and belongs to the command being parsed. It is put back after
    // success and failure alike.
    const Tokenizer saved = g_tok;
    tok_set_input(text.c_str());
    int rc = exp_compile_constraint(obj, EXP_KIND_NUMERIC, false, false);
    if (!rc && *tok_next(TOK_STD)) rc = syntax();
    g_tok = saved;
    return rc;
}

int equation_form(const TestCoefs& cs, const std::string& text, std::vector<Row>* rows) {
    const size_t eqsign = text.find('=');
    CompiledExpr left, right;
    // Reset once for both sides: literals are indexes into the shared g_exp_numbers, and the left
    // side is walked only after the right has been compiled.
    exp_literals_reset();
    if (int rc = compile_side(text.substr(0, eqsign), &left)) return rc;
    if (int rc = compile_side(text.substr(eqsign + 1), &right)) return rc;
    Row a, b;
    if (int rc = linear_form(cs, left, &a)) return rc;
    if (int rc = linear_form(cs, right, &b)) return rc;
    // a(b) + ca = b(b) + cb reads (a - b) b = cb - ca.
    Row r(static_cast<size_t>(cs.k + 1), 0.0);
    // For example x1 + 2 = 2 * x2 + 5 gives the slots 1 and -2 and the constant 5 - 2 = 3.
    for (int i = 0; i < cs.k; ++i) r[i] = a[i] - b[i];
    r[cs.k] = b[cs.k] - a[cs.k];
    rows->push_back(std::move(r));
    return 0;
}

// ---------------------------------------------------------------- storing

int load_rows(const char* target, int k, std::vector<Row>* rows) {
    MatHandle h;
    mat_find(target, &h);
    if (!h.obj) return 0;
    // Rows of another width do not fit the current coefficients. They count as no earlier rows,
    // not as an error.
    if (h.cols != k + 1) return 0;
    if (h.rows >= mat_matsize()) return err_report(ERR_MATSIZE);
    for (int i = 0; i < h.rows; ++i) {
        Row r(static_cast<size_t>(k + 1));
        mat_read_row(&h, i, r.data());
        rows->push_back(std::move(r));
    }
    return 0;
}

int store_rows(const char* target, int k, const std::vector<Row>& rows) {
    const int q = static_cast<int>(rows.size());
    if (q >= mat_matsize() || k + 1 > mat_matsize()) return err_report(ERR_MATSIZE);
    std::vector<double> flat;
    flat.reserve(static_cast<size_t>(q) * (k + 1));
    for (const Row& r : rows) flat.insert(flat.end(), r.begin(), r.end());
    // The old matrix goes before the new one is stored under its name. The rows are already copied
    // into flat, and the caller must have the estimation type current and at least one row, since
    // the last row index passed is q - 1.
    mem_obj_free_named(target, mat_current_type);
    HeapObject* o = mat_store_strided(target, MAT_FULL, flat.data(), k + 1, 0, q - 1, 0, k);
    return o ? 0 : ERR_HEAP_FULL;
}

// The label of a coefficient in a shown row.
std::string coef_label(const TestCoefs& cs, int i) {
    const TestCoef& c = cs.c[i];
    std::string s;
    // The equation is always shown for multinomial results; elsewhere it appears only when it has
    // a name, as in "[eq]L.x".
    if (cs.cls == EST_CLASS_MULTINOMIAL) return "[" + c.eqname + "]" + c.name;
    if (!c.eqname.empty()) s = "[" + c.eqname + "]";
    if (!c.ts.empty()) s += c.ts + ".";
    return s + c.name;
}

std::string g_text(double v) {
    const char* s = out_format_num("%9.1g", v);
    while (*s == ' ') ++s;
    return s;
}

}  // namespace

int est_test_form(char* text) {
    // Overwrites in place, so the length is unchanged and "x1 == 3" becomes "x1 =  3". The text
    // must be writable.
    for (char* p = std::strstr(text, "=="); p; p = std::strstr(p, "==")) p[1] = ' ';
    const char* p = text;
    while (*p == ' ') ++p;
    if (!*p || *p == ',') return TEST_NOTHING;
    if (*p != '[') return std::strchr(p, '=') ? TEST_EQUATION : TEST_NAMES;
    const char* close = std::strchr(p, ']');
    if (!close) return TEST_INVALID;
    bool pair = false;
    for (const char* q = p; q < close; ++q) pair = pair || *q == '=';
    const char* rest = close + 1;
    // An equals sign after the bracket decides first, so "[1]x = [2]x" is an equation even though
    // it starts like an equation list. One inside the bracket only marks a pair.
    if (std::strchr(rest, '=')) return TEST_EQUATION;
    while (*rest == ' ') ++rest;
    if (*rest == ':') return pair ? TEST_EQ_PAIR_NAMES : TEST_EQ_NAMES;
    if (!*rest || *rest == ',') return pair ? TEST_EQ_PAIR : TEST_EQ;
    // Other text after the bracket makes "[2]x" a name with its equation, whereas a pair needs the
    // colon before its names.
    return pair ? TEST_INVALID : TEST_NAMES;
}

int est_test_build(const EstTestRequest& req, const char* text) {
    std::string hyp = text;
    const int form = est_test_form(hyp.data());
    if (form == TEST_INVALID) return syntax();
    // Held for the whole build, as loading and storing the rows both work on the current matrix
    // type.
    MatTypeGuard est_type(OBJ_EST);
    TestCoefs cs;
    if (int rc = load_coefs(&cs)) return rc;
    std::vector<Row> rows;
    if (req.accumulate || form == TEST_NOTHING)
        if (int rc = load_rows(req.target, cs.k, &rows)) return rc;
    // Marks where the new rows begin. When the text adds none, as with form 7, the stored matrix
    // is left as it is and only shown.
    const size_t before = rows.size();
    hyp = trim(hyp);
    if (form == TEST_EQUATION) {
        if (int rc = equation_form(cs, hyp, &rows)) return rc;
    } else if (form != TEST_NOTHING) {
        if (int rc = names_form(cs, form, hyp, &rows)) return rc;
    }
    // Reached when there are no earlier rows to use, and also when an equation holds nothing but
    // its constant.
    if (rows.empty()) return err_report(ERR_NO_TEST);
    if (rows.size() > before)
        if (int rc = store_rows(req.target, cs.k, rows)) return rc;
    return req.display ? est_test_show(req.target) : 0;
}

int est_test_show(const char* target) {
    MatTypeGuard est_type(OBJ_EST);
    TestCoefs cs;
    int rc = load_coefs(&cs);
    std::vector<Row> rows;
    if (!rc) rc = load_rows(target, cs.k, &rows);
    // Restored before the error check, so the type is put back on both paths and before any
    // output.
    est_type.restore();
    if (rc) return rc;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        out_newline();
        out_styled_printf(STYLE_TEXT, " (%2d) ", static_cast<int>(i) + 1);
        OutStyleGuard style(STYLE_RESULT);
        bool first = true;
        for (int j = 0; j < cs.k; ++j) {
            if (r[j] == 0) continue;
            // A minus is printed even for the first term, a plus only between terms, and a
            // multiplier of 1 is left out. Slots 1 and -2 with constant 3 read as x1 - 2.0 x2 =
            // 3.0.
            if (r[j] < 0) out_text("-");
            else if (!first) out_text("+");
            const double m = r[j] < 0 ? -r[j] : r[j];
            if (m != 1) out_text((" " + g_text(m)).c_str());
            out_text((" " + coef_label(cs, j) + " ").c_str());
            first = false;
        }
        out_text(("= " + g_text(r[cs.k])).c_str());
        if (int b = sys_poll_step()) return b;
    }
    out_newline();
    out_flush();
    return g_interp.break_flag ? 1 : 0;
}
