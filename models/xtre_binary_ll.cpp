// Panel likelihoods of the random-effects probit, logit, complementary log-log and Poisson models.
#include <cmath>
#include <numbers>

#include "data/numeric.h"
#include "models/xtre.h"
#include "models/xtre_quad_panel.h"

namespace {

// Below this q x the ratio phi(x) / Phi(q x) is taken from its asymptotic
// series: Phi(q x) is then too small to divide by with full accuracy.
constexpr double MILLS_SERIES_BELOW = -30;

// Below this exp(eta) the complementary log-log success probability's
// logarithm is eta + ln(1 - exp(eta)/2), whose next term exp(eta)^2/24 is
// then below 5e-12 of it.
constexpr double CLOGLOG_SMALL_U = 1e-5;

// The probit observation: Phi(q eta).
struct ProbitObs {
    static double lik(const XtreContext& c, int i, double eta) { return num_normprob(c.sign[i] * eta); }
    static double log_lik(const XtreContext& c, int i, double eta) { return num_lnnormprob(c.sign[i] * eta); }
    static void deriv(const XtreContext& c, int i, double eta, double* d, double* cc) {
        *d = num_mills_ratio(c.sign[i], eta);
        *cc = *d * (eta + *d);
    }
};

// The logit observation: 1 / (1 + exp(-q eta)). Its curvature is
// Lambda (1 - Lambda), formed from exp(-|eta|) so that it never overflows.
struct LogitObs {
    static double lik(const XtreContext& c, int i, double eta) {
        return 1 / (1 + std::exp(-c.sign[i] * eta));
    }
    // ln Lambda(x) = -ln(1 + e^-x), formed from e^-|x| so that it never
    // overflows.
    static double log_lik(const XtreContext& c, int i, double eta) {
        const double x = c.sign[i] * eta;
        return x >= 0 ? -std::log1p(std::exp(-x)) : x - std::log1p(std::exp(x));
    }
    static void deriv(const XtreContext& c, int i, double eta, double* d, double* cc) {
        const int q = c.sign[i];
        *d = q / (1 + std::exp(q * eta));
        const double e = std::exp(-std::fabs(eta));
        *cc = e / ((1 + e) * (1 + e));
    }
};

// The complementary log-log observation: 1 - exp(-exp(eta)) for a nonzero
// outcome, exp(-exp(eta)) for a zero one. The success probability is formed
// by expm1 so that it keeps its digits where exp(eta) is small.
// Its likelihood and derivatives both take exp(eta), kept between them.
struct CloglogObs {
    static constexpr bool keeps_exp = true;
    static double lik(const XtreContext& c, int i, double eta) { return lik_u(c, i, eta, std::exp(eta)); }
    static double lik_u(const XtreContext& c, int i, double, double u) {
        return c.sign[i] > 0 ? -std::expm1(-u) : std::exp(-u);
    }
    // ln of the same: -e^eta for a zero outcome; for a nonzero one
    // ln(1 - exp(-e^eta)), which is eta + ln(1 - e^eta/2 + ...) where e^eta
    // is small or lost below the smallest double.
    static double log_lik(const XtreContext& c, int i, double eta) {
        const double u = std::exp(eta);
        if (c.sign[i] < 0) return -u;
        return u < CLOGLOG_SMALL_U ? eta + std::log1p(-u / 2) : std::log(-std::expm1(-u));
    }
    static void deriv_u(const XtreContext& c, int i, double, double u, double* d, double* cc) {
        if (c.sign[i] < 0) {
            *d = -u;
            *cc = u;
            return;
        }
        // d = u / (e^u - 1): 1 in the limit u -> 0, 0 once e^u overflows.
        if (u == 0) {
            *d = 1;
            *cc = 0;
            return;
        }
        *d = u / std::expm1(u);
        *cc = *d == 0 ? 0 : *d * (u - 1 + *d);
    }
};

// The Poisson observation, in logs: y eta - exp(eta) - ln y!.
// exp(eta) is kept between the likelihood and the derivatives.
struct PoissonObs {
    static constexpr bool keeps_exp = true;
    static double lik(const XtreContext& c, int i, double eta) { return lik_u(c, i, eta, std::exp(eta)); }
    static double lik_u(const XtreContext& c, int i, double eta, double u) { return c.y[i] * eta - u - c.y2[i]; }
    static void deriv_u(const XtreContext& c, int i, double, double u, double* d, double* cc) {
        *d = c.y[i] - u;
        *cc = u;
    }
};

// A model with one ancillary coefficient a: the panel effect has variance
// rho / (1 - rho), rho = e^a / (1 + e^a), and enters eta as s X_t with
// s = sqrt(2 rho / (1 - rho)). de1[t] and de2[t] are the first and second
// derivatives of eta in a at node t.
template <class Obs, bool Log>
struct OneParam {
    static constexpr int n_anc = 1;
    static constexpr bool log_form = Log;
    const XtreContext& c;
    double scale;
    const double* de1;
    const double* de2;
    static constexpr bool keeps_exp = xtre_keeps_exp<Obs>();
    double lik(int i, double eta) const { return Obs::lik(c, i, eta); }
    double lik_u(int i, double eta, double u) const { return Obs::lik_u(c, i, eta, u); }
    double log_lik(int i, double eta) const
        requires requires(const XtreContext& x) { Obs::log_lik(x, 0, 0.0); } { return Obs::log_lik(c, i, eta); }
    void terms(int i, int t, double eta, XtreTerms* o) const {
        double d = 0, cc = 0;
        Obs::deriv(c, i, eta, &d, &cc);
        chain(t, d, cc, o);
    }
    void terms_u(int i, int t, double eta, double u, XtreTerms* o) const {
        double d = 0, cc = 0;
        Obs::deriv_u(c, i, eta, u, &d, &cc);
        chain(t, d, cc, o);
    }
    // The terms of an observation whose derivatives in eta are d and -cc.
    void chain(int t, double d, double cc, XtreTerms* o) const {
        o->d = d;
        o->c = cc;
        o->g[0] = d * de1[t];
        o->m[0] = cc * de1[t];
        o->h[0] = cc * de1[t] * de1[t] - d * de2[t];
    }
};

template <class Obs, bool Log>
int one_param_panel(int first, int last, const double* b, int want, double* ll, double* g,
                    double* H) {
    XtreContext& c = *g_xtre;
    const double a = b[c.anc_index];
    const double e = std::exp(a), v = 1 + e;
    const double rho = e / v, one_rho = 1 / v;
    const double s = std::sqrt(2 * rho / one_rho);
    double* de1 = c.cross.data() + c.cross.size() - 2 * static_cast<size_t>(c.quad_n);
    double* de2 = de1 + c.quad_n;
    if (want) {
        // Chain constants of eta = xb + s(rho(a)) X_t.
        const double rho_a = e / (v * v);
        const double rho_aa = (e - e * e) / (v * v * v);
        const double s_rho = 1 / std::sqrt(2 * rho * one_rho * one_rho * one_rho);
        const double s_rhorho = (4 * rho - 1) / std::sqrt(8 * rho * rho * rho * std::pow(one_rho, 5));
        for (int t = 0; t < c.quad_n; ++t) {
            const double X = c.nodes[static_cast<size_t>(t)];
            de1[t] = s_rho * X * rho_a;
            de2[t] = X * (s_rhorho * rho_a * rho_a + s_rho * rho_aa);
        }
    }
    const OneParam<Obs, Log> m{c, s, de1, de2};
    return xtre_quad_panel(m, first, last, want, ll, g, H);
}

// The probit observation of the rho search, through the fast distribution
// function.
struct ProbitApproxObs {
    static double lik(const XtreContext& c, int i, double eta) {
        return num_normprob_approx(c.sign[i] * eta);
    }
    static double log_lik(const XtreContext& c, int i, double eta) { return num_lnnormprob(c.sign[i] * eta); }
};

// A model's likelihood alone, at a given scale, for the rho search.
template <class Obs, bool Log>
struct GridModel {
    static constexpr bool log_form = Log;
    const XtreContext& c;
    double scale;
    double lik(int i, double eta) const { return Obs::lik(c, i, eta); }
    double log_lik(int i, double eta) const
        requires requires(const XtreContext& x) { Obs::log_lik(x, 0, 0.0); } { return Obs::log_lik(c, i, eta); }
};

template <class Obs, bool Log>
int grid_ll(const XtreContext& c, double s, double* ll) {
    const GridModel<Obs, Log> m{c, s};
    // The rho search runs before the maximizer, so the product row is free.
    double* wp = const_cast<XtreContext&>(c).node_prod.data();
    double sum = 0;
    const int panels = static_cast<int>(c.panel_first.size()) - 1;
    for (int p = 0; p < panels; ++p) {
        const int first = c.panel_first[static_cast<size_t>(p)];
        const int last = c.panel_first[static_cast<size_t>(p) + 1] - 1;
        XtrePanelSum ps;
        if (int rc = xtre_node_products(c, m, first, last, wp, &ps)) return rc;
        if (!ps.scaled && ps.L <= XTRE_FLOOR) ps.L = XTRE_FLOOR;
        sum += c.weight[static_cast<size_t>(first)] * ps.log_term();
    }
    *ll = sum;
    return 0;
}

}  // namespace

int est_xtre_grid_ll(const XtreContext* ctx, double rho, double* ll) {
    const double s = std::sqrt(2 * rho / (1 - rho));
    switch (ctx->model) {
    case XTRE_PROBIT: return grid_ll<ProbitApproxObs, false>(*ctx, s, ll);
    case XTRE_LOGIT: return grid_ll<LogitObs, false>(*ctx, s, ll);
    case XTRE_CLOGLOG: return grid_ll<CloglogObs, false>(*ctx, s, ll);
    default: return grid_ll<PoissonObs, true>(*ctx, s, ll);
    }
}

double num_normprob_approx(double x) {
    const double phi = std::exp(-x * x / 2) / std::sqrt(2 * std::numbers::pi);
    double p;
    if (std::fabs(x) >= 3) {
        p = num_normprob(x);
    } else {
        const double t = 1 / (1 + 0.2316419 * std::fabs(x));
        const double q = 1 - phi * t * (0.31938153 + t * (-0.356563782 + t * (1.781477937 +
                                       t * (-1.821255978 + t * 1.330274429))));
        p = x >= 0 ? q : 1 - q;
    }
    return p <= XTRE_FLOOR ? XTRE_FLOOR : p;
}

double num_mills_ratio(int q, double x) {
    if (q * x >= MILLS_SERIES_BELOW) {
        const double phi = std::exp(-x * x / 2) / std::sqrt(2 * std::numbers::pi);
        return q * phi / num_normprob(q * x);
    }
    const double t = 1 / (x * x);
    const double e = 1 - t * (1 - 3 * t * (1 - 5 * t * (1 - 7 * t * (1 - 9 * t))));
    return q * std::fabs(x) / e;
}

int est_xtre_probit_ll(int first, int last, const double* b, int want, double* ll, double* g,
                       double* H) {
    return one_param_panel<ProbitObs, false>(first, last, b, want, ll, g, H);
}

int est_xtre_logit_ll(int first, int last, const double* b, int want, double* ll, double* g,
                      double* H) {
    return one_param_panel<LogitObs, false>(first, last, b, want, ll, g, H);
}

int est_xtre_cloglog_ll(int first, int last, const double* b, int want, double* ll, double* g,
                        double* H) {
    return one_param_panel<CloglogObs, false>(first, last, b, want, ll, g, H);
}

int est_xtre_poisson_ll(int first, int last, const double* b, int want, double* ll, double* g,
                        double* H) {
    return one_param_panel<PoissonObs, true>(first, last, b, want, ll, g, H);
}
