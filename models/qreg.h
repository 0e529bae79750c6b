// Quantile regression: the sample as the simplex method reads it, and the fit it leaves.
#pragma once
#include <vector>

#include "estimation/est_fit_units.h"

struct MlContext;

// The estimation sample, copied once: observation numbers in data order,
// the dependent variable, the weights (1 without) and the regressor rows
// (K values each, the constant last when the model has one).
struct QregSample {
    std::vector<int> obs;
    std::vector<double> y;
    std::vector<double> w;
    std::vector<double> x;   // n x K
    // The rows as qreg_standardize left them, X T in place of X: column j
    // holds (x_j - shift[j]) / scale[j], except column unit, which holds the
    // constant 1 = sum_j cons[j] x_j. With a constant, unit is its column
    // (the last) and cons its unit vector. Without one, when the columns
    // make up the constant, unit is the column carrying most of it; when
    // they do not, unit is -1, cons is empty and the columns are only scaled.
    std::vector<double> shift, scale, cons;
    // The rows as read, before qreg_standardize: the vertex's own equations.
    std::vector<double> raw;
    int unit = -1;
    int K = 0;
    int n() const { return static_cast<int>(obs.size()); }
    const double* row(int i) const { return &x[static_cast<size_t>(i) * K]; }
    const double* raw_row(int i) const { return &raw[static_cast<size_t>(i) * K]; }
};

// Puts the regressors in well-conditioned terms: where the constant lies in
// their span (cons, K values with sum_j cons[j] x_j = 1, null when it does
// not), each column but one is centred on its mean, the one that carries
// most of the constant becomes the constant, and every column is divided by
// the least power of two above its largest deviation. The simplex visits
// the same vertices under any such change of the columns, so its tests no
// longer depend on the regressors' units or location, nor on a mean that
// swamps a column's spread.
void qreg_standardize(QregSample* s, const double* cons);
// Coefficients b~ of the standardized columns in the regressors' own
// units: b = T b~. A sign-weighted sum of rows g~ = T'g likewise: g = T^-T g~.
std::vector<double> qreg_data_b(const QregSample& s, const std::vector<double>& bt);
// The fit's own terms for the linear prediction (est_fit_units_xb_plan),
// from the coefficients b and their low parts lo (K each): each column
// outside the constant's combination about its mean with its slope, the
// combination's columns unshifted, carrying the constant. u stays empty
// (k 0) where the columns neither hold nor make up the constant.
void qreg_fit_terms(const QregSample& s, const double* b, const double* lo, FitUnits* u);
std::vector<double> qreg_data_g(const QregSample& s, const std::vector<double>& gt);

// y - x'b over K terms, with the products' rounding errors (fma) and the
// additions' (two-sum) carried and the result rounded once: the residual
// as exact arithmetic gives it, to a few units in its last place.
double qreg_exact_residual(double y, const double* x, const double* b, int K);
// y - x'(b + lo) for coefficients held as pairs, rounded once from the
// exact products' sum carried to three times a double's precision: a
// vertex of coefficients near 1e16 still has residuals of 1e-16 that
// carry digits. t is room for 4K + 1 terms.
double qreg_pair_residual(double y, const double* x, const double* b, const double* lo, int K, double* t);

// What the fit leaves for the saved results.
struct QregFit {
    double q = 0.5;
    double accuracy = 1e-10;   // the option's value; scaled by the first objective
    std::vector<double> b;     // K coefficients
    std::vector<double> g;     // sign-weighted sum of the non-basic rows
    std::vector<double> resid; // residuals of the final coefficients
    // The weighted deviations at the final vertex, summed over the residuals
    // of its coefficients (held to twice a double's precision) on the raw
    // columns: the value the vertex attains, which the coefficients rounded
    // to doubles need not reproduce.
    double objective = 0;
    FitUnits terms;            // the prediction's terms (qreg_fit_terms)
    int iterations = 0;        // r(ic)
    int convergence = 0;       // 1 optimal, 3 iteration limit, 0 no breakpoint
};

// The weight factor of a residual's sign: 2(q - 1), 0 or 2q.
inline double qreg_sign_weight(double q, int s) { return s > 0 ? 2 * q : s < 0 ? 2 * (q - 1) : 0; }

// Fits the quantile by the simplex method over the sample: the iteration log
// (with ctx's log and trace settings), then fit->b from the final basis, in
// the units of the regressors as given, and its residuals and objective. A fit that ends other than by the
// optimality test prints "convergence not achieved". 0, 2001 when no K
// linearly independent observations exist, 1 on Break.
int est_qreg_iterate(const MlContext& ctx, const QregSample& s, QregFit* fit);
