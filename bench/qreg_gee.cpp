// Benchmark of _qreg and of one _GEEBT step on records of eleven mixed variables.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench/bench_util.h"
#include "data/dataset.h"
#include "data/variables.h"
#include "engine/macros.h"
#include "engine/results.h"
#include "matrix/matrix_cmds.h"
#include "models/models_cmds.h"

namespace {

constexpr int DEFAULT_OBS = 200000;
constexpr int64_t AREA_PER_OBS = 100;
constexpr int NREG = 10;
// Panels of this many observations for the GEE step.
constexpr int PANEL = 5;

// Gives the seconds of one run, or -1 after printing the command's nonzero return code. The code
// leaves the lambda through the captured rc because bench_seconds returns only the time, so
// callers test for a negative result before they print a rate.
double timed(BenchHandler h, const std::string& line) {
    int rc = 0;
    const double s = bench_seconds([&] { rc = bench_run_line(h, line.c_str()); });
    if (rc) {
        std::printf("%s: r(%d)\n", line.c_str(), rc);
        return -1;
    }
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    // With text that is not a number atoi gives 0, which ends the run here before the data area is
    // requested.
    if (n < 2 || !bench_data(n, AREA_PER_OBS)) return 1;
    // An outcome and ten regressors of the types users' records hold, then
    // the panel identifier, the position and the GEE work variables.
    const char* names[] = {"y", "x1", "x2", "x3", "x4", "x5", "x6", "g", "age", "d", "w",
                           "id", "t", "one", "mu"};
    const StorageType types[] = {ST_DOUBLE, ST_DOUBLE, ST_DOUBLE, ST_FLOAT, ST_FLOAT,
                                 ST_DOUBLE, ST_LONG,   ST_INT,    ST_INT,   ST_BYTE,
                                 ST_FLOAT,  ST_LONG,   ST_BYTE,   ST_BYTE,  ST_DOUBLE};
    // The order of this list fixes the variable numbers used below, counted from 1: y is 1, x1 to
    // w are 2 to 11, id is 12, t is 13, one is 14 and mu is 15.
    for (int v = 0; v < 15; ++v)
        if (var_add(names[v], types[v])) return 1;
    std::mt19937_64 gen(2026);
    std::student_t_distribution<double> noise(3.0);
    std::uniform_real_distribution<double> unif(0.0, 1.0);
    const double beta[NREG] = {0.5, -0.4, 0.3, -0.2, 0.1, 0.2, 0.01, -0.01, 0.3, -0.3};
    for (int i = 1; i <= n; ++i) {
        double y = 1.0;
        for (int j = 0; j < NREG; ++j) {
            double v = unif(gen) * 10;
            // types[0] belongs to y, so regressor j takes its type from j + 1 and its variable
            // number from j + 2. Integer types get 0 to 49 and bytes 0 or 1, in place of the
            // uniform draw.
            if (types[j + 1] == ST_INT || types[j + 1] == ST_LONG) v = static_cast<double>(gen() % 50);
            if (types[j + 1] == ST_BYTE) v = static_cast<double>(gen() % 2);
            dat_put_num(j + 2, i, v);
            // Reads the value back instead of using v, so the outcome is built from what the
            // record holds, such as a draw rounded to float in x3.
            y += beta[j] * dat_get_num(j + 2, i);
        }
        dat_put_num(1, i, y + noise(gen));
        // Integer division groups the observations: 1 to 5 get panel 1 with positions 1 to 5, and
        // observation 6 starts panel 2 at position 1. The last panel is shorter when n is no
        // multiple of PANEL.
        dat_put_num(12, i, (i - 1) / PANEL + 1);
        dat_put_num(13, i, (i - 1) % PANEL + 1);
        dat_put_num(14, i, 1);
        dat_put_num(15, i, 0);
    }
    g_committed_vars = g_ds.nvar;
    const std::string regs = "x1 x2 x3 x4 x5 x6 g age d w";
    std::printf("_qreg and _GEEBT on %d observations, %d regressors\n", n, NREG);
    for (const char* q : {".5", ".9"}) {
        const std::string line = "_qreg y " + regs + ", nolog quantile(" + q + ")";
        const double s = timed(cmd__qreg, line);
        if (s < 0) return 1;
        std::printf("  %-60s %8.3f s  %6.0f ns/obs  %4.0f iterations\n", line.c_str(), s,
                    s * 1e9 / n, g_result[7]);
    }
    mac_put("S_X_link", "identity");
    mac_put("S_X_mvar", "gauss");
    mac_put("S_X_corr", "exchan");
    mac_put("S_X_con", "1");
    // Eleven zeros are the ten regressors' coefficients and a constant; they agree with the zeros
    // stored in mu. The 5 in I(5) and in n(5) below repeats PANEL, so all three must change
    // together.
    bench_run_line(cmd_matrix, "matrix b = J(1, 11, 0)");
    bench_run_line(cmd_matrix, "matrix R = I(5)");
    const std::string gee = "_GEEBT " + regs +
                            ", mui(mu) N(one) by(id) wvar(one) depv(y) xx(A) xy(B) b1(b) R(R) n(5) t(t)";
    const double s = timed(cmd__geebt, gee);
    if (s < 0) return 1;
    std::printf("  %-60s %8.3f s  %6.0f ns/obs\n", "_GEEBT, one coefficient step, panels of 5", s,
                s * 1e9 / n);
    return 0;
}
