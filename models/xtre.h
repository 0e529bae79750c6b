// The random-effects quadrature estimator: its context record and the functions its files share.
#pragma once
#include <cstdint>
#include <vector>

#include "estimation/est_fit_units.h"

struct MlContext;

// A panel's contribution: adds w ln(L / sqrt(pi)) for the panel of the
// observations first..last (0-based sample positions, inclusive) to *ll and,
// with want_derivs, subtracts its gradient from g and adds minus its Hessian
// to the upper triangle of H (row stride matsize), so that both are
// derivatives of the objective. 0 or the Break code. The normal-error
// models need b_e other than 0 (the evaluator sees to it).
using XtrePanelLl = int (*)(int first, int last, const double* b, int want_derivs, double* ll,
                            double* g, double* H);

// Model codes.
enum XtreModel : int32_t {
    XTRE_PROBIT = 1, XTRE_LOGIT = 2, XTRE_CLOGLOG = 3, XTRE_POISSON = 4, XTRE_REGRESS = 5,
    XTRE_INTREG = 6
};

// Censoring codes of an interval-regression observation; any other code is
// an interval.
enum XtreCens : int32_t { XTRE_CENS_POINT = 1, XTRE_CENS_LEFT = 2, XTRE_CENS_RIGHT = 3 };

// Panel sums at or below this are raised to it before their logarithm is
// taken (and counted), so a panel the model cannot reach keeps a finite
// log likelihood.
constexpr double XTRE_FLOOR = 1e-307;
// The evaluator keeps the ancillary coefficient of the one-parameter models
// within these bounds, where the quadrature scale stays finite. The lower
// bound stands for rho = 0, as the start takes it: there the panel effect
// is absent and the likelihood is the pooled model's, which a fit with no
// panel effect must reach (rho = e^-14 would cost each panel a share of
// its curvature times 8e-7, thousandths over a few thousand observations).
constexpr double XTRE_ANC_CLAMP = 14;

// One run of _XTRENORM. The sample (the in-range) is copied once into
// private arrays indexed by sample position 0..n_obs-1: the data cannot
// change while the command runs, the evaluator then reads memory laid out
// for its loops, and the rule and work rows need no rows of the dataset.
struct XtreContext {
    int32_t panel_var = 0;        // option i()
    int32_t depvar = 0;           // first varlist variable (the lower bound for intreg)
    int32_t weight_var = 0;       // option w(), read at the first observation of a panel
    int32_t offset_var = 0;       // 0 for none
    int32_t cens_var = 0;         // option cvar() of intreg
    int32_t anc_index = 0;        // position of the first ancillary coefficient
    int32_t quad_n = 8;           // quadrature points
    int32_t model = 0;            // XtreModel
    int32_t n_cov = 0;            // covariates (constant excluded)
    int32_t n_floored = 0;        // panels floored in the latest evaluation
    int32_t n_obs = 0;            // observations of the sample
    int32_t n_eq = 2;             // 1 + ancillary coefficients
    int32_t first_obs = 1;        // observation number of sample position 0
    unsigned char xb_current = 0; // the evaluator recomputes xb from b on every call once set
    unsigned char display = 1;
    unsigned char ll0_given = 0;
    unsigned char constant = 1;
    unsigned char refine = 1;
    double ll0 = 0;
    XtrePanelLl panel_ll = nullptr;
    char start_name[9] = {};
    std::vector<int> cov_vars;    // covariate variables in varlist order

    // The sample, read once. x is row-major with anc_index values per
    // observation (the covariates, then 1 for the constant).
    // y2 is the upper bound for intreg and ln y! for Poisson.
    std::vector<double> x, y, y2, offset, xb, weight;
    std::vector<signed char> sign;    // -1 where y is 0, +1 elsewhere
    std::vector<int> code;            // intreg censoring codes
    std::vector<int> panel_first;     // first position of each panel, then n_obs
    // Covariate j enters the fit as (x_j - x_shift[j]) / x_scale[j].
    std::vector<double> x_shift, x_scale;
    // Without a constant, when the covariates span it: the constant as a
    // combination of them (0 for every shifted covariate); empty otherwise.
    std::vector<double> x_absorb;
    std::vector<double> x_absorb_low;   // its low parts (num_combination_refine_shares), or empty
    // With a constant (or covariates that make it up), where a covariate
    // lies near the span of those before it: x holds orthonormal columns
    // Q = X A of the covariates X as the fit reads them (centred and
    // scaled), and x_map holds A (n_cov x n_cov, upper triangular); empty
    // otherwise.
    std::vector<double> x_map;
    // The model test taken in the fit's terms (fit_test set), where a fit
    // without a constant keeps the digits that the data's terms lose.
    bool fit_test = false;
    int fit_df = 0;
    double fit_chi2 = 0;
    // With a constant the offset enters the fit less its mean, which the
    // constant takes up.
    double off_shift = 0;

    // The Gauss-Hermite rule (quad_n nodes and weights) and the work rows:
    // the node products of the current panel and, per node, the cross sums
    // of the derivative passes.
    std::vector<double> nodes, weights, node_prod, cross;
    // The logarithms of the node products of the current panel, for a
    // panel whose products are summed scaled by their largest.
    std::vector<double> node_log;
    // exp(eta) of each observation of the current panel at each node, kept
    // by the node products of a model whose likelihood and derivatives both
    // take it, for its derivatives.
    std::vector<double> exp_eta;
};

// The context of the running command, for the evaluator and the panel
// likelihoods, which the maximizer calls without it.
extern XtreContext* g_xtre;

// ---------------------------------------------------------------- rule

// Builds the quad_n-point rule into ctx->nodes and ctx->weights. 0, the
// Break code, or 801 when no sound rule could be built.
int est_xtre_gh_rule(XtreContext* ctx);
// Whether n nodes X and weights W are a sound rule: finite, the
// non-negative roots strictly decreasing and mirrored (the middle one 0 for
// odd n), the weights non-negative and summing to sqrt(pi) within rounding.
bool est_xtre_gh_sound(const double* X, const double* W, int n);
// Refines the root z of the Hermite polynomial of degree n by Newton's
// method and gives its weight. 0, the Break code, or 801.
int est_xtre_gh_root(int n, double* z, double* w);

// ---------------------------------------------------------------- evaluator

// The MlEvaluator of _XTRENORM.
int est_xtre_eval(MlContext* ml, const double* b, double* objective, double* g, double* H,
                  int want_derivs);
// Fills ctx->xb (offset + covariates + constant) and, for the one-parameter
// models, ctx->sign, from the coefficients b.
void est_xtre_linear_predictor(XtreContext* ctx, const double* b);
// Positions of the panels: runs of equal values of the panel variable.
void est_xtre_panels(XtreContext* ctx, const std::vector<double>& panel_values);
// The last position of the panel that starts at position first.
int est_xtre_panel_end(const XtreContext* ctx, int first);

// ---------------------------------------------------------------- panel likelihoods

int est_xtre_probit_ll(int first, int last, const double* b, int want_derivs, double* ll,
                       double* g, double* H);
int est_xtre_logit_ll(int first, int last, const double* b, int want_derivs, double* ll,
                      double* g, double* H);
int est_xtre_cloglog_ll(int first, int last, const double* b, int want_derivs, double* ll,
                        double* g, double* H);
int est_xtre_poisson_ll(int first, int last, const double* b, int want_derivs, double* ll,
                        double* g, double* H);
int est_xtre_regress_ll(int first, int last, const double* b, int want_derivs, double* ll,
                        double* g, double* H);
int est_xtre_intreg_ll(int first, int last, const double* b, int want_derivs, double* ll,
                       double* g, double* H);

// q phi(x) / Phi(q x) for q = +1 or -1, by an asymptotic series where
// Phi(q x) is too small to divide by.
double num_mills_ratio(int q, double x);

// ---------------------------------------------------------------- units of the fit

// Centres (with a constant) and scales the covariates of ctx->x for the fit,
// and centres the offset (with a constant), recording the shifts and scales;
// with a constant or covariates that make it up, replaces covariates near
// the span of one another by orthonormal columns (x_map). 0 or 9801.
int est_xtre_units(XtreContext* ctx);
// Coefficients in the data's units to the fit's, in place.
void est_xtre_coefs_to_fit(const XtreContext& ctx, double* b);
// Adds delta to the index of every observation through the coefficients b
// in the fit's units: the constant, or without one the covariates that make
// it up, each by its share.
void est_xtre_move_constant(const XtreContext& ctx, double* b, double delta);
// Coefficients b and their variance H (k x k, stride matsize) in the fit's
// units to the data's, in place; *kept first receives H about the
// covariates' shifts in the data's scale, for the predictions' errors
// (empty without a constant).
void est_xtre_coefs_to_data(const XtreContext& ctx, int k, double* b, double* H, FitUnits* kept);

// ---------------------------------------------------------------- starting values and fit

// Loads the starting values, searches a starting rho, maximizes and posts.
int est_xtre_fit(MlContext* ml, double* b, double* g, double* H);
// Posts the estimates b and their variance H (both work arrays, changed by
// the model test) as the current results, with the variance kept in the
// fit's terms when it is not empty.
int est_xtre_post(MlContext* ml, double* b, double* H, const FitUnits& kept);
// Moves the constant of the starting values b (in the fit's terms, xb
// formed from them), or without one the covariates that make it up, to
// where the mean index gives the outcome's mean, when the pooled likelihood
// is higher there: a start whose constant leaves every probability near 0
// or 1 (an offset the constant does not offset) is then no start the
// maximizer cannot leave. 0 or the Break code. *ll_rho0 receives the pooled
// log likelihood (rho 0) of the start it leaves, missing where it had no
// cause to evaluate it.
int est_xtre_start_constant(double* b, double* ll_rho0);
// The normal-error models: with an offset read about its mean, moves the
// constant of the starting values b (in the fit's terms, xb formed from
// them), or the covariates that make it up, by minus that mean when the
// mean index then lies nearer the outcome's mean, so that the start's
// constant takes up the offset's location as if the offset had mean 0.
// 0 or the Break code.
int est_xtre_start_offset(double* b);
// The coarse search over rho = 0, 0.1, ... of the one-parameter models;
// *rho receives the start. ll_rho0 is the log likelihood at rho 0 when
// known already (else missing). 0 or the Break code.
int est_xtre_rho_search(MlContext* ml, double* rho, double ll_rho0);
// The log likelihood of a one-parameter model at a fixed rho, with the
// linear predictor as it stands. Returns the Break code.
int est_xtre_grid_ll(const XtreContext* ctx, double rho, double* ll);
// A fast approximation of the normal distribution function, never below
// the floor.
double num_normprob_approx(double x);
// "rho = 0.1     log likelihood = -123.45678"
void est_xtre_grid_line(double rho, double ll);
