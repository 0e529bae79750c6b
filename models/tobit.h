// Tobit and censored normal regression: the limits record, the fit's work record and the likelihood.
#pragma once
#include <cstdint>
#include <vector>

#include "estimation/ml_block.h"

struct MlContext;

// The estimator's part of the saved fit, behind the context in "probit".
struct TobitLimits {
    double ul;             // upper limit (tobit); missing until set
    double ll;             // lower limit (tobit); missing until set
    double n_class[3];     // left-censored, uncensored, right-censored (weighted, except under aweights)
    int32_t censor_var;    // the censoring variable (cnreg), 0 for tobit
    unsigned char ul_given;
    unsigned char ll_given;
};

// Class of an observation: 0 left-censored, 1 uncensored, 2 right-censored.
int est_tobit_class(const TobitLimits& lim, double y, double censor);

// What the evaluator keeps between evaluations (the context's extension).
struct TobitWork {
    TobitWork(const MlContext* ctx, const TobitLimits* limits, bool analytic);
    const TobitLimits* limits;
    bool analytic;         // analytic weights scale sigma instead of the sums
    MlBlockReader reader;
    MlBlock block;
    std::vector<double> xb, v, vs, d, hcol;
};

int est_tobit_eval(MlContext* ctx, const double* b, double* f, double* g, double* H, int want);
// The log likelihood of one observation and its first and second
// derivatives by z: censored side side (0 left, 1 none, 2 right); false
// when the observation contributes nothing.
bool est_tobit_obs(int cls, double z, double* ll, double* lambda, double* mu);
