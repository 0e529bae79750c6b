// The _robust command: a robust or survey-design variance of posted results or of a user matrix.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "data/dataset.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "estimation/est_model.h"
#include "estimation/est_rbst.h"
#include "estimation/est_results.h"
#include "estimation/estimation_cmds.h"
#include "matrix/mat_family.h"
#include "matrix/mat_name_parse.h"
#include "matrix/mat_store.h"

namespace {

// Score variables, one per equation.
constexpr int MAX_SCORES = 200;
// Buffers of option arguments that are one name of at most 8 characters.
constexpr int NAME_BUF = 9;

// A variable option (one name): its number in *out (0 when absent), or a
// lookup code.
int var_option(const char* name, int minimum, int* out) {
    char text[NAME_BUF];
    syn_opt_text(name, minimum, text, sizeof text, 1);
    *out = 0;
    if (!*text) return 0;
    const int v = var_lookup(text, VAR_LOOKUP_FIND);
    if (v < 0) return -v;
    *out = v;
    return 0;
}

// The options, in the order the command reads them.
int read_options(RobustMultiRequest* r, std::string* variance) {
    bool cluster = false;
    if (int rc = var_option("strata", 3, &r->strata_var)) return rc;
    if (int rc = var_option("psu", 3, &r->psu_var)) return rc;
    if (!r->psu_var) {
        if (int rc = var_option("cluster", 2, &r->psu_var)) return rc;
        cluster = r->psu_var != 0;
    }
    if (int rc = var_option("fpc", 3, &r->fpc_var)) return rc;
    if (int rc = var_option("subpop", 3, &r->subpop_var)) return rc;
    r->minus = syn_opt_int("minus", 5, 1);
    r->zeroweight = static_cast<unsigned char>(syn_opt_present("zeroweight", 4, 0));
    char text[NAME_BUF];
    *variance = syn_opt_text("variance", 1, text, sizeof text, 1);
    r->vsrs_name = syn_opt_text("vsrs", 4, text, sizeof text, 1);
    if (!r->vsrs_name.empty() && r->subpop_var)
        r->srssubpop = static_cast<unsigned char>(syn_opt_present("srssubpop", 3, 0));
    r->fatal = static_cast<unsigned char>(syn_opt_present("fatal", 5, 1));
    if (int rc = syn_opts_check()) return rc;
    if (r->minus < 0) {
        out_styled(STYLE_ERROR, "minus() must be >= 0\n");
        return 198;
    }
    if (!r->vsrs_name.empty()) {
        if (int rc = mat_find_checked(r->vsrs_name.c_str(), nullptr)) return rc;
        r->vsrs = 1;
    }
    r->psu_word = cluster ? 0 : 1;
    return 0;
}

// The input matrix and its column names: a user matrix, or the "VCE" of
// results a program posted.
int input_matrix(RobustMultiRequest* r, const std::string& variance, MatStripe* names) {
    if (!variance.empty()) {
        mat_current_type = OBJ_MATRIX;
        MatHandle h;
        if (int rc = mat_find_checked(variance.c_str(), &h)) return rc;
        char internal[MAT_INTERNAL_BUF];
        mat_internal_name(internal, variance.c_str(), 'm');
        if (!mat_is_symmetric(internal)) return err_report(ERR_NOT_SYMMETRIC);
        if (!mem_obj_find(variance.c_str(), OBJ_MATRIX_COLS)) return 9000;
        r->k = h.rows;
        *names = mat_read_stripe(internal, 2, h.rows);
        r->in_name = variance;
        r->in_type = RBST_IN_USER;
        return 0;
    }
    const int cls = est_kind_class();
    if (cls != EST_CLASS_POSTED && cls != EST_CLASS_POSTED_EQ) return err_report(ERR_NO_ESTIMATES);
    int count = 0;
    if (!est_coef_names(&count)) return 9000;
    *names = est_coef_stripe();
    r->k = count;
    r->in_name = "VCE";
    r->in_type = RBST_IN_RESULTS;
    return 0;
}

// Maps the input's columns to covariates ("_cons" the constant) and to
// equations (a range per run of one equation name).
int est_robust_equations(RobustMultiRequest* r, const MatStripe& names) {
    r->covariates.assign(r->k, 0);
    r->eq_ranges.clear();
    int start = 0;
    for (int j = 0; j < r->k; ++j) {
        const MatName& c = names[j];
        if (std::strcmp(c.name, "_cons") != 0) {
            const int v = var_lookup(c.name, VAR_LOOKUP_FIND);
            if (v < 0) return -v;
            r->covariates[j] = v;
        }
        if (j > 0 && std::strcmp(c.eq, names[j - 1].eq) != 0) {
            r->eq_ranges.emplace_back(start, j - 1);
            start = j;
        }
    }
    if (r->k > 0) r->eq_ranges.emplace_back(start, r->k - 1);
    if (static_cast<int>(r->eq_ranges.size()) != r->n_eq) {
        out_styled(STYLE_ERROR, "number of scores must equal number of equations\n");
        return err_report(ERR_SYNTAX);
    }
    return 0;
}

// r() and the numbered results 1 to 6.
void est_robust_post_r(const RobustMultiRequest* r) {
    const double values[] = {r->n, static_cast<double>(r->n_strata), r->n_clust,
                             g_parsed.weight_given ? r->sum_w : r->n};
    const char* const names[] = {"N", "N_strata", "N_clust", "sum_w"};
    for (int i = 0; i < 4; ++i) {
        res_post_r_scalar(names[i], values[i]);
        g_result[i + 1] = values[i];
    }
    if (!r->subpop_var) return;
    const bool fweights = g_parsed.weight_given && g_parsed.wkind == WGT_FWEIGHT;
    const double n_sub = fweights ? r->sum_wsub : r->n_sub;
    const double sum_wsub = g_parsed.weight_given ? r->sum_wsub : r->n_sub;
    res_post_r_scalar("N_sub", n_sub);
    res_post_r_scalar("sum_wsub", sum_wsub);
    g_result[5] = n_sub;
    g_result[6] = sum_wsub;
}

}  // namespace

int cmd__robust(int) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_PWEIGHT | WGT_IWEIGHT;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    if (g_parsed.nvars > MAX_SCORES) return err_report(ERR_TOO_MANY_VARS);
    syn_weight_default(WGT_PWEIGHT);

    RobustMultiRequest r;
    std::string variance;
    if (int rc = read_options(&r, &variance)) return rc;
    r.n_eq = g_parsed.nvars;
    r.score_vars.assign(g_parsed.vars, g_parsed.vars + g_parsed.nvars);
    MatStripe names;
    if (int rc = input_matrix(&r, variance, &names)) return rc;
    if (int rc = est_robust_equations(&r, names)) return rc;

    const int ms = mat_matsize();
    if (r.k > ms) return err_report(ERR_MATSIZE);
    std::unique_ptr<double[]> V(new (std::nothrow) double[static_cast<size_t>(ms) * ms]);
    if (!V) return ERR_WORK_ALLOC;
    // The engine marks the sample of the command's in-range and weights.
    const EstModel model = est_model_from_command();
    r.model = &model;
    const int rc = est_rbst_engine(&r, V.get());
    // r() is replaced only by a command that ends well.
    if (rc == 2000) {
        res_clear_r_result();
        res_post_r_scalar("N", 0);
        g_result[1] = 0;
        return 0;
    }
    if (rc) return rc;
    res_clear_r_result();
    est_robust_post_r(&r);
    return 0;
}
