// Benchmark of clogit on matched sets of five among a million records of ten mixed variables, with one and with two positives per set.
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
constexpr int SET_SIZE = 5;
// Bytes per observation: the record of the variables below, the marker,
// the sample list and weight of the fit, the outcome copy, the slot entry,
// and spare.
constexpr int64_t AREA_PER_OBS = 120;
constexpr int NREG = 6;

int run(const char* line, int n) {
    int rc = 0;
    const double secs = bench_seconds([&] { rc = bench_run_line(cmd_clogit, line); });
    if (rc) {
        std::printf("%s: r(%d)\n", line, rc);
        return rc;
    }
    std::printf("%-52s %9d obs %8.3f s\n", line, n, secs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (n < SET_SIZE || !bench_data(n, AREA_PER_OBS)) return 1;
    // The set number, two outcomes and regressors of the types users'
    // records hold; w is carried along unused.
    const char* names[] = {"set", "y", "y2", "x1", "x2", "x3", "x4", "age", "d", "w"};
    const StorageType types[] = {ST_LONG, ST_BYTE, ST_BYTE, ST_DOUBLE, ST_DOUBLE, ST_FLOAT,
                                 ST_FLOAT, ST_INT, ST_BYTE, ST_FLOAT};
    for (int v = 0; v < 10; ++v)
        if (var_add(names[v], types[v])) return 1;
    std::mt19937_64 gen(2026);
    std::uniform_real_distribution<double> unif(0.0, 1.0);
    const double beta[NREG] = {0.5, -0.4, 0.3, -0.2, 0.02, 0.4};
    double eta[SET_SIZE];
    for (int start = 1; start <= n; start += SET_SIZE) {
        const int m = n - start + 1 < SET_SIZE ? n - start + 1 : SET_SIZE;
        for (int t = 0; t < m; ++t) {
            const int i = start + t;
            dat_put_num(1, i, (start - 1) / SET_SIZE + 1);
            eta[t] = 0;
            for (int j = 0; j < NREG; ++j) {
                double v = unif(gen);
                if (types[j + 3] == ST_INT) v = static_cast<double>(gen() % 50);
                if (types[j + 3] == ST_BYTE) v = static_cast<double>(gen() % 2);
                dat_put_num(j + 4, i, v);
                eta[t] += beta[j] * dat_get_num(j + 4, i);
            }
            dat_put_num(10, i, 1);
        }
        // One case per set drawn with probabilities exp(eta); the second
        // outcome adds the next member as a second case.
        double s = 0;
        for (int t = 0; t < m; ++t) s += std::exp(eta[t]);
        double r = unif(gen) * s;
        int c = 0;
        while (c < m - 1 && r > std::exp(eta[c])) r -= std::exp(eta[c++]);
        for (int t = 0; t < m; ++t) {
            dat_put_num(2, start + t, t == c ? 1 : 0);
            dat_put_num(3, start + t, t == c || t == (c + 1) % m ? 1 : 0);
        }
    }
    g_committed_vars = g_ds.nvar;
    if (run("clogit y x1 x2 x3 x4 age d, group(set) nolog nodisplay", n)) return 1;
    if (run("clogit y2 x1 x2 x3 x4 age d, group(set) nolog nodisplay", n)) return 1;
    return 0;
}
