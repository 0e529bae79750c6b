// Long sums: compensated totals of blocks of doubles, for passes over millions of observations.
#pragma once

#include "data/numeric.h"

// A running total kept with its compensation (the engine's summation
// step). Passes add one partial sum per block of a few thousand values, so
// the error stays that of a block, whatever the number of observations.
struct NumLongSum {
    double sum = 0.0;
    double comp = 0.0;
    void add(double a) {
        const double old = sum;
        sum += a;
        num_sum_compensate(&comp, sum, old, a);
    }
    double total() const { return sum + comp; }
};

// Values per partial sum of num_long_sum.
constexpr long NUM_SUM_BLOCK = 2048;

// The sum of f(t) over a block t = 0 .. n-1, in four interleaved partial
// sums (which the compiler keeps in registers and may vectorize).
template <class F>
double num_block_sum(long n, F f) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    long t = 0;
    for (; t + 4 <= n; t += 4) {
        s0 += f(t);
        s1 += f(t + 1);
        s2 += f(t + 2);
        s3 += f(t + 3);
    }
    for (; t < n; ++t) s0 += f(t);
    return (s0 + s1) + (s2 + s3);
}

// The sum of f(t) over t = 0 .. n-1: blocks summed plainly, their totals
// with compensation.
template <class F>
double num_long_sum(long n, F f) {
    NumLongSum total;
    for (long start = 0; start < n; start += NUM_SUM_BLOCK) {
        const long m = n - start < NUM_SUM_BLOCK ? n - start : NUM_SUM_BLOCK;
        total.add(num_block_sum(m, [&](long t) { return f(start + t); }));
    }
    return total.total();
}
