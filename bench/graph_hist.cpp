// Benchmark of histograms and box plots: graph x, bin(50) over 10,000,000
// observations, without and with by() of 400 groups, and graph x1-x6, box
// over 1,000,000 observations, each a do-file run with graphics off and
// saving(). Times in milliseconds, best of three.
//
// Notes, on the shared 8-core build machine at a load average of about 36:
// graph x1, bin(50) took 605 ms, with by(g) of 400 groups 1700 ms (each
// group counted twice: once for the common y range, once to draw), and
// graph x1-x6, box 4879 ms (a sort of each variable's column for its
// quartiles). numpy's histogram(x, bins=50) of 10,000,000 doubles, best of
// three, took 4079 ms at the same time.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "bench/bench_util.h"
#include "engine/engine_cmds.h"
#include "graphics/graph.h"

namespace {

constexpr int HIST_OBS = 10000000;
constexpr int BOX_OBS = 1000000;
// Ten variables of doubles, floats and smaller types, and the slot entry.
constexpr int64_t AREA_PER_OBS = 72;

bool time_graph(const std::string& dir, const char* what, const std::string& command) {
    long long bytes = 0;
    const double s = bench_graph_seconds(dir, command, &bytes);
    if (s < 0) {
        std::printf("%s: failed\n", what);
        return false;
    }
    std::printf("%s, graphics off, saving(): %.1f ms (%lld bytes)\n", what, s * 1000, bytes);
    return true;
}

}  // namespace

int main() {
    if (!bench_data(HIST_OBS, AREA_PER_OBS)) return 1;
    gph_rec_init();
    g_set.graphics = 0;
    char dir[] = "/tmp/orvex-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string d = dir;
    // Data as users make them: mixed variables from generate, sorted by the
    // group variable.
    int rc = bench_run_do(d + "/data.do",
                    "generate x1 = invnorm(uniform())\n"
                    "generate x2 = x1 + invnorm(uniform())\n"
                    "generate float x3 = uniform()\n"
                    "generate int g = int(uniform() * 400)\n"
                    "generate double x5 = x2 * 2 + x1\n"
                    "generate byte x6 = mod(_n, 100)\n"
                    "generate float x4 = invnorm(uniform())\n"
                    "generate long x8 = _n\n"
                    "generate x9 = exp(x4)\n"
                    "generate double x10 = x3 * 3\n"
                    "sort g\n");
    if (rc) {
        std::printf("making the data: r(%d)\n", rc);
        return 1;
    }
    bool ok = time_graph(d, "graph x1, bin(50) of 10,000,000 observations", "graph x1, bin(50)");
    ok = time_graph(d, "graph x1, bin(50) by(g) of 10,000,000 observations in 400 groups",
                    "graph x1, bin(50) by(g)") && ok;
    rc = bench_run_do(d + "/keep.do", "keep in 1/" + std::to_string(BOX_OBS) + "\n");
    ok = rc == 0 && time_graph(d, "graph x1-x6, box of 1,000,000 observations", "graph x1-x6, box") && ok;
    rmdir(dir);
    gph_rec_exit();
    return ok ? 0 : 1;
}
