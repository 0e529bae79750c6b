// Robust variance of regress: the score variable (residuals, or HC2 and HC3 scores) and the sandwich step of the posting.
#pragma once

#include "estimation/est_regress.h"

struct EstFit;
struct RobustRequest;

// Fills the request's score variable over the estimation sample with the
// residual y - xb, times the weight when weights were given. Regressors
// are the model's elements 1..k - has_constant, the constant's
// coefficient last. The Break code.
int reg_score_resid(const EstFit& est, int score_var, const double* b, int k, bool has_constant);
// The same divided by 1 - h (HC3) or its square root (HC2), h the leverage
// x'Vx with V the unscaled inverse (matsize-strided); an observation with
// leverage exactly 1 gets 0 and sets the request's zero-scale flag.
int reg_score_hc(const EstFit& est, RobustRequest* r, const double* b, const double* v, int k,
                 bool has_constant);

// The robust step of the posting: scores, the sandwich over v (which holds
// the unscaled inverse on entry and the robust variance on return), the
// HC labels, the residual degrees of freedom in the request, and "VCE".
// With iv the request's matrix fields, set by the fit, are kept. 0 or a
// code (the caller clears the results).
int reg_robust_variance(const EstFit& est, RobustRequest* r, double* v, const double* b, int k,
                        const RegressResults& res, bool iv);
