// Benchmark of twoway graphs: graph y x over 1,000,000 observations with
// graphics on and saving(), then its replay onto a 1600 x 1200 image; the
// same with by() of 400 groups. Times in milliseconds.
//
// Notes, on the shared 8-core build machine at a load average of about 29:
// graph y x took 95 ms and its replay onto the image 649 ms; with by() of
// 400 groups 110 ms and 370 ms. R's best of three of png(width = 1600,
// height = 1200); plot(x, y); dev.off() over 1,000,000 normal points (x
// and y = x + noise, as here) took 8492 ms at the same time.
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

constexpr int DEFAULT_OBS = 1000000;
// Ten variables of doubles, floats and smaller types, and the slot entry.
constexpr int64_t AREA_PER_OBS = 96;
constexpr int WIDTH = 1600, HEIGHT = 1200;

#ifdef ORVEX_HAVE_QT
// Replays the display list onto an image; with a name, the last image is
// written there as a PPM file to look at.
double replay_image(const char* ppm) {
    double best = -1;
    GphPixels pixels;
    for (int r = 0; r < 3; ++r) {
        pixels = gph_qt_with_image(WIDTH, HEIGHT, [&](GphDevice& dev) {
            const double s = bench_seconds([&] { gph_replay(&dev, 0, 0, WIDTH, HEIGHT, 0, 0); });
            if (best < 0 || s < best) best = s;
        });
    }
    if (ppm) {
        if (std::FILE* f = std::fopen(ppm, "wb")) {
            std::fprintf(f, "P6\n%d %d\n255\n", pixels.width, pixels.height);
            for (const GphRgb& c : pixels.rgb) {
                const unsigned char b[3] = {static_cast<unsigned char>(c.r),
                                            static_cast<unsigned char>(c.g),
                                            static_cast<unsigned char>(c.b)};
                std::fwrite(b, 1, 3, f);
            }
            std::fclose(f);
        }
    }
    return best;
}
#endif

// Times the graph command of a do-file and its replay; false on failure.
bool run(const std::string& dir, const char* what, const std::string& command, const char* ppm) {
    const std::string gph = dir + "/graph.gph";
    const std::string dofile = dir + "/graph.do";
    if (!bench_write_text(dofile, command + " saving(\"" + gph + "\", replace)\n")) return false;
    const std::string line = "do " + dofile;
    const double record = bench_best_seconds(cmd_do, line.c_str(), 3);
    const long long bytes = bench_file_bytes(gph);
    if (record < 0 || bytes <= 0) {
        std::printf("%s: failed\n", what);
        return false;
    }
    std::printf("%s, graphics on, saving(): %.1f ms (%lld bytes)\n", what, record * 1000, bytes);
#ifdef ORVEX_HAVE_QT
    std::printf("  replay onto a %d x %d image: %.1f ms\n", WIDTH, HEIGHT, replay_image(ppm) * 1000);
#else
    (void)ppm;
#endif
    std::remove(gph.c_str());
    std::remove(dofile.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    const char* ppm = argc > 2 ? argv[2] : nullptr;
    if (n < 1 || !bench_data(n, AREA_PER_OBS)) return 1;
    gph_rec_init();
    g_set.graphics = 1;
    char dir[] = "/tmp/orvex-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    // Data as users make them: mixed variables from generate, then sorted.
    const std::string data = std::string(dir) + "/data.do";
    if (!bench_write_text(data,
                    "generate x = invnorm(uniform())\n"
                    "generate y = x + invnorm(uniform())\n"
                    "generate float w = uniform()\n"
                    "generate int g = int(uniform() * 400)\n"
                    "generate double z = y * 2 + x\n"
                    "generate byte b = mod(_n, 100)\n"
                    "generate float u = invnorm(uniform())\n"
                    "generate long id = _n\n"
                    "generate str8 s = \"a\"\n"
                    "generate double v = w * 3\n"
                    "sort g\n"))
        return 1;
    if (int rc = bench_run_line(cmd_do, ("do " + data).c_str())) {
        std::printf("making the data: r(%d)\n", rc);
        return 1;
    }
    std::remove(data.c_str());
    const std::string label = "graph y x of " + std::to_string(n) + " observations";
    bool ok = run(dir, label.c_str(), "graph y x,", ppm);
    ok = run(dir, (label + " by() of 400 groups").c_str(), "graph y x, by(g)",
             ppm ? (std::string(ppm) + ".by.ppm").c_str() : nullptr) && ok;
    rmdir(dir);
    gph_rec_exit();
    return ok ? 0 : 1;
}
