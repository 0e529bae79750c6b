// The variance of a fit in its own terms about its regressors' shifts, kept beside the posted one for the prediction errors and the term tests of anova.
#pragma once
#include <vector>

struct NumUnits;
struct RobustFactor;

// A fit that reads regressors of large mean about shifts keeps its variance
// in those terms (EST_FIT_VARIANCE, k x k) with, per coefficient, its shift
// and the position of the intercept that absorbs it (EST_FIT_SHIFTS: the
// shifts, the positions, -1 for none, and, when some shift has more than
// one, a third row of how many intercepts from that position on absorb it;
// a fit without a constant spreads the constant over the cells of a factor,
// each of which absorbs the shift). In those terms the coefficients are
// b~_c = b_c + sum_p shift_p b_p over the p absorbed by c, and weights w on
// the posted coefficients are w~_p = w_p - shift_p sum_c w_c over p's
// intercepts c: w'Vw = w~'V~w~ has no term of the shifts' size, where the
// posted V's intercept block is swamped by them.
//
// A shift may also be absorbed by a combination of intercepts, each with a
// coefficient of its own: the cell of a factor that holds a covariate's
// shift but that the fit dropped is the combination of the kept columns
// that determine it (the constant less the factor's other cells). Such
// terms are kept as EST_FIT_TERMS (3 x n: the absorbed coefficient, the
// intercept, the coefficient), and the weights become w~_p = w_p - sum
// over p's terms of coef w_c.
inline constexpr const char* EST_FIT_VARIANCE = "Vfit";
inline constexpr const char* EST_FIT_SHIFTS = "sfit";
inline constexpr const char* EST_FIT_TERMS = "tfit";
// A fit without a constant whose columns make up the constant takes up the
// shifts in those columns instead: the constant is sum_c absorb_c x_c, each
// shifted coefficient p (intercept[p] >= 0, the first such column) has
// b~_c = b_c + absorb_c sum_p shift_p b_p, and weights become w~_p = w_p -
// shift_p sum_c absorb_c w_c. Kept as EST_FIT_ABSORB (1 x k).
inline constexpr const char* EST_FIT_ABSORB = "afit";
// The coefficients in those terms (1 x k), b~ above, kept by the likelihood
// fits: the linear prediction is w~'b~, which has no term of the shifts'
// size, where the posted intercepts carry them and lose their digits.
inline constexpr const char* EST_FIT_COEFS = "bfit";

struct FitUnitsTerm {
    int column;   // the absorbed coefficient
    int base;     // an intercept that absorbs part of its shift
    double coef;
};

struct FitUnits {
    int k = 0;
    std::vector<double> shift;
    std::vector<int> intercept;
    std::vector<int> n_intercepts;   // per coefficient; empty: one each
    std::vector<FitUnitsTerm> terms; // further intercepts, each with its own coefficient
    std::vector<double> absorb;      // k values, or empty: the constant's combination of columns
    std::vector<double> V;           // k x k, row-major
    std::vector<double> b;           // k coefficients in these terms, or empty
    // The index's plan, made when b is loaded: b with the shifted
    // coefficients' entries 0, and per shifted coefficient its intercept's
    // run; simple when every run is one intercept and no terms or
    // combination enter (est_fit_units_xb_simple then applies).
    struct XbShift {
        int p, c, runs;
        double shift, b;
    };
    std::vector<double> b_plain;
    std::vector<XbShift> xb_shifts;
    bool xb_simple = false;
    mutable std::vector<double> w;   // room for the weights in the fit's terms
};

// V (k x k, row stride `stride`) becomes T V T' with T = I plus, for each
// coefficient p absorbed by intercept c = intercept[p], delta[p] at (c, p)
// (with absorb given, absorb_c delta[p] at (c, p) for every c): a variance
// about shifts s becomes the variance about s + delta.
void est_fit_units_move(const double* delta, const int* intercept, int k, double* V, int stride,
                        const double* absorb = nullptr);
// Stores u as the current results' matrices; 0 or ERR_HEAP_FULL.
int est_fit_units_store(const FitUnits& u);
// Drops them (a variance posted in other terms than they describe).
void est_fit_units_drop();
// Loads them when the current results hold them for at least k
// coefficients and, with the posted variance V given (row stride
// `stride`), when their block of the absorbed coefficients, which moving
// between shifts leaves alone, is V's to 1e-6 of its scale: a variance
// replaced since the fit is not described by them. False (u empty)
// otherwise.
bool est_fit_units_load(int k, const double* V, int stride, FitUnits* u);
// The weights w of the first n coefficients (n <= u.k; the rest 0) in the
// fit's terms, into out (u.k of them).
void est_fit_units_weights(const FitUnits& u, const double* w, int n, double* out);
// w'Vw for the weights w of the first n coefficients (n <= u.k; the rest
// 0), in the fit's terms.
double est_fit_units_quad(const FitUnits& u, const double* w, int n);

// The variance V (k x k, row stride ms; its lower triangle read) of a fit
// that read column j as (x_j - shift_j) / scale_j (u), kept in the terms
// above: about the shifts, each absorbed by its equation's intercept, and
// in the data's scale (the rows and columns of the absorbed coefficients
// divided by their scales). With b given (the fit's coefficients in its own
// terms, k of them) they are kept too, in the data's scale. *kept stays
// empty (k 0) when an equation has other than one intercept or no column
// was shifted.
void est_fit_units_from(const NumUnits& u, const double* V, int k, int ms, FitUnits* kept,
                        const double* b = nullptr);
// The linear prediction w'b for the weights w of the first n coefficients,
// formed in the fit's terms; false (nothing formed) when u keeps no
// coefficients.
bool est_fit_units_xb(const FitUnits& u, const double* w, int n, double* xb);
// The same for a loaded u whose plan is simple: the observation loop's form.
inline double est_fit_units_xb_simple(const FitUnits& u, const double* w, int n) {
    const double* bp = u.b_plain.data();
    double s = 0;
    for (int p = 0; p < n; ++p) s += w[p] * bp[p];
    for (const FitUnits::XbShift& e : u.xb_shifts)
        if (e.p < n) s += (w[e.p] - e.shift * (e.c < n ? w[e.c] : 0)) * e.b;
    return s;
}

// The kept variance u moved from its shifts to those a meat was summed
// about (k x k, row-major, into bread): coefficient p's shift meat_shift[p]
// absorbed by intercept meat_intercept[p] (-1 none), or, with meat_absorb
// given, by that combination of columns. False when the meat's terms are
// not the kept ones' (an intercept differs, or a coefficient the kept terms
// do not shift was shifted).
bool est_fit_units_bread(const FitUnits& u, const double* meat_shift, const int* meat_intercept, int k,
                         const double* meat_absorb, double* bread);
// A sandwich variance replacing the one kept: the kept variance is moved
// to the meat's shifts (est_fit_units_bread), the sandwich is taken there
// and moved back, and the result is stored in its place. The meat (k x k,
// lower triangle, row stride meat_stride) is the meat about the shifts, or,
// with a factor given, the meat summed in the factor's terms (est_rbst.h).
// When nothing is kept this does nothing; when the meat's terms are not
// the kept ones' or the sandwich is not available, the kept variance is
// dropped: it would describe the variance replaced. 0 or ERR_HEAP_FULL.
int est_fit_units_sandwich(const double* meat, int meat_stride, const double* meat_shift, const int* meat_intercept,
                           int k, bool available, const double* meat_absorb = nullptr,
                           const RobustFactor* factor = nullptr);
// The Wald test that every coefficient is zero, taken on the kept variance
// in the fit's terms (the same test in any coordinates), for the posted
// coefficients b (k of them) moved into those terms. False when nothing is
// kept for k coefficients; else *rc holds the test's code.
bool est_fit_units_wald(int k, const double* b, int* df, double* chi2, int* rc);
// The same test for coefficients bt already in u's terms (u.k of them), as
// the fit that made u left them: 0 or the test's code.
int est_fit_units_wald_terms(const FitUnits& u, const double* bt, int* df, double* chi2);
