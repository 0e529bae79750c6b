// Logit and probit: the fit's work record, the likelihood evaluators and the scores.
#pragma once
#include <vector>

#include "estimation/ml_block.h"
#include "estimation/ml_maximize.h"

struct MlContext;
class MlMeat;

// What the evaluators of one fit keep between evaluations (the context's
// extension during the fit): the classification of the sample at the last
// evaluation, the block reader and the block's work rows.
struct LogitWork {
    explicit LogitWork(const MlContext* ctx);
    MlClasses classes;
    MlBlockReader reader;
    MlBlock block;
    std::vector<double> xb, v, d;
    // probit's indexes on the side of each outcome, their probabilities and
    // densities, and the observations they belong to
    std::vector<double> side, Phi, den;
    std::vector<int> kept;
};

int est_logit_eval(MlContext* ctx, const double* b, double* f, double* g, double* H, int want);
int est_probit_eval(MlContext* ctx, const double* b, double* f, double* g, double* H, int want);
// Writes the score of every sample observation into score_var (weighted);
// the Break code.
int est_logit_scores(int score_var, MlContext* ctx, const double* b);
// Adds the scores of every sample observation at b, in the terms the
// fit's reader reads the columns in, to the meat; the Break code.
int est_logit_meat(MlContext* ctx, const double* b, MlMeat* meat);
