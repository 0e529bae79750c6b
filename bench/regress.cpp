// Benchmark of regress on a million records of eleven mixed variables: least squares and robust.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "bench/bench_util.h"
#include "data/dataset.h"
#include "data/variables.h"
#include "stats/stats_cmds.h"

namespace {

constexpr int DEFAULT_OBS = 1000000;
constexpr int64_t AREA_PER_OBS = 80;
constexpr int NREG = 10;
constexpr int REPEATS = 5;

// A negative result marks a failed command, which main tests before it prints.
double best_seconds(const char* line) { return bench_best_seconds(cmd_regress, line, REPEATS); }

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (n < 2 || !bench_data(n, AREA_PER_OBS)) return 1;
    // An outcome and ten regressors of the types users' records hold.
    const char* names[] = {"y", "x1", "x2", "x3", "x4", "x5", "x6", "g", "age", "d", "w"};
    const StorageType types[] = {ST_DOUBLE, ST_DOUBLE, ST_DOUBLE, ST_FLOAT, ST_FLOAT, ST_DOUBLE,
                                 ST_LONG,   ST_INT,    ST_INT,    ST_BYTE,  ST_FLOAT};
    // The bound includes NREG because y comes first: eleven variables, numbered 1 to 11.
    for (int v = 0; v <= NREG; ++v)
        if (var_add(names[v], types[v])) return 1;
    std::mt19937_64 gen(2026);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::uniform_real_distribution<double> unif(0.0, 1.0);
    const double beta[NREG] = {0.5, -0.4, 0.3, -0.2, 0.1, 0.2, 0.01, -0.01, 0.3, -0.3};
    for (int i = 1; i <= n; ++i) {
        double y = 1.0;
        for (int j = 0; j < NREG; ++j) {
            double v = unif(gen) * 10;
            // The uniform draw above is made for each regressor even when it is replaced here, so
            // changing a type alters the random sequence for all later values.
            if (types[j + 1] == ST_INT || types[j + 1] == ST_LONG) v = static_cast<double>(gen() % 50);
            if (types[j + 1] == ST_BYTE) v = static_cast<double>(gen() % 2);
            dat_put_num(j + 2, i, v);
            // The stored value is read back, so y follows what the float and integer variables
            // really hold and not the double that was drawn.
            y += beta[j] * dat_get_num(j + 2, i);
        }
        dat_put_num(1, i, y + noise(gen));
    }
    g_committed_vars = g_ds.nvar;
    std::printf("regress on %d observations, %d regressors (best of %d runs)\n", n, NREG, REPEATS);
    // The three lines fit the same model to the same data, so their times differ by the options
    // alone. The variable names must match the list above.
    const char* lines[] = {"regress y x1 x2 x3 x4 x5 x6 g age d w",
                           "regress y x1 x2 x3 x4 x5 x6 g age d w, robust",
                           "regress y x1 x2 x3 x4 x5 x6 g age d w, rssmat"};
    for (const char* line : lines) {
        const double s = best_seconds(line);
        if (s < 0) return 1;
        // Seconds become nanoseconds per observation: 0.05 s over 1,000,000 observations prints as
        // 50.0 ns/obs.
        std::printf("  %-50s %8.4f s  %6.1f ns/obs\n", line, s, s * 1e9 / n);
    }
    return 0;
}
