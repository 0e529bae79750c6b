// A least-squares fit whose kept regressors are nearly collinear (about the means with a constant, about zero without one): sums held to twice a double's precision, and the inverse, slopes and residual sum of squares taken from them.
#pragma once
#include <vector>

struct EstFit;

// The sums of one such fit and what is taken from them. Index 0 is the
// dependent variable, 1..kx the regressors.
struct RegPrecise {
    int kx = 0;                       // 0: the fit keeps its plain pass
    double n = 0;                     // the fit's sum of weights (aweights: the count)
    std::vector<double> centre;       // kx + 1 centres: the means as the fit stored them
    std::vector<double> offset;       // the true means less the centres
    std::vector<double> s_hi, s_lo;   // (kx + 1)^2 cross-products about the true means
    std::vector<double> inv, inv_lo;  // kx^2: the regressors' inverse as a pair
    std::vector<double> beta;         // the slopes
    std::vector<double> beta_lo;      // what the slopes, doubles, leave of the least-squares ones
    double cons_c = 0;                // the constant about the centres
    double rss = 0;
};

// Whether the regressors' sums about the means are too near singular for
// the plain inverse: diag holds their diagonal before the sweep, m the
// swept block (row stride ms) from index first, kx regressors.
bool reg_precise_needed(const std::vector<double>& diag, const double* m, int ms, int first, int kx);
// The pass over the fit's sample: the cross-products of y and the kx
// regressors about the centres (y's mean, then the regressors', as the fit
// stored them: n and the sums in the moments' row 0), each term summed
// exactly to twice a double's precision, then moved to the true means
// and, with aweights, to the fit's scale (weights summing to n). Without
// sums (a fit without a constant whose columns do not make one up) the
// centres and offsets are 0 and the cross-products stay about zero, the
// fit's own terms. 0 or the Break code.
int reg_precise_sums(const EstFit& est, int kx, double n, const double* sums, RegPrecise* f);
// The same sums from rows a fit hands in one at a time (a design that
// is not a list of variables): y, then the kx regressors, and the row's
// weight as given. finish() moves them to the true means and the fit's
// scale, as reg_precise_sums does.
class RegPreciseAccum {
public:
    RegPreciseAccum(int kx, double n, const double* sums, RegPrecise* f);
    void add(const double* row, double w);
    void finish();

private:
    RegPrecise* f_;
    int K_;
    bool about_means_ = false;
    double w_hi_ = 0, w_lo_ = 0;
    std::vector<double> t_hi_, t_lo_, z_, zl_, zl2_, wz_, ez_;
};
// The inverse, from the sweep's (row stride ms, from index first; its
// dropped columns stay dropped), refined on the sums to a pair; the slopes
// refined on the sums; rss and the constant about the centres.
void reg_precise_solve(RegPrecise* f, const double* m, int ms, int first);
// The constant of the fit in the data's terms: y's centre and the constant
// about the centres, less the slopes times the centres.
double reg_precise_intercept(const RegPrecise& f);
// The constant's row and column of the inverse with the constant (index c
// of m): -V xbar and 1/n + xbar' V xbar, xbar the true means, taken from
// the pair. lo (when given) gets their low parts: kx for the row, then
// the variance's.
void reg_precise_constant_row(const RegPrecise& f, double* m, int ms, int first, int c,
                              std::vector<double>* lo = nullptr);
// The least-squares coefficients of column col (0 for y, j + 1 for
// regressor j) on the kept regressors about the true means, refined on the
// sums with the pair inverse; left (when given) gets what they leave of the
// column's cross-products.
void reg_precise_coefficients(const RegPrecise& f, int col, std::vector<double>* coef,
                              std::vector<double>* left = nullptr);
// The constant's row of that inverse (-V xbar) and its variance, as pairs.
void reg_precise_constant_pairs(const RegPrecise& f, std::vector<double>* v_hi, std::vector<double>* v_lo,
                                double* cc_hi, double* cc_lo);

// Without a constant, where the regressors make it up: the fit is that
// with a constant on the columns kept about their means (solved above),
// the carrier (kept, but not about the means) bringing the constant in.
// The constant as a combination of the columns, from the carrier's
// coefficients on the others about the true means: held to twice a
// double's precision, a near-collinear pair far from zero takes no share
// of the constant that is only rounding.
std::vector<double> reg_precise_combination(const RegPrecise& f, int carrier);
// The inverse in the columns' own terms, J V J' (V the inverse with the
// constant, J taking the constant to the combination cons), into the kx x
// kx block of m from index first (row stride ms).
void reg_precise_map_inverse(const RegPrecise& f, const std::vector<double>& cons, double* m, int ms, int first);
// The inverse in the terms a prediction reads (kx x kx, row-major): each
// column outside the combination cons about its centre, the combination's
// columns as they stand, taking up the constant; from the pair's high
// part and the true means, so no term is of a mean's size.
void reg_precise_units_inverse(const RegPrecise& f, const std::vector<double>& cons, double* V);
// The coefficients in those terms (kx): where a prediction formed in them
// has no term of a mean's size. With about_y those of the fit of y less its
// centre (f.centre[0]): the combination's columns then carry no share of an
// outcome far from zero.
std::vector<double> reg_precise_units_coefs(const RegPrecise& f, const std::vector<double>& cons,
                                            bool about_y = false);
