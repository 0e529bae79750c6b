// The robust and survey variance engine: multi-equation requests, design passes and their shared kernels.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct EstModel;

// Matrix types of the engine's input matrix D.
enum RobustInputType : int { RBST_IN_RESULTS = 5, RBST_IN_USER = 9, RBST_IN_TEMP = 20 };

// What the score variables hold.
enum RobustScoreForm : unsigned char {
    // Unweighted scores: the engine applies the weights, the design's
    // passes scale the meat by their small-sample factors, and the request
    // ends with D M D stored (est_rbst_engine).
    RBST_SCORES_UNWEIGHTED = 0,
    // The one-equation form of the linear and binary models: the scores
    // carry their weights already, an observation adds (u^2 / f) x x' with
    // f its frequency weight (1 for other kinds), a cluster adds s s' with
    // s the sum of its u x, the clusters (psu_var) are sorted by that one
    // variable, and the engine stops at the unscaled meat: the caller
    // applies its own factor and the sandwich (est_robust_vce). Strata,
    // fpc, subpop and vsrs stay unset in this form.
    RBST_SCORES_WEIGHTED = 1,
};

// The covariates of equation eq read about their shifts, with the
// intercepts that absorb the shift (see RobustMultiRequest::centring).
// An equation without intercepts whose covariates make up the constant
// gives absorb instead (one weight per position of the request, the
// constant as that combination): its covariates outside the combination
// are read about their shifts, which the combination takes up.
struct RobustCentring {
    int32_t eq = 0;
    int32_t intercept = 0;
    int32_t n_intercepts = 1;
    double sign = 1;
    std::vector<double> absorb;
};

// The bread's factor in the terms the meat is summed in. With the bread
// about the shifts B~ = L L', each observation's scores times covariates z
// (about the shifts) enter the meat as L'z, so the meat summed is C = L'M~L,
// of the size of the identity wherever the bread is the inverse of the
// meat's scale, and the sandwich is back' C back with back = L' U^-1 (U the
// shifts' map, x = U x~): the product never cancels terms of the bread's
// squared size, which a column near the others' span makes huge. The meat
// about the shifts is inv' C inv (inv = L^-1). Empty when the bread has no
// factor (a kept pivot not positive).
struct RobustFactor {
    std::vector<double> lt;    // L', k x k row-major, upper triangular
    std::vector<double> back;  // L' U^-1, k x k row-major
    std::vector<double> inv;   // L^-1, k x k row-major, lower triangular
    bool ready() const { return !lt.empty(); }
};

// A robust variance request for one or more equations, optionally under a
// survey design.
struct RobustMultiRequest {
    // The fit's model record: its in-range, weights and, when the engine
    // marks the sample itself, its if-condition and weight expression.
    const EstModel* model = nullptr;
    int32_t n_eq = 1;               // one score variable per equation
    int32_t k = 0;                  // coefficients
    int32_t in_type = RBST_IN_TEMP; // where D is found
    // 0: the engine marks the sample itself. Otherwise a long variable:
    // a 0/1 marker over the in-range (obs_count 0) or observation numbers
    // in rows 1..obs_count.
    int32_t list_var = 0;
    int32_t obs_count = 0;
    int32_t minus = 1;              // m of the small-sample factors
    int32_t weight_var = 0;         // per-observation weights, 0 none
    int32_t strata_var = 0;
    int32_t psu_var = 0;
    int32_t fpc_var = 0;
    int32_t subpop_var = 0;
    int32_t n_sub = 0;              // output: observations in the subpopulation
    int32_t n_strata = 0;           // output
    std::vector<int32_t> score_vars;                     // 0: a score of 1
    std::vector<std::pair<int32_t, int32_t>> eq_ranges;  // first and last position
    std::vector<int32_t> covariates;                     // per position, 0 the constant
    // The covariates of an equation are read about a shift (their values at
    // the first observation read), so that a covariate of large mean adds
    // no cancellation to the meat, when the equation's score is the sum,
    // times sign, of the scores of n_intercepts positions from intercept
    // on. An equation holding a constant needs no entry: it is centred on
    // its constant. The caller adds an entry for an equation whose score is
    // linked so to other equations' (ordered models: the cut points'
    // scores sum to minus the index's).
    std::vector<RobustCentring> centring;
    std::vector<double> shift;      // output: the shift of each position, 0 for none
    // Projected covariates (instrumental variables; weighted scores only):
    // with instruments given, a position j other than the constant holds
    // x_j = sum_l P(j, l) t_l, t the instruments' values followed by a 1
    // when proj_cols counts one more; P row-major, proj_cols columns.
    std::vector<int32_t> instruments;
    std::vector<double> projection;
    int32_t proj_cols = 0;
    // With inst_centre (one value per instrument) the instruments are read
    // about those centres, which P maps to the covariates' values there,
    // proj_offset (k values): x_j = proj_offset[j] + sum_l P(j, l) (t_l -
    // inst_centre[l]), the constant's t taken as it is. A covariate read
    // about a shift is then the sum, its shift proj_offset: a column far
    // from zero leaves no rounding of its size. proj_low (k values, or
    // empty) is added to each sum: the low part of proj_offset, which the
    // doubles near the means drop.
    std::vector<double> inst_centre, proj_offset, proj_low;
    double n = 0;                   // observations, or the rounded sum of fweights
    double n_clust = 0;             // output: PSUs
    double sum_w = 0;
    double sum_wsub = 0;
    unsigned char list_in_order = 0;  // the list is in observation order
    unsigned char fatal = 1;        // too few observations or PSUs are errors
    unsigned char srssubpop = 0;
    unsigned char psu_word = 1;     // messages say "PSU" (else "cluster")
    unsigned char vsrs = 0;
    unsigned char zeroweight = 0;   // keep zero weights (not fweights)
    unsigned char score_form = RBST_SCORES_UNWEIGHTED;
    // A variance the fit kept in its own terms (est_fit_units.h) is
    // replaced by the sandwich in those terms, or dropped (set by
    // est_robust_vce_multi).
    unsigned char fit_terms = 0;
    std::string in_name;            // name of D
    std::string vsrs_name;          // user matrix that receives the SRS variance
    // The weighted form's bread (k x k row-major, the data's terms): given,
    // the meat is summed in its factor's terms (factor below).
    const double* bread = nullptr;
    // The bread about the shifts the meat is read about, from a variance
    // the fit kept in its own terms (est_fit_units.h), which holds digits
    // the posted one lost to a covariate's large mean: false, or unset,
    // leaves it to the posted bread. The second array gets the bread's low
    // parts where the fit kept its inverse as a pair (else 0): the factor
    // is then taken to twice a double's precision.
    std::function<bool(const RobustMultiRequest&, double*, double*)> bread_at;
    RobustFactor factor;            // output: the factor the meat was summed in, or empty
};

// One equation of the model; k and the covariates from its varlist (k =
// its elements, covariates its elements after the first), minus 1, nothing
// else.
void est_robust_multi_init(RobustMultiRequest* r, const EstModel& model);
// The estimators' entry: V (row stride matsize) holds D on entry and the
// robust variance D M D on return; the caller's list_var marks the sample
// (and n, sum_w, the weight variable, covariates and ranges are set). Posts
// e(vcetype) "Robust" and, with a PSU (cluster) variable, e(clustvar) and
// e(N_clust). 0 or a code: 908, 2000 after "no observations" for an empty
// sample, 416 for a missing score or covariate in the sample, the design
// codes 460 to 463, 950, 9801, 1 on Break.
int est_robust_vce_multi(RobustMultiRequest* r, double* V);
// The engine proper: computes D M D into V and stores it by the input
// type (results: "VCE" with the e() entries; user: the matrix named).
// With weighted scores it computes only the meat, unscaled, into V's lower
// triangle (row stride matsize), leaves the sample as an observation list
// when it sorted clusters, and sets n_clust to the clusters: 0, 2000 after
// "no observations", 416, 1 on Break.
int est_rbst_engine(RobustMultiRequest* r, double* V);

// The engine's refusal of a robust variance over n observations (or the
// rounded sum of fweights) with the small-sample factor's m, in `groups`
// clusters (0 without clusters): "number of obs must be greater than m for
// robust variance computation" (461) or "only one PSU detected" (460),
// printed; else 0. For a fit that forms the sandwich itself.
int est_rbst_refuse(double n, int m, int groups);

// The bread of a meat summed about the request's shifts: D (k x k,
// row-major, symmetric, in the data's terms) becomes Q with D M D = Q' M~ Q,
// M~ the meat about the shifts: each intercept row gains sign times the
// shifted rows' sum weighted by the shifts (each column of an absorbing
// combination its share of it).
void est_rbst_centre_bread(const RobustMultiRequest& r, double* D);

// The factor of the bread D (k x k row-major, symmetric, the data's terms)
// about the request's shifts: false (f empty) when a position whose
// variance is positive meets a pivot that is not.
bool est_rbst_factor(const RobustMultiRequest& r, const double* D, RobustFactor* f);
// z (k values) becomes L'z; a small k takes a loop unrolled for it, as the
// engine runs this once per observation.
template <int K>
inline void est_rbst_factor_apply_k(const double* lt, double* z) {
#pragma GCC unroll 12
    for (int a = 0; a < K; ++a) {
        double s = 0;
#pragma GCC unroll 12
        for (int b = a; b < K; ++b) s += lt[a * K + b] * z[b];
        z[a] = s;
    }
}
inline void est_rbst_factor_apply(const RobustFactor& f, double* z, int k) {
    const double* lt = f.lt.data();
    switch (k) {
    case 2: return est_rbst_factor_apply_k<2>(lt, z);
    case 3: return est_rbst_factor_apply_k<3>(lt, z);
    case 4: return est_rbst_factor_apply_k<4>(lt, z);
    case 5: return est_rbst_factor_apply_k<5>(lt, z);
    case 6: return est_rbst_factor_apply_k<6>(lt, z);
    case 7: return est_rbst_factor_apply_k<7>(lt, z);
    case 8: return est_rbst_factor_apply_k<8>(lt, z);
    case 9: return est_rbst_factor_apply_k<9>(lt, z);
    case 10: return est_rbst_factor_apply_k<10>(lt, z);
    case 11: return est_rbst_factor_apply_k<11>(lt, z);
    case 12: return est_rbst_factor_apply_k<12>(lt, z);
    default: break;
    }
    for (int a = 0; a < k; ++a) {
        const double* row = lt + static_cast<size_t>(a) * k;
        double s = 0;
        for (int b = a; b < k; ++b) s += row[b] * z[b];
        z[a] = s;
    }
}
// F = L^-1 Q for Q and F k x k row-major (a dropped position's row 0).
void est_rbst_factor_solve(const RobustFactor& f, const double* Q, double* F, int k);
// The meat about the shifts (lower triangle, row stride `stride`, in
// place) from the meat C summed in the factor's terms.
void est_rbst_factor_unfold(const RobustFactor& f, double* meat, int k, int stride);

// ---- kernels of the engine, shared with the survey means ----

// An allocation of n doubles (at least one, not initialised); null when the
// memory is not there.
std::unique_ptr<double[]> est_rbst_alloc(size_t n);
// After its message, the code of a score or covariate missing inside the
// sample (416): the sums would otherwise take the missing value's number
// and the variance would be wrong without a sign.
int est_rbst_missing_in_sample();
// Makes the marker *var (nonzero inside the sample) an observation list:
// rows 1..*count of a long variable hold the observation numbers of
// first..last inside the sample. A long marker takes the list in place; a
// marker of another type (e(sample) is a byte) is left alone and a scratch
// long variable holds the list. 0, a creation code or the Break code.
int est_rbst_marker_to_list(int* var, int* count, int first, int last);

// True when the value of v at observation i is not missing (a string not empty).
bool est_rbst_nomiss(int v, int i);
// Multiplies the lower triangle (diagonal included) of the k x k block of V.
void est_rbst_scale_lower(double* V, int k, double factor);
// V's lower triangle += f d d'.
void est_rbst_accum_dev(double* V, const double* d, int k, double f);
// The same for a V of the given row stride, inline for the engine's
// per-observation loops.
template <int K>
inline void est_rbst_accum_dev_k(double* V, size_t stride, const double* d, double f) {
#pragma GCC unroll 12
    for (int a = 0; a < K; ++a) {
        double* r = V + static_cast<size_t>(a) * stride;
        const double fa = f * d[a];
#pragma GCC unroll 12
        for (int b = 0; b <= a; ++b) r[b] += fa * d[b];
    }
}
inline void est_rbst_accum_dev(double* V, size_t stride, const double* d, int k, double f) {
    switch (k) {
    case 2: return est_rbst_accum_dev_k<2>(V, stride, d, f);
    case 3: return est_rbst_accum_dev_k<3>(V, stride, d, f);
    case 4: return est_rbst_accum_dev_k<4>(V, stride, d, f);
    case 5: return est_rbst_accum_dev_k<5>(V, stride, d, f);
    case 6: return est_rbst_accum_dev_k<6>(V, stride, d, f);
    case 7: return est_rbst_accum_dev_k<7>(V, stride, d, f);
    case 8: return est_rbst_accum_dev_k<8>(V, stride, d, f);
    case 9: return est_rbst_accum_dev_k<9>(V, stride, d, f);
    case 10: return est_rbst_accum_dev_k<10>(V, stride, d, f);
    case 11: return est_rbst_accum_dev_k<11>(V, stride, d, f);
    case 12: return est_rbst_accum_dev_k<12>(V, stride, d, f);
    default: break;
    }
    for (int a = 0; a < k; ++a) {
        double* r = V + static_cast<size_t>(a) * stride;
        const double fa = f * d[a];
        for (int b = 0; b <= a; ++b) r[b] += fa * d[b];
    }
}
// out (row stride out_stride) = D' S D: D k x k row-major, S symmetric
// given by its lower triangle (row stride s_stride); work holds k x k
// doubles. The products are summed in index order.
void est_rbst_sandwich(const double* D, const double* S, int k, int s_stride, double* work, double* out,
                       int out_stride);
// The SRS sums: diag[a] += w c_a^2 and V's upper triangle (a < b) += w c_a c_b.
void est_rbst_accum_outer(double* V, double* diag, const double* c, int k, double w);
// True when observations a and b hold the same value of v (texts compared
// for string variables, numbers exactly, missing equal to missing).
bool est_svy_same_group(int v, int a, int b);

// The finite-population correction: the check of every observation's
// value and the factor of each stratum. One per command.
struct FpcState {
    double stratum_value = 0;   // the value of the stratum's first observation
    int last_kind = 0;          // 0 none yet, 1 rate (<= 1), 2 total (> 1)
};
// The value of an observation; first marks the first of its stratum.
// 0, or 462 after its message.
int est_svy_check_fpc(FpcState* s, double value, bool first);
// Multiplies *factor by 1 - f for a stratum with fpc value F and n units.
// 0, or 462 after its message.
int est_svy_fpc_factor(FpcState* s, double F, double n, double* factor);
