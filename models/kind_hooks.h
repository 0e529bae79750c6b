// The hooks of the models' result kinds that the table of kind hooks names: prediction, and the outcome checks of logit and probit.
#pragma once

struct EstModel;
struct EstPredictHooks;
struct EstSampleVars;

// The prediction hooks of the kinds whose prediction is their own, each
// beside its estimator.
extern const EstPredictHooks est_logit_predict;
extern const EstPredictHooks est_probit_predict;
extern const EstPredictHooks est_cox_predict;
extern const EstPredictHooks est_mlogit_predict;
extern const EstPredictHooks est_qreg_predict;

// The outcome checks of logit and probit: an outcome that varies, and the
// perfect-prediction rules (without a constant, only those whose split
// lies at 0: the index cannot take up any other value).
int est_logit_perfect_check(EstModel* model, const EstSampleVars& sample, bool has_constant);
