// Incomplete beta function and the t, F and binomial distributions with their inverses.
#include "data/numeric.h"

#include <cmath>

#include "data/missing.h"
#include "data/num_search.h"
#include "engine/interp_state.h"

// The continued fraction stops once a step changes it by less than this
// fraction. Where it is used (the larger parameter below about 1.6e5; the
// gamma form and the quadrature take larger ones) it converges within a few
// thousand steps; the step limit only bounds a fault.
static constexpr double IBETA_TOLERANCE = 1e-14;
static constexpr int IBETA_MAX_STEPS = 20000;
// A tail of the continued fraction within this of 1 leaves the other tail
// to its own fraction (ibeta_xy).
static constexpr double IBETA_OWN_TAIL = 1e-3;

// invfprob's upper bound starts here and is doubled until it is passed.
static constexpr double INVF_START_HI = 500;

// The continued fraction within max_steps steps; missing when it has not
// converged by then.
static double ibeta_cf_within(double a, double b, double x, int max_steps)
{
    double am = 1, bm = 1, az = 1;
    double s = a + b;
    double ap1 = a + 1;
    double am1 = a - 1;
    double bz = 1 - s * x / ap1;
    for (int m = 1; m <= max_steps; m++) {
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

double num_ibeta_cf(double a, double b, double x)
{
    return ibeta_cf_within(a, b, x, IBETA_MAX_STEPS);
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
// ... and where |small - 1| v^2 (below) is at most this (an error of 4e-9).
constexpr double GAMMA_FORM_CURVE = 1e-7;

// ln B(a, b) = lngamma(a) + lngamma(b) - lngamma(a + b). Where the larger
// argument is large the three log-gammas are nearly equal and their
// difference would lose the digits of the result; there it is formed from
// Stirling's series with log1p. Below, the C library's log-gammas, correct
// to the rounding of the double: where the result is 1 less the other
// tail, an error of 1e-10 in ln B (that of a Lanczos sum) would be 1e-10
// over that result.
double ln_beta(double a, double b)
{
    const double p = std::fmin(a, b), q = std::fmax(a, b);
    if (q < STIRLING_FROM) return std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b);
    const double share = p / (p + q);
    if (p >= STIRLING_FROM) {
        const double corr = num_lngamma_correction(p) + num_lngamma_correction(q) - num_lngamma_correction(p + q);
        return -0.5 * std::log(q) + LN_SQRT_2PI + corr + (p - 0.5) * std::log(share) + q * std::log1p(-share);
    }
    const double gp = std::lgamma(p);
    const double corr = num_lngamma_correction(q) - num_lngamma_correction(p + q);
    return gp + corr + p - p * std::log(p + q) + (q - 0.5) * std::log1p(-share);
}

// P(s, u), or Q(s, u) when upper, each as itself: the incomplete gamma
// function's own tails.
double gamma_tail(double s, double u, bool upper)
{
    if (!(u > 0)) return upper ? 1 : 0;
    if (!std::isfinite(u)) return upper ? 0 : 1;
    const double l = num_gamma_ln_tail(s, u, upper);
    return l == MISSING ? MISSING : std::exp(l);
}

// Both parameters from QUAD_SMALL and one from QUAD_LARGE: the tail is the
// integral of the density, by Gauss-Legendre panels sized to where it falls,
// where the continued fraction of the tail on x's side has a first
// parameter past CF_FIRST_MAX: it would need steps in the order of the
// square root of the parameters, or not converge at all.
constexpr double QUAD_SMALL = 30;
constexpr double QUAD_LARGE = 1e4;
// Panel width: this many units of the local scale of the log density
// (1 / (its slope + the square root of its curvature)).
constexpr double QUAD_PANEL = 6;
// Below CF_FIRST_MAX for the first parameter of the fraction on x's side
// (the tail there), the fraction takes at most some 250 steps; beyond
// CF_QUICK_STEPS it gives way to the quadrature.
constexpr double CF_FIRST_MAX = 1e5;
constexpr int CF_QUICK_STEPS = 400;
// The panels end where the rest of the integral is below this fraction of
// the sum; running out of panels (a fault) gives missing.
constexpr double QUAD_TOLERANCE = 1e-17;
constexpr int QUAD_MAX_PANELS = 200;
// ln of the least subnormal double, about 4.9e-324.
constexpr double LN_LEAST_DOUBLE = -744.5;
// Nodes and weights of the 16-point Gauss-Legendre rule on [-1, 1], one of
// each symmetric pair.
constexpr double GL_NODE[8] = {0.98940093499164993, 0.94457502307323258, 0.86563120238783174,
                               0.75540440835500303, 0.61787624440264375, 0.45801677765722739,
                               0.28160355077925891, 0.09501250983763744};
constexpr double GL_WEIGHT[8] = {0.027152459411754095, 0.062253523938647893, 0.095158511682492785,
                                 0.12462897125553387,  0.14959598881657673,  0.16915651939500254,
                                 0.18260341504492359,  0.1894506104550685};
// ln(1 + u) - u by its series where |u| <= 1/4, so that a large multiple
// of it keeps its digits: there |w| <= 1/7 below, and the series' terms up
// to w^21 leave out less than 2e-18 of the sum.
constexpr double LOG1PMX_SERIES = 0.25;

// ln(1 + u) - u. With w = u/(2 + u), ln(1 + u) = 2 atanh(w) =
// 2(w + w^3/3 + w^5/5 + ...), and 2w - u = -u w.
double log1pmx(double u)
{
    if (std::fabs(u) > LOG1PMX_SERIES) return std::log1p(u) - u;
    const double w = u / (2 + u), w2 = w * w;
    double sum = 1.0 / 21;
    for (int k = 19; k >= 3; k -= 2) sum = sum * w2 + 1.0 / k;
    return 2 * w * w2 * sum - u * w;
}

// log1pmx(u) given also 1 + u = ratio, formed apart from u. Where u is
// near -1 the variable is far below its mean: u from the offset there keeps
// its digits only absolutely, and the ratio (the variable over its mean,
// from the variable itself) relatively, which its logarithm needs.
double log1pmx_ratio(double u, double ratio)
{
    if (u >= -LOG1PMX_SERIES) return log1pmx(u);
    return std::log(ratio) - u;
}

// x (a + b) - a, the distance of x from the mean a/(a + b) times a + b,
// to the rounding of the result, from the smaller of x and y = 1 - x (as
// -(y (a + b) - b) when that is y): the other carries too few digits of its
// distance from 1. The rounding error of the sum is put back (two-sum) and
// the product enters an fma whole: near the mean of a large a + b the plain
// expression would lose the digits that the tail's exponent, about
// -(this)^2 (a + b)/(2ab), depends on. Within [-a, b].
double mean_offset(double a, double b, double x, double y)
{
    const double s = a + b, bv = s - a;
    const double s_err = (a - (s - bv)) + (b - bv);
    if (x <= y) return std::fmax(std::fma(x, s, -a) + x * s_err, -a);
    return std::fmin(-(std::fma(y, s, -b) + y * s_err), b);
}

// ln(x^a y^b / B(a, b)) for a, b >= STIRLING_FROM, given e = mean_offset(a,
// b, x, y) or the same from the caller's own arguments. With x0 = a/(a + b)
// and d = x - x0 = e/(a + b), a ln(x/x0) + b ln(y/y0) = a log1pmx(d/x0) +
// b log1pmx(-d/y0) (the linear terms cancel), and x0^a y0^b / B(a, b) follows from
// Stirling's series; no large terms cancel, as they would in
// a ln x + b ln y - ln B(a, b).
double ln_front_large(double a, double b, double x, double y, double e)
{
    const double r = a + b;
    // x/x0 - 1 and y/y0 - 1, each at or above -1.
    const double tx = e / a, ty = -e / b;
    const double corr = num_lngamma_correction(a) + num_lngamma_correction(b) - num_lngamma_correction(r);
    return 0.5 * std::log(a / r * b) - LN_SQRT_2PI - corr + a * log1pmx_ratio(tx, x * (r / a)) +
           b * log1pmx_ratio(ty, y * (r / b));
}

// The lower tail I_x(a, b) for x at or below the mode (a - 1)/(a + b - 2),
// a and b from QUAD_SMALL, e as for ln_front_large: the integral of
// t^(a-1) (1-t)^(b-1) / B(a, b) from x down to 0. With t = x - s the integrand is its value at x times
// exp(psi(s)), psi(s) = (a-1) ln(1 - s/x) + (b-1) ln(1 + s/y), concave and
// falling; the panels run from s = 0 until what lies beyond, at most
// exp(psi) / psi' there, is negligible.
double beta_lower_quad(double a, double b, double x, double y, double e)
{
    // The integrand at x: the integral is at most x times it, so where that
    // is below the least double the tail is 0.
    const double ln_at_x = ln_front_large(a, b, x, y, e) - std::log(x) - std::log(y);
    if (ln_at_x + std::log(x) < LN_LEAST_DOUBLE) return 0;
    const double am = a - 1, bm = b - 1;
    // x (a + b - 2) - (a - 1) = e + (1 - 2x), with 1 - 2x as y - x.
    const double slope = -(e + (y - x)) / (x * y);
    auto psi = [=](double s) { return -s * slope + am * log1pmx(-s / x) + bm * log1pmx(s / y); };
    double sum = 0, s0 = 0;
    bool done = false;
    for (int panel = 0; panel < QUAD_MAX_PANELS && !done; ++panel) {
        const double t = x - s0, u = y + s0;
        const double rate = std::fmax(am / t - bm / u, 0.0);
        // The square root of the curvature, (a-1)/t^2 + (b-1)/u^2, without
        // squaring t, which may be near the least double.
        double w = QUAD_PANEL / (rate + std::hypot(std::sqrt(am) / t, std::sqrt(bm) / u));
        const bool last = s0 + w >= x;
        if (last) w = x - s0;
        const double mid = s0 + w / 2, half = w / 2;
        double part = 0;
        for (int i = 0; i < 8; ++i) {
            const double h = half * GL_NODE[i];
            part += GL_WEIGHT[i] * (std::exp(psi(mid - h)) + std::exp(psi(mid + h)));
        }
        sum += part * half;
        s0 += w;
        const double rate_end = am / (x - s0) - bm / (y + s0);
        done = last || (rate_end > 0 && std::exp(psi(s0)) / rate_end < QUAD_TOLERANCE * sum);
    }
    if (!done) return MISSING;
    if (!(sum > 0)) return 0;
    return std::exp(ln_at_x + std::log(sum));
}

// Below this shape parameter, with the variable on its side small (below),
// the other tail is its own power series (small_shape_tail).
constexpr double SMALL_SHAPE = 0.1;
constexpr double SMALL_SHAPE_SERIES = 0.5;
// Below this share of min(q, 1), ln Gamma(q + p) - ln Gamma(q) is its
// Taylor series to p^2 (the next term is below (p/q)^2/3 of the first).
constexpr double GAMMA_STEP_TAYLOR = 1e-4;
// Below q = 1, ln Gamma(q) = ln Gamma(1 + q) - ln q: the step of the second
// part is its Taylor series to p^2 below this p (the next term is below
// p^3/2, 1e-18 of the sum), else the difference of the two.
constexpr double GAMMA_STEP_TAYLOR_1P = 1e-6;
// Below this p/q, the difference of Stirling corrections is its derivative
// times p.
constexpr double GAMMA_STEP_CORR_LINEAR = 1e-8;

// ln Gamma(q + p) - ln Gamma(q) for 0 < p < 1, to the digits of a small
// result: the difference of two log-gammas would keep only their absolute
// rounding.
double ln_gamma_step(double q, double p)
{
    if (q >= STIRLING_FROM) {
        const double r = p / q;
        const double corr = r < GAMMA_STEP_CORR_LINEAR
                                ? p * (-1 / (12 * q * q) + 1 / (120 * q * q * q * q))
                                : num_lngamma_correction(q + p) - num_lngamma_correction(q);
        return (q - 0.5) * std::log1p(r) + p * std::log(q + p) - p + corr;
    }
    if (q < 1) {
        // The poles' part -ln(1 + p/q) as itself: at a tiny q, digamma and
        // trigamma of q are of the order of 1/q and 1/q^2, which p times
        // them would round away (or the latter would overflow).
        const double smooth = p < GAMMA_STEP_TAYLOR_1P
                                  ? p * num_digamma(1 + q) + 0.5 * p * p * num_trigamma(1 + q)
                                  : num_lngamma1p(q + p) - num_lngamma1p(q);
        return smooth - std::log1p(p / q);
    }
    if (p < GAMMA_STEP_TAYLOR) return p * num_digamma(q) + 0.5 * p * p * num_trigamma(q);
    return std::lgamma(q + p) - std::lgamma(q);
}

// I_z(p, q), or 1 - I_z(p, q) when complement, each as its own value, for
// p below SMALL_SHAPE and z max(q, 1) at most SMALL_SHAPE_SERIES:
// I_z(p, q) = E (1 + p T) with E = z^p / (p B(p, q)) = e^L and T the sum
// over n >= 1 of (1 - q)_n / n! z^n / (p + n), and 1 - I = -expm1(L) - E p T:
// at a tiny p both parts are of the order of p, and neither is 1 less a
// number near 1.
double small_shape_tail(double p, double q, double z, double ln_z, bool complement)
{
    const double l = p * ln_z - num_lngamma1p(p) + ln_gamma_step(q, p);
    double term = 1, sum = 0;
    for (int n = 1; n < IBETA_MAX_STEPS; ++n) {
        term *= (n - q) / n * z;
        const double add = term / (p + n);
        sum += add;
        if (std::fabs(add) <= 1e-17 * std::fabs(sum)) break;
    }
    return complement ? -std::expm1(l) - std::exp(l) * p * sum : std::exp(l) * (1 + p * sum);
}

// I_x(a, b) given x and y = 1 - x, each as it was computed, so that a value
// of x near 1 keeps the digits of its distance from 1, and e = x (a + b) - a
// (mean_offset). Where both parameters are large the tail's exponent rests
// on e, and near the mean only a caller that forms e from its own arguments
// keeps its digits: x rounded to a double puts an error of up to
// (a + b) 1.1e-16 into e, which at a + b of 1e16 and a tail of 1e-200 is
// some 1e-7 of the tail.
double ibeta_xye(double a, double b, double x, double y, double e)
{
    if (a <= 0 || is_missing(a) || b <= 0 || is_missing(b) || x < 0 || x > 1) return MISSING;
    if (x == 0) return 0;
    if (y == 0) return 1;
    const double ln_x = x <= 0.5 ? std::log(x) : std::log1p(-y);
    const double ln_y = y <= 0.5 ? std::log(y) : std::log1p(-x);
    // A tiny shape parameter with its variable small: the tail on its side
    // is near 1, and the other one is its own series.
    if (a < SMALL_SHAPE && x * std::fmax(b, 1.0) <= SMALL_SHAPE_SERIES) return small_shape_tail(a, b, x, ln_x, false);
    if (b < SMALL_SHAPE && y * std::fmax(a, 1.0) <= SMALL_SHAPE_SERIES) return small_shape_tail(b, a, y, ln_y, true);
    // One parameter very large beside the other: the continued fraction
    // would run on the large one with x within a few of its reciprocals of 1,
    // where it converges too slowly to stop on its digits. There the beta
    // variable times the large parameter is a gamma variable of the small
    // one: I_x(a, b) = P(a, u) with u = -(b + (a - 1)/2) ln(1 - x), or
    // Q(b, u) with u = -(a + (b - 1)/2) ln x, within about small^3/large^2.
    // The form also leaves out the factor (sinh(v/2)/(v/2))^(small - 1) of
    // the density, v = -ln of the large parameter's variable: about
    // 1 + (small - 1) v^2/24, which in a far tail (v well above its mean
    // small/large) is the relative error of the result. There the continued
    // fraction, far from the mean, converges quickly, up to where the far
    // tail is below the least double and the form's 0 or 1 is exact.
    const double small = std::fmin(a, b), large = std::fmax(a, b);
    if (large >= GAMMA_FORM_LARGE && small <= GAMMA_FORM_SMALL &&
        small * small * small <= GAMMA_FORM_RATIO * large * large) {
        const double v = a <= b ? -ln_y : -ln_x;
        const double u = (large + (small - 1) / 2) * v;
        if (std::fabs(small - 1) * v * v <= GAMMA_FORM_CURVE || num_gamma_ln_tail(small, u, true) < LN_LEAST_DOUBLE)
            return gamma_tail(small, u, a > b);
    }
    if (small >= QUAD_SMALL && large >= QUAD_LARGE) {
        // The fraction of the tail on x's side converges within a few
        // hundred steps while its first parameter is moderate, at a small
        // part of the quadrature's cost; its front factor then comes from
        // the expansion about the mean, which keeps its digits at any size
        // of the other parameter.
        const bool lower = x < (a + 1) / (a + b + 2);
        const double first = lower ? a : b;
        if (first <= CF_FIRST_MAX) {
            const double c =
                lower ? ibeta_cf_within(a, b, x, CF_QUICK_STEPS) : ibeta_cf_within(b, a, y, CF_QUICK_STEPS);
            if (c != MISSING && c > 0) {
                const double w = std::exp(ln_front_large(a, b, x, y, e) + std::log(c / first));
                return lower ? w : 1 - w;
            }
        }
        // The side of the mode decides which tail is integrated: the one
        // whose density falls away from x.
        if (x * (a + b - 2) <= a - 1) return beta_lower_quad(a, b, x, y, e);
        return 1 - beta_lower_quad(b, a, y, x, -e);
    }
    const double lb = ln_beta(a, b);
    if (is_missing(lb)) return MISSING;
    const double bt = num_exp_m(a * ln_x + b * ln_y - lb);
    // The fraction of the lower tail below the switch point, of the upper
    // one above it. Where the tail it gives is within IBETA_OWN_TAIL of 1
    // (a tiny shape parameter puts the median far from the switch point),
    // 1 less it would lose the digits of the other tail: that one is then
    // taken from its own fraction, which converges there too, though more
    // slowly.
    const bool lower = x < (a + 1) / (a + b + 2);
    const double c = lower ? num_ibeta_cf(a, b, x) : num_ibeta_cf(b, a, y);
    if (c == MISSING) return MISSING;
    const double w = lower ? bt * c / a : bt * c / b;
    if (1 - w < IBETA_OWN_TAIL) {
        const double c2 = lower ? num_ibeta_cf(b, a, y) : num_ibeta_cf(a, b, x);
        if (c2 != MISSING) return lower ? 1 - bt * c2 / b : bt * c2 / a;
    }
    return lower ? w : 1 - w;
}

double ibeta_xy(double a, double b, double x, double y)
{
    return ibeta_xye(a, b, x, y, mean_offset(a, b, x, y));
}

}  // namespace

double num_ibeta(double a, double b, double x)
{
    return ibeta_xy(a, b, x, 1 - x);
}

double num_ibeta_xy(double a, double b, double x, double y)
{
    return ibeta_xy(a, b, x, y);
}

double num_tprob(double t, double df)
{
    if (df <= 0 || is_missing(df) || is_missing(t)) return MISSING;
    // 1 - x as its own ratio: at a large df, x is within rounding of 1.
    const double t2 = t * t;
    return ibeta_xy(df / 2, 0.5, df / (df + t2), t2 / (df + t2));
}

// mean_offset of fprob's beta variable x = df2 / (df2 + df1 f) with
// a = df2/2, b = df1/2: x (a + b) - a = -b x (f - 1), exactly. f - 1 is
// exact near 1, so this keeps the digits that x (a + b) - a, from x
// rounded, loses where f is near 1 and the degrees of freedom are large.
static double fprob_offset(double f, double df1, double x)
{
    return -(df1 / 2) * x * (f - 1);
}

double num_fprob(double f, double df1, double df2)
{
    if (is_missing(f) || f < 0 || df1 <= 0 || df2 <= 0) return MISSING;
    if (is_missing(df1) || is_missing(df2)) return MISSING;
    if (f == 0) return 1;
    const double v = df1 * f, x = df2 / (df2 + v);
    return ibeta_xye(df2 / 2, df1 / 2, x, v / (df2 + v), fprob_offset(f, df1, x));
}

// 1 - fprob(f, df1, df2), computed as its own tail, from the same pair of
// complements fprob takes: 1 - x formed by subtraction would lose the
// digits of df2 / (df2 + df1 f) where df1 is large.
static double fprob_lower(double f, double df1, double df2)
{
    const double v = df1 * f, x = df2 / (df2 + v);
    return ibeta_xye(df1 / 2, df2 / 2, v / (df2 + v), x, -fprob_offset(f, df1, x));
}

double num_invfprob(double df1, double df2, double p)
{
    if (p <= 0 || p > 1) return MISSING;
    double lo = 0, hi = INVF_START_HI;
    double f = num_fprob(hi, df1, df2);
    if (f == MISSING) return MISSING;
    if (p == 1) return 0;
    // The search runs on the smaller tail at the answer. Far out, the upper
    // tail falls as F^(-df2/2) and the lower one rises as F^(df1/2): a
    // relative error e in the probability is one of 2e/df in F, so below
    // 2 degrees of freedom the search meets the probability more closely.
    const double tolerance = NUM_SEARCH_PROB_TOLERANCE * std::fmin(1.0, std::fmin(df1, df2) / 2);
    if (p <= 0.5) {
        auto upper = [df1, df2](double x) { return num_fprob(x, df1, df2); };
        if (!num_double_upper(upper, p, false, lo, hi, f)) return MISSING;
        return num_bisect(upper, lo, hi, p, false, tolerance);
    }
    auto lower = [df1, df2](double x) { return fprob_lower(x, df1, df2); };
    double q = 1 - p;
    if (!num_double_upper(lower, q, true, lo, hi, lower(hi))) return MISSING;
    return num_bisect(lower, lo, hi, q, true, tolerance);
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
    // computed as its own tail I_(1-x)(n - k, k + 1). The search narrows
    // relative to the variable it runs on, so it runs on x where the answer
    // is at most one half (a tiny answer keeps its digits) and on the
    // failure probability u = 1 - x above (an answer just below 1 keeps the
    // digits of its distance from 1).
    const double q = 1 - p;
    auto lower_at = [n, k](double x) { return ibeta_xy(n - k, k + 1, 1 - x, x); };
    if (p0 < 0.5) {
        const double at_half = lower_at(0.5);
        if (at_half == MISSING) return MISSING;
        if (at_half <= q) return num_bisect(lower_at, p0, 0.5, q, false);
    }
    auto lower_at_failure = [n, k](double u) { return ibeta_xy(n - k, k + 1, u, 1 - u); };
    const double u = num_bisect(lower_at_failure, 0, std::fmin(0.5, (n - k) / n), q, true);
    return u == MISSING ? MISSING : 1 - u;
}
