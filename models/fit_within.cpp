// The rank decision of fits that condition on groups: cross-products about each group's own means, and the values behind them.
#include "models/fit_within.h"

#include <cfloat>
#include <cmath>
#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "data/num_sums.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "estimation/est_model.h"
#include "estimation/est_rules.h"
#include "matrix/num_rank.h"

namespace {

// The covariates less their group's means. A mean rounded to a double
// leaves the deviations a shift of up to half a unit in its last place
// (1e-6 at 1e10): the group sums of the deviations keep that shift, and the
// cross-products and residuals below take it out, so a column at any
// distance from zero is judged on its spread within the groups alone (and
// plain sums for the means serve).
struct WithinDeviations {
    const FitWithinColumns* c = nullptr;
    std::vector<double> mean;   // per group the means, k each
    std::vector<double> wsum;   // per group the total weight
    std::vector<double> dsum;   // per group the sums of w d, k each
    std::vector<double> size;   // per column the root mean square of the group means
    double total = 0;
    double weight(int s) const { return c->w ? c->w[static_cast<size_t>(s)] : 1.0; }
    // Row s's deviations into d (k entries).
    void row(int s, double* d) const {
        const auto k = static_cast<size_t>(c->k);
        const double* x = c->x + static_cast<size_t>(s) * k;
        const double* m = mean.data() + static_cast<size_t>(c->group[s]) * k;
        for (size_t j = 0; j < k; ++j) d[j] = x[j] - m[j];
    }
};

void group_means(const FitWithinColumns& c, WithinDeviations* v) {
    const auto k = static_cast<size_t>(c.k);
    const auto g = static_cast<size_t>(c.groups);
    v->c = &c;
    v->mean.assign(g * k, 0.0);
    v->wsum.assign(g, 0.0);
    for (int s = 0; s < c.n; ++s) {
        const size_t q = static_cast<size_t>(c.group[s]);
        const double w = v->weight(s);
        v->wsum[q] += w;
        const double* x = c.x + static_cast<size_t>(s) * k;
        double* m = v->mean.data() + q * k;
        for (size_t j = 0; j < k; ++j) m[j] += w * x[j];
    }
    v->size.assign(k, 0.0);
    v->total = 0;
    for (size_t q = 0; q < g; ++q) {
        v->total += v->wsum[q];
        double* m = v->mean.data() + q * k;
        for (size_t j = 0; j < k; ++j) {
            m[j] = v->wsum[q] != 0 ? m[j] / v->wsum[q] : 0.0;
            v->size[j] += v->wsum[q] * m[j] * m[j];
        }
    }
    for (double& m : v->size) m = v->total > 0 ? std::sqrt(m / v->total) : 0.0;
}

// The pass of within_cross over the rows for K columns (0: k at run time),
// the products' running totals kept in local storage so a few columns stay
// in registers; every total takes its addends in row order, whatever K.
template <int K>
void within_cross_rows(const WithinDeviations& v, double* __restrict cross, double* __restrict dsum) {
    const FitWithinColumns& cols = *v.c;
    const size_t k = K > 0 ? static_cast<size_t>(K) : static_cast<size_t>(cols.k);
    constexpr size_t local = K > 0 ? static_cast<size_t>(K) * K : 1;
    double acc[local] = {};
    double* __restrict c = K > 0 ? acc : cross;
    std::vector<double> dv(K > 0 ? 0 : k);
    double dk[K > 0 ? K : 1];
    double* __restrict d = K > 0 ? dk : dv.data();
    const double* __restrict mean = v.mean.data();
    for (int s = 0; s < cols.n; ++s) {
        const double* __restrict x = cols.x + static_cast<size_t>(s) * k;
        const size_t g = static_cast<size_t>(cols.group[s]) * k;
#pragma GCC unroll 4
        for (size_t j = 0; j < k; ++j) d[j] = x[j] - mean[g + j];
        const double w = cols.w ? cols.w[s] : 1.0;
        double* __restrict ds = dsum + g;
#pragma GCC unroll 4
        for (size_t j = 0; j < k; ++j) {
            const double wd = w * d[j];
            ds[j] += wd;
#pragma GCC unroll 4
            for (size_t l = 0; l <= j; ++l) c[j * k + l] += wd * d[l];
        }
    }
    if (K > 0) std::copy(acc, acc + k * k, cross);
}

// The weighted cross-products of the deviations about their own group
// means (k x k, both triangles), and the group sums of the deviations.
void within_cross(WithinDeviations* v, std::vector<double>* c) {
    const auto k = static_cast<size_t>(v->c->k);
    c->assign(k * k, 0.0);
    v->dsum.assign(static_cast<size_t>(v->c->groups) * k, 0.0);
    switch (k) {
    case 1: within_cross_rows<1>(*v, c->data(), v->dsum.data()); break;
    case 2: within_cross_rows<2>(*v, c->data(), v->dsum.data()); break;
    case 3: within_cross_rows<3>(*v, c->data(), v->dsum.data()); break;
    case 4: within_cross_rows<4>(*v, c->data(), v->dsum.data()); break;
    default: within_cross_rows<0>(*v, c->data(), v->dsum.data()); break;
    }
    for (size_t q = 0; q < static_cast<size_t>(v->c->groups); ++q) {
        if (!(v->wsum[q] != 0)) continue;
        const double* s = v->dsum.data() + q * k;
        for (size_t j = 0; j < k; ++j)
            for (size_t l = 0; l <= j; ++l) (*c)[j * k + l] -= s[j] * (s[l] / v->wsum[q]);
    }
    for (size_t j = 0; j < k; ++j)
        for (size_t l = 0; l < j; ++l) (*c)[l * k + j] = (*c)[j * k + l];
}

// The values behind the sums: a combination's residual about each group's
// own means, in one pass, and whether a column takes one value within
// every group.
class WithinData : public NumRankData, public NumOneValue {
public:
    explicit WithinData(const WithinDeviations& v) : v_(v) {}
    int one_value(int j, bool* one) override {
        const FitWithinColumns& c = *v_.c;
        const auto k = static_cast<size_t>(c.k);
        std::vector<double> first(static_cast<size_t>(c.groups), 0.0);
        std::vector<unsigned char> seen(static_cast<size_t>(c.groups), 0);
        *one = true;
        for (int s = 0; s < c.n && *one; ++s) {
            if (!(v_.weight(s) > 0)) continue;
            const double x = c.x[static_cast<size_t>(s) * k + static_cast<size_t>(j)];
            const auto q = static_cast<size_t>(c.group[s]);
            if (!seen[q]) {
                seen[q] = 1;
                first[q] = x;
            }
            *one = x == first[q];
        }
        return 0;
    }
    int residual_moments(const int* use, const double* a, int nuse, const double*, double* sums) override {
        const FitWithinColumns& c = *v_.c;
        const auto k = static_cast<size_t>(c.k);
        const auto q = static_cast<size_t>(nuse);
        std::vector<double> ge(static_cast<size_t>(c.groups), 0.0), d(k);
        NumLongSum e2;
        std::vector<NumLongSum> g(q);
        for (int s = 0; s < c.n; ++s) {
            if (int rc = sys_poll_step()) return rc;
            v_.row(s, d.data());
            double e = 0;
            for (size_t u = 0; u < q; ++u) e += a[u] * d[static_cast<size_t>(use[u])];
            const double we = v_.weight(s) * e;
            ge[static_cast<size_t>(c.group[s])] += we;
            e2.add(we * e);
            for (size_t u = 0; u < q; ++u) g[u].add(d[static_cast<size_t>(use[u])] * we);
        }
        // Each group's mean of e (and of the columns) taken out.
        sums[0] = 0;
        sums[1] = e2.total();
        for (size_t u = 0; u < q; ++u) sums[2 + u] = g[u].total();
        for (size_t p = 0; p < ge.size(); ++p) {
            if (!(v_.wsum[p] != 0)) continue;
            const double m = ge[p] / v_.wsum[p];
            sums[1] -= ge[p] * m;
            for (size_t u = 0; u < q; ++u) sums[2 + u] -= v_.dsum[p * k + static_cast<size_t>(use[u])] * m;
        }
        return 0;
    }

private:
    const WithinDeviations& v_;
};

}  // namespace

int est_within_kept(const FitWithinColumns& cols, std::vector<unsigned char>* kept) {
    // With no row of positive weight nothing varies within a group (every
    // stratum a single subject, say): no covariate is identified and all go.
    kept->assign(static_cast<size_t>(cols.k > 0 ? cols.k : 0), 1);
    if (cols.k <= 0) return 0;
    if (cols.n <= 0) {
        kept->assign(kept->size(), 0);
        return 0;
    }
    WithinDeviations v;
    std::vector<double> c;
    try {
        group_means(cols, &v);
        within_cross(&v, &c);
    } catch (const std::bad_alloc&) {
        return ERR_WORK_ALLOC;
    }
    if (!(v.total > 0)) {
        kept->assign(kept->size(), 0);
        return 0;
    }
    WithinData data(v);
    NumRankColumns rc;
    rc.c = c.data();
    rc.ld = cols.k;
    rc.k = cols.k;
    // A spread within the groups that is rounding of the values' size is
    // no spread: the size is that of the group means.
    rc.mean = cols.size ? cols.size : v.size.data();
    rc.n = v.total;
    rc.has_constant = true;
    // The sums are plain running totals of n products.
    rc.source.rounding = num_running_total_rounding(static_cast<double>(cols.n));
    rc.source.data = &data;
    rc.source.values = &data;
    NumRank rank;
    if (int code = num_rank_decide(rc, num_rank_tol(), &rank)) return code;
    *kept = rank.kept;
    return 0;
}

int est_within_drop(EstModel* model, const std::vector<unsigned char>& kept, int* removed) {
    *removed = 0;
    OutStyleGuard style(STYLE_INPUT);
    for (size_t j = 0; j < kept.size(); ++j) {
        if (kept[j]) continue;
        if (int rc = est_rule_drop_collinear(model, static_cast<int>(j) + 1 - *removed)) return rc;
        ++*removed;
    }
    return 0;
}

namespace {

// Whether some column's remainder after those before it is below
// FIT_NEAR_SPAN of its length, from the columns' cross-products.
// The rows' cross-products (lower triangle) for K columns (0: k at run
// time), the totals kept locally so a few columns stay in registers; each
// total takes its addends in row order, whatever K.
template <int K>
void row_cross(const double* x, int n, size_t k, double* out) {
    constexpr size_t local = K > 0 ? static_cast<size_t>(K) * K : 1;
    double acc[local] = {};
    double* __restrict c = K > 0 ? acc : out;
    if (K > 0) k = static_cast<size_t>(K);
    for (int s = 0; s < n; ++s) {
        const double* __restrict r = x + static_cast<size_t>(s) * k;
#pragma GCC unroll 4
        for (size_t j = 0; j < k; ++j)
#pragma GCC unroll 4
            for (size_t l = 0; l <= j; ++l) c[j * k + l] += r[j] * r[l];
    }
    if (K > 0) std::copy(acc, acc + k * k, out);
}

bool near_span(const double* x, int n, int k) {
    const auto kk = static_cast<size_t>(k);
    std::vector<double> c(kk * kk, 0.0);
    switch (k) {
    case 2: row_cross<2>(x, n, kk, c.data()); break;
    case 3: row_cross<3>(x, n, kk, c.data()); break;
    case 4: row_cross<4>(x, n, kk, c.data()); break;
    default: row_cross<0>(x, n, kk, c.data()); break;
    }
    // Cholesky of the unit-scaled cross-products: pivot j is column j's
    // remainder squared.
    std::vector<double> own(kk);
    for (size_t j = 0; j < kk; ++j) own[j] = std::sqrt(c[j * kk + j]);
    for (size_t j = 0; j < kk; ++j) {
        for (size_t l = 0; l <= j; ++l) {
            double v = own[j] > 0 && own[l] > 0 ? c[j * kk + l] / (own[j] * own[l]) : 0.0;
            for (size_t m = 0; m < l; ++m) v -= c[j * kk + m] * c[l * kk + m];
            if (l < j) {
                c[j * kk + l] = c[l * kk + l] > 0 ? v / c[l * kk + l] : 0.0;
                continue;
            }
            if (!(v > FIT_NEAR_SPAN * FIT_NEAR_SPAN)) return true;
            c[j * kk + j] = std::sqrt(v);
        }
    }
    return false;
}

}  // namespace

int est_within_condition(double* x, int n, int k, std::vector<double>* a, std::vector<double>* original) {
    a->clear();
    if (k <= 1 || n <= 0 || !near_span(x, n, k)) return 0;
    const auto kk = static_cast<size_t>(k);
    const auto nn = static_cast<size_t>(n);
    std::vector<double> q, v;
    try {
        q.assign(nn * kk, 0.0);
        v.resize(nn);
        a->assign(kk * kk, 0.0);
        original->assign(x, x + nn * kk);
    } catch (const std::bad_alloc&) {
        return ERR_WORK_ALLOC;
    }
    auto A = [&](size_t i, size_t j) -> double& { return (*a)[i * kk + j]; };
    std::vector<double> t(kk);
    for (size_t j = 0; j < kk; ++j) {
        for (size_t s = 0; s < nn; ++s) v[s] = x[s * kk + j];
        std::fill(t.begin(), t.end(), 0.0);
        t[j] = 1;
        // Twice: the second pass takes off what the first one's rounding
        // left along the columns before.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t l = 0; l < j; ++l) {
                NumLongSum d;
                for (size_t s = 0; s < nn; ++s) d.add(q[s * kk + l] * v[s]);
                const double cl = d.total();
                for (size_t s = 0; s < nn; ++s) v[s] -= cl * q[s * kk + l];
                for (size_t i = 0; i <= l; ++i) t[i] -= cl * A(i, l);
            }
        NumLongSum ss;
        for (size_t s = 0; s < nn; ++s) ss.add(v[s] * v[s]);
        const double norm = std::sqrt(ss.total());
        const double inv = norm > 0 ? 1 / norm : 0.0;
        for (size_t s = 0; s < nn; ++s) q[s * kk + j] = v[s] * inv;
        for (size_t i = 0; i <= j; ++i) A(i, j) = t[i] * inv;
    }
    std::copy(q.begin(), q.end(), x);
    return 0;
}

void est_within_map_back(const std::vector<double>& a, int k, double* b, double* V, int ld, int all) {
    if (a.empty()) return;
    const auto kk = static_cast<size_t>(k);
    auto A = [&](size_t i, size_t j) { return a[i * kk + j]; };
    std::vector<double> nb(kk, 0.0), av(kk * kk, 0.0);
    for (size_t i = 0; i < kk; ++i)
        for (size_t j = i; j < kk; ++j) nb[i] += A(i, j) * b[j];
    std::copy(nb.begin(), nb.end(), b);
    if (!V) return;
    auto at = [&](size_t i, size_t j) -> double& { return V[i * static_cast<size_t>(ld) + j]; };
    for (size_t i = 0; i < kk; ++i)
        for (size_t j = 0; j < kk; ++j)
            for (size_t l = i; l < kk; ++l) av[i * kk + j] += A(i, l) * at(l, j);
    for (size_t i = 0; i < kk; ++i)
        for (size_t j = 0; j < kk; ++j) {
            double s = 0;
            for (size_t l = j; l < kk; ++l) s += av[i * kk + l] * A(j, l);
            at(i, j) = s;
        }
    // The covariances of the covariates with the further parameters: A V12,
    // and its mirror.
    for (size_t j = kk; j < static_cast<size_t>(all > k ? all : k); ++j) {
        for (size_t i = 0; i < kk; ++i) {
            double s = 0;
            for (size_t l = i; l < kk; ++l) s += A(i, l) * at(l, j);
            nb[i] = s;
        }
        for (size_t i = 0; i < kk; ++i) at(i, j) = at(j, i) = nb[i];
    }
}

void est_within_map_to(const std::vector<double>& a, int k, double* b) {
    if (a.empty()) return;
    const auto kk = static_cast<size_t>(k);
    for (size_t i = kk; i-- > 0;) {
        double s = b[i];
        for (size_t l = i + 1; l < kk; ++l) s -= a[i * kk + l] * b[l];
        b[i] = s / a[i * kk + i];
    }
}
