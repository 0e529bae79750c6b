// Cox regression's partial likelihood: one pass over the sorted records with the risk-set sums, Breslow and Efron ties, and the exact methods' groups.
#include <algorithm>
#include <cmath>
#include <vector>

#include "data/missing.h"
#include "engine/interp.h"
#include "estimation/est_context.h"
#include "matrix/mat_store.h"
#include "models/cox.h"
#include "models/cox_sums.h"

namespace {

// A stratum whose linear predictors span more than this many units has its
// risk scores formed relative to the largest linear predictor of the risk
// set so far, not of the whole stratum: exp of the span would leave the
// late risk sets' scores subnormal or 0 and their log S0 without digits.
// Spans within it (every usual fit) keep the stratum's own reference.
constexpr double RUNNING_REFERENCE_SPAN = 500;

// What one evaluation accumulates: the log likelihood, the gradient and
// the Hessian (both of minus the log likelihood, k x k full).
struct CoxAccum {
    int k = 0;
    double ll = 0;
    double top = 0;   // the largest linear predictor of the stratum, subtracted from every one there
    double log_s0 = 0;   // log S0 of the group just added, where its term formed it (else NaN)
    std::vector<double> g, H;
    std::vector<double> sx, gr1, gr2;   // group totals: sum w x; sum r x, r x x'
    // Scratch of one group, sized once: the moment sums (s1, s2), their
    // Efron steps (t1, t2) and the exact methods' first derivatives (d1).
    std::vector<double> s1, s2, t1, t2, d1;
    CoxAccum(int k_, bool derivs) : k(k_) {
        if (!derivs) return;
        const size_t kk = static_cast<size_t>(k) * k;
        g.assign(static_cast<size_t>(k), 0.0);
        H.assign(kk, 0.0);
        for (auto* v : {&sx, &gr1, &s1, &t1, &d1}) v->assign(static_cast<size_t>(k), 0.0);
        for (auto* v : {&gr2, &s2, &t2}) v->assign(kk, 0.0);
    }
    // One term d (S2/S0 - S1 S1'/S0^2) of the Hessian and d S1/S0 of the
    // gradient, at sums s0, m1 = S1 and m2 = S2 (lower triangle).
    void add_moments(double d, double s0, const double* m1, const double* m2) {
        for (int i = 0; i < k; ++i) {
            const double mi = m1[i] / s0;
            g[i] += d * mi;
            for (int j = 0; j <= i; ++j)
                H[static_cast<size_t>(i) * k + j] += d * (m2[static_cast<size_t>(i) * k + j] / s0 - mi * m1[j] / s0);
        }
    }
};

// Breslow: every failure of the group sees the whole risk set.
void breslow(CoxAccum& a, const CoxSums& S, double d, double seta) {
    const double s0 = S.s0();
    a.log_s0 = std::log(s0);
    a.ll += seta - d * a.log_s0;
    if (a.g.empty()) return;
    for (int i = 0; i < a.k; ++i) a.g[i] -= a.sx[i];
    S.moments(a.s1.data(), a.s2.data());
    a.add_moments(d, s0, a.s1.data(), a.s2.data());
}

// Efron: the D failures leave the risk set a D-th of each at a time.
void efron(CoxAccum& a, const CoxSums& S, int D, double d, double seta, double g0) {
    const int k = a.k;
    const bool derivs = !a.g.empty();
    std::vector<double>& s1 = a.s1;
    std::vector<double>& s2 = a.s2;
    std::vector<double>& t1 = a.t1;
    std::vector<double>& t2 = a.t2;
    if (derivs) {
        S.moments(s1.data(), s2.data());
        for (int i = 0; i < k; ++i) a.g[i] -= a.sx[i];
    }
    a.ll += seta;
    const double per = d / D;
    for (int j = 0; j < D; ++j) {
        const double f = static_cast<double>(j) / D;
        const double s0j = S.s0() - f * g0;
        const double log_s0j = std::log(s0j);
        if (j == 0) a.log_s0 = log_s0j;   // f = 0: S0 itself
        a.ll -= per * log_s0j;
        if (!derivs) continue;
        for (size_t i = 0; i < t1.size(); ++i) t1[i] = s1[i] - f * a.gr1[i];
        for (int i = 0; i < k; ++i)
            for (int l = 0; l <= i; ++l) {
                const size_t at = static_cast<size_t>(i) * k + l;
                t2[at] = s2[at] - f * a.gr2[at];
            }
        a.add_moments(per, s0j, t1.data(), t2.data());
    }
}

// Exact partial: the tied set as one of the D-subsets of the risk set,
// whose members (the group included) are gathered in list order.
int exact_partial(CoxContext& c, CoxAccum& a, const CoxRiskList& risk, int D, double seta) {
    const int k = c.k;
    const int R = risk.size();
    if (D >= R) return 0;   // every member fails: the group adds nothing
    c.gather_r.resize(static_cast<size_t>(R));
    c.gather_x.resize(static_cast<size_t>(R) * k);
    int m = 0;
    double eta_sum = 0;
    for (int s = risk.head(); s >= 0 && m < R; s = risk.next(s), ++m) {
        c.gather_r[static_cast<size_t>(m)] = c.eta[static_cast<size_t>(s)] - a.top;
        eta_sum += c.eta[static_cast<size_t>(s)] - a.top;
        const double* xs = c.x.data() + static_cast<size_t>(s) * k;
        for (int i = 0; i < k; ++i) c.gather_x[static_cast<size_t>(i) * R + m] = xs[i];
    }
    const bool derivs = !a.g.empty();
    if (m < R) return derivs ? 9378 : 9377;
    // The sum over D-subsets grows like choose(R, D) times the D-th power of
    // a typical score, which leaves double range for large tied groups. The
    // scores are divided by a common factor c chosen so that the sum is near
    // one; ln B gains D ln c back, and the ratios B_i / B and B_ij / B that
    // the derivatives use do not change.
    const double ln_c = (std::lgamma(R + 1.0) - std::lgamma(D + 1.0) - std::lgamma(R - D + 1.0)) / D +
                        eta_sum / R;
    for (int q = 0; q < R; ++q) c.gather_r[static_cast<size_t>(q)] = std::exp(c.gather_r[static_cast<size_t>(q)] - ln_c);
    const double* r = c.gather_r.data();
    double B = 0;
    if (int rc = est_cox_exactp_value(R, D, r, c.exact_work, &B)) return rc;
    if (!(B > 0) || B == MISSING) {   // the group's term cannot be formed: the likelihood is missing
        a.ll = -HUGE_VAL;
        return 0;
    }
    a.ll += seta - (std::log(B) + D * ln_c);
    if (!derivs) return 0;
    std::vector<double>& Bi = a.d1;
    if (int rc = est_cox_exactp_derivs(R, D, r, c.gather_x.data(), k, true, c.exact_work, Bi.data())) return rc;
    for (int i = 0; i < k; ++i)
        a.g[static_cast<size_t>(i)] -= a.sx[static_cast<size_t>(i)] - Bi[static_cast<size_t>(i)] / B;
    const double* Bij = c.exact_work.Bij.data();
    for (int i = 0; i < k; ++i)
        for (int j = 0; j <= i; ++j)
            a.H[static_cast<size_t>(i) * k + j] += Bij[static_cast<size_t>(i) * k + j] / B -
                                                   (Bi[static_cast<size_t>(i)] / B) * (Bi[static_cast<size_t>(j)] / B);
    return 0;
}

// Exact marginal: the probability that the tied members fail before every
// survivor; S holds the survivors only (the group has left it).
int exact_marginal(CoxContext& c, CoxAccum& a, const CoxSums& S, int p, int e) {
    const int k = c.k;
    const int D = e - p;
    const double S0 = S.s0();
    if (!(S0 > 0)) return 0;
    c.gather_r.resize(static_cast<size_t>(D));
    c.gather_w.resize(static_cast<size_t>(D));
    c.gather_x.resize(static_cast<size_t>(D) * k);
    for (int q = p; q < e; ++q) {
        const int s = cox_rec_obs(c.rec[static_cast<size_t>(q)]);
        const size_t m = static_cast<size_t>(q - p);
        c.gather_r[m] = std::exp(c.eta[static_cast<size_t>(s)] - a.top);
        c.gather_w[m] = c.w[static_cast<size_t>(s)];
        const double* xs = c.x.data() + static_cast<size_t>(s) * k;
        for (int i = 0; i < k; ++i) c.gather_x[static_cast<size_t>(i) * D + m] = xs[i];
    }
    const double* r = c.gather_r.data();
    const double* wt = c.weighted ? c.gather_w.data() : nullptr;
    double L = 0;
    if (int rc = est_cox_exactm_value(D, r, wt, S0, &L)) return rc;
    if (!(L > 0) || L == MISSING) {   // an underflowed group probability: the likelihood is missing
        a.ll = -HUGE_VAL;
        return 0;
    }
    a.ll += std::log(L);
    if (a.g.empty()) return 0;
    std::vector<double>& s1 = a.s1;
    std::vector<double>& s2 = a.s2;
    std::vector<double>& Li = a.d1;
    S.moments(s1.data(), s2.data());
    auto col = [&](int i) { return c.gather_x.data() + static_cast<size_t>(i) * D; };
    for (int i = 0; i < k; ++i) {
        if (int rc = est_cox_exactm_grad(D, r, wt, col(i), s1[static_cast<size_t>(i)], S0, &Li[static_cast<size_t>(i)]))
            return rc;
        a.g[static_cast<size_t>(i)] -= Li[static_cast<size_t>(i)] / L;
    }
    for (int i = 0; i < k; ++i)
        for (int j = 0; j <= i; ++j) {
            double Lij = 0;
            if (int rc = est_cox_exactm_hess(D, r, wt, col(i), col(j), s1[static_cast<size_t>(i)],
                                             s1[static_cast<size_t>(j)], s2[static_cast<size_t>(i) * k + j], S0, &Lij))
                return rc;
            a.H[static_cast<size_t>(i) * k + j] += (Li[static_cast<size_t>(i)] / L) * (Li[static_cast<size_t>(j)] / L) - Lij / L;
        }
    return 0;
}

}  // namespace

int est_cox_eval(MlContext* ctx, const double* b, double* objective, double* g, double* H,
                 int want_derivs) {
    CoxContext& c = *cox_ctx;
    const int k = c.k;
    const int n = c.n;
    const int ms = mat_matsize();
    const bool derivs = want_derivs != 0;
    c.eta.resize(static_cast<size_t>(n));
    c.r.resize(static_cast<size_t>(n));
    std::vector<double>& r = c.r;
    // The risk scores are formed relative to the largest linear predictor of
    // their stratum, so they lie in (0, 1] and neither overflow nor lose the
    // small ones beside a huge one; every term of a stratum's likelihood is
    // unchanged by the common factor once its linear predictors are shifted
    // with it.
    bool weights_ge_one = true;
    for (int s = 0; s < n; ++s) {
        const double* xs = c.x.data() + static_cast<size_t>(s) * k;
        double e = c.off[static_cast<size_t>(s)];
        for (int j = 0; j < k; ++j) e += xs[j] * b[j];
        c.eta[static_cast<size_t>(s)] = e;
        if (!(c.w[static_cast<size_t>(s)] >= 1)) weights_ge_one = false;
    }
    cox_stratum_tops(c);
    CoxAccum a(k, derivs);
    // Each stratum's least linear predictor, beside the scores: where the
    // span is wide the scores are formed again as the risk sets are walked.
    std::vector<double> low(static_cast<size_t>(c.n_str), HUGE_VAL);
    for (int s = 0; s < n; ++s) {
        const auto st = static_cast<size_t>(c.stratum[static_cast<size_t>(s)]);
        const double eta = c.eta[static_cast<size_t>(s)];
        low[st] = std::min(low[st], eta);
        r[static_cast<size_t>(s)] = c.w[static_cast<size_t>(s)] * std::exp(eta - c.top[st]);
    }
    CoxSums S(k, derivs ? 2 : 0, c.fast_sums);
    // With a running reference, a subject's score is formed against the
    // reference at the time it is used; raise() lifts the reference to eta
    // first when eta lies above it, rescaling the sums already formed.
    bool running = false;
    auto score = [&](int s) {
        if (!running) return r[static_cast<size_t>(s)];
        return c.w[static_cast<size_t>(s)] * std::exp(c.eta[static_cast<size_t>(s)] - a.top);
    };
    auto raise = [&](double eta) {
        if (!running || !(eta > a.top)) return;
        S.scale(std::exp(a.top - eta));
        a.top = eta;
    };
    const bool keep_list = c.ties == COX_EXACTP;
    CoxRiskList risk(keep_list ? n : 0);
    // The records are walked from the latest time back: a subject joins the
    // risk set at its exit and leaves it at its entry, so without late
    // entries the sums are formed by additions only and never lose what
    // remains after large scores left.
    const int n_rec = 2 * n;
    double magnitude = 0;   // scale of the terms, for the sign check below
    for (int q = n_rec - 1; q >= 0;) {
        if (int rc = sys_poll_step()) return rc;
        if (q == n_rec - 1 || c.stratum_start[static_cast<size_t>(q + 1)]) {
            S.clear();
            if (keep_list) risk.clear();
            const size_t st = static_cast<size_t>(c.stratum[static_cast<size_t>(cox_rec_obs(c.rec[static_cast<size_t>(q)]))]);
            running = c.top[st] - low[st] > RUNNING_REFERENCE_SPAN;
            a.top = running ? -HUGE_VAL : c.top[st];
        }
        const int rq = c.rec[static_cast<size_t>(q)];
        const int s = cox_rec_obs(rq);
        const unsigned char code = cox_rec_code(c, rq);
        if (code != COX_FAIL) {
            const double* xs = c.x.data() + static_cast<size_t>(s) * k;
            if (code == COX_CENSOR) {
                raise(c.eta[static_cast<size_t>(s)]);
                S.add(score(s), xs);
                if (keep_list) risk.add(s);
            } else {
                S.add(-score(s), xs);
                if (keep_list) risk.remove(s);
            }
            --q;
            continue;
        }
        const int p = cox_fail_group_start(c, q);
        const int e = q + 1;
        const int D = e - p;
        double d = 0, seta = 0, g0 = 0;
        // The group's own sums of r x and r x x' serve Efron's steps alone.
        const bool efron_steps = derivs && c.ties == COX_EFRON && D > 1;
        if (derivs) std::fill(a.sx.begin(), a.sx.end(), 0.0);
        if (efron_steps) {
            std::fill(a.gr1.begin(), a.gr1.end(), 0.0);
            std::fill(a.gr2.begin(), a.gr2.end(), 0.0);
        }
        if (running)
            for (int m = p; m < e; ++m) raise(c.eta[static_cast<size_t>(cox_rec_obs(c.rec[static_cast<size_t>(m)]))]);
        for (int m = p; m < e; ++m) {
            const int sq = cox_rec_obs(c.rec[static_cast<size_t>(m)]);
            const double wq = c.w[static_cast<size_t>(sq)], rm = score(sq);
            const double* xq = c.x.data() + static_cast<size_t>(sq) * k;
            d += wq;
            seta += wq * (c.eta[static_cast<size_t>(sq)] - a.top);
            g0 += rm;
            if (!derivs) continue;
            for (int i = 0; i < k; ++i) a.sx[i] += wq * xq[i];
            if (!efron_steps) continue;
            for (int i = 0; i < k; ++i) {
                a.gr1[i] += rm * xq[i];
                for (int j = 0; j <= i; ++j) a.gr2[static_cast<size_t>(i) * k + j] += rm * xq[i] * xq[j];
            }
        }
        const bool unit = D == 1 && d == 1.0;
        a.log_s0 = NAN;
        auto join = [&]() {
            for (int m = p; m < e; ++m) {
                const int sq = cox_rec_obs(c.rec[static_cast<size_t>(m)]);
                S.add(score(sq), c.x.data() + static_cast<size_t>(sq) * k);
                if (keep_list) risk.add(sq);
            }
        };
        if (c.ties == COX_EXACTM && !unit) {
            if (int rc = exact_marginal(c, a, S, p, e)) return rc;
            join();
        } else {
            join();
            if (c.ties == COX_EXACTP && D > 1) {
                if (int rc = exact_partial(c, a, risk, D, seta)) return rc;
            } else if (c.ties == COX_EFRON && D > 1) {
                efron(a, S, D, d, seta, g0);
            } else {
                breslow(a, S, d, seta);
            }
        }
        // The group's term formed log S0 where it took the whole risk set
        // (Breslow, Efron's first step); the exact methods did not.
        const double log_s0 = std::isnan(a.log_s0) ? std::log(S.s0()) : a.log_s0;
        magnitude += std::fabs(seta) + d * std::fabs(log_s0);
        q = p - 1;
    }
    // Each group's term is the log of a probability when no weight is below
    // one, so the sum cannot be positive beyond rounding. Where it is, the
    // risk sets' running sums have lost the likelihood to rounding (risk
    // scores of coefficients running off toward a bound, added and taken
    // away): the point has no likelihood, and the maximizer steps back.
    const bool lost = weights_ge_one && a.ll > 1e-12 * (1 + magnitude);
    *objective = std::isfinite(a.ll) && !lost ? -a.ll : MISSING;
    if (derivs) {
        for (int i = 0; i < k; ++i) {
            g[i] = a.g[static_cast<size_t>(i)];
            for (int j = 0; j <= i; ++j) {
                const double h = a.H[static_cast<size_t>(i) * k + j];
                H[static_cast<size_t>(i) * ms + j] = h;
                H[static_cast<size_t>(j) * ms + i] = h;
            }
        }
    }
    (void)ctx;
    return 0;
}
