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

}  // namespace

bool num_dd_wald_form(const double* hi, const double* lo, int m, const double* rows, int nq, const double* d,
                      double* form) {
    const auto M = static_cast<size_t>(m);
    const std::vector<int> units = completion(rows, nq, m);
    if (nq + static_cast<int>(units.size()) != m) return false;
    // P = [R; E] and its inverse.
    std::vector<double> pi(M * M, 0.0);
    for (size_t i = 0; i < static_cast<size_t>(nq); ++i)
        for (size_t j = 0; j < M; ++j) pi[i * M + j] = rows[i * M + j];
    for (size_t u = 0; u < units.size(); ++u) pi[(nq + u) * M + static_cast<size_t>(units[u])] = 1.0;
    if (!invert(pi, m)) return false;
    // B = P^-T A P^-1: C = A P^-1 as a pair, then P^-T C.
    std::vector<double> pt(M * M), zero(M * M, 0.0), c(M * M), c_lo(M * M), b(M * M), b_lo(M * M);
    for (size_t i = 0; i < M; ++i)
        for (size_t j = 0; j < M; ++j) pt[i * M + j] = pi[j * M + i];
    dd_product(hi, lo, pi.data(), nullptr, m, m, m, c.data(), c_lo.data());
    dd_product(pt.data(), zero.data(), c.data(), c_lo.data(), m, m, m, b.data(), b_lo.data());
    // S = B_RR - B_RE B_EE^-1 B_ER, B_EE^-1 refined to a pair.
    const int t = m - nq;
    const auto Q = static_cast<size_t>(nq), T = static_cast<size_t>(t);
    auto block = [&](const std::vector<double>& src, size_t r0, size_t nr, size_t c0, size_t nc) {
        std::vector<double> out(nr * nc);
        for (size_t i = 0; i < nr; ++i)
            for (size_t j = 0; j < nc; ++j) out[i * nc + j] = src[(r0 + i) * M + c0 + j];
        return out;
    };
    std::vector<double> s_hi = block(b, 0, Q, 0, Q), s_lo = block(b_lo, 0, Q, 0, Q);
    if (t > 0) {
        const std::vector<double> ee = block(b, Q, T, Q, T), ee_lo = block(b_lo, Q, T, Q, T);
        std::vector<double> x = ee, x_lo(T * T, 0.0);
        if (!invert(x, t)) return false;
        // A nearly singular E block: its inverse's pair, held to cond times
        // the square of the unit roundoff of its largest elements, would
        // leave that much in a complement that is small beside them.
        for (size_t j = 0; j < T; ++j)
            if (ee[j * T + j] * x[j * T + j] > NUM_DD_PRECISE_ABOVE) return false;
        num_dd_refine_inverse(ee.data(), ee_lo.data(), t, x.data(), x_lo.data());
        const std::vector<double> er = block(b, Q, T, 0, Q), er_lo = block(b_lo, Q, T, 0, Q);
        const std::vector<double> re = block(b, 0, Q, Q, T), re_lo = block(b_lo, 0, Q, Q, T);
        std::vector<double> y(T * Q), y_lo(T * Q), r(Q * Q), r_lo(Q * Q);
        dd_product(x.data(), x_lo.data(), er.data(), er_lo.data(), t, t, nq, y.data(), y_lo.data());
        dd_product(re.data(), re_lo.data(), y.data(), y_lo.data(), nq, t, nq, r.data(), r_lo.data());
        for (size_t i = 0; i < Q * Q; ++i) {
            double s = s_hi[i], e = s_lo[i];
            num_dd_add_product(&s, &e, -r[i], 1.0);
            e -= r_lo[i];
            s_hi[i] = s + e;
            s_lo[i] = e - (s_hi[i] - s);
        }
    }
    double s = 0, e = 0;
    for (size_t i = 0; i < Q; ++i)
        for (size_t j = 0; j < Q; ++j) {
            const double p = d[i] * d[j];
            num_dd_add_product(&s, &e, p, s_hi[i * Q + j]);
            e += std::fma(d[i], d[j], -p) * s_hi[i * Q + j] + p * s_lo[i * Q + j];
        }
    *form = s + e;
    return true;
}
