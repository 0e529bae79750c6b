// The Wald quadratic form of linear restrictions on coefficients whose variance is the inverse of sums held to twice a double's precision, taken from the sums.
#include "matrix/num_dd_wald.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "matrix/num_dd.h"

namespace {

// The inverse of the n x n row-major a in place, by Gauss-Jordan elimination
// with partial pivoting; false for a zero pivot.
bool invert(std::vector<double>& a, int n) {
    const auto N = static_cast<size_t>(n);
    std::vector<double> x(N * N, 0.0);
    for (size_t i = 0; i < N; ++i) x[i * N + i] = 1.0;
    for (size_t c = 0; c < N; ++c) {
        size_t p = c;
        for (size_t r = c + 1; r < N; ++r)
            if (std::fabs(a[r * N + c]) > std::fabs(a[p * N + c])) p = r;
        if (a[p * N + c] == 0.0) return false;
        for (size_t j = 0; j < N; ++j) {
            std::swap(a[c * N + j], a[p * N + j]);
            std::swap(x[c * N + j], x[p * N + j]);
        }
        const double piv = a[c * N + c];
        for (size_t j = 0; j < N; ++j) {
            a[c * N + j] /= piv;
            x[c * N + j] /= piv;
        }
        for (size_t r = 0; r < N; ++r) {
            const double f = a[r * N + c];
            if (r == c || f == 0.0) continue;
            for (size_t j = 0; j < N; ++j) {
                a[r * N + j] -= f * a[c * N + j];
                x[r * N + j] -= f * x[c * N + j];
            }
        }
    }
    a = std::move(x);
    return true;
}

// Takes from v its parts along the orthonormal rows of basis (two rounds,
// so it is orthogonal to them to rounding); the length of what is left.
double orthogonalise(const std::vector<std::vector<double>>& basis, std::vector<double>* v) {
    for (int round = 0; round < 2; ++round)
        for (const auto& b : basis) {
            double s = 0;
            for (size_t j = 0; j < v->size(); ++j) s += b[j] * (*v)[j];
            for (size_t j = 0; j < v->size(); ++j) (*v)[j] -= s * b[j];
        }
    double n2 = 0;
    for (double x : *v) n2 += x * x;
    return std::sqrt(n2);
}

// The unit rows that complete the nq rows to a basis of m coordinates: at
// each step the unit vector furthest from the span of those taken (the
// rows first), so P = [R; E] is as well conditioned as R allows.
std::vector<int> completion(const double* rows, int nq, int m) {
    const auto M = static_cast<size_t>(m);
    std::vector<std::vector<double>> basis;
    auto take = [&](std::vector<double> v) {
        const double n = orthogonalise(basis, &v);
        if (!(n > 0)) return;
        for (double& x : v) x /= n;
        basis.push_back(std::move(v));
    };
    for (int i = 0; i < nq; ++i) take(std::vector<double>(rows + static_cast<size_t>(i) * M, rows + (i + 1) * M));
    std::vector<int> units;
    std::vector<char> used(M, 0);
    while (basis.size() < M) {
        int best = -1;
        double best_n = 0;
        for (size_t j = 0; j < M; ++j) {
            if (used[j]) continue;
            std::vector<double> v(M, 0.0);
            v[j] = 1.0;
            const double n = orthogonalise(basis, &v);
            if (n > best_n) {
                best_n = n;
                best = static_cast<int>(j);
            }
        }
        if (best < 0) break;
        std::vector<double> e(M, 0.0);
        e[static_cast<size_t>(best)] = 1.0;
        take(std::move(e));
        used[static_cast<size_t>(best)] = 1;
        units.push_back(best);
    }
    return units;
}

// c + c_lo = a b (a = a_hi + a_lo n x l, b = b_hi + b_lo l x p, row-major;
// b_lo may be null), each element summed to twice a double's precision.
void dd_product(const double* a_hi, const double* a_lo, const double* b_hi, const double* b_lo, int n, int l, int p,
                double* c, double* c_lo) {
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < p; ++j) {
            double s = 0, e = 0;
            for (int t = 0; t < l; ++t) {
                const double ah = a_hi[static_cast<size_t>(i) * l + t], bh = b_hi[static_cast<size_t>(t) * p + j];
                num_dd_add_product(&s, &e, ah, bh);
                e += a_lo[static_cast<size_t>(i) * l + t] * bh;
                if (b_lo) e += ah * b_lo[static_cast<size_t>(t) * p + j];
            }
            const size_t ij = static_cast<size_t>(i) * p + j;
            c[ij] = s + e;
            c_lo[ij] = e - (c[ij] - s);
        }
}

// b + b_lo = pi' a pi for the pair a = a_hi + a_lo (m x m) and pi (m x m),
// each element summed to twice a double's precision.
void congruence(const std::vector<double>& pi, const double* a_hi, const double* a_lo, int m, std::vector<double>* b,
                std::vector<double>* b_lo) {
    const auto M = static_cast<size_t>(m);
    std::vector<double> pt(M * M), zero(M * M, 0.0), c(M * M), c_lo(M * M);
    for (size_t i = 0; i < M; ++i)
        for (size_t j = 0; j < M; ++j) pt[i * M + j] = pi[j * M + i];
    dd_product(a_hi, a_lo, pi.data(), nullptr, m, m, m, c.data(), c_lo.data());
    b->assign(M * M, 0.0);
    b_lo->assign(M * M, 0.0);
    dd_product(pt.data(), zero.data(), c.data(), c_lo.data(), m, m, m, b->data(), b_lo->data());
}

// The restrictions' terms of sums A = hi + lo (m x m) for the nq rows R:
// with P = [R; E], B = P^-T A P^-1, the complement S of B's E block (nq x
// nq) and H = [I, -B_RE B_EE^-1] (nq x m), each as a pair, and P^-1. Then
// (R A^-1 R')^-1 = S, and the rows of P A^-1 are S^-1 H.
struct Reduced {
    int nq = 0, m = 0;
    std::vector<double> pi, s_hi, s_lo, h_hi, h_lo;
};

bool reduce(const double* hi, const double* lo, int m, const double* rows, int nq, Reduced* out) {
    const auto M = static_cast<size_t>(m);
    const std::vector<int> units = completion(rows, nq, m);
    if (nq + static_cast<int>(units.size()) != m) return false;
    // P = [R; E] and its inverse.
    std::vector<double>& pi = out->pi;
    pi.assign(M * M, 0.0);
    for (size_t i = 0; i < static_cast<size_t>(nq); ++i)
        for (size_t j = 0; j < M; ++j) pi[i * M + j] = rows[i * M + j];
    for (size_t u = 0; u < units.size(); ++u) pi[(nq + u) * M + static_cast<size_t>(units[u])] = 1.0;
    if (!invert(pi, m)) return false;
    std::vector<double> b, b_lo;
    congruence(pi, hi, lo, m, &b, &b_lo);
    // S = B_RR - B_RE B_EE^-1 B_ER, B_EE^-1 refined to a pair.
    const int t = m - nq;
    const auto Q = static_cast<size_t>(nq), T = static_cast<size_t>(t);
    auto block = [&](const std::vector<double>& src, size_t r0, size_t nr, size_t c0, size_t nc) {
        std::vector<double> o(nr * nc);
        for (size_t i = 0; i < nr; ++i)
            for (size_t j = 0; j < nc; ++j) o[i * nc + j] = src[(r0 + i) * M + c0 + j];
        return o;
    };
    out->nq = nq;
    out->m = m;
    out->s_hi = block(b, 0, Q, 0, Q);
    out->s_lo = block(b_lo, 0, Q, 0, Q);
    out->h_hi.assign(Q * M, 0.0);
    out->h_lo.assign(Q * M, 0.0);
    for (size_t i = 0; i < Q; ++i) out->h_hi[i * M + i] = 1.0;
    if (t == 0) return true;
    const std::vector<double> ee = block(b, Q, T, Q, T), ee_lo = block(b_lo, Q, T, Q, T);
    std::vector<double> x = ee, x_lo(T * T, 0.0);
    if (!invert(x, t)) return false;
    // A nearly singular E block: its inverse's pair, held to cond times the
    // square of the unit roundoff of its largest elements, would leave that
    // much in a complement that is small beside them.
    for (size_t j = 0; j < T; ++j)
        if (ee[j * T + j] * x[j * T + j] > NUM_DD_PRECISE_ABOVE) return false;
    num_dd_refine_inverse(ee.data(), ee_lo.data(), t, x.data(), x_lo.data());
    const std::vector<double> er = block(b, Q, T, 0, Q), er_lo = block(b_lo, Q, T, 0, Q);
    const std::vector<double> re = block(b, 0, Q, Q, T), re_lo = block(b_lo, 0, Q, Q, T);
    std::vector<double> y(T * Q), y_lo(T * Q), r(Q * Q), r_lo(Q * Q);
    dd_product(x.data(), x_lo.data(), er.data(), er_lo.data(), t, t, nq, y.data(), y_lo.data());
    dd_product(re.data(), re_lo.data(), y.data(), y_lo.data(), nq, t, nq, r.data(), r_lo.data());
    for (size_t i = 0; i < Q * Q; ++i) {
        double s = out->s_hi[i], e = out->s_lo[i];
        num_dd_add_product(&s, &e, -r[i], 1.0);
        e -= r_lo[i];
        out->s_hi[i] = s + e;
        out->s_lo[i] = e - (out->s_hi[i] - s);
    }
    // H's E columns: -(B_EE^-1 B_ER)'.
    for (size_t i = 0; i < Q; ++i)
        for (size_t j = 0; j < T; ++j) {
            out->h_hi[i * M + Q + j] = -y[j * Q + i];
            out->h_lo[i * M + Q + j] = -y_lo[j * Q + i];
        }
    return true;
}

// u' x u for u = u_hi + u_lo and x = x_hi + x_lo (n x n), to twice a
// double's precision (the product of the two low parts left out).
double dd_form(const std::vector<double>& u_hi, const std::vector<double>& u_lo, const std::vector<double>& x_hi,
               const std::vector<double>& x_lo) {
    const size_t n = u_hi.size();
    double s = 0, e = 0;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            const double p = u_hi[i] * u_hi[j];
            const double x = x_hi[i * n + j];
            num_dd_add_product(&s, &e, p, x);
            e += std::fma(u_hi[i], u_hi[j], -p) * x + p * x_lo[i * n + j] + (u_lo[i] * u_hi[j] + u_hi[i] * u_lo[j]) * x;
        }
    return s + e;
}

// u' K^-1 u for the pair K = k_hi + k_lo (n x n) and u = u_hi + u_lo: z
// solves K z = u from x, the inverse of k_hi in doubles, refined on the
// residual formed to twice a double's precision until the step no longer
// moves the pair z (each step gains what cond(K) leaves of the unit
// roundoff: at 1e12 four digits), then u' z to that precision.
double solved_form(const std::vector<double>& k_hi, const std::vector<double>& k_lo, const std::vector<double>& x,
                   const std::vector<double>& u_hi, const std::vector<double>& u_lo) {
    const size_t n = u_hi.size();
    std::vector<double> z(n, 0.0), z_lo(n, 0.0), r(n);
    constexpr int MAX_STEPS = 40;
    for (int step = 0; step < MAX_STEPS; ++step) {
        for (size_t i = 0; i < n; ++i) {
            double s = u_hi[i], e = u_lo[i];
            for (size_t j = 0; j < n; ++j) {
                num_dd_add_product(&s, &e, -k_hi[i * n + j], z[j]);
                e -= k_lo[i * n + j] * z[j] + k_hi[i * n + j] * z_lo[j];
            }
            r[i] = s + e;
        }
        bool moved = false;
        for (size_t i = 0; i < n; ++i) {
            double c = 0;
            for (size_t j = 0; j < n; ++j) c += x[i * n + j] * r[j];
            const double a = z[i], b = c + z_lo[i];
            const double t = a + b, bb = t - a;
            z_lo[i] = (a - (t - bb)) + (b - bb);
            z[i] = t;
            if (std::fabs(c) > 0x1p-104 * std::fabs(t)) moved = true;
        }
        if (!moved) break;
    }
    double s = 0, e = 0;
    for (size_t i = 0; i < n; ++i) {
        num_dd_add_product(&s, &e, u_hi[i], z[i]);
        e += u_lo[i] * z[i] + u_hi[i] * z_lo[i];
    }
    return s + e;
}

}  // namespace

bool num_dd_wald_form(const double* hi, const double* lo, int m, const double* rows, int nq, const double* d,
                      double* form) {
    Reduced red;
    if (!reduce(hi, lo, m, rows, nq, &red)) return false;
    const std::vector<double> dv(d, d + nq), zero(static_cast<size_t>(nq), 0.0);
    *form = dd_form(dv, zero, red.s_hi, red.s_lo);
    return true;
}

bool num_dd_sandwich_wald_form(const double* hi, const double* lo, const double* meat_hi, const double* meat_lo,
                               int m, const double* rows, int nq, const double* d, double* form) {
    Reduced red;
    if (!reduce(hi, lo, m, rows, nq, &red)) return false;
    const auto Q = static_cast<size_t>(nq);
    // K = H (P^-T M P^-1) H'.
    std::vector<double> mt, mt_lo, hm(Q * static_cast<size_t>(m)), hm_lo(hm.size()), k(Q * Q), k_lo(Q * Q);
    congruence(red.pi, meat_hi, meat_lo, m, &mt, &mt_lo);
    dd_product(red.h_hi.data(), red.h_lo.data(), mt.data(), mt_lo.data(), nq, m, m, hm.data(), hm_lo.data());
    std::vector<double> ht(hm.size()), ht_lo(hm.size());
    for (size_t i = 0; i < Q; ++i)
        for (size_t j = 0; j < static_cast<size_t>(m); ++j) {
            ht[j * Q + i] = red.h_hi[i * static_cast<size_t>(m) + j];
            ht_lo[j * Q + i] = red.h_lo[i * static_cast<size_t>(m) + j];
        }
    dd_product(hm.data(), hm_lo.data(), ht.data(), ht_lo.data(), nq, m, nq, k.data(), k_lo.data());
    for (size_t i = 0; i < Q; ++i)
        for (size_t j = 0; j < i; ++j) {
            k[i * Q + j] = k[j * Q + i];
            k_lo[i * Q + j] = k_lo[j * Q + i];
        }
    // u = S d, then u' K^-1 u with K^-1 refined to a pair.
    std::vector<double> u(Q), u_lo(Q);
    const std::vector<double> dv(d, d + nq);
    dd_product(red.s_hi.data(), red.s_lo.data(), dv.data(), nullptr, nq, nq, 1, u.data(), u_lo.data());
    std::vector<double> x = k;
    if (!invert(x, nq)) return false;
    *form = solved_form(k, k_lo, x, u, u_lo);
    return true;
}
