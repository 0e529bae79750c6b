// Benchmark of the scatterplot matrix and of graph using: graph x1-x10,
// matrix over 100,000 observations, and graph using of four saved graphs of
// 1,000,000 points each, both with graphics on and saving(), each followed by
// its replay onto a 1600 x 1200 image. Times in milliseconds.
//
// Notes, on the shared 8-core build machine at a load average of about 40:
// graph using of the four saved graphs took 679 ms and its replay onto the
// image 2889 ms; graph x1-x10, matrix of 100,000 observations 1056 ms and
// its replay 4509 ms. R's best of three of png(width = 1600, height = 1200);
// pairs(d); dev.off() over the same kind of data (ten variables, 100,000
// observations) took 83923 ms at the same time.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bench/bench_util.h"
#include "engine/engine_cmds.h"
#include "graphics/display_list.h"
#include "graphics/graph.h"
#include "graphics/replay.h"
#ifdef ORVEX_HAVE_QT
#include "graphics/device/qt/offscreen_image.h"
#endif

namespace {

constexpr int SAVED_POINTS = 1000000;
constexpr int MATRIX_OBS = 100000;
// Ten variables of doubles, floats and smaller types, and the slot entry.
constexpr int64_t AREA_PER_OBS = 96;
constexpr int WIDTH = 1600, HEIGHT = 1200;

// Times a graph command of a do-file (best of three) and the replay of what
// it drew; false on failure.
bool time_graph(const std::string& dir, const char* what, const std::string& command) {
    long long bytes = 0;
    const double s = bench_graph_seconds(dir, command, &bytes);
    if (s < 0) {
        std::printf("%s: failed\n", what);
        return false;
    }
    std::printf("%s, graphics on, saving(): %.1f ms (%lld bytes)\n", what, s * 1000, bytes);
#ifdef ORVEX_HAVE_QT
    double best = -1;
    for (int r = 0; r < 3; ++r)
        gph_qt_with_image(WIDTH, HEIGHT, [&](GphDevice& dev) {
            const double t = bench_seconds([&] { gph_replay(&dev, 0, 0, WIDTH, HEIGHT, 0, 0); });
            if (best < 0 || t < best) best = t;
        });
    std::printf("  replay onto a %d x %d image: %.1f ms\n", WIDTH, HEIGHT, best * 1000);
#endif
    return true;
}

}  // namespace

int main() {
    if (!bench_data(SAVED_POINTS, AREA_PER_OBS)) return 1;
    gph_rec_init();
    g_set.graphics = 1;
    char dir[] = "/tmp/orvex-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string d = dir;
    // Data as users make them: mixed variables from generate, then sorted.
    int rc = bench_run_do(d + "/data.do",
                    "generate x1 = invnorm(uniform())\n"
                    "generate x2 = x1 + invnorm(uniform())\n"
                    "generate float x3 = uniform()\n"
                    "generate int x4 = int(uniform() * 400)\n"
                    "generate double x5 = x2 * 2 + x1\n"
                    "generate byte x6 = mod(_n, 100)\n"
                    "generate float x7 = invnorm(uniform())\n"
                    "generate long x8 = _n\n"
                    "generate x9 = exp(x7)\n"
                    "generate double x10 = x3 * 3\n"
                    "sort x4\n");
    // Four saved graphs of every point, each a twoway graph of other variables.
    std::string saves;
    for (int k = 1; k <= 4; ++k)
        saves += "graph x" + std::to_string(k + 1) + " x1, saving(\"" + d + "/g" + std::to_string(k) +
                 "\", replace)\n";
    if (rc == 0) rc = bench_run_do(d + "/saves.do", saves);
    if (rc) {
        std::printf("making the data and saved graphs: r(%d)\n", rc);
        return 1;
    }
    bool ok = time_graph(d, "graph using of four saved graphs of 1,000,000 points",
                         "graph using \"" + d + "/g1\" \"" + d + "/g2\" \"" + d + "/g3\" \"" + d +
                             "/g4\",");
    for (int k = 1; k <= 4; ++k) std::remove((d + "/g" + std::to_string(k) + ".gph").c_str());
    rc = bench_run_do(d + "/keep.do", "keep in 1/" + std::to_string(MATRIX_OBS) + "\n");
    ok = rc == 0 && time_graph(d, "graph x1-x10, matrix of 100,000 observations", "graph x1-x10, matrix") &&
         ok;
    rmdir(dir);
    gph_rec_exit();
    return ok ? 0 : 1;
}
