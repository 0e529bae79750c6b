// The ordered logit and probit likelihoods and their scores, over the sample a block of observations at a time.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/numeric.h"
#include "engine/interp.h"
#include "estimation/est_context.h"
#include "matrix/mat_store.h"
#include "estimation/ml_maximize.h"
#include "estimation/ml_sandwich.h"
#include "models/ologit.h"

namespace {

// An observation whose category has at least this probability counts as
// completely determined.
constexpr double DETERMINED_P = 0.999999;

// Below this probability an observation's terms are taken from the
// logarithms of its tails (the densities and tails themselves reach the
// subnormal range not far below).
constexpr double LOG_TAILS_BELOW = 1e-280;

const double LN_SQRT_2PI = 0.5 * std::log(2 * std::numbers::pi);

// The distribution F at t, its upper tail 1 - F(t), the density f and its
// derivative f'.
struct Dist {
    double F, Fbar, f, fp;
};

Dist dist(bool logistic, double t) {
    Dist d;
    if (logistic) {
        const double e = std::exp(-std::fabs(t));
        const double big = 1 / (1 + e), small = e / (1 + e);
        d.F = t >= 0 ? big : small;
        d.Fbar = t >= 0 ? small : big;
        d.f = big * small;
        d.fp = d.f * (d.Fbar - d.F);
    } else {
        d.F = num_normprob(t);
        d.Fbar = num_normprob(-t);
        d.f = num_normden(t);
        d.fp = -t * d.f;
    }
    return d;
}

// ln F(t), finite however far t lies in the lower tail.
double ln_tail(bool logistic, double t) {
    if (!logistic) return num_lnnormprob(t);
    return t < 0 ? t - std::log1p(std::exp(t)) : -std::log1p(std::exp(-t));
}

// ln f(t).
double ln_density(bool logistic, double t) {
    if (!logistic) return -0.5 * t * t - LN_SQRT_2PI;
    const double a = std::fabs(t);
    return -a - 2 * std::log1p(std::exp(-a));
}

}  // namespace

int est_ologit_category(const OrderedCats& c, double y) {
    const double* end = c.values + c.n_cat;
    const double* p = std::lower_bound(c.values, end, y);
    return p != end && *p == y ? static_cast<int>(p - c.values) : -1;
}

void est_ologit_obs(bool logistic, int j, int n, const double* cut, double xb, OrderedObs* o) {
    const bool upper = j < n - 1, lower = j > 0;
    const double tu = upper ? cut[j] - xb : 0, tl = lower ? cut[j - 1] - xb : 0;
    Dist du{1, 0, 0, 0}, dl{0, 1, 0, 0};
    if (upper) du = dist(logistic, tu);
    if (lower) dl = dist(logistic, tl);
    // Each probability from the tails that keep its digits: the lower tail
    // below the first cut point, the upper tail above the last (1 - F would
    // be 0 where the index lies far below that cut point), and between two
    // cut points the difference of upper tails where both lie above the
    // index, of lower tails otherwise.
    const bool upper_tails = lower && tl > 0;
    double P;
    if (!upper) P = lower ? dl.Fbar : 1;
    else if (!lower) P = du.F;
    else P = upper_tails ? dl.Fbar - du.Fbar : du.F - dl.F;
    // The densities over P (ru, rl) and their derivatives over P (qu, ql).
    double ru = du.f, rl = dl.f, qu = du.fp, ql = dl.fp;
    if (P >= LOG_TAILS_BELOW) {
        o->P = P;
        o->lnP = std::log(P);
        ru /= P, rl /= P, qu /= P, ql /= P;
    } else {
        // Far in a tail P and the densities underflow: take them in logs,
        // the difference of two tails as the larger times 1 - their ratio.
        double lnP;
        if (upper_tails) {
            const double a = ln_tail(logistic, -tl);
            lnP = upper ? a + std::log(-std::expm1(ln_tail(logistic, -tu) - a)) : a;
        } else {
            const double a = ln_tail(logistic, tu);
            lnP = lower ? a + std::log(-std::expm1(ln_tail(logistic, tl) - a)) : a;
        }
        o->lnP = lnP;
        o->P = std::exp(lnP);
        // f'/f: -t for the normal, 1 - 2F(t) for the logistic.
        ru = upper ? std::exp(ln_density(logistic, tu) - lnP) : 0;
        rl = lower ? std::exp(ln_density(logistic, tl) - lnP) : 0;
        qu = ru * (logistic ? du.Fbar - du.F : -tu);
        ql = rl * (logistic ? dl.Fbar - dl.F : -tl);
    }
    if (!(o->lnP > -HUGE_VAL)) return;
    // The derivatives of P by (xb, upper cut, lower cut) over P, and its
    // second derivatives over P; then those of ln P.
    const double dP[3] = {-(ru - rl), ru, -rl};
    const double d2P[3][3] = {{qu - ql, -qu, ql}, {-qu, qu, 0}, {ql, 0, -ql}};
    for (int a = 0; a < 3; ++a) {
        o->d[a] = dP[a];
        for (int b = 0; b < 3; ++b) o->h[a][b] = d2P[a][b] - dP[a] * dP[b];
    }
}

OlogitWork::OlogitWork(const MlContext* ctx, const OrderedCats* c, bool lg)
    : cats(c), logistic(lg), reader(ctx, true), xb(ML_BLOCK_OBS), v(ML_BLOCK_OBS), d(ML_BLOCK_OBS),
      cross(static_cast<size_t>(OLOGIT_MAX_CATS) * mat_matsize()) {}

int est_ologit_eval(MlContext* ctx, const double* b, double* f, double* g, double* H, int want) {
    OlogitWork* ow = static_cast<OlogitWork*>(ctx->extension);
    const OrderedCats& cats = *ow->cats;
    const int n = cats.n_cat, ms = mat_matsize();
    const int r = ctx->k - (n - 1);
    const double* cut = b + r;
    ml_accum_clear(ctx, f, g, H, want ? 1 : 0);
    ow->determined = 0;
    for (int j = 0; j + 1 < n - 1; ++j) {
        if (!(cut[j + 1] > cut[j])) {
            *f = MISSING;
            return 0;
        }
    }
    // b by cut point products, cut point c's row at cross[c * r].
    std::fill(ow->cross.begin(), ow->cross.begin() + static_cast<long>((n > 1 ? n - 1 : 0) * r), 0.0);
    double total = 0;
    ow->reader.rewind();
    int rc = 0;
    while (ow->reader.next(&ow->block, &rc)) {
        const MlBlock& blk = ow->block;
        double* xb = ow->xb.data();
        ml_block_xb(blk, b, xb);
        double ll = 0;
        for (int t = 0; t < blk.n; ++t) {
            const int j = est_ologit_category(cats, blk.y[t]);
            const double w = blk.w[t];
            OrderedObs o;
            est_ologit_obs(ow->logistic, j, n, cut, xb[t], &o);
            if (!(o.lnP > -HUGE_VAL)) {
                *f = MISSING;
                return g_interp.break_flag;
            }
            if (o.P > DETERMINED_P) ++ow->determined;
            ll += w * o.lnP;
            ow->v[t] = -w * o.d[0];
            ow->d[t] = -w * o.h[0][0];
            if (!want) continue;
            // The cut points that bound the category: upper j, lower j - 1.
            const int at[3] = {-1, j < n - 1 ? r + j : -1, j > 0 ? r + j - 1 : -1};
            for (int a = 1; a < 3; ++a) {
                if (at[a] < 0) continue;
                g[at[a]] -= w * o.d[a];
                double* row = ow->cross.data() + static_cast<size_t>(at[a] - r) * r;
                const double c = -w * o.h[0][a];
                for (int i = 0; i < r; ++i) row[i] += c * blk.col(i)[t];
                for (int e = 1; e < 3; ++e) {
                    if (at[e] < 0 || at[e] < at[a]) continue;
                    H[at[a] * ms + at[e]] -= w * o.h[a][e];
                }
            }
        }
        total += ll;
        if (want) {
            ml_block_xv(blk, ow->v.data(), g);
            ml_block_xdx(blk, ow->d.data(), H, ms, 0, 0);
        }
    }
    if (rc) return rc;
    *f = -total;
    if (want)
        for (int c = 0; c < n - 1; ++c)
            for (int i = 0; i < r; ++i) H[i * ms + r + c] += ow->cross[static_cast<size_t>(c) * r + i];
    return ml_hessian_symmetrize(ctx, H, want);
}

namespace {

// Walks the sample's blocks at the coefficients b (r of the regressors,
// then the cut points): each(blk, t, j, o) for every observation t of a
// block, j its category and o its terms, then done(blk). 0 or the Break
// code.
template <class Each, class Done>
int each_ordered_obs(OlogitWork* ow, const double* b, int r, Each each, Done done) {
    const OrderedCats& cats = *ow->cats;
    const int n = cats.n_cat;
    ow->reader.rewind();
    int rc = 0;
    while (ow->reader.next(&ow->block, &rc)) {
        const MlBlock& blk = ow->block;
        double* xb = ow->xb.data();
        ml_block_xb(blk, b, xb);
        for (int t = 0; t < blk.n; ++t) {
            const int j = est_ologit_category(cats, blk.y[t]);
            OrderedObs o;
            est_ologit_obs(ow->logistic, j, n, b + r, xb[t], &o);
            each(blk, t, j, o);
        }
        done(blk);
    }
    return rc;
}

}  // namespace

int est_ologit_scores(MlContext* ctx, const double* b, int first) {
    OlogitWork* ow = static_cast<OlogitWork*>(ctx->extension);
    const int n = ow->cats->n_cat;
    const int r = ctx->k - (n - 1);
    const int cut0 = first + 1;
    return each_ordered_obs(
        ow, b, r,
        [&](const MlBlock& blk, int t, int j, const OrderedObs& o) {
            const int obs = blk.obs[t];
            for (int c = 0; c < n - 1; ++c) dat_put_num(cut0 + c, obs, 0);
            const bool ok = o.lnP > -HUGE_VAL;
            dat_put_num(first, obs, r == 0 ? 0 : ok ? o.d[0] : MISSING);
            if (j < n - 1) dat_put_num(cut0 + j, obs, ok ? o.d[1] : MISSING);
            if (j > 0) dat_put_num(cut0 + j - 1, obs, ok ? o.d[2] : MISSING);
        },
        [](const MlBlock&) {});
}

int est_ologit_meat(MlContext* ctx, const double* b, MlMeat* meat) {
    OlogitWork* ow = static_cast<OlogitWork*>(ctx->extension);
    const int n = ow->cats->n_cat;
    const int r = ctx->k - (n - 1);
    // The weighted scores of a block: by xb, then by each cut point (those
    // a block leaves unset are 0).
    std::vector<double> u(static_cast<size_t>(n) * ML_BLOCK_OBS, 0.0);
    return each_ordered_obs(
        ow, b, r,
        [&](const MlBlock& blk, int t, int j, const OrderedObs& o) {
            const double w = blk.w[t];
            u[static_cast<size_t>(t)] = w * o.d[0];
            if (j < n - 1) u[static_cast<size_t>(1 + j) * ML_BLOCK_OBS + t] = w * o.d[1];
            if (j > 0) u[static_cast<size_t>(j) * ML_BLOCK_OBS + t] = w * o.d[2];
        },
        [&](const MlBlock& blk) {
            meat->add(blk, u.data());
            std::fill(u.begin() + ML_BLOCK_OBS, u.end(), 0.0);
        });
}
