// Benchmark of the group summaries and tabdisp: seconds for the tables of
// means of a response by one grouping variable (300 groups) and by two
// (20 x 10), and for a tabdisp table of 100 rows by 10 columns, on
// 10,000,000 observations of ten mixed variables.
#include <cstdio>
#include <cstdlib>
#include <random>

#include "bench/bench_util.h"
#include "data/dataset.h"
#include "stats/stats_cmds.h"

namespace {

constexpr int DEFAULT_OBS = 10000000;
// Record of ten variables (3 doubles, 2 floats, 2 longs, 2 ints, a str8)
// with its free byte, the slot entry and room for growth.
constexpr int64_t AREA_PER_OBS = 72;

bool make_data(int n) {
    const char* names[] = {"y", "x1", "x2", "f1", "f2", "id", "g", "h", "k", "s"};
    const StorageType types[] = {ST_DOUBLE, ST_DOUBLE, ST_DOUBLE, ST_FLOAT, ST_FLOAT,
                                 ST_LONG, ST_LONG, ST_INT, ST_INT, st_str(8)};
    for (int v = 0; v < 10; ++v)
        if (var_add(names[v], types[v])) return false;
    g_committed_vars = g_ds.nvar;
    std::mt19937_64 gen(12345);
    std::normal_distribution<double> normal(50.0, 10.0);
    for (int i = 1; i <= n; ++i) {
        dat_put_num(1, i, normal(gen));
        dat_put_num(2, i, normal(gen));
        dat_put_num(3, i, static_cast<double>(i) / 7);
        dat_put_num(4, i, static_cast<double>(gen() % 1000) / 10);
        dat_put_num(5, i, 1);
        dat_put_num(6, i, i);
        dat_put_num(7, i, static_cast<double>(gen() % 300));
        dat_put_num(8, i, static_cast<double>(gen() % 20));
        dat_put_num(9, i, static_cast<double>(gen() % 10));
        dat_put_str(10, i, "abcdefgh");
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (n < 2 || !bench_data(n, AREA_PER_OBS) || !make_data(n)) return 1;
    g_out.level = STYLE_ERROR + 1;   // the tables themselves are not measured
    std::printf("observations %d, record width %d\n", n, g_mem.width);
    int rc = 0;
    double t = bench_seconds([&] { rc |= bench_run_line(cmd_tabulate, "tabulate g, summarize(y)"); });
    std::printf("tabulate g, summarize(y)       (300 groups)  %8.3f s\n", t);
    t = bench_seconds([&] { rc |= bench_run_line(cmd_tabulate, "tabulate h k [aw=f1], summarize(y)"); });
    std::printf("tabulate h k [aw], summarize(y) (20 x 10)    %8.3f s\n", t);
    t = bench_seconds([&] { rc |= bench_run_line(cmd_tabdisp, "tabdisp h k, cellvar(y)"); });
    std::printf("tabdisp h k, cellvar(y)        (20 x 10)     %8.3f s\n", t);
    return rc;
}
