// Cox regression's post-fit variables: baseline survivor function, hazard and cumulative hazard, martingale, score and Schoenfeld residuals.
#include <algorithm>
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

// S0 and S1 are the risk set's totals at the group (its members
// included), with the scores relative to exp(top).
void group_hazard(const CoxContext& c, int p, int e, double S0, const double* S1, bool efron, double top,
                  GroupHazard* h) {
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
    std::copy(S1, S1 + k, s1.begin());
    h->full0 = h->own0 = 0;
    h->full1.assign(static_cast<size_t>(k), 0.0);
    h->own1.assign(static_cast<size_t>(k), 0.0);
    h->xbar.assign(static_cast<size_t>(k), 0.0);
    const int steps = efron && D > 1 ? D : 1;
    for (int j = 0; j < steps; ++j) {
        const double f = static_cast<double>(j) / D;
        const double s0 = S0 - f * g0;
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

// Writes the residuals of subject s that left with hazard increments a0
// and a1 since entry, its relative hazard ee in the increments' unit;
// sch_centre is the failures' centre (null for a censoring).
void write_residuals(const CoxContext& c, int mgale_var, int esr_first, int sch_first, int s, double ee, double a0,
                     const double* a1, const double* sch_centre) {
    const int k = c.k;
    const int i = c.obs[static_cast<size_t>(s)];
    const bool failed = sch_centre != nullptr;
    if (mgale_var) dat_put_num(mgale_var, i, (failed ? 1.0 : 0.0) - ee * a0);
    if (!esr_first && !sch_first) return;
    const double* x = c.x.data() + static_cast<size_t>(s) * k;
    const double w = c.w[static_cast<size_t>(s)];
    for (int j = 0; j < k; ++j) {
        const double sch = failed ? x[j] - sch_centre[j] : 0.0;
        const int at = c.slot[static_cast<size_t>(j)];
        if (sch_first && failed) dat_put_num(sch_first + at, i, sch);
        if (esr_first) dat_put_num(esr_first + at, i, w * (sch - ee * (x[j] * a0 - a1[j])));
    }
}

// A stratum whose linear predictors at the fit span more than this many
// units cannot have its late risk sets formed as the whole stratum less
// those who left: relative to the stratum's largest predictor they are 0.
constexpr double WIDE_SPAN = 500;

bool wide_strata(const CoxContext& c) {
    std::vector<double> low(static_cast<size_t>(c.n_str), HUGE_VAL);
    for (int s = 0; s < c.n; ++s) {
        double& l = low[static_cast<size_t>(c.stratum[static_cast<size_t>(s)])];
        l = std::min(l, c.eta[static_cast<size_t>(s)]);
    }
    for (int g = 0; g < c.n_str; ++g)
        if (c.top[static_cast<size_t>(g)] - low[static_cast<size_t>(g)] > WIDE_SPAN) return true;
    return false;
}

// The risk set's S0 and S1 at each failure group (indexed by the group's
// first record), and the reference its scores are taken against: formed
// from the latest time back by additions, the reference raised to each
// joining subject's linear predictor as the likelihood forms them.
struct GroupSums {
    std::vector<int> at;
    std::vector<double> ref, s0, s1;
};

int backward_group_sums(const CoxContext& c, GroupSums* gs) {
    const int k = c.k;
    const int n_rec = 2 * c.n;
    gs->at.assign(static_cast<size_t>(n_rec), -1);
    CoxSums S(k, 1, false);
    double ref = -HUGE_VAL;
    auto raise = [&](int s) {
        const double eta = c.eta[static_cast<size_t>(s)];
        if (!(eta > ref)) return;
        S.scale(std::exp(ref - eta));
        ref = eta;
    };
    auto score = [&](int s) { return c.w[static_cast<size_t>(s)] * std::exp(c.eta[static_cast<size_t>(s)] - ref); };
    auto xs = [&](int s) { return c.x.data() + static_cast<size_t>(s) * k; };
    std::vector<double> m1(static_cast<size_t>(k));
    for (int q = n_rec - 1; q >= 0;) {
        if (int b = sys_poll_step()) return b;
        if (q == n_rec - 1 || c.stratum_start[static_cast<size_t>(q + 1)]) {
            S.clear();
            ref = -HUGE_VAL;
        }
        const int rq = c.rec[static_cast<size_t>(q)];
        const int s = cox_rec_obs(rq);
        const unsigned char code = cox_rec_code(c, rq);
        if (code != COX_FAIL) {
            if (code == COX_CENSOR) raise(s);
            S.add(code == COX_CENSOR ? score(s) : -score(s), xs(s));
            --q;
            continue;
        }
        const int p = cox_fail_group_start(c, q);
        for (int m = p; m <= q; ++m) raise(cox_rec_obs(c.rec[static_cast<size_t>(m)]));
        for (int m = p; m <= q; ++m) {
            const int sm = cox_rec_obs(c.rec[static_cast<size_t>(m)]);
            S.add(score(sm), xs(sm));
        }
        gs->at[static_cast<size_t>(p)] = static_cast<int>(gs->ref.size());
        gs->ref.push_back(ref);
        gs->s0.push_back(S.s0());
        S.moments(m1.data(), nullptr);
        gs->s1.insert(gs->s1.end(), m1.begin(), m1.end());
        q = p - 1;
    }
    return 0;
}

// The residual pass of a stratum set that spans beyond exp's range. The
// hazard increments of group g are in the unit exp(-ref_g); their running
// totals are kept in the unit exp(L), L the largest -ref_g met in the
// stratum so far, and each subject's entry totals with the L of their time.
int resid_pass_wide(const CoxContext& c, int mgale_var, int esr_first, int sch_first) {
    const int k = c.k;
    const int n_rec = 2 * c.n;
    const bool efron = c.ties == COX_EFRON;
    GroupSums gs;
    if (int rc = backward_group_sums(c, &gs)) return rc;
    double L = -HUGE_VAL, A0 = 0;
    std::vector<double> A1(static_cast<size_t>(k), 0.0), a1(static_cast<size_t>(k));
    std::vector<double> L_in(static_cast<size_t>(c.n), -HUGE_VAL), A0_in(static_cast<size_t>(c.n), 0.0);
    std::vector<double> A1_in(static_cast<size_t>(c.n) * k, 0.0);
    GroupHazard gh;
    // Subject s's increments since entry in the unit exp(L), with a group's
    // own share own0 (own1) in the unit exp(-ref) added.
    auto leave = [&](int s, double own_scale, const GroupHazard* own, const double* centre) {
        const size_t ss = static_cast<size_t>(s);
        if (L == -HUGE_VAL) {   // no failure since the stratum began
            std::fill(a1.begin(), a1.end(), 0.0);
            write_residuals(c, mgale_var, esr_first, sch_first, s, 0.0, 0.0, a1.data(), centre);
            return;
        }
        const double back = L_in[ss] == -HUGE_VAL ? 0.0 : std::exp(L_in[ss] - L);
        double a0 = A0 - A0_in[ss] * back + (own ? own_scale * own->own0 : 0.0);
        for (int j = 0; j < k; ++j)
            a1[static_cast<size_t>(j)] = A1[static_cast<size_t>(j)] - A1_in[ss * k + j] * back +
                                         (own ? own_scale * own->own1[static_cast<size_t>(j)] : 0.0);
        write_residuals(c, mgale_var, esr_first, sch_first, s, std::exp(c.eta[ss] + L), a0, a1.data(), centre);
    };
    for (int p = 0; p < n_rec;) {
        if (int b = sys_poll_step()) return b;
        if (c.stratum_start[static_cast<size_t>(p)]) {
            L = -HUGE_VAL;
            A0 = 0;
            std::fill(A1.begin(), A1.end(), 0.0);
        }
        const int rp = c.rec[static_cast<size_t>(p)];
        const int s = cox_rec_obs(rp);
        const unsigned char code = cox_rec_code(c, rp);
        if (code == COX_ENTRY) {
            L_in[static_cast<size_t>(s)] = L;
            A0_in[static_cast<size_t>(s)] = A0;
            std::copy(A1.begin(), A1.end(), A1_in.begin() + static_cast<long>(s) * k);
            ++p;
            continue;
        }
        if (code == COX_CENSOR) {
            leave(s, 0.0, nullptr, nullptr);
            ++p;
            continue;
        }
        const int e = cox_fail_group_end(c, p);
        const size_t g = static_cast<size_t>(gs.at[static_cast<size_t>(p)]);
        const double ref = gs.ref[g];
        group_hazard(c, p, e, gs.s0[g], gs.s1.data() + g * k, efron, ref, &gh);
        if (-ref > L) {
            const double f = L == -HUGE_VAL ? 0.0 : std::exp(L + ref);
            A0 *= f;
            for (double& v : A1) v *= f;
            L = -ref;
        }
        const double unit = std::exp(-ref - L);
        for (int q = e - 1; q >= p; --q) leave(cox_rec_obs(c.rec[static_cast<size_t>(q)]), unit, &gh, gh.xbar.data());
        A0 += unit * gh.full0;
        for (int j = 0; j < k; ++j) A1[static_cast<size_t>(j)] += unit * gh.full1[static_cast<size_t>(j)];
        p = e;
    }
    return 0;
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
    if (wide_strata(c)) return resid_pass_wide(c, mgale_var, esr_first, sch_first);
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
        write_residuals(c, mgale_var, esr_first, sch_first, s, std::exp(c.eta[static_cast<size_t>(s)] - top(s)), a0, a1,
                        sch_centre);
    };
    std::vector<double> a1(static_cast<size_t>(k)), risk1(static_cast<size_t>(k));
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
        S.moments(risk1.data(), nullptr);
        group_hazard(c, p, e, S.s0(), risk1.data(), efron, top(cox_rec_obs(c.rec[static_cast<size_t>(p)])), &gh);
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
