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

namespace {

constexpr double LN_SQRT_2PI = 0.91893853320467274;
// From this argument on, log-gamma differences come from Stirling's series.
constexpr double STIRLING_FROM = 10;
// The incomplete gamma form is off by about max(small, 1)^3 / large^2 / 30
// of the smaller tail: it is taken from GAMMA_FORM_LARGE on, for a small
// parameter up to GAMMA_FORM_SMALL whose cube is within GAMMA_FORM_RATIO of
// the square of the large one (an error below about 3e-8).
constexpr double GAMMA_FORM_LARGE = 1e5;
constexpr double GAMMA_FORM_SMALL = 100;
constexpr double GAMMA_FORM_RATIO = 1e-6;
// The incomplete gamma function of that form runs to the rounding.
constexpr double GAMMA_TAIL_TOLERANCE = 1e-16;
constexpr int GAMMA_TAIL_STEPS = 10000;
constexpr double GAMMA_TAIL_TINY = 1e-300;

// lngamma(x) - ((x - 1/2) ln x - x + ln sqrt(2 pi)) for x >= 10, by
// Stirling's series (its terms are below 1e-17 past these at x = 10).
double lgamma_correction(double x)
{
    static constexpr double COEF[] = {1.0 / 12, -1.0 / 360, 1.0 / 1260, -1.0 / 1680, 1.0 / 1188,
                                      -691.0 / 360360, 1.0 / 156, -3617.0 / 122400};
    const double v = 1 / (x * x);
    double s = 0;
    for (int i = 7; i >= 0; --i) s = s * v + COEF[i];
    return s / x;
}

// ln B(a, b) = lngamma(a) + lngamma(b) - lngamma(a + b). Where the larger
// argument is large the three log-gammas are nearly equal and their
// difference would lose the digits of the result; there it is formed from
// Stirling's series with log1p. Below, the log-gammas of the system.
double ln_beta(double a, double b)
{
    const double p = std::fmin(a, b), q = std::fmax(a, b);
    if (q < STIRLING_FROM) {
        const double gab = num_lngamma(a + b), ga = num_lngamma(a), gb = num_lngamma(b);
        if (is_missing(gab) || is_missing(ga) || is_missing(gb)) return MISSING;
        return ga + gb - gab;
    }
    const double share = p / (p + q);
    if (p >= STIRLING_FROM) {
        const double corr = lgamma_correction(p) + lgamma_correction(q) - lgamma_correction(p + q);
        return -0.5 * std::log(q) + LN_SQRT_2PI + corr + (p - 0.5) * std::log(share) + q * std::log1p(-share);
    }
    const double gp = num_lngamma(p);
    if (is_missing(gp)) return MISSING;
    const double corr = lgamma_correction(q) - lgamma_correction(p + q);
    return gp + corr + p - p * std::log(p + q) + (q - 0.5) * std::log1p(-share);
}

// P(s, u), the regularized lower incomplete gamma function, or Q(s, u) =
// 1 - P(s, u) when upper, to the rounding: the series where u < s + 1, the
// continued fraction (modified Lentz) beyond, each giving its own side
// directly. Missing where neither converges.
double gamma_tail(double s, double u, bool upper)
{
    if (!(u > 0)) return upper ? 1 : 0;
    if (!std::isfinite(u)) return upper ? 0 : 1;
    const double front = std::exp(s * std::log(u) - u - std::lgamma(s));
    if (u < s + 1) {
        double ap = s, d = 1 / s, sum = d;
        for (int n = 0; n < GAMMA_TAIL_STEPS; ++n) {
            ap += 1;
            d *= u / ap;
            sum += d;
            if (d < sum * GAMMA_TAIL_TOLERANCE) return upper ? 1 - sum * front : sum * front;
        }
        return MISSING;
    }
    double b = u + 1 - s, c = 1 / GAMMA_TAIL_TINY, d = 1 / b, h = d;
    for (int i = 1; i < GAMMA_TAIL_STEPS; ++i) {
        const double an = -i * (i - s);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < GAMMA_TAIL_TINY) d = GAMMA_TAIL_TINY;
        c = b + an / c;
        if (std::fabs(c) < GAMMA_TAIL_TINY) c = GAMMA_TAIL_TINY;
        d = 1 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1) < GAMMA_TAIL_TOLERANCE) return upper ? front * h : 1 - front * h;
    }
    return MISSING;
}

// I_x(a, b) given x and y = 1 - x, each as it was computed, so that a value
// of x near 1 keeps the digits of its distance from 1.
double ibeta_xy(double a, double b, double x, double y)
{
    if (a <= 0 || is_missing(a) || b <= 0 || is_missing(b) || x < 0 || x > 1) return MISSING;
    if (x == 0) return 0;
    if (y == 0) return 1;
    const double ln_x = x <= 0.5 ? std::log(x) : std::log1p(-y);
    const double ln_y = y <= 0.5 ? std::log(y) : std::log1p(-x);
    // One parameter very large beside the other: the continued fraction
    // would run on the large one with x within a few of its reciprocals of 1,
    // where it converges too slowly to stop on its digits. There the beta
    // variable times the large parameter is a gamma variable of the small
    // one: I_x(a, b) = P(a, u) with u = -(b + (a - 1)/2) ln(1 - x), or
    // Q(b, u) with u = -(a + (b - 1)/2) ln x, within about small^3/large^2.
    const double small = std::fmin(a, b), large = std::fmax(a, b);
    if (large >= GAMMA_FORM_LARGE && small <= GAMMA_FORM_SMALL &&
        small * small * small <= GAMMA_FORM_RATIO * large * large)
        return a <= b ? gamma_tail(a, -(b + (a - 1) / 2) * ln_y, false)
                      : gamma_tail(b, -(a + (b - 1) / 2) * ln_x, true);
    const double lb = ln_beta(a, b);
    if (is_missing(lb)) return MISSING;
    const double bt = num_exp_m(a * ln_x + b * ln_y - lb);
    if (x < (a + 1) / (a + b + 2)) {
        double c = num_ibeta_cf(a, b, x);
        if (c == MISSING) return MISSING;
        return bt * c / a;
    }
    double c = num_ibeta_cf(b, a, y);
    if (c == MISSING) return MISSING;
    return 1 - bt * c / b;
}

}  // namespace

double num_ibeta(double a, double b, double x)
{
    return ibeta_xy(a, b, x, 1 - x);
}

double num_tprob(double t, double df)
{
    if (df <= 0 || is_missing(df) || is_missing(t)) return MISSING;
    // 1 - x as its own ratio: at a large df, x is within rounding of 1.
    const double t2 = t * t;
    return ibeta_xy(df / 2, 0.5, df / (df + t2), t2 / (df + t2));
}

double num_fprob(double f, double df1, double df2)
{
    if (is_missing(f) || f < 0 || df1 <= 0 || df2 <= 0) return MISSING;
    if (is_missing(df1) || is_missing(df2)) return MISSING;
    if (f == 0) return 1;
    const double v = df1 * f;
    return ibeta_xy(df2 / 2, df1 / 2, df2 / (df2 + v), v / (df2 + v));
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
