// The censored normal likelihood of tobit and cnreg, over the sample a block of observations at a time.
#include <cmath>

#include "data/missing.h"
#include "data/numeric.h"
#include "estimation/est_context.h"
#include "matrix/mat_store.h"
#include "estimation/ml_maximize.h"
#include "models/tobit.h"

namespace {

const double LN_2PI = std::log(2 * M_PI);
// A censored observation this many standard deviations inside its limit
// has a probability of 1 to double precision and contributes nothing.
constexpr double INSIDE_CUT = 6;
// Beyond this many on the wrong side the normal probability is taken from
// its asymptotic series, which neither underflows nor loses digits.
constexpr double TAIL_CUT = 10;

}  // namespace

int est_tobit_class(const TobitLimits& lim, double y, double censor) {
    if (lim.censor_var) return censor < 0 ? 0 : censor > 0 ? 2 : 1;
    if (lim.ll_given && y <= lim.ll) return 0;
    if (lim.ul_given && y >= lim.ul) return 2;
    return 1;
}

bool est_tobit_obs(int cls, double z, double* ll, double* lambda, double* mu) {
    if (cls == 1) {
        *ll = -(LN_2PI + z * z) / 2;
        *lambda = -z;
        *mu = -1;
        return true;
    }
    // s z is the argument of Phi: z for the left side, -z for the right.
    const double s = cls == 0 ? 1 : -1;
    const double u = s * z;
    if (u > INSIDE_CUT) return false;
    if (u < -TAIL_CUT) {
        const double z2 = z * z;
        const double L = 1 - 1 / z2 + 3 / (z2 * z2) - 15 / (z2 * z2 * z2) + 105 / (z2 * z2 * z2 * z2);
        *ll = -(LN_2PI + z2) / 2 - std::log(std::fabs(z) / L);
        *lambda = s * std::fabs(z) / L;
    } else {
        const double Phi = num_normprob(u);
        *ll = std::log(Phi);
        *lambda = s * num_normden(z) / Phi;
    }
    *mu = -*lambda * (z + *lambda);
    return true;
}

TobitWork::TobitWork(const MlContext* ctx, const TobitLimits* lim, bool aw)
    : limits(lim), analytic(aw), reader(ctx, true, lim->censor_var), xb(ML_BLOCK_OBS),
      v(ML_BLOCK_OBS), vs(ML_BLOCK_OBS), d(ML_BLOCK_OBS),
      hcol(static_cast<size_t>(mat_matsize())) {}

int est_tobit_eval(MlContext* ctx, const double* b, double* f, double* g, double* H, int want) {
    TobitWork* tw = static_cast<TobitWork*>(ctx->extension);
    const TobitLimits& lim = *tw->limits;
    const int k = ctx->k, ms = mat_matsize(), s_at = k - 1;
    ml_accum_clear(ctx, f, g, H, want ? 1 : 0);
    const double sigma = b[s_at];
    if (!(sigma > 0)) {
        *f = MISSING;
        return 0;
    }
    double total = 0, g_s = 0, h_ss = 0;
    std::vector<double>& hcol = tw->hcol;
    std::fill(hcol.begin(), hcol.end(), 0.0);
    tw->reader.rewind();
    int rc = 0;
    while (tw->reader.next(&tw->block, &rc)) {
        const MlBlock& blk = tw->block;
        double* xb = tw->xb.data();
        ml_block_xb(blk, b, xb);
        double ll_sum = 0;
        for (int t = 0; t < blk.n; ++t) {
            const double w = blk.w[t];
            // Analytic weights scale the observation's sigma; other weights
            // multiply its contribution.
            const double sig_i = tw->analytic ? sigma / std::sqrt(w) : sigma;
            const double wt = tw->analytic ? 1 : w;
            const double y = blk.y[t];
            const int cls = est_tobit_class(lim, y, blk.extra[t]);
            const double c = lim.censor_var || cls == 1 ? y : cls == 0 ? lim.ll : lim.ul;
            const double z = (c - xb[t]) / sig_i;
            double ll, lam, mu;
            if (!est_tobit_obs(cls, z, &ll, &lam, &mu)) {
                tw->v[t] = tw->vs[t] = tw->d[t] = 0;
                continue;
            }
            if (cls == 1) ll -= std::log(sig_i);
            ll_sum += wt * ll;
            // Derivatives of the objective (minus the log likelihood) with
            // dz/db = -x/sig_i and dz/dsigma = -z/sigma.
            tw->v[t] = wt * lam / sig_i;
            tw->d[t] = -wt * mu / (sig_i * sig_i);
            tw->vs[t] = -wt * (mu * z + lam) / (sigma * sig_i);
            g_s += wt * lam * z / sigma + (cls == 1 ? wt / sigma : 0);
            h_ss += -wt * (mu * z * z + 2 * lam * z) / (sigma * sigma) - (cls == 1 ? wt / (sigma * sigma) : 0);
        }
        total += ll_sum;
        if (want) {
            ml_block_xv(blk, tw->v.data(), g);
            ml_block_xdx(blk, tw->d.data(), H, ms, 0, 0);
            ml_block_xv(blk, tw->vs.data(), hcol.data());
        }
    }
    if (rc) return rc;
    *f = -total;
    if (want) {
        g[s_at] += g_s;
        for (int j = 0; j < s_at; ++j) H[j * ms + s_at] += hcol[static_cast<size_t>(j)];
        H[s_at * ms + s_at] += h_ss;
    }
    return ml_hessian_symmetrize(ctx, H, want);
}
