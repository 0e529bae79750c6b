// Multinomial logit: the outcomes record, the constraint map, the fit's work record and the likelihood.
#pragma once
#include <cstdint>
#include <vector>

#include "estimation/ml_block.h"

class MlMeat;
struct MlContext;

// At most this many outcomes.
constexpr int MLOGIT_MAX_OUTCOMES = 50;

// The linear constraints as a map of the free parameters to the
// coefficients: b = T z with z = (kk, beta), kk the r constants of the
// orthonormalized constraints and beta the d - r free parameters.
struct MlogitMap {
    int d = 0;                  // coefficients
    int r = 0;                  // constraints
    std::vector<double> T;      // d x d, row stride d
    std::vector<double> kk;     // r
    std::vector<int> free;      // the coefficient of each free parameter
};

// The estimator's extension, saved as the object "mlogit" of the results
// (the two addresses only while the command runs).
struct MlogitOutcomes {
    double base_value;
    double values[MLOGIT_MAX_OUTCOMES];    // ascending
    double weights[MLOGIT_MAX_OUTCOMES];   // sum of weights of each outcome
    int32_t base_index;
    int32_t n_out;
    MlogitMap* map;
    const char* cns_text;
    unsigned char constrained;
    unsigned char spare[3];
};

// The equation of outcome value y: 0 .. J-2 for the others in ascending
// order, -1 for the base, -2 for a value that is not an outcome.
int est_mlogit_equation(const MlogitOutcomes& o, double y);

// What the evaluator keeps between evaluations (the context's extension).
struct MlogitWork {
    MlogitWork(const MlContext* ctx, const MlogitOutcomes* out, int k);
    const MlogitOutcomes* out;
    int k;                     // coefficients per equation
    MlBlockReader reader;
    MlBlock block;
    std::vector<double> eta, p, v, d;
    std::vector<int> block_eq;  // the equation of each observation of the block
    // Full-size coefficients, gradient and Hessian (stride matsize) when
    // the maximizer works on the free parameters of constraints.
    std::vector<double> b, g, H;
};

int est_mlogit_eval(MlContext* ctx, const double* z, double* f, double* g, double* H, int want);
// Score of each equation into first + e for the sample observations.
int est_mlogit_scores(MlContext* ctx, const double* b, int first);
// Adds every sample observation's weighted scores at the unconstrained
// coefficients b (the terms the reader hands the columns out in: the fit's
// own) to the meat, equation by equation. The Break code.
int est_mlogit_meat(MlContext* ctx, const double* b, MlMeat* meat);

// The outcome (an index of the outcome values) that the probabilities at
// the parameters z classify without error: each of its observations more
// likely than not in it, every other observation less; -1 when none.
// Returns 0 or the code of reading the data.
int est_mlogit_classified(MlContext* ctx, const double* z, int* outcome);

// The outcome (an index of the outcome values) that a difference of two
// equations' indexes at the unconstrained coefficients b (the base's index
// 0, the offset left out) sets apart from every other outcome: the
// likelihood has no maximum, rising without end along that difference.
// -1 when none. Returns 0 or the code of reading the data.
int est_mlogit_separated(MlContext* ctx, const double* b, int* outcome);

// Builds the map from "Cns" ([R | c], r x (d + 1)) of the current results:
// 0, 412 for redundant or inconsistent constraints, 950, or the Break code.
int est_mlogit_cns_map(int d, MlogitMap* map);
// b = T z for z = (kk, beta).
void est_mlogit_map_b(const MlogitMap& m, const double* beta, double* b);
// The gradient and Hessian of beta (stride ms) from those of b (stride ms).
void est_mlogit_map_derivs(const MlogitMap& m, const double* g, const double* H, double* gb,
                           double* Hb, int ms);
// V = T2 V_beta T2' (stride ms, in place: V holds V_beta on entry).
void est_mlogit_map_vce(const MlogitMap& m, double* V, int ms);
// The free parameters of the coefficients b: the free coefficients.
void est_mlogit_map_start(const MlogitMap& m, const double* b, double* beta);
