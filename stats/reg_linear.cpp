// Steps shared by the least-squares and instrumental-variables fits of regress: names, dependent name and the final posting.
#include "stats/reg_linear.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "data/missing.h"
#include "data/variables.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/varlist.h"
#include "data/num_sums.h"
#include "estimation/est_context.h"
#include "estimation/est_fit_units.h"
#include "estimation/est_model.h"
#include "estimation/est_model_wald.h"
#include "estimation/est_moments.h"
#include "estimation/est_post.h"
#include "estimation/est_regress.h"
#include "estimation/est_results.h"
#include "estimation/est_robust.h"
#include "matrix/mat_store.h"
#include "stats/reg_post.h"
#include "stats/reg_robust_precise.h"
#include "stats/reg_scores.h"

// Carries a regression's names from the parsed varlist into its stored results and finishes the
// posting. The elements' names and operators are held as text in one shared list, which the
// dependent-name and column-name steps read by position and fill themselves when it is empty or
// too short. Once a fit has its coefficients and inverse, the last step puts in the robust
// variance and its model test when asked for, then posts the record. The remaining helpers store
// the coefficients about the means and supply the rounding that the rank decision works with.
std::vector<RegElement> g_reg_elements;

bool reg_capture_elements() {
    // Every entry is reset first, so an element without operators keeps an empty ts and nothing
    // remains of an earlier list.
    g_reg_elements.assign(static_cast<size_t>(g_parsed.nvars), RegElement{});
    bool any = false;
    for (int i = 0; i < g_parsed.nvars; ++i) {
        RegElement& e = g_reg_elements[static_cast<size_t>(i)];
        std::snprintf(e.name, sizeof e.name, "%s", var_name(ts_base_var(i)));
        if (const TsOps* rec = ts_ops_of(i)) {
            std::snprintf(e.ts, sizeof e.ts, "%s", ts_format_ops(rec, false));
            any = any || e.ts[0];
        }
    }
    return any;
}

int reg_dep_names(const char* depname_text, RegressResults* rec) {
    if (depname_text && *depname_text) {
        char ops[64] = {}, name[16] = {};
        // Split into local buffers, so a failed split leaves the record's names untouched.
        if (int rc = ts_split_text(ops, name, depname_text)) return rc;
        std::snprintf(rec->depname, sizeof rec->depname, "%s", name);
        std::snprintf(rec->depts, sizeof rec->depts, "%s", ops);
        return 0;
    }
    if (g_reg_elements.empty()) reg_capture_elements();
    // The lengths are the record's, so its fields must not be larger than RegElement's 9 and 20
    // bytes.
    std::memcpy(rec->depname, g_reg_elements[0].name, sizeof rec->depname);
    std::memcpy(rec->depts, g_reg_elements[0].ts, sizeof rec->depts);
    return 0;
}

// Rows are fixed-width and zero-filled. With k = 3, a constant and first = 1, elements 1 and 2
// fill rows 0 and 1, and "_cons" fills row 2.
int reg_save_names(int k, bool has_constant, int first) {
    if (static_cast<int>(g_reg_elements.size()) < g_parsed.nvars) reg_capture_elements();
    std::vector<char> names(static_cast<size_t>(k) * EST_NAME_SIZE, '\0');
    std::vector<char> recipes(static_cast<size_t>(k) * EST_RECIPE_SIZE, '\0');
    bool ops = false;
    const int nx = k - (has_constant ? 1 : 0);
    for (int j = 0; j < nx; ++j) {
        const RegElement& e = g_reg_elements[static_cast<size_t>(first + j)];
        std::memcpy(&names[static_cast<size_t>(j) * EST_NAME_SIZE], e.name, EST_NAME_SIZE);
        std::memcpy(&recipes[static_cast<size_t>(j) * EST_RECIPE_SIZE], e.ts, EST_RECIPE_SIZE);
        ops = ops || e.ts[0];
    }
    if (has_constant) std::strcpy(&names[static_cast<size_t>(nx) * EST_NAME_SIZE], "_cons");
    if (!mem_obj_create("varname", OBJ_EST, k, names.data(), static_cast<int>(names.size())))
        return est_clear(false);
    // The constant's recipe row stays empty; without operators no "recipes" object is made.
    if (ops && !mem_obj_create("recipes", OBJ_EST, k, recipes.data(),
                               static_cast<int>(recipes.size())))
        return est_clear(false);
    return 0;
}

int reg_finish_post(const EstFit& est, RobustRequest* robust, double* v, const double* b, int k,
                    RegressResults& r, bool iv) {
    const bool is_robust = robust && robust->options.robust;
    if (is_robust) {
        // This must precede the model test, which reads the variance from v.
        if (int rc = reg_robust_variance(est, robust, v, b, k, r, iv)) {
            est_clear(false);
            return rc;
        }
        r.df_r = robust->df_r;
    }
    if (is_robust) {
        // The model test on the robust variance: F is its chi2 over its df.
        std::vector<double> bw(b, b + k);
        int df = 0;
        double chi2 = 0;
        // Without a constant, in the fit's own terms when it kept them.
        int rc_terms = 0;
        // hascons with the system's constant dropped is such a fit too.
        const int64_t ms = mat_matsize();
        // A dropped constant shows as an exact 0 in the last diagonal of v; the test then covers
        // only the first k - 1 coefficients.
        const bool dropped = r.hascons && r.has_constant && k > 0 && v[(k - 1) * ms + k - 1] == 0.0;
        if ((!r.has_constant || dropped) && est_fit_units_wald(dropped ? k - 1 : k, b, &df, &chi2, &rc_terms)) {
            // The call can return true and still report an error through rc_terms.
            if (rc_terms) {
                est_clear(false);
                return rc_terms;
            }
        } else if (int rc = est_model_wald(&df, &chi2, k, r.has_constant != 0, bw.data(), v)) {
            est_clear(false);
            return rc;
        }
        if (!iv && !dropped) {
            // Nearly collinear kept regressors: from the sums and meat the
            // fit kept as pairs, where the inverse of v loses digits.
            int df_p = 0;
            double chi2_p = 0;
            const int kx = r.has_constant ? k - 1 : k;
            // The paired-sums statistic replaces chi2 only when its degrees of freedom agree,
            // since F below divides by df.
            if (reg_robust_precise_chi2(b, v, static_cast<int>(ms), kx, &df_p, &chi2_p) && df_p == df) chi2 = chi2_p;
        }
        r.df_m = df;
        // With nothing to test F is missing, not a division by 0; chi2 = 12 on df = 3 gives F = 4.
        r.f = df == 0 ? MISSING : chi2 / df;
    }
    if (int rc = reg_post_results(est.model, r, b, k, iv ? "iv" : "ols", iv ? "regriv_p" : "regres_p")) {
        est_clear(false);
        return rc;
    }
    return 0;
}

// Builds three rows of kx + 1 values. For kx = 2 they are b0 b1 t2, then t0 t1 0, then t3 0 0,
// with t the centre_terms. The posted constant b[kx] is not stored.
int reg_store_centre_coefs(const double* b, int kx, const double* centre_terms) {
    std::vector<double> rows(b, b + kx);
    rows.push_back(centre_terms[kx]);
    rows.insert(rows.end(), centre_terms, centre_terms + kx);
    rows.push_back(0.0);
    rows.push_back(centre_terms[kx + 1]);
    rows.insert(rows.end(), static_cast<size_t>(kx), 0.0);
    return mat_store_strided(EST_REGRESS_CENTRE_COEFS, MAT_FULL, rows.data(), kx + 1, 0, 2, 0, kx) ? 0 : ERR_HEAP_FULL;
}

double reg_sums_rounding(const EstFit& est, double n, const std::vector<unsigned char>& exact, int first, int count,
                         std::vector<double>* per_column) {
    const int wkind = est.model.weight_kind();
    n = std::max(n, 1.0);
    // Rows per running total: a block's rows, or n when smaller, shared among four totals, so n =
    // 400 within one block gives 100.
    const double lane = std::min(n, static_cast<double>(mat_accum_block_rows(est.model.nvars))) / 4;
    double rounding = MAT_DEVIATION_ROUNDING + num_running_total_rounding(lane);
    if (!(wkind == WGT_NONE || wkind == WGT_FWEIGHT)) rounding += 4 * DBL_EPSILON * std::sqrt(n);
    per_column->assign(static_cast<size_t>(count > 0 ? count : 0), rounding);
    for (int c = 0; c < count; ++c) {
        const auto v = static_cast<size_t>(first + c);
        // Columns past the end of exact keep the larger, inexact rounding.
        if (v < exact.size() && exact[v]) (*per_column)[static_cast<size_t>(c)] = MAT_DEVIATION_ROUNDING;
    }
    return rounding;
}

int reg_cluster_var(const RobustRequest* robust) {
    // A cluster variable counts only while the robust option is on.
    return robust && robust->options.robust ? robust->options.cluster_var : 0;
}
