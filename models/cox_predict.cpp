// Prediction after cox: the relative hazard by default.
#include "data/numeric.h"
#include "estimation/est_predict.h"
#include "models/kind_hooks.h"

namespace {

int steps(EstPredict* p) {
    if (p->stat < 0) p->stat = ST_PROB;
    return 0;
}

double relative_hazard(double xb) { return num_exp_m(xb); }

}  // namespace

const EstPredictHooks est_cox_predict = {steps, nullptr, nullptr, relative_hazard, nullptr,
                                         "Relative hazard"};
