// Benchmark of generate, replace and compress: nanoseconds per observation
// for "generate double y = _n", "replace y = y * 2" and "compress" over
// 10,000,000 observations, each run as a command line through the parser.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_util.h"
#include "data/dataset.h"
#include "data/dta.h"
#include "data/generate.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"

namespace {

// Observations; a first argument sets another count.
constexpr int DEFAULT_OBS = 10000000;
// Bytes of data area per observation: the widest record while compress
// holds the double and its long replacement side by side (8 + 4, rounded up
// with the byte every record keeps free and the growth steps of the width),
// and the slot entry.
constexpr int64_t AREA_PER_OBS = 40;

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (n < 1) return 1;
    if (!bench_data(n, AREA_PER_OBS)) return 1;
    std::printf("observations %d, data area %lld bytes\n", n, static_cast<long long>(g_mem.allocated));

    struct Step {
        BenchHandler handler;
        const char* line;
    };
    const Step steps[] = {
        {cmd_generate, "generate double y = _n"},
        {cmd_replace, "replace y = y * 2"},
        {cmd_compress, "compress"},
    };
    int rc = 0;
    for (const Step& s : steps) {
        double ns = bench_ns_per_obs(s.handler, s.line, n);
        if (ns < 0) rc = 1;
        std::printf("%-28s %8.2f ns per observation\n", s.line, ns);
    }

    // y = 2 _n fits a long from 16384 observations on.
    bool ok = g_ds.nvar == 1 && (n < 16384 || g_ds.type[0] == ST_LONG);
    for (int i = 1; ok && i <= n; ++i) ok = dat_get_num(1, i) == 2.0 * i;
    std::printf("values %s, storage type %s\n", ok ? "correct" : "WRONG", var_type_name(g_ds.type[0]));
    return rc || !ok;
}
