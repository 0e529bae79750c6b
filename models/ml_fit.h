// What the likelihood commands of models/ share: work arrays, the weights of the fit, and the tally of outcomes.
#pragma once
#include <cmath>
#include <vector>

#include "estimation/est_context.h"
#include "estimation/ml_block.h"
#include "estimation/ml_maximize.h"

// The coefficients and gradient (matsize doubles) and the Hessian (matsize
// x matsize) of one fit.
struct MlWork {
    std::vector<double> b, g, H;
    // 0, or 9801 when the arrays cannot be had.
    int alloc();
};

// Analytic (and sampling) weights are scaled in the sample's weight
// variable so that they sum to the number of sample observations. Without
// pweights_too, weights typed as pweights are left as given.
void ml_weights_normalize(const EstModel& model, const EstSampleVars& sample, bool pweights_too = true);

// Tallies the distinct values of variable y_var over ctx's sample in ascending
// order with their summed weights (values and weights hold max_values
// entries; *count of them are used). A value beyond max_values gives 149; a
// value beyond room (when room >= 0) gives 908. *total receives the summed
// weights and *n_obs the observations read. 0 or the code after its message.
int ml_tally_outcomes(const MlContext& ctx, int y_var, double* values, double* weights, int max_values, int room,
                      int* count, double* total, int* n_obs);

// Centres the n values v[0], v[stride], ... on their mean and returns the
// mean. The mean's rounding is corrected by a second pass over the
// deviations, so that values of large mean keep their variation to the
// last digits. Likelihoods that do not change when a constant is added to
// a regressor (cox, clogit) hold their regressors so.
double ml_centre_values(double* v, int n, int stride);

// The linear index of each observation of the block at the coefficients b,
// the offset left out.
void ml_block_index(const MlBlock& blk, const double* b, double* out);

// A linear index read over the sample: its smallest value on the
// observations of one outcome and its largest on all the others. An index
// positive on every observation of the one and negative on every other sets
// that outcome apart: moving the coefficients further along it raises every
// observation's likelihood, so the likelihood rises without end and has no
// maximum. A fit that ends at such an index has only run as far as it went.
struct MlSeparation {
    double lo_own = HUGE_VAL, hi_other = -HUGE_VAL;
    void add(double index, bool own) {
        if (own) lo_own = index < lo_own ? index : lo_own;
        else hi_other = index > hi_other ? index : hi_other;
    }
    bool separates() const { return lo_own > 0 && hi_other < 0; }
};

// After a fit of a concave likelihood that met its tolerances at b with
// variance V (k x k, row stride matsize, in the terms eval reads b): true
// when the likelihood does not fall (beyond the rounding of its sum) along
// some direction V e_j moved by eight of b_j's standard errors, where at a
// maximum it falls by about 32. Only coefficients within a thousandth of
// their standard error of zero are probed, two evaluations each. A likelihood still rising that far out
// rises on that side without end: it has a supremum, no maximum, and the
// tolerances were met only because the gains had become small
// (separation).
// eval is called without derivatives; the caller evaluates at b again if
// its evaluator keeps state.
bool ml_likelihood_flat(MlContext* ctx, MlEvaluator eval, const double* b, const double* V, int k);
