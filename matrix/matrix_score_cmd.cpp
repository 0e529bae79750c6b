// matrix score: the linear combination of variables that a coefficient row vector's column names name.
#include <cstring>
#include <string>
#include <vector>

#include "data/changed.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "data/sort.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "estimation/est_terms.h"
#include "matrix/mat_family.h"
#include "matrix/mat_name_parse.h"
#include "matrix/matrix_cmd_internal.h"

namespace {

// An equation() text holds at most 8 characters.
constexpr int EQUATION_MAX = 8;

// What parse reads from the command line. A type of 0 means none was given, and equation keeps its
// initial text unless equation() is given.
struct ScoreRequest {
    StorageType type = 0;
    char newvar[TOKEN_SIZE] = {};
    char b[MATNAME_NAME + 1] = {};
    bool replace = false;
    bool has_missval = false;
    double missval = 0;
    char equation[EQUATION_MAX + 2] = "#1";
};

int parse(ScoreRequest* r) {
    // The first word may be a storage type or already the variable's name. In "double xb = b" it
    // is a type and xb is read next; in "xb = b" the type is 0, and the saved tokenizer is put
    // back so that xb is read again as the name.
    const Tokenizer saved = g_tok;
    const std::string first = tok_next(TOK_STD);
    r->type = var_parse_type(first.c_str());
    if (!r->type) g_tok = saved;
    tok_copy_bounded(r->newvar, tok_next(TOK_STD), sizeof r->newvar);
    if (int rc = var_check_name(r->newvar, 1)) return rc;
    if (int rc = tok_expect_char('=')) return rc;
    mat_current_type = OBJ_MATRIX;
    MatHandle h;
    if (int rc = mat_parse_name(r->b, &h)) return rc;
    syn_accept_options_only();
    // Set after syn_accept_options_only, so that if and in are accepted besides the options.
    g_accept.ifcond = ACCEPT_OPTIONAL;
    g_accept.in = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    char eq[TOKEN_SIZE];
    syn_opt_text("equation", 1, eq, sizeof eq, 1);
    if (*eq) {
        // Tested before the strcpy: 8 characters and the terminating null fit the field.
        if (std::strlen(eq) > EQUATION_MAX) return err_report(ERR_SYNTAX);
        std::strcpy(r->equation, eq);
    }
    r->has_missval = syn_opt_numbers("missval", 1, &r->missval, 1, 1) == 1;
    r->replace = syn_opt_find("replace", 7, false) != 0;
    return syn_opts_check();
}

// The new or replaced variable; 0 or a code after its message.
int target_var(const ScoreRequest& r, int* v) {
    // With replace the variable must exist and be numeric, and it keeps its storage type, so
    // naming one is an error.
    if (r.replace) {
        if (r.type) {
            OutStyleGuard style(STYLE_ERROR);
            out_text("May not set storage type of variable when using replace option\n");
            return 101;
        }
        const int found = var_find_exact(r.newvar);
        if (found <= 0) return err_name(3, r.newvar);
        // Variable numbers start at 1, the type array at 0.
        if (var_type_is_string(g_ds.type[found - 1])) return err_report(ERR_TYPE_MISMATCH);
        *v = found;
        return 0;
    }
    // Scores are numbers.
    if (var_type_is_string(r.type)) return err_report(ERR_TYPE_MISMATCH);
    const int check = var_lookup(r.newvar, VAR_LOOKUP_NEW);
    // A negative result is an error code with its sign turned.
    if (check < 0) return -check;
    // Without a type the default from the settings is used. The variable is added last, so its
    // number is the new g_ds.nvar.
    if (int rc = var_add(r.newvar, r.type ? r.type : g_set.type)) return rc;
    *v = g_ds.nvar;
    return 0;
}

// Stores the scores in v at the observations of the in-range that meet the
// if-condition (missing elsewhere for a new variable); 0, or the Break code.
int fill_scores(const ScoreRequest& r, const std::vector<double>& b, int first, const std::vector<LinTerm>& terms,
                int v) {
    // An interruption returns at once, with the observations before i already written.
    for (int i = 1; i <= g_ds.nobs; ++i) {
        if (int brk = sys_poll_step()) return brk;
        // The if-condition is evaluated only for observations inside the in-range.
        const bool in = i >= g_parsed.first && i <= g_parsed.last && exp_eval_if(i);
        if (!in) {
            // With replace, observations left out keep their old values.
            if (!r.replace) dat_put_num(v, i, MISSING);
            continue;
        }
        double s = 0;
        for (size_t j = 0; j < terms.size(); ++j) {
            double x = est_term_value(terms[j], i);
            if (is_missing(x)) {
                // One missing variable makes the whole score missing unless missval() gives a
                // number to use instead. With weights 2 and 1 and values 3 and missing, the score
                // is missing; with missval(0) it is 6.
                if (!r.has_missval) {
                    s = MISSING;
                    break;
                }
                x = r.missval;
            }
            // terms starts at the equation's first column while b holds the whole row, hence the
            // offset: with first = 3, term 1 takes b[4].
            s += b[static_cast<size_t>(first) + j] * x;
        }
        dat_put_num(v, i, s);
    }
    return 0;
}

}  // namespace

// Everything about the matrix and its terms is checked before target_var runs, so a bad matrix or
// name never leaves a new variable in the data.
int cmd_matrix_score() {
    ScoreRequest r;
    if (int rc = parse(&r)) return rc;
    char internal[MAT_INTERNAL_BUF];
    mat_internal_name(internal, r.b, 'm');
    MatHandle h;
    mat_current_type = OBJ_MATRIX;
    if (int rc = mat_fetch(internal, &h)) return rc;
    if (h.rows != 1) return err_report(ERR_CONFORMABILITY);
    if (h.cols > mat_matsize()) return err_report(ERR_MATSIZE);
    std::vector<double> b(static_cast<size_t>(h.cols));
    mat_read_row(&h, 0, b.data());
    HeapObject* stripe = mem_obj_find(r.b, mat_colnames_code(internal));
    // The range starts as the whole row, 0-based with last included, and mat_name_range sets it to
    // the columns of the requested equation.
    int first = 0, last = h.cols - 1;
    if (int rc = mat_name_range(&first, &last, r.equation, h.cols, stripe)) return rc;
    const MatStripe names = mat_read_stripe(internal, 2, h.cols);
    std::vector<LinTerm> terms;
    if (int rc = est_terms_from_names(names, first, last, &terms)) return rc;
    if (int rc = est_terms_check_ts(terms)) return rc;
    int v = 0;
    if (int rc = target_var(r, &v)) return rc;
    // rc is held back, not returned here: even an interrupted run may have changed values, so the
    // sort key recheck below has to come first.
    const int rc = fill_scores(r, b, first, terms, v);
    // A replaced variable may be one the data are sorted by.
    if (r.replace) dat_sort_key_recheck(g_parsed.first, g_parsed.last, v);
    if (rc) return rc;
    // Reached only when every observation has been gone through, so an interrupted run does not
    // commit a new variable.
    dat_mark_changed(v);
    dat_set_committed(g_ds.nvar);
    return 0;
}
