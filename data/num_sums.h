// Long sums: compensated totals of runs of doubles, for passes over millions of observations.
#pragma once

#include <cfloat>
#include <cmath>

#include "data/numeric.h"

// A sum of squares about the mean below this share of the raw one (the
// mean's square swamps the spread) has lost to cancellation the digits that
// the mean adds; sums about a rounded mean then need what its rounding left.
inline bool num_mean_swamps(double about_mean, double raw) { return about_mean < raw * (1.0 / 1024); }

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

// k times a compensated total (sum + comp), rounded once: k x sum split
// exactly into its rounding and its error, the error and k x comp added
// last. A cumulative weight is compared with a share i/d of a total weight
// as d x cumulative against i x total, each through this: the comparison
// then sees the exact sums, and equal weights reach i/d of their total
// where a count of them does, whatever the weight.
inline double num_sum_times(const NumLongSum& s, double k) {
    const double p = k * s.sum;
    return p + (std::fma(k, s.sum, -p) + k * s.comp);
}

// A compensated total (sum + comp) divided by d, rounded once: the
// quotient of sum and the exact remainder of it (fma) carry it, with comp,
// to about twice a double's precision. A sum of k terms equal to d thus
// gives k exactly, whatever d.
inline double num_sum_over(const NumLongSum& s, double d) {
    const double q = s.sum / d;
    return q + (std::fma(-q, d, s.sum) + s.comp) / d;
}

// The ratio of two compensated totals, a / b, rounded once: the quotient of
// the sums and the remainder of it (fma, with both compensations) carry it
// to about twice a double's precision. A cumulative weight divided by the
// total weight is thus, for equal weights of any value, the quotient of
// their counts as a division of the counts rounds it.
inline double num_sum_ratio(const NumLongSum& a, const NumLongSum& b) {
    const double q = a.sum / b.sum;
    return q + ((std::fma(-q, b.sum, a.sum) + a.comp) - q * b.comp) / (b.sum + b.comp);
}

// A sum taken with weights as the user gave them, moved to weights that
// sum to count: count x s / total, rounded about once (count x s carried
// as a pair through fma, then num_sum_ratio). Rescaling each weight before
// it multiplies rounds every addend instead; this keeps a sum of values
// that cancel (1e16, .375, -1e16) at its exact value.
inline double num_sum_to_count(const NumLongSum& s, double count, const NumLongSum& total) {
    const double p = count * s.sum;
    const NumLongSum scaled{p, std::fma(count, s.sum, -p) + count * s.comp};
    return num_sum_ratio(scaled, total);
}

// The factor that brings weights of a positive mean weight near 1: the
// power of two 2^-e for the mean's binade [2^e, 2^(e+1)) (1 for anything
// else). Weights times it keep every bit, so sums of them are the user's
// sums exactly scaled, and sums of their products stay in range whatever
// the weights' size.
inline double num_weight_pow2(double mean_weight) {
    return mean_weight > 0 && std::isfinite(mean_weight) ? std::ldexp(1.0, -std::ilogb(mean_weight)) : 1.0;
}

// Terms of a scaled sum are held below 2^NUM_TERM_BITS, so that a sum of
// the terms of all the observations a data set can hold (fewer than 2^31),
// a total of such sums over groups and a cumulated total of them (at most
// three times all terms), and a sum of 150 of those or 100 times one, stay
// below 2^1024.
constexpr int NUM_TERM_BITS = 960;

// The power-of-two scale (a sum held as sum x 2^-scale) at which a term
// below 2^e stays below 2^NUM_TERM_BITS: current when that one does, else
// the smallest even scale that does (even, so that square roots of the
// sums scale too). Scaling by a power of two is exact but in the
// subnormal range, so ratios of sums held at one scale are those of the
// sums themselves.
inline int num_term_scale(int e, int current) {
    const int need = e - NUM_TERM_BITS;
    return need > current ? need + (need & 1) : current;
}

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
constexpr int NUM_SUM_LANES = 8;
constexpr int NUM_SUM_PAIRS = NUM_SUM_LANES / 2;

// A compensated sum of every addend, kept in NUM_SUM_LANES lanes: addend t
// of a run goes to lane t % NUM_SUM_LANES, each lane compensates each of
// its addends, and the total combines the lanes with compensation. The
// lanes advance in vector instructions, without a branch; the error is that
// of one compensated run: the rounding of the final total, plus terms of
// the order of the square of the unit roundoff. Eight lanes keep the
// chains of dependent additions short enough that a pass runs at the speed
// of its reads.
struct NumCompSum {
    NumSumPair s[NUM_SUM_PAIRS] = {};  // lanes 2k and 2k+1 in pair k
    NumSumPair c[NUM_SUM_PAIRS] = {};  // their compensations

    double lane_sum(int j) const { return s[j / 2][j % 2]; }
    double lane_comp(int j) const { return c[j / 2][j % 2]; }

    // The lanes held in locals for the length of a run, which the compiler
    // keeps in registers: step() adds f(t) .. f(t + NUM_SUM_LANES - 1).
    struct Pairs {
        NumSumPair a0, a1, a2, a3, e0, e1, e2, e3;
        [[gnu::always_inline]] explicit Pairs(const NumCompSum& x)
            : a0(x.s[0]), a1(x.s[1]), a2(x.s[2]), a3(x.s[3]), e0(x.c[0]), e1(x.c[1]), e2(x.c[2]), e3(x.c[3]) {}
        template <class F>
        [[gnu::always_inline]] void step(F f, long t) {
            num_two_sum_step(a0, e0, NumSumPair{f(t), f(t + 1)});
            num_two_sum_step(a1, e1, NumSumPair{f(t + 2), f(t + 3)});
            num_two_sum_step(a2, e2, NumSumPair{f(t + 4), f(t + 5)});
            num_two_sum_step(a3, e3, NumSumPair{f(t + 6), f(t + 7)});
        }
        [[gnu::always_inline]] void put(NumCompSum& x) const {
            x.s[0] = a0, x.s[1] = a1, x.s[2] = a2, x.s[3] = a3;
            x.c[0] = e0, x.c[1] = e1, x.c[2] = e2, x.c[3] = e3;
        }
    };

    // Adds f(0) .. f(n-1).
    template <class F>
    [[gnu::always_inline]] void add_run(long n, F f) {
        Pairs r(*this);
        long t = 0;
        for (; t + NUM_SUM_LANES <= n; t += NUM_SUM_LANES) r.step(f, t);
        r.put(*this);
        add_last(t, n, f);
    }
    // The last values of a run, f(t) .. f(n-1) (fewer than NUM_SUM_LANES),
    // each to its lane in turn (lane 0 first).
    template <class F>
    [[gnu::always_inline]] void add_last(long t, long n, F f) {
        for (int j = 0; t + j < n; ++j) {
            double sj = s[j / 2][j % 2], cj = c[j / 2][j % 2];
            num_two_sum_step(sj, cj, f(t + j));
            s[j / 2][j % 2] = sj, c[j / 2][j % 2] = cj;
        }
    }
    // Adds one value (to the first lane).
    void add(double a) {
        double s0 = s[0][0], c0 = c[0][0];
        num_two_sum_step(s0, c0, a);
        s[0][0] = s0, c[0][0] = c0;
    }
    // Adds the addends of another sum, lane by lane.
    void merge(const NumCompSum& o) {
        for (int k = 0; k < NUM_SUM_PAIRS; ++k) {
            num_two_sum_step(s[k], c[k], o.s[k]);
            c[k] += o.c[k];
        }
    }
    double total() const {
        double lo;
        return total(&lo);
    }
    // The total, with in *lo what it leaves of the sum: total + *lo holds
    // the sum to about the square of the unit roundoff.
    double total(double* lo) const {
        NumLongSum t;
        double rest = 0;
        for (int j = 0; j < NUM_SUM_LANES; ++j) t.add(lane_sum(j));
        for (int j = 0; j < NUM_SUM_LANES; ++j) rest += lane_comp(j);
        double hi = t.sum;
        rest += t.comp;
        *lo = 0;
        num_two_sum_step(hi, *lo, rest);
        return hi;
    }
};

// A compensated sum fed in runs, whose addends keep the lanes they would
// have in one run over all of them: addend t of the runs together goes to
// lane t % NUM_SUM_LANES. The total therefore does not depend on how the
// addends are split into runs (blocks of observations of any size give the
// same bits), and every addend is compensated.
struct NumRunSum {
    NumCompSum lanes;
    int phase = 0;   // the lane of the next addend

    // Adds f(0) .. f(n-1).
    template <class F>
    [[gnu::always_inline]] void add_run(long n, F f) {
        long t = 0;
        for (; phase != 0 && t < n; ++t) add(f(t));
        if (t == n) return;
        lanes.add_run(n - t, [&](long i) { return f(t + i); });
        phase = static_cast<int>((n - t) % NUM_SUM_LANES);
    }
    // Adds one value, to the next lane.
    void add(double a) {
        double s = lanes.lane_sum(phase), c = lanes.lane_comp(phase);
        num_two_sum_step(s, c, a);
        lanes.s[phase / 2][phase % 2] = s, lanes.c[phase / 2][phase % 2] = c;
        phase = (phase + 1) % NUM_SUM_LANES;
    }
    double total() const { return lanes.total(); }
};

// Two compensated sums over the same run in one loop: a takes fa(0) ..
// fa(n-1) and b takes fb(0) .. fb(n-1), each exactly as its own add_run.
template <class FA, class FB>
[[gnu::always_inline]] inline void num_comp_add_runs(long n, NumCompSum& a, FA fa, NumCompSum& b, FB fb) {
    NumCompSum::Pairs ra(a), rb(b);
    long t = 0;
    for (; t + NUM_SUM_LANES <= n; t += NUM_SUM_LANES) {
        ra.step(fa, t);
        rb.step(fb, t);
    }
    ra.put(a);
    rb.put(b);
    a.add_last(t, n, fa);
    b.add_last(t, n, fb);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same runs with the lanes in wider registers, for processors that
// have them: two AVX2 registers of four lanes, or one AVX-512 register of
// eight. Callers check __builtin_cpu_supports and call these from functions
// compiled for the avx2 or avx512f target. Lane t % NUM_SUM_LANES takes
// addend t and the last values go through add_last as above, so the lanes,
// and every total, are bit for bit those of add_run and num_comp_add_runs.
// The targets leave out FMA, so no product is fused with the sum that
// takes it.
#define NUM_SUMS_WIDE 1
typedef double NumSumQuad __attribute__((vector_size(32)));
typedef double NumSumOct __attribute__((vector_size(64)));

// The value t of these runs is what g(v, x[t], w[t]) puts in v: g takes
// doubles in the last values and vectors of values, read as such, in the
// loop (the same operations lane by lane, so the same addends). The lanes
// go by reference, never by value, to functions outside the target.
template <class V>
[[gnu::always_inline]] inline void num_vec_load(V& v, const double* p) {
    __builtin_memcpy(&v, p, sizeof v);
}

// Lanes k*K .. k*K+K-1 of a (K the lanes of V), sums or compensations.
template <class V>
[[gnu::always_inline]] inline void num_vec_of(V& v, const NumSumPair* pairs, int k) {
    __builtin_memcpy(&v, reinterpret_cast<const double*>(pairs) + k * (sizeof(V) / sizeof(double)), sizeof v);
}
template <class V>
[[gnu::always_inline]] inline void num_vec_put(NumSumPair* pairs, int k, const V& v) {
    __builtin_memcpy(reinterpret_cast<double*>(pairs) + k * (sizeof(V) / sizeof(double)), &v, sizeof v);
}

// One compensated sum, lanes in R = NUM_SUM_LANES / K vectors V.
template <class V, class G>
[[gnu::always_inline]] inline void num_comp_add_run_wide(long n, NumCompSum& a, const double* x, const double* w,
                                                         G g) {
    constexpr int K = sizeof(V) / sizeof(double), R = NUM_SUM_LANES / K;
    V s[R], c[R];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) num_vec_of(s[r], a.s, r), num_vec_of(c[r], a.c, r);
    long t = 0;
    for (; t + NUM_SUM_LANES <= n; t += NUM_SUM_LANES) {
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) {
            V xv, wv, v;
            num_vec_load(xv, x + t + r * K);
            num_vec_load(wv, w + t + r * K);
            g(v, xv, wv);
            num_two_sum_step(s[r], c[r], v);
        }
    }
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) num_vec_put(a.s, r, s[r]), num_vec_put(a.c, r, c[r]);
    a.add_last(t, n, [=](long i) { double v; g(v, x[i], w[i]); return v; });
}

// Two compensated sums over the same run, each as num_comp_add_run_wide.
template <class V, class GA, class GB>
[[gnu::always_inline]] inline void num_comp_add_runs_wide(long n, const double* x, const double* w, NumCompSum& a,
                                                          GA ga, NumCompSum& b, GB gb) {
    constexpr int K = sizeof(V) / sizeof(double), R = NUM_SUM_LANES / K;
    V s[R], c[R], u[R], d[R];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) {
        num_vec_of(s[r], a.s, r), num_vec_of(c[r], a.c, r);
        num_vec_of(u[r], b.s, r), num_vec_of(d[r], b.c, r);
    }
    long t = 0;
    for (; t + NUM_SUM_LANES <= n; t += NUM_SUM_LANES) {
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) {
            V xv, wv, va, vb;
            num_vec_load(xv, x + t + r * K);
            num_vec_load(wv, w + t + r * K);
            ga(va, xv, wv);
            gb(vb, xv, wv);
            num_two_sum_step(s[r], c[r], va);
            num_two_sum_step(u[r], d[r], vb);
        }
    }
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) {
        num_vec_put(a.s, r, s[r]), num_vec_put(a.c, r, c[r]);
        num_vec_put(b.s, r, u[r]), num_vec_put(b.c, r, d[r]);
    }
    a.add_last(t, n, [=](long i) { double v; ga(v, x[i], w[i]); return v; });
    b.add_last(t, n, [=](long i) { double v; gb(v, x[i], w[i]); return v; });
}
#endif

// The runs of NumCompSum over a block in three forms with the same lanes
// (so the same sums bit for bit): SSE pairs, AVX2 registers of four, one
// AVX-512 register of eight (the wider forms each a function of its
// target). Value t of a run is what g(v, x[t], w[t]) puts in v (pass x as w
// without weights; g leaves it aside); run2 takes two sums in one loop.
struct NumPairLanes {
    template <class G>
    [[gnu::always_inline]] static void run(long n, const double* x, const double* w, NumCompSum& a, G g) {
        a.add_run(n, [=](long t) { double v; g(v, x[t], w[t]); return v; });
    }
    template <class GA, class GB>
    [[gnu::always_inline]] static void run2(long n, const double* x, const double* w, NumCompSum& a, GA ga,
                                            NumCompSum& b, GB gb) {
        num_comp_add_runs(n, a, [=](long t) { double v; ga(v, x[t], w[t]); return v; }, b,
                          [=](long t) { double v; gb(v, x[t], w[t]); return v; });
    }
};
#ifdef NUM_SUMS_WIDE
#define NUM_WIDE_LANES(Name, V, target_name)                                                               \
    struct Name {                                                                                          \
        template <class G>                                                                                 \
        __attribute__((target(target_name), noinline)) static void run(long n, const double* x,          \
                                                                       const double* w, NumCompSum& a,   \
                                                                       G g) {                            \
            num_comp_add_run_wide<V>(n, a, x, w, g);                                                       \
        }                                                                                                  \
        template <class GA, class GB>                                                                      \
        __attribute__((target(target_name), noinline)) static void run2(long n, const double* x,         \
                                                                        const double* w, NumCompSum& a,  \
                                                                        GA ga, NumCompSum& b, GB gb) {   \
            num_comp_add_runs_wide<V>(n, x, w, a, ga, b, gb);                                              \
        }                                                                                                  \
    };
NUM_WIDE_LANES(NumQuadLanes, NumSumQuad, "avx2")
NUM_WIDE_LANES(NumOctLanes, NumSumOct, "avx512f")
#undef NUM_WIDE_LANES
#endif

// The compensated sum of f(t) over t = 0 .. n-1 (every addend compensated).
template <class F>
double num_comp_sum(long n, F f) {
    NumCompSum s;
    s.add_run(n, f);
    return s.total();
}

// The relative rounding of a plain running total of a number of addends,
// against the total of their sizes. Each addition rounds by half a unit in
// the last place of the total so far. Where the addends vary, those
// roundings cancel to some units times the root of their number; where
// they repeat (deviations of dummies, counts or prices on a grid about a
// mean that is not on the grid), each addition within a binade of the
// total loses the same bits and they add up, to about a quarter unit per
// addend.
inline double num_running_total_rounding(double addends) {
    const double t = addends > 1 ? addends : 1;
    const double spread = 4 * std::sqrt(t), repeated = t / 4;
    return DBL_EPSILON * (spread > repeated ? spread : repeated);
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
