// The estimation context of likelihood estimators, its iteration options, and clearing of results.
#pragma once
#include <cstdint>

#include "estimation/est_kinds.h"

// One fit of a built-in likelihood estimator. Built on the estimator's
// stack, filled by est_iter_options, the sample preparation and the
// maximizer, and saved with the results as the object "probit" (value word
// k) followed by the estimator's extension. Fields named by the record's
// other description: y_mean, y_sd, y_sum, y_sum0 are the dependent mean,
// spread, positive and zero totals; class_w/determined_w the weighted
// running totals; class_n/determined_n the running counts; n_obs is N;
// k_all the total parameters; zero_ll_converges is "stop at zero".
struct MlContext {
    double ll;
    double ll_0;
    double tolerance;
    double ltolerance;
    double y_mean;
    double y_sd;
    double y_sum;
    double y_sum0;
    double class_w[2][2];       // by outcome (0, 1) and sign of xb (negative, not)
    double determined_w[2];     // completely determined failures and successes
    int32_t class_n[2][2];
    int32_t determined_n[2];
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
    unsigned char convergence;  // EstConvergence
    char depvar[9];
    char name2[9];              // a second name for the estimator's own use (cox)
    void* extension;
};

// Defaults of the iteration options and their limits.
constexpr int EST_ITERATE_DEFAULT = 16000;
constexpr double EST_TOLERANCE_DEFAULT = 1e-4;
constexpr double EST_TOLERANCE_MAX = 0.1;

// Reads iterate(), tolerance(), ltolerance(), trace, log/nolog and, with
// offset_abbrev above 0, offset() into ctx. 0 or 198.
int est_iter_options(MlContext* ctx, int iterate_abbrev, int tolerance_abbrev,
                     int ltolerance_abbrev, int trace_abbrev, int log_abbrev, int offset_abbrev);

// Clears the current e() results and, with drop_esample, the variable
// "(e)". Returns 1 when Break is pending, else 950 (the code for callers
// on their failure paths that have none of their own).
int est_clear(bool drop_esample);
// The return filter of the estimators: a negative code becomes 2000 (no
// observations); under by:, 2000 and 2001 (insufficient observations)
// become 0 so the loop over the groups goes on; other codes pass unchanged.
int est_by_rc(int rc);
// Frees the internal temporary matrices (kind 20); 1 on Break, else 950.
int est_drop_temp_matrices();
// S_E_cmd and S_E_depv and the e() macros cmd and depvar.
int est_set_cmd_depvar_text(const char* command, const char* depvar);
int est_set_cmd_depvar(const char* command, int depvar);

// Set when the last ml_hessian_invert_loaded needed diagonal loading.
extern bool ml_hessian_loaded;
// Inverts the symmetric block first..last of the matsize-strided array in
// place, loading the diagonal while the sweep drops a pivot. 0, the Break
// code, 950 when the copy cannot be stored, or 1400 when the loading factor
// overflows.
int ml_hessian_invert_loaded(double* h, int first, int last, int last_swept);
