// The variance of a fit in its own terms about its regressors' shifts, kept beside the posted one for the prediction errors and the term tests of anova.
#pragma once
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "matrix/num_combination.h"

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
// Its low parts (1 x k), where no double holds a share: the combination is
// the pair, 1 at every observation of the fit to twice a double's
// precision. Absent when every share is a double.
inline constexpr const char* EST_FIT_ABSORB_LOW = "lfit";
// The coefficients in those terms (1 x k), b~ above, kept by the likelihood
// fits: the linear prediction is w~'b~, which has no term of the shifts'
// size, where the posted intercepts carry them and lose their digits.
inline constexpr const char* EST_FIT_COEFS = "bfit";

// A fit that reads a column near the others' span less its fit on them
// keeps its variance in those terms (EST_FIT_COMBINED, V~, k x k) and the
// map from them to the data's terms (EST_FIT_MAP, P, k x k): V = P V~ P'.
// Along the near-span direction the posted V, a double, no longer holds
// the digits of its inverse; a test reads R V R' as (R P) V~ (R P)' and
// R b as (R P) b~, b~ the coefficients there (EST_FIT_COMBINED_COEFS, 1 x
// k). Kept where b = P b~ holds (with an offset read about its mean, b~ holds it in the intercepts).
inline constexpr const char* EST_FIT_MAP = "Pfit";
inline constexpr const char* EST_FIT_COMBINED = "Wfit";
inline constexpr const char* EST_FIT_COMBINED_COEFS = "cfit";
// Beside them, the fit's columns as combinations of the columns about
// their shifts (EST_FIT_SPAN, A, k x k): the fit read x~ A, x~ the columns
// about their shifts (EST_FIT_SHIFTS) or, with no shifts, as they stand,
// and P is A moved to the data's terms. A prediction's row is formed the
// same way, x~ A, and read with V~ and b~: P's intercept rows hold the
// shifts' size and cancel at every row of the data.
inline constexpr const char* EST_FIT_SPAN = "Afit";

struct FitUnitsTerm {
    int column;   // the absorbed coefficient
    int base;     // an intercept that absorbs part of its shift
    double coef;
};

// The linear prediction w'b~ in a fit's terms as one pass. The weights in
// those terms are w~_p = w_p - shift_p a_p, a_p the combination of the
// weights that absorbs p's shift (the constant's column, the constant's
// combination of columns, a run of intercepts, or, for a column with
// further intercepts of its own, their combination with its shift already
// in the coefficients: shift 1). The prediction is formed as
// sum_p (w_p - shift_p) b~_p - sum_g (a_g - 1) K_g, K_g the sum of
// shift_p b~_p over the columns of combination g: each shift is taken off
// its own column once, exactly for a column near its shift, and a
// combination that is 1 (the constant, in every observation the fit saw)
// adds nothing: its excess over 1 is formed to twice a double's precision
// with the constant's combination held as a pair (absorb, absorb_low), and
// is 0 there, so a column at 1e10 keeps its digits with no sum of the
// shifts' size. Where the shift itself is in the combination's
// coefficients (further intercepts of a column's own, each with its share
// of the shift), the combination is the shift at those rows: its excess is
// taken over the shift, and each unit of it takes 1 off the column (per).
// A fit with no terms of its own is the plan of its posted coefficients
// with no shift and no combination: the same loop for every kind of term.
struct FitXbPlan {
    struct Member {
        int index;
        double coef;
    };
    std::vector<double> b;           // per weight: its coefficient in the fit's terms
    std::vector<double> shift;       // its shift (0 for none)
    std::vector<double> per;         // what a unit of its combination's excess takes off it
    std::vector<Member> members;     // the combinations' terms, combination by combination
    std::vector<double> members_low; // their coefficients' low parts (FitUnits::absorb_low), beside members
    std::vector<int> group_end;      // where each combination's terms end in members
    std::vector<double> k_sum;       // K_g per combination: sum of per_p b~_p
    std::vector<double> target;      // per combination: its value at the fit's rows
    std::vector<double> single;      // where there is one combination: its coefficients, n of them
    std::vector<double> single_low;  // and their low parts
    std::vector<int> group;          // per weight: the combination that absorbs its shift, -1 none
    mutable std::vector<double> value;   // room for each combination's value less 1 at one row
};

// A column read as itself plus a combination of other columns (the fit's
// near-span terms): each such column with the columns it takes in and their
// weights.
struct FitCombination {
    int col;
    std::vector<std::pair<int, double>> terms;
};
// The combinations of A (k x k, row-major; column q takes in A(i, q) x_i
// for i != q), in descending order of col: applied in that order in place,
// each reads the columns it takes in as they stand (a combined column takes
// in only columns before it or columns not combined).
std::vector<FitCombination> est_fit_combinations(const double* A, int k);

struct FitUnits {
    int k = 0;
    std::vector<double> shift;
    std::vector<int> intercept;
    std::vector<int> n_intercepts;   // per coefficient; empty: one each
    std::vector<FitUnitsTerm> terms; // further intercepts, each with its own coefficient
    std::vector<double> absorb;      // k values, or empty: the constant's combination of columns
    std::vector<double> absorb_low;  // k values, or empty: its low parts where no double holds a share
    std::vector<double> V;           // k x k, row-major
    std::vector<double> V_lo;        // k x k: V's low parts where the fit kept them as a pair, or empty
    std::vector<double> b;           // k coefficients in these terms, or empty
    mutable std::vector<double> w;   // room for the weights in the fit's terms
};

// V (k x k, row stride `stride`) becomes T V T' with T = I plus, for each
// coefficient p absorbed by intercept c = intercept[p], delta[p] at (c, p)
// (with absorb given, absorb_c delta[p] at (c, p) for every c): a variance
// about shifts s becomes the variance about s + delta. With lo given (V's
// low parts, the same stride; intercepts only) V is a pair moved to twice
// a double's precision: the rows of nearly collinear columns are of
// 1/(1-R^2) times the intercept's size, and cancel there.
void est_fit_units_move(const double* delta, const int* intercept, int k, double* V, int stride,
                        const double* absorb = nullptr, double* lo = nullptr);
// The coefficients from.b, kept about from's shifts, moved to the shifts of
// *to (into to->b): each intercept c gains sum_p (to.shift_p -
// from.shift_p) b~_p over the p it absorbs (with a combination, absorb_c
// times that sum over every shifted p). Two shifts of one column lie
// within its spread of each other, so their difference is exact and the
// sum has no term of a shift's size. False (to->b left alone) where from
// keeps no coefficients or the two absorb the shifts differently.
bool est_fit_units_move_coefs(const FitUnits& from, FitUnits* to);
// Stores u as the current results' matrices; 0 or ERR_HEAP_FULL.
int est_fit_units_store(const FitUnits& u);
// A fit that posts no variance keeps only the terms of its linear
// prediction: u's shifts, combination and coefficients (u.V unused).
int est_fit_units_store_index(const FitUnits& u);
// Loads them for k coefficients where the current results hold them and no
// variance beside (a fit that posts one keeps it with them and is read by
// est_fit_units_load). False (u empty) otherwise.
bool est_fit_units_load_index(int k, FitUnits* u);
// Stores the map P (k x k, row-major), the columns' combinations A (k x
// k, row-major), the variance V~ (k x k, row stride `stride`) and the
// coefficients b~ of a fit's combined terms; 0 or ERR_HEAP_FULL.
int est_fit_map_store(const double* P, const double* A, const double* Vt, const double* bt, int k, int stride);
// Loads them when the current results hold them for k coefficients and
// P V~ P' is the posted V (row stride `stride`) on its diagonal to 1e-6 of
// the size of each element's terms: a variance replaced since the fit is
// not described by them.
bool est_fit_map_load(int k, const double* V, int stride, std::vector<double>* P, std::vector<double>* Vt,
                      std::vector<double>* bt);
// The prediction in a fit's combined terms for the first k coefficients
// (the columns'; ancillary parameters after them take no part): each row
// is moved to the shifts of u (est_fit_units_weights), combined as the fit
// combined its columns, and read with V~ and b~.
struct FitCombined {
    int k = 0;                             // 0: nothing kept
    std::vector<FitCombination> combine;
    std::vector<double> V;                 // k x k
    mutable std::vector<double> z;         // room for a row in these terms
};
// Loads them after the fit whose units u the caller loaded, when the
// current results hold them and they describe the posted variance V (row
// stride `stride`, est_fit_map_load): with u empty only where the fit read
// its columns unshifted (P is A). False (c empty) otherwise.
bool est_fit_combined_load(int k, const double* V, int stride, const FitUnits& u, FitCombined* c);
// The row of weights w (c.k of them) in the combined terms, into c.z.
void est_fit_combined_row(const FitCombined& c, const FitUnits& u, const double* w);
// w'Vw for the weights w (c.k of them), in the combined terms.
double est_fit_combined_quad(const FitCombined& c, const FitUnits& u, const double* w);
// Drops them (a variance posted in other terms than they describe).
void est_fit_units_drop();
// Loads them when the current results hold them for at least k
// coefficients and, with the posted variance V given (row stride
// `stride`), when their block of the absorbed coefficients, which moving
// between shifts leaves alone, is V's to 1e-6 of its scale: a variance
// replaced since the fit is not described by them. With V given they also
// serve k beyond their own size where V's rows past it are all 0 (dropped
// coefficients: the constant of a fit whose regressors make it up), widened
// with those coefficients dropped. False (u empty) otherwise.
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
// terms, k of them) they are kept too, in the data's scale. An equation of
// several intercepts (cut points) has each of them absorb the whole shift.
// *kept stays empty (k 0) when an equation has no intercept and no columns
// that make up the constant, or no column was shifted.
void est_fit_units_from(const NumUnits& u, const double* V, int k, int ms, FitUnits* kept,
                        const double* b = nullptr);
// Gives u, where it keeps the constant's combination of columns, the
// combination's low parts (low, of the first low.size() coefficients; the
// rest 0). Nothing is kept where every low part is 0.
void est_fit_units_set_absorb_low(FitUnits* u, const std::vector<double>& low);

// The plan of the linear prediction for weights of the n coefficients from
// first on (one equation's run of a fit of several; the weights outside it
// 0): in u's terms where u keeps its coefficients (u.b) and the run's
// intercepts lie within it, else the posted coefficients b (the run's n of
// them) as they stand. The plan's weights are the run's alone.
void est_fit_units_xb_plan(const FitUnits& u, const double* b, int n, FitXbPlan* plan, int first = 0);
// The linear prediction for the weights w (n of them, as planned). The
// terms and the combination are summed in two chains each, so that the
// sum waits on neither longer than it must.
[[gnu::always_inline]] inline double est_fit_units_xb(const FitXbPlan& plan, const double* w, int n) {
    const double* b = plan.b.data();
    const double* sh = plan.shift.data();
    double s0 = 0, s1 = 0;
    int p = 0;
    if (plan.members.size() == 1) {
        // One column takes up the shifts (the constant's): no sum for it.
        for (; p + 1 < n; p += 2) {
            s0 += (w[p] - sh[p]) * b[p];
            s1 += (w[p + 1] - sh[p + 1]) * b[p + 1];
        }
        if (p < n) s0 += (w[p] - sh[p]) * b[p];
        const FitXbPlan::Member& m = plan.members[0];
        double v = -plan.target[0], e = 0;
        num_dd_add_product(&v, &e, m.coef, w[m.index]);
        return (s0 + s1) - (v + (e + plan.members_low[0] * w[m.index])) * plan.k_sum[0];
    }
    if (const double* a = plan.single.data(); !plan.single.empty()) {
        for (; p + 1 < n; p += 2) {
            s0 += (w[p] - sh[p]) * b[p];
            s1 += (w[p + 1] - sh[p + 1]) * b[p + 1];
        }
        if (p < n) s0 += (w[p] - sh[p]) * b[p];
        const double* lo = plan.single_low.data();
        if (plan.target[0] == 1) return (s0 + s1) - num_combination_excess(a, lo, w, n) * plan.k_sum[0];
        double v = -plan.target[0], e = 0;
        for (int c = 0; c < n; ++c)
            if (a[c] != 0) {
                num_dd_add_product(&v, &e, a[c], w[c]);
                e += lo[c] * w[c];
            }
        return (s0 + s1) - (v + e) * plan.k_sum[0];
    }
    if (plan.group_end.empty()) {
        for (; p + 1 < n; p += 2) {
            s0 += (w[p] - sh[p]) * b[p];
            s1 += (w[p + 1] - sh[p + 1]) * b[p + 1];
        }
        if (p < n) s0 += (w[p] - sh[p]) * b[p];
        return s0 + s1;
    }
    // Several combinations: each one's value first, then each shift taken
    // off its column times its combination's value. A combination that is
    // 0 at the row (a dummy the fit dropped, made of the constant less the
    // other cells) then takes nothing off, where taking the shift off and
    // adding it back through the combination would leave the rounding of
    // the shift times the coefficient.
    const FitXbPlan::Member* m = plan.members.data();
    const double* lo = plan.members_low.data();
    double* value = plan.value.data();
    int j = 0;
    const double* target = plan.target.data();
    for (size_t g = 0; g < plan.group_end.size(); ++g) {
        double v = -target[g], e = 0;
        for (const int end = plan.group_end[g]; j < end; ++j) {
            num_dd_add_product(&v, &e, m[j].coef, w[m[j].index]);
            e += lo[j] * w[m[j].index];
        }
        value[g] = v + e;   // the combination's value less its target
    }
    const int* grp = plan.group.data();
    const double* per = plan.per.data();
    for (; p < n; ++p) {
        if (grp[p] < 0) {
            s0 += w[p] * b[p];
            continue;
        }
        // Near its target the shift comes off first and the value's excess
        // after, so that excess keeps its digits; elsewhere (near 0) the
        // value itself is taken off.
        const int g = grp[p];
        const double d = value[g];
        const double t = std::fabs(d) < 0.5 * std::fabs(target[g]) ? (w[p] - sh[p]) - per[p] * d
                                                                    : w[p] - per[p] * (target[g] + d);
        s0 += t * b[p];
    }
    return s0 + s1;
}

// The kept variance u moved from its shifts to those a meat was summed
// about (k x k, row-major, into bread): coefficient p's shift meat_shift[p]
// absorbed by intercept meat_intercept[p] (-1 none), or, with meat_absorb
// given, by that combination of columns. False when the meat's terms are
// not the kept ones' (an intercept differs, or a coefficient the kept terms
// do not shift was shifted). With bread_lo given, it gets the low parts
// (0 where u keeps none), the move taken on the pair.
bool est_fit_units_bread(const FitUnits& u, const double* meat_shift, const int* meat_intercept, int k,
                         const double* meat_absorb, double* bread, double* bread_lo = nullptr);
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
