// Benchmark of .dta files: save, use, use of two variables and use with a
// condition that keeps a tenth of the observations, for 10,000,000
// observations of ten variables (doubles, floats, longs and a str8), each
// in MB/s of file size. The file goes to TMPDIR (else /tmp), so the reads
// come from the page cache.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

#include "bench/bench_util.h"
#include "data/dataset.h"
#include "data/dta.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"

namespace {

// Observations written and read; a first argument sets another count.
constexpr int DEFAULT_OBS = 10000000;
// Bytes of data area per observation: the record of 56 bytes with the
// byte every record keeps free, rounded to even, the slot entry, and room
// for the data area's own growth steps.
constexpr int64_t AREA_PER_OBS = 72;
constexpr int64_t AREA_EXTRA = 16 << 20;
// The values of the long variables; the condition keeps those below a tenth.
constexpr int LONG_VALUES = 1000000;

bool build(int n) {
    const char* names[] = {"d1", "d2", "d3", "f1", "f2", "f3", "l1", "l2", "l3"};
    const StorageType types[] = {ST_DOUBLE, ST_DOUBLE, ST_DOUBLE, ST_FLOAT, ST_FLOAT,
                                 ST_FLOAT,  ST_LONG,   ST_LONG,   ST_LONG};
    for (int v = 0; v < 9; ++v)
        if (var_add(names[v], types[v])) return false;
    if (var_add("s", st_str(8)) || dat_set_obs(n)) return false;
    std::mt19937_64 gen(2024);
    std::uniform_real_distribution<double> unif(0.0, 1.0);
    std::uniform_int_distribution<int> pick(0, LONG_VALUES - 1);
    char text[16];   // eight digits; room the compiler can see for any int
    for (int i = 1; i <= n; ++i) {
        for (int v = 1; v <= 6; ++v) dat_put_num(v, i, unif(gen));
        for (int v = 7; v <= 9; ++v) dat_put_num(v, i, pick(gen));
        std::snprintf(text, sizeof text, "%08d", i % 100000000);
        dat_put_str(10, i, text);
    }
    return true;
}

void report(const char* what, double mb, double s, int rc) {
    if (rc) std::printf("%-22s failed with r(%d)\n", what, rc);
    else std::printf("%-22s %8.1f MB %7.3f s %8.0f MB/s\n", what, mb, s, mb / s);
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (n < 10) return 1;
    if (mem_set_size(AREA_PER_OBS * n + AREA_EXTRA) != 0) {
        std::printf("data area of %lld bytes not available\n", static_cast<long long>(AREA_PER_OBS * n + AREA_EXTRA));
        return 1;
    }
    if (!build(n)) return 1;
    const char* dir = std::getenv("TMPDIR");
    const std::string file = std::string(dir && *dir ? dir : "/tmp") + "/orvex_bench_" + std::to_string(getpid()) + ".dta";
    const std::string quoted = "\"" + file + "\"";

    int rc = 0;
    double s = bench_seconds([&] { rc = bench_run_args(cmd_save, quoted + ", replace"); });
    FILE* f = std::fopen(file.c_str(), "rb");
    double mb = 0;
    if (f) {
        std::fseek(f, 0, SEEK_END);
        mb = static_cast<double>(std::ftell(f)) / 1e6;
        std::fclose(f);
    }
    std::printf("%d observations, 10 variables, file of %.1f MB\n", n, mb);
    report("save", mb, s, rc);
    // A first read brings the file into the page cache.
    bench_run_args(cmd_use, quoted + ", clear");
    s = bench_seconds([&] { rc = bench_run_args(cmd_use, quoted + ", clear"); });
    report("use", mb, s, rc || g_ds.nobs != n);
    s = bench_seconds([&] { rc = bench_run_args(cmd_use, "d2 l1 using " + quoted + ", clear"); });
    report("use of two variables", mb, s, rc || g_ds.nvar != 2);
    const std::string cond = "if l1 < " + std::to_string(LONG_VALUES / 10) + " using " + quoted + ", clear";
    s = bench_seconds([&] { rc = bench_run_args(cmd_use, cond); });
    report("use if (a tenth)", mb, s, rc);
    std::printf("(kept %d observations)\n", g_ds.nobs);
    std::remove(file.c_str());
    return 0;
}
