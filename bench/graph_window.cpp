// Benchmark of the Graph window of orvexw: a do-file draws gph vpoint over
// 1,000,000 observations with graphics on, into the Graph window on the
// offscreen platform; then the window is resized (the display list replayed
// into a new 1800 x 1200 image), the graph copied to the clipboard (SVG and
// PNG of the metafile settings), and, for comparison, the graph exported
// as the PNG that gphprint, saving(g.png) makes: the whole graph on the
// metafile settings' 1800 x 1200, as large as the window's. Best of 3 (the
// replay and the export best of 5, taking turns), in milliseconds.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bench/bench_util.h"
#include "engine/engine_cmds.h"
#include "graphics/device/qt/render_qt.h"
#include "graphics/gph_prefs.h"
#include "graphics/gph_print.h"
#include "graphics/graph.h"
#include "ui/window/graph_window_entry.h"

namespace {

constexpr int DEFAULT_OBS = 1000000;
constexpr int64_t AREA_PER_OBS = 96;

void draw_picture(void*, GphDevice* dev, int) { gph_draw_picture(dev); }
bool discard(void*, const void*, std::size_t) { return true; }

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    win_gph_offscreen_frame(1800, 1400);
    if (n < 1 || !bench_data(n, AREA_PER_OBS)) return 1;
    gph_rec_init();
    g_set.graphics = 1;

    char dir[] = "/tmp/orvex-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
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
                 "sort g\n"
                 "capture program drop drawit\n"
                 "program define drawit\n"
                 "    gph open\n"
                 "    gph vpoint y x, size(100) symbol(4)\n"
                 "    gph close\n"
                 "end\n");
    std::fclose(f);
    if (bench_run_line(cmd_do, ("do " + dofile).c_str()) != 0) return 1;
    const std::string drawfile = std::string(dir) + "/draw.do";
    f = std::fopen(drawfile.c_str(), "w");
    if (!f) return 1;
    std::fprintf(f, "drawit\n");
    std::fclose(f);
    const std::string draw_line = "do " + drawfile;
    const double draw = bench_best_ms(3, [&] { bench_run_line(cmd_do, draw_line.c_str()); });
    const GraphPrefs& p = g_gph_prefs;
    const int w = p.x_res, h = p.y_res;
    if (!win_gph_resize(w, h)) return 1;
    std::printf("gph vpoint of %d observations drawn live into the Graph window: %.1f ms\n", n, draw);

    // The replay and the export take turns, so that both meet the same load
    // on a shared machine; the best of 5 of each, on the wall clock and in
    // processor time.
    auto resize = [&] {
        win_gph_resize(w - 1, h - 1);
        win_gph_resize(w, h);
    };
    auto png = [&] {
        GphRenderRequest req;
        req.format = GPH_RENDER_PNG;
        req.width = w;
        req.height = h;
        req.dpi = static_cast<int>(static_cast<long long>(p.x_res) * 2540 / p.x_ext);
        req.draw = draw_picture;
        req.sink = discard;
        gph_qt_render(&req);
    };
    double resize_ms = -1, resize_cpu = -1, png_ms = -1, png_cpu = -1;
    auto keep = [](double* best, double v) {
        if (*best < 0 || v < *best) *best = v;
    };
    for (int r = 0; r < 5; ++r) {
        double cpu = 0;
        keep(&resize_ms, bench_seconds([&] { cpu = bench_cpu_seconds(resize); }) * 1000 / 2);
        keep(&resize_cpu, cpu * 1000 / 2);
        keep(&png_ms, bench_seconds([&] { cpu = bench_cpu_seconds(png); }) * 1000);
        keep(&png_cpu, cpu * 1000);
    }
    std::printf("Graph window resized to %d x %d (replay into a new image): %.1f ms (processor %.1f ms)\n", w, h,
                resize_ms, resize_cpu);
    std::printf("PNG export of %d x %d: %.1f ms (processor %.1f ms); resize / export %.2f (processor %.2f)\n", w, h,
                png_ms, png_cpu, resize_ms / png_ms, resize_cpu / png_cpu);
    const double copy = bench_best_ms(3, [] { win_gph_copy(); });
    std::printf("Copy (SVG and PNG of 1800 x 1200): %.1f ms\n", copy);

    std::remove(dofile.c_str());
    std::remove(drawfile.c_str());
    rmdir(dir);
    gph_rec_exit();
    win_gph_offscreen_end();
    return 0;
}
