// The state of one _predict run, shared by its loop and the prediction hooks of each kind of results.
#pragma once
#include <memory>
#include <vector>

#include "data/ts_values.h"
#include "estimation/est_anova_record.h"
#include "estimation/est_fit_units.h"
#include "estimation/est_kinds.h"
#include "estimation/est_regress.h"
#include "estimation/est_terms.h"

// The statistics _predict computes.
enum EstPredictStat : int {
    ST_XB = 0, ST_RESID = 1, ST_STDP = 2, ST_STDR = 3, ST_HAT = 4, ST_RSTANDARD = 5,
    ST_COOKSD = 6, ST_PROB = 7, ST_RSTUDENT = 8, ST_STDF = 9, ST_STDDP = 10
};

// A perfect-prediction rule of "rules": value, variable, kind (1 a value
// other than the rule value decides by sense, 2 positive above, 3 positive
// below) and sense.
struct PredictRule {
    double value;
    int var;
    int kind;
    int sense;
};

// The quadratic forms w'Vw of one _predict run, taken about the first
// weight vector seen, w0: w'Vw = w0'Vw0 + 2 d'Vw0 + d'Vd with d = w - w0.
// Vw0 and w0'Vw0 are summed once in extended precision, and d is of the
// spread of the data rather than its size, so a regressor of large mean
// adds no cancellation of its own beyond what V holds.
struct EstPredictQuad {
    bool ready = false;
    long double at_ref = 0;
    std::vector<double> w0, v_w0, d, w;
};

struct EstPredict {
    int stat = -1;
    int requested = -1;
    EstClass cls = EST_CLASS_NONE;
    const EstPredictHooks* hooks = nullptr;
    int k = 0;
    int newvar = 0;
    int depvar = 0;
    bool dep_ops = false;
    TsOps dep_ts{};
    int offset = 0;
    bool offset_log = false;
    int constant = 0;
    int missing = 0;
    int eq1 = -1, eq2 = -1;
    bool need_b = false, need_dep = false, need_v = false;
    bool asif = false, use_rules = false;
    bool resid_df = false;
    double mse = 1, s = 1, k_r = 0, df_r1 = 0, mse_adj = 0;
    std::vector<double> b, V;
    std::vector<LinTerm> terms;
    std::vector<char> mapped;
    std::vector<double> x;
    std::vector<PredictRule> rules;
    // After anova: the saved model and the variable of each model slot.
    std::unique_ptr<AnovaContext> anova;
    std::vector<int> slot_var;
    int neq = 1, cols = 0;   // equations (rows of "_b") and columns of each
    mutable EstPredictQuad quad;
    // After a fit about its regressors' shifts (a least-squares fit about
    // the means among them): its variance in those terms, for w'Vw in
    // them; empty otherwise.
    FitUnits units;
    FitXbPlan xb_plan;       // the index, in the fit's terms where it keeps them
    // After results of several equations of the same columns (neq > 1):
    // each equation's index alone, the same way.
    std::vector<FitXbPlan> eq_plans;
    // After a likelihood fit that read columns near the others' span less
    // their fit on them: its variance in those terms; empty otherwise.
    FitCombined combined;
    // After regress with nearly collinear regressors: the low parts of its
    // inverse, read with V for w'Vw; empty otherwise.
    RegressLeverage leverage;
};

// w'Vw for the weight vector w of the coefficients (p.k of them; p.quad.w
// may serve as its room): in the fit's own terms when it kept them
// (p.units), else about the run's reference (EstPredictQuad).
double est_predict_quad(const EstPredict& p, const double* w);

// The hooks of a kind of results whose prediction is its own; null members
// take the shared path.
struct EstPredictHooks {
    // Reads the kind's options and records before the observation loop:
    // 0 or a return code.
    int (*steps)(EstPredict* p);
    // Builds the design row of observation i into p->x (the model's own
    // layout) and, when the statistic needs it, the outcome into *y; false
    // when the observation has no prediction.
    bool (*row)(EstPredict* p, int i, double* y);
    // The index of observation i when a rule of the fit decides it: 0 the
    // rules say nothing (xb is the linear index), 1 *xb is set, 2 the
    // prediction is missing.
    int (*rule_index)(const EstPredict& p, int i, double* xb);
    // The probability (or relative hazard) at index xb.
    double (*prob)(double xb);
    // The whole statistic from the design row (multi-equation results).
    double (*value)(const EstPredict& p, double offset_value);
    // The label of the probability statistic.
    const char* prob_label;
};

// The equation option: "#k" or an outcome, with a second one after a comma
// for stddp. 0 or a return code.
int est_predict_equations(EstPredict* p);
