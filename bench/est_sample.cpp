// Benchmark of sample preparation: nanoseconds per observation of _rmcoll over ten mixed variables, plain, weighted and with an if-condition (best of a few runs).
#include <cstdio>
#include <cstdlib>
#include <random>

#include "bench/bench_util.h"
#include "data/dataset.h"
#include "data/variables.h"
#include "estimation/estimation_cmds.h"

namespace {

constexpr int DEFAULT_OBS = 1000000;
// Bytes per observation: the record of the variables below, the scratch
// variables of the marking (byte, long, double) and the slot entry.
constexpr int64_t AREA_PER_OBS = 80;
constexpr int REPEATS = 5;

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (n < 2 || !bench_data(n, AREA_PER_OBS)) return 1;
    // Ten variables as users' records have them: doubles, floats, ints and
    // a byte indicator; x6 is collinear with x1 and x2.
    const char* names[] = {"x1", "x2", "x3", "x4", "x5", "x6", "g", "age", "d", "w"};
    const StorageType types[] = {ST_DOUBLE, ST_DOUBLE, ST_FLOAT, ST_FLOAT, ST_DOUBLE,
                                 ST_DOUBLE, ST_INT, ST_INT, ST_BYTE, ST_FLOAT};
    for (int v = 0; v < 10; ++v)
        if (var_add(names[v], types[v])) return 1;
    std::mt19937_64 gen(2026);
    std::uniform_real_distribution<double> unif(0.0, 1.0);
    for (int i = 1; i <= n; ++i) {
        const double a = unif(gen), b = unif(gen);
        dat_put_num(1, i, a);
        dat_put_num(2, i, b);
        dat_put_num(3, i, unif(gen));
        dat_put_num(4, i, unif(gen));
        dat_put_num(5, i, unif(gen));
        dat_put_num(6, i, a + b);
        dat_put_num(7, i, static_cast<double>(gen() % 50));
        dat_put_num(8, i, static_cast<double>(18 + gen() % 60));
        dat_put_num(9, i, static_cast<double>(gen() % 2));
        dat_put_num(10, i, 0.5 + unif(gen));
    }
    g_committed_vars = g_ds.nvar;
    std::printf("observations %d\n", n);
    const char* lines[] = {
        "_rmcoll x1 x2 x3 x4 x5 x6 g age d",
        "_rmcoll x1 x2 x3 x4 x5 x6 g age d [aw=w]",
        "_rmcoll x1 x2 x3 x4 x5 x6 g age d if d == 1 & age > 30",
    };
    // The best of a few runs: the first also pays for widening the records
    // to hold the marking's scratch variables.
    for (const char* line : lines) {
        double best = -1;
        for (int r = 0; r < REPEATS; ++r) {
            const double ns = bench_ns_per_obs(cmd__rmcoll, line, n);
            if (ns < 0) return 1;
            if (best < 0 || ns < best) best = ns;
        }
        std::printf("%-60s %8.1f ns/obs\n", line, best);
    }
    return 0;
}
