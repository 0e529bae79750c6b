// Conditional logistic regression: the matched groups of a fit, their rules and the likelihood evaluators.
#pragma once
#include <vector>

#include "models/cox_exact.h"

struct EstModel;
struct EstSampleVars;
struct MlContext;

// The kept groups of one fit, gathered once from the sorted sample list so
// that every evaluation walks contiguous arrays. Regressors and offset are
// centred on their group means: any per-group constant cancels from the
// conditional likelihood, so centring changes only the range of the numbers.
struct ClogitData {
    int k = 0;                       // regressors
    bool has_offset = false;
    std::vector<int> start;          // first position of each group, then the end
    std::vector<double> w;           // weight of each group (1 unweighted)
    std::vector<int> positives;      // positive outcomes of each group
    std::vector<unsigned char> y;    // outcome of each position (0 or 1)
    std::vector<double> u;           // centred regressors, k per position
    std::vector<double> off;         // centred offset of each position (with one)
    std::vector<double> size;        // per regressor the root mean square of its values as they stand
    // Per-evaluation work, sized once to the largest group and to k.
    std::vector<double> eta, e, pu, gsum, pos_u, top;
    std::vector<double> cols;        // a group's regressors by column (k x largest group)
    CoxExactWork exact;              // the subset sums of groups with several positives
    int groups() const { return static_cast<int>(start.size()) - 1; }
};

// Sizes the work arrays for the groups and the regressors; 0 or 9801.
int est_clogit_work_alloc(ClogitData* d);

// What the group rules return besides the kept list.
struct ClogitSampleResult {
    double ll_0 = 0;            // minus the sum of w ln choose(n_g, d_g)
    double kept_groups = 0;     // count, or the sum of frequency weights
    double kept_total = 0;      // weighted total of the kept observations
    int kept = 0;               // kept observations
    bool multiple = false;      // some group has two or more positives
};

// The group rules over the sorted sample list (observation numbers in
// list_var at positions 1 .. n, outcome 0/1 in y_var): drops the groups
// whose outcomes are all equal (and their e(sample)), flags regressors and
// offset without within-group variation, prints the notes and removes
// those regressors from the varlist (and the offset from *offset_var). The
// kept observations land in *kept in group order, each group's last one
// negated. 0, 407, -2000 when no group varies, or the Break code.
int est_clogit_sample(EstModel* model, const EstSampleVars& sample, int list_var, int group_var, int y_var, int n,
                      double weighted_total, int* offset_var, std::vector<int>* kept, ClogitSampleResult* out);

// With obs < 0 remembers the group of observation -obs; with obs > 0
// tells whether its group differs from the remembered one, then remembers
// it. Numbers compare by value, strings by their text.
bool est_clogit_group_change(int group_var, int obs);

// ln of the binomial coefficient choose(n, d), summed over the smaller side.
double est_clogit_ln_choose(int n, int d);

// Centres the regressors and the offset of group q on their group means.
void est_clogit_group_means(ClogitData* d, int q);
// Fills d from the kept list (observation numbers, each group's last one
// negated), the weight variable (0 unweighted), the outcome variable, the
// regressors of the model and the offset (0 for none). 0 or 9801.
int est_clogit_gather(const EstModel& model, const std::vector<int>& kept, int weight_var, int y_var, int offset_var,
                      ClogitData* d);

// The evaluators handed to the maximizer (the context's extension is the
// ClogitData): every group with exactly one positive, or some with more.
int est_clogit_eval(MlContext* ctx, const double* b, double* f, double* g, double* H, int want);
int est_clogit_eval_multi(MlContext* ctx, const double* b, double* f, double* g, double* H, int want);

// Per-group steps shared by both evaluators. group_eta fills d->eta and
// d->e for group q (indexed from the group's start) with the scaled
// exponentials exp(eta - max eta); *E is the sum of e over the members
// other than the largest and *T the sum of eta over the positives less P
// times the largest eta.
void est_clogit_group_eta(ClogitData* d, const double* b, int q, double* E, double* T);
// Adds w times the gradient and the upper triangle of the Hessian of a
// group with one positive (d->e as group_eta left it, E their sum less 1).
void est_clogit_group_grad_hess(ClogitData* d, int q, double E, double* g, double* H, int stride);
