// Two-stage least squares whose instruments or projections are nearly collinear: the sums held to twice a double's precision, the first stage, the projections' cross-products, and the second stage's inverse and coefficients refined on them.
#pragma once
#include <vector>

#include "stats/reg_precise.h"

struct EstFit;

// The model's columns are y (0), the regressors 1..kr and the excluded
// instruments after them; the instruments are the columns inst0 + 1 ..
// kx (the exogenous regressors among them).
struct IvPrecise {
    int kr = 0;                    // regressors
    int inst0 = 0;                 // the first instrument's index among the regressors' positions (0-based)
    RegPrecise f;                  // every column's sums about the true means; inv the instruments' inverse
    std::vector<double> g, g_lo;   // kr rows of kx: each regressor's coefficients on the instruments
    RegPrecise h;                  // the second stage: 0 the projections' products with y, 1..kr theirs
    std::vector<double> s_hi, s_lo;  // kr^2: the projections' cross-products about their means
};

// The first stage from sums held to twice a double's precision: the pass
// over the count model columns (sums: their sums, y's first, n the sum of
// weights), the instruments' inverse refined from zinv (the plain inverse
// of the kept instruments about their means, row stride zld, the dropped
// ones 0), each regressor's coefficients on the instruments and the
// projections' cross-products about their means. 0 or the Break code.
int reg_iv_precise_first(const EstFit& est, int count, int kr, int inst0, double n, const double* sums,
                         const double* zinv, int zld, IvPrecise* p);

// The second stage on W = S + n m m' (S the projections' cross-products,
// m the columns' means where the fit reads them as they stand, else 0;
// null for all 0) and c = X^'y + n m ybar: the inverse refined from winv
// (the plain inverse of W, row stride wld, from index first; its dropped
// columns stay dropped) and the coefficients refined on the pair.
void reg_iv_precise_second(IvPrecise* p, const double* m, const double* winv, int wld, int first);

// b' S b over the slopes b (kr), to twice a double's precision: the model
// test's quadratic form.
double reg_iv_precise_slopes_wald(const IvPrecise& p, const double* b);
