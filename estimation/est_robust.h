// Robust variance options, score variables and the single-equation sandwich variance.
#pragma once
#include <cstdint>

// What the common options robust, cluster() and score() asked for. Filled by
// est_robust_options; cox keeps one inside its own context.
struct RobustOptions {
    int32_t score_var = 0;          // 0 none
    int32_t cluster_var = 0;        // 0 none
    unsigned char robust = 0;
    unsigned char pweights = 0;     // the command was given pweights
    unsigned char score_given = 0;  // the score variable was named by the user
    unsigned char hc2 = 0;          // linear regression's HC2 variant only
};

// A sandwich request for one equation. The linear regression calls
// inst_first and inst_end its "instrument rows" and "instrument count",
// m its "kept count", zero_scale its "leverage one" flag and unit_scale its
// "HC" flag.
struct EstModel;
struct EstSampleVars;

struct RobustRequest {
    RobustOptions options;
    const EstModel* model = nullptr;  // the fit's model record
    // 0: the covariates are the parsed varlist's elements 1..k; otherwise
    // the k consecutive variables starting here.
    int32_t first_cov = 0;
    // The estimation's sample variable (nonzero inside the sample). With
    // obs_count 0 it is a marker over the in-range; with obs_count > 0 its
    // rows 1..obs_count hold observation numbers (a long variable).
    int32_t sample_var = 0;
    int32_t obs_count = 0;
    int32_t weight_var = 0;         // the estimation's weight variable, 0 none
    int32_t k = 0;                  // covariates, the constant not counted
    int32_t m = 1;                  // parameters of the small-sample factor
    // Matrix mode: the instruments are the parsed varlist's elements
    // inst_first .. inst_end - 1 (0-based), and matrix_name names the
    // k' x L matrix P (in the current matrix type) that maps them, with a
    // trailing 1 for the constant, to the covariates: x_j = sum_l P(j,l) t_l.
    int32_t inst_first = 0;
    int32_t inst_end = 0;
    char matrix_name[33] = {};
    // With inst_mean (one value per instrument, the constant not counted)
    // and mean (below), P maps the instruments about their means to the
    // covariates about theirs (its constant's column 0 but for the
    // constant's row): the covariates are read so, and a column far from
    // zero adds no rounding of its size to the meat.
    const double* inst_mean = nullptr;
    // The instruments' true means less inst_mean, or null (0).
    const double* inst_offset = nullptr;
    double n = 0;                   // observations (or rounded sum of weights)
    unsigned char has_constant = 1; // a covariate equal to 1 follows the k
    unsigned char matrix_mode = 0;
    // Set by a fit without a constant whose columns make it up: P is
    // already the map about the instruments' means (as with a constant),
    // which the caller gives as inst_mean and mean.
    unsigned char proj_about_means = 0;
    unsigned char cluster_adjust = 0;  // linear regression's (N-1)/(N-m) factor
    unsigned char hc3 = 0;          // linear regression only
    unsigned char zero_scale = 0;   // the variance is multiplied by 0
    unsigned char unit_scale = 0;   // no small-sample factor
    int32_t df_r = 0;               // output: residual degrees of freedom
    double factor = 0;              // output: the small-sample factor the meat was scaled by
    // A least-squares fit about its covariates' means, whose V is its
    // inverse in those terms (about the means block-diagonal, the
    // constant's part 1/mean_sum_w): with mean (k values) and at_mean
    // (k + 1) given, at_mean receives the sandwich's row of the prediction
    // at the means, its covariances with the slopes and then its variance,
    // summed about the means where a covariate of large mean leaves no
    // cancellation.
    const double* mean = nullptr;
    double mean_sum_w = 0;
    double* at_mean = nullptr;
    // The true means less mean (k values), or null: the row is that of the
    // prediction at the true means, which mean, doubles, round.
    const double* mean_offset = nullptr;
};

// Reads cluster() (minimum cluster_min), robust (robust_min) and, when
// score_min > 0, the score option named score_name ("score" when null).
// pweights imply robust (est_robust_weights fits them as aweights);
// norobust with pweights is r(403); cluster() implies robust; the score
// option creates its variable (a double holding missing). A return code,
// else the break flag.
int est_robust_options(RobustOptions* o, int cluster_min, int robust_min, int score_min,
                       const char* score_name);
// The weight kind a model with these options is fitted with: pweights are
// fitted as aweights, the robust variance standing for the sampling.
void est_robust_weights(const RobustOptions& o, EstModel* model);
// When robust is on and no score variable was named, adds a scratch double
// variable for the scores. Its error code, else the break flag.
int est_robust_score_var(RobustOptions* o, int force);

// Defaults: the model, the sample and weight variables of the fit's
// sample, k = the model's elements - 1, m = 1, constant on.
void est_robust_init(RobustRequest* r, const EstModel& model, const EstSampleVars& sample);
// Turns the caller's k' x k' matrix V (row stride matsize; k' = k +
// constant) into the sandwich V M V in place, scaled by the small-sample
// factor; posts e(vcetype) "Robust" and, with clusters, e(clustvar) and
// e(N_clust). The meat M comes from the robust engine's one-equation form
// (est_rbst.h). The bread is stored as "VCE" first. A fit without a
// constant that kept its variance in its own terms with columns that make
// up the constant (est_fit_units.h) has the meat read about shifts that
// combination takes up, and the sandwich taken in those terms and carried
// back, so a covariate of large mean costs no digits. 0, or a code: 2000
// after "no observations" for an empty sample, 416 for a missing score or covariate in the sample, 503 when the
// matrix of matrix mode does not fit, 950, 9801, 1 on Break. With a single
// cluster the variance is all missing, after a note.
int est_robust_vce(RobustRequest* r, double* V);
// The sandwich's small-sample factor for n_entry observations (the rounded
// sum of frequency weights) in groups clusters: n/(n-m), or G/(G-1) with
// clusters (times (n-1)/(n-m) under cluster_adjust); 0 where there are too
// few, 1 under unit_scale. Sets r's residual degrees of freedom and, with
// clusters, r->n to the clusters.
double est_robust_factor(RobustRequest* r, double n_entry, int groups);
// Posts e(vcetype) "Robust" and, with clusters, e(clustvar) and e(N_clust).
int est_robust_post(const RobustRequest* r, int groups);
// A sample of one cluster has no robust variance: the k' x k' block of V
// (row stride `stride`) becomes missing, after a note.
void est_robust_one_cluster(double* V, int kp, int stride);
// Divides a user-named score variable by the weights over the sample (only
// when weights were given); the break flag.
int est_score_unweight(const RobustRequest* r);

// Score variables of the multi-equation estimators. Without text and
// without robust *first = 0; without text but with robust, n scratch
// doubles; with a text, n new double variables named by it (a stub "sc*"
// gives sc<start>, sc<start+1>, ...). The scratch weight and sample
// variables move behind them, and the new variables hold missing outside
// the model's in-range and outside e(sample). 0, 198 for a malformed text,
// a creation code, or 1 on Break.
int est_score_vars_new(const EstModel& model, EstSampleVars* sample, int* first, bool robust, const char* text,
                       int n, int start);
// Keeps the n named score variables after the command (not in an earlier
// group of by).
void est_score_vars_reserve(int n, const char* text);

// "Number of clusters (<var>) = <n>" padded to width characters for the
// results header; width blanks without a cluster variable. The break flag.
int est_clusters_line(int width);
