// Incomplete gamma function and the central and noncentral chi-squared distributions.
#include "data/numeric.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/missing.h"
#include "data/num_search.h"
#include "engine/interp_state.h"

static constexpr double PI = 3.141592653589793;

// The series and continued fractions of the incomplete gamma run until a
// term changes the sum by less than this share, within this many steps.
static constexpr double GAMMA_TOLERANCE = 1e-14;
static constexpr int GAMMA_MAX_STEPS = 10000;
static constexpr double GAMMA_TINY = 1e-300;
// From this a on, the front factor x^a e^-x / Gamma(a) is formed from
// Stirling's series about the mode, free of the cancellation of
// a ln x - x - ln Gamma(a) at a large a.
static constexpr double GAMMA_STIRLING_FROM = 10;
// From this a on and for x within this share of a, Temme's uniform
// expansion: there the series and the continued fraction would take some
// sqrt(a) terms, and the terms of the expansion left out are below 1e-12.
static constexpr double GAMMA_TEMME_FROM = 100;
static constexpr double GAMMA_TEMME_SIGMA = 0.4;
// Below a = 1, both tails at x < a + 1 come from the series of
// Gamma(a) - gamma(a, x): the upper as 1 - P would lose the digits of a
// small tail, the lower from the plain series those of a tail near 1.
static constexpr double GAMMA_SMALL_A = 1;
// log1p(s) - s from its atanh series below this |s|.
static constexpr double LOG1PMX_SERIES_BELOW = 0.5;
// erfc(z) e^(z^2) from the asymptotic series from this z on.
static constexpr double ERFCX_ASYMPTOTIC_FROM = 20;

// The searches of invgammap and invchi start from this upper bound.
static constexpr double INVGAMMAP_START_HI = 500;
// Newton's method of the inverse stops on a relative step of x below this.
static constexpr double INVGAMMAP_TOLERANCE = 1e-10;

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

namespace {

constexpr double LN_SQRT_2PI = 0.91893853320467274;
constexpr double SQRT_2PI = 2.5066282746310002;
constexpr double SQRT_PI = 1.7724538509055160;

// Taylor coefficients in eta of the first four terms c_k(eta) of Temme's
// expansion, c_0 = 1/(lambda - 1) - 1/eta and
// c_k = c_(k-1)'(eta) / eta + (-1)^k g_k / (lambda - 1) with g_k those of
// Stirling's series for Gamma; lambda = x/a and eta^2/2 = lambda - 1 - ln lambda.
constexpr double TEMME_C0[] = {
    -0.3333333333333333,    0.08333333333333333,    -0.014814814814814815,  0.0011574074074074073,
    0.0003527336860670194,  -0.0001787551440329218, 3.919263178522438e-05,  -2.185448510679992e-06,
    -1.85406221071516e-06,  8.296711340953087e-07,  -1.7665952736826078e-07, 6.707853543401498e-09,
    1.0261809784240309e-08, -4.382036018453353e-09, 9.14769958223679e-10,   -2.5514193994946248e-11,
    -5.830772132550426e-11, 2.4361948020667415e-11, -5.0276692801141755e-12, 1.1004392031956135e-13,
    3.371763262400985e-13,  -1.392388722418162e-13, 2.8534893807047445e-14};
constexpr double TEMME_C1[] = {
    -0.001851851851851852,  -0.003472222222222222,  0.0026455026455026454,  -0.0009902263374485596,
    0.00020576131687242798, -4.018775720164609e-07, -1.8098550334489977e-05, 7.64916091608111e-06,
    -1.6120900894563446e-06, 4.647127802807434e-09, 1.378633446915721e-07,  -5.752545603517705e-08,
    1.1951628599778148e-08, -1.7543241719747647e-11, -1.0091543710600413e-09, 4.162792991842583e-10,
    -8.56390702649298e-11,  6.067215101604758e-14,  7.1624989648114856e-12, -2.933186643771437e-12};
constexpr double TEMME_C2[] = {
    0.004133597883597883,   -0.0026813271604938273, 0.0007716049382716049,  2.0093878600823047e-06,
    -0.0001073665322636516, 5.2923448829120125e-05, -1.2760635188618728e-05, 3.423578734096138e-08,
    1.3721957309062934e-06, -6.298992138380055e-07, 1.4280614206064242e-07, -2.0477098421990866e-10,
    -1.409252991086752e-08, 6.228974084922022e-09,  -1.3670488396617114e-09, 9.428356159014678e-13,
    1.2872252400089318e-10, -5.5645956134363323e-11};
constexpr double TEMME_C3[] = {
    0.0006494341563786008,  0.00022947209362139917, -0.0004691894943952557, 0.00026772063206283885,
    -7.561801671883977e-05, -2.396505113867297e-07, 1.1082654115347302e-05, -5.6749528269915965e-06,
    1.4230900732435883e-06, -2.7861080291528143e-11, -1.6958404091930278e-07, 8.099464905388083e-08,
    -1.9111168485973655e-08, 2.3928620439808118e-12, 2.0620131815488797e-09, -9.460496661855133e-10};

template <int N>
double horner(const double (&c)[N], double x)
{
    double s = 0;
    for (int i = N - 1; i >= 0; --i) s = s * x + c[i];
    return s;
}

// log1p(s) - s, keeping its digits at a small s: with r = s/(2 + s),
// log1p(s) = 2 atanh(r), and the difference is -s r + 2 (r^3/3 + r^5/5 + ...).
double log1pmx(double s)
{
    if (std::fabs(s) >= LOG1PMX_SERIES_BELOW) return std::log1p(s) - s;
    const double r = s / (2 + s), r2 = r * r;
    double term = r * r2, sum = 0;
    for (int k = 3; k < 200; k += 2) {
        const double add = term / k;
        sum += add;
        if (std::fabs(add) <= 1e-17 * std::fabs(sum)) break;
        term *= r2;
    }
    return -s * r + 2 * sum;
}

// erfc(z) e^(z^2) for z >= 0.
double erfcx(double z)
{
    if (z < ERFCX_ASYMPTOTIC_FROM) return std::erfc(z) * std::exp(z * z);
    // 1/(z sqrt(pi)) (1 - 1/(2z^2) + 1*3/(2z^2)^2 - ...): at z >= 20 the
    // terms fall by 400 or more each.
    const double v = 1 / (2 * z * z);
    double term = 1, sum = 1;
    for (int k = 1; k <= 8; ++k) {
        term *= -(2 * k - 1) * v;
        sum += term;
    }
    return sum / (z * SQRT_PI);
}

// ln(x^a e^-x / Gamma(a)), x > 0.
double ln_front(double a, double x)
{
    if (a < GAMMA_STIRLING_FROM) return a * std::log(x) - x - std::lgamma(a);
    // a ln(x/a) - (x - a), from log1p(s) - s about the mode; away from it
    // directly, where s = x/a - 1 would lose the digits of a small x/a.
    const double s = (x - a) / a;
    const double m = std::fabs(s) < LOG1PMX_SERIES_BELOW ? a * log1pmx(s) : a * std::log(x / a) + (a - x);
    return m + 0.5 * std::log(a) - LN_SQRT_2PI - num_lngamma_correction(a);
}

// ln of the smaller tail by Temme's expansion, its side in *upper (Q for
// x >= a); sigma = (x - a)/a.
double temme_ln_tail(double a, double sigma, bool* upper)
{
    const double half_eta2 = -log1pmx(sigma);    // lambda - 1 - ln lambda
    const double eta = std::copysign(std::sqrt(2 * half_eta2), sigma);
    const double z2 = a * half_eta2;             // (eta sqrt(a/2))^2
    const double ia = 1 / a;
    const double c = horner(TEMME_C0, eta)
                     + ia * (horner(TEMME_C1, eta) + ia * (horner(TEMME_C2, eta) + ia * horner(TEMME_C3, eta)));
    const double rest = c / (SQRT_2PI * std::sqrt(a));
    // Q = erfc(z)/2 + e^(-z^2) rest and P = erfc(-z)/2 - e^(-z^2) rest, z of eta's sign.
    *upper = sigma >= 0;
    const double inner = *upper ? 0.5 * erfcx(std::sqrt(z2)) + rest : 0.5 * erfcx(std::sqrt(z2)) - rest;
    return -z2 + std::log(inner);
}

// ln P(a, x), or ln Q(a, x) when upper, for a < 1 and 0 < x < 2, with
// E = x^a/Gamma(1 + a) and S the sum over n >= 1 of
// (-1)^(n+1) x^n / (n! (n + a)): P = E (1 - a S) and
// Q = (1 - E) + a E S. Each part keeps its digits where its tail is small,
// and at a tiny a the lower tail is within rounding of 1 without the
// cancellation of ln Gamma(a) against the logarithm of the series, both
// about -ln a.
double small_a_ln_tail(double a, double x, bool upper)
{
    const double l = a * std::log(x) - num_lngamma1p(a);
    double term = 1, sum = 0;
    for (int n = 1; n < GAMMA_MAX_STEPS; ++n) {
        term *= -x / n;
        const double add = -term / (n + a);
        sum += add;
        if (std::fabs(add) <= GAMMA_TOLERANCE * std::fabs(sum)) break;
    }
    if (!upper) return l + std::log1p(-a * sum);
    return std::log(-std::expm1(l) + a * std::exp(l) * sum);
}

// Sum of the series of P(a, x) / front, missing when it does not converge.
double lower_series(double a, double x)
{
    double ap = a, d = 1 / a, sum = d;
    for (int n = 0; n < GAMMA_MAX_STEPS; ++n) {
        ap += 1;
        d *= x / ap;
        sum += d;
        if (d < sum * GAMMA_TOLERANCE) return sum;
    }
    return MISSING;
}

// The continued fraction of Q(a, x) / front (modified Lentz), missing when
// it does not converge.
double upper_fraction(double a, double x)
{
    double b = x + 1 - a, c = 1 / GAMMA_TINY, d = 1 / b, h = d;
    for (int i = 1; i < GAMMA_MAX_STEPS; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < GAMMA_TINY) d = GAMMA_TINY;
        c = b + an / c;
        if (std::fabs(c) < GAMMA_TINY) c = GAMMA_TINY;
        d = 1 / d;
        const double del = d * c;
        h *= del;
        if (std::fabs(del - 1) < GAMMA_TOLERANCE) return h;
    }
    return MISSING;
}

// ln(1 - e^l) for l <= 0: the other tail.
double ln_other(double l)
{
    return l > -0.6931471805599453 ? std::log(-std::expm1(l)) : std::log1p(-std::exp(l));
}

}  // namespace

double num_gamma_ln_tail(double a, double x, bool upper)
{
    if (is_missing(a) || !(a > 0) || is_missing(x) || !(x >= 0)) return MISSING;
    if (x == 0) return upper ? 0 : -HUGE_VAL;
    const double sigma = (x - a) / a;
    if (a >= GAMMA_TEMME_FROM && std::fabs(sigma) <= GAMMA_TEMME_SIGMA) {
        bool side = false;
        const double l = temme_ln_tail(a, sigma, &side);
        return side == upper ? l : ln_other(l);
    }
    if (x < a + 1) {
        if (a < GAMMA_SMALL_A) return small_a_ln_tail(a, x, upper);
        const double s = lower_series(a, x);
        if (s == MISSING) return MISSING;
        const double l = ln_front(a, x) + std::log(s);
        return upper ? ln_other(l) : l;
    }
    const double h = upper_fraction(a, x);
    if (h == MISSING) return MISSING;
    const double l = ln_front(a, x) + std::log(h);
    return upper ? l : ln_other(l);
}

// P(a, x), or Q(a, x) = 1 - P(a, x) when upper, each computed as itself.
static double gamma_tail(double a, double x, bool upper)
{
    const double l = num_gamma_ln_tail(a, x, upper);
    // A tail within rounding of 1 may come out with a logarithm a few
    // units above 0; a probability is at most 1.
    return l == MISSING ? MISSING : std::exp(std::min(l, 0.0));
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
// every p keeps its significant digits: an upper bound is doubled until
// the tail passes p, then Newton's method on the logarithm of the tail
// against ln x, whose slope is x f(x) / tail (f the density), with a step
// that would leave the bracket replaced by halving it.
static double gamma_quantile(double a, double p, bool upper)
{
    if (p > 0.5) {
        p = 1 - p;
        upper = !upper;
    }
    const double ln_p = std::log(p);
    // The tail at the least double already past p (the lower at or above
    // it, the upper at or below) puts the answer below every positive
    // double: it rounds to 0.
    const double l_least = num_gamma_ln_tail(a, std::numeric_limits<double>::denorm_min(), upper);
    if (l_least != MISSING && (upper ? l_least <= ln_p : l_least >= ln_p)) return 0;
    auto f = [a, upper](double x) { return gamma_tail(a, x, upper); };
    double lo = 0, hi = INVGAMMAP_START_HI;
    double g = f(hi);
    if (g == MISSING) return MISSING;
    if (!num_double_upper(f, p, !upper, lo, hi, g)) return MISSING;
    // Start from the Wilson-Hilferty approximation, or below it from the
    // lower tail's leading term x^a / Gamma(a + 1).
    const double z = num_invnorm(upper ? 1 - p : p);
    const double c = 1 / (9 * a);
    const double cube = 1 - c + z * std::sqrt(c);
    double x = a * cube * cube * cube;
    if (!(x > lo && x < hi) && !upper) x = std::exp((ln_p + std::lgamma(a + 1)) / a);
    if (!(x > lo && x < hi)) x = num_search_midpoint(lo, hi);
    for (int step = 0; step < NUM_BISECT_MAX_STEPS; step++) {
        const double l = num_gamma_ln_tail(a, x, upper);
        if (l == MISSING) return MISSING;
        sys_poll_step();
        const double gv = l - ln_p;
        if ((gv < 0) != upper)
            lo = x;
        else
            hi = x;
        const double slope = std::exp(ln_front(a, x) - l) * (upper ? -1 : 1);
        double next = x * std::exp(-gv / slope);
        if (gv == 0) return x;
        if (std::fabs(next - x) <= INVGAMMAP_TOLERANCE * x) return next;
        if (!(next > lo && next < hi)) next = num_search_midpoint(lo, hi);
        if (next == lo || next == hi) return num_prob_met(std::exp(l), p, NUM_SEARCH_JUMP) ? x : MISSING;
        x = next;
    }
    return MISSING;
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
