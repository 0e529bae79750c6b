// The context of a likelihood fit: the record the handler, the preparation, the maximizer and the evaluators share.
#pragma once
#include <cstdint>

#include "estimation/est_kinds.h"
#include "estimation/est_sample.h"

struct EstModel;

// One fit of a built-in likelihood estimator. Built on the estimator's
// stack, filled by est_iter_options, the sample marking and preparation
// and the maximizer, and saved with the results as the object "probit"
// (value word k) followed by the estimator's extension. It carries the fit's
// record: the model (the handler's, with the command's compiled if-condition
// and weight expression) and the sample marked for it; neither is kept in
// the saved copy. y_mean, y_sd, y_sum and y_sum0 are the dependent
// variable's mean, spread, sum and count less sum (the zeros of a 0/1
// outcome); n_obs is N; k_all the total parameters; zero_ll_converges makes
// a log likelihood of exactly 0 count as converged; halving_stop_unconverged
// marks a likelihood that can rise without bound (a scale going to 0):
// where a full step lowers it and its halves come within the coefficient
// tolerance, the maximizer gives the point as no maximum; refit_follows
// marks a fit whose caller maximizes again from the coefficients it ends
// at, so that the one that follows evaluates them and posts their results;
// columns_decided marks a fit whose coefficients are the columns the
// sample preparation kept (set by that preparation; a fit that constrains
// them clears it): a Hessian pivot the sweep drops is then judged again as
// those columns were.
struct MlContext {
    EstModel* model;            // the model fitted (a collinear regressor is dropped from it)
    EstSampleVars sample;       // its marker, sample code and weight variables
    double ll;
    double ll_0;
    double ll_start;            // the log likelihood where the maximizer started; not saved
    double tolerance;
    double ltolerance;
    double y_mean;
    double y_sd;
    double y_sum;
    double y_sum0;
    int32_t n_obs;
    int32_t offset_var;         // 0 for none
    int32_t n_regressors;       // coefficients other than the constant
    int32_t k;
    int32_t k_all;
    int32_t n_ancillary;
    int32_t iterate;
    int32_t iterations;
    int32_t kind;               // EstKind
    unsigned char has_constant;
    unsigned char trace;
    unsigned char weighted;
    unsigned char nonfreq_weights;   // also the logit/probit estimators' own byte
    unsigned char tol_given;
    unsigned char ltol_given;
    unsigned char log;
    unsigned char zero_ll_converges;
    unsigned char halving_stop_unconverged;   // not saved with the results
    unsigned char refit_follows;              // not saved with the results
    unsigned char columns_decided;            // not saved with the results
    // The fit conditions on strata or groups and decides its columns within
    // them: the sample preparation drops none. Not saved with the results.
    unsigned char within_groups;
    unsigned char convergence;  // EstConvergence
    char depvar[9];
    char deadvar[9];            // name of cox's failure variable dead(); empty otherwise
    void* extension;
};
