// The robust meat of a regression whose kept regressors are nearly collinear (about their means with a constant, about zero or in the fit's own terms without one), summed to twice a double's precision under any weights, and the Wald statistic and sandwich read from it.
#pragma once

struct EstFit;
struct RobustRequest;

// After the sandwich of such a fit, weighted or not (r as est_robust_vce
// left it: the scores in its score variable, its cluster variable, the
// small-sample factor it applied): the meat of the kx slopes about their
// true means (about zero without a constant), each observation's (or
// cluster's) score times the regressors less their means summed as a
// pair, over its count under frequency weights, times that factor, kept
// as EST_REGRESS_MEAT. A Wald statistic read from the posted variance in
// doubles loses 1/(1-R^2) of the regressors times the unit roundoff, and
// its inverse that again. Nothing for other fits. 0, or a code.
int reg_robust_precise_meat(const EstFit& est, const RobustRequest& r, int kx, bool has_constant);
// The robust Wald chi2 of the kept slopes among the first kx coefficients
// (b; those with a positive variance in v, row stride ms) from the sums and
// the meat the fit kept, and their count; false when it kept none.
bool reg_robust_precise_chi2(const double* b, const double* v, int ms, int kx, int* df, double* chi2);
// After the meat of such a fit without a constant whose columns make it
// up (kept in its own terms, est_regress_units_meat): the sandwich of its
// kept coefficients (those with a positive variance in v) taken there on
// the pairs, S~^-1 M~ S~^-1, replaces the fit's kept variance in those
// terms, and moved to the data's terms it replaces v (k x k, row stride
// ms): the posted variance read from the doubles' bread loses 1/(1-R^2)
// of the columns times the unit roundoff. Nothing for other fits. 0 or
// ERR_HEAP_FULL.
int reg_robust_units_variance(double* v, int ms, int k);
