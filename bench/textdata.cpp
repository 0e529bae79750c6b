// Benchmark of text data: outsheet, then insheet, of 1,000,000 observations
// of ten numeric variables (doubles, floats and longs) as comma-separated
// values (about 80 MB), each in MB/s of file size. The file goes to TMPDIR
// (else /tmp), so the reads come from the page cache. Both the wall clock
// and the processor time are shown.
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/bench_util.h"
#include "data/data_cmds.h"
#include "data/dataset.h"
#include "data/variables.h"

namespace {

// Observations written and read; a first argument sets another count.
constexpr int DEFAULT_OBS = 1000000;
// Bytes of data area per observation: the record with room to spare and
// the slot entry.
constexpr int64_t AREA_PER_OBS = 80;
// The values of the long variables.
constexpr int LONG_VALUES = 10000000;

bool build(int n) {
    const char* names[] = {"d1", "d2", "d3", "d4", "f1", "f2", "f3", "l1", "l2", "l3"};
    const StorageType types[] = {ST_DOUBLE, ST_DOUBLE, ST_DOUBLE, ST_DOUBLE, ST_FLOAT,
                                 ST_FLOAT,  ST_FLOAT,  ST_LONG,   ST_LONG,   ST_LONG};
    for (int v = 0; v < 10; ++v)
        if (var_add(names[v], types[v])) return false;
    g_committed_vars = g_ds.nvar;
    std::mt19937_64 gen(2024);
    std::normal_distribution<double> normal(50.0, 20.0);
    std::uniform_int_distribution<int> pick(0, LONG_VALUES - 1);
    for (int i = 1; i <= n; ++i) {
        for (int v = 1; v <= 7; ++v) dat_put_num(v, i, normal(gen));
        for (int v = 8; v <= 10; ++v) dat_put_num(v, i, pick(gen));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (!bench_data(n, AREA_PER_OBS) || !build(n)) return 1;
    const char* dir = std::getenv("TMPDIR");
    const std::string file = std::string(dir && *dir ? dir : "/tmp") + "/orvex_bench_" +
                             std::to_string(getpid()) + ".csv";

    const std::string out = "outsheet using \"" + file + "\", comma replace";
    int rc = 0;
    double c_out = 0;
    const double t_out = bench_seconds([&] { c_out = bench_cpu_seconds([&] { rc = bench_run_line(cmd_outsheet, out.c_str()); }); });
    if (rc) {
        std::printf("outsheet: r(%d)\n", rc);
        return 1;
    }
    const double mb = bench_file_mb(file);
    const std::string in = "insheet using \"" + file + "\", clear";
    double c_in = 0;
    const double t_in = bench_seconds([&] { c_in = bench_cpu_seconds([&] { rc = bench_run_line(cmd_insheet, in.c_str()); }); });
    std::remove(file.c_str());
    if (rc || g_ds.nobs != n || g_ds.nvar != 10) {
        std::printf("insheet: r(%d), %d obs of %d variables\n", rc, g_ds.nobs, g_ds.nvar);
        return 1;
    }
    std::printf("text data, %d observations of 10 numeric variables, %.1f MB\n", n, mb);
    std::printf("                   wall clock             processor time\n");
    std::printf("  outsheet, comma  %8.1f MB/s (%5.2f s)  %8.1f MB/s (%5.2f s)\n", mb / t_out, t_out,
                mb / c_out, c_out);
    std::printf("  insheet          %8.1f MB/s (%5.2f s)  %8.1f MB/s (%5.2f s)\n", mb / t_in, t_in,
                mb / c_in, c_in);
    return 0;
}
