// Benchmark of graph recording and replay: a do-file whose program draws
// gph vpoint over 1,000,000 observations with graphics on and saving(),
// then the replay of that display list onto a 1600 x 1200 image (with Qt)
// and onto the null device, in milliseconds.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bench/bench_util.h"
#include "engine/engine_cmds.h"
#include "engine/file_layer.h"
#include "graphics/device/null_device.h"
#include "graphics/display_list.h"
#include "graphics/graph.h"
#include "graphics/replay.h"
#ifdef ORVEX_HAVE_QT

#include "graphics/device/qt/offscreen_image.h"
#endif

namespace {

constexpr int DEFAULT_OBS = 1000000;
// Ten variables of doubles and floats, and the slot entry.
constexpr int64_t AREA_PER_OBS = 96;

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (n < 1 || !bench_data(n, AREA_PER_OBS)) return 1;
    // Recording is set up before the first graph is drawn and ended by gph_rec_exit only after the
    // last replay.
    gph_rec_init();
    g_set.graphics = 1;
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/orvex-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string gph = std::string(dir) + "/points.gph";
    const std::string dofile = std::string(dir) + "/points.do";
    std::FILE* f = std::fopen(dofile.c_str(), "w");
    if (!f) return 1;
    // Data as users make them: mixed variables from generate, then sorted.
    std::fprintf(f,
                 "generate y = 1 + int(uniform() * 23000)\n"
                 "generate x = 1 + int(uniform() * 31998)\n"
                 "generate float w = uniform()\n"
                 "generate int g = int(uniform() * 10)\n"
                 "generate double z = y * 2 + x\n"
                 "generate byte b = mod(_n, 100)\n"
                 "generate float u = invnorm(uniform())\n"
                 "generate long id = _n\n"
                 "generate str8 s = \"a\"\n"
                 "generate double v = w * 3\n"
                 "sort g\n");
    // Closing flushes the buffered text, so the do command below reads a complete file.
    std::fclose(f);
    int rc = bench_run_line(cmd_do, ("do " + dofile).c_str());
    if (rc) {
        std::printf("making the data: r(%d)\n", rc);
        return 1;
    }
    // Mode "w" empties the file, so the same path now holds only the drawing program and the data
    // is not generated again in the timed runs.
    f = std::fopen(dofile.c_str(), "w");
    if (!f) return 1;
    // The file is run three times. "capture program drop" clears the definition left by the run
    // before and is harmless on the first, and "replace" lets the saved graph be overwritten.
    std::fprintf(f,
                 "capture program drop drawit\n"
                 "program define drawit\n"
                 "    gph open, saving(\"%s\", replace)\n"
                 "    gph vpoint y x, size(100) symbol(4)\n"
                 "    gph close\n"
                 "end\n"
                 "drawit\n",
                 gph.c_str());
    std::fclose(f);
    const std::string line = "do " + dofile;
    const double record = bench_best_seconds(cmd_do, line.c_str(), 3);
    if (record < 0) return 1;
    char probe[PATH_BUF];
    std::snprintf(probe, sizeof probe, "%s", gph.c_str());
    const int fd = file_open(probe, FOPEN_QUIET);
    // A graph file that cannot be opened gives -1, which fails the size test at the end.
    const long long bytes = fd >= 0 ? file_size(fd) : -1;
    if (fd >= 0) file_close(fd);
    std::printf("gph vpoint of %d observations, graphics on, saving(): %.1f ms (%lld bytes)\n", n,
                record * 1000, bytes);

    NullDevice null_dev(1600, 1200);
    // -1 marks that no run has been timed yet, so the first time is taken whatever it is.
    double best = -1;
    for (int r = 0; r < 3; ++r) {
        const double s = bench_seconds([&] { gph_replay(&null_dev, 0, 0, 1600, 1200, 0, 0); });
        if (best < 0 || s < best) best = s;
    }
    std::printf("replay onto the null device: %.1f ms\n", best * 1000);
#ifdef ORVEX_HAVE_QT
    // Without this reset a faster null device time would remain as the best for the image.
    best = -1;
    for (int r = 0; r < 3; ++r) {
        gph_qt_with_image(1600, 1200, [&](GphDevice& qdev) {
            // The clock runs only inside the callback, so setting up the image is not counted.
            const double s = bench_seconds([&] { gph_replay(&qdev, 0, 0, 1600, 1200, 0, 0); });
            if (best < 0 || s < best) best = s;
        });
    }
    std::printf("replay onto a 1600 x 1200 image: %.1f ms\n", best * 1000);
#endif
    // rmdir removes only an empty directory, so both files go first.
    std::remove(gph.c_str());
    std::remove(dofile.c_str());
    rmdir(dir);
    gph_rec_exit();
    // The exit code also checks the saved file's size: 17 bytes plus 7 per observation, or
    // 7,000,017 for 1,000,000. The LL suffix keeps the product in 64 bits, since 7 * n would
    // overflow an int above about 306 million.
    return bytes == 9 + 5 + 2 + 1 + 7LL * n ? 0 : 1;
}
