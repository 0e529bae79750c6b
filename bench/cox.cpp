// Benchmark of cox on a million records of ten mixed variables: Breslow and Efron ties, strata with late entry, and the post-fit variables.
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
// Bytes per observation: the record of the variables below, e(sample), the
// weight variable of the fit, the created variables, and spare.
constexpr int64_t AREA_PER_OBS = 160;
constexpr int NREG = 5;
// Times are whole days up to this, so failures tie as in users' data.
constexpr int MAX_DAYS = 3650;

int run(const char* line, int n) {
    int rc = 0;
    const double secs = bench_seconds([&] { rc = bench_run_line(cmd_cox, line); });
    if (rc) {
        std::printf("%s: r(%d)\n", line, rc);
        return rc;
    }
    std::printf("%-68s %9d obs %8.3f s\n", line, n, secs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (n < 2 || !bench_data(n, AREA_PER_OBS)) return 1;
    const char* names[] = {"t", "d", "t0", "x1", "x2", "x3", "age", "sex", "site", "w"};
    const StorageType types[] = {ST_INT, ST_BYTE, ST_INT, ST_DOUBLE, ST_FLOAT, ST_FLOAT,
                                 ST_INT, ST_BYTE, ST_BYTE, ST_FLOAT};
    for (int v = 0; v < 10; ++v)
        if (var_add(names[v], types[v])) return 1;
    std::mt19937_64 gen(2026);
    std::uniform_real_distribution<double> unif(0.0, 1.0);
    const double beta[NREG] = {0.5, -0.3, 0.2, 0.02, 0.4};
    for (int i = 1; i <= n; ++i) {
        const double x[NREG] = {unif(gen), unif(gen), unif(gen), static_cast<double>(20 + gen() % 60),
                                static_cast<double>(gen() % 2)};
        double eta = 0;
        for (int j = 0; j < NREG; ++j) eta += beta[j] * x[j];
        // Exponential survival with rate 0.001 exp(eta - 1.5), censored at a
        // uniform follow-up; entry up to a tenth of the exit time.
        const double ft = -std::log(1 - unif(gen)) / (0.001 * std::exp(eta - 1.5));
        const double ct = unif(gen) * MAX_DAYS;
        const double t = std::ceil(std::fmin(ft, ct));
        dat_put_num(1, i, t);
        dat_put_num(2, i, ft <= ct ? 1 : 0);
        dat_put_num(3, i, std::floor(unif(gen) * t * 0.1));
        for (int j = 0; j < NREG; ++j) dat_put_num(j + 4, i, x[j]);
        dat_put_num(9, i, static_cast<double>(gen() % 8));
        dat_put_num(10, i, 1);
    }
    g_committed_vars = g_ds.nvar;
    if (run("cox t x1 x2 x3 age sex, dead(d) nolog", n)) return 1;
    if (run("cox t x1 x2 x3 age sex, dead(d) efron nolog", n)) return 1;
    if (run("cox t x1 x2 x3 age sex, dead(d) t0(t0) strata(site) nolog", n)) return 1;
    if (run("cox t x1 x2 x3 age sex, dead(d) nolog mgale(m) basesurv(s) esr(e*)", n)) return 1;
    if (run("cox t x1 x2 x3 age sex, dead(d) nolog robust", n)) return 1;
    return 0;
}
