// The covariates of the random-effects fit about their means and in units of their standard deviations, and the map of the coefficients and their variance between those units and the data's.
#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "data/missing.h"
#include "engine/messages.h"
#include "matrix/mat_store.h"
#include "matrix/num_collinear.h"
#include "matrix/num_combination.h"
#include "matrix/num_units.h"
#include "models/fit_within.h"
#include "models/ml_fit.h"
#include "models/xtre.h"

// The maximizer works on covariates about their means (with a constant) and
// in units of their standard deviations: a regressor of large mean is then
// not nearly collinear with the constant in the Hessian, and the step and
// convergence tests see coefficients of comparable size whatever the units
// of the data. The likelihood is unchanged: only the coordinates differ.
// A covariate with a missing value or no variation in the sample is left as
// it is.
namespace {

// Without a constant: the constant as a combination of the covariates when
// they span it (x_absorb), judged on their cross-products about the means.
void span_constant(XtreContext* c) {
    const int K = c->anc_index, k = c->n_cov;
    const size_t n = static_cast<size_t>(c->n_obs);
    const int ms = mat_matsize();
    c->x_absorb.clear();
    c->x_absorb_low.clear();
    if (k == 0 || k > ms) return;
    std::vector<double> mean(static_cast<size_t>(k), 0.0);
    // Whether each covariate takes one value: every value equal to the first.
    std::vector<unsigned char> one(static_cast<size_t>(k), 1);
    for (size_t i = 0; i < n; ++i)
        for (int j = 0; j < k; ++j) {
            const double v = c->x[i * K + j];
            if (is_missing(v)) return;
            mean[static_cast<size_t>(j)] += v;
            if (v != c->x[j]) one[static_cast<size_t>(j)] = 0;
        }
    for (double& m : mean) m /= static_cast<double>(n);
    std::vector<double> a(static_cast<size_t>(ms) * ms, 0.0), absorb(static_cast<size_t>(k));
    for (size_t i = 0; i < n; ++i)
        for (int j = 0; j < k; ++j) {
            const double dj = c->x[i * K + j] - mean[static_cast<size_t>(j)];
            for (int l = 0; l <= j; ++l)
                a[static_cast<size_t>(j) * ms + l] += dj * (c->x[i * K + l] - mean[static_cast<size_t>(l)]);
        }
    for (int j = 0; j < k; ++j)
        for (int l = 0; l < j; ++l) a[static_cast<size_t>(l) * ms + j] = a[static_cast<size_t>(j) * ms + l];
    // The cross-products about zero, before the sweep takes a over.
    std::vector<double> raw(static_cast<size_t>(k) * k);
    for (int j = 0; j < k; ++j)
        for (int l = 0; l < k; ++l)
            raw[static_cast<size_t>(j) * k + l] =
                a[static_cast<size_t>(j) * ms + l] + static_cast<double>(n) * mean[static_cast<size_t>(j)] * mean[static_cast<size_t>(l)];
    NumOneValueFlags values(one.data());
    NumRankSource source;
    source.values = &values;
    if (num_collinear_sweep_raw(a.data(), 0, k - 1, mean.data(), static_cast<double>(n), nullptr, 0, nullptr,
                                absorb.data(), source))
        return;
    if (std::all_of(absorb.begin(), absorb.end(), [](double r) { return r == 0.0; })) return;
    // From the sums the shares are a few units in their last place off;
    // refined on the covariates until the combination is the constant at
    // every observation.
    std::vector<double> low(static_cast<size_t>(k));
    NumCombinationRows rows(c->x.data(), K, static_cast<long>(n));
    if (num_combination_refine_shares(&rows, raw.data(), k, nullptr, nullptr, absorb.data(), low.data(), k)) return;
    c->x_absorb = absorb;
    if (std::any_of(low.begin(), low.end(), [](double r) { return r != 0.0; })) c->x_absorb_low = low;
}

// With a constant, or without one where the covariates make it up: where
// the rank decision keeps every covariate and one of them lies near the
// span of those before it, the fit reads orthonormal columns in their
// place, so its Hessian keeps the digits of that covariate (the centred and
// scaled columns alone leave 1/remainder^2 of conditioning). 0 or 9801.
int condition_near_span(XtreContext* c) {
    c->x_map.clear();
    const int K = c->anc_index, k = c->n_cov, n = c->n_obs;
    const bool spans = !c->x_absorb.empty();
    if (!(c->constant || spans) || k < 2 || n <= 0) return 0;
    std::vector<double> x, original, a;
    std::vector<int> group;
    std::vector<unsigned char> kept;
    try {
        x.resize(static_cast<size_t>(n) * k);
        group.assign(static_cast<size_t>(n), 0);
    } catch (const std::bad_alloc&) {
        return ERR_WORK_ALLOC;
    }
    for (size_t i = 0; i < static_cast<size_t>(n); ++i)
        for (size_t j = 0; j < static_cast<size_t>(k); ++j) {
            const double v = c->x[i * K + j];
            if (is_missing(v) || !std::isfinite(v)) return 0;
            x[i * k + j] = v;
        }
    FitWithinColumns cols;
    cols.n = n;
    cols.k = k;
    cols.x = x.data();
    cols.group = group.data();
    cols.groups = 1;
    cols.w = c->weight.data();
    // The decision about the means. Covariates that make up the constant
    // lose one dimension to it there: the last of them that goes is the
    // constant's, and every other must stay.
    if (int rc = est_within_kept(cols, &kept)) return rc;
    int dropped = 0;
    for (int j = 0; j < k; ++j) {
        if (kept[static_cast<size_t>(j)]) continue;
        if (c->constant || dropped > 0 || c->x_absorb[static_cast<size_t>(j)] == 0.0) return 0;
        ++dropped;
    }
    if (spans && dropped != 1) return 0;
    if (int rc = est_within_condition(x.data(), n, k, &a, &original)) return rc;
    if (a.empty()) return 0;
    for (size_t i = 0; i < static_cast<size_t>(n); ++i)
        for (size_t j = 0; j < static_cast<size_t>(k); ++j) c->x[i * K + j] = x[i * k + j];
    c->x_map = std::move(a);
    return 0;
}

}  // namespace

int est_xtre_units(XtreContext* c) {
    const int K = c->anc_index;
    const size_t n = static_cast<size_t>(c->n_obs);
    c->x_shift.assign(static_cast<size_t>(c->n_cov), 0.0);
    c->x_scale.assign(static_cast<size_t>(c->n_cov), 1.0);
    c->fit_test = false;
    c->x_map.clear();
    if (n == 0) return 0;
    if (!c->constant) span_constant(c);
    for (int j = 0; j < c->n_cov; ++j) {
        double* col = c->x.data() + j;
        double sum = 0;
        bool missing = false;
        for (size_t i = 0; i < n && !missing; ++i) {
            missing = is_missing(col[i * K]);
            sum += col[i * K];
        }
        if (missing) continue;
        // Without a constant the covariates that make it up take up the
        // others' shifts.
        const bool shifted =
            c->constant || (!c->x_absorb.empty() && c->x_absorb[static_cast<size_t>(j)] == 0.0);
        const double mean = shifted ? sum / static_cast<double>(n) : 0;
        double ss = 0;
        for (size_t i = 0; i < n; ++i) {
            const double d = col[i * K] - mean;
            ss += d * d;
        }
        const double scale = std::sqrt(ss / static_cast<double>(n));
        if (!(scale > 0) || !std::isfinite(scale)) continue;
        for (size_t i = 0; i < n; ++i) col[i * K] = (col[i * K] - mean) / scale;
        c->x_shift[static_cast<size_t>(j)] = mean;
        c->x_scale[static_cast<size_t>(j)] = scale;
    }
    // The offset about its mean: an offset of large location then leaves
    // the constant of the fit (or the covariates that make it up) near 0,
    // where its steps are judged on their own size, and the index keeps its
    // digits.
    c->off_shift = 0;
    if ((!c->constant && c->x_absorb.empty()) || c->offset.empty()) return condition_near_span(c);
    bool finite = true;
    for (double o : c->offset) finite = finite && !is_missing(o) && std::isfinite(o);
    if (finite) c->off_shift = ml_centre_values(c->offset.data(), c->n_obs, 1);
    return condition_near_span(c);
}

namespace {

// The one equation of the fit: the covariates' coefficients, then the
// constant when there is one.
NumUnitsEquation xtre_equation(const XtreContext& c) {
    NumUnitsEquation q;
    q.first = 0;
    q.intercept = c.n_cov;
    q.n_intercepts = c.constant ? 1 : 0;
    if (!c.constant && !c.x_absorb.empty()) q.absorb = c.x_absorb.data();
    return q;
}

NumUnits xtre_units(const XtreContext& c, const NumUnitsEquation* q) {
    NumUnits u;
    u.ncols = c.n_cov;
    u.shift = c.x_shift.data();
    u.scale = c.x_scale.data();
    u.eqs = q;
    u.n_eqs = 1;
    return u;
}

}  // namespace

void est_xtre_coefs_to_fit(const XtreContext& c, double* b) {
    const NumUnitsEquation q = xtre_equation(c);
    num_units_move_constant(q, c.n_cov, b, c.off_shift);
    num_units_to_fit(xtre_units(c, &q), b);
    est_within_map_to(c.x_map, c.n_cov, b);
}

void est_xtre_move_constant(const XtreContext& c, double* b, double delta) {
    if (c.constant) {
        b[c.n_cov] += delta;
        return;
    }
    // A covariate that makes up the constant is read in units of its scale
    // (and in the orthonormal columns' terms where the fit reads those).
    if (c.x_absorb.empty()) return;
    std::vector<double> move(static_cast<size_t>(c.n_cov));
    for (size_t j = 0; j < move.size(); ++j) move[j] = delta * c.x_absorb[j] * c.x_scale[j];
    est_within_map_to(c.x_map, c.n_cov, move.data());
    for (size_t j = 0; j < move.size(); ++j) b[j] += move[j];
}

// H has row stride matsize.
void est_xtre_coefs_to_data(const XtreContext& c, int k, double* b, double* H, FitUnits* kept) {
    est_within_map_back(c.x_map, c.n_cov, b, H, mat_matsize(), k);
    const NumUnitsEquation q = xtre_equation(c);
    // The coefficients are kept beside the variance, for the linear
    // prediction: the posted constant (or the columns that make it up)
    // carries the covariates' shifts times their slopes. The offset's mean
    // moves out of them as it does out of the posted ones.
    est_fit_units_from(xtre_units(c, &q), H, k, mat_matsize(), kept, b);
    if (kept) {
        est_fit_units_set_absorb_low(kept, c.x_absorb_low);
        if (!kept->b.empty()) num_units_move_constant(q, c.n_cov, kept->b.data(), -c.off_shift);
    }
    num_units_to_data(xtre_units(c, &q), b, H, k, mat_matsize());
    num_units_move_constant(q, c.n_cov, b, -c.off_shift);
}
