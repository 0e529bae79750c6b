// _GEEBT: one GEE coefficient step, or the variance matrices and scale, accumulated over all panels.
//
// The model comes in six global macros: S_X_link, S_X_mvar, S_X_corr,
// S_X_con, S_X_nba and S_X_pow; variables and matrices come as options.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "data/dataset.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/small_cmds.h"
#include "engine/tokenizer.h"
#include "matrix/mat_family.h"
#include "matrix/mat_outputs.h"
#include "matrix/mat_store.h"
#include "matrix/num_finite.h"
#include "models/gee_corr.h"
#include "models/gee_model.h"
#include "models/gee_panels.h"
#include "models/models_cmds.h"

namespace {

// The model macros are read as at most 8 characters.
constexpr int GEE_MACRO_BUF = 9;

struct NamedCode {
    const char* text;
    int code;
};
// The identity link has no entry: read_model passes GEE_LINK_IDENTITY as the fallback, so an empty
// or unknown S_X_link text selects it.
const NamedCode kLinks[] = {
    {"log", GEE_LINK_LOG},         {"logit", GEE_LINK_LOGIT},   {"recip", GEE_LINK_RECIP},
    {"probit", GEE_LINK_PROBIT},   {"cloglog", GEE_LINK_CLOGLOG}, {"nbinom", GEE_LINK_NBINOM},
    {"power", GEE_LINK_POWER},     {"opower", GEE_LINK_OPOWER},
};
// Unlike the links, a text absent from this table is refused: the fallback code 0 matches no
// family, and read_model turns it into a syntax error.
const NamedCode kFamilies[] = {
    {"poiss", GEE_FAM_POISSON}, {"binom", GEE_FAM_BINOMIAL}, {"gamma", GEE_FAM_GAMMA},
    {"gauss", GEE_FAM_GAUSS},   {"nbinom", GEE_FAM_NBINOM},  {"igauss", GEE_FAM_IGAUSS},
};

int code_of(const NamedCode* table, size_t n, const char* text, int other) {
    for (size_t i = 0; i < n; ++i)
        if (std::strcmp(table[i].text, text) == 0) return table[i].code;
    return other;
}

std::string model_macro(const char* name) {
    char buf[GEE_MACRO_BUF];
    return mac_get_bounded(name, buf, sizeof buf);
}

// A number from a model macro; 0 when it is empty or not a number.
double model_number(const char* name) {
    double v = 0.0;
    if (std::sscanf(model_macro(name).c_str(), "%lf", &v) != 1) v = 0.0;
    return v;
}

// Names of the matrices and the scalar of the command line.
struct GeeNames {
    char phi[9] = {}, xx[9] = {}, xy[9] = {}, b1[9] = {}, R[9] = {};
};

int one_variable(const char* option, int minimum, int* out) {
    if (syn_opt_varlist(option, minimum, out, 1) != 1)
        return gee_option_required((std::string(option) + "()").c_str());
    return 0;
}

// An empty or absent option is an error. The text is read whole first, then cut to fit out, which
// must have room for 9 bytes.
int matrix_name(const char* option, int minimum, char* out) {
    char text[TOKEN_SIZE];
    syn_opt_text(option, minimum, text, sizeof text, 1);
    if (!text[0]) return gee_option_required((std::string(option) + "()").c_str());
    tok_copy_bounded(out, text, 9);
    return 0;
}

int read_options(GeeModel& g, GeeNames& names) {
    if (int rc = one_variable("mui", 3, &g.mui)) return rc;
    if (int rc = one_variable("N", 1, &g.n_var)) return rc;
    if (int rc = one_variable("by", 2, &g.by)) return rc;
    if (int rc = one_variable("wvar", 4, &g.wvar)) return rc;
    if (int rc = one_variable("depv", 4, &g.depv)) return rc;
    if (syn_opt_varlist("score", 5, &g.score, 1) != 1) g.score = 0;
    g.robust = syn_opt_present("robust", 6, 0) == 1;
    g.fwt = syn_opt_present("fwt", 3, 0) == 1;
    // phi() may be left out. Its name then stays empty, and cmd__geebt takes that as coefficient
    // mode.
    char phi[TOKEN_SIZE];
    syn_opt_text("phi", 3, phi, sizeof phi, 1);
    tok_copy_bounded(names.phi, phi, sizeof names.phi);
    if (int rc = matrix_name("xx", 2, names.xx)) return rc;
    if (int rc = matrix_name("xy", 2, names.xy)) return rc;
    if (int rc = matrix_name("b1", 2, names.b1)) return rc;
    if (int rc = matrix_name("R", 1, names.R)) return rc;
    // The default -1 lies below the lower bound 1, so leaving n() out fails the range check. The
    // upper bound keeps a panel's part of R within the matsize x matsize array sweep that
    // rinv_pattern fills.
    g.n = syn_opt_int("n", 1, -1);
    if (int rc = syn_check_range("n()", g.n, 1, mat_matsize())) return rc;
    if (syn_opt_varlist("t", 1, &g.t, 1) != 1) g.t = 0;
    return syn_opts_check();
}

// Needs g.regressors filled beforehand, since K counts them: two regressors and the constant give
// K = 3, with the constant in column 2. An empty S_X_con keeps the constant; the text 0 removes
// it.
int read_model(GeeModel& g) {
    g.constant = model_macro("S_X_con") != "0";
    g.K = static_cast<int>(g.regressors.size()) + (g.constant ? 1 : 0);
    if (g.K == 0) return err_report(ERR_SYNTAX);
    g.alpha = model_number("S_X_nba");
    g.power = model_number("S_X_pow");
    g.link = code_of(kLinks, std::size(kLinks), model_macro("S_X_link").c_str(), GEE_LINK_IDENTITY);
    g.family = code_of(kFamilies, std::size(kFamilies), model_macro("S_X_mvar").c_str(), 0);
    if (g.family == 0) return err_report(ERR_SYNTAX);
    // An unknown structure is no error here. It becomes GEE_CORR_OTHER, and the panel core then
    // uses R for it, since the core singles out GEE_CORR_INDEP alone.
    g.corr = gee_corr_code(model_macro("S_X_corr").c_str());
    return 0;
}

// A user matrix of the exact shape, as a dense copy: 111 when it is
// absent, 503 for another shape.
int read_matrix(const char* name, int rows, int cols, std::vector<double>* out) {
    char internal[MAT_INTERNAL_BUF];
    MatHandle h;
    if (int rc = mat_fetch(mat_internal_name(internal, name, 'm'), &h)) return rc;
    if (h.rows != rows || h.cols != cols) return err_report(ERR_CONFORMABILITY);
    out->assign(static_cast<size_t>(rows) * cols, 0.0);
    mat_read_all(&h, out->data());
    return 0;
}

// Stores xx and xy (the upper triangles accumulated, mirrored) and, in
// variance mode, the scale: the matrices are built under temporary names
// and put under their own only when all is stored.
int store_results(GeeModel& g, const GeeNames& names) {
    const int K = g.K;
    // accumulate fills row k from column k on, so each element below the diagonal is copied from
    // its mirror: with K = 2, element 2 (row 1, column 0) takes element 1. In coefficient mode xy
    // has just K elements and must be left alone.
    for (int k = 0; k < K; ++k)
        for (int l = 0; l < k; ++l) {
            g.xx[static_cast<size_t>(k) * K + l] = g.xx[static_cast<size_t>(l) * K + k];
            if (g.variance_mode) g.xy[static_cast<size_t>(k) * K + l] = g.xy[static_cast<size_t>(l) * K + k];
        }
    MatOutputs outs;
    int rc = 0;
    const char* xx = outs.stage(names.xx, false, &rc);
    const char* xy = outs.stage(names.xy, false, &rc);
    MatHandle h;
    if ((rc = mat_create_user(&h, xx, MAT_SYM, K, K)) != 0) return rc;
    if ((rc = g.variance_mode ? mat_create_user(&h, xy, MAT_SYM, K, K) : mat_create_user(&h, xy, MAT_FULL, K, 1)) != 0)
        return rc;
    mat_current_type = OBJ_MATRIX;
    if (!mat_store_strided(xx, MAT_SYM, g.xx.data(), K, 0, K - 1, 0, K - 1)) return ERR_HEAP_FULL;
    const bool ok = g.variance_mode ? mat_store_strided(xy, MAT_SYM, g.xy.data(), K, 0, K - 1, 0, K - 1)
                                    : mat_store_strided(xy, MAT_FULL, g.xy.data(), 1, 0, K - 1, 0, 0);
    if (!ok) return ERR_HEAP_FULL;
    if (g.variance_mode)
        if ((rc = exp_scalar_set(names.phi, g.scale)) != 0) return rc;
    if ((rc = outs.commit()) != 0) return rc;
    // Comes last, so a failure in storing or committing the matrices leaves mui() and score() with
    // their former values.
    g.write_outputs();
    return 0;
}

int run(GeeModel& g, const GeeNames& names) {
    const int K = g.K;
    mat_current_type = OBJ_MATRIX;
    // b1 must exist as a 1 x K matrix in variance mode too, although working_rows uses its values
    // in coefficient mode alone.
    if (int rc = read_matrix(names.b1, 1, K, &g.b1)) return rc;
    if (int rc = read_matrix(names.R, g.n, g.n, &g.R)) return rc;
    g.xx.assign(static_cast<size_t>(K) * K, 0.0);
    g.xy.assign(g.variance_mode ? static_cast<size_t>(K) * K : static_cast<size_t>(K), 0.0);
    // The panels add to the value the scalar already has, so a total for one call needs it set to
    // 0 beforehand.
    if (g.variance_mode)
        if (int rc = exp_scalar_get(names.phi, &g.scale, 1)) return rc;
    g.allocate(mat_matsize());
    g.allocate_outputs(g_ds.nobs);
    GeePanelWalk walk(g.by);
    int first = 0, last = 0;
    // A nonzero code from a panel ends the walk before anything is stored, so a bad panel late in
    // the data leaves the matrices, the scalar and the variables as they were.
    while (walk.next(&first, &last))
        if (int rc = gee_panel(g, first, last)) return rc;
    // The lower triangles still hold the zeros of assign here and pass the check. xy goes in as
    // one row, which covers both its K and its K x K form.
    if (int rc = num_require_finite(g.xx.data(), K, K, K)) return rc;
    if (int rc = num_require_finite(g.xy.data(), 1, static_cast<int>(g.xy.size()), 0)) return rc;
    return store_results(g, names);
}

}  // namespace

// Reads the options, then the model, then runs the panels, and stops at the first nonzero code.
// The variable list is optional: without it the model is the constant alone. The regressors are
// copied before read_model because K depends on them.
int cmd__geebt(int) {
    g_accept.varlist = ACCEPT_OPTIONAL;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    GeeModel g;
    GeeNames names;
    if (int rc = read_options(g, names)) return rc;
    g.variance_mode = names.phi[0] != '\0';
    if (g_parsed.varlist_given)
        g.regressors.assign(g_parsed.vars, g_parsed.vars + g_parsed.nvars);
    mat_current_type = OBJ_MATRIX;
    if (int rc = read_model(g)) return rc;
    return run(g, names);
}
