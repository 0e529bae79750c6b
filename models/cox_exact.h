// Exact tie kernels of Cox regression: the exact partial sums over subsets and the exact marginal quadrature.
#pragma once
#include <utility>
#include <vector>

// Scratch owned by the caller, grown once to the largest group; no allocation
// per call after that. The kernels grow it themselves when a group needs more.
struct CoxExactWork {
    std::vector<double> B, Ai, Aj, C;
    // The pairs of the walk of every derivative, and its second derivatives.
    std::vector<std::pair<int, int>> pairs;
    std::vector<double> Bij;
};

// Exact partial: the R members of the risk set (or of a clogit group) in list
// order, r[m] their risk scores (exp of the linear predictor), xi/xj the
// covariate i/j values of the same members (length R). out = the sum over all
// D-subsets of the product of r (value), its derivative in b_i, and its second
// derivative in b_i b_j. Any 0 <= D <= R is served: D == R gives the plain
// product, D == 1 the plain sum, D == 0 the empty product 1; D > R gives 0.
int est_cox_exactp_value(int R, int D, const double* r, CoxExactWork& w, double* out);
int est_cox_exactp_grad(int R, int D, const double* r, const double* xi, CoxExactWork& w,
                        double* out);
int est_cox_exactp_hess(int R, int D, const double* r, const double* xi, const double* xj,
                        CoxExactWork& w, double* out);
// The derivatives of the same sum in every coefficient and pair at once, in
// one walk: x holds k covariates of the R members, covariate i at x + i R.
// Bi[i] receives the derivative in b_i (est_cox_exactp_grad of column i);
// w.Bij[i k + j] the second derivative in b_i b_j, for j <= i with lower,
// j >= i without, each equal to est_cox_exactp_hess of columns i and j.
int est_cox_exactp_derivs(int R, int D, const double* r, const double* x, int k, bool lower,
                          CoxExactWork& w, double* Bi);

// Exact marginal: the n tied members, r their risk scores, wt their weights
// (nullptr: all 1), S the survivors' sum of w*exp(eta), S1i/S1j their
// first-moment sums of covariate i/j, S2ij the second-moment sum. out = the
// 15-point Gauss-Laguerre value of the integral over t of
// exp(-t) prod_m (1 - exp(-t r_m / S))^w_m, and its first and second
// derivatives in the coefficients. S must be positive.
int est_cox_exactm_value(int n, const double* r, const double* wt, double S, double* out);
int est_cox_exactm_grad(int n, const double* r, const double* wt, const double* xi, double S1i,
                        double S, double* out);
int est_cox_exactm_hess(int n, const double* r, const double* wt, const double* xi,
                        const double* xj, double S1i, double S1j, double S2ij, double S,
                        double* out);

// The 15-point Gauss-Laguerre rule for the weight exp(-t) on (0, infinity):
// nodes in increasing order and their weights.
constexpr int COX_LAGUERRE_N = 15;
extern const double cox_laguerre_nodes[15];
extern const double cox_laguerre_weights[15];

// Every kernel returns 0, or the code of a pending Break (they count one poll
// step per member). A result that does not fit a double is the missing value.
