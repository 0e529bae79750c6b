// The least-squares fit of regress: moments, sweep inverse, coefficients, sums of squares and posting.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "data/missing.h"
#include "data/num_sums.h"
#include "data/numeric.h"
#include "engine/interp_state.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/varlist.h"
#include "estimation/est_context.h"
#include "estimation/est_fit_units.h"
#include "estimation/est_model.h"
#include "estimation/est_model_wald.h"
#include "estimation/est_moments.h"
#include "estimation/est_post.h"
#include "estimation/est_regress.h"
#include "estimation/est_results.h"
#include "matrix/mat_store.h"
#include "matrix/num_collinear.h"
#include "matrix/num_combination.h"
#include "matrix/num_decomp.h"
#include "matrix/num_rank.h"
#include "matrix/num_sweep.h"
#include "stats/reg_fit.h"
#include "stats/reg_linear.h"
#include "stats/reg_post.h"
#include "stats/reg_precise.h"

namespace {

// The work arrays of one fit: the moment matrix M and two vectors.
struct OlsArrays {
    int ms = 0;
    std::unique_ptr<double[]> m, vec, b;
    // Without a constant: the coefficients taken about the means by the
    // collinearity sweep, used in place of a solve on the cross-products
    // about zero, whose condition the columns' means would square.
    std::vector<double> coef;
    // The dependent variable's sum of squares about its mean.
    double y_spread = 0;
    // With a constant: some regressor's mean swamps its spread, and the
    // residuals are formed about the means.
    bool far = false;
    // Without a constant, when the columns make up the constant: the
    // inverse in the fit's terms, kept for the robust variance and the
    // predictions' errors.
    FitUnits units;
    // There too: the coefficients of the fit with a constant on the
    // columns kept about their means (the constant last), their centres
    // (y's, then the columns'), their inverse about the means (matsize
    // stride), and the constant as a combination of the columns.
    std::vector<double> fit_b, fit_centre, cent_inv, cons;
    // The combination's low parts (num_combination_refine_shares), and the
    // data it is refined in (set by fit).
    std::vector<double> cons_share_lo;
    NumCombinationData* combination_data = nullptr;
    // Per regressor: its values whole numbers under whole weights (or
    // none), so that its sums about zero are whole numbers; and the sums
    // of the regressors (for the combination's refinement).
    std::vector<unsigned char> whole;
    std::vector<double> totals;
    // What the rank decision reads beyond M: the sums' rounding and the
    // regressors' data (set by fit for the sweeps it runs).
    NumRankSource rank_source;
    // Per regressor the relative rounding of its sums (rank_source's
    // column_rounding).
    std::vector<double> rank_rounding;
    // With a constant where the kept regressors are nearly collinear: the
    // sums about the means to twice a double's precision and what the fit
    // takes from them (kx 0 otherwise).
    RegPrecise precise;
    // There: the low parts of the inverse's constant row (kx, then the
    // constant's variance's).
    std::vector<double> cons_lo;
    // Without a constant where the columns make it up: the sums about the
    // means (y first, row stride p + 1), the means, and the columns kept
    // about them, for the precise form of that fit.
    std::vector<double> cent, xmeans;
    std::vector<unsigned char> about;
    // The columns the sweep kept and the sum of weights, for the inverse in
    // the fit's terms.
    std::vector<int> units_kept;
    double units_n = 0;
    // There: the coefficients in the fit's terms as a fit of y about its
    // centre (y_centre), for residuals that carry no rounding of y's size.
    std::vector<double> units_about_y;
    double y_centre = 0;
    double& at(int i, int j) { return m[static_cast<int64_t>(i) * ms + j]; }
};

// In the saved X'X ("VCE" before the exchange), zeroes the row and column
// of every regressor the sweep dropped (diagonal 0 in M after the sweep).
void zero_dropped(OlsArrays& a, int first, int last) {
    MatHandle h;
    mat_find("VCE", &h);
    if (!h.obj) return;
    for (int i = first; i <= last; ++i) {
        if (a.at(i, i) != 0.0) continue;
        for (int j = 0; j < h.rows; ++j) {
            mat_set_elem(&h, i - first, j, 0.0);
            mat_set_elem(&h, j, i - first, 0.0);
        }
    }
}

// The constant's row and column of the inverse of a centred fit (c its
// index): -(X'X)^-1 xbar for the regressors and 1/N + xbar'(X'X)^-1 xbar.
void constant_of_inverse(OlsArrays& a, int p, int c) {
    const double n = a.at(0, 0);
    NumLongSum t;
    for (int r = 2; r <= p + 1; ++r) {
        NumLongSum s;
        for (int j = 2; j <= p + 1; ++j)
            if (a.at(j, j) != 0.0) s.add(a.at(0, j) / n * a.at(r, j));
        a.at(c, r) = a.at(r, c) = -s.total();
        t.add(a.at(0, r) / n * a.at(r, c));
    }
    a.at(c, c) = 1.0 / n - t.total();
    a.at(1, c) = 0.0;
}

// Inverts the regressors' cross-products about the means, for the columns
// the rank decision keeps.
int sweep_centred(OlsArrays& a, int p) {
    std::vector<double> means(static_cast<size_t>(p));
    const double n = a.at(0, 0);
    for (int j = 2; j <= p + 1; ++j) means[j - 2] = a.at(0, j) / n;
    return num_collinear_sweep(a.m.get(), 2, p + 1, means.data(), n, a.rank_source);
}

// Without a constant: M holds the cross-products about the means. The
// sums about zero (the centre's terms added back) go into "VCE" and "xTy";
// the regressors are judged from the sums about the means, and when they
// span the constant their inverse and coefficients are taken there too.
// The inverse of the symmetric positive definite q x q array g (row
// stride q), in place, from its Cholesky factor; false when it is not
// positive definite.
bool chol_inverse(std::vector<double>& g, int q) {
    const auto n = static_cast<size_t>(q);
    std::vector<double> l(n * n), x(n), sc(n);
    // Factored with a unit diagonal, so no column's units weigh on the
    // others' rounding.
    if (!num_cholesky_unit(g.data(), q, l.data(), sc.data())) return false;
    for (size_t c = 0; c < n; ++c) {
        std::fill(x.begin(), x.end(), 0.0);
        x[c] = 1.0;
        num_cholesky_unit_solve(l.data(), q, x.data());
        for (size_t i = 0; i < n; ++i) g[i * n + c] = x[i] / (sc[i] * sc[c]);
    }
    return true;
}

// The terms of a fit without a constant whose columns make it up as cons
// (the variance left 0): the columns outside the combination read about
// their means, which the combination takes up.
// Empty when no column carries the constant.
FitUnits fit_terms_layout(int p, const std::vector<double>& means, const std::vector<double>& cons) {
    FitUnits u;
    int share = -1;
    for (int i = 0; i < p && share < 0; ++i)
        if (cons[static_cast<size_t>(i)] != 0.0) share = i;
    if (share < 0) return u;
    u.k = p;
    u.absorb = cons;
    u.shift.assign(static_cast<size_t>(p), 0.0);
    u.intercept.assign(static_cast<size_t>(p), -1);
    u.V.assign(static_cast<size_t>(p) * p, 0.0);
    for (int i = 0; i < p; ++i)
        if (cons[static_cast<size_t>(i)] == 0.0) {
            u.shift[static_cast<size_t>(i)] = means[static_cast<size_t>(i)];
            u.intercept[static_cast<size_t>(i)] = share;
        }
    return u;
}

// The inverse in the fit's terms of columns that make up the constant as
// cons (p of them): each column outside the combination is read about its
// mean, which the combination takes up. Their cross-products are those
// about the means (cent, row stride p + 1 after y's row and column) plus
// n times each pair's distances of their true means from the points they
// are read about: the combination's columns' means, and for the others
// how far the true mean lies from the mean as stored (offset, p of them;
// none: 0). As well conditioned as the columns' spread, at any location
// of the others; a mean stored at 1e15 is half a unit in its last place,
// 0.06, from the true one, which the terms must carry. kept lists the
// columns the sweep kept.
FitUnits fit_terms_inverse(double n, int p, const std::vector<int>& kept, const std::vector<double>& cent,
                           const std::vector<double>& means, const std::vector<double>& cons,
                           const double* offset = nullptr) {
    const int nv = p + 1;
    const int q = static_cast<int>(kept.size());
    FitUnits u = fit_terms_layout(p, means, cons);
    if (u.k == 0 || q == 0) return FitUnits{};
    auto m_of = [&](int i) {
        const auto j = static_cast<size_t>(i);
        const double d = offset ? offset[j] : 0.0;
        return cons[j] != 0.0 ? means[j] + d : d;
    };
    std::vector<double> g(static_cast<size_t>(q) * q);
    for (int r = 0; r < q; ++r)
        for (int t = 0; t < q; ++t) {
            const int i = kept[static_cast<size_t>(r)], j = kept[static_cast<size_t>(t)];
            g[static_cast<size_t>(r) * q + t] = cent[static_cast<size_t>(i + 1) * nv + j + 1] + n * m_of(i) * m_of(j);
        }
    if (!chol_inverse(g, q)) return FitUnits{};
    for (int r = 0; r < q; ++r) {
        const int i = kept[static_cast<size_t>(r)];
        for (int t = 0; t < q; ++t)
            u.V[static_cast<size_t>(i) * p + kept[static_cast<size_t>(t)]] = g[static_cast<size_t>(r) * q + t];
    }
    return u;
}

// The constant's combination a.cons, found from sums, refined in the data
// until it is the constant at every observation to twice a double's
// precision (its low parts into a.cons_share_lo), on the columns'
// cross-products about zero: those about the means (a.cent) plus n times
// the means' products.
int refine_combination(OlsArrays& a, int p) {
    const auto np = static_cast<size_t>(p), nv = np + 1;
    const double n = a.at(0, 0);
    const bool whole = a.whole.size() == np && a.totals.size() == np;
    std::vector<double> raw(np * np);
    for (size_t i = 0; i < np; ++i)
        for (size_t j = 0; j < np; ++j) {
            const double c = a.cent[(i + 1) * nv + j + 1], m = n * a.xmeans[i] * a.xmeans[j];
            double v = c + m;
            // Between whole columns the sum about zero is a whole number,
            // which the centred sum and the means' product recover to
            // within a few units in the last place of the larger of them
            // (0 between dummies that share no observation).
            const double size = std::fabs(c) + std::fabs(m);
            if (whole && a.whole[i] && a.whole[j] && size < 0x1p46 &&
                std::fabs(v - std::nearbyint(v)) <= 8 * DBL_EPSILON * size)
                v = std::nearbyint(v);
            raw[i * np + j] = v;
        }
    a.cons_share_lo.assign(np, 0.0);
    return num_combination_refine_shares(a.combination_data, raw.data(), p, whole ? a.totals.data() : nullptr,
                                         whole ? a.whole.data() : nullptr, a.cons.data(), a.cons_share_lo.data(), p);
}

// The fit's terms keep the combination's low parts where it has any.
void keep_combination_low(OlsArrays& a) { est_fit_units_set_absorb_low(&a.units, a.cons_share_lo); }

int sweep_about_means(OlsArrays& a, int p, bool bmat, int last) {
    const int nv = p + 1;
    const double n = a.at(0, 0);
    std::vector<double> cent(static_cast<size_t>(nv) * nv), means(static_cast<size_t>(p));
    for (int i = 1; i <= nv; ++i)
        for (int j = 1; j <= nv; ++j) {
            cent[static_cast<size_t>(i - 1) * nv + j - 1] = a.at(i, j);
            a.at(i, j) += a.at(0, i) * (a.at(0, j) / n);
        }
    if (!bmat && !mat_store_sym("VCE", a.m.get(), 2, last)) return est_clear(false);
    std::vector<double> cy(static_cast<size_t>(p));
    for (int i = 0; i < p; ++i) {
        means[i] = a.at(0, i + 2) / n;
        cy[i] = cent[static_cast<size_t>(i + 1) * nv];
        for (int j = 0; j < p; ++j) a.at(i + 2, j + 2) = cent[static_cast<size_t>(i + 1) * nv + j + 1];
    }
    a.coef.assign(static_cast<size_t>(p), 0.0);
    std::vector<double> cons(static_cast<size_t>(p));
    std::vector<unsigned char> about_means(static_cast<size_t>(p), 0);
    if (int rc = num_collinear_sweep_raw(a.m.get(), 2, p + 1, means.data(), n, cy.data(), a.at(0, 1) / n,
                                         a.coef.data(), cons.data(), a.rank_source, about_means.data()))
        return rc;
    a.cent = cent;
    a.xmeans = means;
    a.about = about_means;
    a.cons = cons;
    // Columns that do not span the constant are solved on their sums about
    // zero, as they stand.
    if (std::all_of(cons.begin(), cons.end(), [](double c) { return c == 0.0; })) {
        a.coef.clear();
        return 0;
    }
    if (int rc = refine_combination(a, p)) return rc;
    for (int i = 0; i < p; ++i)
        if (a.at(i + 2, i + 2) != 0.0) a.units_kept.push_back(i);
    a.units_n = n;
    a.units = fit_terms_inverse(n, p, a.units_kept, cent, means, a.cons);
    keep_combination_low(a);
    // The fit's space is that of the constant and the columns kept about
    // their means: its coefficients are a fit's with a constant on those
    // columns (the slopes from the inverse about the means, refined once
    // on the cross-products there), the constant then taken up by the
    // combination that makes it.
    const auto np = static_cast<size_t>(p);
    a.cent_inv.assign(static_cast<size_t>(a.ms) * a.ms, 0.0);
    // The columns the decision kept about the means, the carrier aside;
    // the others' rows and columns stay 0.
    for (size_t i = 0; i < np; ++i)
        for (size_t j = 0; j < np; ++j)
            if (about_means[i] && about_means[j]) a.cent_inv[i * a.ms + j] = cent[(i + 1) * nv + j + 1];
    if (int rc = num_sweep_inv_kept(a.cent_inv.data(), 0, p - 1)) return rc;
    auto vc = [&](size_t i, size_t j) { return a.cent_inv[i * a.ms + j]; };
    std::vector<double> beta(np, 0.0), rhs(cy);
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < np; ++i) {
            NumLongSum t;
            t.add(beta[i]);
            for (size_t j = 0; j < np; ++j) t.add(vc(i, j) * rhs[j]);
            beta[i] = t.total();
        }
        // What the slopes leave of the cross-products, solved again.
        for (size_t i = 0; i < np && pass == 0; ++i) {
            NumLongSum t;
            t.add(cy[i]);
            for (size_t j = 0; j < np; ++j) t.add(-cent[(i + 1) * nv + j + 1] * beta[j]);
            rhs[i] = t.total();
        }
    }
    const double my = a.at(0, 1) / n;
    NumLongSum alpha;
    alpha.add(my);
    for (size_t i = 0; i < np; ++i) alpha.add(-beta[i] * means[i]);
    a.fit_b = beta;
    a.fit_b.push_back(alpha.total());
    a.fit_centre.assign(1, my);
    a.fit_centre.insert(a.fit_centre.end(), means.begin(), means.end());
    return 0;
}

// Without a constant, where the kept columns are nearly collinear: the fit
// from sums held to twice a double's precision. Where the columns make up
// the constant, those are the sums about the means of the columns kept
// there: the fit with a constant on them, the constant's combination of
// columns from the carrier's coefficients there, and the inverse in the
// columns' own terms from the pair. A combination taken from the plain
// inverse would give a column far from zero a share of the constant that
// is only rounding, times its mean. Otherwise the sums are those about
// zero, the fit's own, and the inverse (in M's regressors' block) is
// refined on them: the plain sums' rounding, times 1/(1-R^2) about zero,
// would reach the variances and leverages.
int precise_without_constant(const EstFit& est, OlsArrays& a, int p) {
    const auto np = static_cast<size_t>(p);
    const bool about_zero = a.fit_b.empty();
    std::vector<double> diag(np, 0.0);
    int carrier = -1;
    for (size_t i = 0; i < np; ++i) {
        const double about_mean = a.cent[(i + 1) * (np + 1) + i + 1];
        if (about_zero) diag[i] = about_mean + a.at(0, 0) * a.xmeans[i] * a.xmeans[i];
        else if (a.about[i]) diag[i] = about_mean;
        else if (a.at(static_cast<int>(i) + 2, static_cast<int>(i) + 2) != 0.0) carrier = static_cast<int>(i);
    }
    if (about_zero) {
        if (!reg_precise_needed(diag, a.m.get(), a.ms, 2, p)) return 0;
        if (int rc = reg_precise_sums(est, p, a.at(0, 0), nullptr, &a.precise)) return rc;
        reg_precise_solve(&a.precise, a.m.get(), a.ms, 2);
        for (int i = 0; i < p; ++i)
            for (int j = 0; j < p; ++j) a.at(i + 2, j + 2) = a.precise.inv[static_cast<size_t>(i) * np + j];
        return 0;
    }
    if (carrier < 0 || !reg_precise_needed(diag, a.cent_inv.data(), a.ms, 0, p)) return 0;
    if (int rc = reg_precise_sums(est, p, a.at(0, 0), &a.at(0, 1), &a.precise)) return rc;
    reg_precise_solve(&a.precise, a.cent_inv.data(), a.ms, 0);
    a.cons = reg_precise_combination(a.precise, carrier);
    if (int rc = refine_combination(a, p)) return rc;
    reg_precise_map_inverse(a.precise, a.cons, a.m.get(), a.ms, 2);
    a.units = fit_terms_layout(p, a.xmeans, a.cons);
    keep_combination_low(a);
    if (a.units.k > 0) {
        reg_precise_units_inverse(a.precise, a.cons, a.units.V.data());
        a.units.b = reg_precise_units_coefs(a.precise, a.cons);
        a.units_about_y = reg_precise_units_coefs(a.precise, a.cons, true);
        a.y_centre = a.precise.centre[0];
    }
    return 0;
}

// The precise fit's coefficients in the columns' own terms: its slopes
// plus its constant (as the data place it: y's centre and the constant
// about the centres, less the slopes times the centres) times the
// combination that makes the constant.
void precise_own_terms(const RegPrecise& f, const std::vector<double>& cons, double* b) {
    const double c = reg_precise_intercept(f);
    for (size_t i = 0; i < cons.size(); ++i) b[i] = f.beta[i] + c * cons[i];
}

// Without a constant where the columns make up the constant: one
// refinement step of the fit with a constant on the columns kept about
// their means, whose pass (about the means) gives rss; the posted
// coefficients are its slopes plus its constant times the combination
// that makes the constant. Where the fit keeps its terms, their
// coefficients too: each column outside the combination its slope (it is
// read about its mean), each in it its slope plus its share of the fit's
// value at the means less the combination's slopes times their means. The
// posted constant's part carries every mean times its slope, and the
// residuals and predictions formed from it lose that mean's digits.
int refine_in_fit_terms(const EstFit& est, OlsArrays& a, double* rss, double* b) {
    const int p = static_cast<int>(a.cons.size());
    const auto np = static_cast<size_t>(p);
    std::vector<double> bt(a.fit_b), at_means(np + 2);
    if (int rc = reg_rss_refine(est, rss, bt.data(), p + 1, true, a.fit_centre.data(), true, a.cent_inv.data(),
                                a.ms, at_means.data()))
        return rc;
    for (size_t i = 0; i < np; ++i) b[i] = bt[i] + bt[np] * a.cons[i];
    if (a.units.k != p) return 0;
    // The pass gave each column's true mean less the stored one: the terms'
    // inverse carries it.
    FitUnits units = fit_terms_inverse(a.units_n, p, a.units_kept, a.cent, a.xmeans, a.cons, at_means.data());
    if (units.k == p) {
        a.units = std::move(units);
        keep_combination_low(a);
    }
    NumLongSum c;
    c.add(at_means[np]);
    for (size_t i = 0; i < np; ++i)
        if (a.cons[i] != 0.0) c.add(-bt[i] * a.xmeans[i]);
    const double c0 = c.total();
    a.units.b.assign(bt.begin(), bt.begin() + p);
    for (size_t i = 0; i < np; ++i) a.units.b[i] += a.cons[i] * c0;
    // The same about y's centre: the fit's value at the means less that
    // centre (with the low part the value's double drops) is of the
    // residuals' size, where c0 is of y's.
    c.add(-a.fit_centre[0]);
    c.add(at_means[np + 1]);
    const double c_about = c.total();
    a.units_about_y.assign(bt.begin(), bt.begin() + p);
    for (size_t i = 0; i < np; ++i) a.units_about_y[i] += a.cons[i] * c_about;
    a.y_centre = a.fit_centre[0];
    return 0;
}

// Whether the regressors (their cross-products about the means in M)
// span the constant, as the rank decision judges them.
int hascons_spanned(OlsArrays& a, int p, bool* spanned) {
    const double n = a.at(0, 0);
    std::vector<double> means(static_cast<size_t>(p));
    for (int j = 0; j < p; ++j) means[static_cast<size_t>(j)] = a.at(0, j + 2) / n;
    NumRankColumns cols;
    cols.c = &a.at(2, 2);
    cols.ld = a.ms;
    cols.k = p;
    cols.mean = means.data();
    cols.n = n;
    cols.has_constant = false;
    cols.source = a.rank_source;
    NumRank rank;
    if (int rc = num_rank_decide(cols, num_rank_tol(), &rank)) return rc;
    *spanned = rank.spans_constant && rank.carrier >= 0;
    return 0;
}

int fit(EstFit* est, RegressOptions* o, int cluster_var, OlsArrays& a, RegressResults* rec, int* k_out) {
    const int nv = est->model.nvars;
    const int p = nv - 1;
    if (nv > a.ms - 2) return err_report(ERR_MATSIZE);
    unsigned char centred = o->has_constant && !o->hascons;
    const unsigned char deviation = MAT_DEVIATION_ONE_PASS;
    const int c = p + 2;
    for (int j = 0; j < a.ms; ++j) a.at(c, j) = a.at(j, c) = 0.0;
    std::vector<unsigned char> exact;
    int rc = mat_accum_moments(est->model, &est->sample, 1, a.m.get(), 0, o->means, o->format, &deviation,
                               cluster_var, false, &exact);
    est_clear(false);
    if (rc) return rc;
    for (int j = 0; j < a.ms; ++j) a.at(c, j) = a.at(j, c) = 0.0;
    // A column the sums leave within their rounding of tol is settled from
    // the data, with a constant or without; the one-pass sums about short
    // centres are as exact as two passes', so an exact combination of
    // dummies (a set that makes up the constant) is settled from the sums.
    MatRankData rank_data(est->model, est->sample, 1, 1, a.at(0, 0));
    a.rank_source = NumRankSource{reg_sums_rounding(*est, a.at(0, 0), exact, 1, p, &a.rank_rounding), &rank_data};
    a.rank_source.column_rounding = a.rank_rounding.data();
    // Either way the data say which columns are of one value.
    a.rank_source.values = &rank_data;
    a.combination_data = &rank_data;
    // Regressor j's flag is exact's j + 1 (the dependent variable first).
    a.whole.clear();
    a.totals.clear();
    const int wk = est->model.weight_kind();
    if (exact.size() >= static_cast<size_t>(p) + 1 && (wk == WGT_NONE || wk == WGT_FWEIGHT))
        for (int j = 0; j < p; ++j) {
            a.whole.push_back(exact[static_cast<size_t>(j) + 1]);
            a.totals.push_back(a.at(0, j + 2));
        }
    // With hascons the constant is the system's when the regressors do not
    // span it (a fit with a constant), and dropped when they do (a fit
    // without one on the regressors, their carrier of the constant kept).
    bool spanned_by_columns = false;
    if (o->hascons) {
        if ((rc = hascons_spanned(a, p, &spanned_by_columns)) != 0) return rc;
        if (!spanned_by_columns) centred = 1;
    }

    int last = p + 1;   // the last index of the regressors' block
    a.y_spread = deviation ? a.at(1, 1) : a.at(1, 1) - a.at(0, 1) * (a.at(0, 1) / a.at(0, 0));
    if (centred) {
        if ((rc = mat_store_s2(a.m.get(), nv, 1)) != 0) return rc;
        last = c;
        for (int j = 2; j <= p + 1; ++j) {
            const double about_mean = a.at(j, j);
            if (num_mean_swamps(about_mean, about_mean + a.at(0, j) * (a.at(0, j) / a.at(0, 0)))) a.far = true;
        }
        if (!o->bmat && !mat_store_sym("VCE", a.m.get(), 2, c)) return est_clear(false);
        std::vector<double> diag(static_cast<size_t>(p));
        for (int j = 0; j < p; ++j) diag[static_cast<size_t>(j)] = a.at(j + 2, j + 2);
        if ((rc = sweep_centred(a, p)) != 0) return rc;
        constant_of_inverse(a, p, c);
        // Near collinear kept regressors: the plain sums' rounding, times
        // 1/(1-R^2), would reach the variances and leverages. The inverse,
        // its constant's row and (in the posting) the slopes and rss come
        // from sums held to twice a double's precision instead.
        if (!o->bmat && !o->rssmat && reg_precise_needed(diag, a.m.get(), a.ms, 2, p)) {
            if ((rc = reg_precise_sums(*est, p, a.at(0, 0), &a.at(0, 1), &a.precise)) != 0) return rc;
            reg_precise_solve(&a.precise, a.m.get(), a.ms, 2);
            for (int i = 0; i < p; ++i)
                for (int j = 0; j < p; ++j)
                    a.at(i + 2, j + 2) = a.precise.inv[static_cast<size_t>(i) * p + j];
            reg_precise_constant_row(a.precise, a.m.get(), a.ms, 2, c, &a.cons_lo);
        }
    } else {
        // Without a constant, or with hascons where the regressors span it
        // (its row and column stay 0: dropped).
        if ((rc = mat_store_s2(a.m.get(), nv, 1)) != 0) return rc;
        if (spanned_by_columns) last = c;
        if ((rc = sweep_about_means(a, p, o->bmat, last)) != 0) return rc;
        if (!o->bmat && !o->rssmat && (rc = precise_without_constant(*est, a, p)) != 0) return rc;
        if (spanned_by_columns && !a.coef.empty()) a.coef.push_back(0.0);
    }
    if (!o->bmat) zero_dropped(a, 2, last);

    *rec = RegressResults{};
    rec->sum_y = a.at(0, 1);
    rec->syy = a.at(1, 1);
    rec->sum_w = a.at(0, 0);
    rec->stepwise = -1;
    rec->has_constant = o->has_constant;
    rec->hascons = o->hascons;
    rec->centred = centred;
    rec->aweighted = est->model.weight_given && est->model.wkind != WGT_FWEIGHT;
    if ((rc = reg_dep_names(o->depname, rec)) != 0) {
        est_clear(false);
        return rc;
    }
    const int k = p + (o->has_constant ? 1 : 0);
    *k_out = k;
    if ((rc = reg_save_names(k, o->has_constant, 1)) != 0) return rc;
    if (!mem_obj_create("regress", OBJ_EST, k, rec, sizeof *rec)) return est_clear(false);
    if (!mat_store_row("mns", &a.at(0, 0), 2, 2 + k - 1) ||
        !mat_store_row("xTy", &a.at(1, 0), 2, 2 + k - 1))
        return est_clear(false);
    if (o->bmat) {
        if (!mat_store_sym("VCE", a.m.get(), 2, last)) return est_clear(false);
    } else if (mat_exchange_sym("VCE", a.m.get(), a.ms, 2, last, a.vec.get())) {
        est_clear(false);
        return 9613;
    }
    return 0;
}

// The precise fit's rss, its constant as posted (b[kx]: the centres times
// the slopes taken off the constant about them) and the terms kept about
// the centres (the true means less the centres, then y's centre plus that
// constant: the fit's value at the stored means).
bool precise_terms(const RegPrecise& f, double* b, double* rss, double* centre_terms) {
    const int kx = f.kx;
    *rss = f.rss;
    // b holds the fit's slopes.
    for (int i = 0; i < kx; ++i) centre_terms[i] = f.offset[static_cast<size_t>(i) + 1];
    b[kx] = reg_precise_intercept(f);
    NumLongSum a;
    a.add(f.centre[0]);
    a.add(f.cons_c);
    centre_terms[kx] = a.total();
    centre_terms[kx + 1] = (a.sum - centre_terms[kx]) + a.comp;
    return true;
}

// Without a constant where the columns make it up and those kept about
// their means are nearly collinear: what the leverages read in the terms
// of the fit with a constant on them (EST_REGRESS_OWN_LEVERAGE). 0 or
// ERR_HEAP_FULL.
int store_own_leverage(const RegPrecise& f, const std::vector<double>& cons) {
    const auto n = static_cast<size_t>(f.kx);
    std::vector<double> rows(f.inv);
    rows.insert(rows.end(), f.inv_lo.begin(), f.inv_lo.end());
    rows.insert(rows.end(), f.centre.begin() + 1, f.centre.end());
    rows.insert(rows.end(), f.offset.begin() + 1, f.offset.end());
    rows.insert(rows.end(), cons.begin(), cons.end());
    const int nrows = static_cast<int>(rows.size() / n);
    return mat_store_strided(EST_REGRESS_OWN_LEVERAGE, MAT_FULL, rows.data(), f.kx, 0, nrows - 1, 0, f.kx - 1)
               ? 0
               : ERR_HEAP_FULL;
}

// Where the kept regressors are nearly collinear: the sums of products
// that the precise inverse inverts, as a pair (EST_REGRESS_SUMS), on which
// the leverages are refined and from which a test reads its statistic
// without the inverse. 0 or ERR_HEAP_FULL.
int store_slope_sums(const RegPrecise& f) {
    const auto n = static_cast<size_t>(f.kx), K = n + 1;
    std::vector<double> hi(n * n), lo(n * n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            hi[i * n + j] = f.s_hi[(i + 1) * K + j + 1];
            lo[i * n + j] = f.s_lo[(i + 1) * K + j + 1];
        }
    return est_regress_store_pair(EST_REGRESS_SUMS, f.kx, hi.data(), lo.data()) ? 0 : ERR_HEAP_FULL;
}

int post(const EstFit& est, RegressOptions* o, RobustRequest* robust, OlsArrays& a, RegressResults& r, int k) {
    const int kx = r.centred ? k - 1 : k;
    double* b = a.b.get();
    double* xty = a.vec.get();
    int rc = 0;
    if (mat_read_contig("xTy", xty)) return est_clear(false);
    if (a.precise.kx > 0) {
        if (r.centred) {
            for (int i = 0; i < kx; ++i) b[i] = a.precise.beta[static_cast<size_t>(i)];
        } else {
            for (int i = 0; i < k; ++i) b[i] = 0.0;
            precise_own_terms(a.precise, a.cons, b);
        }
        mat_load("VCE", a.m.get());
    } else if (!a.coef.empty()) {
        for (int i = 0; i < k; ++i) b[i] = a.coef[static_cast<size_t>(i)];
        mat_load("VCE", a.m.get());
    } else if (o->bmat) {
        mat_load("VCE", a.m.get());
        reg_solve_inverse(b, k, a.m.get(), xty);
    } else {
        if ((rc = reg_solve_chol(b, k, a.m.get(), xty)) != 0) {
            est_clear(false);
            return rc;
        }
        mat_load("VCE", a.m.get());
    }
    r.n_kept = k - reg_zero_diagonals(a.m.get(), k);
    reg_counts(&r, o->dof, o->mse1, o->tsscons);
    const bool c = o->has_constant || o->tsscons;
    if (o->rssmat) reg_ss_from_moments(&r, b, xty, kx, c, o->mse1);
    // With a constant and a regressor far from zero the residuals are
    // formed about the means, where the slopes of the kept columns keep
    // their digits at any location.
    std::vector<double> centre;
    std::vector<double> centre_terms(static_cast<size_t>(k) + 1);
    bool keep_centre = false;
    if (r.centred) {
        std::vector<double> mns(static_cast<size_t>(k));
        mat_read_contig("mns", mns.data());
        NumLongSum s;
        s.add(r.sum_y / r.sum_w);
        centre.push_back(r.sum_y / r.sum_w);
        for (int i = 0; i < kx; ++i) {
            s.add(-(mns[i] / r.sum_w) * b[i]);
            centre.push_back(mns[i] / r.sum_w);
        }
        b[kx] = s.total();
    }
    if (!o->rssmat) {
        r.tss = c && !r.centred ? r.syy - r.sum_y * r.sum_y / r.sum_w : r.syy;
        if (r.df_m != 0) {
            // One refinement step on the residuals takes b from the inverse's
            // digits to the least-squares minimum; the same pass gives rss.
            // Where the columns make up the constant, the step is the fit's
            // with a constant on the columns kept about their means
            // (refine_in_fit_terms), where shifted columns keep their digits.
            if (a.precise.kx > 0 && r.centred)
                keep_centre = precise_terms(a.precise, b, &r.rss, centre_terms.data());
            else if (a.precise.kx > 0)
                r.rss = a.precise.rss;
            else if (!a.fit_b.empty())
                rc = refine_in_fit_terms(est, a, &r.rss, b);
            else if ((rc = reg_rss_refine(est, &r.rss, b, k, o->has_constant, r.centred ? centre.data() : nullptr,
                                          a.far, a.m.get(), 0, r.centred ? centre_terms.data() : nullptr)) == 0)
                keep_centre = r.centred && o->has_constant;
            if (rc != 0) {
                est_clear(false);
                return rc;
            }
            if (r.rss < 0) r.rss = 0;
            r.mss = r.tss - r.rss;
            if (r.mss < 0) {
                r.mss = 0;
                r.rss = r.tss;
            }
        } else {
            r.mss = 0;
            r.rss = r.tss;
        }
        r.mse = reg_mse(r, o->mse1);
    }
    reg_fit_stats(&r, o->mse1, a.y_spread);
    if (g_interp.break_flag) {
        est_clear(false);
        return 1;
    }
    // With hascons and the constant dropped, the terms are the regressors'
    // alone, as the robust variance reads them.
    const bool own_terms = a.units.k == k || (o->hascons && a.units.k == k - 1);
    if (own_terms && est_fit_units_store(a.units)) return est_clear(false);
    if (own_terms && a.units_about_y.size() == static_cast<size_t>(a.units.k) &&
        !est_regress_store_units_about_y(a.units_about_y, a.y_centre))
        return est_clear(false);
    // The low parts of the regressors' inverse, for leverages that keep
    // their digits along the near-dependent direction.
    if (a.precise.kx > 0 && r.centred &&
        (!mat_store_strided(EST_REGRESS_INV_LOW, MAT_FULL, a.precise.inv_lo.data(), kx, 0, kx - 1, 0, kx - 1) ||
         (static_cast<int>(a.cons_lo.size()) == k && !mat_store_row(EST_REGRESS_CONS_LOW, a.cons_lo.data(), 0, k - 1)) ||
         !mat_store_row(EST_REGRESS_SLOPES_LOW, a.precise.beta_lo.data(), 0, kx - 1)))
        return est_clear(false);
    if (a.precise.kx > 0 && !r.centred && store_own_leverage(a.precise, a.cons)) return est_clear(false);
    if (a.precise.kx > 0 && store_slope_sums(a.precise)) return est_clear(false);
    // The coefficients about the means, for predictions at any location.
    if (keep_centre && reg_store_centre_coefs(b, kx, centre_terms.data())) return est_clear(false);
    return reg_finish_post(est, robust, a.m.get(), b, k, r, false);
}

}  // namespace

int reg_ols(EstFit* est, RegressOptions* o, RobustRequest* robust, bool* fit_failed) {
    *fit_failed = false;
    OlsArrays a;
    a.ms = mat_matsize();
    const size_t n = static_cast<size_t>(a.ms);
    a.m.reset(new (std::nothrow) double[n * n]());
    a.vec.reset(new (std::nothrow) double[n]());
    a.b.reset(new (std::nothrow) double[n]());
    if (!a.m || !a.vec || !a.b) return ERR_WORK_ALLOC;
    RegressResults r{};
    int k = 0;
    const int cluster = reg_cluster_var(robust);
    if (int rc = fit(est, o, cluster, a, &r, &k)) {
        *fit_failed = true;
        return rc;
    }
    return post(*est, o, robust, a, r, k);
}
