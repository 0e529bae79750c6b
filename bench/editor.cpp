// Benchmark of the data editor of orvexw on 1,000,000 observations of 20
// variables made by a do-file (generate, then a sort): the edit command
// opening its window, End, Page Down, the Sort button on a column and a
// paste of 10,000 rows of 10 cells, each step until the grid has been
// painted again, on the offscreen platform. Milliseconds.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bench/bench_util.h"
#include "ui/window/editor_window_entry.h"

namespace {

constexpr int DEFAULT_OBS = 1000000;
constexpr int64_t AREA_PER_OBS = 160;
constexpr int PASTE_ROWS = 10000, PASTE_COLS = 10;

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (n < 1 || !bench_data(n, AREA_PER_OBS)) return 1;
    char dir[] = "/tmp/orvex-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    // Twenty mixed variables as users make them, then sorted.
    std::string gen;
    for (int k = 0; k < 5; ++k) {
        gen += "generate x" + std::to_string(k) + " = uniform()\n";
        gen += "generate int i" + std::to_string(k) + " = int(uniform() * 1000)\n";
        gen += "generate double d" + std::to_string(k) + " = invnorm(uniform())\n";
        gen += "generate str6 s" + std::to_string(k) + " = \"v\" + string(int(uniform() * 999))\n";
    }
    gen += "sort i0\n";
    if (bench_run_do(std::string(dir) + "/make.do", gen) != 0) return 1;
    rmdir(dir);

    std::string paste;
    for (int r = 0; r < PASTE_ROWS; ++r) {
        for (int c = 0; c < PASTE_COLS; ++c) {
            paste += std::to_string((r * 7 + c * 13) % 997) + "." + std::to_string(c);
            paste += c + 1 < PASTE_COLS ? '\t' : '\n';
        }
    }
    EditorStepTimes t;
    if (!win_editor_time_steps(paste.c_str(), &t)) return 1;
    std::printf("data editor on %d observations of 20 variables:\n", n);
    std::printf("  open (edit until the grid is painted): %.1f ms\n", t.open);
    std::printf("  End: %.1f ms\n", t.end);
    std::printf("  Page Down: %.1f ms\n", t.page_down);
    std::printf("  Sort by a column: %.1f ms\n", t.sort);
    std::printf("  paste of %d rows of %d cells: %.1f ms\n", PASTE_ROWS, PASTE_COLS, t.paste);
    return 0;
}
