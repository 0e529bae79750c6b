// The conditional logistic likelihood of groups with one positive outcome, and the gathering of the kept groups.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "data/dataset.h"
#include "data/num_sums.h"
#include "data/ts_values.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "matrix/mat_store.h"
#include "estimation/ml_maximize.h"
#include "models/clogit.h"
#include "models/ml_fit.h"

namespace {

// The value of regressor element j (1-based in the model) at obs.
double regressor(const EstModel& m, int j, int obs) {
    // Position 0 of vars is the outcome, so the regressors count from 1.
    return m.ops[j].ops ? m.value(j, obs) : dat_get_num(m.vars[j], obs);
}

}  // namespace

// Needs d->start and d->k filled in. The evaluators handle one group at a time, so room for the
// largest group serves them all.
int est_clogit_work_alloc(ClogitData* d) {
    int largest = 0;
    for (int q = 0; q < d->groups(); ++q)
        largest = std::max(largest, d->start[static_cast<size_t>(q + 1)] - d->start[static_cast<size_t>(q)]);
    const size_t k = static_cast<size_t>(d->k), n = static_cast<size_t>(largest);
    try {
        d->eta.assign(n, 0.0);
        d->e.assign(n, 0.0);
        d->top.assign(n, 0.0);
        d->pu.assign(k, 0.0);
        d->pos_u.assign(k, 0.0);
        d->gsum.assign(k, 0.0);
        d->cols.assign(k * n, 0.0);
    } catch (const std::bad_alloc&) {
        return ERR_WORK_ALLOC;
    }
    return 0;
}

// Centres the regressors and the offset of group q on their means over the
// group's members.
void est_clogit_group_means(ClogitData* d, int q) {
    const int a = d->start[static_cast<size_t>(q)], z = d->start[static_cast<size_t>(q + 1)];
    const int k = d->k;
    // Values lie k per position, so column j of the group starts at a * k + j and steps by k.
    for (int j = 0; j < k; ++j) ml_centre_values(d->u.data() + static_cast<size_t>(a) * k + j, z - a, k);
    if (d->has_offset) ml_centre_values(d->off.data() + a, z - a, 1);
}

// Rebuilds the per-group and per-position arrays from the model's current varlist, so it can be
// called again after regressors were dropped. A kept list of 4, 7, -9, 2, -5 gives start 0, 3, 5,
// that is, two groups.
int est_clogit_gather(const EstModel& model, const std::vector<int>& kept, int weight_var, int y_var, int offset_var,
                      ClogitData* d) {
    const int n = static_cast<int>(kept.size());
    const int k = model.nvars - 1;
    d->k = k;
    d->has_offset = offset_var > 0;
    try {
        d->start.clear();
        d->w.clear();
        d->positives.clear();
        d->y.assign(static_cast<size_t>(n), 0);
        d->u.assign(static_cast<size_t>(n) * k, 0.0);
        d->off.assign(d->has_offset ? static_cast<size_t>(n) : 0, 0.0);
        d->size.assign(static_cast<size_t>(k), 0.0);
        d->start.push_back(0);
        int pos = 0;
        for (int p = 0; p < n; ++p) {
            const int obs = std::abs(kept[static_cast<size_t>(p)]);
            const unsigned char y = dat_get_num(y_var, obs) != 0 ? 1 : 0;
            d->y[static_cast<size_t>(p)] = y;
            pos += y;
            for (int j = 0; j < k; ++j) {
                const double v = regressor(model, j + 1, obs);
                d->u[static_cast<size_t>(p) * k + j] = v;
                // Summed from the values as read; the centring at the end overwrites u, and these
                // sizes could not be had from it afterwards.
                d->size[static_cast<size_t>(j)] += v * v;
            }
            if (d->has_offset) d->off[static_cast<size_t>(p)] = dat_get_num(offset_var, obs);
            // The negated entry closes the group, whose weight is read from this last member
            // alone. The list must end on such an entry, or the trailing positions would belong to
            // no group.
            if (kept[static_cast<size_t>(p)] < 0) {
                d->start.push_back(p + 1);
                d->w.push_back(weight_var ? dat_get_num(weight_var, obs) : 1.0);
                d->positives.push_back(pos);
                pos = 0;
            }
        }
    } catch (const std::bad_alloc&) {
        return ERR_WORK_ALLOC;
    }
    for (double& v : d->size) v = n > 0 ? std::sqrt(v / n) : 0.0;
    for (int q = 0; q < d->groups(); ++q) est_clogit_group_means(d, q);
    return est_clogit_work_alloc(d);
}

void est_clogit_group_eta(ClogitData* d, const double* b, int q, double* E, double* T) {
    const int a = d->start[static_cast<size_t>(q)], z = d->start[static_cast<size_t>(q + 1)];
    const int k = d->k;
    double* eta = d->eta.data();
    int top = 0;
    for (int p = a; p < z; ++p) {
        const double* x = d->u.data() + static_cast<size_t>(p) * k;
        double s = d->has_offset ? d->off[static_cast<size_t>(p)] : 0;
        for (int j = 0; j < k; ++j) s += x[j] * b[j];
        eta[p - a] = s;
        // The strict comparison keeps the first of tied maxima as top; the others then count in E
        // with e = 1. For eta 2, 2, 0 the sum is 1 + exp(-2), about 1.135.
        if (s > eta[top]) top = p - a;
    }
    // Shifted by the largest, every exponential is at most 1: no overflow
    // however large the linear predictors.
    const double eta_max = eta[top];
    double sum = 0, t = 0;
    int positives = 0;
    for (int p = a; p < z; ++p) {
        const int m = p - a;
        const double e = m == top ? 1.0 : std::exp(eta[m] - eta_max);
        d->e[static_cast<size_t>(m)] = e;
        // The largest member's 1 is left out so that the caller can take log1p of the rest: an E
        // of 1e-20 would vanish in 1 + E, and the group's term with it.
        if (m != top) sum += e;
        if (d->y[static_cast<size_t>(p)]) {
            t += eta[m];
            ++positives;
        }
    }
    *E = sum;
    *T = t - positives * eta_max;
}

// Adds to the derivatives of minus the log likelihood: the gradient gets the probability-weighted
// mean of x less the positive's x, the Hessian the covariance of x under those probabilities. For
// two members with x = -1 and 1, the second positive, b = 0 and w = 1, E is 1, each probability
// 0.5, the gradient -1 and the Hessian 1.
void est_clogit_group_grad_hess(ClogitData* d, int q, double E, double* g, double* H, int stride) {
    const int a = d->start[static_cast<size_t>(q)], z = d->start[static_cast<size_t>(q + 1)];
    const int k = d->k;
    const double w = d->w[static_cast<size_t>(q)];
    // Putting back the largest member's 1 gives the full denominator, so the probabilities sum to
    // 1 over the group.
    const double s = 1 + E;
    double* pu = d->pu.data();
    std::fill(pu, pu + k, 0.0);
    for (int p = a; p < z; ++p) {
        const double* x = d->u.data() + static_cast<size_t>(p) * k;
        const double pj = d->e[static_cast<size_t>(p - a)] / s;
        const double wp = w * pj;
        for (int i = 0; i < k; ++i) {
            pu[i] += pj * x[i];
            const double wpx = wp * x[i];
            double* row = H + static_cast<size_t>(i) * stride;
            for (int j = i; j < k; ++j) row[j] += wpx * x[j];
        }
        if (d->y[static_cast<size_t>(p)])
            for (int i = 0; i < k; ++i) g[i] -= w * x[i];
    }
    // The product of means can only be taken off once pu holds the whole group, hence after the
    // loop over members.
    for (int i = 0; i < k; ++i) {
        g[i] += w * pu[i];
        double* row = H + static_cast<size_t>(i) * stride;
        for (int j = i; j < k; ++j) row[j] -= w * pu[i] * pu[j];
    }
}

int est_clogit_eval(MlContext* ctx, const double* b, double* f, double* g, double* H, int want) {
    ClogitData* d = static_cast<ClogitData*>(ctx->extension);
    // Without regressors only the objective is computed, and the clearing and symmetrizing calls
    // are told so too.
    if (d->k == 0) want = 0;
    const int ms = mat_matsize();
    ml_accum_clear(ctx, f, g, H, want ? 1 : 0);
    NumLongSum total;
    for (int q = 0; q < d->groups(); ++q) {
        // A Break leaves here before *f receives the total, with g and H holding only the groups
        // done so far.
        if (int rc = sys_poll_step()) return rc;
        double E = 0, T = 0;
        est_clogit_group_eta(d, b, q, &E, &T);
        // This is minus w times the log of the positive's conditional probability. With eta 0 for
        // the positive and ln 3 for the other member, E is 1/3 and T is -ln 3, so the term is
        // ln(4/3) + ln 3 = ln 4, a probability of 1/4.
        total.add(d->w[static_cast<size_t>(q)] * (std::log1p(E) - T));
        if (want) est_clogit_group_grad_hess(d, q, E, g, H, ms);
    }
    *f = total.total();
    // The groups filled only the upper triangle, so this has to follow the last of them.
    return ml_hessian_symmetrize(ctx, H, want);
}
