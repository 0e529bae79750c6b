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
[[gnu::always_inline]] inline void num_two_sum_step(T& s, T& c, const T& b) {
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
    [[gnu::always_inline]] void add_run(long n, F f) {
        NumSumPair a01 = s01, a23 = s23, e01 = c01, e23 = c23;
        long t = 0;
        for (; t + NUM_SUM_LANES <= n; t += NUM_SUM_LANES) {
            num_two_sum_step(a01, e01, NumSumPair{f(t), f(t + 1)});
            num_two_sum_step(a23, e23, NumSumPair{f(t + 2), f(t + 3)});
        }
        add_last(t, n, f, a01, a23, e01, e23);
        s01 = a01, s23 = a23, c01 = e01, c23 = e23;
    }
    // The last values of a run, f(t) .. f(n-1) (at most three), to lanes
    // 0, 1 and 2 of the lanes a, e.
    template <class F>
    [[gnu::always_inline]] static void add_last(long t, long n, F f, NumSumPair& a01, NumSumPair& a23,
                                                NumSumPair& e01, NumSumPair& e23) {
        if (t < n) {
            const double v0 = f(t), v1 = t + 1 < n ? f(t + 1) : 0.0;
            num_two_sum_step(a01, e01, NumSumPair{v0, v1});
            if (t + 2 < n) {
                double s2 = a23[0], c2 = e23[0];
                num_two_sum_step(s2, c2, f(t + 2));
                a23[0] = s2, e23[0] = c2;
            }
        }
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

// Two compensated sums over the same run in one loop: a takes fa(0) ..
// fa(n-1) and b takes fb(0) .. fb(n-1), each exactly as its own add_run.
template <class FA, class FB>
[[gnu::always_inline]] inline void num_comp_add_runs(long n, NumCompSum& a, FA fa, NumCompSum& b, FB fb) {
    NumSumPair a01 = a.s01, a23 = a.s23, e01 = a.c01, e23 = a.c23;
    NumSumPair b01 = b.s01, b23 = b.s23, f01 = b.c01, f23 = b.c23;
    long t = 0;
    for (; t + NUM_SUM_LANES <= n; t += NUM_SUM_LANES) {
        num_two_sum_step(a01, e01, NumSumPair{fa(t), fa(t + 1)});
        num_two_sum_step(a23, e23, NumSumPair{fa(t + 2), fa(t + 3)});
        num_two_sum_step(b01, f01, NumSumPair{fb(t), fb(t + 1)});
        num_two_sum_step(b23, f23, NumSumPair{fb(t + 2), fb(t + 3)});
    }
    NumCompSum::add_last(t, n, fa, a01, a23, e01, e23);
    NumCompSum::add_last(t, n, fb, b01, b23, f01, f23);
    a.s01 = a01, a.s23 = a23, a.c01 = e01, a.c23 = e23;
    b.s01 = b01, b.s23 = b23, b.c01 = f01, b.c23 = f23;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same runs with the four lanes in one AVX2 register, for processors
// that have it (callers check __builtin_cpu_supports("avx2") and call these
// from functions compiled for the avx2 target). Lane t % 4 takes addend t
// and the last values go through add_last as above, so the lanes, and every
// total, are bit for bit those of add_run and num_comp_add_runs. The target
// leaves out FMA, so no product is fused with the sum that takes it.
#define NUM_SUMS_AVX2 1
typedef double NumSumQuad __attribute__((vector_size(32)));

#define NUM_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

NUM_AVX2_INLINE NumSumQuad num_quad_of(const NumCompSum& a, bool comp) {
    return comp ? NumSumQuad{a.c01[0], a.c01[1], a.c23[0], a.c23[1]}
                : NumSumQuad{a.s01[0], a.s01[1], a.s23[0], a.s23[1]};
}

template <class F>
NUM_AVX2_INLINE void num_comp_quad_last(long t, long n, F f, NumCompSum& a, NumSumQuad s, NumSumQuad c) {
    NumSumPair a01 = {s[0], s[1]}, a23 = {s[2], s[3]}, e01 = {c[0], c[1]}, e23 = {c[2], c[3]};
    NumCompSum::add_last(t, n, f, a01, a23, e01, e23);
    a.s01 = a01, a.s23 = a23, a.c01 = e01, a.c23 = e23;
}

// The value t of these runs is what g(v, x[t], w[t]) puts in v: g takes
// doubles in the last values and NumSumQuads of four values, read as such,
// in the loop (the same operations lane by lane, so the same addends). The
// lanes go by reference, never by value, to functions outside the target.
NUM_AVX2_INLINE NumSumQuad num_quad_load(const double* p) {
    NumSumQuad v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

template <class G>
NUM_AVX2_INLINE void num_comp_add_run_avx2(long n, NumCompSum& a, const double* x, const double* w, G g) {
    NumSumQuad s = num_quad_of(a, false), c = num_quad_of(a, true);
    long t = 0;
    for (; t + NUM_SUM_LANES <= n; t += NUM_SUM_LANES) {
        const NumSumQuad xv = num_quad_load(x + t), wv = num_quad_load(w + t);
        NumSumQuad v;
        g(v, xv, wv);
        num_two_sum_step(s, c, v);
    }
    num_comp_quad_last(t, n, [=](long i) { double v; g(v, x[i], w[i]); return v; }, a, s, c);
}

template <class GA, class GB>
NUM_AVX2_INLINE void num_comp_add_runs_avx2(long n, const double* x, const double* w, NumCompSum& a, GA ga,
                                            NumCompSum& b, GB gb) {
    NumSumQuad s = num_quad_of(a, false), c = num_quad_of(a, true);
    NumSumQuad u = num_quad_of(b, false), d = num_quad_of(b, true);
    long t = 0;
    for (; t + NUM_SUM_LANES <= n; t += NUM_SUM_LANES) {
        const NumSumQuad xv = num_quad_load(x + t), wv = num_quad_load(w + t);
        NumSumQuad va, vb;
        ga(va, xv, wv);
        gb(vb, xv, wv);
        num_two_sum_step(s, c, va);
        num_two_sum_step(u, d, vb);
    }
    num_comp_quad_last(t, n, [=](long i) { double v; ga(v, x[i], w[i]); return v; }, a, s, c);
    num_comp_quad_last(t, n, [=](long i) { double v; gb(v, x[i], w[i]); return v; }, b, u, d);
}
#endif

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
