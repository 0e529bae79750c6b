// Benchmark of the data editor of orvexw on 1,000,000 observations of 20
// variables made by a do-file (generate, then a sort): the edit command
// opening its window, End, Page Down, the Sort button on a column and a
// paste of 10,000 rows of 10 cells, each step until the grid has been
// painted again, on the offscreen platform. Milliseconds.
#include <QApplication>
#include <QClipboard>
#include <QMdiSubWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "bench/bench_util.h"
#include "engine/run_facts.h"
#include "ui/common/editor.h"
#include "ui/common/general_prefs.h"
#include "ui/common/pump.h"
#include "ui/ui_cmds.h"
#include "ui/window/editor_window.h"
#include "ui/window/frame.h"

namespace {

constexpr int DEFAULT_OBS = 1000000;
constexpr int64_t AREA_PER_OBS = 160;
constexpr int PASTE_ROWS = 10000, PASTE_COLS = 10;

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// One step on the open grid, timed until the grid has been painted.
template <class F>
double step_ms(EditorGrid* g, F f) {
    const auto t0 = Clock::now();
    f();
    QCoreApplication::processEvents();
    g->viewport()->repaint();
    return ms_since(t0);
}

int edit_handler(int) { return cmd_edit(1); }

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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

    OvFrame frame;
    g_ovframe = &frame;
    frame.resize(1280, 1000);
    frame.show();
    win_editor_install();
    // No automatic Preserve: it would write the whole dataset to a file.
    g_editor_prefs.preserve = false;
    g_batch = 0;

    std::string paste;
    for (int r = 0; r < PASTE_ROWS; ++r) {
        for (int c = 0; c < PASTE_COLS; ++c) {
            paste += std::to_string((r * 7 + c * 13) % 997) + "." + std::to_string(c);
            paste += c + 1 < PASTE_COLS ? '\t' : '\n';
        }
    }
    QApplication::clipboard()->setText(QString::fromStdString(paste));

    double open = 0, end = 0, pgdn = 0, sort = 0, pasted = 0;
    const auto t0 = Clock::now();
    QTimer::singleShot(0, [&] {
        EditorGrid* g = g_editor_grid;
        if (!g) return;
        g->parentWidget()->resize(1200, 900);
        g->relayout();
        g->viewport()->repaint();
        open = ms_since(t0);
        // Events of the window's first showing are not part of a step.
        QCoreApplication::processEvents();
        end = step_ms(g, [] { ed_key(EdKey::END); });
        pgdn = step_ms(g, [] { ed_key(EdKey::PAGE_DOWN); });
        ed_key(EdKey::HOME);   // x0, a column of random numbers
        sort = step_ms(g, [g] { g->run_button(ED_BTN_SORT); });
        ed_key(EdKey::HOME);
        pasted = step_ms(g, [g] { g->paste(); });
        g->parentWidget()->close();
    });
    if (bench_run_line(edit_handler, "edit") != 0) return 1;
    std::printf("data editor on %d observations of 20 variables:\n", n);
    std::printf("  open (edit until the grid is painted): %.1f ms\n", open);
    std::printf("  End: %.1f ms\n", end);
    std::printf("  Page Down: %.1f ms\n", pgdn);
    std::printf("  Sort by a column: %.1f ms\n", sort);
    std::printf("  paste of %d rows of %d cells: %.1f ms\n", PASTE_ROWS, PASTE_COLS, pasted);
    g_ovframe = nullptr;
    return 0;
}
