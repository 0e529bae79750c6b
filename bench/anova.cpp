// Benchmark of anova on a million records of ten mixed variables: two factors with their interaction, a covariate, weights and sequential sums.
#include <cstdio>
#include <cstdlib>
#include <random>

#include "bench/bench_util.h"
#include "data/dataset.h"
#include "data/variables.h"
#include "stats/stats_cmds.h"

namespace {

constexpr int DEFAULT_OBS = 1000000;
constexpr int64_t AREA_PER_OBS = 72;
constexpr int REPEATS = 3;

double best_seconds(const char* line) { return bench_best_seconds(cmd_anova, line, REPEATS); }

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (n < 8 || !bench_data(n, AREA_PER_OBS)) return 1;
    // A response, two covariates, factors of 20, 10 and 4 levels, a subject
    // within the 20 groups, a weight and a string, as users' records hold.
    const char* names[] = {"y", "x1", "x2", "g", "k", "t", "subj", "w", "d", "s"};
    const StorageType types[] = {ST_DOUBLE, ST_DOUBLE, ST_FLOAT, ST_INT, ST_BYTE,
                                 ST_BYTE,   ST_LONG,   ST_FLOAT, ST_BYTE, st_str(8)};
    for (int v = 0; v < 10; ++v)
        if (var_add(names[v], types[v])) return 1;
    std::mt19937_64 gen(2026);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (int i = 1; i <= n; ++i) {
        const int g = static_cast<int>(gen() % 20) + 1, k = static_cast<int>(gen() % 10) + 1;
        const int t = (i - 1) % 4 + 1, subj = (i - 1) / 4 + 1;
        const double x1 = noise(gen);
        dat_put_num(1, i, 0.1 * g - 0.2 * k + 0.5 * t + 0.8 * x1 + noise(gen));
        dat_put_num(2, i, x1);
        dat_put_num(3, i, noise(gen));
        dat_put_num(4, i, g);
        dat_put_num(5, i, k);
        dat_put_num(6, i, t);
        dat_put_num(7, i, subj);
        dat_put_num(8, i, 1 + static_cast<double>(gen() % 3));
        dat_put_num(9, i, static_cast<double>(gen() % 2));
        dat_put_str(10, i, "abcdefgh");
    }
    g_committed_vars = g_ds.nvar;
    g_interp.matsize = 400;
    g_out.level = STYLE_ERROR + 1;   // the tables are not measured
    std::printf("anova on %d observations (matsize 400, best of %d runs)\n", n, REPEATS);
    const char* lines[] = {"anova y g k", "anova y g k g*k", "anova y g k g*k x1, continuous(x1)",
                           "anova y g k g*k [aw=w]", "anova y g k g*k x1, continuous(x1) sequential"};
    for (const char* line : lines) {
        const double s = best_seconds(line);
        if (s < 0) return 1;
        std::printf("  %-48s %8.4f s  %6.1f ns/obs\n", line, s, s * 1e9 / n);
    }
    return 0;
}
