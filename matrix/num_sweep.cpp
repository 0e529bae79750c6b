// Sweep inverse of a symmetric block of a work array.
//
// Only the upper triangle of the block is read and updated while the pivots
// are swept; each cell's sign follows from which of its row and column have
// been swept, so a swept pivot never needs its lower half. The triangle is
// mirrored once at the end. Tolerances and the pivoting switch are the
// settings of set tol; each pivot is judged relative to its own size, so
// that the pivots dropped do not depend on the units of the block.
#include "matrix/num_sweep.h"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "engine/messages.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "matrix/mat_store.h"

namespace {

enum PivotState : unsigned char { NOT_SWEPT = 0, SWEPT = 1, DROPPED = 2 };

// The block as seen by one sweep: its corner, stride, size and pivot states.
struct SweepBlock {
    double* base;
    int64_t stride;
    int n;
    std::vector<unsigned char> state;
    double& at(int i, int j) const { return base[i * stride + j]; }
    // Element (i, j) from the upper triangle, negated below the diagonal
    // when exactly one of i and j has been swept.
    double signed_elem(int i, int j) const {
        if (i <= j) return at(i, j);
        double v = at(j, i);
        return ((state[i] == SWEPT) != (state[j] == SWEPT)) ? -v : v;
    }
};

void sweep_trace(const SweepBlock& s, const char* title) {
    out_printf("matrin %s\n", title);
    for (int r = 0; r < s.n; ++r) {
        for (int c = 0; c <= r; ++c) out_printf(" %12.5e ", s.at(r, c));
        out_newline();
    }
}

// The tolerance of a pivot whose starting diagonal is d, judged as if the
// block were scaled so that the pivot's size (its diagonal, or a larger
// size the caller knows, such as a sum of squares before centring) is 1:
// there the relative factor applies to the diagonal and the floor to the
// size. A pivot's fate thus never depends on the units of its variable.
// A zero diagonal gets the factor itself and is always dropped.
double sweep_tolerance(double d, double size) {
    if (d == 0.0) return g_set.tol1;
    if (!(size > d)) size = d;
    const double rel = g_set.tol1 * d, floor = g_set.tol0 * size;
    return rel < floor ? floor : rel;
}

// The pivot of step i, relative to the block; -1 when none is left.
int sweep_pick_pivot(const SweepBlock& s, int i, const int* order, int m, int first, int last) {
    if (g_set.pivot == 0) return i;
    if (i < m) return order[i] - first;
    int held = last >= first && last - first < s.n ? last - first : -1;
    if (held >= 0 && i == s.n - 1) return held;
    int best = -1;
    for (int k = 0; k < s.n; ++k) {
        if (s.state[k] != NOT_SWEPT || k == held) continue;
        if (best < 0 || s.at(k, k) > s.at(best, best)) best = k;
    }
    return best;
}

// The sweep operator on pivot p, over the upper triangle.
void sweep_apply(SweepBlock& s, int p, std::vector<double>& rowp) {
    const int n = s.n;
    const double d = s.at(p, p);
    for (int j = 0; j < n; ++j) rowp[j] = s.signed_elem(p, j);
    for (int i = 0; i < n; ++i) {
        if (i == p) continue;
        const double t = s.signed_elem(i, p) / d;
        double* row = &s.at(i, 0);
        const double* rp = rowp.data();
        const int mid = p > i ? p : i;
        for (int j = i; j < mid; ++j) row[j] -= t * rp[j];
        for (int j = (p >= i ? p + 1 : i); j < n; ++j) row[j] -= t * rp[j];
    }
    for (int i = 0; i < p; ++i) s.at(i, p) = -s.at(i, p) / d;
    for (int j = p + 1; j < n; ++j) s.at(p, j) = s.at(p, j) / d;
    s.at(p, p) = 1.0 / d;
    s.state[p] = s.state[p] == SWEPT ? NOT_SWEPT : SWEPT;
}

// One step: the tolerance test, then the drop or the sweep.
void sweep_pivot(SweepBlock& s, int p, double tol, std::vector<double>& rowp) {
    if (g_set.debug) out_printf("*%2d %12.5e %12.5e", p, s.at(p, p), tol);
    if (s.at(p, p) < tol || !(s.at(p, p) > 0.0)) {
        s.state[p] = DROPPED;
        for (int k = 0; k < p; ++k) s.at(k, p) = 0.0;
        for (int k = p; k < s.n; ++k) s.at(p, k) = 0.0;
        if (g_set.debug) out_text("*");
    } else {
        sweep_apply(s, p, rowp);
    }
    if (g_set.debug) out_newline();
}

}  // namespace

int num_sweep_inv(double* a, int first, int last_index, int last) {
    const int none[] = {-1};
    return num_sweep_inv_order(a, first, last_index, none, last);
}

int num_sweep_inv_order(double* a, int first, int last_index, const int* order, int last) {
    return num_sweep_inv_scaled(a, first, last_index, order, last, nullptr);
}

namespace {

// The sweep of the block; with `kept`, every pivot of a positive diagonal
// is swept whatever its size (the columns were decided before).
int sweep_block(double* a, int first, int last_index, const int* order, int last, const double* size, bool kept,
                double rel = -1) {
    const int ms = mat_matsize();
    std::unique_ptr<double[]> tol(new (std::nothrow) double[ms > 0 ? ms : 1]);
    if (!tol) return ERR_WORK_ALLOC;
    const int n = last_index - first + 1;
    if (n <= 0) return 0;
    SweepBlock s{a + static_cast<int64_t>(first) * ms + first, ms, n,
                 std::vector<unsigned char>(static_cast<size_t>(n), NOT_SWEPT)};
    if (g_set.debug) sweep_trace(s, "input");
    for (int k = 0; k < n; ++k) {
        double& d = s.at(k, k);
        if (d < 0.0) d = 0.0;
        tol[k] = kept ? 0.0 : rel >= 0 ? rel * d : sweep_tolerance(d, size ? size[k] : d);
    }
    int m = 0;
    while (order && order[m] >= 0) ++m;
    std::vector<double> rowp(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int p = sweep_pick_pivot(s, i, order, m, first, last);
        if (p < 0 || p >= n) break;
        sweep_pivot(s, p, tol[p], rowp);
    }
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) s.at(j, i) = s.at(i, j);
    if (g_set.debug) sweep_trace(s, "output");
    return 0;
}

}  // namespace

int num_sweep_inv_scaled(double* a, int first, int last_index, const int* order, int last, const double* size) {
    return sweep_block(a, first, last_index, order, last, size, false);
}

int num_sweep_inv_kept(double* a, int first, int last_index) {
    return sweep_block(a, first, last_index, nullptr, -1, nullptr, true);
}

int num_sweep_inv_rel(double* a, int first, int last_index, double rel) {
    return sweep_block(a, first, last_index, nullptr, -1, nullptr, false, rel);
}

int num_sweep_inv_decided(double* a, int first, int last_index, int last, double rel) {
    const int64_t ms = mat_matsize();
    const int n = last_index - first + 1;
    if (n <= 0) return 0;
    std::unique_ptr<double[]> saved(new (std::nothrow) double[static_cast<size_t>(n) * static_cast<size_t>(n)]);
    if (!saved) return ERR_WORK_ALLOC;
    auto at = [&](int i, int j) -> double& { return a[(first + i) * ms + first + j]; };
    auto copy = [&](bool out) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                double& s = saved[static_cast<size_t>(i) * n + j];
                if (out) s = at(i, j);
                else at(i, j) = s;
            }
    };
    auto dropped = [&]() {
        for (int i = 0; i < n; ++i)
            if (at(i, i) == 0 && saved[static_cast<size_t>(i) * n + i] != 0) return true;
        return false;
    };
    copy(true);
    if (int rc = num_sweep_inv(a, first, last_index, last)) return rc;
    if (!dropped()) return 0;
    copy(false);
    if (int rc = num_sweep_inv_rel(a, first, last_index, rel)) return rc;
    if (!dropped()) return 0;
    copy(false);
    return num_sweep_inv(a, first, last_index, last);
}
