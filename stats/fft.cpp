// The discrete Fourier transform of a series, evaluated directly for any length.
#include "stats/fft.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/interp_state.h"

int fft_dft(const double* x, const double* y, int T, int K, int sign, double* re, double* im) {
    // Twiddles: entry j holds cos(a j) and s sin(a j); entries past T/2 come
    // from their mirror, so only T/2 of each are computed.
    const double a = 2 * std::numbers::pi / T;
    std::vector<double> c(static_cast<size_t>(T)), sn(static_cast<size_t>(T));
    c[0] = 1;
    sn[0] = 0;
    for (int j = 1; j <= T / 2; ++j) {
        c[j] = std::cos(a * j);
        sn[j] = sign * std::sin(a * j);
        c[T - j] = c[j];
        sn[T - j] = -sn[j];
    }
    // Folding: e(t) = z(t) + z(T - t) and o(t) = z(t) - z(T - t).
    const int half = T / 2;
    const bool even = T % 2 == 0;
    std::vector<double> ex(static_cast<size_t>(half) + 1), ox(static_cast<size_t>(half) + 1);
    std::vector<double> ey, oy;
    for (int t = 1; t <= half; ++t) {
        ex[t] = x[t] + x[T - t];
        ox[t] = x[t] - x[T - t];
    }
    if (y) {
        ey.resize(static_cast<size_t>(half) + 1);
        oy.resize(static_cast<size_t>(half) + 1);
        for (int t = 1; t <= half; ++t) {
            ey[t] = y[t] + y[T - t];
            oy[t] = y[t] - y[T - t];
        }
    }
    const int computed = !y && half + 1 < K ? half + 1 : K;
    for (int k = 0; k < computed; ++k) {
        if (sys_poll_steps(half > 0 ? half : 1)) return 1;
        double sc = 0, ss = 0, syc = 0, sys = 0;
        long long idx = 0;
        for (int t = 1; t <= half; ++t) {
            idx += k;
            if (idx >= T) idx %= T;
            sc += ex[t] * c[idx];
            ss += ox[t] * sn[idx];
            if (y) {
                syc += ey[t] * c[idx];
                sys += oy[t] * sn[idx];
            }
        }
        // The middle term t = T/2 of an even length was counted twice.
        const double mid = even ? c[(static_cast<long long>(k) * half) % T] : 0;
        re[k] = x[0] + sc - (even ? x[half] * mid : 0);
        im[k] = ss;
        if (y) {
            re[k] -= sys;
            im[k] += y[0] + syc - (even ? y[half] * mid : 0);
        }
    }
    for (int k = computed; k < K; ++k) {
        re[k] = re[T - k];
        im[k] = -im[T - k];
    }
    return 0;
}
