// The bread's factor in which the robust engine sums its meat, and the meat about the shifts recovered from it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "estimation/est_rbst.h"
#include "matrix/num_dd.h"

namespace {

// The bread about the shifts is formed from the posted one only while the
// terms it sums are at most this many times its size (four digits left).
constexpr double MAX_CANCEL = 1e-4 / 2.220446049250313e-16;

// The shifts' map applied to D's rows with the shifts negated: the
// inverse of the map est_rbst_centre_bread applies (D becomes (U')^-1 D),
// since no position that takes up a shift is itself shifted.
void uncentre_rows(const RobustMultiRequest& r, double* D) {
    RobustMultiRequest neg;
    neg.k = r.k;
    neg.eq_ranges = r.eq_ranges;
    neg.centring = r.centring;
    neg.shift = r.shift;
    for (double& s : neg.shift) s = -s;
    est_rbst_centre_bread(neg, D);
}

// The same map with every shift, sign and share taken at its size, on
// |D|: the bound on the terms each element of U' D U sums.
void centre_bound(const RobustMultiRequest& r, double* D) {
    RobustMultiRequest abs;
    abs.k = r.k;
    abs.eq_ranges = r.eq_ranges;
    abs.centring = r.centring;
    for (RobustCentring& c : abs.centring) {
        c.sign = 1;
        for (double& a : c.absorb) a = std::fabs(a);
    }
    abs.shift = r.shift;
    for (double& s : abs.shift) s = std::fabs(s);
    est_rbst_centre_bread(abs, D);
}

// The Cholesky factor (lower, row-major) of the bread held as a pair b +
// lo, on the kept positions: each pivot and element summed to twice a
// double's precision from the elements of L already rounded, so the
// rounded factor keeps the small pivots of a nearly collinear bread (its
// Schur complements), which a factor of the high parts alone holds only to
// 1/(1-R^2) times the unit roundoff. False when a pivot is not positive.
bool cholesky_pair(const std::vector<double>& b, const std::vector<double>& lo,
                   const std::vector<unsigned char>& kept, int k, std::vector<double>* Lp) {
    std::vector<double>& L = *Lp;
    std::vector<double> Ll(L.size(), 0.0);
    const auto at = [k](size_t i, size_t j) { return i * static_cast<size_t>(k) + j; };
    // Less the products of the factor's pairs in row i and row j before column j.
    auto less_rows = [&](int i, int j, double* s, double* se) {
        for (int l = 0; l < j; ++l) {
            num_dd_add_product(s, se, -L[at(i, l)], L[at(j, l)]);
            *se -= L[at(i, l)] * Ll[at(j, l)] + Ll[at(i, l)] * L[at(j, l)];
        }
    };
    // The factor is kept as a pair until every element is formed, then
    // rounded: the rounded factor's own Schur complements are those of the
    // bread, to the pair's precision.
    for (int j = 0; j < k; ++j) {
        if (!kept[static_cast<size_t>(j)]) continue;
        double d = b[at(j, j)], de = lo[at(j, j)];
        less_rows(j, j, &d, &de);
        const double dd = d + de;
        if (!(dd > 0) || !std::isfinite(dd)) return false;
        const double ph = std::sqrt(dd);
        const double pl = (std::fma(-ph, ph, d) + de) / (2 * ph);
        L[at(j, j)] = ph;
        Ll[at(j, j)] = pl;
        for (int i = j + 1; i < k; ++i) {
            if (!kept[static_cast<size_t>(i)]) continue;
            double s = 0.5 * (b[at(i, j)] + b[at(j, i)]), se = 0.5 * (lo[at(i, j)] + lo[at(j, i)]);
            less_rows(i, j, &s, &se);
            // (s + se) / (ph + pl), the division's remainder taken in.
            const double t = s / ph;
            const double tl = (std::fma(-t, ph, s) + se - t * pl) / ph;
            L[at(i, j)] = t + tl;
            Ll[at(i, j)] = tl - (L[at(i, j)] - t);
        }
    }
    return true;
}

void transpose(std::vector<double>& a, int k) {
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < i; ++j) std::swap(a[static_cast<size_t>(i) * k + j], a[static_cast<size_t>(j) * k + i]);
}

}  // namespace

bool est_rbst_factor(const RobustMultiRequest& r, const double* D, RobustFactor* f) {
    *f = RobustFactor{};
    const int k = r.k;
    const auto kk = static_cast<size_t>(k) * k;
    auto at = [k](std::vector<double>& a, int i, int j) -> double& { return a[static_cast<size_t>(i) * k + j]; };
    // The bread about the shifts, U' D U: the map on the rows, then on the
    // columns.
    std::vector<double> b(kk), q(D, D + kk), bound(kk), b_lo(kk, 0.0);
    est_rbst_centre_bread(r, q.data());
    const bool own = r.bread_at && r.bread_at(r, b.data(), b_lo.data());
    const bool pair = own && std::any_of(b_lo.begin(), b_lo.end(), [](double v) { return v != 0.0; });
    if (!own) {
        b = q;
        transpose(b, k);
        est_rbst_centre_bread(r, b.data());
        // Where the shifts are large beside the spread (a covariate far
        // from zero), the posted bread holds too few digits to give the
        // bread about them; the meat is then summed as it stands.
        for (size_t i = 0; i < kk; ++i) bound[i] = std::fabs(D[i]);
        centre_bound(r, bound.data());
        transpose(bound, k);
        centre_bound(r, bound.data());
    }
    // A dropped coefficient has no variance in the posted bread; every
    // other one needs a positive one about the shifts.
    std::vector<unsigned char> kept(static_cast<size_t>(k));
    for (int j = 0; j < k; ++j) {
        kept[static_cast<size_t>(j)] = D[static_cast<size_t>(j) * k + j] != 0;
        if (kept[static_cast<size_t>(j)] && !(at(b, j, j) > 0 && (own || at(bound, j, j) <= MAX_CANCEL * at(b, j, j))))
            return false;
    }
    // Cholesky on the positions with a variance; a dropped coefficient's
    // row and column stay zero.
    std::vector<double> L(kk, 0.0);
    if (pair) {
        if (!cholesky_pair(b, b_lo, kept, k, &L)) return false;
    }
    for (int j = 0; j < k && !pair; ++j) {
        if (!kept[static_cast<size_t>(j)]) continue;
        double d = at(b, j, j);
        for (int l = 0; l < j; ++l) d -= at(L, j, l) * at(L, j, l);
        if (!(d > 0) || !std::isfinite(d)) return false;
        const double piv = std::sqrt(d);
        at(L, j, j) = piv;
        for (int i = j + 1; i < k; ++i) {
            if (!kept[static_cast<size_t>(i)]) continue;
            double s = 0.5 * (at(b, i, j) + at(b, j, i));
            for (int l = 0; l < j; ++l) s -= at(L, i, l) * at(L, j, l);
            at(L, i, j) = s / piv;
        }
    }
    // L^-1 by forward substitution over the same positions.
    std::vector<double> inv(kk, 0.0);
    for (int j = 0; j < k; ++j) {
        if (at(L, j, j) == 0) continue;
        at(inv, j, j) = 1 / at(L, j, j);
        for (int i = j + 1; i < k; ++i) {
            if (at(L, i, i) == 0) continue;
            double s = 0;
            for (int l = j; l < i; ++l) s += at(L, i, l) * at(inv, l, j);
            at(inv, i, j) = -s / at(L, i, i);
        }
    }
    // back = L' U^-1. From the fit's own bread it is formed so, and the
    // slopes' columns are L''s as they stand; from the posted bread it is
    // L^-1 Q, so the sandwich is that bread's whatever digits L lost.
    if (own) {
        f->back = L;
        uncentre_rows(r, f->back.data());
        transpose(f->back, k);
    }
    transpose(L, k);
    f->lt = std::move(L);
    f->inv = std::move(inv);
    if (!own) {
        f->back.assign(kk, 0.0);
        est_rbst_factor_solve(*f, q.data(), f->back.data(), k);
    }
    return true;
}

void est_rbst_factor_solve(const RobustFactor& f, const double* Q, double* F, int k) {
    // L[i][l] = L'[l][i]
    const double* lt = f.lt.data();
    for (int col = 0; col < k; ++col)
        for (int i = 0; i < k; ++i) {
            const double piv = lt[static_cast<size_t>(i) * k + i];
            if (piv == 0) {
                F[static_cast<size_t>(i) * k + col] = 0;
                continue;
            }
            double s = Q[static_cast<size_t>(i) * k + col];
            for (int l = 0; l < i; ++l) s -= lt[static_cast<size_t>(l) * k + i] * F[static_cast<size_t>(l) * k + col];
            F[static_cast<size_t>(i) * k + col] = s / piv;
        }
}

void est_rbst_factor_unfold(const RobustFactor& f, double* meat, int k, int stride) {
    const auto kk = static_cast<size_t>(k) * k;
    std::vector<double> work(kk), out(kk);
    est_rbst_sandwich(f.inv.data(), meat, k, stride, work.data(), out.data(), k);
    for (int a = 0; a < k; ++a)
        for (int b = 0; b <= a; ++b) meat[static_cast<size_t>(a) * stride + b] = out[static_cast<size_t>(a) * k + b];
}
