// The conditional logistic likelihood when some groups have several positive outcomes: sums over subsets of each group.
#include <algorithm>
#include <cmath>
#include <functional>

#include "data/missing.h"
#include "data/num_sums.h"
#include "engine/interp_state.h"
#include "estimation/est_context.h"
#include "matrix/mat_store.h"
#include "estimation/ml_maximize.h"
#include "models/clogit.h"
#include "models/cox_exact.h"

namespace {

// The group's members by column, so that each coefficient's values lie in
// one contiguous run for the subset sums.
void group_columns(ClogitData* d, int q) {
    const int a = d->start[static_cast<size_t>(q)], z = d->start[static_cast<size_t>(q + 1)];
    const int k = d->k, n = z - a;
    for (int p = a; p < z; ++p) {
        const double* x = d->u.data() + static_cast<size_t>(p) * k;
        for (int j = 0; j < k; ++j) d->cols[static_cast<size_t>(j) * n + (p - a)] = x[j];
    }
}

// Rescales the group's exponentials for the subset sums: shifted by the
// largest linear predictor alone, the product of the P largest can
// underflow to 0 (and ln B become minus infinity) once the P largest
// predictors span more than the double range; shifted by the mean c of the
// P largest, that product is 1. The sum itself lies between that product
// and choose(n, P) times it, which leaves double range in large groups, so
// the shift also takes half of ln choose(n, P) / P: the sum then lies
// between 1/sqrt(choose) and sqrt(choose). e_j = exp(eta_j - c) and
// T = (sum of eta over the positives) - P c.
void shift_to_top_mean(ClogitData* d, int q, double* T) {
    const int a = d->start[static_cast<size_t>(q)], z = d->start[static_cast<size_t>(q + 1)];
    const int n = z - a, P = d->positives[static_cast<size_t>(q)];
    double* top = d->top.data();
    std::copy(d->eta.begin(), d->eta.begin() + n, top);
    std::nth_element(top, top + (P - 1), top + n, std::greater<double>());
    double c = 0;
    for (int m = 0; m < P; ++m) c += top[m];
    c = c / P + est_clogit_ln_choose(n, P) / (2.0 * P);
    double t = 0;
    for (int m = 0; m < n; ++m) {
        d->e[static_cast<size_t>(m)] = std::exp(d->eta[static_cast<size_t>(m)] - c);
        if (d->y[static_cast<size_t>(a + m)]) t += d->eta[static_cast<size_t>(m)];
    }
    *T = t - P * c;
}

// B (the sum over the P-subsets of the products of e) and, with want, w
// times the group's gradient and Hessian terms. 0 or the Break code.
int group_subsets(ClogitData* d, int q, double T, double* f, double* g, double* H, int stride, int want) {
    const int a = d->start[static_cast<size_t>(q)], z = d->start[static_cast<size_t>(q + 1)];
    const int k = d->k, n = z - a, P = d->positives[static_cast<size_t>(q)];
    const double w = d->w[static_cast<size_t>(q)];
    const double* e = d->e.data();
    double B = 0;
    if (int rc = est_cox_exactp_value(n, P, e, d->exact, &B)) return rc;
    if (!(B > 0) || B == MISSING) {   // out of double range: the likelihood is missing
        *f = HUGE_VAL;
        return 0;
    }
    *f = w * (std::log(B) - T);
    if (!want) return 0;
    group_columns(d, q);
    double* Bi = d->pu.data();
    if (int rc = est_cox_exactp_derivs(n, P, e, d->cols.data(), k, false, d->exact, Bi)) return rc;
    for (int i = 0; i < k; ++i) {
        const double* xi = d->cols.data() + static_cast<size_t>(i) * n;
        double pos = 0;
        for (int m = 0; m < n; ++m)
            if (d->y[static_cast<size_t>(a + m)]) pos += xi[m];
        g[i] += w * (Bi[i] / B - pos);
    }
    const double* Bij = d->exact.Bij.data();
    for (int i = 0; i < k; ++i) {
        double* row = H + static_cast<size_t>(i) * stride;
        for (int j = i; j < k; ++j)
            row[j] += w * (Bij[static_cast<size_t>(i) * k + j] / B - (Bi[i] / B) * (Bi[j] / B));
    }
    return 0;
}

}  // namespace

int est_clogit_eval_multi(MlContext* ctx, const double* b, double* f, double* g, double* H, int want) {
    ClogitData* d = static_cast<ClogitData*>(ctx->extension);
    if (d->k == 0) want = 0;
    const int ms = mat_matsize();
    ml_accum_clear(ctx, f, g, H, want ? 1 : 0);
    // Compensated: groups of very different sizes add terms of very
    // different magnitudes.
    NumLongSum total;
    for (int q = 0; q < d->groups(); ++q) {
        if (int rc = sys_poll_step()) return rc;
        double E = 0, T = 0, term = 0;
        est_clogit_group_eta(d, b, q, &E, &T);
        if (d->positives[static_cast<size_t>(q)] == 1) {
            term = d->w[static_cast<size_t>(q)] * (std::log1p(E) - T);
            if (want) est_clogit_group_grad_hess(d, q, E, g, H, ms);
        } else {
            shift_to_top_mean(d, q, &T);
            if (int rc = group_subsets(d, q, T, &term, g, H, ms, want)) return rc;
        }
        total.add(term);
    }
    *f = total.total();
    return ml_hessian_symmetrize(ctx, H, want);
}
