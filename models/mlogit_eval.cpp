// The multinomial logit likelihood with its gradient and Hessian in equation-pair blocks, and its scores.
#include <algorithm>
#include <cmath>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "engine/interp.h"
#include "estimation/est_context.h"
#include "matrix/mat_store.h"
#include "estimation/ml_maximize.h"
#include "estimation/ml_sandwich.h"
#include "models/ml_fit.h"
#include "models/mlogit.h"

namespace {

// The probabilities of the non-base outcomes at the indexes eta (one row
// of m per outcome, ML_BLOCK_OBS apart) for observation t, into p (same
// layout); the log probability of equation e (-1 the base) is returned.
// Exponents are taken relative to the largest index, so that no
// probability overflows.
double probabilities(const double* eta, int m, int t, int e, double* p) {
    double top = 0;   // the base outcome's index
    for (int j = 0; j < m; ++j) top = std::max(top, eta[j * ML_BLOCK_OBS + t]);
    double s = std::exp(-top);
    for (int j = 0; j < m; ++j) {
        const double ej = std::exp(eta[j * ML_BLOCK_OBS + t] - top);
        p[j * ML_BLOCK_OBS + t] = ej;
        s += ej;
    }
    for (int j = 0; j < m; ++j) p[j * ML_BLOCK_OBS + t] /= s;
    const double mine = e >= 0 ? eta[e * ML_BLOCK_OBS + t] : 0;
    return mine - top - std::log(s);
}

}  // namespace

int est_mlogit_equation(const MlogitOutcomes& o, double y) {
    const double* end = o.values + o.n_out;
    const double* p = std::lower_bound(o.values, end, y);
    if (p == end || *p != y) return -2;
    const int i = static_cast<int>(p - o.values);
    if (i == o.base_index) return -1;
    return i < o.base_index ? i : i - 1;
}

MlogitWork::MlogitWork(const MlContext* ctx, const MlogitOutcomes* o, int kk)
    : out(o), k(kk), reader(ctx, true),
      eta(static_cast<size_t>(o->n_out) * ML_BLOCK_OBS), p(static_cast<size_t>(o->n_out) * ML_BLOCK_OBS),
      v(ML_BLOCK_OBS), d(ML_BLOCK_OBS), block_eq(ML_BLOCK_OBS) {
    if (o->constrained) {
        const size_t ms = static_cast<size_t>(mat_matsize());
        b.assign(ms, 0.0);
        g.assign(ms, 0.0);
        H.assign(ms * ms, 0.0);
    }
}

int est_mlogit_eval(MlContext* ctx, const double* z, double* f, double* g_out, double* H_out, int) {
    MlogitWork* mw = static_cast<MlogitWork*>(ctx->extension);
    const MlogitOutcomes& o = *mw->out;
    const int m = o.n_out - 1, k = mw->k, d = m * k, ms = mat_matsize();
    const bool cns = o.constrained != 0;
    const double* b = z;
    double* g = g_out;
    double* H = H_out;
    if (cns) {
        est_mlogit_map_b(*o.map, z, mw->b.data());
        b = mw->b.data();
        g = mw->g.data();
        H = mw->H.data();
    }
    for (int i = 0; i < d; ++i) {
        g[i] = 0;
        std::fill_n(H + static_cast<size_t>(i) * ms, d, 0.0);
    }
    double total = 0;
    mw->reader.rewind();
    int rc = 0;
    while (mw->reader.next(&mw->block, &rc)) {
        const MlBlock& blk = mw->block;
        for (int e = 0; e < m; ++e) ml_block_xb(blk, b + e * k, mw->eta.data() + e * ML_BLOCK_OBS);
        double ll = 0;
        for (int t = 0; t < blk.n; ++t) {
            const int e = est_mlogit_equation(o, blk.y[t]);
            ll += blk.w[t] * probabilities(mw->eta.data(), m, t, e, mw->p.data());
            mw->block_eq[t] = e;
        }
        total += ll;
        for (int e = 0; e < m; ++e) {
            const double* pe = mw->p.data() + e * ML_BLOCK_OBS;
            for (int t = 0; t < blk.n; ++t)
                mw->v[t] = blk.w[t] * (pe[t] - (mw->block_eq[t] == e ? 1.0 : 0.0));
            ml_block_xv(blk, mw->v.data(), g + e * k);
            for (int l = e; l < m; ++l) {
                const double* pl = mw->p.data() + l * ML_BLOCK_OBS;
                for (int t = 0; t < blk.n; ++t) mw->d[t] = blk.w[t] * pe[t] * ((e == l ? 1.0 : 0.0) - pl[t]);
                ml_block_xdx(blk, mw->d.data(), H, ms, e * k, l * k);
            }
        }
    }
    if (rc) return rc;
    *f = -total;
    // Mirror the upper triangle over all d coefficients.
    for (int i = 0; i < d; ++i)
        for (int j = i + 1; j < d; ++j) H[j * ms + i] = H[i * ms + j];
    if (cns) est_mlogit_map_derivs(*o.map, g, H, g_out, H_out, ms);
    return g_interp.break_flag;
}

namespace {

// Calls f(blk, u) for each block of the sample at the coefficients b (in
// the terms the work's reader hands the columns out in): u holds the
// observations' unweighted scores by each equation's index, 1{own outcome}
// less the outcome's probability, equation j's at u[j * ML_BLOCK_OBS + t].
template <class F>
int each_score_block(MlContext* ctx, const double* b, F f) {
    MlogitWork* mw = static_cast<MlogitWork*>(ctx->extension);
    const MlogitOutcomes& o = *mw->out;
    const int m = o.n_out - 1, k = mw->k;
    double* u = mw->p.data();
    mw->reader.rewind();
    int rc = 0;
    while (mw->reader.next(&mw->block, &rc)) {
        const MlBlock& blk = mw->block;
        for (int e = 0; e < m; ++e) ml_block_xb(blk, b + e * k, mw->eta.data() + e * ML_BLOCK_OBS);
        for (int t = 0; t < blk.n; ++t) {
            const int e = est_mlogit_equation(o, blk.y[t]);
            probabilities(mw->eta.data(), m, t, e, u);
            for (int j = 0; j < m; ++j) u[j * ML_BLOCK_OBS + t] = (e == j ? 1.0 : 0.0) - u[j * ML_BLOCK_OBS + t];
        }
        f(blk, u);
    }
    return rc;
}

}  // namespace

int est_mlogit_scores(MlContext* ctx, const double* b, int first) {
    const int m = static_cast<MlogitWork*>(ctx->extension)->out->n_out - 1;
    return each_score_block(ctx, b, [&](const MlBlock& blk, const double* u) {
        for (int t = 0; t < blk.n; ++t)
            for (int j = 0; j < m; ++j) dat_put_num(first + j, blk.obs[t], u[j * ML_BLOCK_OBS + t]);
    });
}

int est_mlogit_meat(MlContext* ctx, const double* b, MlMeat* meat) {
    const int m = static_cast<MlogitWork*>(ctx->extension)->out->n_out - 1;
    return each_score_block(ctx, b, [&](const MlBlock& blk, double* u) {
        for (int j = 0; j < m; ++j)
            for (int t = 0; t < blk.n; ++t) u[j * ML_BLOCK_OBS + t] *= blk.w[t];
        meat->add(blk, u);
    });
}

int est_mlogit_classified(MlContext* ctx, const double* z, int* outcome) {
    MlogitWork* mw = static_cast<MlogitWork*>(ctx->extension);
    const MlogitOutcomes& o = *mw->out;
    const int m = o.n_out - 1, k = mw->k;
    const double* b = z;
    if (o.constrained) {
        est_mlogit_map_b(*o.map, z, mw->b.data());
        b = mw->b.data();
    }
    // The outcome index of each equation, the base last.
    std::vector<int> index;
    for (int i = 0; i < o.n_out; ++i)
        if (i != o.base_index) index.push_back(i);
    index.push_back(o.base_index);
    std::vector<char> mixed(static_cast<size_t>(o.n_out), 0);
    mw->reader.rewind();
    int rc = 0;
    while (mw->reader.next(&mw->block, &rc)) {
        const MlBlock& blk = mw->block;
        for (int e = 0; e < m; ++e) ml_block_xb(blk, b + e * k, mw->eta.data() + e * ML_BLOCK_OBS);
        for (int t = 0; t < blk.n; ++t) {
            const int own = est_mlogit_equation(o, blk.y[t]);
            probabilities(mw->eta.data(), m, t, own, mw->p.data());
            double base = 1;
            for (int j = 0; j <= m; ++j) {
                double pj = 0;
                if (j < m) {
                    pj = mw->p[j * ML_BLOCK_OBS + t];
                    base -= pj;
                } else {
                    pj = base;
                }
                const bool in = j < m ? own == j : own == -1;
                if (in ? !(pj > 0.5) : !(pj < 0.5)) mixed[static_cast<size_t>(index[j])] = 1;
            }
        }
    }
    *outcome = -1;
    for (int i = 0; i < o.n_out && *outcome < 0; ++i)
        if (!mixed[static_cast<size_t>(i)]) *outcome = i;
    return rc;
}

int est_mlogit_separated(MlContext* ctx, const double* b, int* outcome) {
    MlogitWork* mw = static_cast<MlogitWork*>(ctx->extension);
    const MlogitOutcomes& o = *mw->out;
    const int m = o.n_out - 1, k = mw->k;
    *outcome = -1;
    // Equation e's index less equation q's (the base's, m, is 0) for every
    // ordered pair: sep[e * (m + 1) + q] reads it with e's own observations.
    std::vector<MlSeparation> sep(static_cast<size_t>((m + 1) * (m + 1)));
    mw->reader.rewind();
    int rc = 0;
    while (mw->reader.next(&mw->block, &rc)) {
        const MlBlock& blk = mw->block;
        for (int e = 0; e < m; ++e) ml_block_index(blk, b + e * k, mw->eta.data() + e * ML_BLOCK_OBS);
        for (int t = 0; t < blk.n; ++t) {
            int own = est_mlogit_equation(o, blk.y[t]);
            if (own == -1) own = m;
            for (int e = 0; e <= m; ++e) {
                const double ie = e < m ? mw->eta[static_cast<size_t>(e) * ML_BLOCK_OBS + t] : 0;
                for (int q = 0; q <= m; ++q) {
                    if (q == e) continue;
                    const double iq = q < m ? mw->eta[static_cast<size_t>(q) * ML_BLOCK_OBS + t] : 0;
                    sep[static_cast<size_t>(e * (m + 1) + q)].add(ie - iq, own == e);
                }
            }
        }
    }
    if (rc) return rc;
    for (int e = 0; e <= m && *outcome < 0; ++e)
        for (int q = 0; q <= m && *outcome < 0; ++q) {
            if (q == e || !sep[static_cast<size_t>(e * (m + 1) + q)].separates()) continue;
            // Equations 0 .. m-1 are the outcomes other than the base in
            // ascending order.
            *outcome = e == m ? o.base_index : e < o.base_index ? e : e + 1;
        }
    return 0;
}
