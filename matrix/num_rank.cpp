// Which columns a fit keeps, decided once.
//
// The columns are judged about their means wherever the model's space holds
// the constant, so a shift of a column never changes the answer, and each is
// scaled to unit length, so its units never do. The centred columns' R
// factor comes from their sums (R'R is the cross-product matrix, column by
// column in the caller's order, as the QR forms it); the questions about the
// constant are answered by a Householder QR of the columns as they stand,
// written in the orthonormal basis of the constant and the centred R's rows,
// where no mean can swamp a spread.
#include "matrix/num_rank.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "data/num_sums.h"
#include "engine/settings.h"
#include "matrix/num_collinear.h"

int NumRank::n_kept() const {
    int c = 0;
    for (unsigned char v : kept) c += v ? 1 : 0;
    return c;
}

double num_rank_tol() { return 100.0 * g_set.tol1; }

namespace {

// A dense column-major matrix of a few rows.
struct Dense {
    int rows = 0, cols = 0;
    std::vector<double> a;
    Dense(int r, int c) : rows(r), cols(c), a(static_cast<size_t>(r) * c, 0.0) {}
    double& at(int i, int j) { return a[static_cast<size_t>(j) * rows + i]; }
    double at(int i, int j) const { return a[static_cast<size_t>(j) * rows + i]; }
};

double norm_from(Dense& m, int j, int r) {
    double scale = 0, ssq = 1;
    for (int i = r; i < m.rows; ++i) {
        const double v = std::fabs(m.at(i, j));
        if (v == 0) continue;
        if (scale < v) {
            ssq = 1 + ssq * (scale / v) * (scale / v);
            scale = v;
        } else {
            ssq += (v / scale) * (v / scale);
        }
    }
    return scale * std::sqrt(ssq);
}

// Householder QR of m in column order with limited pivoting: a column whose
// remaining length after the kept columns before it is at most tol of its
// own length is set aside, and the reflectors go on with the next one.
// Returns the kept flags; *last_left receives
// the remaining length of the last column relative to its own.
std::vector<unsigned char> householder_limited(Dense m, double tol, double* last_left = nullptr) {
    std::vector<unsigned char> kept(static_cast<size_t>(m.cols), 0);
    int r = 0;
    for (int j = 0; j < m.cols; ++j) {
        const double own = norm_from(m, j, 0);
        // The reflectors so far have been applied to column j.
        const double left = norm_from(m, j, r);
        if (j == m.cols - 1 && last_left) *last_left = own > 0 ? left / own : 0.0;
        if (!(left > tol * own) || r >= m.rows) continue;
        kept[static_cast<size_t>(j)] = 1;
        // The reflector that takes rows r.. of column j to (-sign) left e_r.
        const double alpha = m.at(r, j) >= 0 ? -left : left;
        std::vector<double> v(static_cast<size_t>(m.rows - r));
        for (int i = r; i < m.rows; ++i) v[static_cast<size_t>(i - r)] = m.at(i, j);
        v[0] -= alpha;
        double vv = 0;
        for (double x : v) vv += x * x;
        if (vv > 0) {
            for (int c = j + 1; c < m.cols; ++c) {
                double d = 0;
                for (int i = r; i < m.rows; ++i) d += v[static_cast<size_t>(i - r)] * m.at(i, c);
                const double f = 2 * d / vv;
                for (int i = r; i < m.rows; ++i) m.at(i, c) -= f * v[static_cast<size_t>(i - r)];
            }
        }
        m.at(r, j) = alpha;
        for (int i = r + 1; i < m.rows; ++i) m.at(i, j) = 0;
        ++r;
    }
    return kept;
}

// The R factor's rows, read only.
struct RRows {
    const std::vector<double>& r;
    size_t k;
    double at(int l, int j) const { return r[static_cast<size_t>(l) * k + j]; }
};
RRows r_at_const(const std::vector<double>& r, size_t k) { return RRows{r, k}; }

// Column j's coefficients on the kept columns in unit terms (R_K b =
// R(K, j)), for the rounding estimate and the data's residual.
void coefficients_on_kept(RRows R, const std::vector<int>& rows, int j, std::vector<double>* b) {
    b->assign(rows.size(), 0.0);
    for (size_t t = rows.size(); t-- > 0;) {
        double v = R.at(rows[t], j);
        for (size_t u = t + 1; u < rows.size(); ++u) v -= R.at(rows[t], rows[u]) * (*b)[u];
        (*b)[t] = v / R.at(rows[t], rows[t]);
    }
}

// How far the sums' rounding may move a column's remainder squared: a
// rounding u of each unit cross-product, independent from product to
// product (and the factor's own, some units in the last place per kept
// column), moves it by about u (1 + |b|^2), b the column's coefficients on
// the kept columns.
double remainder_rounding(const NumRankSource& source, const std::vector<int>& rows, int j,
                          const std::vector<double>& b) {
    double spread = 1.0;
    for (double v : b) spread += v * v;
    double u = source.rounding;
    if (source.column_rounding) {
        // Per column: the products' roundings weighed as each moves the
        // remainder, by |b_l b_m| (column j's own coefficient 1).
        const double* r = source.column_rounding;
        const size_t q = rows.size();
        auto coef = [&](size_t t) { return t < q ? std::fabs(b[t]) : 1.0; };
        auto col = [&](size_t t) { return t < q ? rows[t] : j; };
        double weighed = 0, weight = 0;
        for (size_t t = 0; t <= q; ++t)
            for (size_t v = 0; v <= q; ++v) {
                const double f = coef(t) * coef(v);
                weighed += f * std::max(r[col(t)], r[col(v)]);
                weight += f;
            }
        u = weight > 0 ? weighed / weight : source.rounding;
    }
    return (u + static_cast<double>(b.size() + 2) * DBL_EPSILON) * spread;
}

// How far the sums' rounding may move d, the part along the constant of
// column j beyond the kept columns' combination: b carries that rounding,
// divided by the factor's smallest pivot squared, times the kept columns'
// means into d.
// The kept columns' smallest pivot, and the sum of their means' sizes per
// unit of centred length: how far a change of their unit coefficients,
// divided by the pivot, reaches into the part along the constant.
struct KeptReach {
    double pivot = 1, reach = 0;
};
KeptReach kept_reach(const NumRankColumns& cols, const std::vector<int>& rows, const std::vector<double>& own,
                     RRows R) {
    KeptReach k;
    for (int l : rows) {
        k.pivot = std::min(k.pivot, R.at(l, l));
        k.reach += std::fabs(cols.mean[l]) / own[static_cast<size_t>(l)];
    }
    return k;
}

double part_rounding(const NumRankColumns& cols, const std::vector<int>& rows, const std::vector<double>& own, RRows R,
                     const std::vector<double>& b, int j) {
    double sum_b = 1;
    for (double v : b) sum_b += std::fabs(v);
    const KeptReach k = kept_reach(cols, rows, own, R);
    const double u = cols.source.rounding + static_cast<double>(rows.size() + 2) * DBL_EPSILON;
    return u * sum_b / (k.pivot * k.pivot) * own[static_cast<size_t>(j)] * k.reach;
}

// Column j's residual on the kept columns from the data: e = x_j - sum a_l
// x_l with a from the sums' coefficients b (a_l = b_l own_j / own_l),
// formed observation by observation (about the means where the columns are
// judged so). *ee receives e'e, the constant taken out when about the
// means, and z the solution of R_K' z = g, g the kept columns' products with
// e in unit terms: z'z is what one least-squares step on the kept columns
// takes off e'e, and R_K^-1 z that step's change of their unit coefficients.
struct DataResidual {
    std::vector<int> use;
    std::vector<double> a, sums, z;
    double ee = 0;
};

int data_residual(const NumRankColumns& cols, const std::vector<int>& rows, const std::vector<double>& own, RRows R,
                  const std::vector<double>& b, int j, DataResidual* r) {
    const size_t q = rows.size();
    const double o = own[static_cast<size_t>(j)];
    r->use.assign(rows.begin(), rows.end());
    r->use.push_back(j);
    r->a.assign(q + 1, 0.0);
    for (size_t t = 0; t < q; ++t) r->a[t] = -b[t] * o / own[static_cast<size_t>(rows[t])];
    r->a[q] = 1.0;
    r->sums.assign(q + 3, 0.0);
    if (int rc = cols.source.data->residual_moments(r->use.data(), r->a.data(), static_cast<int>(q + 1), cols.mean,
                                                    r->sums.data()))
        return rc;
    const double* s = r->sums.data();
    r->ee = s[1];
    if (cols.mean) r->ee -= s[0] * (s[0] / cols.n);
    r->z.assign(q, 0.0);
    for (size_t t = 0; t < q; ++t) {
        double v = s[2 + t] / own[static_cast<size_t>(rows[t])];
        for (size_t u = 0; u < t; ++u) v -= R.at(rows[u], rows[t]) * r->z[u];
        r->z[t] = v / R.at(rows[t], rows[t]);
    }
    return 0;
}

// The least-squares step of the residual r on column j's coefficients b:
// R_K^-1 z is in terms of x_j as it stands (length o), b in terms of x_j
// of unit length.
void step_coefficients(const std::vector<int>& rows, RRows R, const DataResidual& r, double o,
                       std::vector<double>* b) {
    std::vector<double> step(rows.size(), 0.0);
    for (size_t t = rows.size(); t-- > 0;) {
        double v = r.z[t];
        for (size_t u = t + 1; u < rows.size(); ++u) v -= R.at(rows[t], rows[u]) * step[u];
        step[t] = v / R.at(rows[t], rows[t]);
        (*b)[t] += step[t] / o;
    }
}

// At most this many least-squares steps tell whether a column set aside
// about the means has a part along the constant.
constexpr int CARRIER_STEPS = 4;

// At most this many least-squares steps settle a column from the data.
constexpr int SETTLE_STEPS = 4;

// Column j's remainder squared (of its unit length) after the kept columns,
// from the data's residual refined by least-squares steps: each step takes
// z'z off e'e and moves the coefficients by R_K^-1 z; where the sums'
// coefficients are too far off for one step to reach the minimum (the
// factor is the sums', short of digits where the kept columns are near a
// combination of one another), the residual is formed again at the moved
// coefficients, until a step moves the remainder by no more than its
// rounding.
int settle_from_data(const NumRankColumns& cols, const std::vector<int>& rows, const std::vector<double>& own, RRows R,
                     const std::vector<double>& b, int j, DataResidual* r, double* left) {
    const double o = own[static_cast<size_t>(j)];
    // e'e and z'z are sums of some units in the last place per column, and
    // each e carries the rounding of its terms, some units in the last
    // place of x_j and of each a_l x_l: below that floor (of the unit
    // length squared) a remainder is rounding whatever a step does.
    const double rounding = 16.0 * static_cast<double>(rows.size() + 2) * DBL_EPSILON;
    std::vector<double> coef = b;
    for (int step = 0; step < SETTLE_STEPS; ++step) {
        if (int rc = data_residual(cols, rows, own, R, coef, j, r)) return rc;
        double correction = 0;
        for (double v : r->z) correction += v * v;
        *left = (r->ee - correction) / (o * o);
        double reach = 1;
        for (double v : coef) reach += std::fabs(v);
        const double floor = (rounding * reach) * (rounding * reach);
        if (!(correction / (o * o) > rounding * std::max(r->ee / (o * o), 0.0) + floor)) break;
        if (step + 1 < SETTLE_STEPS) step_coefficients(rows, R, *r, o, &coef);
    }
    return 0;
}

// Column j's coefficients b on the kept columns (as solve_coefficients
// leaves them) refined from the data by one least-squares step.
int refine_from_data(const NumRankColumns& cols, const std::vector<int>& rows, const std::vector<double>& own, RRows R,
                     std::vector<double>* b, int j, DataResidual* r) {
    if (int rc = data_residual(cols, rows, own, R, *b, j, r)) return rc;
    step_coefficients(rows, R, *r, own[static_cast<size_t>(j)], b);
    return 0;
}

// Whether column j (of centred sum of squares d) is of one value: asked of
// the data where its spread could be rounding of its mean, else the sums'
// guess. A column of no centred length is the constant's direction
// whatever the answer, and is not asked.
int one_value(const NumRankColumns& cols, int j, double d, bool* one) {
    const double mean = cols.mean[j];
    if (!cols.source.values) {
        *one = num_spread_negligible(d / cols.n, mean);
        return 0;
    }
    return num_one_value(cols.source.values, j, d, num_one_value_doubt(cols.n, mean), one);
}

}  // namespace

double num_one_value_doubt(double n, double mean) {
    const double doubt = NUM_ONE_VALUE_DOUBT * mean;
    return n * doubt * doubt;
}

int num_one_value(NumOneValue* values, int c, double d, double doubt, bool* one) {
    *one = !(d > 0);
    if (*one || d > doubt) return 0;
    return values->one_value(c, one);
}

int num_rank_decide(const NumRankColumns& cols, double tol, NumRank* out) {
    const int k = cols.k;
    const auto kk = static_cast<size_t>(k > 0 ? k : 0);
    out->kept.assign(kk, 0);
    out->spans_constant = cols.has_constant;
    out->carrier = -1;
    if (k <= 0) return 0;
    auto C = [&](int i, int j) { return cols.c[static_cast<size_t>(i) * cols.ld + j]; };
    // Each column's centred length; a column of one value is the
    // constant's direction, not a column of its own.
    std::vector<double> own(kk);
    std::vector<unsigned char> constant_like(kk, 0);
    for (int j = 0; j < k; ++j) {
        const double d = C(j, j);
        own[j] = d > 0 ? std::sqrt(d) : 0.0;
        if (cols.mean) {
            bool one = false;
            if (int rc = one_value(cols, j, d, &one)) return rc;
            constant_like[j] = one ? 1 : 0;
        }
        if (!(own[j] > 0)) constant_like[j] = 1;
    }
    // The R factor of the centred columns scaled to unit length, in order:
    // R(l, j) for kept rows l; a column whose remainder is at most tol of
    // its unit length is set aside.
    std::vector<double> R(kk * kk, 0.0);
    auto r_at = [&](int l, int j) -> double& { return R[static_cast<size_t>(l) * kk + j]; };
    auto s_at = [&](int i, int j) { return C(i, j) / (own[i] * own[j]); };
    std::vector<int> rows;   // the kept columns, each a row of R
    std::vector<unsigned char> centred_kept(kk, 0);
    // Column j's coordinates on the kept directions; what is left of its
    // unit length squared.
    auto coordinates = [&](int j) {
        double left = 1.0;
        for (int l : rows) {
            double s = s_at(l, j);
            for (int m : rows) {
                if (m == l) break;
                s -= r_at(m, l) * r_at(m, j);
            }
            r_at(l, j) = s / r_at(l, l);
            left -= r_at(l, j) * r_at(l, j);
        }
        return left;
    };
    std::vector<double> b;
    auto solve_coefficients = [&](int j) { coefficients_on_kept(r_at_const(R, kk), rows, j, &b); };
    DataResidual residual;
    for (int j = 0; j < k; ++j) {
        if (constant_like[j]) continue;
        double left = coordinates(j);
        // 1 - sum r^2 is formed with a rounding of some units in the last
        // place per term: a remainder below that is an exact combination
        // (it matters only for many columns, where it passes tol^2).
        const double rounding = 16.0 * static_cast<double>(rows.size() + 1) * DBL_EPSILON;
        if (cols.source.data && !rows.empty()) {
            // Where the sums' rounding could carry the remainder squared
            // across tol^2, the data settle it.
            solve_coefficients(j);
            const double err = remainder_rounding(cols.source, rows, j, b);
            if (left - err <= tol * tol && left + err > tol * tol) {
                if (int rc = settle_from_data(cols, rows, own, r_at_const(R, kk), b, j, &residual, &left))
                    return rc;
                const double remainder = std::sqrt(left > 0 ? left : 0.0);
                if (!(remainder > tol)) continue;
                r_at(j, j) = remainder;
                rows.push_back(j);
                centred_kept[j] = 1;
                continue;
            }
        }
        const double remainder = left > rounding ? std::sqrt(left) : 0.0;
        if (!(remainder > tol)) continue;
        r_at(j, j) = remainder;
        rows.push_back(j);
        centred_kept[j] = 1;
    }
    if (cols.has_constant || !cols.mean) {
        out->kept = centred_kept;
        return 0;
    }
    // Every column's coordinates on the kept directions, for those set aside
    // too (the kept ones have none on directions after their own).
    for (int j = 0; j < k; ++j)
        if (!centred_kept[j] && own[j] > 0) coordinates(j);
    // The columns as they stand, in the orthonormal basis of the constant
    // (row 0) and the centred directions, and the column of ones last.
    const int nr = static_cast<int>(rows.size()) + 1;
    Dense m(nr, k + 1);
    const double root_n = std::sqrt(cols.n);
    for (int j = 0; j < k; ++j) {
        m.at(0, j) = root_n * cols.mean[j];
        if (!(own[j] > 0)) continue;
        for (size_t t = 0; t < rows.size(); ++t) {
            const int l = rows[t];
            m.at(static_cast<int>(t) + 1, j) = own[j] * r_at(l, j);
        }
    }
    m.at(0, k) = root_n;
    double ones_left = 1.0;
    householder_limited(m, tol, &ones_left);
    out->spans_constant = !(ones_left > tol);
    if (!out->spans_constant) {
        // Nothing spans the constant: the columns are judged as they stand.
        Dense raw(nr, k);
        for (int j = 0; j < k; ++j)
            for (int i = 0; i < nr; ++i) raw.at(i, j) = m.at(i, j);
        out->kept = householder_limited(raw, tol);
        return 0;
    }
    out->kept = centred_kept;
    // The first column set aside about the means whose part along the
    // constant, beyond what the kept columns' combination that makes up its
    // spread brings (d in x_j = d 1 + X_K a about zero), exceeds tol of its
    // length brings the constant in. d does not move with a shift of a
    // column the combination leaves out, nor with any scale.
    for (int j = 0; j < k && out->carrier < 0; ++j) {
        if (centred_kept[j]) continue;
        // b solves R_K b = R(K, j) on the unit columns; a_l = b_l own_j / own_l.
        if (own[j] > 0) solve_coefficients(j);
        else b.assign(rows.size(), 0.0);
        // d's share of the column's length, less tol.
        const double length = std::sqrt(C(j, j) > 0 ? C(j, j) + cols.n * cols.mean[j] * cols.mean[j]
                                                    : cols.n * cols.mean[j] * cols.mean[j]);
        auto beyond_tol = [&]() {
            NumLongSum d;
            d.add(cols.mean[j]);
            for (size_t t = 0; t < rows.size(); ++t) d.add(-b[t] * own[j] / own[rows[t]] * cols.mean[rows[t]]);
            return std::fabs(d.total()) * root_n - tol * length;
        };
        double margin = beyond_tol();
        // Where the rounding b carries into d could take it across tol,
        // one step on the data takes it off.
        if (cols.source.data && own[j] > 0 && !rows.empty()) {
            if (std::fabs(margin) <= part_rounding(cols, rows, own, r_at_const(R, kk), b, j) * root_n) {
                // What is left of the column after a step bounds how far
                // any further step could move the kept columns' coefficients,
                // and so d: where the column is an exact combination (a pair
                // in fixed ratio) that is rounding, which kept columns of
                // large mean and short spread carry into d. A d within that
                // reach of zero is no part along the constant. Where a kept
                // column lies near the others' span one step leaves more
                // than rounding: further steps take it off while they still
                // shrink it.
                const KeptReach kr = kept_reach(cols, rows, own, r_at_const(R, kk));
                double d_reach = 0, left = 0;
                for (int step = 0; step < CARRIER_STEPS; ++step) {
                    if (int rc = refine_from_data(cols, rows, own, r_at_const(R, kk), &b, j, &residual)) return rc;
                    margin = beyond_tol();
                    double zz = 0;
                    for (double v : residual.z) zz += v * v;
                    const double now = std::max(residual.ee - zz, 0.0);
                    d_reach = root_n * std::sqrt(now) / kr.pivot * kr.reach;
                    if (margin + tol * length > d_reach || (step > 0 && !(now < left / 4))) break;
                    left = now;
                }
                if (margin + tol * length <= d_reach) margin = -1;
            }
        }
        if (margin > 0) {
            out->carrier = j;
            out->kept[j] = 1;
        }
    }
    return 0;
}

int num_rank_vectors(const double* a, int count, int len, int ld, double tol, unsigned char* kept) {
    if (count <= 0) return 0;
    // A vector of no entries has zero length: with len 0 every one goes.
    Dense m(len > 0 ? len : 0, count);
    for (int j = 0; j < count; ++j) {
        const double* v = a + static_cast<size_t>(j) * static_cast<size_t>(ld);
        for (int i = 0; i < len; ++i) m.at(i, j) = v[i];
        const double length = norm_from(m, j, 0);
        if (length > 0 && std::isfinite(length))
            for (int i = 0; i < len; ++i) m.at(i, j) /= length;
    }
    const std::vector<unsigned char> k = householder_limited(std::move(m), tol);
    std::copy(k.begin(), k.end(), kept);
    return 0;
}
