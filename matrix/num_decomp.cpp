// Decompositions of work arrays: symmetric eigen, singular values, LU and Cholesky.
#include "matrix/num_decomp.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/interp_state.h"
#include "engine/messages.h"
#include "matrix/mat_store.h"

namespace {

// Iterations allowed for one eigenvalue or singular value.
constexpr int MAX_ITERATIONS = 30;

// The positive-definiteness threshold of the Cholesky factor, per unit of
// the diagonal and of the column number: the double with bits 3CA0F5C28F93B3CA.
const double CHOLESKY_EPS = std::bit_cast<double>(uint64_t{0x3CA0F5C28F93B3CAULL});

}  // namespace

double num_fabs(double x) { return x < 0 ? -x : x; }

double num_sign(double a, double b) { return b >= 0 ? num_fabs(a) : -num_fabs(a); }

// Moler and Morrison: sqrt(a^2 + b^2) without squaring either.
double num_pythag(double a, double b) {
    double p = std::max(num_fabs(a), num_fabs(b));
    double q = std::min(num_fabs(a), num_fabs(b));
    if (p == 0) return 0;
    // An infinity or a NaN would keep the iteration below from settling.
    if (!std::isfinite(a) || !std::isfinite(b)) return std::isnan(a) || std::isnan(b) ? a + b : HUGE_VAL;
    double r = (q / p) * (q / p);
    for (;;) {
        double t = 4.0 + r;
        if (t == 4.0) return p;
        double s = r / t;
        double u = 1.0 + 2.0 * s;
        p = u * p;
        r = (s / u) * (s / u) * r;
    }
}

void num_tridiag_householder(int n, double* a, double* d, double* e, int stride) {
    auto A = [a, stride](int i, int j) -> double& { return a[static_cast<int64_t>(i) * stride + j]; };
    for (int i = n - 1; i > 0; --i) {
        const int l = i - 1;
        double h = 0.0, scale = 0.0;
        if (l > 0) {
            for (int k = 0; k <= l; ++k) scale += num_fabs(A(i, k));
            if (scale == 0.0) {
                e[i] = A(i, l);
            } else {
                for (int k = 0; k <= l; ++k) {
                    A(i, k) /= scale;
                    h += A(i, k) * A(i, k);
                }
                double f = A(i, l);
                double g = -num_sign(std::sqrt(h), f);
                e[i] = scale * g;
                h -= f * g;
                A(i, l) = f - g;
                f = 0.0;
                for (int j = 0; j <= l; ++j) {
                    A(j, i) = A(i, j) / h;
                    g = 0.0;
                    for (int k = 0; k <= j; ++k) g += A(j, k) * A(i, k);
                    for (int k = j + 1; k <= l; ++k) g += A(k, j) * A(i, k);
                    e[j] = g / h;
                    f += e[j] * A(i, j);
                }
                const double hh = f / (h + h);
                for (int j = 0; j <= l; ++j) {
                    f = A(i, j);
                    e[j] = g = e[j] - hh * f;
                    for (int k = 0; k <= j; ++k) A(j, k) -= (f * e[k] + g * A(i, k));
                }
            }
        } else {
            e[i] = A(i, l);
        }
        d[i] = h;
    }
    d[0] = 0.0;
    e[0] = 0.0;
    std::vector<double> g(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int l = i - 1;
        if (d[i] != 0.0) {
            // g[j] = sum_k A(i,k) A(k,j), then column j less g[j] times column i:
            // row by row so that the array is walked along its rows.
            for (int j = 0; j <= l; ++j) g[j] = 0.0;
            for (int k = 0; k <= l; ++k) {
                const double aik = A(i, k);
                const double* rk = &A(k, 0);
                for (int j = 0; j <= l; ++j) g[j] += aik * rk[j];
            }
            for (int k = 0; k <= l; ++k) {
                const double aki = A(k, i);
                double* rk = &A(k, 0);
                for (int j = 0; j <= l; ++j) rk[j] -= g[j] * aki;
            }
        }
        d[i] = A(i, i);
        A(i, i) = 1.0;
        for (int j = 0; j <= l; ++j) A(j, i) = A(i, j) = 0.0;
    }
}

int num_tridiag_ql(int n, double* d, double* e, double* z, int stride) {
    auto Z = [z, stride](int i, int j) -> double& { return z[static_cast<int64_t>(i) * stride + j]; };
    for (int i = 1; i < n; ++i) e[i - 1] = e[i];
    e[n - 1] = 0.0;
    double f = 0.0, tst1 = 0.0;
    for (int l = 0; l < n; ++l) {
        tst1 = std::max(tst1, num_fabs(d[l]) + num_fabs(e[l]));
        int m = l;
        while (m < n - 1 && tst1 + num_fabs(e[m]) != tst1) ++m;
        if (m > l) {
            int iter = 0;
            do {
                if (++iter > MAX_ITERATIONS) return 1;
                double g = d[l];
                double p = (d[l + 1] - g) / (2.0 * e[l]);
                double r = num_pythag(p, 1.0);
                d[l] = e[l] / (p + num_sign(r, p));
                d[l + 1] = e[l] * (p + num_sign(r, p));
                const double dl1 = d[l + 1];
                double h = g - d[l];
                for (int i = l + 2; i < n; ++i) d[i] -= h;
                f += h;
                p = d[m];
                double c = 1.0, c2 = c, c3 = c, s = 0.0, s2 = 0.0;
                const double el1 = e[l + 1];
                for (int i = m - 1; i >= l; --i) {
                    c3 = c2;
                    c2 = c;
                    s2 = s;
                    g = c * e[i];
                    h = c * p;
                    r = num_pythag(p, e[i]);
                    e[i + 1] = s * r;
                    s = e[i] / r;
                    c = p / r;
                    p = c * d[i] - s * g;
                    d[i + 1] = h + s * (c * g + s * d[i]);
                    for (int k = 0; k < n; ++k) {
                        h = Z(k, i + 1);
                        Z(k, i + 1) = s * Z(k, i) + c * h;
                        Z(k, i) = c * Z(k, i) - s * h;
                    }
                }
                p = -s * s2 * c3 * el1 * e[l] / dl1;
                e[l] = s * p;
                d[l] = c * p;
            } while (tst1 + num_fabs(e[l]) > tst1);
        }
        d[l] = d[l] + f;
        e[l] = 0.0;
    }
    // Descending order by selection, each column of z moving with its value.
    for (int i = 0; i < n - 1; ++i) {
        int k = i;
        for (int j = i + 1; j < n; ++j)
            if (d[j] > d[k]) k = j;
        if (k == i) continue;
        std::swap(d[i], d[k]);
        for (int r = 0; r < n; ++r) std::swap(Z(r, i), Z(r, k));
    }
    // Each eigenvector with a negative element sum changes sign.
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int r = 0; r < n; ++r) sum += Z(r, j);
        if (sum < 0.0)
            for (int r = 0; r < n; ++r) Z(r, j) = -Z(r, j);
    }
    return 0;
}

int num_symeigen(int n, double* a, double* d) {
    const int ms = mat_matsize();
    std::unique_ptr<double[]> e(new (std::nothrow) double[ms > n ? ms : (n > 0 ? n : 1)]);
    if (!e) return ERR_WORK_ALLOC;
    if (n <= 0) return 0;
    // A matrix holding an infinity or a NaN has no decomposition to find.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (!std::isfinite(a[static_cast<int64_t>(i) * ms + j])) return 1;
    num_tridiag_householder(n, a, d, e.get(), ms);
    return num_tridiag_ql(n, d, e.get(), a, ms);
}

namespace {

// One singular value decomposition in progress: the arrays behind 1-based
// accessors, which keep the classic formulation, the superdiagonal of the
// bidiagonal form and the norm against which an element counts as zero.
struct SvdWork {
    int m;
    int n;
    double* u;   // m x n: A on entry, U on return
    double* w;   // the n singular values
    double* v;   // n x n: V
    std::vector<double> super;   // the superdiagonal, 1-based
    double anorm = 0.0;

    double& a(int i, int j) { return u[static_cast<int64_t>(i - 1) * n + (j - 1)]; }
    double& V(int i, int j) { return v[static_cast<int64_t>(i - 1) * n + (j - 1)]; }
    double& W(int i) { return w[i - 1]; }
    double& rv1(int i) { return super[static_cast<size_t>(i)]; }
};

double svd_hyp(double x, double y) { return std::sqrt(x * x + y * y); }

// Rotates columns p and q of the first rows rows of an array by the plane
// rotation (c, s).
template <class At>
void svd_rotate(At at, int rows, int p, int q, double c, double s) {
    for (int r = 1; r <= rows; ++r) {
        const double x = at(r, p), z = at(r, q);
        at(r, p) = x * c + z * s;
        at(r, q) = z * c - x * s;
    }
}

// The Householder reflection that clears column i below the diagonal,
// applied to the columns from l on. Returns the diagonal element it leaves,
// before scaling; the scale comes back in *scale_out.
double svd_reflect_column(SvdWork& sw, int i, int l, double* scale_out) {
    double g = 0.0, s = 0.0, scale = 0.0, f, h;
    if (i <= sw.m) {
        for (int k = i; k <= sw.m; ++k) scale += std::fabs(sw.a(k, i));
        if (scale != 0.0) {
            for (int k = i; k <= sw.m; ++k) {
                sw.a(k, i) /= scale;
                s += sw.a(k, i) * sw.a(k, i);
            }
            f = sw.a(i, i);
            g = -num_sign(std::sqrt(s), f);
            h = f * g - s;
            sw.a(i, i) = f - g;
            for (int j = l; j <= sw.n; ++j) {
                s = 0.0;
                for (int k = i; k <= sw.m; ++k) s += sw.a(k, i) * sw.a(k, j);
                f = s / h;
                for (int k = i; k <= sw.m; ++k) sw.a(k, j) += f * sw.a(k, i);
            }
            for (int k = i; k <= sw.m; ++k) sw.a(k, i) *= scale;
        }
    }
    *scale_out = scale;
    return g;
}

// The Householder reflection that clears row i right of the superdiagonal,
// applied to the rows from l on (the superdiagonal's slots from l hold its
// vector meanwhile). Returns the superdiagonal element it leaves, before
// scaling; the scale comes back in *scale_out.
double svd_reflect_row(SvdWork& sw, int i, int l, double* scale_out) {
    double g = 0.0, s = 0.0, scale = 0.0, f, h;
    if (i <= sw.m && i != sw.n) {
        for (int k = l; k <= sw.n; ++k) scale += std::fabs(sw.a(i, k));
        if (scale != 0.0) {
            for (int k = l; k <= sw.n; ++k) {
                sw.a(i, k) /= scale;
                s += sw.a(i, k) * sw.a(i, k);
            }
            f = sw.a(i, l);
            g = -num_sign(std::sqrt(s), f);
            h = f * g - s;
            sw.a(i, l) = f - g;
            for (int k = l; k <= sw.n; ++k) sw.rv1(k) = sw.a(i, k) / h;
            for (int j = l; j <= sw.m; ++j) {
                s = 0.0;
                for (int k = l; k <= sw.n; ++k) s += sw.a(j, k) * sw.a(i, k);
                for (int k = l; k <= sw.n; ++k) sw.a(j, k) += s * sw.rv1(k);
            }
            for (int k = l; k <= sw.n; ++k) sw.a(i, k) *= scale;
        }
    }
    *scale_out = scale;
    return g;
}

// Householder reduction to bidiagonal form: the diagonal in W, the
// superdiagonal in rv1, the reflections left in a. 0, or 1 on Break.
int svd_bidiagonalize(SvdWork& sw) {
    double g = 0.0, scale = 0.0;
    for (int i = 1; i <= sw.n; ++i) {
        const int l = i + 1;
        sw.rv1(i) = scale * g;
        g = svd_reflect_column(sw, i, l, &scale);
        sw.W(i) = scale * g;
        g = svd_reflect_row(sw, i, l, &scale);
        sw.anorm = std::max(sw.anorm, std::fabs(sw.W(i)) + std::fabs(sw.rv1(i)));
        if (g_interp.break_flag) return 1;
    }
    return 0;
}

// V from the row reflections, last column first.
void svd_right_vectors(SvdWork& sw) {
    const int n = sw.n;
    double g = 0.0;
    int l = n;
    for (int i = n; i >= 1; --i) {
        if (i < n) {
            if (g != 0.0) {
                for (int j = l; j <= n; ++j) sw.V(j, i) = (sw.a(i, j) / sw.a(i, l)) / g;
                for (int j = l; j <= n; ++j) {
                    double s = 0.0;
                    for (int k = l; k <= n; ++k) s += sw.a(i, k) * sw.V(k, j);
                    for (int k = l; k <= n; ++k) sw.V(k, j) += s * sw.V(k, i);
                }
            }
            for (int j = l; j <= n; ++j) sw.V(i, j) = sw.V(j, i) = 0.0;
        }
        sw.V(i, i) = 1.0;
        g = sw.rv1(i);
        l = i;
    }
}

// U in place of a from the column reflections, last column first.
void svd_left_vectors(SvdWork& sw) {
    const int m = sw.m, n = sw.n;
    for (int i = std::min(m, n); i >= 1; --i) {
        const int l = i + 1;
        double g = sw.W(i);
        for (int j = l; j <= n; ++j) sw.a(i, j) = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j <= n; ++j) {
                double s = 0.0;
                for (int k = l; k <= m; ++k) s += sw.a(k, i) * sw.a(k, j);
                const double f = (s / sw.a(i, i)) * g;
                for (int k = i; k <= m; ++k) sw.a(k, j) += f * sw.a(k, i);
            }
            for (int j = i; j <= m; ++j) sw.a(j, i) *= g;
        } else {
            for (int j = i; j <= m; ++j) sw.a(j, i) = 0.0;
        }
        ++sw.a(i, i);
    }
}

// Where the bidiagonal splits above row k: l is the first row of the block
// that ends at k, and cancel says that W(l - 1) (row nm) is negligible, so
// that rv1(l) is to be cancelled before the block is swept.
struct SvdSplit {
    int l = 0;
    int nm = 0;
    bool cancel = true;
};

SvdSplit svd_split(SvdWork& sw, int k) {
    SvdSplit sp;
    for (sp.l = k; sp.l >= 1; --sp.l) {
        sp.nm = sp.l - 1;
        if (std::fabs(sw.rv1(sp.l)) + sw.anorm == sw.anorm) {
            sp.cancel = false;
            break;
        }
        if (std::fabs(sw.W(sp.nm)) + sw.anorm == sw.anorm) break;
    }
    return sp;
}

// Zeroes rv1 from l to k by rotations against row nm, whose diagonal
// element is negligible.
void svd_cancel(SvdWork& sw, const SvdSplit& sp, int k) {
    double c = 0.0, s = 1.0, f, g, h;
    for (int i = sp.l; i <= k; ++i) {
        f = s * sw.rv1(i);
        sw.rv1(i) = c * sw.rv1(i);
        if (std::fabs(f) + sw.anorm == sw.anorm) break;
        g = sw.W(i);
        h = svd_hyp(f, g);
        sw.W(i) = h;
        h = 1.0 / h;
        c = g * h;
        s = -f * h;
        svd_rotate([&sw](int r, int c2) -> double& { return sw.a(r, c2); }, sw.m, sp.nm, i, c, s);
    }
}

// One implicit QR sweep over rows l to k, shifted by the eigenvalue of the
// trailing 2 x 2 block nearer to its last element.
void svd_qr_sweep(SvdWork& sw, int l, int k) {
    double z = sw.W(k);
    double x = sw.W(l);
    const int nm = k - 1;
    double y = sw.W(nm);
    double g = sw.rv1(nm);
    double h = sw.rv1(k);
    double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
    g = svd_hyp(f, 1.0);
    f = ((x - z) * (x + z) + h * ((y / (f + num_sign(g, f))) - h)) / x;
    double c = 1.0, s = 1.0;
    for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = sw.rv1(i);
        y = sw.W(i);
        h = s * g;
        g = c * g;
        z = svd_hyp(f, h);
        sw.rv1(j) = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        svd_rotate([&sw](int r, int c2) -> double& { return sw.V(r, c2); }, sw.n, j, i, c, s);
        z = svd_hyp(f, h);
        sw.W(j) = z;
        if (z != 0.0) {
            z = 1.0 / z;
            c = f * z;
            s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        svd_rotate([&sw](int r, int c2) -> double& { return sw.a(r, c2); }, sw.m, j, i, c, s);
    }
    sw.rv1(l) = 0.0;
    sw.rv1(k) = f;
    sw.W(k) = x;
}

// Sweeps until rv1(k) vanishes, then makes W(k) non-negative (V's column k
// changing sign with it). 0; 430 when MAX_ITERATIONS sweeps do not settle it.
int svd_converge(SvdWork& sw, int k) {
    for (int its = 1;; ++its) {
        const SvdSplit sp = svd_split(sw, k);
        if (sp.cancel) svd_cancel(sw, sp, k);
        if (sp.l == k) {
            const double z = sw.W(k);
            if (z < 0.0) {
                sw.W(k) = -z;
                for (int j = 1; j <= sw.n; ++j) sw.V(j, k) = -sw.V(j, k);
            }
            return 0;
        }
        if (its == MAX_ITERATIONS) return 430;
        svd_qr_sweep(sw, sp.l, k);
    }
}

}  // namespace

int num_svd(int m, int n, double* u, double* w, double* v) {
    SvdWork sw{m, n, u, w, v, std::vector<double>(static_cast<size_t>(n) + 1, 0.0)};
    if (int rc = svd_bidiagonalize(sw)) return rc;
    svd_right_vectors(sw);
    svd_left_vectors(sw);
    // The bidiagonal form diagonalised from its last row up.
    for (int k = n; k >= 1; --k) {
        if (g_interp.break_flag) return 1;
        if (int rc = svd_converge(sw, k)) return rc;
    }
    return 0;
}

int num_lu_decompose(double* a, int n, int* index, int* parity, double* scale) {
    const int64_t ms = mat_matsize();
    auto A = [a, ms](int i, int j) -> double& { return a[i * ms + j]; };
    *parity = 1;
    for (int i = 0; i < n; ++i) {
        double big = 0.0;
        for (int j = 0; j < n; ++j) big = std::max(big, std::fabs(A(i, j)));
        if (big == 0.0) return 504;
        scale[i] = 1.0 / big;
    }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < j; ++i) {
            double sum = A(i, j);
            for (int k = 0; k < i; ++k) sum -= A(i, k) * A(k, j);
            A(i, j) = sum;
        }
        double big = 0.0;
        int imax = j;
        for (int i = j; i < n; ++i) {
            double sum = A(i, j);
            for (int k = 0; k < j; ++k) sum -= A(i, k) * A(k, j);
            A(i, j) = sum;
            const double candidate = scale[i] * std::fabs(sum);
            if (candidate >= big) {
                big = candidate;
                imax = i;
            }
        }
        if (j != imax) {
            for (int k = 0; k < n; ++k) std::swap(A(imax, k), A(j, k));
            *parity = -*parity;
            scale[imax] = scale[j];
        }
        index[j] = imax;
        if (A(j, j) == 0.0) return 504;
        if (j != n - 1) {
            const double inv = 1.0 / A(j, j);
            for (int i = j + 1; i < n; ++i) A(i, j) *= inv;
        }
    }
    return 0;
}

void num_lu_solve(const double* a, int n, const int* index, double* b) {
    const int64_t ms = mat_matsize();
    int first = -1;
    for (int i = 0; i < n; ++i) {
        const int ip = index[i];
        double sum = b[ip];
        b[ip] = b[i];
        if (first >= 0) {
            for (int j = first; j < i; ++j) sum -= a[i * ms + j] * b[j];
        } else if (sum != 0.0) {
            first = i;
        }
        b[i] = sum;
    }
    for (int i = n - 1; i >= 0; --i) {
        double sum = b[i];
        for (int j = i + 1; j < n; ++j) sum -= a[i * ms + j] * b[j];
        b[i] = sum / a[i * ms + i];
    }
}

int num_cholesky(const double* a, int as, double* l, int ls, int n) {
    auto A = [a, as](int i, int j) { return a[static_cast<int64_t>(i) * as + j]; };
    auto L = [l, ls](int i, int j) -> double& { return l[static_cast<int64_t>(i) * ls + j]; };
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) L(i, j) = 0.0;
    for (int j = 0; j < n; ++j) {
        for (int i = j; i < n; ++i) {
            double t = A(i, j);
            double sum = 0.0;
            for (int k = 0; k < j; ++k) sum += L(i, k) * L(j, k);
            t -= sum;
            if (i == j) {
                if (!(t > A(j, j) * CHOLESKY_EPS * (j + 1))) return 506;
                L(j, j) = std::sqrt(t);
            } else {
                L(i, j) = t / L(j, j);
            }
        }
    }
    return 0;
}

bool num_cholesky_unit(double* a, int n, double* l, double* sc) {
    const auto nn = static_cast<size_t>(n);
    for (size_t i = 0; i < nn; ++i) {
        if (!(a[i * nn + i] > 0)) return false;
        sc[i] = std::sqrt(a[i * nn + i]);
    }
    for (size_t i = 0; i < nn; ++i)
        for (size_t j = 0; j < nn; ++j) a[i * nn + j] /= sc[i] * sc[j];
    return num_cholesky(a, n, l, n, n) == 0;
}

void num_cholesky_unit_solve(const double* l, int n, double* b) {
    const auto nn = static_cast<size_t>(n);
    for (size_t i = 0; i < nn; ++i) {
        double s = b[i];
        for (size_t j = 0; j < i; ++j) s -= l[i * nn + j] * b[j];
        b[i] = s / l[i * nn + i];
    }
    for (size_t i = nn; i-- > 0;) {
        double s = b[i];
        for (size_t j = i + 1; j < nn; ++j) s -= l[j * nn + i] * b[j];
        b[i] = s / l[i * nn + i];
    }
}
