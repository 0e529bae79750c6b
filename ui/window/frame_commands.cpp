// The frame's commands by id: menu items, toolbar buttons and keys. What
// changes the data or runs a file is typed as a command line; what
// concerns only the windows is done at once.
#include "engine/front_end.h"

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
#include "ui/common/menu_ids.h"
#include "ui/common/menu_model.h"
#include "ui/common/table_copy.h"
#include "ui/common/pump.h"
#include "ui/common/type_ahead_ring.h"
#include "ui/common/viewer_cmd.h"
#include "ui/window/about_box.h"
#include "ui/window/doedit_window.h"
#include "ui/window/editor_window.h"
#include "ui/window/focus_return.h"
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

QMdiSubWindow* child_of(QWidget* widget) {
    return widget ? qobject_cast<QMdiSubWindow*>(widget->parentWidget()) : nullptr;
}

// The Command window to the top with the keyboard (Ctrl+4), made again
// when the layout had hidden it. While the data editor or a user dialog
// owns input the Command window stays hidden and the owner keeps the
// keyboard.
void focus_command() {
    if (g_input_owner != INPUT_NONE) {
        win_focus_return();
        return;
    }
    win_text_windows_create();
    if (!g_command_line) return;
    if (QMdiSubWindow* sub = child_of(g_command_line)) {
        sub->show();
        sub->raise();
    }
    win_focus_return();
}

bool results_selection() {
    if (!g_ovframe || !g_results_window) return false;
    QMdiSubWindow* active = win_active_child();
    return active && active->widget() == g_results_window && g_results_window->has_selection();
}

bool graph_active() {
    if (!g_ovframe || !g_graph_view) return false;
    QMdiSubWindow* active = win_active_child();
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
    win_results_raise();
}

// The Print button: the graph when the Graph window shows one and no log
// is open or the Graph window was raised after the Log window, else the
// open log.
void print_button() {
    const bool log_open = g_chan[CHAN_LOG].fd > 0;
    if (win_gph_shown() && (!log_open || win_gph_print_target())) win_frame_command(MENU_CMD_PRINT_GRAPH);
    else if (log_open) win_frame_command(MENU_CMD_PRINT_LOG);
}

// Load Windowing Preferences, offered once preferences were saved.
void windowing_load() {
    char prefsave[10];
    win_pref_read("Overall", "Prefsave", "no", prefsave, sizeof prefsave);
    if (std::strcmp(prefsave, "yes") != 0) return;
    net_proxy_reload();
    win_general_prefs_load();
    win_layout_reload();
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
    if (id >= MENU_CMD_SCHEME_LOAD && id <= MENU_CMD_SCHEME_LOAD + MENU_SCHEMES) {
        win_gscheme_load(id);
        return;
    }
    if (id > MENU_CMD_SCHEME_SAVE && id <= MENU_CMD_SCHEME_SAVE + MENU_SCHEMES) {
        win_gscheme_save(id);
        return;
    }
    if (hlp_menu_command(id)) return;
    switch (id) {
    case MENU_CMD_EXIT:
        if (g_ovframe) g_ovframe->close();
        break;
    case MENU_CMD_DO:
        win_file_do();
        focus_command();
        break;
    case MENU_CMD_ABOUT: win_about_box(g_ovframe); break;
    case MENU_CMD_COPY: copy(); break;
    case MENU_CMD_COPY_TABLE:
        if (results_selection()) g_results_window->copy(true);
        break;
    case MENU_CMD_TABLE_COPY_OPTIONS: win_tabcopy_dialog(); break;
    case MENU_CMD_PRINT_LOG:
        if (g_chan[CHAN_LOG].fd > 0) win_log_print();
        break;
    case MENU_CMD_LOG:
    case MENU_CMD_LOG_FRONT: win_log_raise(); break;
    case MENU_CMD_LOG_BUTTON: win_log_menu(); break;
    // The Review and Variables windows come to the top, and the keyboard
    // goes back to where commands are typed.
    case MENU_CMD_REVIEW:
        win_review_raise();
        break;
    case MENU_CMD_VARIABLES:
        win_varwin_show(true);
        break;
    case MENU_CMD_PASTE: paste(); break;
    case MENU_CMD_RESULTS:
    case MENU_CMD_RESULTS_FRONT: raise_results(); break;
    case MENU_CMD_COMMAND: focus_command(); break;
    case MENU_CMD_SAVE_WINDOWING:
        if (frame_message_box(WIN_BOX_QUESTION, "Save current Orvex window settings?", nullptr, nullptr, nullptr) == 0)
            win_prefs_save_all();
        break;
    case MENU_CMD_LOAD_WINDOWING: windowing_load(); break;
    case MENU_CMD_DEFAULT_WINDOWING: windowing_default(); break;
    case MENU_CMD_OPEN:
        win_file_open();
        focus_command();
        break;
    case MENU_CMD_SAVE_AS:
        win_file_save_as();
        focus_command();
        break;
    case MENU_CMD_SAVE:
        win_file_save();
        focus_command();
        break;
    case MENU_CMD_SAVE_GRAPH:
        win_file_save_graph(g_graph_view && g_graph.ready);
        focus_command();
        break;
    case MENU_CMD_PRINT_GRAPH:
        if (win_gph_exists()) win_gph_print(nullptr);
        break;
    case MENU_CMD_PRINT: print_button(); break;
    case MENU_CMD_GRAPH:
    case MENU_CMD_GRAPH_FRONT:
        if (QMdiSubWindow* sub = child_of(g_graph_view)) {
            g_print_target = g_graph_view;
            win_raise_without_focus(sub);
        }
        break;
    case MENU_CMD_DIALOG_FRONT: win_ovdialog_raise(); break;
    case MENU_CMD_GRAPH_PREFS: win_gph_prefs_sheet(); break;
    case MENU_CMD_GRAPH_COPY_OPTIONS: win_gph_copyopt_dialog(); break;
    case MENU_CMD_GENERAL_PREFS: win_prefs_sheet(); break;
    case MENU_CMD_DOEDIT:
        if (g_doedit) doed_raise();
        else doed_open("", 1);
        break;
    // The Data Editor and Data Browser buttons bring the open editor to the
    // front, or type its command like a typed line: it is echoed and
    // recorded.
    case MENU_CMD_DATA_EDITOR:
    case MENU_CMD_DATA_BROWSER:
        if (g_editor_grid) win_editor_raise();
        else win_type_string(id == MENU_CMD_DATA_EDITOR ? "edit\r" : "browse\r");
        break;
    case MENU_CMD_VIEWER: hlp_open_viewer(true); break;
    case MENU_CMD_HELP_SEARCH:
        if (g_viewer_window) hlp_open_viewer(true);
        else hlp_command_dialog();
        break;
    case MENU_CMD_HELP_ADVICE: hlp_menu_advice(); break;
    case MENU_CMD_CLEAR_MORE: g_ring.end_wait = true; break;
    case MENU_CMD_BREAK: pump_break_request(); break;
    case MENU_CMD_FILENAME:
        win_file_filename();
        focus_command();
        break;
    default: break;
    }
}

void win_cmdwin_insert(const char* text) {
    if (!g_command_line) {
        win_type_string(text);
        return;
    }
    g_command_line->insert(QString::fromUtf8(text));
    win_focus_return();
}
