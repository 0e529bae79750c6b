// The Newton-Raphson maximizer of the likelihood estimators and the helpers their evaluators call.
#pragma once
#include <cmath>
#include <cstdint>

struct MlContext;

// An estimator's likelihood: at the ctx->k coefficients b it stores the
// objective (minus the log likelihood) and, with want_derivs, the gradient
// g of the objective and its Hessian H (row stride matsize; at least the
// upper triangle). Returns 0 or a code that ends the maximization.
using MlEvaluator = int (*)(MlContext* ctx, const double* b, double* objective, double* g,
                            double* H, int want_derivs);

// Where an iteration stands, for the convergence tests.
struct MlProgress {
    int iteration = 0;
    int halvings = 0;
};

// Step halvings after which an iteration gives up improving.
constexpr int ML_MAX_HALVINGS = 50;

// Maximizes from b. g holds matsize doubles, H matsize x matsize. plain
// inverts Hessians by the plain sweep, otherwise with diagonal loading; a
// plain sweep that drops a pivot where the gradient asks for a step (the
// Hessian is not negative definite there) gives way to the loading too, so
// that no fit stops short of a maximum as converged. Where the likelihood
// curves up along a dropped coefficient that no step moves (a saddle, as at
// a symmetric point where that gradient is 0), the step moves off the point
// along that curvature. Estimates reached through a loaded Hessian, or at a
// point that is no maximum, end with EST_CONV_QUESTIONABLE and a zero
// variance. On return b holds the estimates, H the inverse Hessian of the
// objective and ctx its ll, iterations and convergence code, all of them
// evaluated at b: the last call of the evaluator was at b (with ctx's
// refit_follows set, a last step within the tolerance is left for the fit
// that follows to evaluate). ctx's ll_start
// is the log likelihood at the starting values. 0, the Break code, 9801,
// or the first nonzero code of the evaluator or an inversion.
int ml_maximize(int plain, MlContext* ctx, MlEvaluator eval, double* b, double* g, double* H);
// The same with the caller's step vector d and previous coefficients b_old.
int ml_maximize_run(int plain, MlContext* ctx, MlEvaluator eval, double* b, double* g, double* H,
                    double* d, double* b_old);

int ml_invert_hessian(int plain, double* H, int k);
// The coefficient test of one coefficient: a step of it is within the
// tolerance tol when |step| <= tol (|b| + 0.001 s), s being the
// coefficient's own scale, 1 / sqrt(|h|) for the objective's curvature h
// along it (0 where there is none). The test is relative to the
// coefficient, and where that is near 0, to its scale: both change with
// the units of the data as the coefficient does, so a fit stops at the
// same point in any units (an absolute floor would pass every step of a
// fit whose coefficients are all small because a regressor is in large
// units or the dependent variable in small ones).
bool ml_coef_within(double step, double b, double scale, double tol);
// The scale of each of the k coefficients from the Hessian H of the
// objective (row stride ms): sqrt(unit / |H(i, i)|), 0 where H(i, i) is 0.
// unit is the size of the likelihood's weights (ml_weight_unit), whose
// curvature grows with them, so that the scales do not move with it.
void ml_coef_scales(const double* H, int k, int ms, double* scale, double unit = 1);
// The mean over the sample of weights other than frequency weights (the
// kind the context's model fits with), as the estimator holds them, or
// exactly 1 when that mean is 1 within 1e-9 (weights rescaled to a mean of
// 1) or there are none.
double ml_weight_unit(const MlContext* ctx);
// True when ml_coef_within holds for factor d(i), b(i) and scale(i) at the
// context's coefficient tolerance, for every i.
bool ml_coef_converged(const MlContext* ctx, const double* d, const double* b, double factor,
                       const double* scale);
// The convergence code of an iteration (EstConvergence): none to go on.
int ml_converged(const MlContext* ctx, const MlProgress& p, double f_old, double f_new,
                 const double* d, const double* b, const double* scale);

// Zeroes the objective; mode 1 also g and the upper triangle of H, mode 2
// all of H.
void ml_accum_clear(MlContext* ctx, double* objective, double* g, double* H, int mode);
// With flag set, mirrors the upper triangle of the k x k block into the
// lower one. Returns the Break code.
int ml_hessian_symmetrize(const MlContext* ctx, double* H, int flag);

// The counting and capping of an observation of a binary outcome y and
// weight w whose index is *xb: counted in the classification; false when
// |xb| > limit on the side of its outcome (counted as determined);
// otherwise true, with an index beyond the limit on the wrong side clipped.
// The rule on counts and weighted totals held anywhere (the totals only
// when weighted): a fit's record, or an evaluator's copy in locals over a
// block.
inline bool ml_classify(int32_t (&n)[2][2], int32_t (&det_n)[2], double (&w)[2][2], double (&det_w)[2],
                        bool weighted, int y, double weight, double* xb, double limit) {
    const double s = *xb;
    const int sign = s >= 0 ? 1 : 0;
    const int yc = y ? 1 : 0;
    ++n[yc][sign];
    if (weighted) w[yc][sign] += weight;
    if (std::fabs(s) > limit) {
        if (sign == yc) {
            ++det_n[yc];
            if (weighted) det_w[yc] += weight;
            return false;
        }
        *xb = s < 0 ? -limit : limit;
    }
    return true;
}

// The classification of a binary outcome's fit: counts by outcome (0, 1)
// and sign of xb (negative, not), the completely determined failures and
// successes, and the same as weighted totals. Held by the logit and probit
// estimators' own work record, and saved with their results.
struct MlClasses {
    int32_t n[2][2] = {};
    int32_t det_n[2] = {};
    double w[2][2] = {};
    double det_w[2] = {};
    // Zeroes the counts and, when weighted, the weighted totals.
    void clear(bool weighted);
    bool classify(int y, double weight, double* xb, double limit, bool weighted) {
        return ml_classify(n, det_n, w, det_w, weighted, y, weight, xb, limit);
    }
};

// The linear predictor of observation obs for the logit and probit
// evaluators: false when the observation is outside ctx's sample or decided
// beyond limit on the side of its outcome (then counted in *cl); otherwise
// x holds the regressors (and a last 1 with a constant), xb the clipped
// index and w the weight. Regressors are the model's elements after the
// dependent variable.
bool ml_xb_obs(MlContext* ctx, MlClasses* cl, const double* b, int obs, double limit, int* outcome, double* x,
               double* xb, double* w);

// Set when the last ml_hessian_invert_loaded needed diagonal loading.
extern bool ml_hessian_loaded;
// Inverts the symmetric block first..last of the matsize-strided array in
// place, loading the diagonal while the sweep drops a pivot. 0, the Break
// code, 950 when the copy cannot be stored, or 1400 when the loading factor
// overflows.
int ml_hessian_invert_loaded(double* h, int first, int last, int last_swept);
