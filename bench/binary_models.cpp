// Benchmark of logit and probit on a million records of ten mixed variables, and of mlogit with four outcomes on 200,000 records of five.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "bench/bench_util.h"
#include "data/dataset.h"
#include "data/variables.h"
#include "models/models_cmds.h"

namespace {

constexpr int DEFAULT_OBS = 1000000;
constexpr int MLOGIT_OBS = 200000;
// Bytes per observation: the record of the variables below, the marker,
// the sample code and weight of the fit, the slot entry, and spare.
constexpr int64_t AREA_PER_OBS = 112;
constexpr int NREG = 10;

int run(BenchHandler h, const char* line, int n) {
    double secs = 0;
    int rc = 0;
    secs = bench_seconds([&] { rc = bench_run_line(h, line); });
    if (rc) {
        std::printf("%s: r(%d)\n", line, rc);
        return rc;
    }
    std::printf("%-44s %9d obs %8.3f s\n", line, n, secs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (n < 2 || !bench_data(n, AREA_PER_OBS)) return 1;
    // An outcome, a four-valued outcome and ten regressors of the types
    // users' records hold.
    const char* names[] = {"y", "m", "x1", "x2", "x3", "x4", "x5", "x6", "g", "age", "d", "w"};
    const StorageType types[] = {ST_BYTE, ST_BYTE, ST_DOUBLE, ST_DOUBLE, ST_FLOAT, ST_FLOAT, ST_DOUBLE,
                                 ST_DOUBLE, ST_INT, ST_INT, ST_BYTE, ST_FLOAT};
    for (int v = 0; v < 12; ++v)
        if (var_add(names[v], types[v])) return 1;
    std::mt19937_64 gen(2026);
    std::uniform_real_distribution<double> unif(0.0, 1.0);
    const double beta[NREG] = {0.5, -0.4, 0.3, -0.2, 0.1, 0.2, 0.01, -0.01, 0.3, -0.3};
    for (int i = 1; i <= n; ++i) {
        double xb = -0.2, u[3] = {0, 0, 0};
        for (int j = 0; j < NREG; ++j) {
            double v = unif(gen);
            if (types[j + 2] == ST_INT) v = static_cast<double>(gen() % 50);
            if (types[j + 2] == ST_BYTE) v = static_cast<double>(gen() % 2);
            dat_put_num(j + 3, i, v);
            const double x = dat_get_num(j + 3, i);
            xb += beta[j] * x;
            if (j < 5) for (int e = 0; e < 3; ++e) u[e] += (e + 1) * 0.2 * beta[j] * x;
        }
        dat_put_num(1, i, unif(gen) < 1 / (1 + std::exp(-xb)) ? 1 : 0);
        // Four outcomes with probabilities from a multinomial logit of the first five.
        double s = 1, p[4] = {1, 0, 0, 0};
        for (int e = 0; e < 3; ++e) s += (p[e + 1] = std::exp(u[e]));
        double r = unif(gen) * s;
        int k = 0;
        while (k < 3 && r > p[k]) r -= p[k++];
        dat_put_num(2, i, k + 1);
    }
    g_committed_vars = g_ds.nvar;
    const char* regs = "x1 x2 x3 x4 x5 x6 g age d w";
    char line[160];
    std::snprintf(line, sizeof line, "logit y %s", regs);
    if (run(cmd_logit, line, n)) return 1;
    std::snprintf(line, sizeof line, "probit y %s", regs);
    if (run(cmd_logit, line, n)) return 1;
    std::snprintf(line, sizeof line, "logit y %s, robust", regs);
    if (run(cmd_logit, line, n)) return 1;
    const int nm = n < MLOGIT_OBS ? n : MLOGIT_OBS;
    std::snprintf(line, sizeof line, "mlogit m x1 x2 x3 x4 x5 in 1/%d", nm);
    if (run(cmd_mlogit, line, nm)) return 1;
    return 0;
}
