// The instrumental-variables (two-stage least squares) fit of regress: the instrument list, its reordering, the fit and its posting.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "data/missing.h"
#include "engine/interp_state.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/varlist.h"
#include "estimation/est_context.h"
#include "estimation/est_fit_units.h"
#include "estimation/est_model.h"
#include "estimation/est_moments.h"
#include "estimation/est_post.h"
#include "estimation/est_regress.h"
#include "matrix/mat_family.h"
#include "matrix/mat_store.h"
#include "matrix/num_collinear.h"
#include "matrix/num_combination.h"
#include "matrix/num_rank.h"
#include "matrix/num_sweep.h"
#include "stats/reg_fit.h"
#include "stats/reg_iv.h"
#include "stats/reg_iv_precise.h"
#include "stats/reg_linear.h"
#include "stats/reg_post.h"
#include "stats/reg_resid.h"
#include "estimation/est_robust.h"

namespace {

// Work names of the fit's intermediate matrices.
constexpr const char* ZZ = "z'z";   // (Z'Z)^-1, then P = X'Z (Z'Z)^-1
constexpr const char* XZ = "x'z";
constexpr const char* ZY = "z'y";

// The layout after reordering: 0 the dependent variable, 1..e the
// endogenous regressors, e+1..s0-1 the exogenous ones, s0..count-1 the
// excluded instruments.
struct IvLayout {
    int e = 0;
    int s0 = 0;
    int count = 0;
    int k = 0;   // coefficients
    int l = 0;   // instruments, the constant included
};
IvLayout s_layout;

struct IvArrays {
    int ms = 0;
    std::unique_ptr<double[]> m, vec, b;
    // Without a constant, when the regressors and the instruments both make
    // up the constant: the coefficients taken in the fit's terms (empty
    // otherwise) and that fit's inverse, kept for the robust variance and
    // the predictions' errors.
    std::vector<double> coef;
    FitUnits units;
    // hascons where the regressors and the instruments make up the
    // constant: the fit is theirs without the system's constant, whose
    // coefficient, row and column are added back as 0 for posting.
    bool pad_constant = false;
    // With the fit's terms: b' X~'P~X~ b over the columns about their means,
    // the model test's quadratic form for the slopes (the constant's
    // combination about its mean is 0), where the fit's constant is the
    // columns' combination.
    double slopes_wald = -1.0;
    // With a constant on the precise path: the projections' cross-products
    // about their means as pairs (kr x kr), kept for `test`.
    std::vector<double> sums_hi, sums_lo;
    // There, outside the precise path: the coefficients in the fit's terms
    // as a fit of y about its mean (the constant's combination carrying no
    // share of it), for residuals free of an outcome far from zero.
    std::vector<double> about_y;
    double& at(int i, int j) { return m[static_cast<int64_t>(i) * ms + j]; }
};

// Stores the rows x cols of M picked by the index lists (index 0 picks
// the constant's row or column, the sums) as a named matrix. 950 on a
// full heap.
int store_picked(const char* name, int kind, IvArrays& a, const std::vector<int>& rows,
                 const std::vector<int>& cols) {
    const int nr = static_cast<int>(rows.size()), nc = static_cast<int>(cols.size());
    std::vector<double> buf(static_cast<size_t>(nr) * nc);
    for (int i = 0; i < nr; ++i)
        for (int j = 0; j < nc; ++j) buf[static_cast<size_t>(i) * nc + j] = a.at(rows[i], cols[j]);
    return mat_store_strided(name, kind, buf.data(), nc, 0, nr - 1, 0, nc - 1) ? 0 : ERR_HEAP_FULL;
}

std::vector<int> index_range(int first, int last, bool constant) {
    std::vector<int> v;
    for (int i = first; i <= last; ++i) v.push_back(i);
    if (constant) v.push_back(0);
    return v;
}

// A matrix of the store read whole into a contiguous vector.
std::vector<double> read_matrix(const char* name, int* rows, int* cols) {
    MatHandle h;
    mat_find(name, &h);
    *rows = h.rows;
    *cols = h.cols;
    std::vector<double> v(static_cast<size_t>(h.rows) * h.cols);
    if (h.obj) mat_read_all(&h, v.data());
    return v;
}

// The constant as a combination of the columns first..last, judged from
// their cross-products about the means (cent, indices 1..count with stride
// count) and their means (mu, by index): all zeros when they do not span
// it; est's data say which columns are of one value. about_means, when
// given, receives the decision's flags: 1 for each kept column other than
// the constant's carrier. With low given, the combination is refined in the
// data to twice a double's precision (num_combination_refine_shares), its
// low parts into low. 0, 9801 or the Break code.
int constant_combination(const EstFit& est, const std::vector<double>& cent, const std::vector<double>& mu, int count,
                         double n, int first, int last, int ms, std::vector<double>* cons,
                         std::vector<unsigned char>* about_means = nullptr, std::vector<double>* low = nullptr) {
    const int q = last - first + 1;
    std::vector<double> w(static_cast<size_t>(ms) * ms), cy(static_cast<size_t>(q)), coef(static_cast<size_t>(q));
    auto c_at = [&](int i, int j) { return cent[static_cast<size_t>(i - 1) * count + (j - 1)]; };
    for (int i = first; i <= last; ++i) {
        cy[static_cast<size_t>(i - first)] = c_at(1, i);
        for (int j = first; j <= last; ++j) w[static_cast<size_t>(i) * ms + j] = c_at(i, j);
    }
    cons->assign(static_cast<size_t>(q), 0.0);
    // Index i of the sums is the model's variable i - 1.
    MatRankData data(est.model, est.sample, 1, first - 1, n);
    NumRankSource source;
    source.values = &data;
    if (about_means) about_means->assign(static_cast<size_t>(q), 0);
    if (int rc = num_collinear_sweep_raw(w.data(), first, last, mu.data() + first, n, cy.data(), mu[1], coef.data(),
                                         cons->data(), source, about_means ? about_means->data() : nullptr))
        return rc;
    if (!low) return 0;
    low->assign(static_cast<size_t>(q), 0.0);
    // The columns' cross-products about zero.
    std::vector<double> raw(static_cast<size_t>(q) * q);
    for (int i = first; i <= last; ++i)
        for (int j = first; j <= last; ++j)
            raw[static_cast<size_t>(i - first) * q + (j - first)] = c_at(i, j) + n * mu[static_cast<size_t>(i)] * mu[static_cast<size_t>(j)];
    return num_combination_refine_shares(&data, raw.data(), q, nullptr, nullptr, cons->data(), low->data(), q);
}

bool any_nonzero(const std::vector<double>& c) {
    for (double v : c)
        if (v != 0.0) return true;
    return false;
}

// Whether the regressors (indices 2..s0) and the instruments (e+2..count)
// both make up the constant, as the column decision judges them about
// their means; cx and cz receive the combinations, z_about the
// instruments' flags of constant_combination.
bool both_span_constant(const EstFit& est, int ms, const std::vector<double>& cent, const std::vector<double>& mu,
                        double n, std::vector<double>* cx, std::vector<double>* cz,
                        std::vector<unsigned char>* z_about, std::vector<double>* cx_low = nullptr) {
    const IvLayout& L = s_layout;
    if (constant_combination(est, cent, mu, L.count, n, 2, L.s0, ms, cx, nullptr, cx_low) ||
        constant_combination(est, cent, mu, L.count, n, L.e + 2, L.count, ms, cz, z_about))
        return false;
    return any_nonzero(*cx) && any_nonzero(*cz);
}

// Two-stage least squares without a constant where the regressors and the
// instruments both make up the constant. The projection on the instruments
// is then the projection on the constant plus that on the instruments about
// their means, so X'PX and X'Py follow from the sums about the means: each
// regressor outside the constant's combination is read about its mean,
// which the combination takes up (the fit's terms), and its cross-products
// there are as well conditioned as the columns' spread at any location.
// The coefficients and the inverse are moved back to the columns as they
// stand for posting. cent holds the cross-products about the means
// (indices 1..count, stride count) and mu the means by index; vce (k x k), xtpy and, with a robust request, p (the
// projection X'Z (Z'Z)^-1 on the raw instruments, k x l) receive the
// posted forms, and pt the projection about the means (X^ = 1 xbar' +
// Z~ Pt', Z~ the instruments about their means, k x l). False when the columns do not make up the constant or a
// work array is short; the fit then stays in the sums about zero.
bool fit_terms(const EstFit& est, IvArrays& a, const std::vector<double>& cent, const std::vector<double>& mu, double n,
               std::vector<double>* vce, std::vector<double>* xtpy, std::vector<double>* p,
               std::vector<double>* pt_out) {
    const IvLayout& L = s_layout;
    const int count = L.count, k = L.k, l = L.l, ms = a.ms;
    const int z0 = L.e + 2;
    std::vector<double> cx, cz, cx_low;
    std::vector<unsigned char> z_about;
    if (!both_span_constant(est, ms, cent, mu, n, &cx, &cz, &z_about, &cx_low)) return false;
    auto c_at = [&](int i, int j) { return cent[static_cast<size_t>(i - 1) * count + (j - 1)]; };
    const auto ku = static_cast<size_t>(k), lu = static_cast<size_t>(l);

    // A generalized inverse of the instruments' cross-products about their
    // means (which the constant's combination makes singular): the inverse
    // of the columns the decision keeps about their means, the carrier and
    // the dropped columns 0. A sweep with its own tolerance would drop a
    // column kept near the others' span.
    std::vector<double> w(static_cast<size_t>(ms) * ms);
    for (int i = z0; i <= count; ++i)
        for (int j = z0; j <= count; ++j)
            if (z_about[static_cast<size_t>(i - z0)] && z_about[static_cast<size_t>(j - z0)])
                w[static_cast<size_t>(i) * ms + j] = c_at(i, j);
    if (num_sweep_inv_kept(w.data(), z0, count)) return false;
    std::vector<double> zdiag(lu), zinv(lu * lu);
    for (int i = 0; i < l; ++i) {
        zdiag[static_cast<size_t>(i)] = c_at(z0 + i, z0 + i);
        for (int j = 0; j < l; ++j) zinv[static_cast<size_t>(i) * lu + j] = w[static_cast<size_t>(z0 + i) * ms + z0 + j];
    }
    const bool z_near = reg_precise_needed(zdiag, w.data(), ms, z0, l);
    // Pt = X~'Z~ G; A = Pt Z~'X~ + n m m'; c = Pt Z~'y~ + n m ybar, with m
    // the means of the combination's columns (0 for the others).
    std::vector<double> pt(ku * lu), m(ku), c(ku);
    for (int r = 0; r < k; ++r) {
        m[static_cast<size_t>(r)] = cx[static_cast<size_t>(r)] != 0.0 ? mu[static_cast<size_t>(r) + 2] : 0.0;
        for (int j = 0; j < l; ++j) {
            NumLongSum s;
            for (int t = 0; t < l; ++t) s.add(c_at(r + 2, z0 + t) * w[static_cast<size_t>(z0 + t) * ms + z0 + j]);
            pt[static_cast<size_t>(r) * lu + j] = s.total();
        }
    }
    // S = Pt Z~'X~: the cross-products of the projections about their means.
    // c0 = Pt Z~'y~, the outcome about its mean: the mean's share n m ybar
    // of c is solved by the constant's combination itself (A cx = n m, for
    // S cx = 0 and m'cx = 1), so the coefficients are A^-1 c0 + ybar cx and
    // an outcome far from zero adds no sums of its size to the solve.
    std::vector<double> sm(ku * ku), c0(ku);
    std::fill(w.begin(), w.end(), 0.0);
    for (int r = 0; r < k; ++r) {
        NumLongSum sy;
        for (int j = 0; j < l; ++j) sy.add(pt[static_cast<size_t>(r) * lu + j] * c_at(1, z0 + j));
        c0[static_cast<size_t>(r)] = sy.total();
        sy.add(n * m[static_cast<size_t>(r)] * mu[1]);
        c[static_cast<size_t>(r)] = sy.total();
        for (int q = 0; q <= r; ++q) {
            NumLongSum s;
            for (int j = 0; j < l; ++j) s.add(pt[static_cast<size_t>(r) * lu + j] * c_at(q + 2, z0 + j));
            sm[static_cast<size_t>(r) * ku + q] = sm[static_cast<size_t>(q) * ku + r] = s.total();
            s.add(n * m[static_cast<size_t>(r)] * m[static_cast<size_t>(q)]);
            w[static_cast<size_t>(r) * ms + q] = w[static_cast<size_t>(q) * ms + r] = s.total();
        }
    }
    std::vector<double> xdiag(ku);
    for (int r = 0; r < k; ++r) xdiag[static_cast<size_t>(r)] = w[static_cast<size_t>(r) * ms + r];
    if (num_sweep_inv(w.data(), 0, k - 1, -1)) return false;
    // Nearly collinear instruments or projections: the first stage, the
    // projections' cross-products and the inverse from sums held to twice
    // a double's precision.
    IvPrecise ip;
    const bool precise = z_near || reg_precise_needed(xdiag, w.data(), ms, 0, k);
    if (precise) {
        std::vector<double> sums(static_cast<size_t>(count));
        for (int j = 0; j < count; ++j) sums[static_cast<size_t>(j)] = mu[static_cast<size_t>(j) + 1] * n;
        if (reg_iv_precise_first(est, count, k, L.e, n, sums.data(), zinv.data(), l, &ip)) return false;
        reg_iv_precise_second(&ip, m.data(), w.data(), ms, 0);
        const auto nx = static_cast<size_t>(count - 1);
        for (int r = 0; r < k; ++r) {
            const auto ru = static_cast<size_t>(r);
            for (int j = 0; j < l; ++j) pt[ru * lu + j] = ip.g[ru * nx + static_cast<size_t>(L.e + j)];
            c[ru] = ip.h.s_hi[ru + 1];
            for (int q = 0; q < k; ++q) {
                sm[ru * ku + q] = ip.s_hi[ru * ku + q];
                w[ru * ms + q] = ip.h.inv[ru * ku + q];
            }
        }
    }

    FitUnits& u = a.units;
    u = FitUnits{};
    u.k = k;
    u.absorb = cx;
    est_fit_units_set_absorb_low(&u, cx_low);
    u.shift.assign(ku, 0.0);
    u.intercept.assign(ku, -1);
    u.V.assign(ku * ku, 0.0);
    int share = 0;
    while (cx[static_cast<size_t>(share)] == 0.0) ++share;
    std::vector<double> bu(ku), bu0(ku);
    for (int r = 0; r < k; ++r) {
        NumLongSum s;
        for (int q = 0; q < k; ++q) {
            u.V[static_cast<size_t>(r) * ku + q] = w[static_cast<size_t>(r) * ms + q];
            s.add(w[static_cast<size_t>(r) * ms + q] * c0[static_cast<size_t>(q)]);
        }
        bu0[static_cast<size_t>(r)] = s.total();
        s.add(mu[1] * cx[static_cast<size_t>(r)]);
        bu[static_cast<size_t>(r)] = precise ? ip.h.beta[static_cast<size_t>(r)] : s.total();
        if (u.V[static_cast<size_t>(r) * ku + r] == 0.0) bu[static_cast<size_t>(r)] = bu0[static_cast<size_t>(r)] = 0.0;
        if (cx[static_cast<size_t>(r)] == 0.0) {
            u.shift[static_cast<size_t>(r)] = mu[static_cast<size_t>(r) + 2];
            u.intercept[static_cast<size_t>(r)] = share;
        }
    }
    // The slopes' Wald form b'S b, read without the mean's share (S cx = 0).
    NumLongSum quad;
    for (int r = 0; r < k; ++r)
        for (int q = 0; q < k; ++q)
            quad.add(bu0[static_cast<size_t>(r)] * sm[static_cast<size_t>(r) * ku + q] * bu0[static_cast<size_t>(q)]);
    // The coefficients in these terms: residuals formed in them carry no
    // shift times its slope (rss_in_fit_terms settles the shifts' digits).
    u.b = bu;
    if (!precise) a.about_y = bu0;
    a.slopes_wald = precise ? reg_iv_precise_slopes_wald(ip, bu.data()) : quad.total();
    // b_c = b~_c - absorb_c sum_p shift_p b~_p; X'Py about zero likewise.
    NumLongSum sb, sc;
    for (int r = 0; r < k; ++r) {
        sb.add(u.shift[static_cast<size_t>(r)] * bu[static_cast<size_t>(r)]);
        sc.add(cx[static_cast<size_t>(r)] * c[static_cast<size_t>(r)]);
    }
    a.coef.assign(ku, 0.0);
    xtpy->assign(ku, 0.0);
    for (int r = 0; r < k; ++r) {
        a.coef[static_cast<size_t>(r)] = bu[static_cast<size_t>(r)] - cx[static_cast<size_t>(r)] * sb.total();
        (*xtpy)[static_cast<size_t>(r)] = c[static_cast<size_t>(r)] + u.shift[static_cast<size_t>(r)] * sc.total();
    }
    *vce = u.V;
    std::vector<double> delta(ku);
    for (int r = 0; r < k; ++r) delta[static_cast<size_t>(r)] = -u.shift[static_cast<size_t>(r)];
    est_fit_units_move(delta.data(), u.intercept.data(), k, vce->data(), k, u.absorb.data());
    // P on the raw instruments: X^ = 1 xbar' + Z~ Pt' and 1 = Z cz, so
    // P = xbar cz' + Pt (I - zbar cz').
    p->assign(ku * lu, 0.0);
    for (int r = 0; r < k; ++r) {
        NumLongSum s;
        for (int t = 0; t < l; ++t) s.add(pt[static_cast<size_t>(r) * lu + t] * mu[static_cast<size_t>(z0 + t)]);
        const double pz = s.total();
        for (int j = 0; j < l; ++j)
            (*p)[static_cast<size_t>(r) * lu + j] =
                pt[static_cast<size_t>(r) * lu + j] + (mu[static_cast<size_t>(r) + 2] - pz) * cz[static_cast<size_t>(j)];
    }
    *pt_out = std::move(pt);
    return true;
}

bool robust_wanted(const RobustRequest* robust) { return robust && robust->options.robust; }

// With a constant, where the instruments or the projections about their
// means are nearly collinear: the first stage, the slopes' block of the
// inverse (in M, from index 0), the slopes (a.coef, the constant's place
// 0), the model test's quadratic form and the projection's slope rows
// (p, k x l) from sums held to twice a double's precision. zzi holds the
// plain inverse of the instruments about their means (l x l, the
// constant last), M the plain inverse of the projections' block. 0 or
// the Break code.
int precise_centred(const EstFit& est, IvArrays& a, double sum_y, const std::vector<double>& mns, double n,
                    const std::vector<double>& zzi, std::vector<double>* p) {
    const IvLayout& L = s_layout;
    const int count = L.count, k = L.k, l = L.l, kr = k - 1;
    std::vector<double> sums(static_cast<size_t>(count));
    sums[0] = sum_y;
    for (int j = 1; j < count; ++j) sums[static_cast<size_t>(j)] = mns[static_cast<size_t>(j - 1)];
    IvPrecise ip;
    if (int rc = reg_iv_precise_first(est, count, kr, L.e, n, sums.data(), zzi.data(), l, &ip)) return rc;
    reg_iv_precise_second(&ip, nullptr, a.m.get(), a.ms, 0);
    const auto nx = static_cast<size_t>(count - 1), nr = static_cast<size_t>(kr), lu = static_cast<size_t>(l);
    a.coef.assign(static_cast<size_t>(k), 0.0);
    for (size_t r = 0; r < nr; ++r) {
        a.coef[r] = ip.h.beta[r];
        for (size_t q = 0; q < nr; ++q) a.at(static_cast<int>(r), static_cast<int>(q)) = ip.h.inv[r * nr + q];
        for (size_t j = 0; j + 1 < lu; ++j) (*p)[r * lu + j] = ip.g[r * nx + static_cast<size_t>(L.e) + j];
    }
    a.slopes_wald = reg_iv_precise_slopes_wald(ip, ip.h.beta.data());
    a.sums_hi = ip.s_hi;
    a.sums_lo = ip.s_lo;
    return 0;
}

// Without a constant: the block first..last of M (sums about zero) becomes
// the inverse of the cross-products about zero of the columns the rank
// decision keeps, judged from their sums about the means (cent, indices
// 1..count with stride count) and means (mu, by index) as a fit without a
// constant takes them. 0, 9801 or the data pass's code.
int sweep_without_constant(IvArrays& a, const std::vector<double>& cent, const std::vector<double>& mu, double n,
                           int first, int last, const NumRankSource& source) {
    const int count = s_layout.count;
    const auto q = static_cast<size_t>(last - first + 1);
    std::vector<double> cy(q), coef(q);
    for (int i = first; i <= last; ++i) {
        cy[static_cast<size_t>(i - first)] = cent[static_cast<size_t>(i - 1)];
        for (int j = first; j <= last; ++j) a.at(i, j) = cent[static_cast<size_t>(i - 1) * count + (j - 1)];
    }
    return num_collinear_sweep_raw(a.m.get(), first, last, mu.data() + first, n, cy.data(), mu[1], coef.data(),
                                   nullptr, source);
}

int fit(EstFit* est, RegressOptions* o, RobustRequest* robust, IvArrays& a, RegressResults* rec) {
    const int cluster_var = reg_cluster_var(robust);
    const IvLayout& L = s_layout;
    const int count = L.count;
    if (count > a.ms - 2) return err_report(ERR_MATSIZE);
    unsigned char centred = o->has_constant && !o->hascons;
    bool no_constant = !o->has_constant && !o->hascons;
    // The sums about short centres moved to the means.
    const unsigned char deviation = MAT_DEVIATION_ONE_PASS;
    const int k_posted = L.k;
    std::vector<unsigned char> exact;
    int rc = mat_accum_moments(est->model, &est->sample, 1, a.m.get(), 0, o->means, o->format, &deviation,
                               cluster_var, false, &exact);
    est_clear(false);
    if (rc) return rc;
    // Without a constant the sums come about the means; the fit keeps them
    // and reads the sums about zero (the centre's terms added back) as well.
    // With hascons the fit is the one without the system's constant where
    // the regressors and the instruments make it up (as the column decision
    // judges them), else the fit with it (the user's constant, of one
    // value, then set aside as any such column is).
    std::vector<double> cent, mu;
    const double n = a.at(0, 0);
    if (!centred) {
        mu.assign(static_cast<size_t>(count) + 1, 0.0);
        for (int j = 1; j <= count; ++j) mu[static_cast<size_t>(j)] = a.at(0, j) / n;
        cent.resize(static_cast<size_t>(count) * count);
        for (int i = 1; i <= count; ++i)
            for (int j = 1; j <= count; ++j) cent[static_cast<size_t>(i - 1) * count + j - 1] = a.at(i, j);
    }
    if (o->hascons) {
        std::vector<double> cx, cz;
        std::vector<unsigned char> z_about;
        if (both_span_constant(*est, a.ms, cent, mu, n, &cx, &cz, &z_about)) {
            no_constant = true;
            a.pad_constant = true;
            --s_layout.k;
            --s_layout.l;
        } else {
            centred = 1;
        }
    }
    if (no_constant)
        for (int i = 1; i <= count; ++i)
            for (int j = 1; j <= count; ++j) a.at(i, j) += a.at(0, i) * (a.at(0, j) / n);

    *rec = RegressResults{};
    rec->sum_y = a.at(0, 1);
    rec->syy = a.at(1, 1);
    rec->sum_w = a.at(0, 0);
    rec->stepwise = -1;
    rec->has_constant = o->has_constant;
    rec->hascons = o->hascons;
    rec->centred = centred;
    rec->aweighted = est->model.weight_given && est->model.wkind != WGT_FWEIGHT;
    rec->n_kept = k_posted;
    if ((rc = reg_dep_names(o->depname, rec)) != 0) {
        est_clear(false);
        return rc;
    }
    if ((rc = reg_save_names(k_posted, o->has_constant, 1)) != 0) return rc;
    if (!mem_obj_create("regress", OBJ_EST, k_posted, rec, sizeof *rec)) return est_clear(false);

    // "mns": the sums of every regressor and excluded instrument, then sum_w.
    std::vector<double> mns;
    for (int j = 2; j <= count; ++j) mns.push_back(a.at(0, j));
    if (o->has_constant) mns.push_back(a.at(0, 0));
    if (!mat_store_row("mns", mns.data(), 0, static_cast<int>(mns.size()) - 1))
        return est_clear(false);
    if (centred)
        for (int j = 1; j < a.ms; ++j) a.at(0, j) = a.at(j, 0) = 0.0;

    // The saved X'X and X'y keep the posted layout; the fit's own blocks
    // leave out a system's constant the fit goes without.
    const bool cons = o->has_constant && !a.pad_constant;
    const std::vector<int> xs = index_range(2, L.s0, cons);
    const std::vector<int> zs = index_range(L.e + 2, count, cons);
    const std::vector<int> xs_posted = index_range(2, L.s0, o->has_constant);
    const std::vector<int> y = {1};
    if (store_picked("xrx", MAT_SYM, a, xs_posted, xs_posted) || store_picked("xry", MAT_FULL, a, y, xs_posted) ||
        store_picked(XZ, MAT_FULL, a, xs, zs) || store_picked(ZY, MAT_FULL, a, y, zs))
        return est_clear(false);

    // (Z'Z)^-1 over the instruments' block, the constant copied to count + 1.
    int zlast = count;
    if (cons) {
        const int c = count + 1;
        for (int j = 0; j <= c; ++j) a.at(c, j) = a.at(j, c) = a.at(0, j);
        a.at(c, c) = a.at(0, 0);
        zlast = c;
    }
    // The instruments the rank decision keeps, judged about their means
    // with a constant (which is orthogonal to them there), without one as
    // the decision takes columns that may make it up; the data settle what
    // the sums cannot.
    std::vector<double> inst_rounding;
    const double rounding = reg_sums_rounding(*est, n, exact, L.e + 1, count - L.e - 1, &inst_rounding);
    MatRankData inst_data(est->model, est->sample, 1, L.e + 1, n);
    NumRankSource inst_source{rounding, &inst_data};
    inst_source.values = &inst_data;
    inst_source.column_rounding = inst_rounding.data();
    std::vector<double> zdiag;
    for (int j = L.e + 2; j <= count; ++j) zdiag.push_back(a.at(j, j));
    if (centred) {
        std::vector<double> zmeans;
        for (int j = L.e + 2; j <= count; ++j) zmeans.push_back(mns[static_cast<size_t>(j - 2)] / n);
        if ((rc = num_collinear_sweep(a.m.get(), L.e + 2, count, zmeans.data(), n, inst_source)) != 0) return rc;
        a.at(zlast, zlast) = 1.0 / a.at(zlast, zlast);
    } else if (no_constant) {
        if ((rc = sweep_without_constant(a, cent, mu, n, L.e + 2, count, inst_source)) != 0) return rc;
    }
    if (!mat_store_sym(ZZ, a.m.get(), L.e + 2, zlast)) return est_clear(false);

    int r1, c1, r2, c2, r3, c3;
    const std::vector<double> zzi = read_matrix(ZZ, &r1, &c1);
    const std::vector<double> xz = read_matrix(XZ, &r2, &c2);
    const std::vector<double> zy = read_matrix(ZY, &r3, &c3);
    const int k = L.k, l = L.l;
    std::vector<double> p(static_cast<size_t>(k) * l);
    for (int r = 0; r < k; ++r)
        for (int j = 0; j < l; ++j) {
            double s = 0;
            for (int t = 0; t < l; ++t) s += xz[static_cast<size_t>(r) * l + t] * zzi[static_cast<size_t>(t) * l + j];
            p[static_cast<size_t>(r) * l + j] = s;
        }
    if (!mat_store_strided(ZZ, MAT_FULL, p.data(), l, 0, k - 1, 0, l - 1)) return est_clear(false);
    std::vector<double> xtpy(static_cast<size_t>(k));
    for (int r = 0; r < k; ++r) {
        double s = 0;
        for (int j = 0; j < l; ++j) s += p[static_cast<size_t>(r) * l + j] * zy[j];
        xtpy[r] = s;
        for (int c = 0; c <= r; ++c) {
            double t = 0;
            for (int j = 0; j < l; ++j) t += p[static_cast<size_t>(r) * l + j] * xz[static_cast<size_t>(c) * l + j];
            a.at(r, c) = a.at(c, r) = t;
        }
    }
    if (robust_wanted(robust)) {
        robust->inst_first = L.e + 1;
        robust->inst_end = count;
        std::strcpy(robust->matrix_name, ZZ);
    }
    mem_obj_free_named(ZY, OBJ_EST);
    mem_obj_free_named(XZ, OBJ_EST);
    std::vector<double> vce, pt;
    if (no_constant && fit_terms(*est, a, cent, mu, n, &vce, &xtpy, &p, &pt)) {
        // The robust meat reads the projections about the instruments'
        // means, as with a constant: P's columns of the constant's
        // combination carry the regressors' means, whose rounding the
        // projected values would keep.
        if (robust_wanted(robust)) {
            if (!mat_store_strided(ZZ, MAT_FULL, pt.data(), l, 0, k - 1, 0, l - 1)) return est_clear(false);
            robust->proj_about_means = 1;
        }
        if (!mat_store_row("xTy", xtpy.data(), 0, k - 1) ||
            !mat_store_strided("VCE", MAT_SYM, vce.data(), k, 0, k - 1, 0, k - 1))
            return est_clear(false);
        return 0;
    }
    if (!mat_store_row("xTy", xtpy.data(), 0, k - 1)) return est_clear(false);
    // The regressors the rank decision keeps, judged on their projections'
    // cross-products (about the means with a constant, where the constant
    // is orthogonal to them; as they stand without one); the data say
    // which regressors (and so which projections) are of one value.
    MatRankData x_data(est->model, est->sample, 1, 1, n);
    NumRankSource x_source{rounding, nullptr};
    x_source.values = &x_data;
    if (centred) {
        std::vector<double> xmeans, xdiag;
        for (int j = 0; j < k - 1; ++j) {
            xmeans.push_back(mns[static_cast<size_t>(j)] / n);
            xdiag.push_back(a.at(j, j));
        }
        if ((rc = num_collinear_sweep(a.m.get(), 0, k - 2, xmeans.data(), n, x_source)) != 0) return rc;
        a.at(k - 1, k - 1) = 1.0 / a.at(k - 1, k - 1);
        if (reg_precise_needed(zdiag, zzi.data(), l, 0, l - 1) ||
            reg_precise_needed(xdiag, a.m.get(), a.ms, 0, k - 1)) {
            if ((rc = precise_centred(*est, a, rec->sum_y, mns, n, zzi, &p)) != 0) return rc;
            if (robust_wanted(robust) && !mat_store_strided(ZZ, MAT_FULL, p.data(), l, 0, k - 1, 0, l - 1))
                return est_clear(false);
        }
    } else if ((rc = num_collinear_sweep(a.m.get(), 0, k - 1, nullptr, n, x_source)) != 0) {
        return rc;
    }
    if (!mat_store_sym("VCE", a.m.get(), 0, k - 1)) return est_clear(false);
    return 0;
}

// A stored matrix of rows x cols stored again as rows + 1 x cols + 1 (a row
// vector as 1 x cols + 1) with 0 in the added row and column.
bool pad_stored(const char* name, int kind, bool vector) {
    int rows = 0, cols = 0;
    const std::vector<double> v = read_matrix(name, &rows, &cols);
    if (vector) {
        std::vector<double> out(v);
        out.push_back(0.0);
        return mat_store_row(name, out.data(), 0, static_cast<int>(out.size()) - 1);
    }
    const int nc = cols + 1;
    std::vector<double> out(static_cast<size_t>(rows + 1) * nc, 0.0);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) out[static_cast<size_t>(i) * nc + j] = v[static_cast<size_t>(i) * cols + j];
    return mat_store_strided(name, kind, out.data(), nc, 0, rows, 0, cols);
}

// hascons fitted without the system's constant: its coefficient, its row
// and column of the inverse put back as 0. The projection stays the fit's
// own: the robust variance of such a fit is taken without the constant.
int pad_constant(IvArrays& a) {
    ++s_layout.k;
    ++s_layout.l;
    if (!a.coef.empty()) a.coef.push_back(0.0);
    if (!pad_stored("xTy", MAT_FULL, true) || !pad_stored("VCE", MAT_SYM, false)) return est_clear(false);
    return 0;
}

// The constant's row and column of (X'PX)^-1 of a centred fit, rebuilt
// from the regressors' means as in the least-squares fit.
void constant_of_inverse(IvArrays& a, int k, const std::vector<double>& mns, double sum_w) {
    const int c = k - 1;
    NumLongSum t;
    for (int r = 0; r < c; ++r) {
        NumLongSum s;
        for (int j = 0; j < c; ++j)
            if (a.at(j, j) != 0.0) s.add(mns[j] / sum_w * a.at(r, j));
        a.at(c, r) = a.at(r, c) = -s.total();
        t.add(mns[r] / sum_w * a.at(r, c));
    }
    a.at(c, c) = 1.0 / sum_w - t.total();
}

// Without a constant where the columns make it up: the fit's sums read
// each column outside the combination about its true mean, the terms (and
// the residuals formed in them) about its mean as a double. One pass gives
// their distance, D = sum_p b~_p (true mean_p - shift_p), which the
// combination takes up (b~_c and b_c less absorb_c D: the residuals gain
// D), and the residual sum of squares at the moved coefficients: at a
// column far from zero D is of its mean's rounding times its slope, which
// the residuals' mean and the model test in these terms would keep. The
// kept variance is moved to the shifts by the same distances. 0 or the
// Break code.
int rss_in_fit_terms(const EstFit& est, FitUnits& u, double ybar, double* b, double* rss,
                     std::vector<double>* about_y) {
    const auto k = static_cast<size_t>(u.k);
    // The outcome about its mean, and the mean's share taken off the
    // combination's columns (they sum to one on every observation): an
    // outcome far from zero adds no rounding of its size to the residuals.
    std::vector<double> centre(k + 1, 0.0), bc(u.b);
    centre[0] = ybar;
    std::copy(u.shift.begin(), u.shift.end(), centre.begin() + 1);
    for (size_t c = 0; c < k; ++c) bc[c] -= ybar * u.absorb[c];
    std::vector<NumLongSum> dx(k);
    NumLongSum sw, se, see, sy;
    const int rc = reg_resid_pass(est, bc.data(), u.k, false, true, [&](const RegResidBlock& blk) {
        for (int t = 0; t < blk.run.count; ++t) {
            if (!blk.in[t]) continue;
            const double w = blk.w[t], e = blk.e[t];
            sw.add(w);
            sy.add(w * (blk.y[t] - ybar));
            se.add(w * e);
            see.add(w * e * e);
            for (size_t p = 0; p < k; ++p)
                if (u.shift[p] != 0.0) dx[p].add(w * (blk.x[p * REG_BLOCK + static_cast<size_t>(t)] - u.shift[p]));
        }
    }, centre.data());
    if (rc) return rc;
    const double n = sw.total();
    NumLongSum d;
    std::vector<double> delta(k, 0.0);
    for (size_t p = 0; p < k && n > 0; ++p)
        if (u.shift[p] != 0.0) {
            delta[p] = -(dx[p].total() / n);
            d.add(u.b[p] * -delta[p]);
        }
    const double D = d.total();
    // The kept variance was formed about the true means as well: moved to
    // the shifts, a prediction's row about them reads it with no rounding
    // of a mean in its terms.
    est_fit_units_move(delta.data(), u.intercept.data(), u.k, u.V.data(), u.k, u.absorb.data());
    for (size_t c = 0; c < k; ++c) {
        u.b[c] -= u.absorb[c] * D;
        b[c] -= u.absorb[c] * D;
    }
    // About y's mean as a double: the combination takes up that mean's
    // rounding (y's true mean less ybar) as well as D.
    if (about_y && about_y->size() == k && n > 0) {
        const double step = sy.total() / n - D;
        for (size_t c = 0; c < k; ++c) (*about_y)[c] += u.absorb[c] * step;
    } else if (about_y) {
        about_y->clear();
    }
    NumLongSum s;
    s.add(see.total());
    s.add(2 * D * se.total());
    s.add(D * D * n);
    *rss = s.total();
    return 0;
}

int post(const EstFit& est, RegressOptions* o, RobustRequest* robust, IvArrays& a, RegressResults& r) {
    const int k = s_layout.k;
    double* b = a.b.get();
    double* xty = a.vec.get();
    if (mat_read_contig("xTy", xty) || mat_load("VCE", a.m.get())) {
        est_clear(false);
        return 9772;
    }
    r.n_kept = k - reg_zero_diagonals(a.m.get(), k);
    if (!a.coef.empty())
        for (int i = 0; i < k; ++i) b[i] = a.coef[static_cast<size_t>(i)];
    else
        reg_solve_inverse(b, k, a.m.get(), xty);
    reg_counts(&r, o->dof, o->mse1, o->tsscons);
    // About the means (y's, then the regressors'), the residuals are formed
    // about them and their mean, summed from the data, gives the constant:
    // a column far from zero then adds no rounding of its size to them.
    std::vector<double> centre, centre_terms(static_cast<size_t>(k) + 1);
    if (r.centred) {
        std::vector<double> mns(static_cast<size_t>(s_layout.count));
        if (mat_read_contig("mns", mns.data())) {
            est_clear(false);
            return 9772;
        }
        NumLongSum s;
        s.add(r.sum_y / r.sum_w);
        centre.push_back(r.sum_y / r.sum_w);
        for (int i = 0; i < k - 1; ++i) {
            s.add(-(mns[i] / r.sum_w) * b[i]);
            centre.push_back(mns[i] / r.sum_w);
        }
        b[k - 1] = s.total();
        constant_of_inverse(a, k, mns, r.sum_w);
        if (!mat_store_sym("VCE", a.m.get(), 0, k - 1)) return est_clear(false);
    }
    // Without a constant where the columns make it up, the residuals are
    // formed in the fit's terms, each column about its shift.
    const bool in_terms = !r.centred && a.units.k > 0 && a.units.b.size() == static_cast<size_t>(a.units.k) &&
                          a.units.absorb.size() == a.units.b.size();
    const int rc = r.centred  ? reg_rss_refine(est, &r.rss, b, k, true, centre.data(), true, nullptr, 0,
                                               centre_terms.data())
                   : in_terms ? rss_in_fit_terms(est, a.units, r.sum_y / r.sum_w, b, &r.rss, &a.about_y)
                              : reg_rss_data(est, &r.rss, b, k, o->has_constant);
    if (rc) {
        est_clear(false);
        return rc;
    }
    if (r.rss < 0) r.rss = 0;
    r.tss = (o->tsscons || o->has_constant) && !r.centred ? r.syy - r.sum_y * r.sum_y / r.sum_w
                                                          : r.syy;
    r.mss = r.tss - r.rss;
    r.mse = reg_mse(r, o->mse1);
    r.r2 = r.f = MISSING;
    if (o->has_constant && r.tss > 0 && r.df_m > 0) {
        r.r2 = 1 - r.rss / r.tss;
        if (r.r2 < 0) r.r2 = MISSING;
        // The model F: b' inv(V) b with the constant taken about the mean of
        // y. About the means the constant is orthogonal to the slopes, so
        // that is the slopes' block alone: the constant less y's mean, which
        // loses its digits where a column lies far from zero, is not read.
        // hascons fitted without the system's constant: the same form on
        // the slopes, from the fit's terms.
        if (a.slopes_wald >= 0) {
            r.f = a.slopes_wald / (r.mse * r.df_m);
        } else {
            const int kw = r.centred ? k - 1 : k;
            if (int src = num_sweep_inv(a.m.get(), 0, kw - 1, -1)) return src;
            const double keep = b[k - 1];
            b[k - 1] -= r.sum_y / r.sum_w;
            NumLongSum w;
            for (int i = 0; i < kw; ++i) {
                w.add(a.at(i, i) * b[i] * b[i]);
                for (int j = 0; j < i; ++j) w.add(2 * a.at(i, j) * b[i] * b[j]);
            }
            b[k - 1] = keep;
            r.f = w.total() / (r.mse * r.df_m);
            mat_load("VCE", a.m.get());
        }
    }
    r.r2_a = !is_missing(r.r2) && r.df_r > 0 ? 1 - (1 - r.r2) * r.n_less_cons / r.df_r : MISSING;
    if (g_interp.break_flag) {
        est_clear(false);
        return 1;
    }
    if (!robust_wanted(robust)) mem_obj_free_named(ZZ, OBJ_EST);
    const bool own_terms = a.units.k == k || (a.pad_constant && a.units.k == k - 1);
    if (own_terms && est_fit_units_store(a.units)) return est_clear(false);
    if (own_terms && in_terms && a.about_y.size() == static_cast<size_t>(a.units.k) &&
        !est_regress_store_units_about_y(a.about_y, r.sum_y / r.sum_w))
        return est_clear(false);
    if (r.centred && reg_store_centre_coefs(b, k - 1, centre_terms.data())) return est_clear(false);
    // The slopes' variance is the inverse of these sums times the scale:
    // `test` reads them where V has lost digits along a near-dependent
    // direction.
    if (r.centred && a.sums_hi.size() == static_cast<size_t>(k - 1) * (k - 1) &&
        !est_regress_store_pair(EST_REGRESS_SUMS, k - 1, a.sums_hi.data(), a.sums_lo.data()))
        return est_clear(false);
    return reg_finish_post(est, robust, a.m.get(), b, k, r, true);
}

// Whether elements i and j name the same variable with the same operators.
bool same_element(int i, int j) {
    if (ts_base_var(i) != ts_base_var(j)) return false;
    const TsOps* a = ts_ops_of(i);
    const TsOps* b = ts_ops_of(j);
    const std::string ta = a ? ts_format_ops(a, false) : "";
    const std::string tb = b ? ts_format_ops(b, false) : "";
    return ta == tb;
}

}  // namespace

bool reg_iv_in_segment(int position, int segment) {
    const int s0 = g_parsed.groups[0], s1 = g_parsed.groups[1];
    const int first = segment == 0 ? 1 : s0;
    const int end = segment == 0 ? s0 : s1;
    for (int j = first; j < end; ++j)
        if (same_element(position, j)) return true;
    return false;
}

void reg_iv_swap(int i, int j) {
    std::swap(g_parsed.vars[i], g_parsed.vars[j]);
    std::swap(g_parsed.ops[i], g_parsed.ops[j]);
}

int reg_iv_prepare(bool has_constant) {
    if (g_parsed.ngroups != 1 || g_parsed.groups[0] <= 1) return err_report(ERR_SYNTAX);
    const int s0 = g_parsed.groups[0], s1 = g_parsed.groups[1];
    if (s1 - s0 < s0 - 1) return err_report(ERR_NOT_IDENTIFIED);
    // Endogenous regressors (not among the instruments) move to the front.
    int e = 0;
    for (int i = 1; i < s0; ++i)
        if (!reg_iv_in_segment(i, 1)) reg_iv_swap(i, ++e);
    // The excluded instruments (not among the regressors) follow them.
    int n = s0;
    for (int j = s0; j < s1; ++j)
        if (!reg_iv_in_segment(j, 0)) {
            if (j != n) {
                g_parsed.vars[n] = g_parsed.vars[j];
                g_parsed.ops[n] = g_parsed.ops[j];
            }
            ++n;
        }
    g_parsed.nvars = n;
    g_parsed.groups[1] = n;
    s_layout.e = e;
    s_layout.s0 = s0;
    s_layout.count = n;
    s_layout.k = s0 - 1 + (has_constant ? 1 : 0);
    s_layout.l = n - (e + 1) + (has_constant ? 1 : 0);
    return 0;
}

int reg_iv(EstFit* est, RegressOptions* o, RobustRequest* robust, bool* fit_failed) {
    *fit_failed = false;
    IvArrays a;
    a.ms = mat_matsize();
    const size_t n = static_cast<size_t>(a.ms);
    a.m.reset(new (std::nothrow) double[n * n]());
    a.vec.reset(new (std::nothrow) double[n]());
    a.b.reset(new (std::nothrow) double[n]());
    if (!a.m || !a.vec || !a.b) return ERR_WORK_ALLOC;
    RegressResults r{};
    const int rc = fit(est, o, robust, a, &r);
    if (a.pad_constant) {
        // The layout is the posted one again, whichever way the fit ended.
        if (int prc = pad_constant(a); prc && !rc) return prc;
    }
    if (rc) {
        *fit_failed = true;
        return rc;
    }
    return post(*est, o, robust, a, r);
}
