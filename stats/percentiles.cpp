// Percentiles of a sample: the standard and alternative definitions, weighted percentiles, and order statistics.
#include "stats/percentiles.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/missing.h"
#include "data/num_sums.h"
#include "data/numeric.h"
#include "engine/output.h"

namespace {

// The percentiles without weights, reading the i-th smallest value (from 1)
// through at(i).
template <class At>
void unweighted(At at, long n, bool altdef, double scale, int count, double* points) {
    const double dn = static_cast<double>(n);
    for (int i = 0; i < count; ++i) {
        const double p = points[i];
        if (!altdef) {
            const double a = dn * p / scale;
            const double r = num_round_to(a, 1);
            const long t = static_cast<long>(a);
            if (scale * r == dn * p && r >= 1 && r < dn) {
                const long k = static_cast<long>(r);
                points[i] = (at(k) + at(k + 1)) / 2;
            } else {
                points[i] = at(std::clamp(t + 1, 1L, n));
            }
            continue;
        }
        const double a = (dn + 1) * p / scale;
        const double r = num_round_to(a, 1);
        const long t = static_cast<long>(a);
        if (scale * r == (dn + 1) * p && r >= 1 && r <= dn) {
            points[i] = at(static_cast<long>(r));
        } else if (t <= 0) {
            points[i] = at(1);
        } else if (t >= n) {
            points[i] = at(n);
        } else {
            const double f = a - static_cast<double>(t);
            points[i] = (1 - f) * at(t) + f * at(t + 1);
        }
    }
}

}  // namespace

void pct_compute(const double* x, const double* w, long n, bool altdef, double scale, int count,
                 double* points) {
    if (n <= 0) {
        for (int i = 0; i < count; ++i) points[i] = MISSING;
        return;
    }
    auto at = [x](long i) { return x[i - 1]; };
    if (!w) {
        unweighted(at, n, altdef, scale, count, points);
        return;
    }
    // The weights at one power-of-two scale, at which their total stays
    // below the largest double whatever they are: ratios of sums, which is
    // all the definition compares, are those of the weights themselves.
    double wmax = 0;
    for (long k = 0; k < n; ++k) wmax = std::max(wmax, w[k]);
    const double unit = wmax > 0 ? std::ldexp(1.0, -num_term_scale(std::ilogb(wmax) + 1, 0)) : 1;
    NumLongSum total;
    for (long k = 0; k < n; ++k) total.add(w[k] * unit);
    // The cumulative weight against a share of the total, each compensated
    // and multiplied out through num_sum_times: equal weights, whatever
    // they are, meet a share where a count of them does. The cumulative
    // weight (scale times it), the same before the last row added, and the
    // next row carry over from one point to the next.
    const double tol = scale * total.total() * 1e-7;
    NumLongSum run;
    double cum = 0, prev = 0;
    long k = 1;
    for (int i = 0; i < count; ++i) {
        const double target = num_sum_times(total, points[i]);
        while (cum < target && k <= n) {
            prev = cum;
            run.add(w[k - 1] * unit);
            cum = num_sum_times(run, scale);
            ++k;
        }
        const long j = std::max(k - 1, 1L);
        double value = at(j);
        if (cum < target + tol) {
            if ((prev <= target - tol || cum == target) && j < n)
                value = (at(j) + at(j + 1)) / 2;
        } else if (prev > target - tol && j > 1) {
            value = (at(j - 1) + at(j)) / 2;
        }
        points[i] = value;
    }
}

std::vector<long> pct_ranks(long n, bool altdef, double scale, int count, const double* points) {
    std::vector<long> ranks;
    if (n <= 0) return ranks;
    std::vector<double> probe(points, points + count);
    unweighted([&](long i) { ranks.push_back(i); return 0.0; }, n, altdef, scale, count, probe.data());
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    return ranks;
}

void pct_from_ranks(long n, bool altdef, double scale, int count, double* points,
                    const std::function<double(long)>& at) {
    if (n <= 0) {
        for (int i = 0; i < count; ++i) points[i] = MISSING;
        return;
    }
    unweighted(at, n, altdef, scale, count, points);
}

int pct_check_list(int count, const double* points) {
    for (int i = 0; i < count; ++i) {
        if (!(points[i] > 0 && points[i] < 100)) {
            OutStyleGuard style(STYLE_ERROR);
            out_text("percentiles");
            out_text(" must be between ");
            out_text("0");
            out_text(" and ");
            out_text("100");
            out_newline();
            return 198;
        }
        if (i > 0 && points[i] < points[i - 1]) {
            OutStyleGuard style(STYLE_ERROR);
            out_text("percentiles");
            out_text("() must be in ascending order");
            out_newline();
            return 198;
        }
    }
    return 0;
}
