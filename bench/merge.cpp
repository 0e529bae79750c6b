// Benchmark of merge, append and preserve/restore: a one-to-one merge of
// two sorted datasets of 1,000,000 observations on one long key and an
// append of a 1,000,000-observation file, in ms, the records of ten mixed
// variables between them; preserve and restore of 10,000,000 observations
// of four doubles, in MB/s of data. Files go to TMPDIR (else /tmp), read
// from the page cache. bench/merge_pandas.py times pandas' merge on data
// of the same shape for comparison.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

#include "bench/bench_util.h"
#include "data/dataset.h"
#include "data/preserve.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tempfiles.h"
#include "engine/tokenizer.h"

namespace {

// Observations of the merge and append files, and of the preserved data;
// arguments set other counts.
constexpr int DEFAULT_MERGE_OBS = 1000000;
constexpr int DEFAULT_PRESERVE_OBS = 10000000;
// Data area per observation: the merged record (61 bytes and the free
// byte, even), its slot entry and room for the area's growth steps.
constexpr int64_t AREA_PER_OBS = 160;
constexpr int64_t AREA_EXTRA = 64 << 20;
constexpr int REPEATS = 3;

std::string temp_file(const char* what) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/orvex_bench_" + what + "_" + std::to_string(getpid()) + ".dta";
}

// n observations of the key id = 1 .. n (sorted) and the named variables
// of the given types, filled with random values; false on failure.
bool build(int n, const std::vector<std::pair<const char*, StorageType>>& vars, unsigned seed) {
    dat_clear(1);
    if (var_add("id", ST_LONG)) return false;
    for (const auto& [name, type] : vars)
        if (var_add(name, type)) return false;
    if (dat_set_obs(n)) return false;
    std::mt19937_64 gen(seed);
    std::uniform_real_distribution<double> unif(0.0, 1000.0);
    char text[16];
    for (int i = 1; i <= n; ++i) {
        dat_put_num(1, i, i);
        for (int v = 2; v <= g_ds.nvar; ++v) {
            if (var_type_is_string(g_ds.type[v - 1])) {
                std::snprintf(text, sizeof text, "%07d", i % 10000000);
                dat_put_str(v, i, text);
            } else {
                dat_put_num(v, i, static_cast<int>(unif(gen)));
            }
        }
    }
    const int key = 1;
    dat_sort_key_set(&key, 1);
    return true;
}

// The best of a few timings of f after a fresh use of the master file.
template <class F>
double best_ms(const std::string& master, F f, int* rc) {
    double best = 1e30;
    for (int k = 0; k < REPEATS && *rc == 0; ++k) {
        *rc = bench_run_args(cmd_use, "\"" + master + "\", clear");
        if (*rc) break;
        best = std::min(best, 1000 * bench_seconds([&] { *rc = f(); }));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_MERGE_OBS;
    const int np = argc > 2 ? std::atoi(argv[2]) : DEFAULT_PRESERVE_OBS;
    if (n < 10 || np < 10) return 1;
    const int64_t area = AREA_PER_OBS * std::max<int64_t>(2LL * n, np / 4) + AREA_EXTRA;
    if (mem_set_size(area) != 0 || !file_temp_init()) {
        std::printf("data area of %lld bytes or temporary directory not available\n", static_cast<long long>(area));
        return 1;
    }
    const std::string master = temp_file("master"), file = temp_file("using");
    int rc = 0;
    if (!build(n, {{"d1", ST_DOUBLE}, {"f1", ST_FLOAT}, {"l1", ST_LONG}, {"b1", ST_BYTE}}, 1) ||
        bench_run_args(cmd_save, "\"" + master + "\", replace") ||
        !build(n, {{"d2", ST_DOUBLE}, {"d3", ST_DOUBLE}, {"f2", ST_FLOAT}, {"i2", ST_INT}, {"s2", st_str(8)}}, 2) ||
        bench_run_args(cmd_save, "\"" + file + "\", replace")) {
        std::printf("building the files failed\n");
        return 1;
    }
    const std::string using_file = "using \"" + file + "\"";
    const double merge_ms = best_ms(master, [&] { return bench_run_args(cmd_merge, "id " + using_file); }, &rc);
    if (rc == 0 && (g_ds.nobs != n || g_ds.nvar != 11)) rc = 9;
    if (rc) std::printf("merge failed with r(%d)\n", rc);
    else std::printf("merge 1:1 on a long key, %d + %d observations, 11 variables: %8.1f ms\n", n, n, merge_ms);
    const double append_ms = best_ms(master, [&] { return bench_run_args(cmd_append, using_file); }, &rc);
    if (rc == 0 && g_ds.nobs != 2 * n) rc = 9;
    if (rc) std::printf("append failed with r(%d)\n", rc);
    else std::printf("append of %d observations to %d: %8.1f ms\n", n, n, append_ms);
    std::remove(master.c_str());
    std::remove(file.c_str());

    // preserve and restore of np observations of four doubles.
    dat_clear(1);
    if (mem_set_size(int64_t{40} * np + AREA_EXTRA) != 0 ||
        !build(np, {{"x1", ST_DOUBLE}, {"x2", ST_DOUBLE}, {"x3", ST_DOUBLE}}, 3)) {
        std::printf("building the preserved data failed\n");
        return 1;
    }
    // id is a long: four doubles' worth is what the data hold.
    const double mb = static_cast<double>(np) * var_used_width() / 1e6;
    double preserve_s = 1e30, restore_s = 1e30;
    for (int k = 0; k < REPEATS && rc == 0; ++k) {
        preserve_s = std::min(preserve_s, bench_seconds([&] { rc = dat_preserve(1); }));
        if (rc == 0) restore_s = std::min(restore_s, bench_seconds([&] { rc = dat_restore(RESTORE_INTERNAL); }));
    }
    if (rc || g_ds.nobs != np) {
        std::printf("preserve/restore failed with r(%d)\n", rc);
        return 1;
    }
    std::printf("preserve of %d observations, %.1f MB: %8.0f MB/s\n", np, mb, mb / preserve_s);
    std::printf("restore of %d observations, %.1f MB:  %8.0f MB/s\n", np, mb, mb / restore_s);
    std::printf("preserve + restore:                         %8.0f MB/s\n", mb / (preserve_s + restore_s));
    return 0;
}
