// Benchmark of matrix glsaccum on a million records of ten mixed variables in panels of ten, beside matrix accum.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/bench_util.h"
#include "data/dataset.h"
#include "data/variables.h"
#include "matrix/matrix_cmds.h"
#include "matrix/mat_family.h"

namespace {

constexpr int DEFAULT_OBS = 1000000;
constexpr int64_t AREA_PER_OBS = 80;
// Observations per panel, and the size of the weighting matrix.
constexpr int PANEL = 10;
constexpr int REPEATS = 5;

// A negative result means failure to main, which then stops.
double best_seconds(const char* line) { return bench_best_seconds(cmd_matrix, line, REPEATS); }

// The AR(1) correlation matrix of a panel, rho^|i-j|, as user matrix W.
bool store_weighting(double rho) {
    std::vector<double> w(static_cast<size_t>(PANEL) * PANEL);
    // With rho 0.6 the diagonal is 1, neighbours get 0.6 and cells two apart 0.36. The matrix is
    // symmetric, as the MAT_SYM passed below states.
    for (int i = 0; i < PANEL; ++i)
        for (int j = 0; j < PANEL; ++j) w[static_cast<size_t>(i) * PANEL + j] = std::pow(rho, std::abs(i - j));
    char internal[MAT_INTERNAL_BUF];
    mat_internal_name(internal, "W", 'm');
    return mat_store_named(internal, MAT_SYM, w.data(), PANEL, PANEL, PANEL, mat_default_stripe('r', PANEL),
                           mat_default_stripe('c', PANEL)) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (n < 2 || !bench_data(n, AREA_PER_OBS)) return 1;
    // Panel and time, then eight variables of the types users' records hold.
    const char* names[] = {"id", "t", "x1", "x2", "x3", "x4", "x5", "age", "d", "w"};
    const StorageType types[] = {ST_LONG, ST_BYTE, ST_DOUBLE, ST_DOUBLE, ST_FLOAT,
                                 ST_FLOAT, ST_DOUBLE, ST_INT, ST_BYTE, ST_FLOAT};
    constexpr int NVARS = 10;
    for (int v = 0; v < NVARS; ++v)
        if (var_add(names[v], types[v])) return 1;
    std::mt19937_64 gen(2026);
    std::uniform_real_distribution<double> unif(0.0, 1.0);
    for (int i = 1; i <= n; ++i) {
        // Integer division numbers the panels from 1: observations 1 to 10 get id 1 and
        // observation 11 gets id 2, while t runs from 1 to 10 within each. If n is no multiple of
        // PANEL, the last panel is shorter.
        dat_put_num(1, i, (i - 1) / PANEL + 1);
        dat_put_num(2, i, (i - 1) % PANEL + 1);
        for (int v = 3; v <= NVARS; ++v) {
            // The default draw is replaced for integer types and for the last variable. That one,
            // w, stays between 0.5 and 1.5, so it is positive when used as a weight.
            double x = unif(gen) * 10;
            if (types[v - 1] == ST_INT) x = static_cast<double>(gen() % 80);
            if (types[v - 1] == ST_BYTE) x = static_cast<double>(gen() % 2);
            if (v == NVARS) x = 0.5 + unif(gen);
            dat_put_num(v, i, x);
        }
    }
    const int id = 1;
    // The loop wrote id in ascending order, so naming it as the sort key is true of the data
    // without running a sort.
    dat_sort_key_set(&id, 1);
    g_committed_vars = g_ds.nvar;
    // W has to exist before the glsaccum lines name it; its ten rows match the ten values of t.
    if (!store_weighting(0.6)) return 1;
    std::printf("matrix accumulation on %d observations in panels of %d, 8 variables (best of %d runs)\n",
                n, PANEL, REPEATS);
    const char* lines[] = {"matrix accum A = x1 x2 x3 x4 x5 age d w",
                           "matrix glsaccum A = x1 x2 x3 x4 x5 age d w, group(id) glsmat(W) row(t)",
                           "matrix glsaccum A = x1 x2 x3 x4 x5 age d [aw=w], group(id) glsmat(W) row(t)"};
    // In the last line w is the weight and not a variable, so seven variables are accumulated
    // there instead of eight.
    for (const char* line : lines) {
        const double s = best_seconds(line);
        if (s < 0) return 1;
        // Seconds become nanoseconds per observation: 0.05 s over 1,000,000 observations is 50 ns.
        std::printf("  %-78s %8.4f s  %6.1f ns/obs\n", line, s, s * 1e9 / n);
    }
    return 0;
}
