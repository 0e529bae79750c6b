// Benchmark of the descriptive commands: seconds for summarize (plain and detail) on 10,000,000 observations and for correlate of ten variables on 1,000,000, each of ten mixed variables.
#include <cstdio>
#include <cstdlib>
#include <random>

#include "bench/bench_util.h"
#include "data/data_cmds.h"
#include "data/dataset.h"
#include "stats/stats_cmds.h"

namespace {

constexpr int SUMMARIZE_OBS = 10000000;
constexpr int CORRELATE_OBS = 1000000;
// Record of ten variables (4 doubles, 2 floats, 2 longs, 2 ints) with its
// free byte, the slot entry and room for growth.
constexpr int64_t AREA_PER_OBS = 72;

// Adds the ten variables, then writes values by position: 1 is y and 10 is k, so the numbers in
// the loop must follow the order of names. Returns false at the first var_add that gives nonzero.
// It sets no count of observations itself, so main calls bench_data first.
bool make_data(int n) {
    const char* names[] = {"y", "x1", "x2", "x3", "f1", "f2", "id", "g", "h", "k"};
    const StorageType types[] = {ST_DOUBLE, ST_DOUBLE, ST_DOUBLE, ST_DOUBLE, ST_FLOAT,
                                 ST_FLOAT,  ST_LONG,   ST_LONG,   ST_INT,    ST_INT};
    for (int v = 0; v < 10; ++v)
        if (var_add(names[v], types[v])) return false;
    g_committed_vars = g_ds.nvar;
    // The fixed seed repeats the same generator sequence on each run, so timings compare like
    // data.
    std::mt19937_64 gen(12345);
    std::normal_distribution<double> normal(50.0, 10.0);
    for (int i = 1; i <= n; ++i) {
        const double y = normal(gen);
        dat_put_num(1, i, y);
        // x1 carries half of y, so the two correlate at about 0.45, which is 5 / sqrt(100 + 25).
        dat_put_num(2, i, normal(gen) + 0.5 * y);
        dat_put_num(3, i, static_cast<double>(i) / 7);
        dat_put_num(4, i, normal(gen) * 1e6);
        dat_put_num(5, i, static_cast<double>(gen() % 1000) / 10);
        dat_put_num(6, i, normal(gen));
        dat_put_num(7, i, i);
        dat_put_num(8, i, static_cast<double>(gen() % 300));
        dat_put_num(9, i, static_cast<double>(gen() % 20));
        dat_put_num(10, i, static_cast<double>(gen() % 10));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : SUMMARIZE_OBS;
    const int m = argc > 2 ? std::atoi(argv[2]) : CORRELATE_OBS;
    // atoi gives 0 for text that is no number, so such an argument ends here.
    if (n < 2 || m < 2 || !bench_data(n, AREA_PER_OBS) || !make_data(n)) return 1;
    g_out.level = STYLE_ERROR + 1;   // the tables themselves are not measured
    std::printf("observations %d, record width %d\n", n, g_mem.width);
    // Codes are ORed together: nonzero means some command failed, but after two different failures
    // the value may match neither code.
    int rc = 0;
    double t = 0;
    for (int rep = 0; rep < 3; ++rep) {
        t = bench_seconds([&] { rc |= bench_run_line(cmd_summarize, "summarize y"); });
        std::printf("summarize y                    %8.3f s\n", t);
    }
    t = bench_seconds([&] { rc |= bench_run_line(cmd_summarize, "summarize y, detail"); });
    std::printf("summarize y, detail            %8.3f s\n", t);
    // g is drawn evenly from 0 to 299, so the condition keeps about half of the observations.
    t = bench_seconds([&] { rc |= bench_run_line(cmd_summarize, "summarize y [aw=f1] if g < 150"); });
    std::printf("summarize y [aw] if            %8.3f s\n", t);
    // Shrinks the data outside the timing: by default "drop in 1000001/l" leaves 1,000,000
    // observations. With m at or above n nothing is dropped and correlate runs on all n.
    if (m < n) {
        char drop[64];
        std::snprintf(drop, sizeof drop, "drop in %d/l", m + 1);
        rc |= bench_run_line(cmd_drop, drop);
    }
    std::printf("observations %d\n", g_ds.nobs);
    t = bench_seconds([&] { rc |= bench_run_line(cmd_correlate, "correlate y x1 x2 x3 f1 f2 id g h k"); });
    std::printf("correlate (10 variables)       %8.3f s\n", t);
    return rc;
}
