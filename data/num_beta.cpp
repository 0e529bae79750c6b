// Incomplete beta function and the t, F and binomial distributions with their inverses.
#include "data/numeric.h"

#include <cmath>

#include "data/missing.h"
#include "data/num_search.h"
#include "engine/interp_state.h"

// The continued fraction stops on this relative change, within this many
// steps: results here carry about seven significant digits.
static constexpr double IBETA_TOLERANCE = 3e-7;
static constexpr int IBETA_MAX_STEPS = 100;

// Newton's method of invt: step of the forward-difference slope, stop on a
// change of t below the tolerance (relative for |t| below 1), at most 101
// steps.
static constexpr double INVT_SLOPE_STEP = 0.01;
static constexpr double INVT_TOLERANCE = 1e-5;
static constexpr int INVT_MAX_STEPS = 100;

// invfprob's upper bound starts here and is doubled until it is passed.
static constexpr double INVF_START_HI = 500;

double num_ibeta_cf(double a, double b, double x)
{
    double am = 1, bm = 1, az = 1;
    double s = a + b;
    double ap1 = a + 1;
    double am1 = a - 1;
    double bz = 1 - s * x / ap1;
    for (int m = 1; m <= IBETA_MAX_STEPS; m++) {
        double e = m;
        double e2 = 2.0 * m;
        double d = e * (b - e) * x / ((am1 + e2) * (a + e2));
        double ap = az + d * am;
        double bp = bz + d * bm;
        d = -(a + e) * (s + e) * x / ((a + e2) * (ap1 + e2));
        double app = ap + d * az;
        double bpp = bp + d * bz;
        double old = az;
        am = ap / bpp;
        bm = bp / bpp;
        az = app / bpp;
        bz = 1;
        if (std::fabs(az - old) < IBETA_TOLERANCE * std::fabs(az)) return az;
    }
    return MISSING;
}

double num_ibeta(double a, double b, double x)
{
    if (a <= 0 || is_missing(a) || b <= 0 || is_missing(b) || x < 0 || x > 1) return MISSING;
    double bt = 0;
    if (x != 0 && x != 1) {
        double gab = num_lngamma(a + b);
        double ga = num_lngamma(a);
        double gb = num_lngamma(b);
        if (is_missing(gab) || is_missing(ga) || is_missing(gb)) return MISSING;
        bt = num_exp_m(gab - ga - gb + a * num_ln_m(x) + b * num_ln_m(1 - x));
    }
    if (x < (a + 1) / (a + b + 2)) {
        double c = num_ibeta_cf(a, b, x);
        if (c == MISSING) return MISSING;
        return bt * c / a;
    }
    double c = num_ibeta_cf(b, a, 1 - x);
    if (c == MISSING) return MISSING;
    return 1 - bt * c / b;
}

double num_tprob(double t, double df)
{
    if (df <= 0 || is_missing(df) || is_missing(t)) return MISSING;
    return num_ibeta(df / 2, 0.5, df / (df + t * t));
}

double num_invt(double p, double df)
{
    if (p == MISSING) return MISSING;
    double t = num_invnorm(p / 2 + 0.5);
    if (t == MISSING) return MISSING;
    // Newton's method runs on the smaller side: the central probability
    // P(|T| <= t) itself for p up to one half, else the two-tailed tprob
    // with the target 1 - p, so that neither side is the difference of two
    // numbers near 1.
    bool central = p <= 0.5;
    double target = central ? p : 1 - p;
    auto side = [df, central](double x) {
        return central ? num_ibeta(0.5, df / 2, x * x / (df + x * x)) : num_tprob(x, df);
    };
    double previous = MISSING;
    int n = 0;
    while (std::fabs(t - previous) > INVT_TOLERANCE * std::fmin(1.0, std::fabs(t))) {
        double f1 = side(t);
        previous = t;
        double f2 = side(t + INVT_SLOPE_STEP);
        if (f1 == MISSING || f2 == MISSING || n > INVT_MAX_STEPS) return MISSING;
        t = t + (target - f1) / ((f2 - f1) / INVT_SLOPE_STEP);
        // A flat slope sends t to infinity or NaN: the iteration has failed.
        if (!std::isfinite(t)) return MISSING;
        n = n + 1;
    }
    return t;
}

double num_fprob(double f, double df1, double df2)
{
    if (is_missing(f) || f < 0 || df1 <= 0 || df2 <= 0) return MISSING;
    if (is_missing(df1) || is_missing(df2)) return MISSING;
    if (f == 0) return 1;
    return num_ibeta(df2 / 2, df1 / 2, df2 / (df2 + df1 * f));
}

// 1 - fprob(f, df1, df2), computed as its own tail.
static double fprob_lower(double f, double df1, double df2)
{
    return num_ibeta(df1 / 2, df2 / 2, df1 * f / (df1 * f + df2));
}

double num_invfprob(double df1, double df2, double p)
{
    if (p <= 0 || p > 1) return MISSING;
    double lo = 0, hi = INVF_START_HI;
    double f = num_fprob(hi, df1, df2);
    if (f == MISSING) return MISSING;
    if (p == 1) return 0;
    // The search runs on the smaller tail at the answer.
    if (p <= 0.5) {
        auto upper = [df1, df2](double x) { return num_fprob(x, df1, df2); };
        if (!num_double_upper(upper, p, false, lo, hi, f)) return MISSING;
        return num_bisect(upper, lo, hi, p, false);
    }
    auto lower = [df1, df2](double x) { return fprob_lower(x, df1, df2); };
    double q = 1 - p;
    if (!num_double_upper(lower, q, true, lo, hi, lower(hi))) return MISSING;
    return num_bisect(lower, lo, hi, q, true);
}

double num_binomial(double n, double k, double p)
{
    if (n == MISSING || n <= 0) return MISSING;
    if (k == MISSING) return MISSING;
    if (p < 0 || p > 1) return MISSING;
    if (k <= 0) return 1;
    if (k > n) return 0;
    return num_ibeta(k, n - k + 1, p);
}

double num_invbinomial(double n, double k, double p)
{
    n = num_trunc(n);
    k = num_trunc(k);
    if (p <= 0 || p >= 1 || n <= 0 || is_missing(n) || k < 0 || k > n) return MISSING;
    double p0 = k / n;
    if (p <= 0.5) {
        if (k == 0) return 0;
        return num_bisect([n, k](double x) { return num_binomial(n, k, x); }, 0, p0, p, true);
    }
    if (k == n) return 1;
    // P(X >= k + 1) = p, searched as its complement P(X <= k) = 1 - p,
    // computed as its own tail, over the failure probability u = 1 - x: the
    // search narrows relative to u, so an answer just below 1 keeps the
    // digits of its distance from 1.
    double u = num_bisect([n, k](double v) { return num_ibeta(n - k, k + 1, v); }, 0, (n - k) / n, 1 - p, true);
    return u == MISSING ? MISSING : 1 - u;
}
