// GEE panel core: one panel's mean, working quantities and contribution to the GEE matrices.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/sort.h"
#include "data/numeric.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "matrix/num_sweep.h"
#include "models/gee_corr.h"
#include "models/gee_model.h"

namespace {

// Powers this close to 0 are the limit of the family: the log link (power)
// or the logit link (odds power).
constexpr double GEE_POWER_ZERO = 1e-15;
// The binomial variance is kept above this, so that a mean of 0 or N still
// gives a usable weight.
constexpr double GEE_BINOMIAL_FLOOR = 1e-24;

bool diverges(double v) { return !std::isfinite(v) || std::fabs(v) >= MISSING; }

int diverging() {
    OutStyleGuard style(STYLE_ERROR);
    out_text("estimates diverging\n");
    return 430;
}

// The mean and the row factors of one observation. dcons is the factor of
// the constant column.
struct LinkValues {
    double mu = 0, d = 1, dcons = 1, m = 1;
};

double normal_density(double eta) {
    static const double two_pi = 2 * std::numbers::pi;
    return std::exp(-eta * eta / 2) / std::sqrt(two_pi);
}

// The score factor of the log link (and the power link at power 0).
double score_log(int family, double mu, double N, double alpha) {
    // The factor is d over the variance, with d = mu for this link: mu / mu = 1 for Poisson, mu /
    // mu^2 = 1 / mu for gamma. The default is the binomial family, mu / (mu * (1 - mu / N)).
    switch (family) {
    case GEE_FAM_GAUSS: return mu;
    case GEE_FAM_POISSON: return 1;
    case GEE_FAM_GAMMA: return 1 / mu;
    case GEE_FAM_IGAUSS: return 1 / (mu * mu);
    case GEE_FAM_NBINOM: return 1 / (1 + alpha * mu);
    default: return 1 / (1 - mu / N);
    }
}

double score_recip(int family, double mu, double N, double alpha) {
    switch (family) {
    case GEE_FAM_GAUSS: return -mu * mu;
    case GEE_FAM_POISSON: return -mu;
    case GEE_FAM_GAMMA: return -1;
    case GEE_FAM_IGAUSS: return -1 / mu;
    case GEE_FAM_NBINOM: return -1 / (1 / mu + alpha);
    default: return -N / (N / mu - 1);
    }
}

double score_power(int family, double mu, double N, double alpha, double p, double eta) {
    const double pe = p * eta;
    switch (family) {
    case GEE_FAM_GAUSS: return mu / pe;
    case GEE_FAM_POISSON: return 1 / pe;
    case GEE_FAM_GAMMA: return 1 / (pe * mu);
    case GEE_FAM_IGAUSS: return 1 / (pe * mu * mu);
    case GEE_FAM_NBINOM: return 1 / (pe * (1 + alpha * eta * eta));
    default: return 1 / (pe * (1 - mu / N));
    }
}

// Mean, row factors and (with want_score) the score factor from eta; 430
// after its message for a diverging value.
int link_values(const GeeModel& g, double eta, double N, bool want_score, LinkValues* out) {
    LinkValues v;
    int link = g.link;
    const double p = g.power;
    // At a power of 0 the exponent 1 / p does not exist, so the limit link takes over. Just the
    // local copy changes: g.link keeps the power code, which working_rows and write_scores compare
    // with identity.
    if (link == GEE_LINK_POWER && std::fabs(p) <= GEE_POWER_ZERO) link = GEE_LINK_LOG;
    if (link == GEE_LINK_OPOWER && std::fabs(p) <= GEE_POWER_ZERO) link = GEE_LINK_LOGIT;
    switch (link) {
    case GEE_LINK_LOG: {
        const double e = num_exp_m(eta);
        if (diverges(e)) return diverging();
        v.mu = v.d = e;
        if (want_score) v.m = score_log(g.family, v.mu, N, g.alpha);
        break;
    }
    case GEE_LINK_LOGIT: {
        // An infinite e would make e / (1 + e) NaN, so e is tested first. With eta = 0 and N = 10,
        // e = 1 gives mu = 5 and d = 2.5, which is the binomial variance itself, hence m = 1.
        const double e = num_exp_m(eta);
        if (diverges(e)) return diverging();
        v.mu = N * e / (1 + e);
        v.d = v.mu * (1 - v.mu / N);
        v.m = 1;
        break;
    }
    case GEE_LINK_RECIP:
        // An eta of 0 gives an infinite mean, which ends in 430.
        v.mu = 1 / eta;
        if (diverges(v.mu)) return diverging();
        v.d = -v.mu * v.mu;
        if (want_score) v.m = score_recip(g.family, v.mu, N, g.alpha);
        break;
    case GEE_LINK_PROBIT: {
        // The denominator N multiplies every column's factor, the constant's
        // included, so grouped binomial data take the right step.
        const double P = num_normprob(eta), dens = normal_density(eta);
        v.mu = N * P;
        v.d = N * dens;
        if (want_score) v.m = dens / (P * (1 - P));
        break;
    }
    case GEE_LINK_CLOGLOG: {
        const double e = num_exp_m(eta);
        if (diverges(e)) return diverging();
        v.mu = N * (1 - std::exp(-e));
        // The derivative N * e * exp(-e), taken as one exponential of eta - e. At eta = 0, e = 1
        // gives mu = 0.632 N and d = 0.368 N.
        const double de = num_exp_m(eta - e);
        if (diverges(de)) return diverging();
        v.d = N * de;
        if (want_score) v.m = N * e / v.mu;
        break;
    }
    case GEE_LINK_NBINOM: {
        const double e = num_exp_m(eta);
        if (diverges(e)) return diverging();
        // At eta = 0, e is 1 and the division is not finite, which the test after the switch
        // catches. With alpha = 2 and e = 0.5, mu = 2 and d = 4, equal to the variance 2 * (1 + 2
        // / 2), hence m = 1.
        v.mu = g.alpha * e / (1 - e);
        v.d = v.mu / (1 - e);
        v.m = 1;
        break;
    }
    case GEE_LINK_POWER: {
        const double mu = num_pow_m(eta, 1 / p);
        if (diverges(mu)) return diverging();
        v.mu = mu;
        v.d = mu / (p * eta);
        if (want_score) v.m = score_power(g.family, v.mu, N, g.alpha, p, eta);
        break;
    }
    case GEE_LINK_OPOWER: {
        const double base = 1 + p * eta;
        const double u = num_pow_m(base, 1 / p);
        if (diverges(u)) return diverging();
        v.mu = N * u / (1 + u);
        v.d = N * u / (base * (1 + u) * (1 + u));
        if (want_score) v.m = N / (base * (N * (1 + u) - u));
        break;
    }
    default:   // identity: the mean is eta and the rows are not scaled
        v.mu = eta;
        v.d = 1;
        if (want_score) v.m = g.family == GEE_FAM_BINOMIAL && N != 1 ? 1 / (N - 1) : 1;
        break;
    }
    v.dcons = v.d;
    // Catches what the cases leave untested, such as a zero divisor in a factor. m counts when a
    // score is wanted, and out is written on success alone.
    if (diverges(v.mu) || diverges(v.d) || (want_score && diverges(v.m))) return diverging();
    *out = v;
    return 0;
}

double variance_of(const GeeModel& g, double mu, double N) {
    switch (g.family) {
    case GEE_FAM_POISSON: return mu;
    case GEE_FAM_BINOMIAL: {
        const double pr = mu / N;
        return N * std::max(pr * (1 - pr), GEE_BINOMIAL_FLOOR);
    }
    case GEE_FAM_GAMMA: return mu * mu;
    case GEE_FAM_NBINOM: return mu * (1 + mu / g.alpha);
    case GEE_FAM_IGAUSS: return mu * mu * mu;
    default: return 1;
    }
}

int bad_position(int obs) {
    OutStyleGuard style(STYLE_ERROR);
    out_printf("t() at observation %d: positions must lie between 1 and n() and increase "
               "within each panel\n", obs);
    return GEE_BAD_POSITION;
}

// The positions of the panel's rows, and R^-1 on them (reused while the
// pattern of positions stays the same).
int rinv_pattern(GeeModel& g, int first, int rows) {
    const int n = g.n;
    std::vector<unsigned char> flags(static_cast<size_t>(n), 0);
    int prev = -1;
    for (int i = 0; i < rows; ++i) {
        int q = i;
        if (g.t) {
            const double t = dat_get_num(g.t, first + i);
            // The form !(t >= 1) refuses NaN too. Fractions are cut: with n = 3, a t of 3.7 is
            // position 3, index 2, while 4 is out of range.
            if (!(t >= 1) || t >= n + 1 || t == MISSING) return bad_position(first + i);
            q = static_cast<int>(std::floor(t)) - 1;
            if (q <= prev) return bad_position(first + i);
        }
        g.pos[static_cast<size_t>(i)] = q;
        flags[static_cast<size_t>(q)] = 1;
        prev = q;
    }
    // Positions strictly increase, so the flags alone identify pos and comparing them is enough.
    // Without t() the positions are 0 .. rows - 1, and successive panels of one length share the
    // inverse.
    if (g.pattern_valid && flags == g.pattern) return 0;
    g.pattern = flags;
    // Cleared before the work starts, so that an inversion that fails leaves no inverse marked as
    // usable.
    g.pattern_valid = false;
    const int ms = g.matsize;
    // Gathers the rows and columns of R for these positions in the top left corner of sweep, whose
    // rows lie matsize apart. Positions 1 and 3 take the elements (1,1), (1,3), (3,1) and (3,3) of
    // R.
    for (int a = 0; a < rows; ++a)
        for (int b = 0; b < rows; ++b)
            g.sweep[static_cast<size_t>(a) * ms + b] =
                g.R[static_cast<size_t>(g.pos[a]) * n + g.pos[b]];
    if (int rc = num_sweep_inv(g.sweep.data(), 0, rows - 1, -1)) return rc;
    // The sweep leaves a row and column of zeros for a pivot it could not
    // take: the working correlation is singular on these positions.
    for (int a = 0; a < rows; ++a)
        if (g.sweep[static_cast<size_t>(a) * ms + a] == 0) return err_report(ERR_NOT_POSDEF);
    g.rinv.assign(static_cast<size_t>(rows) * rows, 0.0);
    for (int a = 0; a < rows; ++a)
        for (int b = 0; b < rows; ++b)
            g.rinv[static_cast<size_t>(a) * rows + b] = g.sweep[static_cast<size_t>(a) * ms + b];
    g.pattern_valid = true;
    return 0;
}

// Rows of X from the regressors and the constant, turned by the link into
// mu (written back to mui()), the working residual f, V and h.
int working_rows(GeeModel& g, int first, int rows, std::vector<LinkValues>& lv) {
    const int K = g.K;
    const int nreg = static_cast<int>(g.regressors.size());
    const bool want_score = g.score != 0;
    for (int i = 0; i < rows; ++i) {
        const int obs = first + i;
        double* x = &g.X[static_cast<size_t>(i) * K];
        for (int c = 0; c < nreg; ++c) x[c] = dat_get_num(g.regressors[static_cast<size_t>(c)], obs);
        if (g.constant) x[K - 1] = 1.0;
        const double N = dat_get_num(g.n_var, obs);
        LinkValues& v = lv[static_cast<size_t>(i)];
        if (int rc = link_values(g, dat_get_num(g.mui, obs), N, want_score, &v)) return rc;
        // On entry mui() holds the linear predictor eta. For the other links the mean is queued to
        // replace it, so a further call needs mui() refilled with eta; under identity the two are
        // equal.
        if (g.link != GEE_LINK_IDENTITY) {
            g.set_mui(obs, v.mu);
            for (int c = 0; c < nreg; ++c) x[c] *= v.d;
            if (g.constant) x[K - 1] = v.dcons;
        }
        double f = dat_get_num(g.depv, obs) - v.mu;
        // Coefficient mode adds the rows times b1 to the residual. x must carry d by now but not
        // yet h, which f receives below. With a constant alone, log link, y = 5, mu = 4 and b1 =
        // 1.386, f = 1 + 4 * 1.386 = 6.544, and 6.544 / 4 = 1.636 is b1 plus the step 1 / 4.
        if (!g.variance_mode)
            for (int c = 0; c < K; ++c) f += x[c] * g.b1[static_cast<size_t>(c)];
        double V = 1, h = 1;
        if (g.family != GEE_FAM_GAUSS) {
            V = variance_of(g, v.mu, N);
            // Scaling both the row and f by 1 / sqrt(V) puts them in standard units, on which R^-1
            // acts. A variance of 0 makes h infinite and a negative one makes it NaN; both are
            // refused.
            h = 1 / std::sqrt(V);
            if (diverges(h)) return diverging();
            for (int c = 0; c < K; ++c) x[c] *= h;
            f *= h;
        }
        g.f[static_cast<size_t>(i)] = f;
        g.V[static_cast<size_t>(i)] = V;
        g.h[static_cast<size_t>(i)] = h;
        g.m[static_cast<size_t>(i)] = v.m;
        g.wt[static_cast<size_t>(i)] = dat_get_num(g.wvar, obs);
    }
    return 0;
}

// Z = X' R^-1 (K x rows), or X' under independence.
void transpose_weighted(GeeModel& g, int rows) {
    const int K = g.K;
    // Z is packed with rows as its stride, so its layout changes with the panel's length and it is
    // filled anew for each panel. Under independence the values of R do not enter it.
    for (int k = 0; k < K; ++k)
        for (int j = 0; j < rows; ++j) {
            double s = 0;
            if (g.corr == GEE_CORR_INDEP) {
                s = g.X[static_cast<size_t>(j) * K + k];
            } else {
                for (int i = 0; i < rows; ++i)
                    s += g.X[static_cast<size_t>(i) * K + k] * g.rinv[static_cast<size_t>(i) * rows + j];
            }
            g.Z[static_cast<size_t>(k) * rows + j] = s;
        }
}

void accumulate(GeeModel& g, int rows) {
    const int K = g.K;
    auto Z = [&](int k, int i) -> double& { return g.Z[static_cast<size_t>(k) * rows + i]; };
    auto X = [&](int i, int k) { return g.X[static_cast<size_t>(i) * K + k]; };
    if (!g.variance_mode) {
        for (int k = 0; k < K; ++k) {
            double s = 0;
            for (int i = 0; i < rows; ++i) s += Z(k, i) * g.wt[static_cast<size_t>(i)] * g.f[static_cast<size_t>(i)];
            g.xy[static_cast<size_t>(k)] += s;
            for (int l = k; l < K; ++l) {
                double t = 0;
                for (int i = 0; i < rows; ++i) t += Z(l, i) * g.wt[static_cast<size_t>(i)] * X(i, k);
                g.xx[static_cast<size_t>(k) * K + l] += t;
            }
        }
        return;
    }
    // Variance mode: the panel's weight is the one of its first observation.
    double w = g.wt[0];
    // Here the weight goes into Z, and so into u, and w becomes 1: xy takes the weight squared and
    // xx takes it once. With a weight of 2, xy gains 4 u u' and xx twice its unweighted product;
    // otherwise both gain twice theirs.
    if (g.robust && !g.fwt) {
        for (int k = 0; k < K; ++k)
            for (int i = 0; i < rows; ++i) Z(k, i) *= w;
        w = 1;
    }
    std::vector<double> u(static_cast<size_t>(K), 0.0);
    for (int k = 0; k < K; ++k)
        for (int i = 0; i < rows; ++i) u[static_cast<size_t>(k)] += Z(k, i) * g.f[static_cast<size_t>(i)];
    // Adds the outer product of u to the upper triangle of xy: u = (1, 3) adds 1, 3 and 9.
    // store_results fills the other half.
    for (int k = 0; k < K; ++k)
        for (int l = k; l < K; ++l) {
            g.xy[static_cast<size_t>(k) * K + l] += w * u[static_cast<size_t>(k)] * u[static_cast<size_t>(l)];
            double t = 0;
            for (int i = 0; i < rows; ++i) t += Z(k, i) * X(i, l);
            g.xx[static_cast<size_t>(k) * K + l] += w * t;
        }
}

// Runs in variance mode, where f is the residual times h without the b1 term. The factor m * V * h
// stands for d * h: for a Poisson mean of 4 under the log link, 1 * 4 * 0.5 = 2, the same as 4 *
// 0.5. Under identity d is 1, which leaves h.
void write_scores(GeeModel& g, int first, int rows) {
    for (int i = 0; i < rows; ++i) {
        double s = 0;
        for (int j = 0; j < rows; ++j) s += g.rinv[static_cast<size_t>(i) * rows + j] * g.f[static_cast<size_t>(j)];
        const size_t k = static_cast<size_t>(i);
        const double score = g.link == GEE_LINK_IDENTITY ? g.h[k] * s : g.m[k] * g.V[k] * g.h[k] * s;
        g.set_score(first + i, score);
    }
}

}  // namespace

// K and n must be set first. sweep is sized by ms because rinv_pattern steps through it in rows of
// matsize. Dropping the cached inverse makes the first panel compute it from the current R.
void GeeModel::allocate(int ms) {
    const size_t k = static_cast<size_t>(K), rows = static_cast<size_t>(n);
    X.assign(rows * k, 0.0);
    Z.assign(k * rows, 0.0);
    f.assign(rows, 0.0);
    V.assign(rows, 0.0);
    h.assign(rows, 0.0);
    m.assign(rows, 0.0);
    wt.assign(rows, 0.0);
    pos.assign(rows, 0);
    matsize = ms;
    sweep.assign(static_cast<size_t>(ms) * ms, 0.0);
    pattern_valid = false;
}

void GeeModel::allocate_outputs(int nobs) {
    // Observations count from 1, so index 0 stays unused. An absent variable keeps empty arrays,
    // which write_outputs passes over.
    const size_t size = static_cast<size_t>(nobs) + 1;
    if (mui) {
        mui_out.assign(size, 0.0);
        mui_written.assign(size, 0);
    }
    if (score) {
        score_out.assign(size, 0.0);
        score_written.assign(size, 0);
    }
}

void GeeModel::write_outputs() const {
    for (size_t obs = 0; obs < mui_written.size(); ++obs)
        if (mui_written[obs]) dat_put_num(mui, static_cast<int>(obs), mui_out[obs]);
    for (size_t obs = 0; obs < score_written.size(); ++obs)
        if (score_written[obs]) dat_put_num(score, static_cast<int>(obs), score_out[obs]);
    // Both are the caller's variables, possibly ones the data are sorted by.
    const int rows = static_cast<int>(std::max(mui_written.size(), score_written.size()));
    // rows is nobs + 1 here, so the recheck covers observations 1 .. nobs.
    for (int v : {mui, score})
        if (v) dat_sort_key_recheck(1, rows - 1, v);
}

// The order matters: the length is checked first because the work arrays hold n rows, rinv_pattern
// supplies the inverse that transpose_weighted and write_scores read, and working_rows supplies
// the f that the scale sums.
int gee_panel(GeeModel& g, int first, int last) {
    if (int rc = sys_poll_step()) return rc;
    const int rows = last - first + 1;
    if (rows > g.n) return err_report(ERR_TOO_MANY_VALUES);
    if (int rc = rinv_pattern(g, first, rows)) return rc;
    std::vector<LinkValues> lv(static_cast<size_t>(rows));
    if (int rc = working_rows(g, first, rows, lv)) return rc;
    if (int rc = sys_poll_step()) return rc;
    if (g.variance_mode) {
        double s = 0;
        for (int i = 0; i < rows; ++i) s += g.f[static_cast<size_t>(i)] * g.f[static_cast<size_t>(i)];
        // Adds the first observation's weight times the mean square of f: f = (1, -1, 2) with
        // weight 2 adds 2 * 6 / 3 = 4.
        g.scale += g.wt[0] * s / rows;
    }
    transpose_weighted(g, rows);
    if (int rc = sys_poll_step()) return rc;
    accumulate(g, rows);
    if (g.variance_mode && g.score) write_scores(g, first, rows);
    return 0;
}
