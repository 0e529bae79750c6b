// The likelihoods of logit and probit and their scores, over the sample a block of observations at a time.
#include "models/logit.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/numeric.h"
#include "engine/interp.h"
#include "estimation/est_context.h"
#include "estimation/est_results.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"
#include "estimation/ml_maximize.h"
#include "estimation/ml_sandwich.h"

namespace {

// Beyond these indexes an observation on the side of its outcome is taken
// as completely determined: its likelihood is 1 to double precision.
constexpr double LOGIT_CAP = 18;
constexpr double PROBIT_CAP = 6;

// The per-observation terms of a likelihood: the log likelihood of one
// observation, the first derivative by the index (r) and minus the second
// (h), before weighting.
struct Terms {
    double ll, r, h;
};

inline Terms logit_terms(int y, double xb) {
    // p and q each computed directly, so that neither loses digits as the
    // other nears 1.
    const double e = std::exp(-std::fabs(xb));
    const double big = 1 / (1 + e), small = e / (1 + e);
    const double p = xb >= 0 ? big : small, q = xb >= 0 ? small : big;
    // On the side of its outcome the exponential in the likelihood is e
    // itself (its argument is -|xb|), so only the others need their own.
    const bool fits = (y != 0) == (xb >= 0);
    const double ll = fits ? -std::log1p(e) : y ? -std::log1p(std::exp(-xb)) : -std::log1p(std::exp(xb));
    return {ll, y ? q : -p, p * q};
}

inline Terms probit_terms(int y, double xb) {
    const double s = y ? xb : -xb;
    const double Phi = num_normprob(s);
    const double lambda = (y ? 1 : -1) * num_normden(xb) / Phi;
    return {std::log(Phi), lambda, lambda * (lambda + xb)};
}

// The probit likelihood of a block (as probit_terms gives it), the
// probabilities of its observations computed together; the block's log
// likelihood, its terms added in observation order.
double probit_block(const MlBlock& blk, MlClasses& cl, double* xb, double* v, double* d, bool weighted,
                    LogitWork* lw) {
    double* side = lw->side.data();
    double* Phi = lw->Phi.data();
    int* kept = lw->kept.data();
    int m = 0;
    for (int t = 0; t < blk.n; ++t) {
        const int y = blk.outcome[t] ? 1 : 0;
        double index = xb[t];
        if (!cl.classify(y, blk.w[t], &index, PROBIT_CAP, weighted)) {
            v[t] = d[t] = 0;
            continue;
        }
        xb[t] = index;
        side[m] = y ? index : -index;
        kept[m++] = t;
    }
    // The densities come with the probabilities (the density is even, so
    // that of the index on the outcome's side is that of the index).
    double* den = lw->den.data();
    num_normprob_n(side, Phi, m, den);
    double ll = 0;
    for (int i = 0; i < m; ++i) {
        const int t = kept[i];
        const int y = blk.outcome[t] ? 1 : 0;
        const double w = blk.w[t];
        const double index = xb[t];
        const double lambda = (y ? 1 : -1) * den[i] / Phi[i];
        const Terms tm{std::log(Phi[i]), lambda, lambda * (lambda + index)};
        ll += w * tm.ll;
        v[t] = -w * tm.r;
        d[t] = w * tm.h;
    }
    return ll;
}

template <bool IsLogit>
int eval_kind(MlContext* ctx, const double* b, double* f, double* g, double* H, int want) {
    LogitWork* lw = static_cast<LogitWork*>(ctx->extension);
    const int ms = mat_matsize();
    ml_accum_clear(ctx, f, g, H, want ? 1 : 0);
    lw->classes.clear(ctx->weighted != 0);
    const double cap = IsLogit ? LOGIT_CAP : PROBIT_CAP;
    double* xb = lw->xb.data();
    double* v = lw->v.data();
    double* d = lw->d.data();
    double total = 0;
    lw->reader.rewind();
    int rc = 0;
    const bool weighted = ctx->weighted != 0;
    while (lw->reader.next(&lw->block, &rc)) {
        const MlBlock& blk = lw->block;
        ml_block_xb(blk, b, xb);
        // The classification, its counts and weighted totals kept in locals
        // over the block (each total still added in observation order).
        MlClasses cl = lw->classes;
        double ll = 0;
        if constexpr (!IsLogit) {
            ll = probit_block(blk, cl, xb, v, d, weighted, lw);
        } else for (int t = 0; t < blk.n; ++t) {
            const int y = blk.outcome[t] ? 1 : 0;
            const double w = blk.w[t];
            double index = xb[t];
            if (!cl.classify(y, w, &index, cap, weighted)) {
                v[t] = d[t] = 0;
                continue;
            }
            const Terms tm = IsLogit ? logit_terms(y, index) : probit_terms(y, index);
            ll += w * tm.ll;
            v[t] = -w * tm.r;
            d[t] = w * tm.h;
        }
        lw->classes = cl;
        total += ll;
        if (want) {
            ml_block_xv(blk, v, g);
            ml_block_xdx(blk, d, H, ms, 0, 0);
        }
    }
    if (rc) return rc;
    *f = -total;
    return ml_hessian_symmetrize(ctx, H, want);
}

}  // namespace

LogitWork::LogitWork(const MlContext* ctx)
    : reader(ctx, false), xb(ML_BLOCK_OBS), v(ML_BLOCK_OBS), d(ML_BLOCK_OBS), side(ML_BLOCK_OBS),
      Phi(ML_BLOCK_OBS), den(ML_BLOCK_OBS), kept(ML_BLOCK_OBS) {}

int est_logit_eval(MlContext* ctx, const double* b, double* f, double* g, double* H, int want) {
    return eval_kind<true>(ctx, b, f, g, H, want);
}

int est_probit_eval(MlContext* ctx, const double* b, double* f, double* g, double* H, int want) {
    return eval_kind<false>(ctx, b, f, g, H, want);
}

namespace {

// The weighted scores u of a block's observations at the indexes xb: the
// weight times the derivative of the observation's log likelihood by its
// index.
void block_scores(const MlBlock& blk, const double* xb, bool logit, double* u) {
    for (int t = 0; t < blk.n; ++t) {
        const int y = blk.outcome[t] ? 1 : 0;
        double s;
        if (logit) {
            s = logit_terms(y, xb[t]).r;
        } else {
            // A probability of 0 or 1 on the observation's side gives
            // a score of 0, not a missing value.
            const double Phi = num_normprob(xb[t]);
            const double phi = num_normden(xb[t]);
            if (y) s = Phi == 0 ? 0 : phi / Phi;
            else s = Phi == 1 ? 0 : -phi / (1 - Phi);
        }
        u[t] = blk.w[t] * s;
    }
}

// Each block's scores at b, handed to f with the block.
template <class F>
int each_score_block(MlContext* ctx, const double* b, F f) {
    LogitWork* lw = static_cast<LogitWork*>(ctx->extension);
    const bool logit = ctx->kind == EST_LOGIT;
    double* xb = lw->xb.data();
    double* u = lw->v.data();
    lw->reader.rewind();
    int rc = 0;
    while (lw->reader.next(&lw->block, &rc)) {
        const MlBlock& blk = lw->block;
        ml_block_xb(blk, b, xb);
        block_scores(blk, xb, logit, u);
        f(blk, u);
    }
    return rc;
}

}  // namespace

int est_logit_scores(int score_var, MlContext* ctx, const double* b) {
    return each_score_block(ctx, b, [&](const MlBlock& blk, const double* u) {
        for (int t = 0; t < blk.n; ++t) dat_put_num(score_var, blk.obs[t], u[t]);
    });
}

int est_logit_meat(MlContext* ctx, const double* b, MlMeat* meat) {
    return each_score_block(ctx, b, [&](const MlBlock& blk, const double* u) { meat->add(blk, u); });
}
