// The data editor's window driven step by step on the offscreen platform, timing each step.
#include "ui/window/editor_window_entry.h"

#include <QApplication>
#include <QClipboard>
#include <QTimer>

#include <chrono>
#include <memory>

#include "engine/interp.h"
#include "engine/interp_state.h"
#include "engine/run_facts.h"
#include "engine/tokenizer.h"
#include "data/dataset.h"
#include "ui/common/editor.h"
#include "ui/common/general_prefs.h"
#include "ui/ui_cmds.h"
#include "ui/window/editor_window.h"
#include "ui/window/frame.h"

namespace {

using Clock = std::chrono::steady_clock;
// Opens the editor through cmd_edit() in an offscreen frame and times a fixed series of steps in
// it. The steps sit in a queued callback, because cmd_edit() does not return while the window is
// open; closing the window at the end of the callback lets it return. Each time covers queued
// events and a full repaint.
double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

template <class F>
double step_ms(EditorGrid* g, F f) {
    // The queued events run first, so that a scheduled refresh is included; repaint() then paints
    // at once, where update() would leave it for later.
    const auto t0 = Clock::now();
    f();
    QCoreApplication::processEvents();
    g->viewport()->repaint();
    return ms_since(t0);
}

}  // namespace

bool win_editor_time_steps(const char* paste_text, EditorStepTimes* t) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to these, so they must outlive it.
    static int argc = 1;
    static char name[] = "bench_editor";
    static char* argv[] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    if (!QApplication::instance()) app = std::make_unique<QApplication>(argc, argv);
    OvFrame frame;
    g_ovframe = &frame;
    frame.resize(1280, 1000);
    frame.show();
    win_editor_install();
    // No automatic Preserve: it would write the whole dataset to a file.
    g_editor_prefs.preserve = false;
    g_batch = 0;
    QApplication::clipboard()->setText(QString::fromUtf8(paste_text));
    bool ran = false;
    const auto t0 = Clock::now();
    // Fires in the editor's own event loop, once cmd_edit() has built the window.
    QTimer::singleShot(0, [&] {
        EditorGrid* g = g_editor_grid;
        if (!g) return;
        g->parentWidget()->resize(1200, 900);
        g->relayout();
        g->viewport()->repaint();
        t->open = ms_since(t0);
        // Events of the window's first showing are not part of a step.
        QCoreApplication::processEvents();
        t->end = step_ms(g, [] { ed_key(EdKey::END); });
        t->page_down = step_ms(g, [] { ed_key(EdKey::PAGE_DOWN); });
        // Untimed: returns to the first column, which the sort then uses.
        ed_key(EdKey::HOME);
        t->sort = step_ms(g, [g] { g->run_button(ED_BTN_SORT); });
        ed_key(EdKey::HOME);
        t->paste = step_ms(g, [g] { g->paste(); });
        ran = true;
        g->parentWidget()->close();
    });
    std::snprintf(g_cmdbuf, sizeof g_cmdbuf, "%s", "");
    tok_set_input(g_cmdbuf);
    syn_reset();
    const int rc = cmd_edit(1);
    dat_set_nvar(g_committed_vars);
    // The frame is a local object, so the global pointer is cleared before it goes.
    g_ovframe = nullptr;
    return rc == 0 && ran;
}
