// Searches of the inverse distribution functions: doubling an upper bound and bisection.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "data/missing.h"
#include "engine/interp_state.h"

// The searches poll for Break to keep the window alive but never give up on
// it: every search ends within a bounded number of steps, so a value they
// return is always the value sought, also while a Break is pending, and no
// command can store a value that a Break cut short.

// Doublings of an upper bound before giving up (beyond the largest double).
constexpr int NUM_DOUBLING_MAX_STEPS = 1100;
// A search ends when the probability at the midpoint is within this
// fraction of the probability sought (of the nearer tail, p or 1 - p), or
// when the interval is narrower than this fraction of its upper end: both
// free of the size of p, so a probability of 1e-12 is met as closely as
// one of 0.5. The underlying kernels carry about seven significant digits.
constexpr double NUM_SEARCH_PROB_TOLERANCE = 1e-9;
constexpr double NUM_SEARCH_WIDTH_TOLERANCE = 1e-11;
// Halving the interval in the order of the doubles (below) narrows any
// interval of nonnegative doubles to two neighbours within 64 halvings.
constexpr int NUM_BISECT_MAX_STEPS = 200;

// True when the probability v is within the search tolerance of p, judged
// relative to the nearer tail of p.
inline bool num_prob_met(double v, double p, double tolerance = NUM_SEARCH_PROB_TOLERANCE)
{
    double tail = p < 0.5 ? p : 1 - p;
    return std::fabs(v - p) <= tolerance * tail;
}

// The midpoint of 0 <= lo < hi in the order of the doubles: the arithmetic
// midpoint's place for neighbouring binades, a midpoint of the exponents for
// ends far apart. A search from [0, 500] thus reaches an answer of 1e-200
// as quickly as one of 5.
inline double num_search_midpoint(double lo, double hi)
{
    uint64_t a, b;
    std::memcpy(&a, &lo, sizeof a);
    std::memcpy(&b, &hi, sizeof b);
    uint64_t m = a + (b - a) / 2;
    double mid;
    std::memcpy(&mid, &m, sizeof mid);
    return mid;
}

// Doubles the upper end of [lo, hi] (lo taking the old upper end) while the
// value fv of f at hi has not passed p: while fv <= p for a rising f, fv >= p
// for a falling one. False on a missing value or when the doublings run out;
// one poll step per doubling.
template <class F>
bool num_double_upper(F f, double p, bool rising, double& lo, double& hi, double fv)
{
    for (int step = 0; rising ? fv <= p : fv >= p; step++) {
        if (step == NUM_DOUBLING_MAX_STEPS) return false;
        lo = hi;
        hi = 2 * hi;
        fv = f(hi);
        sys_poll_step();
        if (fv == MISSING) return false;
    }
    return true;
}

// An interval narrowed to nothing around a point where f is off p by more
// than this fraction of p's nearer tail is no answer: f jumps past p there,
// as where the probability underflows to 0 below the smallest double.
constexpr double NUM_SEARCH_JUMP = 0.5;

// Halves [lo, hi] (0 <= lo < hi) until f at the midpoint meets p (num_prob_met
// to the tolerance given) or the interval is narrow, keeping the half where
// f passes p (f rising or falling); the last midpoint. Missing on a missing
// value of f and where f jumps past p; one poll step per halving. Where the
// answer moves much faster than the probability (a flat tail), a smaller
// tolerance keeps its digits.
template <class F>
double num_bisect(F f, double lo, double hi, double p, bool rising,
                  double tolerance = NUM_SEARCH_PROB_TOLERANCE)
{
    for (int step = 0; step < NUM_BISECT_MAX_STEPS; step++) {
        double mid = num_search_midpoint(lo, hi);
        double v = f(mid);
        if (v == MISSING) return MISSING;
        sys_poll_step();
        if (num_prob_met(v, p, tolerance)) return mid;
        bool collapsed = mid == lo || mid == hi;
        if ((v < p) == rising)
            lo = mid;
        else
            hi = mid;
        if (collapsed || hi - lo <= NUM_SEARCH_WIDTH_TOLERANCE * hi)
            return num_prob_met(v, p, NUM_SEARCH_JUMP) ? mid : MISSING;
    }
    return MISSING;
}
