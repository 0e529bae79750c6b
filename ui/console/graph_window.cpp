// The Graph window of the console program: graphs are drawn into a window
// that no one sees.
#include <cstdio>

#include "graphics/device/null_device.h"
#include "graphics/graph.h"
#include "graphics/renderer.h"
#include "engine/front_end.h"

namespace {
NullDevice s_bitmap(640, 480);
// The unseen window exists from the first graph on.
int s_exists = 0;
}  // namespace

int win_gph_exists() { return s_exists; }

void win_gph_draw_begin() {
    s_exists = 1;
    g_graph.ready = 0;
    gph_dev_surface(&s_bitmap, 0, 0, s_bitmap.width(), s_bitmap.height());
}

void win_gph_draw_end() { g_graph.ready = 1; }

void win_gph_refresh() {}

void win_gph_tick() {}

void win_gph_bad_file() {
    std::fflush(stdout);
    std::fputs("Orvex GphDot\nThe gph file is invalid\n", stderr);
}

int win_gph_print_poll() { return 0; }
