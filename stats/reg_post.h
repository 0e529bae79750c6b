// Posting of linear-model results: fit statistics, the "regress" record, e() results and the numbered results.
#pragma once

#include <vector>

#include "data/num_sums.h"
#include "estimation/est_regress.h"

struct EstModel;

// The number of zero diagonal elements of the k x k block of a
// matsize-strided array (coefficients dropped as collinear).
int reg_zero_diagonals(const double* v, int k);

// The counts of a fit from its record: N (sum_w truncated), df_r (dof when
// dof >= 0, N with mse1, else N - n_kept), n_less_cons and df_m (both less
// one when the model has a constant or tsscons).
// The number of observations a regression counts: the sum of weights as a
// count (num_weight_count), truncated.
double reg_count(const RegressResults& r);
void reg_counts(RegressResults* r, int dof, bool mse1, bool tsscons);
// The sums of squares from the cross products: S = sum b[i] xTy[i] over
// i < kx, with the total about the mean when c and not centred.
void reg_ss_from_moments(RegressResults* r, const double* b, const double* xty, int kx, bool c,
                         bool mse1);
// The same from the explained sum S itself.
void reg_ss_from_fitted(RegressResults* r, double fitted, bool c, bool mse1);
// The residual mean square: 1 with mse1, rss/df_r when df_r > 0, else 0.
double reg_mse(const RegressResults& r, bool mse1);
// R-squared, the model F from the sums of squares, adjusted R2. A fit whose
// rss is below the last representable step under 1 of y_spread, the
// dependent variable's sum of squares about its mean (with or without a
// constant in the model), is perfect: R-squared 1, rss 0 and mss tss.
void reg_fit_stats(RegressResults* r, bool mse1, double y_spread);

// Stores "_b" (1 x k), rewrites "regress", stages the numbered results and
// posts e(wtype), e(wexp), the e() scalars, e(model), e(predict) and, for
// fits that have them, e(ll) and e(ll_0). 0 or 950.
int reg_post_results(const EstModel& fitted, const RegressResults& r, const double* b, int k, const char* model,
                     const char* predict);

// Numbered result values 1 to 9 from the record: N, mss, df_m, rss, df_r,
// F, r2, r2_a, root mse.
void reg_stage_results(const RegressResults& r);

// The regression posting of anova, on the "regress" record, "xTy" and "VCE"
// its fit saved: coefficients, sums of squares, statistics and e()
// results. y_center, the value the fit centred the dependent variable by,
// is added to the first coefficient, or without a constant to each of the
// coefficients at the positions in holders (the cells that hold the
// constant); the sums of squares about zero of a fit without a constant are
// then those of y, not of y less y_center. b_fit, when given, holds the
// coefficients the fit computed (those are posted in place of the product
// of "VCE" and "xTy"), and explained, when given, the sum b'X'y it computed
// (in place of the posted coefficients' product with "xTy"); rss, when
// given, the residuals' sum of squares it formed from the data. 0, 950,
// 9801 or 301 without a record.
int reg_post_anova(const EstModel& fitted, double y_center, const double* b_fit = nullptr,
                   const double* explained = nullptr, const std::vector<int>& holders = {},
                   const double* rss = nullptr);
