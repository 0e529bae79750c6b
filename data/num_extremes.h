// The smallest and largest of a run of doubles, as a scan in order finds them, in four lanes.
#pragma once

#include <cstdint>
#include <cstring>

namespace num_extremes_detail {

inline uint64_t bits(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Of four lanes that each kept the first of their best values, the one an
// in-order scan keeps: the best value, when every lane holding it holds the
// same bits. The only values that compare equal with different bits are
// +0 and -0; when the lanes disagree on those, false.
template <class Better>
bool pick(const double* lane, double* out, Better better) {
    double best = lane[0];
    for (int k = 1; k < 4; ++k)
        if (better(lane[k], best)) best = lane[k];
    for (int k = 0; k < 4; ++k)
        if (lane[k] == best && bits(lane[k]) != bits(best)) return false;
    *out = best;
    return true;
}

}  // namespace num_extremes_detail

// Takes x[0] .. x[n-1] into *lo and *hi exactly as the loop
//     lo = std::min(lo, x[t]); hi = std::max(hi, x[t]);
// does, which value it keeps among equal ones included (the first, so of +0
// and -0 whichever comes first; a NaN is passed over). The loop's chains of
// dependent comparisons are split into four lanes, each a scan in order of
// every fourth value; when the lanes hold the best value as zeros of both
// signs, that extreme is found again by the plain loop.
inline void num_min_max(const double* x, long n, double* lo, double* hi) {
    double l[4] = {*lo, *lo, *lo, *lo}, h[4] = {*hi, *hi, *hi, *hi};
    long t = 0;
    for (; t + 4 <= n; t += 4) {
        for (int k = 0; k < 4; ++k) {
            const double v = x[t + k];
            l[k] = v < l[k] ? v : l[k];
            h[k] = h[k] < v ? v : h[k];
        }
    }
    // The rest come after every value of lane 0.
    for (; t < n; ++t) {
        l[0] = x[t] < l[0] ? x[t] : l[0];
        h[0] = h[0] < x[t] ? x[t] : h[0];
    }
    using num_extremes_detail::pick;
    if (!pick(l, lo, [](double a, double b) { return a < b; })) {
        double m = *lo;
        for (long s = 0; s < n; ++s) m = x[s] < m ? x[s] : m;
        *lo = m;
    }
    if (!pick(h, hi, [](double a, double b) { return b < a; })) {
        double m = *hi;
        for (long s = 0; s < n; ++s) m = m < x[s] ? x[s] : m;
        *hi = m;
    }
}
