// The model Wald test: all coefficients (or all but a given set) equal to zero.
#include "estimation/est_model_wald.h"

#include <cstdint>

#include "data/missing.h"
#include "estimation/est_results.h"
#include "matrix/mat_store.h"
#include "matrix/num_sweep.h"

namespace {

// Zeroes coefficient i and row i of V up to the diagonal: the sweep then
// meets a zero pivot there and drops the position.
void zero_position(double* b, double* v, int64_t ms, int i) {
    b[i] = 0.0;
    for (int j = 0; j <= i; ++j) v[i * ms + j] = 0.0;
}

}  // namespace

int est_model_wald_except(int* df_out, double* chi2_out, int k, const int* exclude, double* b,
                          double* v) {
    const int64_t ms = mat_matsize();
    *df_out = 0;
    *chi2_out = 0.0;
    if (k <= 0) return 0;
    // A first sweep, with the excluded positions taken first, finds the
    // coefficients whose variance is singular given the others.
    if (int rc = num_sweep_inv_order(v, 0, k - 1, exclude, -1)) return rc;
    for (int i = 0; i < k; ++i)
        if (v[i * ms + i] == 0.0) b[i] = MISSING;
    int kv = 0;
    est_vce_load_stored(v, &kv);
    for (int i = 0; i < k; ++i)
        if (is_missing(b[i])) zero_position(b, v, ms, i);
    for (const int* e = exclude; e && *e >= 0; ++e)
        if (*e < k) zero_position(b, v, ms, *e);
    // The lower triangle is what the sweep reads as the block's upper half
    // after mirroring: make the zeroed rows whole columns as well.
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < i; ++j) v[j * ms + i] = v[i * ms + j];
    if (int rc = num_sweep_inv(v, 0, k - 1, -1)) return rc;
    int df = 0;
    double chi2 = 0.0;
    for (int i = 0; i < k; ++i) {
        if (v[i * ms + i] != 0.0) ++df;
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
