// Long sums: compensated totals of runs of doubles, for passes over millions of observations.
#pragma once

#include "data/numeric.h"

// One step of the engine's compensated summation on a caller's pair:
// *sum takes a, *comp the rounding error of that addition.
inline void num_sum_add(double* sum, double* comp, double a) {
    const double old = *sum;
    *sum = old + a;
    num_sum_compensate(comp, *sum, old, a);
}

// A running total kept with its compensation (the engine's summation
// step, one addend after the other).
struct NumLongSum {
    double sum = 0.0;
    double comp = 0.0;
    void add(double a) { num_sum_add(&sum, &comp, a); }
    double total() const { return sum + comp; }
};

// The summation step without a branch: s takes b and c the exact rounding
// error of s + b (Knuth's two-sum), which is the error the engine's step
// recovers by ordering the operands. A lane of these steps therefore holds
// what one sequential compensated run over its addends holds. T is double
// or a vector of lanes, each lane stepped on its own.
template <class T>
[[gnu::always_inline]] inline void num_two_sum_step(T& s, T& c, T b) {
    const T t = s + b;
    const T bb = t - s;
    c += (s - (t - bb)) + (b - bb);
    s = t;
}

// Two running sums side by side, in one SSE register.
typedef double NumSumPair __attribute__((vector_size(16)));
constexpr int NUM_SUM_LANES = 4;

// A compensated sum of every addend, kept in NUM_SUM_LANES lanes: addend t
// of a run goes to lane t % NUM_SUM_LANES, each lane compensates each of
// its addends, and the total combines the lanes with compensation. The
// lanes advance two at a time in vector instructions, without a branch;
// the error is that of one compensated run: the rounding of the final
// total, plus terms of the order of the square of the unit roundoff.
struct NumCompSum {
    NumSumPair s01 = {0, 0}, s23 = {0, 0};   // lanes 0, 1 and 2, 3
    NumSumPair c01 = {0, 0}, c23 = {0, 0};   // their compensations

    // Adds f(0) .. f(n-1).
    template <class F>
    void add_run(long n, F f) {
        NumSumPair a01 = s01, a23 = s23, e01 = c01, e23 = c23;
        long t = 0;
        for (; t + NUM_SUM_LANES <= n; t += NUM_SUM_LANES) {
            num_two_sum_step(a01, e01, NumSumPair{f(t), f(t + 1)});
            num_two_sum_step(a23, e23, NumSumPair{f(t + 2), f(t + 3)});
        }
        // The last values, at most three, go to lanes 0, 1 and 2.
        if (t < n) {
            const double v0 = f(t), v1 = t + 1 < n ? f(t + 1) : 0.0;
            num_two_sum_step(a01, e01, NumSumPair{v0, v1});
            if (t + 2 < n) {
                double s2 = a23[0], c2 = e23[0];
                num_two_sum_step(s2, c2, f(t + 2));
                a23[0] = s2, e23[0] = c2;
            }
        }
        s01 = a01, s23 = a23, c01 = e01, c23 = e23;
    }
    // Adds one value (to the first lane).
    void add(double a) {
        double s0 = s01[0], c0 = c01[0];
        num_two_sum_step(s0, c0, a);
        s01[0] = s0, c01[0] = c0;
    }
    // Adds the addends of another sum, lane by lane.
    void merge(const NumCompSum& o) {
        num_two_sum_step(s01, c01, o.s01);
        num_two_sum_step(s23, c23, o.s23);
        c01 += o.c01;
        c23 += o.c23;
    }
    double total() const {
        double lo;
        return total(&lo);
    }
    // The total, with in *lo what it leaves of the sum: total + *lo holds
    // the sum to about the square of the unit roundoff.
    double total(double* lo) const {
        NumLongSum t;
        t.add(s01[0]);
        t.add(s01[1]);
        t.add(s23[0]);
        t.add(s23[1]);
        double hi = t.sum, rest = t.comp + ((c01[0] + c01[1]) + (c23[0] + c23[1]));
        *lo = 0;
        num_two_sum_step(hi, *lo, rest);
        return hi;
    }
};

// The compensated sum of f(t) over t = 0 .. n-1 (every addend compensated).
template <class F>
double num_comp_sum(long n, F f) {
    NumCompSum s;
    s.add_run(n, f);
    return s.total();
}

// Values per partial sum of num_long_sum.
constexpr long NUM_SUM_BLOCK = 2048;

// The sum of f(t) over a block t = 0 .. n-1, in four interleaved plain
// partial sums (which the compiler keeps in registers and may vectorize).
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

// The sum of f(t) over t = 0 .. n-1 for sums that need not compensate each
// addend (moment matrices, higher moments): blocks summed plainly, their
// totals with compensation, so that the error stays that of a block
// whatever the number of values.
template <class F>
double num_long_sum(long n, F f) {
    NumLongSum total;
    for (long start = 0; start < n; start += NUM_SUM_BLOCK) {
        const long m = n - start < NUM_SUM_BLOCK ? n - start : NUM_SUM_BLOCK;
        total.add(num_block_sum(m, [&](long t) { return f(start + t); }));
    }
    return total.total();
}
