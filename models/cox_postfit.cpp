// Cox regression's post-fit variables: baseline survivor function, hazard and cumulative hazard, martingale, score and Schoenfeld residuals.
#include <cmath>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "engine/interp.h"
#include "models/cox.h"
#include "models/cox_sums.h"

namespace {

// Bisection limits of the conditional baseline survival: the equation is
// met within this share of S0, and the interval stops shrinking below
// these widths.
constexpr double ALPHA_EQ_TOL = 1e-7;
constexpr double ALPHA_ABS_WIDTH = 1e-64;
constexpr double ALPHA_REL_WIDTH = 1e-15;
// Below this value alpha = 0 (the whole risk set failing) is considered.
constexpr double ALPHA_ZERO_CHECK = 0.1;

struct Member {
    double r;   // w exp(eta)
    double e;   // exp(eta)
};

// The conditional baseline survival of failures with risk scores m[] at a
// risk-set total S0: the closed form for one failure, else the solution of
// sum r / (1 - alpha^e) = S0 by bisection.
double base_alpha(const std::vector<Member>& m, double S0, bool testb) {
    if (m.size() == 1 && !testb) return std::pow(1 - m[0].r / S0, 1 / m[0].e);
    double lo = 0, hi = 1, mid = 0.5, F = 0;
    for (;;) {
        mid = (lo + hi) / 2;
        double sum = 0;
        for (const Member& x : m) sum += x.r / (1 - std::pow(mid, x.e));
        F = sum - S0;
        if (F < 0) {
            if (F > -ALPHA_EQ_TOL * S0) break;
            lo = mid;
        } else {
            if (F < ALPHA_EQ_TOL * S0) break;
            hi = mid;
        }
        if (hi - lo < ALPHA_ABS_WIDTH || hi - lo < ALPHA_REL_WIDTH * lo) break;
    }
    if (mid < ALPHA_ZERO_CHECK) {
        double total = 0;
        for (const Member& x : m) total += x.r;
        if (std::fabs(total - S0) < std::fabs(F)) return 0;
    }
    return mid;
}

void put(int var, int i, double v) {
    if (var) dat_put_num(var, i, v);
}

// w exp(eta) with the linear predictor moved by shift: the residuals are
// the same about any centre of the covariates and use the centred eta,
// lowered by its largest value so that no sum underflows; the baseline
// functions are those of covariates 0 and use the raw one.
double relhaz(const CoxContext& c, int s, double shift = 0) {
    return c.w[static_cast<size_t>(s)] * std::exp(c.eta[static_cast<size_t>(s)] + shift);
}

// The shift of subject s's stratum: that stratum's entry of a per-stratum vector.
double of_stratum(const CoxContext& c, const std::vector<double>& v, int s) {
    return v[static_cast<size_t>(c.stratum[static_cast<size_t>(s)])];
}

// The increments of the cumulative hazard at a failure group for subjects
// at risk and outside the group (full) and for its own members (own), with
// the matching increments of the moment sum for the score residuals:
// Breslow d/S0 for both; Efron the sum over the D steps of (d/D)/S0(j),
// the members' steps weighted by (D - j)/D.
struct GroupHazard {
    double full0 = 0, own0 = 0;
    std::vector<double> full1, own1, xbar;   // xbar: the mean covariates the failures are centred on
    std::vector<double> g1, s1;              // scratch: the group's sum of r x, the risk set's S1
};

void group_hazard(const CoxContext& c, int p, int e, const CoxSums& S, bool efron, double top, GroupHazard* h) {
    const int k = c.k;
    const int D = e - p;
    double d = 0, g0 = 0;
    std::vector<double>& g1 = h->g1;
    std::vector<double>& s1 = h->s1;
    g1.assign(static_cast<size_t>(k), 0.0);
    s1.assign(static_cast<size_t>(k), 0.0);
    for (int q = p; q < e; ++q) {
        const int s = cox_rec_obs(c.rec[static_cast<size_t>(q)]);
        const double r = relhaz(c, s, -top);
        d += c.w[static_cast<size_t>(s)];
        g0 += r;
        const double* x = c.x.data() + static_cast<size_t>(s) * k;
        for (int j = 0; j < k; ++j) g1[static_cast<size_t>(j)] += r * x[j];
    }
    S.moments(s1.data(), nullptr);
    h->full0 = h->own0 = 0;
    h->full1.assign(static_cast<size_t>(k), 0.0);
    h->own1.assign(static_cast<size_t>(k), 0.0);
    h->xbar.assign(static_cast<size_t>(k), 0.0);
    const int steps = efron && D > 1 ? D : 1;
    for (int j = 0; j < steps; ++j) {
        const double f = static_cast<double>(j) / D;
        const double s0 = S.s0() - f * g0;
        const double inc = (d / steps) / s0;
        const double own = steps == 1 ? 1.0 : static_cast<double>(D - j) / D;
        h->full0 += inc;
        h->own0 += own * inc;
        for (int i = 0; i < k; ++i) {
            const double xb = (s1[static_cast<size_t>(i)] - f * g1[static_cast<size_t>(i)]) / s0;
            h->full1[static_cast<size_t>(i)] += inc * xb;
            h->own1[static_cast<size_t>(i)] += own * inc * xb;
            h->xbar[static_cast<size_t>(i)] += xb / steps;
        }
    }
}

}  // namespace

int est_cox_baseline(const CoxContext& c) {
    const int n_rec = 2 * c.n;
    const bool efron = c.ties == COX_EFRON;
    CoxSums S(0, 0, false);
    double surv = 1, H = 0;
    std::vector<Member> group, one(1);
    for (int p = 0; p < n_rec;) {
        if (int b = sys_poll_step()) return b;
        if (c.stratum_start[static_cast<size_t>(p)]) {
            S.clear();
            surv = 1;
            H = 0;
        }
        const int rp = c.rec[static_cast<size_t>(p)];
        const int s = cox_rec_obs(rp);
        const unsigned char code = cox_rec_code(c, rp);
        if (code == COX_ENTRY) {
            S.add(relhaz(c, s, of_stratum(c, c.eta_shift, s)), nullptr);
            ++p;
            continue;
        }
        const int i = c.obs[static_cast<size_t>(s)];
        if (code == COX_CENSOR) {
            S.add(-relhaz(c, s, of_stratum(c, c.eta_shift, s)), nullptr);
            put(c.basesurv_var, i, surv);
            put(c.basechazard_var, i, H);
            ++p;
            continue;
        }
        const int e = cox_fail_group_end(c, p);
        const int D = e - p;
        group.clear();
        double d = 0, g0 = 0;
        for (int q = p; q < e; ++q) {
            const int sq = cox_rec_obs(c.rec[static_cast<size_t>(q)]);
            const double shift = of_stratum(c, c.eta_shift, sq);
            const double r = relhaz(c, sq, shift);
            group.push_back({r, std::exp(c.eta[static_cast<size_t>(sq)] + shift)});
            d += c.w[static_cast<size_t>(sq)];
            g0 += r;
        }
        const double S0 = S.s0();
        double h = 0;
        if (!efron || D == 1) {
            const double alpha = base_alpha(group, S0, c.testb);
            surv *= alpha;
            h = 1 - alpha;
            H += d / S0;
        } else {
            // The failures leave the risk set one D-th at a time.
            for (int j = 0; j < D; ++j) {
                const double s0j = S0 - static_cast<double>(j) / D * g0;
                one[0] = group[static_cast<size_t>(j)];
                const double alpha = base_alpha(one, s0j, c.testb);
                surv *= alpha;
                h += 1 - alpha;
                H += (d / D) / s0j;
            }
        }
        for (int q = e - 1; q >= p; --q) {
            const int sq = cox_rec_obs(c.rec[static_cast<size_t>(q)]);
            const int iq = c.obs[static_cast<size_t>(sq)];
            put(c.basesurv_var, iq, surv);
            put(c.basehazard_var, iq, h);
            put(c.basechazard_var, iq, H);
            S.add(-relhaz(c, sq, of_stratum(c, c.eta_shift, sq)), nullptr);
        }
        p = e;
    }
    return 0;
}

int est_cox_resid_pass(const CoxContext& c, int mgale_var, int esr_first, int sch_first) {
    const int k = c.k;
    const int n_rec = 2 * c.n;
    const bool efron = c.ties == COX_EFRON;
    const bool scores = esr_first || sch_first;
    CoxSums S(k, 1, false);
    // The cumulative sums A0 (hazard) and A1 (hazard times the mean
    // covariates) of the stratum, and their values when each subject entered.
    double A0 = 0;
    std::vector<double> A1(static_cast<size_t>(k), 0.0);
    std::vector<double> A0_in(static_cast<size_t>(c.n), 0.0);
    std::vector<double> A1_in(scores ? static_cast<size_t>(c.n) * k : 0, 0.0);
    GroupHazard gh;
    std::vector<double> x0(static_cast<size_t>(k), 0.0);
    // The risk scores relative to the largest linear predictor of their
    // stratum, as the likelihood's last evaluation (at the final b) formed them.
    auto top = [&](int s) { return of_stratum(c, c.top, s); };
    // Writes the residuals of subject s that left with hazard increments
    // a0 and a1 since entry; sch_centre is the failures' centre (null for a
    // censoring).
    auto finish = [&](int s, double a0, const double* a1, const double* sch_centre) {
        const int i = c.obs[static_cast<size_t>(s)];
        const double ee = std::exp(c.eta[static_cast<size_t>(s)] - top(s));
        const bool failed = sch_centre != nullptr;
        if (mgale_var) dat_put_num(mgale_var, i, (failed ? 1.0 : 0.0) - ee * a0);
        if (!scores) return;
        const double* x = c.x.data() + static_cast<size_t>(s) * k;
        const double w = c.w[static_cast<size_t>(s)];
        for (int j = 0; j < k; ++j) {
            const double sch = failed ? x[j] - sch_centre[j] : 0.0;
            const int at = c.slot[static_cast<size_t>(j)];
            if (sch_first && failed) dat_put_num(sch_first + at, i, sch);
            if (esr_first) dat_put_num(esr_first + at, i, w * (sch - ee * (x[j] * a0 - a1[j])));
        }
    };
    std::vector<double> a1(static_cast<size_t>(k));
    for (int p = 0; p < n_rec;) {
        if (int b = sys_poll_step()) return b;
        if (c.stratum_start[static_cast<size_t>(p)]) {
            S.clear();
            A0 = 0;
            std::fill(A1.begin(), A1.end(), 0.0);
        }
        const int rp = c.rec[static_cast<size_t>(p)];
        const int s = cox_rec_obs(rp);
        const double* xs = c.x.data() + static_cast<size_t>(s) * k;
        const unsigned char code = cox_rec_code(c, rp);
        if (code == COX_ENTRY) {
            S.add(relhaz(c, s, -top(s)), xs);
            A0_in[static_cast<size_t>(s)] = A0;
            if (scores) std::copy(A1.begin(), A1.end(), A1_in.begin() + static_cast<long>(s) * k);
            ++p;
            continue;
        }
        if (code == COX_CENSOR) {
            S.add(-relhaz(c, s, -top(s)), xs);
            for (int j = 0; j < k; ++j) a1[static_cast<size_t>(j)] = scores ? A1[j] - A1_in[static_cast<size_t>(s) * k + j] : 0;
            finish(s, A0 - A0_in[static_cast<size_t>(s)], a1.data(), nullptr);
            ++p;
            continue;
        }
        const int e = cox_fail_group_end(c, p);
        group_hazard(c, p, e, S, efron, top(cox_rec_obs(c.rec[static_cast<size_t>(p)])), &gh);
        for (int q = e - 1; q >= p; --q) {
            const int sq = cox_rec_obs(c.rec[static_cast<size_t>(q)]);
            for (int j = 0; j < k; ++j)
                a1[static_cast<size_t>(j)] = scores ? A1[j] - A1_in[static_cast<size_t>(sq) * k + j] + gh.own1[j] : 0;
            finish(sq, A0 - A0_in[static_cast<size_t>(sq)] + gh.own0, a1.data(), gh.xbar.data());
            S.add(-relhaz(c, sq, -top(sq)), c.x.data() + static_cast<size_t>(sq) * k);
        }
        A0 += gh.full0;
        for (int j = 0; j < k; ++j) A1[static_cast<size_t>(j)] += gh.full1[static_cast<size_t>(j)];
        p = e;
    }
    return 0;
}
