// Panel likelihoods of the random-effects linear and interval regressions.
#include <cmath>
#include <numbers>

#include "data/numeric.h"
#include "engine/interp.h"
#include "matrix/mat_store.h"
#include "models/xtre.h"
#include "models/xtre_quad_panel.h"

namespace {

double sign_of(double v) { return v < 0 ? -1 : 1; }

// ln f of an observation as a function g of e = (y - eta) / sigma: its
// derivatives in eta and sigma from g' and g''. The first derivatives go to
// f1 (eta) and fe (sigma), the second to h11, h1e and hee.
struct NormalDerivs {
    double f1 = 0, fe = 0, h11 = 0, h1e = 0, hee = 0;
};

NormalDerivs through_e(double e, double g1, double g2, double sigma) {
    const double s2 = sigma * sigma;
    NormalDerivs r;
    r.f1 = -g1 / sigma;
    r.fe = -g1 * e / sigma;
    r.h11 = g2 / s2;
    r.h1e = (g2 * e + g1) / s2;
    r.hee = (g2 * e * e + 2 * g1 * e) / s2;
    return r;
}

double normal_density(double x) { return std::exp(-x * x / 2) / std::sqrt(2 * std::numbers::pi); }

// Phi(e2) - Phi(e1), from the upper tail when both lie above 0 so that the
// difference of two numbers near 1 does not lose its digits.
double interval_prob(double e1, double e2) {
    if (e1 > 0) return num_normprob(-e1) - num_normprob(-e2);
    return num_normprob(e2) - num_normprob(e1);
}

// The interval regression: eta = xb + sqrt(2) sigma_u X_t, sigma_u = |b_u|,
// sigma_e = |b_e|.
struct IntregModel {
    static constexpr int n_anc = 2;
    static constexpr bool log_form = false;
    const XtreContext& c;
    double scale;      // sqrt(2) sigma_u
    double sigma;      // sigma_e
    double sign_u, sign_e;
    double lik(int i, double eta) const {
        const double e1 = (c.y[i] - eta) / sigma;
        switch (c.code[i]) {
        case XTRE_CENS_POINT: return normal_density(e1) / sigma;
        case XTRE_CENS_LEFT: return num_normprob((c.y2[i] - eta) / sigma);
        case XTRE_CENS_RIGHT: return num_normprob(-e1);
        default: return interval_prob(e1, (c.y2[i] - eta) / sigma);
        }
    }
    NormalDerivs derivs(int i, double eta) const {
        const double e1 = (c.y[i] - eta) / sigma;
        switch (c.code[i]) {
        case XTRE_CENS_POINT: {
            // g(e) = -e^2 / 2, and ln f has -ln sigma besides.
            NormalDerivs r = through_e(e1, -e1, -1, sigma);
            r.fe -= 1 / sigma;
            r.hee += 1 / (sigma * sigma);
            return r;
        }
        case XTRE_CENS_LEFT: {
            const double e2 = (c.y2[i] - eta) / sigma;
            const double l = num_mills_ratio(1, e2);
            return through_e(e2, l, -l * (e2 + l), sigma);
        }
        case XTRE_CENS_RIGHT: {
            const double l = num_mills_ratio(-1, e1);
            return through_e(e1, l, -l * (e1 + l), sigma);
        }
        default: {
            const double e2 = (c.y2[i] - eta) / sigma;
            const double D = interval_prob(e1, e2);
            NormalDerivs r;
            // An interval the model gives no probability adds no terms.
            if (!(D > XTRE_FLOOR)) return r;
            const double r1 = normal_density(e1) / D, r2 = normal_density(e2) / D;
            const double s2 = sigma * sigma;
            r.f1 = (r1 - r2) / sigma;
            r.fe = (e1 * r1 - e2 * r2) / sigma;
            const double f11 = (e1 * r1 - e2 * r2) / s2;
            const double f1e = (r2 - r1 + e1 * e1 * r1 - e2 * e2 * r2) / s2;
            const double fee = ((e1 * e1 * e1 - 2 * e1) * r1 - (e2 * e2 * e2 - 2 * e2) * r2) / s2;
            r.h11 = f11 - r.f1 * r.f1;
            r.h1e = f1e - r.f1 * r.fe;
            r.hee = fee - r.fe * r.fe;
            return r;
        }
        }
    }
    void terms(int i, int t, double eta, XtreTerms* o) const {
        const NormalDerivs r = derivs(i, eta);
        // d eta / d b_u at node t; eta is linear in b_u.
        const double du = std::numbers::sqrt2 * c.nodes[static_cast<size_t>(t)] * sign_u;
        o->d = r.f1;
        o->c = -r.h11;
        o->g[0] = r.f1 * du;
        o->g[1] = r.fe * sign_e;
        o->m[0] = -r.h11 * du;
        o->m[1] = -r.h1e * sign_e;
        o->h[0] = -r.h11 * du * du;
        o->h[1] = -r.h1e * du * sign_e;
        o->h[2] = -r.hee;
    }
};

}  // namespace

int est_xtre_intreg_ll(int first, int last, const double* b, int want, double* ll, double* g,
                       double* H) {
    XtreContext& c = *g_xtre;
    const double bu = b[c.anc_index], be = b[c.anc_index + 1];
    const IntregModel m{c, std::numbers::sqrt2 * std::fabs(bu), std::fabs(be), sign_of(bu),
                        sign_of(be)};
    return xtre_quad_panel(m, first, last, want, ll, g, H);
}

// The linear regression integrates the panel effect in closed form. With
// u = sigma_u^2, e = sigma_e^2, F = n u + e and the residual sums R1, R2,
// the panel adds
//   l = -(w/2) ((R2 - u R1^2 / F) / e + ln F + (n - 1) ln e + n ln(2 pi)),
// which equals the usual form with ln(1 + n u / e) + n ln(2 pi e). Its
// derivatives in u and e are chained to b_u and b_e (u = b_u^2, e = b_e^2).
int est_xtre_regress_ll(int first, int last, const double* b, int want, double* ll, double* g,
                        double* H) {
    XtreContext& c = *g_xtre;
    const int K = c.anc_index;
    const double bu = b[K], be = b[K + 1];
    const double u = bu * bu, e = be * be;
    const double w = c.weight[static_cast<size_t>(first)];
    const int n = last - first + 1;
    const double F = n * u + e;
    const double theta = u / F;
    double R1 = 0, R2 = 0;
    for (int i = first; i <= last; ++i) {
        const double r = c.y[i] - c.xb[i];
        R1 += r;
        R2 += r * r;
    }
    *ll -= w / 2 * ((R2 - theta * R1 * R1) / e + std::log(F) + (n - 1) * std::log(e) +
                    n * std::log(2 * std::numbers::pi));
    if (!want) return 0;

    // Per covariate: the sum of x and of x times the residual.
    const int ms = mat_matsize();
    double* Sx = c.cross.data();
    double* Sxr = Sx + K;
    for (int j = 0; j < 2 * K; ++j) Sx[j] = 0;
    for (int i = first; i <= last; ++i) {
        if (int bk = sys_poll_step()) return bk;
        const double* xi = c.x.data() + static_cast<size_t>(i) * K;
        const double r = c.y[i] - c.xb[i];
        for (int j = 0; j < K; ++j) {
            Sx[j] += xi[j];
            Sxr[j] += xi[j] * r;
            double* row = H + static_cast<size_t>(j) * ms;
            for (int l = j; l < K; ++l) row[l] += w / e * xi[j] * xi[l];
        }
    }
    const double F2 = F * F, F3 = F2 * F;
    for (int j = 0; j < K; ++j) {
        double* row = H + static_cast<size_t>(j) * ms;
        for (int l = j; l < K; ++l) row[l] -= w / e * theta * Sx[j] * Sx[l];
        const double dj = w / e * (Sxr[j] - theta * R1 * Sx[j]);
        g[j] -= dj;
        // d/du and d/de of dj.
        const double dju = -w * R1 * Sx[j] / F2;
        const double dje = -dj / e + w / e * u * R1 * Sx[j] / F2;
        row[K] -= 2 * bu * dju;
        row[K + 1] -= 2 * be * dje;
    }
    // First and second derivatives of l in u and e.
    const double lu = w / 2 * (R1 * R1 / F2 - n / F);
    const double le = -w / 2 * (-R2 / (e * e) + u * R1 * R1 * (F + e) / (F2 * e * e) + 1 / F +
                                (n - 1) / e);
    const double luu = w / 2 * (-2 * n * R1 * R1 / F3 + double(n) * n / F2);
    const double lue = w / 2 * (-2 * R1 * R1 / F3 + n / F2);
    const double lee = -w / 2 * (2 * R2 / (e * e * e) +
                                 u * R1 * R1 * (2 / (F2 * e * e) - 2 * (F + e) / (F3 * e * e) -
                                                2 * (F + e) / (F2 * e * e * e)) -
                                 1 / F2 - (n - 1) / (e * e));
    g[K] -= 2 * bu * lu;
    g[K + 1] -= 2 * be * le;
    H[static_cast<size_t>(K) * ms + K] -= 2 * lu + 4 * u * luu;
    H[static_cast<size_t>(K) * ms + K + 1] -= 4 * bu * be * lue;
    H[static_cast<size_t>(K + 1) * ms + K + 1] -= 2 * le + 4 * e * lee;
    return 0;
}
