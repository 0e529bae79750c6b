// The record of the last linear fit ("regress") that post-estimation commands read.
#pragma once
#include <cstdint>
#include <vector>

// The payload of the estimation object "regress" (value word k), written
// whole by the linear fits. Its "VCE" is the unscaled inverse cross-product
// matrix for regress and anova: readers multiply it by mse.
struct RegressResults {
    double sum_y;
    double syy;
    double rss;
    double tss;
    double mss;
    double mse;
    double r2;
    double r2_a;
    double f;
    double reserved[4];
    double sum_w;
    int32_t df_r;
    int32_t n_less_cons;
    int32_t n_kept;
    int32_t df_m;
    int32_t stepwise;
    char depname[9];
    char depts[20];
    unsigned char has_constant;
    unsigned char hascons;
    unsigned char aweighted;   // weights other than fweights
    unsigned char centred;
};

// Reads "regress" of the current results; false when there is none.
bool est_regress_read(RegressResults* out);

// The means of the first kx regressors of the current fit when it was
// fitted about them (the record's centred flag; the sums "mns" over sum_w);
// empty otherwise.
std::vector<double> est_regress_means(int kx);
// How far the true means of those kx regressors lie from them (the means
// are doubles: up to half a unit in their last place, 1e-6 at 1e10), as
// the fit summed it from the data (EST_REGRESS_CENTRE_COEFS); empty when
// it was not kept.
std::vector<double> est_regress_mean_offsets(int kx);
// The low part of the constant about the means that the fit kept beside
// them (EST_REGRESS_CENTRE_COEFS), 0 where it kept none: residuals formed
// about the means from that constant, a double of y's size, take it off.
double est_regress_constant_low(int kx);

// The name of the row a robust least-squares fit about the means keeps
// beside its posted variance: the covariances of the prediction at the
// means with each slope, then that prediction's variance.
inline constexpr const char* EST_REGRESS_AT_MEAN = "Vxbar";

// A variance of a fit about its regressors' means, in the terms a
// prediction's variance is exact in: the kx means, and the row of the
// prediction at the means (its covariances with the slopes, then its
// variance). The slopes' own block is that of the variance as posted.
struct RegressCentre {
    std::vector<double> mean;
    std::vector<double> at_mean;
    // The true means less mean where the fit kept them (kx), else empty.
    std::vector<double> offset;
    mutable std::vector<double> d;   // room for one observation's deviations
};
// The centre of the current fit's variance: for a fit about the means with
// its kx regressors and a constant, the means and, after a robust fit, the
// row it kept, else the unscaled inverse's row (0 for the slopes, 1/sum_w:
// about the means the inverse is block-diagonal). False (and *c empty) for
// other fits, a fit without regressors, or a robust fit without its row.
bool est_regress_centre(int kx, bool robust, RegressCentre* c);
// x'Vx for V (row stride ms; its slopes' block read) of a fit about the
// regressors' means: the kx regressors first, then the constant, whose
// element of x is 1. With d the regressors less their means, x'Vx =
// v_a + 2 d'c + d'V_xx d (v_a and c the centre's row), so no term is of
// the means' size and the constant's row of V, whose small part the
// means' square swamps, is not read. d is taken about the true means
// where c keeps their offsets: a mean as stored is up to half a unit in
// its last place off (1e-6 at 1e10), which against a spread of 1e-3 would
// move each leverage by a part in a thousand of its size. *size (when given) gets the sum of
// the terms' absolute values.
double est_regress_centred_quad(const double* V, int ms, const double* x, const RegressCentre& c,
                                double* size);
// Whether a leverage h, summed from terms whose absolute values add up to
// size, is one. A leverage of one (an observation fitted exactly by a
// regressor of its own, such as a dummy for it, or alone in its cell) comes
// out of the sum only near 1: its terms cancel, and their rounding is
// relative to their size, not to h. Within ten roundings of that size (at
// least 1) the leverage is taken as one; a leverage further from 1 is
// resolved by the sum (an observation far out on a regressor of 1e6 has
// 1 - h near 1e-11) and is kept.
bool est_leverage_is_one(double h, double size);

struct FitUnits;
// The variance of the current fit about its regressors' means in the terms
// of est_fit_units.h, for predictions whose constant multiplies any value:
// each of the kx means is a shift the constant (last) absorbs, the slopes'
// block is that of V (row stride ms, lower triangle read) and the
// constant's row that of the centre (est_regress_centre). The means are
// doubles, up to half a unit in their last place from the true ones (1e-6
// at 1e10): where the fit kept how far (EST_REGRESS_CENTRE_COEFS), the
// constant's row is moved to the means as stored. Without V, only the terms (no
// variance). With the posted coefficients b (kx + 1 of them) given, the
// coefficients in those terms too (u->b), where the fit kept its constant
// about the means for these slopes. False (and *u empty) when the fit has
// no centre.
// With pair, V is the fit's unscaled inverse: where the fit kept its low
// parts (EST_REGRESS_INV_LOW), u->V_lo gets them and the move is taken on
// the pair.
bool est_regress_fit_units(int kx, bool robust, const double* V, int ms, FitUnits* u,
                           const double* b = nullptr, bool pair = false);
// The rows a fit about the means keeps for the terms above (3 x k): the
// slopes as posted, then the constant about the means as stored (y's mean
// less the slopes times the regressors' means less the stored ones: a
// number of y's size, where the posted constant carries the means times
// the slopes and loses its digits at a regressor far from zero); then the
// regressors' means less the stored ones, and 0; then what the double of
// that constant drops of it (its low part), and zeros.
inline constexpr const char* EST_REGRESS_CENTRE_COEFS = "bxc";

// The low parts of the regressors' inverse about their means (kx x kx), kept
// by a fit whose regressors are nearly collinear beside "VCE" (the high
// parts): a leverage read from the double inverse alone loses 1/(1-R^2)
// times the unit roundoff.
inline constexpr const char* EST_REGRESS_INV_LOW = "Vxlo";
// Beside it, what the posted slopes, doubles, leave of the least-squares
// ones (1 x kx): residuals formed from the pair keep the digits a slope
// of 1e8 times a regressor's spread would round away, which a sandwich's
// meat along the near-dependent direction needs.
inline constexpr const char* EST_REGRESS_SLOPES_LOW = "bxlo";
// Reads them for kx regressors; empty when the fit kept none.
std::vector<double> est_regress_slopes_low(int kx);
// Without a constant where the columns make it up: the fit's coefficients
// in its own terms (those of FitUnits) as a fit of y about its centre, a
// double near its mean, then that centre (1 x (k + 1)). The mean's share
// sits in the combination's columns, so residuals formed from these carry
// no rounding of an outcome far from zero.
inline constexpr const char* EST_REGRESS_UNITS_ABOUT_Y = "bxuy";
// Reads them for k coefficients (*b, *centre); false where the fit kept none.
bool est_regress_units_about_y(int k, std::vector<double>* b, double* centre);
// Stores them; false when the store is full.
bool est_regress_store_units_about_y(const std::vector<double>& b, double centre);
// Beside it, the low parts of the inverse's constant row (1 x (kx + 1)):
// its covariances with the slopes, then its variance.
inline constexpr const char* EST_REGRESS_CONS_LOW = "Vclo";
// The low parts of the unscaled inverse with the constant (k x k,
// row-major: the regressors' block, the constant last) where the fit kept
// them; false (and *lo empty) otherwise. With them a quadratic form along
// the regressors' near-dependent direction (a Wald test of nearly
// collinear slopes) keeps the digits the double inverse rounds away.
bool est_regress_inverse_low(int k, std::vector<double>* lo);
// And the regressors' sums of products whose inverse that is ((2 kx) x kx:
// the high parts' rows, then the low parts'): about the true means, or
// about zero where the columns do not make up the constant. Every fit whose
// kept regressors are nearly collinear keeps them, for its leverages.
inline constexpr const char* EST_REGRESS_SUMS = "Sxx";
// Reads them for kx regressors (kx x kx each, row-major) where their inverse
// is the fit's V over those regressors, less its scale: after a fit with a
// constant about the means, or without a constant where the columns do not
// make it up (sums about zero); false (both empty) otherwise.
bool est_regress_sums(int kx, std::vector<double>* hi, std::vector<double>* lo);
// After a robust fit of such regressors (under any weights): the meat of
// the slopes' sandwich about the true means (about zero where the sums
// are), times its small-sample factor, as a pair in the same layout; the
// robust variance of the slopes is S^-1 M S^-1, S the sums above.
inline constexpr const char* EST_REGRESS_MEAT = "Mxx";
// After a robust fit without a constant whose columns make it up and are
// nearly collinear about their means: in the fit's own terms (the columns
// about the shifts of est_fit_units.h, whose coefficients are the kept
// b~), the weighted cross-products of those columns and the meat of the
// sandwich there, times its small-sample factor, as pairs in the same
// layout (k x k each); the robust variance of b~ is S~^-1 M~ S~^-1.
inline constexpr const char* EST_REGRESS_UNITS_SUMS = "Sxu";
inline constexpr const char* EST_REGRESS_UNITS_MEAT = "Mxu";
// Reads both for k coefficients; false (all empty) when the fit kept none.
bool est_regress_units_meat(int k, std::vector<double>* hi, std::vector<double>* lo, std::vector<double>* m_hi,
                            std::vector<double>* m_lo);
// Keeps a pair of kx x kx blocks (row-major) under name in that layout;
// false when the store is full.
bool est_regress_store_pair(const char* name, int kx, const double* hi, const double* lo);
// Reads it (and the sums) for kx regressors; false (all empty) when the
// fit kept none.
bool est_regress_meat(int kx, std::vector<double>* hi, std::vector<double>* lo, std::vector<double>* m_hi,
                      std::vector<double>* m_lo);
// A fit without a constant whose columns make it up, where those kept about
// their means are nearly collinear, keeps the same for its leverages in
// the terms of the fit with a constant on them ((2 kx + 3) x kx): the
// inverse about the means as a pair (high rows, then low rows), the
// columns' means as stored, the true means less them, and the constant as
// a combination of the columns (est_regress_own_leverage).
inline constexpr const char* EST_REGRESS_OWN_LEVERAGE = "Vxnc";
// What such a fit keeps for its leverages: the means as stored, the true
// means less them, the inverse's low parts, and 1 / sum_w. Without a
// constant also the inverse's high parts (hi) and the constant's
// combination of the kx columns (cons); empty with one. The sums the
// inverse inverts as a pair (s_hi, s_lo; empty when the fit kept none).
struct RegressLeverage {
    std::vector<double> mean, offset, lo, hi, cons, s_hi, s_lo;
    double inv_n = 0;
    // The constant's weight comes first in x, its row and column first in
    // V (an analysis-of-variance design), and the regressors after it.
    bool cons_first = false;
    // Room for one observation's weights in the regressors-first order.
    mutable std::vector<double> xr;
    // Room for one observation's deviations and their image under the
    // inverse (high and low parts).
    mutable std::vector<double> d, z, z_lo;
};
// Reads it for kx regressors; false (and *l empty) when the current fit
// kept none.
bool est_regress_leverage(int kx, RegressLeverage* l);
// The same for a fit without a constant posting k coefficients (its
// columns, and with hascons the dropped constant last): false (and *l
// empty) when it kept none.
bool est_regress_own_leverage(int k, RegressLeverage* l);
// A fit whose constant is its first coefficient (anova), where its kept
// columns are nearly collinear about their means, keeps what its leverages
// read ((3 kx + 2) x kx): the low parts of its columns' inverse about their
// means, the sums of products that inverse inverts as a pair (high rows,
// then low rows), the columns' means as doubles and the true means less
// them. The high parts are the posted V's block after the constant.
inline constexpr const char* EST_REGRESS_CONS_FIRST_LEVERAGE = "Vxcf";
// Reads it for k coefficients (the constant first); false (and *l empty)
// when the current fit kept none.
bool est_regress_cons_first_leverage(int k, RegressLeverage* l);
// x'Vx for the weights x (kx regressors, then the constant's weight) with V
// the unscaled inverse: its regressors' block (row stride ms) and l's low
// parts, about the true means (the constant's term x_c^2 / sum_w), each
// product summed to twice a double's precision. Where l keeps the
// constant's combination, x holds the columns' weights alone: the
// constant's weight is the combination of them, and the block is l's own.
// Where l keeps the sums, the form is refined on them: with z = V d (d the
// deviations), d'z + z'(d - S z), whose error is second order in z's, so
// the pair's own error (1/(1-R^2) times its precision) does not reach it.
double est_regress_leverage_quad(const double* V, int ms, const double* x, const RegressLeverage& l);
