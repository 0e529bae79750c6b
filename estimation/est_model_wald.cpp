// The model Wald test: all coefficients (or all but a given set) equal to zero.
#include "estimation/est_model_wald.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "data/missing.h"
#include "estimation/est_results.h"
#include "matrix/mat_store.h"
#include "matrix/num_sweep.h"

int est_model_wald_except(int* df_out, double* chi2_out, int k, const int* exclude, double* b,
                          double* v) {
    *df_out = 0;
    *chi2_out = 0.0;
    if (k <= 0) return 0;
    int kv = 0;
    est_vce_load_stored(v, &kv);
    return est_model_wald_on(df_out, chi2_out, k, exclude, b, v);
}

int est_model_wald_on(int* df_out, double* chi2_out, int k, const int* exclude, double* b, double* v) {
    const int64_t ms = mat_matsize();
    *df_out = 0;
    *chi2_out = 0.0;
    if (k <= 0) return 0;
    // The tested coefficients' own block of the variance, in correlation
    // form, inverted free of each coefficient's units; the left-out
    // positions (a constant, cut points) take no part.
    std::vector<double> sd(static_cast<size_t>(k), 0.0);
    for (int i = 0; i < k; ++i) {
        const double d = v[i * ms + i];
        if (d > 0 && !is_missing(d) && std::isfinite(d) && !is_missing(b[i])) sd[static_cast<size_t>(i)] = std::sqrt(d);
    }
    for (const int* e = exclude; e && *e >= 0; ++e)
        if (*e < k) sd[static_cast<size_t>(*e)] = 0.0;
    for (int i = 0; i < k; ++i) {
        const double si = sd[static_cast<size_t>(i)];
        if (si == 0.0) b[i] = 0.0;
        for (int j = 0; j < k; ++j) {
            const double sj = sd[static_cast<size_t>(j)];
            double& x = v[i * ms + j];
            x = si == 0.0 || sj == 0.0 ? 0.0 : x / si / sj;
        }
    }
    // The tested coefficients' constraints are unit rows, never dependent:
    // every coefficient the fit kept is tested, whatever V's condition.
    if (int rc = num_sweep_inv_kept(v, 0, k - 1)) return rc;
    // Back to the coefficients' units: V^-1 = S^-1 R^-1 S^-1.
    int df = 0;
    double chi2 = 0.0;
    for (int i = 0; i < k; ++i) {
        const double si = sd[static_cast<size_t>(i)];
        for (int j = 0; j < k; ++j) {
            const double sj = sd[static_cast<size_t>(j)];
            double& x = v[i * ms + j];
            if (x != 0.0) x = x / si / sj;
        }
    }
    for (int i = 0; i < k; ++i) {
        if (v[i * ms + i] == 0.0) b[i] = 0.0;
        else ++df;
        chi2 += v[i * ms + i] * b[i] * b[i];
        for (int j = 0; j < i; ++j) chi2 += 2 * v[i * ms + j] * b[i] * b[j];
    }
    *df_out = df;
    *chi2_out = chi2;
    return 0;
}

int est_model_wald(int* df_out, double* chi2_out, int k, bool leave_constant, double* b,
                   double* v) {
    const int constant[] = {k - 1, -1};
    const int none[] = {-1};
    return est_model_wald_except(df_out, chi2_out, k, leave_constant ? constant : none, b, v);
}
