// The estimation sample: the e(sample) marker, marking the sample, and preparing it for a fit.
#pragma once

struct EstModel;
struct MlContext;

// The e(sample) marker: a byte variable whose name no user variable can take.
constexpr const char* EST_ESAMPLE_NAME = "(e)";

// Drops variable v (moved to the last position, the count reduced by one),
// cutting the sort order at it and freeing its label.
void est_drop_var(int v);
// Gives variable v a name, bypassing the name rules (used for "(e)").
void est_set_var_name(int v, const char* name);

// The variables est_mark_sample made: marker, sample code (long: 0 out,
// 1 where the first varlist variable is 0, 2 elsewhere) and weight (double).
struct EstSampleVars {
    int marker = 0;
    int code = 0;
    int weight = 0;
};

// Finds or adds the committed byte variable "(e)", set to 0 everywhere; it
// becomes the marker of *sample. 0 or the code of adding the variable.
int est_esample_reset(EstSampleVars* sample);
// With use_e 0 a temporary byte variable becomes the marker; with 1 the
// one est_esample_reset prepared is kept.
int est_marker_select(EstSampleVars* sample, int use_e);
// Marks the estimation sample of the model (its varlist, in-range,
// if-condition and weights) with up to three further variables whose
// missing values exclude (extra2 may be a string variable), and returns the
// variables made in *sample (its marker already set by est_esample_reset
// with use_e 1). 0, the Break code, 109 (a string variable in the varlist),
// 401, 2000 (after its message) or a code of making a variable. With
// iweights_any_sum (matrix accum), importance weights may sum to anything
// as long as some observation is in.
int est_mark_sample(const EstModel& model, EstSampleVars* sample, int use_e, int extra1, int extra2,
                    int extra3, bool iweights_any_sum = false);

// The preparation of the likelihood estimators after marking: the outcome
// checks the kind's hooks name (est_kind_hooks), collinearity removal
// with starting values, over ctx's sample. A collinear regressor is
// dropped from the model ctx carries. 0, the Break code, a positive code,
// or -2 when the problem has been reported.
int est_prepare_sample(MlContext* ctx, int newline);
// Without a constant, when the kept regressors span it: the constant as a
// combination of them (1 x k, one weight per regressor), left by the
// preparation; absent otherwise.
inline constexpr const char* EST_CONSTANT_COMBINATION = "cmb";
// Its low parts (1 x k), where no double holds a share: the combination is
// the pair, the constant to twice a double's precision at every
// observation of the sample (num_combination_refine); absent when every
// share is a double.
inline constexpr const char* EST_CONSTANT_COMBINATION_LOW = "cmbl";
// Columns near the span of those before them: the fit's columns X read as
// X A (k x k, unit diagonal), each such column less its least-squares fit
// on the others; absent when no column is near that span.
inline constexpr const char* EST_NEAR_SPAN = "nsp";
// Prints the perfect-prediction notes kept in "rules"; the Break code.
int est_rules_show();
