// Searches of the inverse distribution functions: doubling an upper bound and bisection.
#pragma once

#include <cmath>

#include "data/missing.h"
#include "engine/interp_state.h"

// Doublings of an upper bound before giving up (beyond the largest double).
constexpr int NUM_DOUBLING_MAX_STEPS = 1100;
// The bisections stop on a difference of probabilities. The noise of the
// underlying kernels (seven digits) can keep that difference above the
// tolerance for ever, so they also give up after a fixed number of halvings:
// 200 halvings narrow any of their intervals far below double resolution.
constexpr int NUM_BISECT_MAX_STEPS = 200;

// Doubles the upper end of [lo, hi] (lo taking the old upper end) while the
// value fv of f at hi has not passed p: while fv <= p for a rising f, fv >= p
// for a falling one. False on a missing value, on Break or when the doublings
// run out; one poll step per doubling.
template <class F>
bool num_double_upper(F f, double p, bool rising, double& lo, double& hi, double fv)
{
    for (int step = 0; rising ? fv <= p : fv >= p; step++) {
        if (step == NUM_DOUBLING_MAX_STEPS) return false;
        lo = hi;
        hi = 2 * hi;
        fv = f(hi);
        if (sys_poll_step() || fv == MISSING) return false;
    }
    return true;
}

// Halves [lo, hi] until f at the midpoint is within the tolerance of p,
// keeping the half where f passes p (f rising or falling); the midpoint.
// Missing on a missing value, on Break or when the halvings run out; one
// poll step per halving.
template <class F>
double num_bisect(F f, double lo, double hi, double p, double tolerance, bool rising)
{
    double d = 1, mid = lo;
    for (int step = 0; std::fabs(d) > tolerance; step++) {
        if (step == NUM_BISECT_MAX_STEPS) return MISSING;
        mid = (lo + hi) / 2;
        double v = f(mid);
        if (v == MISSING) return MISSING;
        d = v - p;
        if ((d < 0) == rising)
            lo = mid;
        else
            hi = mid;
        if (sys_poll_step()) return MISSING;
    }
    return mid;
}
