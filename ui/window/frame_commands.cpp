// The frame's commands by id: menu items, toolbar buttons and keys. What
// changes the data or runs a file is typed as a command line; what
// concerns only the windows is done at once.
#include "ui/window.h"

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <cstring>

#include "engine/output.h"
#include "engine/prefs.h"
#include "graphics/graph.h"
#include "graphics/gph_prefs_store.h"
#include "net/proxy.h"
#include "ui/common/file_actions.h"
#include "ui/common/frame_rules.h"
#include "ui/common/general_prefs.h"
#include "ui/common/layout.h"
#include "ui/common/menu_model.h"
#include "ui/common/table_copy.h"
#include "ui/common/pump.h"
#include "ui/common/type_ahead_ring.h"
#include "ui/common/viewer_cmd.h"
#include "ui/window/about_box.h"
#include "ui/window/doedit_window.h"
#include "ui/window/editor_window.h"
#include "ui/window/frame.h"
#include "ui/window/graph_prefs_sheet.h"
#include "ui/window/graph_window.h"
#include "ui/window/prefs_sheet.h"
#include "ui/window/log_window.h"
#include "ui/window/results_window.h"
#include "ui/window/var_list_window.h"
#include "ui/window/text_windows.h"
#include "ui/window/user_dialog_window.h"
#include "ui/window/viewer_window.h"
#include "ui/window/window_layout.h"

namespace {

void raise_child(QWidget* widget) {
    if (!widget || !g_ovframe) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(widget->parentWidget())) {
        sub->show();
        g_ovframe->desk()->setActiveSubWindow(sub);
    }
}

void focus_command() {
    win_text_windows_create();
    if (!g_command_line) return;
    raise_child(g_command_line);
    g_command_line->setFocus();
}

bool results_selection() {
    if (!g_ovframe || !g_results_window) return false;
    QMdiSubWindow* active = win_active_child();
    return active && active->widget() == g_results_window && g_results_window->has_selection();
}

bool graph_active() {
    if (!g_ovframe || !g_graph_view) return false;
    QMdiSubWindow* active = g_ovframe->desk()->activeSubWindow();
    return active && active->widget() == g_graph_view;
}

bool log_selection() {
    if (!g_ovframe || !g_log_window) return false;
    QMdiSubWindow* active = win_active_child();
    return active && active->widget() == g_log_window && g_log_window->has_selection();
}

void copy() {
    if (g_input_owner == INPUT_EDITOR && g_editor_grid) g_editor_grid->copy();
    else if (graph_active()) win_gph_copy();
    else if (log_selection()) g_log_window->copy();
    else if (results_selection()) g_results_window->copy(false);
    else if (g_input_owner == INPUT_NONE && g_command_line && g_command_line->hasSelectedText()) g_command_line->copy();
}

void paste() {
    if (g_input_owner == INPUT_EDITOR && g_editor_grid) g_editor_grid->paste();
    else if (g_input_owner == INPUT_NONE && g_command_line && !QApplication::clipboard()->text().isEmpty())
        g_command_line->paste_first_line();
}

void raise_results() {
    win_text_windows_create();
    raise_child(g_results_window);
    win_results_raise();
}

// The Print button: the graph when the Graph window shows one and no log
// is open or the Graph window was raised after the Log window, else the
// open log.
void print_button() {
    const bool log_open = g_chan[CHAN_LOG].fd > 0;
    if (win_gph_shown() && (!log_open || win_gph_print_target())) win_frame_command(8);
    else if (log_open) win_frame_command(9);
}

// Load Windowing Preferences, offered once preferences were saved.
void windowing_load() {
    char prefsave[10];
    win_pref_read("Overall", "Prefsave", "no", prefsave, sizeof prefsave);
    if (std::strcmp(prefsave, "yes") != 0) return;
    net_proxy_reload();
    win_editor_prefs_load();
    layout_load();
    win_layout_follow();
    win_fonts_load_all();
    gph_prefs_load(&g_gph_prefs, GPH_PREFS_SECTION);
    win_rescolor_load("Results");
    win_tabcopy_load();
    raise_results();
}

// Default Windowing: places, fonts, graph preferences and Results colours.
void windowing_default() {
    win_layout_apply_defaults();
    win_fonts_default_all();
    gph_prefs_default(&g_gph_prefs);
    win_rescolor_defaults();
    raise_results();
}

}  // namespace

void win_frame_command(int id) {
    if (id >= MENU_USER_ID_BASE) {
        win_menu_choose(id);
        return;
    }
    if (id >= 50 && id <= 58) {
        win_gscheme_load(id);
        return;
    }
    if (id >= 61 && id <= 68) {
        win_gscheme_save(id);
        return;
    }
    if (hlp_menu_command(id)) return;
    switch (id) {
    case 1:
        if (g_ovframe) g_ovframe->close();
        break;
    case 2:
        win_file_do();
        focus_command();
        break;
    case 4: win_about_box(g_ovframe); break;
    case 6: copy(); break;
    case 131:
        if (results_selection()) g_results_window->copy(true);
        break;
    case 133: win_tabcopy_dialog(); break;
    case 9:
        if (g_chan[CHAN_LOG].fd > 0) win_log_print();
        break;
    case 13:
    case 80: win_log_raise(); break;
    case 79: win_log_menu(); break;
    case 15: win_review_raise(); break;
    case 16: win_varwin_show(true); break;
    case 7: paste(); break;
    case 11:
    case 82: raise_results(); break;
    case 14: focus_command(); break;
    case 17:
        if (frame_message_box(WIN_BOX_QUESTION, "Save current Orvex window settings?", nullptr, nullptr, nullptr) == 0)
            win_prefs_save_all();
        break;
    case 18: windowing_load(); break;
    case 19: windowing_default(); break;
    case 20:
        win_file_open();
        focus_command();
        break;
    case 21:
        win_file_save_as();
        focus_command();
        break;
    case 46:
        win_file_save();
        focus_command();
        break;
    case 47:
        win_file_save_graph(g_graph_view && g_graph.ready);
        focus_command();
        break;
    case 8:
        if (win_gph_exists()) win_gph_print(nullptr);
        break;
    case 10: print_button(); break;
    case 12:
    case 83: raise_child(g_graph_view); break;
    case 81: win_ovdialog_raise(); break;
    case 40: win_gph_prefs_sheet(); break;
    case 49: win_gph_copyopt_dialog(); break;
    case 72: win_prefs_sheet(); break;
    case 85:
        if (g_doedit) doed_raise();
        else doed_open("", 1);
        break;
    // The Data Editor and Data Browser buttons open the editor as its
    // commands do, or bring the open one to the front.
    case 86:
    case 87:
        if (g_editor_grid) win_editor_raise();
        else win_type_menu_command(id == 86 ? "edit" : "browse");
        break;
    case 23: hlp_open_viewer(true); break;
    case 48:
        if (g_viewer_window) hlp_open_viewer(true);
        else hlp_command_dialog();
        break;
    case 59: hlp_menu_advice(); break;
    case 88: g_ring.end_wait = true; break;
    case 89: pump_break_request(); break;
    case 130:
        win_file_filename();
        focus_command();
        break;
    default: break;
    }
}

void win_cmdwin_insert(const char* text) {
    if (g_command_line) g_command_line->insert(QString::fromUtf8(text));
}
