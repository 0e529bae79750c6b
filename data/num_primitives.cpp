// Numeric primitives that know the missing value, rounding and compensated summation.
#include "data/numeric.h"

#include <cmath>
#include <cstring>

#include "data/missing.h"

// e^709 (about 8.2e307) stays below the missing value 2^1023 (about 8.99e307),
// so no finite result of num_exp_m can be taken for missing.
static constexpr double EXP_ARG_MAX = 709.0;

// Unbiased binary exponent of a double: -1023 for zero and denormals.
static int binary_exponent(double x)
{
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return static_cast<int>((bits >> 52) & 0x7ff) - 1023;
}

double num_sqrt_m(double x)
{
    if (x < 0) return MISSING;
    return std::sqrt(x);
}

double num_ln_m(double x)
{
    if (!(x > 0)) return MISSING;
    return std::log(x);
}

double num_exp_m(double x)
{
    if (x > EXP_ARG_MAX) return MISSING;
    if (x < -EXP_ARG_MAX) return 0.0;
    return std::exp(x);
}

// x^y for x > 0 and a whole y. The range stays that of exp(y ln x) (missing
// above e^709, 0 below e^-709), but inside it the library's pow gives the
// correctly rounded power, so 3^4 is 81 and 2^53 is 9007199254740992 where
// exp(y ln x) would be off in the last digits.
static double whole_power(double x, double y)
{
    double t = y * std::log(x);
    if (t > EXP_ARG_MAX) return MISSING;
    if (t < -EXP_ARG_MAX) return 0.0;
    return std::pow(x, y);
}

double num_pow_m(double x, double y)
{
    if (y == 0) return 1.0;
    if (x == 0) return y > 0 ? 0.0 : MISSING;
    // Small whole powers are exact products, also for negative x.
    if (y >= 1.0 && y <= 3.0 && y == static_cast<double>(static_cast<int>(y))) {
        int n = static_cast<int>(y);
        if (n == 1) return x;
        if (n == 2) return x * x;
        return (x * x) * x;
    }
    if (x > 0) return y == std::floor(y) ? whole_power(x, y) : num_exp_m(y * num_ln_m(x));
    if (y != std::floor(y)) return MISSING;
    double r = whole_power(-x, y);
    if (r == MISSING) return MISSING;
    double half = y / 2;
    return half == std::floor(half) ? r : -r;
}

double num_floor(double x)
{
    return std::floor(x);
}

double num_trunc(double x)
{
    double f = std::floor(x);
    if (f < 0 && f != x) return f + 1;
    return f;
}

double num_round_to(double x, double y)
{
    if (y == 0) return x;
    if (is_missing(x) || is_missing(y)) return MISSING;
    // Halves go up. The fraction q - floor(q) is exact, where q + 0.5 would
    // round: it carries a whole q above 2^52 to the next even number and
    // 0.49999999999999994 up to 1. Adding 0.0 turns a -0 into 0.
    double q = x / y;
    double r = std::floor(q);
    if (q - r >= 0.5) r += 1;
    return (r + 0.0) * y;
}

int32_t num_round_int(double x)
{
    double r = num_round_to(x, 1.0);
    if (r >= 2147483647.0 || r != r) return 2147483647;
    if (r <= -2147483648.0) return -2147483647;
    return static_cast<int32_t>(r);
}

// Neumaier's step: the rounding error of oldsum + a is recovered from the
// larger of the two operands, judged by binary exponent.
void num_sum_compensate(double* comp, double newsum, double oldsum, double a)
{
    if (binary_exponent(oldsum) >= binary_exponent(a))
        *comp += (oldsum - newsum) + a;
    else
        *comp += (a - newsum) + oldsum;
}
