// mleval, mlsum, mlvecsum and mlmatsum: the per-observation work of likelihood evaluators written as programs.
//
// The model is described by the global macros ML_n, ML_samp, ML_w, ML_wtyp
// and, per equation k, ML_fp<k>, ML_lp<k>, ML_xo<k>, ML_xe<k>, ML_ip<k>,
// ML_x<k> and ML_xc<k>, which the likelihood driver sets.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/changed.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "data/num_sums.h"
#include "data/numeric.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/small_cmds.h"
#include "engine/tokenizer.h"
#include "estimation/est_terms.h"
#include "estimation/estimation_cmds.h"
#include "matrix/mat_family.h"
#include "matrix/mat_outputs.h"

namespace {

// Equation numbers are written in at most three digits.
constexpr int ML_EQ_MAX = 999;

// The model as the macros describe it.
struct MlModel {
    // Zero until read_equation_count fills it; cmd_mlsum leaves it so, having no equation to
    // check.
    int n_eq = 0;
    int samp = 0;       // byte variable: nonzero in the sample
    int weight = 0;     // 0 none
    bool wtyp = false;  // weights that need sums over the whole sample
};

// With eq above 0 the number is appended, so ("ML_fp", 2) looks up ML_fp2. An undefined macro
// reads as the empty string, the same as an empty one; callers that must tell them apart ask
// macro_defined first.
std::string macro(const char* name, int eq = 0) {
    char full[32];
    if (eq > 0) std::snprintf(full, sizeof full, "%s%d", name, eq);
    else std::snprintf(full, sizeof full, "%s", name);
    const char* v = mac_value_ptr(full);
    return v ? std::string(v) : std::string();
}

bool macro_defined(const char* name, int eq = 0) {
    char full[32];
    if (eq > 0) std::snprintf(full, sizeof full, "%s%d", name, eq);
    else std::snprintf(full, sizeof full, "%s", name);
    return mac_value_ptr(full) != nullptr;
}

// Hands code straight back, so a caller can print and leave in one return statement.
int error_text(const std::string& text, int code) {
    OutStyleGuard style(STYLE_ERROR);
    out_text(text.c_str());
    return code;
}

// The variable a macro names; its lookup's code on failure.
int macro_var(const std::string& text, int* v) {
    // A failed lookup comes back as a negative code; it is negated for the caller, and *v keeps
    // its old value.
    const int found = var_lookup(text.c_str(), VAR_LOOKUP_FIND);
    if (found < 0) return -found;
    *v = found;
    return 0;
}

// The count is not range-checked here: zero or a negative one makes check_equation refuse every
// equation number.
int read_equation_count(MlModel* m) {
    if (!macro_defined("ML_n")) return err_report(ERR_ML_MODEL);
    int n = 0;
    if (tok_parse_int(macro("ML_n").c_str(), &n) != 0) return err_report(ERR_ML_MODEL_INVALID);
    m->n_eq = n;
    return 0;
}

int read_sample(MlModel* m) {
    if (!macro_defined("ML_samp")) return err_report(ERR_ML_MODEL);
    if (int rc = macro_var(macro("ML_samp"), &m->samp)) return rc;
    // in_sample reads this variable with dat_get_byte, so any other storage type is refused here,
    // before the observation loops.
    if (var_type(m->samp) != ST_BYTE) return error_text("type mismatch\n", 305);
    return 0;
}

// Only the presence of ML_wtyp counts, its text is not read. Without ML_w the weight stays 0 and
// weight_at then gives 1 for each observation.
int read_weight(MlModel* m) {
    m->wtyp = macro_defined("ML_wtyp");
    if (!macro_defined("ML_w")) return 0;
    return macro_var(macro("ML_w"), &m->weight);
}

// Must follow read_equation_count, as m.n_eq is the upper bound. The limit of three digits also
// keeps the numbered macro names well inside the 32-byte buffers of macro and macro_defined.
int check_equation(const MlModel& m, int eq) {
    if (eq < 1 || eq > m.n_eq || eq > ML_EQ_MAX) {
        char text[64];
        std::snprintf(text, sizeof text, "equation %d out of range\n", eq);
        return error_text(text, 198);
    }
    return 0;
}

bool in_sample(const MlModel& m, int obs) { return dat_get_byte(m.samp, obs) != 0; }

// The weight may itself be missing; callers test the result before they use it.
double weight_at(const MlModel& m, int obs) { return m.weight ? dat_get_num(m.weight, obs) : 1; }

// The equation's terms from ML_x<k>, with the constant last unless
// ML_xc<k> is defined. 102 for an empty list, 908 beyond matsize.
int equation_terms(int eq, std::vector<LinTerm>* terms) {
    if (int rc = est_terms_from_text(macro("ML_x", eq).c_str(), terms)) return rc;
    // Added before the emptiness test, so the constant counts as a term. Being last, it also gets
    // the last column of the sums.
    if (!macro_defined("ML_xc", eq)) terms->push_back(LinTerm{});
    if (terms->empty()) return err_report(ERR_TOO_FEW_VARS);
    if (static_cast<int>(terms->size()) >= mat_matsize()) return err_report(ERR_MATSIZE);
    return est_terms_check_ts(*terms);
}

// Keeps the order of the terms, so that label j belongs to accumulator column j.
MatStripe term_stripe(const std::vector<LinTerm>& terms) {
    MatStripe out;
    for (const LinTerm& t : terms) out.push_back(est_term_name(t));
    return out;
}

// eq(#): the option as an integer (default 1); 198 for anything else.
int equation_option(const char* name, int minimum, int* eq1, int* eq2) {
    char text[TOKEN_SIZE];
    syn_opt_text(name, minimum, text, sizeof text, 0);
    *eq1 = 1;
    // A second equation of 0 means none was given; cmd_mlmatsum then takes the first one for both.
    if (eq2) *eq2 = 0;
    if (!*text) return 0;
    std::string s = text;
    const size_t comma = s.find(',');
    // Without a comma the position is npos and substr takes the whole text. "2,3" splits into 2
    // and 3.
    const std::string a = s.substr(0, comma);
    if (tok_parse_int(a.c_str(), eq1) != 0) return err_report(ERR_SYNTAX);
    if (comma != std::string::npos) {
        // Callers that take a single equation pass a null eq2, which makes a comma a syntax error
        // for them.
        if (!eq2) return err_report(ERR_SYNTAX);
        if (tok_parse_int(s.substr(comma + 1).c_str(), eq2) != 0) return err_report(ERR_SYNTAX);
    }
    return 0;
}

// A name token that must be a valid name.
int read_name(char* out, int size) {
    tok_copy_bounded(out, tok_next(TOK_STD), size);
    return var_check_name(out, 1);
}

// Stores a matrix of the user family, replacing one of that name only once
// the new one is whole.
int store_user(const char* name, int kind, std::vector<double>& a, int stride, int rows, int cols,
               const MatStripe& rn, const MatStripe& cn) {
    MatOutputs outs;
    int rc = 0;
    char internal[MAT_INTERNAL_BUF];
    mat_internal_name(internal, outs.stage(name, false, &rc), 'm');
    MatTypeGuard type;
    if ((rc = mat_store_named(internal, kind, a.data(), stride, rows, cols, rn, cn)) != 0) return rc;
    return outs.commit();
}

// ---------------------------------------------------------------- mleval

// The offset (ML_xo<k>) or exposure (ML_xe<k>) variable of an equation.
int offset_vars(int eq, int* offset, int* exposure) {
    *offset = *exposure = 0;
    // The offset is looked for first: when both macros are defined the exposure stays 0 and is
    // ignored.
    if (macro_defined("ML_xo", eq)) return macro_var(macro("ML_xo", eq), offset);
    if (macro_defined("ML_xe", eq)) return macro_var(macro("ML_xe", eq), exposure);
    return 0;
}

int positions(int eq, int cols, int* first, int* last) {
    if (!macro_defined("ML_fp", eq) || !macro_defined("ML_lp", eq)) return err_report(ERR_ML_MODEL);
    if (tok_parse_int(macro("ML_fp", eq).c_str(), first) != 0 ||
        tok_parse_int(macro("ML_lp", eq).c_str(), last) != 0)
        return err_report(ERR_ML_MODEL);
    // Positions count from 1 and include both ends. This test is what keeps the later reads of the
    // coefficient vector within its columns: with 5 columns, 4 and 5 are accepted and lead to b[3]
    // and b[4].
    if (!(1 <= *first && *first <= *last && *last <= cols)) return err_report(ERR_ML_MODEL);
    return 0;
}

int mleval_scalar(const char* newvar, int eq, const std::vector<double>& b, int first) {
    char text[96];
    // Only the first character is compared. An undefined or empty ML_ip<k> compares unequal and so
    // is refused as not constant.
    if (macro("ML_ip", eq).compare(0, 1, "1") != 0) {
        std::snprintf(text, sizeof text, "mleval, scalar: eq(%d) not constant\n", eq);
        return error_text(text, 198);
    }
    // An offset or exposure differs from observation to observation, so the index could not be
    // held in one scalar.
    if (macro_defined("ML_xo", eq) || macro_defined("ML_xe", eq)) {
        std::snprintf(text, sizeof text, "mleval, scalar: eq(%d) may not have offset\n", eq);
        return error_text(text, 198);
    }
    return exp_scalar_set(newvar, b[static_cast<size_t>(first - 1)]);
}

}  // namespace

// Computes one equation's linear index, coefficients times terms plus offset or log exposure, into
// a new double variable, or with scalar copies a lone coefficient to a scalar. The model, vector
// and terms are checked before the variable is added, so those errors leave no new variable
// behind.
int cmd_mleval(int) {
    char newvar[TOKEN_SIZE], vec[TOKEN_SIZE];
    if (int rc = read_name(newvar, sizeof newvar)) return rc;
    if (int rc = tok_expect_char('=')) return rc;
    if (int rc = read_name(vec, sizeof vec)) return rc;
    syn_accept_options_only();
    if (int rc = syn_parse_std()) return rc;
    int eq = 1;
    if (int rc = equation_option("equation", 2, &eq, nullptr)) return rc;
    const bool scalar = syn_opt_present("scalar", 3, 0) == 1;
    if (int rc = syn_opts_check()) return rc;

    MlModel m;
    if (int rc = read_equation_count(&m)) return rc;
    if (int rc = check_equation(m, eq)) return rc;
    char internal[MAT_INTERNAL_BUF];
    mat_internal_name(internal, vec, 'm');
    // The restriction to matrices serves this one lookup and is lifted before any of the returns
    // below.
    MatTypeGuard user_type(OBJ_MATRIX);
    MatHandle h;
    mat_find(vec, &h);
    user_type.restore();
    if (!h.obj) return error_text(std::string("vector ") + vec + " not found\n", 111);
    if (h.cols > mat_matsize()) return err_report(ERR_MATSIZE);
    std::vector<double> b(static_cast<size_t>(h.rows) * h.cols);
    mat_read_all(&h, b.data());
    int first = 0, last = 0;
    if (int rc = positions(eq, h.cols, &first, &last)) return rc;
    // Leaves before the sample is read, so the scalar form works without ML_samp.
    if (scalar) return mleval_scalar(newvar, eq, b, first);

    int offset = 0, exposure = 0;
    if (int rc = offset_vars(eq, &offset, &exposure)) return rc;
    if (int rc = read_sample(&m)) return rc;
    // The terms come from the vector's own column names, not from ML_x<k>, so each coefficient is
    // paired with the term its column is named for. With positions 4 to 5, names 3 and 4 (from 0)
    // go with coef[0] = b[3] and coef[1] = b[4].
    const MatStripe names = mat_read_stripe(internal, 2, h.cols);
    std::vector<LinTerm> terms;
    if (int rc = est_terms_from_names(names, first - 1, last - 1, &terms)) return rc;
    if (int rc = est_terms_check_ts(terms)) return rc;
    const int check = var_lookup(newvar, VAR_LOOKUP_NEW);
    if (check < 0) return -check;
    if (int rc = var_add(newvar, ST_DOUBLE)) return rc;
    // The variable just added is the last one, so the count is its number.
    const int v = g_ds.nvar;
    const double* coef = b.data() + first - 1;
    for (int i = 1; i <= g_ds.nobs; ++i) {
        // Break returns before dat_set_committed, so a partly filled variable is not committed.
        if (sys_poll_step()) return 1;
        // Observations outside the sample keep this value and are stored as missing.
        double xb = MISSING;
        if (in_sample(m, i)) {
            xb = 0;
            for (size_t j = 0; j < terms.size(); ++j) {
                const double x = est_term_value(terms[j], i);
                // One missing term makes the whole index missing, whatever its coefficient, even
                // 0.
                if (is_missing(x)) {
                    xb = MISSING;
                    break;
                }
                xb += coef[j] * x;
            }
            if (!is_missing(xb) && offset) {
                const double o = dat_get_num(offset, i);
                xb = is_missing(o) ? MISSING : xb + o;
            } else if (!is_missing(xb) && exposure) {
                // Exposure enters by its logarithm: an exposure of 1 adds 0. The test for missing
                // comes after the log, so it covers a log that cannot be taken as well as a
                // missing exposure.
                const double e = num_ln_m(dat_get_num(exposure, i));
                xb = is_missing(e) ? MISSING : xb + e;
            }
        }
        dat_put_num(v, i, xb);
    }
    dat_mark_changed(v);
    dat_set_committed(g_ds.nvar);
    return 0;
}

// Sums an expression over the estimation sample into a scalar. Weights apply only when the weight
// option is given, unlike in cmd_mlvecsum and cmd_mlmatsum, which use ML_w whenever it is defined.
int cmd_mlsum(int) {
    char name[TOKEN_SIZE];
    if (int rc = read_name(name, sizeof name)) return rc;
    // These settings must stand before syn_parse_std, which parses by them. An in range is refused
    // because ML_samp decides the observations.
    g_accept.varlist = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.exp = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    const bool weighted = syn_opt_present("weight", 3, 1) == 1;
    if (int rc = syn_opts_check()) return rc;
    MlModel m;
    if (int rc = read_sample(&m)) return rc;
    if (weighted)
        if (int rc = read_weight(&m)) return rc;
    // Weights of this kind depend on the whole sample, so an if that drops even one sample
    // observation is an error, found before any summing. An if that excludes only observations
    // outside the sample passes.
    if (weighted && g_parsed.if_given && m.wtyp)
        for (int i = 1; i <= g_ds.nobs; ++i)
            if (in_sample(m, i) && !exp_eval_if(i))
                return error_text("mlsum must be over entire estimation sample when weights\n"
                                  "are specified\n", 499);
    NumLongSum sum;
    ExpWalk walk(1, g_ds.nobs, true);
    for (int i = 1; i <= g_ds.nobs; ++i) {
        if (sys_poll_step()) return 1;
        if (!in_sample(m, i)) continue;
        double v = 0;
        // A false return leaves the observation out of the sum without making the result missing.
        if (!walk.next(i, &v)) continue;
        const double w = weighted ? weight_at(m, i) : 1;
        // One missing value or weight settles the result: the scalar is set to missing at once and
        // the command still succeeds unless setting it fails.
        if (is_missing(v) || is_missing(w)) return exp_scalar_set(name, MISSING);
        sum.add(v * w);
    }
    const double total = sum.total();
    // A sum that overflowed to infinity, or became not a number, is stored as missing.
    return exp_scalar_set(name, std::isfinite(total) ? total : MISSING);
}

// Forms the row vector of sums of g w x[j], one column per term of the equation, as a gradient
// needs. The scalar called name is touched only when an observation had to be skipped for a
// missing value; otherwise it keeps what the caller put there.
int cmd_mlvecsum(int) {
    char name[TOKEN_SIZE], vec[TOKEN_SIZE];
    if (int rc = read_name(name, sizeof name)) return rc;
    if (int rc = read_name(vec, sizeof vec)) return rc;
    g_accept.varlist = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.exp = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    int eq = 1;
    if (int rc = equation_option("equation", 2, &eq, nullptr)) return rc;
    if (int rc = syn_opts_check()) return rc;
    MlModel m;
    if (int rc = read_equation_count(&m)) return rc;
    if (int rc = check_equation(m, eq)) return rc;
    if (int rc = read_sample(&m)) return rc;
    if (int rc = read_weight(&m)) return rc;
    std::vector<LinTerm> terms;
    if (int rc = equation_terms(eq, &terms)) return rc;
    const size_t p = terms.size();
    std::vector<double> acc(p, 0.0), x(p);
    bool skipped = false;
    ExpWalk walk(1, g_ds.nobs, true);
    for (int i = 1; i <= g_ds.nobs; ++i) {
        if (sys_poll_step()) return 1;
        if (!in_sample(m, i)) continue;
        double g = 0;
        if (!walk.next(i, &g)) continue;
        const double w = weight_at(m, i);
        bool missing = is_missing(g) || is_missing(w);
        // Reads and tests in one step and stops at the first missing term. The rest of x then
        // still holds an earlier observation's values, which is harmless only because the
        // observation is skipped below.
        for (size_t j = 0; j < p && !missing; ++j) missing = is_missing(x[j] = est_term_value(terms[j], i));
        if (missing) {
            skipped = true;
            continue;
        }
        // With g = 2, w = 3 and x = (5, 1) the sums grow by 30 and 6.
        const double gw = g * w;
        for (size_t j = 0; j < p; ++j) acc[j] += gw * x[j];
    }
    MatStripe rows(1);
    std::strcpy(rows[0].name, "r1");
    if (int rc = store_user(vec, MAT_FULL, acc, static_cast<int>(p), 1, static_cast<int>(p), rows,
                            term_stripe(terms)))
        return rc;
    // The vector is already stored by now, without the skipped observations; the missing scalar is
    // how the caller learns of them.
    return skipped ? exp_scalar_set(name, MISSING) : 0;
}

// Forms the sums of g w xi[a] xj[c], one block of a Hessian, with the first equation's terms as
// rows and the second's as columns. Missing values are skipped and reported through the scalar as
// in cmd_mlvecsum.
int cmd_mlmatsum(int) {
    char name[TOKEN_SIZE], mat[TOKEN_SIZE];
    if (int rc = read_name(name, sizeof name)) return rc;
    if (int rc = read_name(mat, sizeof mat)) return rc;
    g_accept.varlist = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.exp = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    int eq1 = 1, eq2 = 0;
    if (int rc = equation_option("equations", 2, &eq1, &eq2)) return rc;
    if (int rc = syn_opts_check()) return rc;
    // So eq(2) gives the block of equation 2 with itself, just as eq(2,2) does, and eq(1,2) the
    // cross block.
    if (eq2 == 0) eq2 = eq1;
    MlModel m;
    if (int rc = read_equation_count(&m)) return rc;
    if (int rc = check_equation(m, eq1)) return rc;
    if (int rc = check_equation(m, eq2)) return rc;
    if (int rc = read_sample(&m)) return rc;
    if (int rc = read_weight(&m)) return rc;
    std::vector<LinTerm> ti, tj;
    if (int rc = equation_terms(eq1, &ti)) return rc;
    const bool same = eq1 == eq2;
    if (same) tj = ti;
    else if (int rc = equation_terms(eq2, &tj)) return rc;
    const size_t pi = ti.size(), pj = tj.size();
    std::vector<double> acc(pi * pj, 0.0), xi(pi), xj(pj);
    bool skipped = false;
    ExpWalk walk(1, g_ds.nobs, true);
    for (int i = 1; i <= g_ds.nobs; ++i) {
        if (sys_poll_step()) return 1;
        if (!in_sample(m, i)) continue;
        double g = 0;
        if (!walk.next(i, &g)) continue;
        const double w = weight_at(m, i);
        bool missing = is_missing(g) || is_missing(w);
        for (size_t a = 0; a < pi && !missing; ++a) missing = is_missing(xi[a] = est_term_value(ti[a], i));
        // For the same equation the values just read are copied rather than read again; this loop
        // runs only when all of xi was filled without a missing value.
        for (size_t c = 0; c < pj && !missing; ++c)
            missing = is_missing(xj[c] = same ? xi[c] : est_term_value(tj[c], i));
        if (missing) {
            skipped = true;
            continue;
        }
        const double gw = g * w;
        for (size_t a = 0; a < pi; ++a) {
            const double ga = gw * xi[a];
            double* row = acc.data() + a * pj;
            // The same equation needs the lower triangle only.
            const size_t end = same ? a + 1 : pj;
            // For one equation with two terms this fills (0,0), (1,0) and (1,1) and leaves (0,1)
            // at zero until the loop after the pass.
            for (size_t c = 0; c < end; ++c) row[c] += ga * xj[c];
        }
    }
    // Copies the lower triangle to the upper, so that the array is whole when stored: with two
    // terms acc[1] takes the value of acc[2].
    if (same)
        for (size_t a = 0; a < pi; ++a)
            for (size_t c = a + 1; c < pj; ++c) acc[a * pj + c] = acc[c * pj + a];
    if (int rc = store_user(mat, same ? MAT_SYM : MAT_FULL, acc, static_cast<int>(pj), static_cast<int>(pi),
                            static_cast<int>(pj), term_stripe(ti), term_stripe(tj)))
        return rc;
    return skipped ? exp_scalar_set(name, MISSING) : 0;
}
