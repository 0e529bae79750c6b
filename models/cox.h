// Cox regression: the run's record of the sample, its sorted entry and exit records, and the routines that share it.
#pragma once
#include <cstdint>
#include <vector>

#include "estimation/est_context.h"
#include "estimation/est_robust.h"
#include "models/cox_exact.h"

// Ties methods, numbered as the saved results know them.
enum CoxTies : int { COX_BRESLOW = 1, COX_EFRON = 2, COX_EXACTM = 3, COX_EXACTP = 4 };

// Record codes: at equal times failures sort first, then entries, then
// censorings, so a subject entering at a failure time is not at risk for
// it and one censored at a failure time is.
enum CoxCode : unsigned char { COX_FAIL = 1, COX_ENTRY = 2, COX_CENSOR = 3 };

// Most strata() variables.
constexpr int COX_MAX_STRATA = 5;

// One cox run. The sample is copied once into arrays indexed by the
// sample position s = 0 .. n-1 (data order), so that the evaluator and the
// post-fit passes never read the dataset in their loops.
struct CoxContext {
    // options and variables
    int ties = COX_BRESLOW;
    int strata[COX_MAX_STRATA] = {};
    int n_strata = 0;
    int time_var = 0;
    int t0_var = 0;              // t0(), 0 none
    int id_var = 0;              // id() or tvid(), 0 none
    bool id_is_tvid = false;
    int dead_var = 0;            // 0: every record is a failure
    int offset_var = 0;
    int basesurv_var = 0, basehazard_var = 0, basechazard_var = 0;
    int mgale_var = 0;
    int esr_first = 0, sch_first = 0, scaled_first = 0;   // k consecutive variables each
    bool esr_given = false, sch_given = false, scaled_given = false;
    bool refine = true;
    bool adjust = true;
    bool testb = false;
    RobustOptions ro;

    // the sample
    int n = 0;                   // sample observations
    int k = 0;                   // covariates kept
    int k_typed = 0;             // covariates as typed: the residual options' variables
    std::vector<int> slot;       // per kept covariate its position among the typed ones
    int n_obs = 0;               // N reported
    double sum_w = 0;
    bool weighted = false;
    bool ties_seen = false;
    std::vector<int> obs;        // observation numbers
    std::vector<double> x;       // covariates less their stratum's means, row s at x[s * k]
    int n_str = 1;               // strata (1 without strata())
    std::vector<double> xmean;   // the means, stratum g's at xmean[g * k]
    std::vector<double> off_mean;   // per stratum the offset's mean, which off is held less
    std::vector<double> time, entry, w, off;
    std::vector<unsigned char> dead;
    std::vector<int> stratum;    // dense rank of the strata values

    // the sorted records: rec[p] = 2 s + (1 for the exit record of s)
    std::vector<int> rec;
    std::vector<unsigned char> stratum_start;   // per position

    // the fit
    bool fast_sums = false;
    std::vector<double> eta;     // x'b + offset at the last evaluation, both about their stratum's means
    std::vector<double> eta_shift;   // per stratum xmean'b + off_mean at the final b: eta + eta_shift is the raw x'b + offset
    std::vector<double> top;     // per stratum the largest eta at the last evaluation
    std::vector<double> r;       // w exp(eta) at the last evaluation
    std::vector<double> b;       // the estimates
    std::vector<double> V;       // their k x k variance
    // The exact methods' members gathered per group: risk scores, weights,
    // covariates by column; and the kernels' scratch.
    std::vector<double> gather_r, gather_w, gather_x;
    CoxExactWork exact_work;
};

// The run in progress; valid only while cmd_cox runs.
extern CoxContext* cox_ctx;

inline int cox_rec_obs(int r) { return r >> 1; }
inline bool cox_rec_exit(int r) { return (r & 1) != 0; }
inline unsigned char cox_rec_code(const CoxContext& c, int r) {
    if (!cox_rec_exit(r)) return COX_ENTRY;
    return c.dead[static_cast<size_t>(cox_rec_obs(r))] ? COX_FAIL : COX_CENSOR;
}
inline double cox_rec_time(const CoxContext& c, int r) {
    const size_t s = static_cast<size_t>(cox_rec_obs(r));
    return cox_rec_exit(r) ? c.time[s] : c.entry[s];
}
// The end (one past) of the tied failure group that starts at position p:
// failure records of the same time, within one stratum.
int cox_fail_group_end(const CoxContext& c, int p);
// The start of the tied failure group whose last record is at position e.
int cox_fail_group_start(const CoxContext& c, int e);

// Marks the sample (e(sample), the weight variable of the shared
// estimation sample) and checks t0 against the time. 0, 498, 401, 402,
// 2000 (after its message) or the Break code.
int est_cox_mark_sample(CoxContext* c, const EstModel& model, const EstSampleVars& sample);
// Copies the sample into the arrays (after the preparation dropped
// collinear covariates), builds the implied entry times of id() and sorts
// the records. 0, 498 or the Break code.
int est_cox_records(CoxContext* c, const EstModel& model, const EstSampleVars& sample);

// Per stratum the largest of the linear predictors c.eta (0 for a stratum
// without a finite one) into c.top: the risk scores of a stratum are formed
// relative to it, so those of one stratum never underflow beside another's.
void cox_stratum_tops(CoxContext& c);

// The first kept covariate (its index among the k) whose values order every
// failure, each failure holding the largest value of its risk set or each
// the smallest; -1 when none. 0 or the Break code.
int est_cox_ordering_covariate(const CoxContext& c, int* which);
// Whether the fitted linear predictor x'b of the last evaluation orders every
// failure: the likelihood then still rises along b, toward its bound, and the
// fit has no maximum. 0 or the Break code.
int est_cox_fit_orders(const CoxContext& c, bool* orders);

// The likelihood evaluator handed to the maximizer.
int est_cox_eval(MlContext* ctx, const double* b, double* objective, double* g, double* H,
                 int want_derivs);

// The estimation sequence after the records are sorted: the fit, the
// post-fit variables, the robust variance and the posted results.
int est_cox_estimate(CoxContext& c, MlContext* ctx);

// The post-fit variables, each one pass over the records at the final b.
int est_cox_baseline(const CoxContext& c);
// Martingale residuals into mgale_var, score residuals (w times the
// unweighted score) into the k variables from esr_first and raw Schoenfeld
// residuals of the failures into the k variables from sch_first; any of
// them may be 0. Under efron the tied failures leave the risk set a D-th
// at a time, as in the likelihood.
int est_cox_resid_pass(const CoxContext& c, int mgale_var, int esr_first, int sch_first);
