// The engine's window operations served by the windows of orvexw.
#include "engine/front_end.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTextCursor>

#include <cstdio>
#include <cstring>

#include "engine/interp_state.h"
#include "engine/output.h"
#include "engine/run_facts.h"
#include "engine/settings.h"
#include "engine/prefs.h"
#include "graphics/gph_prefs_store.h"
#include "net/proxy.h"
#include "platform/platform.h"
#include "ui/common/file_types.h"
#include "ui/common/frame_rules.h"
#include "ui/common/general_prefs.h"
#include "ui/common/layout.h"
#include "ui/common/pump.h"
#include "ui/common/results_buffer.h"
#include "ui/common/results_view.h"
#include "ui/common/table_copy.h"
#include "ui/common/type_ahead_ring.h"
#include "ui/window/frame.h"
#include "ui/window/graph_window.h"
#include "ui/window/qt_canvas.h"
#include "ui/window/results_window.h"
#include "ui/window/text_windows.h"
#include "ui/window/window_layout.h"

// Connects the engine to the pump, the results buffer and view, the layout slots and the text
// windows. Some functions hand the call straight on, while others read or change shared globals
// such as g_frame, g_rbuf and g_rview. The frame, Command, Review and Results window pointers may
// be null, so each is tested before use, and state kept outside the widgets is still updated.
WinFrameState g_frame;
unsigned char win_busy_flag = 0;

void win_poll() { pump_poll(); }
void win_drain() { pump_drain(); }

int win_message_box(int kind, const char* l1, const char* l2, const char* l3, const char* l4) {
    return frame_message_box(kind, l1, l2, l3, l4);
}

void win_results_write(const char* text) {
    // The text takes whatever style g_out holds at the moment of the call, so a style change must
    // come before the write it is meant for.
    win_rbuf_append(text, g_out.style);
}

void win_terminal_style(int) {}

int win_ring_getc() {
    win_gph_wait_end();
    return pump_ring_getc();
}

int win_more_pause() { return rbuf_more_pause(); }

void win_more_reset() { win_more_reset_count(); }

int win_more_key() { return g_rbuf.more_key; }
void win_more_clear_key() { g_rbuf.more_key = 0; }
int win_more_page_lines() {
    // Two rows fewer than the view has, so 25 rows give 23; with 2 rows or fewer the answer stays
    // at 1, never zero or negative.
    return g_rview.rows > 2 ? g_rview.rows - 2 : 1;
}

int win_pause_stub() { return 1; }

void win_beep() {
    for (int i = 0; i < 10; ++i) QApplication::beep();
}

int win_alert_wait(const char* message) { return pump_alert_wait(message); }

void win_cmdwin_show() {
    win_text_windows_create();
    if (!g_command_line) return;
    g_command_line->reset_recall();
    // Once used, the Command window comes back before every prompt, even
    // where the layout hid it; not while the data editor or a user dialog
    // owns input, which hide it themselves.
    QMdiSubWindow* sub = win_layout_window(SLOT_COMMAND);
    // isVisibleTo asks about the subwindow's own hidden state, so a hidden or minimised frame does
    // not make it look hidden here.
    if (g_command_line->used() && g_input_owner == INPUT_NONE && sub && !sub->isVisibleTo(sub->parentWidget())) {
        // The slot is read first so that only its visible flag changes and its place and size are
        // written back as they were.
        const LayoutSlot slot = win_layout_get(SLOT_COMMAND);
        win_layout_set(SLOT_COMMAND, 1, slot.x, slot.y, slot.width, slot.height);
        sub->show();
    }
}

void win_install_break_signals() { pump_install_break_signal(); }

void win_prefs_save_all() {
    // While the frame is flagged as minimised nothing at all is written, so the earlier saved
    // preferences stay.
    if (g_frame.minimised) return;
    win_pref_write("Overall", "Prefsave", "yes");
    win_layout_capture();
    layout_save();
    win_general_prefs_save();
    win_fonts_save_all();
    gph_prefs_save(g_gph_prefs, GPH_PREFS_SECTION);
    win_rescolor_save("Results");
    win_tabcopy_save();
    net_proxy_save();
}

void win_file_associations(int force) { file_types_register(plat_exe_path(), force != 0); }

void win_close_viewer() {
    if (g_frame_hooks.viewer_close) g_frame_hooks.viewer_close();
}
void win_results_font_release() {}

void win_frame_show(int normal) {
    // Set before the null test, because win_prefs_save_all relies on this flag.
    g_frame.minimised = normal ? 0 : 1;
    if (!g_ovframe) return;
    if (normal) g_ovframe->showNormal();
    else g_ovframe->showMinimized();
}

void win_frame_title(const char* title) {
    std::snprintf(g_frame.title, sizeof g_frame.title, "%s", title);
    if (g_ovframe) g_ovframe->setWindowTitle(QString::fromUtf8(title));
}

int win_sleep_ms(int ms) { return pump_sleep_ms(ms); }

void win_review_add(const char* line) {
    if (!g_review_list) return;
    g_review_list->add_command(line);
    g_review_list->scrollToBottom();
}
void win_review_delete_first() {
    // takeItem gives ownership of the row to the caller, hence the delete.
    if (g_review_list && g_review_list->count() > 0) delete g_review_list->takeItem(0);
}

int win_results_linegap() { return g_rview.line_gap; }
void win_results_set_linegap(int pixels) {
    rview_set_linegap(pixels);
    // With no Results window to measure a font, fixed 10 by 10 metrics stand in.
    if (g_results_window) g_results_window->font_metrics();
    else rview_set_metrics(10, 10);
}

void win_status_bar_show(const char* text) {
    if (g_ovframe) g_ovframe->show_status(QString::fromUtf8(text));
}

bool win_input_waiting() {
    return win_ring_has_input() || g_input_owner != INPUT_NONE ||
           (g_command_line && g_command_line->pending() > 0);
}
