// Benchmark of expression evaluation: nanoseconds per observation over
// 10,000,000 observations of double variables x and z, for generate,
// replace and count lines whose work is the expression.
#include <cstdio>
#include <cstdlib>

#include "bench/bench_util.h"
#include "data/data_cmds.h"
#include "data/generate.h"
#include "engine/memory.h"
#include "engine/output.h"
#include "engine/settings.h"

namespace {

constexpr int DEFAULT_OBS = 10000000;
// Bytes of data area per observation: x and z as doubles, y and w as
// floats, room for a promotion of y, and the slot entry.
constexpr int64_t AREA_PER_OBS = 48;

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (n < 1) return 1;
    if (!bench_data(n, AREA_PER_OBS)) return 1;
    if (bench_run_line(cmd_generate, "generate double x = uniform()") != 0 ||
        bench_run_line(cmd_generate, "generate double z = uniform()") != 0) {
        std::printf("setting up the data failed\n");
        return 1;
    }
    std::printf("observations %d\n", n);
    struct Step {
        BenchHandler handler;
        const char* line;
    };
    const Step steps[] = {
        {cmd_generate, "generate y = x*2 + 1"},
        {cmd_generate, "generate w = ln(x) + sqrt(z)"},
        {cmd_replace, "replace y = cond(x > z, x, z)"},
        {cmd_count, "count if x > 0.5 & z < 0.5"},
    };
    int rc = 0;
    for (const Step& s : steps) {
        double ns = bench_ns_per_obs(s.handler, s.line, n);
        if (ns < 0) rc = 1;
        std::printf("%-32s %8.2f ns per observation\n", s.line, ns);
    }
    return rc;
}
