// The inverse of the two-tailed t probability.
#include "data/numeric.h"

#include <cmath>

#include "data/missing.h"
#include "data/num_search.h"

namespace {

// Newton's method stops on a relative step of t below this, within this
// many steps.
constexpr double INVT_TOLERANCE = 1e-10;
constexpr int INVT_MAX_STEPS = 100;
// Where x = df/(df + t^2) is below this, the tail is its own series in x,
// carried in logs: t may then be far beyond the square root of the largest
// double.
constexpr double INVT_SERIES_X = 0.5;
constexpr double LN_INVT_SERIES_X = -0.6931471805599453;
// Below this t^2 (df + 1)/df the central probability is 2 t f(0) to
// within a sixth of it, and t is p / (2 f(0)).
constexpr double INVT_LINEAR_BELOW = 1e-10;
// Past this t/sqrt(df), ln(1 + (t/sqrt(df))^2) is twice its logarithm.
constexpr double INVT_SQUARE_FAR = 1e150;
constexpr double LN_2 = 0.6931471805599453;
// Past this v, ln(e^v - 1) is v.
constexpr double INVT_EXPM1_FAR = 40;
constexpr double LN_PI = 1.1447298858494002;
constexpr double GAMMA_STIRLING_FROM = 10;

// ln(Gamma(a + 1/2) / Gamma(a)). For a large the two log-gammas are nearly
// equal; their difference then comes from Stirling's series:
// a ln(1 + h) - 1/2 with h = 1/(2a), summed as a (ln(1 + h) - h), plus
// ln(a)/2 and the difference of the corrections.
double ln_half_ratio(double a)
{
    if (a < GAMMA_STIRLING_FROM) return std::lgamma(a + 0.5) - std::lgamma(a);
    const double h = 0.5 / a;
    double term = h, s = 0;
    for (int k = 2; k < 40; ++k) {
        term *= -h;
        const double add = term / k;
        s += add;
        if (std::fabs(add) < 1e-17 * std::fabs(s)) break;
    }
    return a * s + 0.5 * std::log(a) + num_lngamma_correction(a + 0.5) - num_lngamma_correction(a);
}

// ln(1 - e^l) for l <= 0.
double ln_one_less(double l)
{
    return l > -LN_2 ? std::log(-std::expm1(l)) : std::log1p(-std::exp(l));
}

// The t distribution of df degrees of freedom, a = df/2, lnb = ln B(1/2, a).
struct TDist {
    double df, a, lnb;
};

// ln of the two-tailed probability Q(t), or of the central one 1 - Q(t)
// when central, with ln(2 t f(t)) (f the density) in *ln_slope: the
// derivative of either against ln t is 2 t f(t) over it.
double ln_side(const TDist& d, double t, bool central, double* ln_slope)
{
    const double r = t / std::sqrt(d.df);
    const double ln_r = std::log(r);
    const double l1 = r > INVT_SQUARE_FAR ? 2 * ln_r : std::log1p(r * r);   // -ln x
    *ln_slope = LN_2 + ln_r - (d.a + 0.5) * l1 - d.lnb;
    if (-l1 < LN_INVT_SERIES_X) {
        // I_x(a, 1/2) = x^a / (a B) times the sum over n of
        // (1/2)_n / n! a/(a + n) x^n.
        const double x = std::exp(-l1);
        double c = 1, s = 1;
        for (int n = 1; n < 200; ++n) {
            c *= (n - 0.5) / n * x;
            const double add = c * d.a / (d.a + n);
            s += add;
            if (add < 1e-17 * s) break;
        }
        const double lq = -d.a * l1 - std::log(d.a) - d.lnb + std::log(s);
        if (!central) return lq;
        // A tail above one half leaves a central probability that 1 less it
        // would lose (a tiny df, where lq is the difference of nearly equal
        // logarithms): that one is I_y(1/2, a) as its own value, y = 1 - x.
        if (lq > -LN_2) return std::log(num_ibeta_xy(0.5, d.a, -std::expm1(-l1), x));
        return ln_one_less(lq);
    }
    if (!central) return std::log(num_tprob(t, d.df));
    if (r * r * (d.df + 1) < INVT_LINEAR_BELOW) return LN_2 + ln_r - d.lnb;
    return std::log(num_ibeta(0.5, d.a, r * r / (1 + r * r)));
}

}  // namespace

double num_invt(double p, double df)
{
    if (p == MISSING || df == MISSING || !(df > 0)) return MISSING;
    // tprob(t) = 1 - p has a root for 0 <= p < 1 only.
    if (!(p >= 0 && p < 1)) return MISSING;
    if (p == 0) return 0;
    TDist d{df, df / 2, 0};
    d.lnb = 0.5 * LN_PI - ln_half_ratio(d.a);
    // Newton's method runs on the logarithm of the smaller side against
    // ln t: the central probability for p up to one half, else the
    // two-tailed tprob with the target 1 - p, so that neither is the
    // difference of two numbers near 1. Both logarithms are concave in
    // ln t, so the steps close in on the root from one side.
    const bool central = p <= 0.5;
    const double ln_target = std::log(central ? p : 1 - p);
    const double sqrt_df = std::sqrt(df);
    // A tiny p: t = p / (2 f(0)) = sqrt(df) p B / 2.
    // sqrt(df) B is formed as one exponential: at a huge df, p B / 2
    // underflows where t itself does not.
    const double t_linear = p * std::exp(d.lnb + 0.5 * std::log(df)) / 2;
    if (central && t_linear * t_linear * ((df + 1) / df) < INVT_LINEAR_BELOW) return t_linear;
    // Start from the tail's leading term x^a / (a B) where it puts x below
    // one half (t = sqrt(df (1/x - 1))), else from the normal quantile.
    const double ln_x0 = (std::log(1 - p) + std::log(d.a) + d.lnb) / d.a;
    // The normal quantile of the side searched: p/2 + 1/2 rounds to 1 for p
    // within 2^-53 of 1, where (1 - p)/2, exact, keeps the tail.
    double t = central ? num_invnorm(p / 2 + 0.5) : -num_invnorm((1 - p) / 2);
    if (ln_x0 < LN_INVT_SERIES_X) {
        const double v = -ln_x0;
        t = sqrt_df * std::exp(0.5 * (v > INVT_EXPM1_FAR ? v : std::log(std::expm1(v))));
    }
    // A central p below the rounding of 1/2 has no normal quantile above 0;
    // its linear term p / (2 f(0)) is then the start, below the root.
    if (central && !(t > 0)) t = t_linear;
    if (!(t > 0) || !std::isfinite(t)) return MISSING;
    double lo = 0, hi = HUGE_VAL;
    for (int n = 0; n < INVT_MAX_STEPS; ++n) {
        double ln_slope = 0;
        const double l = ln_side(d, t, central, &ln_slope);
        if (std::isnan(l)) return MISSING;
        const double g = l - ln_target;
        if (g == 0) return t;
        // The central side rises with t, the tail falls.
        if ((g < 0) == central)
            lo = t;
        else
            hi = t;
        const double slope = std::exp(ln_slope - l) * (central ? 1 : -1);
        double next = t * std::exp(-g / slope);
        if (std::fabs(next - t) <= INVT_TOLERANCE * t) return std::isfinite(next) ? next : MISSING;
        // A step out of the bracket halves it instead (doubles t while no
        // upper end is known).
        if (!(next > lo && next < hi)) next = std::isfinite(hi) ? num_search_midpoint(lo, hi) : 2 * lo;
        t = next;
    }
    return MISSING;
}
