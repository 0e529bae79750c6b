// Incomplete gamma function and the central and noncentral chi-squared distributions.
#include "data/numeric.h"

#include <cmath>

#include "data/missing.h"
#include "data/num_search.h"
#include "engine/interp_state.h"

static constexpr double PI = 3.141592653589793;

// Series and continued fraction of the incomplete gamma stop on this
// relative change, within this many steps: about seven significant digits.
static constexpr double GAMMAP_TOLERANCE = 3e-7;
static constexpr int GAMMAP_MAX_STEPS = 800;
// Both a and x above this: the Wilson-Hilferty normal approximation.
static constexpr double GAMMAP_WH_LIMIT = 1000;

// The searches of invgammap and invchi start from this upper bound.
static constexpr double INVGAMMAP_START_HI = 500;

// The noncentral chi-squared series: largest degrees of freedom and
// noncentrality, terms at most, and the size of a term that ends it.
static constexpr int NCHI_MAX_DF = 200;
static constexpr double NCHI_MAX_LAMBDA = 1000;
static constexpr int NCHI_MAX_TERMS = 10000;
static constexpr double NCHI_TERM_TOLERANCE = 1e-10;

// invnchi searches x in [0, 1440], npnchi the noncentrality in [0, 1000].
static constexpr double INVNCHI_HI = 1440;
// npnchi gives 0 for a p within this fraction (of its nearer tail) of the
// central probability: the two kernels agree to about seven digits.
static constexpr double NPNCHI_CENTRAL_TOLERANCE = 1e-6;

double num_gammap_series(double a, double x, double lng)
{
    if (x <= 0) return 0;
    double ap = a;
    double d = 1 / a;
    double s = d;
    for (int n = 1; n <= GAMMAP_MAX_STEPS; n++) {
        ap = ap + 1;
        d = d * x / ap;
        s = s + d;
        if (std::fabs(d) < std::fabs(s) * GAMMAP_TOLERANCE)
            return s * num_exp_m(a * num_ln_m(x) - x - lng);
    }
    return MISSING;
}

double num_gammap_cf(double a, double x, double lng)
{
    double old = 0, a0 = 1, a1 = x, b0 = 0, b1 = 1, fac = 1;
    for (int n = 1; n <= GAMMAP_MAX_STEPS; n++) {
        double t = n - a;
        a0 = (a1 + a0 * t) * fac;
        b0 = (b1 + b0 * t) * fac;
        double u = n * fac;
        a1 = x * a0 + u * a1;
        b1 = x * b0 + u * b1;
        if (a1 != 0) {
            fac = 1 / a1;
            double v = b1 * fac;
            if (std::fabs(v - old) < GAMMAP_TOLERANCE * std::fabs(v))
                return num_exp_m(a * num_ln_m(x) - x - lng) * v;
            old = v;
        }
    }
    return MISSING;
}

// P(a, x), or its complement Q(a, x) = 1 - P(a, x) when upper. The side the
// series or the continued fraction gives is returned as it comes, so a small
// tail keeps its relative precision instead of being the difference of two
// numbers near 1.
static double gamma_tail(double a, double x, bool upper)
{
    if (is_missing(a) || a <= 0 || is_missing(x) || x < 0) return MISSING;
    if (a > GAMMAP_WH_LIMIT && x > GAMMAP_WH_LIMIT) {
        double c = 1 / (9 * a);
        double z = (num_pow_m(x / a, 1.0 / 3) - (1 - c)) / num_sqrt_m(c);
        return num_normprob(upper ? -z : z);
    }
    double g = num_lngamma(a);
    if (is_missing(g)) return MISSING;   // also ln Gamma beyond the largest double
    if (x < a + 1) {
        double p = num_gammap_series(a, x, g);
        if (p == MISSING || !upper) return p;
        return 1 - p;
    }
    double q = num_gammap_cf(a, x, g);
    if (q == MISSING || upper) return q;
    return 1 - q;
}

double num_gammap(double a, double x)
{
    return gamma_tail(a, x, false);
}

double num_chiprob(double x, double df)
{
    if (is_missing(x) || is_missing(df)) return MISSING;
    return gamma_tail(df / 2, x / 2, true);
}

// The x at which the tail of the gamma distribution of shape a (the upper
// tail Q when upper, else P) equals p, for 0 < p < 1. The search runs on
// whichever tail is the smaller at the answer, with 1 - p exact there, so
// every p keeps its significant digits.
static double gamma_quantile(double a, double p, bool upper)
{
    if (p > 0.5) {
        p = 1 - p;
        upper = !upper;
    }
    auto f = [a, upper](double x) { return gamma_tail(a, x, upper); };
    double lo = 0, hi = INVGAMMAP_START_HI;
    double g = f(hi);
    if (g == MISSING) return MISSING;
    if (!num_double_upper(f, p, !upper, lo, hi, g)) return MISSING;
    return num_bisect(f, lo, hi, p, !upper);
}

double num_invgammap(double a, double p)
{
    if (p == 0) return 0;
    if (p < 0 || p >= 1) return MISSING;
    return gamma_quantile(a, p, false);
}

double num_invchi(double df, double p)
{
    if (is_missing(df) || is_missing(p)) return MISSING;
    if (p == 1) return 0;
    if (p <= 0 || p > 1) return MISSING;
    double r = gamma_quantile(df / 2, p, true);
    if (r == MISSING) return MISSING;
    return 2 * r;
}

double num_nchi(double df, double lambda, double x)
{
    double dd = num_round_to(df, 1);
    if (!(dd >= 1) || std::fabs(dd - df) / dd >= 1e-5) return MISSING;
    if (x < 0 || lambda < 0 || is_missing(x) || is_missing(lambda)) return MISSING;
    if (dd > NCHI_MAX_DF || lambda > NCHI_MAX_LAMBDA) return MISSING;
    if (x == 0) return 0;
    int n = static_cast<int>(dd);
    double h = x / 2;
    double l = lambda / 2;
    double e = num_exp_m(-h);
    // Beyond x = 1418 the factor e^-h underflows. Far out the answer is 1,
    // but with df and lambda near their limits the distribution still has
    // mass there (1 - P is 8e-4 at x = 1418 for df 200, lambda 1000), so
    // the central terms are then carried as logarithms. From x = 10000 on
    // (130 standard deviations above the largest mean) the answer is 1.
    bool in_logs = e == 0;
    if (in_logs && x >= NCHI_MAX_TERMS) return 1;
    double lt = -h;
    // First central term e^-h h^(n/2) / Gamma(n/2 + 1).
    double c = 0;
    if (n % 2 == 1) {
        c = 0.5;
        if (in_logs)
            lt -= 0.5 * std::log(PI * h);
        else
            e = e / num_sqrt_m(PI * h);
    }
    for (int i = 1; i <= (n + 1) / 2; i++) {
        if (in_logs)
            lt += std::log(h / (i - c));
        else
            e = e * h / (i - c);
    }
    double t = in_logs ? num_exp_m(lt) : e;
    double pw = num_exp_m(-l);   // Poisson weight of j
    double s = pw;               // cumulative Poisson weight
    double total = t * pw;
    double kmax = std::floor(x > lambda ? x : lambda);
    for (int j = 1; j <= NCHI_MAX_TERMS; j++) {
        if (in_logs) {
            lt += std::log(h / (n / 2.0 + j));
            t = num_exp_m(lt);
        } else {
            t = t * h / (n / 2.0 + j);
        }
        pw = pw * l / j;
        s = s + pw;
        double term = t * s;
        total = total + term;
        if (j > kmax && term < NCHI_TERM_TOLERANCE) return total;
    }
    return MISSING;
}

double num_invnchi(double df, double lambda, double p)
{
    if (p < 0 || p >= 1) return MISSING;
    double hi = INVNCHI_HI;
    if (num_nchi(df, lambda, hi / 2) == MISSING) return MISSING;
    if (p == 0) return 0;
    // An answer beyond the upper end cannot be reached by the bisection.
    double top = num_nchi(df, lambda, hi);
    if (top == MISSING || (top < p && !num_prob_met(top, p))) return MISSING;
    return num_bisect([df, lambda](double x) { return num_nchi(df, lambda, x); }, 0, hi, p, true);
}

double num_npnchi(double df, double x, double p)
{
    if (p <= 0 || p >= 1 || x <= 0) return MISSING;
    double f1 = num_nchi(df, NCHI_MAX_LAMBDA, x);
    if (f1 == MISSING) return MISSING;
    double dd = num_round_to(df, 1);
    double cp = num_chiprob(x, dd);
    if (cp == MISSING) return MISSING;
    double f0 = 1 - cp;
    if (num_prob_met(f0, p, NPNCHI_CENTRAL_TOLERANCE)) return 0;
    if (p < f1 || p > f0) return MISSING;
    return num_bisect([dd, x](double lambda) { return num_nchi(dd, lambda, x); }, 0, NCHI_MAX_LAMBDA, p,
                      false);
}
