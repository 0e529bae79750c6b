// Collinear regressors, decided free of the regressors' units and means.
//
// A regressor of large mean is nearly a multiple of the constant in the raw
// cross-products, so a tolerance relative to its raw diagonal drops it. About
// the means the constant is out of the block, and each diagonal is the
// regressor's own spread: the tolerance then asks only whether the other
// regressors determine it.
#include "matrix/num_collinear.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "matrix/mat_store.h"
#include "matrix/num_sweep.h"

bool num_spread_negligible(double variance, double mean) {
    const double floor = NUM_ZERO_SPREAD * mean;
    return !(variance > floor * floor);
}

namespace {

// Multiplies row and column i of the block by s[i], for every i.
void scale_block(double* a, int64_t ms, int first, int n, const std::vector<double>& s) {
    for (int i = 0; i < n; ++i) {
        double* row = a + (first + i) * ms + first;
        for (int j = 0; j < n; ++j) row[j] *= s[i] * s[j];
    }
}

}  // namespace

int num_collinear_sweep(double* a, int first, int last, const double* means, double n) {
    const int64_t ms = mat_matsize();
    const int k = last - first + 1;
    if (k <= 0) return 0;
    auto at = [&](int i, int j) -> double& { return a[(first + i) * ms + first + j]; };
    if (means) {
        // A constant regressor leaves a spread of rounding size about its
        // mean; it is the constant over again.
        for (int i = 0; i < k; ++i) {
            if (!num_spread_negligible(at(i, i) / n, means[i])) continue;
            for (int j = 0; j < k; ++j) at(i, j) = at(j, i) = 0.0;
        }
        return num_sweep_inv(a, first, last, -1);
    }
    // Without a constant: on the block scaled to a unit diagonal, then the
    // inverse scaled back (the inverse of D A D is D^-1 A^-1 D^-1).
    std::vector<double> s(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i) s[i] = at(i, i) > 0 ? 1.0 / std::sqrt(at(i, i)) : 1.0;
    scale_block(a, ms, first, k, s);
    if (int rc = num_sweep_inv(a, first, last, -1)) return rc;
    scale_block(a, ms, first, k, s);
    return 0;
}
