// The inverse and sandwich of sums held to about twice a double's precision.
#include "matrix/num_dd.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// Two steps take an inverse off by cond(B) x the unit roundoff, up to about
// 1e-4, to the roundoff.
constexpr int REFINE_STEPS = 2;

template <bool Fused>
[[gnu::always_inline]] inline void add_outer(double* __restrict hi, double* __restrict lo, const double* x,
                                             const double* y, const double* ey, int k) {
    // Whole rows, the upper triangle's elements too: rows of k run in full
    // vectors where the triangle's shorter ones would not.
    for (int j = 0; j < k; ++j) {
        double* __restrict h = hi + static_cast<size_t>(j) * k;
        double* __restrict o = lo + static_cast<size_t>(j) * k;
        const double b = y[j], e = ey[j];
        for (int l = 0; l < k; ++l) {
            const double a = x[l];
            const double p = a * b;
            const double pe = Fused ? __builtin_fma(a, b, -p) : num_dd_product_error(a, b, p);
            const double s = h[l] + p;
            const double bb = s - h[l];
            o[l] += ((h[l] - (s - bb)) + (p - bb)) + (pe + a * e);
            h[l] = s;
        }
    }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
[[gnu::target("fma")]] void add_outer_fused(double* hi, double* lo, const double* x, const double* y, const double* ey,
                                            int k) {
    add_outer<true>(hi, lo, x, y, ey, k);
}
#endif

}  // namespace

void num_dd_add_outer(double* hi, double* lo, const double* x, const double* y, const double* ey, int k) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool fused = __builtin_cpu_supports("fma");
    if (fused) return add_outer_fused(hi, lo, x, y, ey, k);
#endif
    add_outer<false>(hi, lo, x, y, ey, k);
}

void num_dd_refine_inverse(const double* hi, const double* lo, int k, double* x, double* x_lo) {
    const auto kk = static_cast<size_t>(k) * k;
    auto at = [k](size_t i, size_t j) { return i * static_cast<size_t>(k) + j; };
    std::vector<int> kept;
    for (int j = 0; j < k; ++j)
        if (x[at(j, j)] != 0) kept.push_back(j);
    std::vector<double> r(kk, 0.0), step(kk, 0.0), zero;
    if (!x_lo) zero.assign(kk, 0.0);
    double* xl = x_lo ? x_lo : zero.data();
    std::fill(xl, xl + kk, 0.0);
    const int steps = x_lo ? REFINE_STEPS + 1 : REFINE_STEPS;
    for (int pass = 0; pass < steps; ++pass) {
        // r = I - B x on the kept positions.
        for (int i : kept)
            for (int j : kept) {
                double s = i == j ? 1.0 : 0.0, e = 0;
                for (int l : kept) {
                    num_dd_add_product(&s, &e, -hi[at(i, l)], x[at(l, j)]);
                    e -= lo[at(i, l)] * x[at(l, j)] + hi[at(i, l)] * xl[at(l, j)];
                }
                r[at(i, j)] = s + e;
            }
        for (int i : kept)
            for (int j : kept) {
                double s = 0;
                for (int l : kept) s += x[at(i, l)] * r[at(l, j)];
                step[at(i, j)] = s;
            }
        for (int i : kept)
            for (int j : kept) {
                if (!x_lo) {
                    x[at(i, j)] += step[at(i, j)];
                    continue;
                }
                // x + x_lo + step, renormalised so x holds the rounded sum.
                const double a = x[at(i, j)], b = step[at(i, j)] + xl[at(i, j)];
                const double t = a + b, bb = t - a;
                xl[at(i, j)] = (a - (t - bb)) + (b - bb);
                x[at(i, j)] = t;
            }
        for (int i : kept)
            for (int j : kept)
                if (j < i) {
                    // Kept as a pair, the upper triangle is copied: an
                    // average would round away the low parts' digits.
                    if (x_lo) {
                        x[at(i, j)] = x[at(j, i)];
                        xl[at(i, j)] = xl[at(j, i)];
                    } else {
                        x[at(i, j)] = x[at(j, i)] = 0.5 * (x[at(i, j)] + x[at(j, i)]);
                    }
                }
    }
}

void num_dd_sandwich(const double* x, const double* hi, const double* lo, int k, double* v, double* v_lo) {
    const auto kk = static_cast<size_t>(k) * k;
    auto at = [k](size_t i, size_t j) { return i * static_cast<size_t>(k) + j; };
    // p = M x, kept as its high and low parts.
    std::vector<double> ph(kk), pl(kk);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            double s = 0, e = 0;
            for (int l = 0; l < k; ++l) {
                num_dd_add_product(&s, &e, hi[at(i, l)], x[at(l, j)]);
                e += lo[at(i, l)] * x[at(l, j)];
            }
            ph[at(i, j)] = s;
            pl[at(i, j)] = e;
        }
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            double s = 0, e = 0;
            for (int l = 0; l < k; ++l) {
                num_dd_add_product(&s, &e, x[at(i, l)], ph[at(l, j)]);
                e += x[at(i, l)] * pl[at(l, j)];
            }
            v[at(i, j)] = s + e;
            if (v_lo) v_lo[at(i, j)] = e - (v[at(i, j)] - s);
        }
}
