// Least-squares and instrumental-variables fits of regress: options and entry points.
#pragma once
#include <cstdint>

struct EstFit;
struct RobustRequest;

// The options of a regress fit, filled by the command handler.
struct RegressOptions {
    int32_t dof = -1;                 // dof(), -1 when not given
    unsigned char means = 0;          // print the table of means of the accumulation
    unsigned char has_constant = 1;   // constant (default); forced on by hascons
    unsigned char hascons = 0;
    unsigned char bmat = 0;           // coefficients from the sweep inverse
    unsigned char rssmat = 0;         // rss from the cross products; forced on by tsscons
    unsigned char format = 1;         // the table of means in the variables' formats
    unsigned char mse1 = 0;
    unsigned char tsscons = 0;
    char depname[91] = {};            // depname(), then the posted dependent name
};

// Ordinary least squares of the model of *est (dependent variable first):
// marks its sample into the one est->sample holds (its marker e(sample)),
// accumulates, fits and posts. 0 or a code; *fit_failed tells a code of the
// fit (which the handler passes through est_by_rc) from one of the posting.
int reg_ols(EstFit* est, RegressOptions* o, RobustRequest* robust, bool* fit_failed);
// Two-stage least squares with the parsed varlist's one parenthesised
// group as the instruments.
int reg_iv(EstFit* est, RegressOptions* o, RobustRequest* robust, bool* fit_failed);

// Cholesky factor in place of the lower triangle of the block a..b of a
// matsize-strided array; rows and columns with a zero diagonal are
// skipped. 0, the Break code, or 506 (reported) for a pivot at or below
// its rounding threshold.
int reg_cholesky(double* m, int a, int b);
// b = inverse(X'X) X'y from the X'X in the top-left k x k corner of m (the
// diagonal scaled to 1 first) and xty; indices whose pivot is 0 get 0.
// m's corner is destroyed. 0, the Break code or 506.
int reg_solve_chol(double* b, int k, double* m, const double* xty);
// b = V xty with V the k x k corner of m, compensated.
void reg_solve_inverse(double* b, int k, const double* m, const double* xty);
// The residual sum of squares by a pass over the estimation sample, with
// the regressors the model's elements 1..k - has_constant; with centre
// (y's mean, then the regressors'), the residuals are formed about the
// means (reg_resid_pass).
int reg_rss_data(const EstFit& est, double* rss, const double* b, int k, bool has_constant,
                 const double* centre = nullptr);
// reg_rss_data with one refinement of b (k coefficients, the constant
// last when has_constant) on the residuals: the gradient X'e, taken about
// centre's x entries (the regressors' means) with a constant, times v (the
// unscaled inverse, k x k in a matsize-strided array) is added to b, and
// *rss is the sum of squares at the refined b. With about_centre the pass
// forms the residuals about the centres (reg_resid_pass). v's row stride
// is v_stride, matsize when 0. With a constant and centre given,
// centre_terms (when given, k + 1 values) gets the x's means less their
// centres, xbar_j - c_j (summed from the data, so that they keep the
// digits the centres, doubles near the means, drop), then the refined
// fit's constant about the centres, ybar - sum b[j] (xbar_j - c_j): a
// number of y's size where the posted constant carries the centres times
// the slopes), then what that double drops of it (its low part). v null takes no step on the slopes (a fit that is not least
// squares on these columns, two-stage least squares): only the constant
// is taken from the residuals' mean, and rss is their sum of squares about
// it. 0 or the Break code.
int reg_rss_refine(const EstFit& est, double* rss, double* b, int k, bool has_constant, const double* centre,
                   bool about_centre, const double* v, int64_t v_stride = 0, double* centre_terms = nullptr);
