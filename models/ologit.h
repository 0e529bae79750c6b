// Ordered logit and ordered probit: the categories record, the fit's work record and the likelihood.
#pragma once
#include <cstdint>
#include <vector>

#include "estimation/ml_block.h"

class MlMeat;
struct MlContext;

// At most this many outcome values.
constexpr int OLOGIT_MAX_CATS = 50;

// The estimator's part of the saved fit, behind the context in "probit".
struct OrderedCats {
    double values[OLOGIT_MAX_CATS];   // the outcome values, ascending
    double share[OLOGIT_MAX_CATS];    // each category's (weighted) share of the sample
    int32_t n_cat;
    int32_t n_determined;             // observations completely determined at the fit
};

// The probability of an outcome in category j (0-based) of n at index xb
// with the cut points cut[0..n-2], its logarithm (finite long after P
// underflows), and the derivatives of its logarithm: by xb (d[0]), by the upper cut point (d[1]) and by the lower (d[2]), and
// the second derivatives h[a][b] of the same three.
struct OrderedObs {
    double P, lnP;
    double d[3];
    double h[3][3];
};
void est_ologit_obs(bool logistic, int j, int n, const double* cut, double xb, OrderedObs* out);

// What the evaluator keeps between evaluations (the context's extension).
struct OlogitWork {
    OlogitWork(const MlContext* ctx, const OrderedCats* cats, bool logistic);
    const OrderedCats* cats;
    bool logistic;
    int32_t determined = 0;   // observations completely determined at the last evaluation
    MlBlockReader reader;
    MlBlock block;
    std::vector<double> xb, v, d, cross;
};

// The category of outcome y: its position among the values, -1 when none.
int est_ologit_category(const OrderedCats& c, double y);
int est_ologit_eval(MlContext* ctx, const double* b, double* f, double* g, double* H, int want);
// Writes the scores of every sample observation: the derivative of its log
// likelihood by xb into first (when there are regressors), by each cut
// point into the variables after it. The Break code.
int est_ologit_scores(MlContext* ctx, const double* b, int first);
// Adds every sample observation's scores at b (the fit's terms, as the
// reader hands the columns out) to the meat: by xb, times the columns,
// and by each cut point. The Break code.
int est_ologit_meat(MlContext* ctx, const double* b, MlMeat* meat);
