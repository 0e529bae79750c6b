// The frame's menu bar, built in code from the menu table: the built-in
// bar or a user's, relabelled and greyed as each popup opens, and the
// popups that programs track.
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <map>

#include "data/dataset.h"
#include "engine/macros.h"
#include "engine/output.h"
#include "engine/prefs.h"
#include "graphics/gph_prefs_store.h"
#include "graphics/graph.h"
#include "ui/common/menu_ids.h"
#include "ui/common/menu_model.h"
#include "ui/common/pump.h"
#include "engine/front_end.h"
#include "ui/common/editor.h"
#include "ui/window/focus_return.h"
#include "ui/window/frame.h"
#include "ui/window/graph_window.h"
#include "ui/window/log_window.h"
#include "ui/window/results_window.h"
#include "ui/window/text_windows.h"

namespace {

// The Qt menus shown for the table's menus, rebuilt after a change.
std::map<QMenu*, int> g_shown;
bool g_rebuild_posted = false;
bool g_in_state = false;   // a popup is being relabelled: nothing to rebuild
QPointer<OvFrame> g_bar_frame;   // the frame whose bar is shown

// The frame commands this program serves; other built-in items stay grey
// until their windows come.
constexpr int READY_IDS[] = {
    MENU_CMD_EXIT, MENU_CMD_DO, MENU_CMD_ABOUT, MENU_CMD_COPY, MENU_CMD_PASTE, MENU_CMD_PRINT_GRAPH, MENU_CMD_RESULTS,
    MENU_CMD_GRAPH, MENU_CMD_COMMAND, MENU_CMD_SAVE_WINDOWING, MENU_CMD_LOAD_WINDOWING, MENU_CMD_DEFAULT_WINDOWING,
    MENU_CMD_OPEN, MENU_CMD_SAVE_AS, MENU_CMD_GRAPH_PREFS, MENU_CMD_SAVE, MENU_CMD_SAVE_GRAPH,
    MENU_CMD_GRAPH_COPY_OPTIONS, MENU_CMD_SCHEME_LOAD, MENU_CMD_SCHEME_LOAD + 1, MENU_CMD_SCHEME_LOAD + 2,
    MENU_CMD_SCHEME_LOAD + 3, MENU_CMD_SCHEME_LOAD + 4, MENU_CMD_SCHEME_LOAD + 5, MENU_CMD_SCHEME_LOAD + 6,
    MENU_CMD_SCHEME_LOAD + 7, MENU_CMD_SCHEME_LOAD + 8, MENU_CMD_SCHEME_SAVE + 1, MENU_CMD_SCHEME_SAVE + 2,
    MENU_CMD_SCHEME_SAVE + 3, MENU_CMD_SCHEME_SAVE + 4, MENU_CMD_SCHEME_SAVE + 5, MENU_CMD_SCHEME_SAVE + 6,
    MENU_CMD_SCHEME_SAVE + 7, MENU_CMD_SCHEME_SAVE + 8, MENU_CMD_GENERAL_PREFS, MENU_CMD_RESULTS_FRONT,
    MENU_CMD_DOEDIT, MENU_CMD_DATA_EDITOR, MENU_CMD_DATA_BROWSER, MENU_CMD_CLEAR_MORE, MENU_CMD_BREAK,
    MENU_CMD_FILENAME, MENU_CMD_VIEWER, MENU_CMD_HELP_SEARCH, MENU_CMD_HELP_ADVICE, MENU_CMD_HELP_CONTENTS,
    MENU_CMD_HELP_SEARCH_DIALOG, MENU_CMD_HELP_COMMAND, MENU_CMD_HELP_WHATS_NEW, MENU_CMD_HELP_UPDATES,
    MENU_CMD_HELP_USER_PROGRAMS, MENU_CMD_WEB_MAIN, MENU_CMD_WEB_SUPPORT, MENU_CMD_WEB_FAQ, MENU_CMD_HELP_NEWS,
    MENU_CMD_COPY_TABLE, MENU_CMD_TABLE_COPY_OPTIONS, MENU_CMD_PRINT_LOG, MENU_CMD_LOG, MENU_CMD_REVIEW,
    MENU_CMD_VARIABLES,
};

MenuContext current_context() {
    MenuContext c;
    c.input_owner = g_input_owner;
    c.editor_open = g_ed != nullptr;
    c.editor_subset = g_ed && g_ed->subset;
    c.log_open = g_chan[CHAN_LOG].fd > 0;
    char fn[MACRO_BUF];
    c.fn_empty = !*mac_get_bounded("S_FN", fn, sizeof fn);
    c.nobs = g_ds.nobs;
    c.clipboard_text = !QApplication::clipboard()->text().isEmpty();
    // The child the user last chose, not the one the toolkit shows active:
    // that is the Command window whenever it has the keyboard.
    QMdiSubWindow* active = g_ovframe ? win_active_child() : nullptr;
    QWidget* chosen = active ? active->widget() : nullptr;
    if (chosen && chosen == g_results_window) {
        c.active_child = CHILD_RESULTS;
        c.child_selection = g_results_window->has_selection();
    } else if (chosen && chosen == g_log_window) {
        c.active_child = CHILD_LOG;
        c.child_selection = g_log_window->has_selection();
    } else if (chosen && chosen == g_graph_view) {
        c.active_child = CHILD_GRAPH;
    }
    // While the data editor owns input it is the child that Copy serves.
    if (g_input_owner == INPUT_EDITOR && g_ed) {
        c.active_child = CHILD_EDITOR;
        c.child_selection = g_ed->sel.mode != ED_SEL_NONE;
    }
    c.cmdwin_selection = g_command_line && g_command_line->hasSelectedText();
    c.graph_window = g_graph_view != nullptr;
    c.graph_shown = c.graph_window && g_graph.ready;
    for (int n = 1; n <= GPH_SCHEMES; ++n) c.schemes[n - 1] = g_gph_scheme_names[n];
    char prefsave[10];
    win_pref_read("Overall", "Prefsave", "no", prefsave, sizeof prefsave);
    c.prefsave = std::string(prefsave) == "yes";
    return c;
}

// Gives each action of a shown menu its item's text, state and mark.
void sync_actions(QMenu* qmenu, int menu) {
    const std::vector<MenuItem>& items = menu_items(menu);
    const QList<QAction*> actions = qmenu->actions();
    for (qsizetype i = 0; i < actions.size() && i < static_cast<qsizetype>(items.size()); ++i) {
        const MenuItem& it = items[static_cast<size_t>(i)];
        QAction* a = actions[i];
        if (it.kind == MENU_ITEM_SEPARATOR) continue;
        a->setText(QString::fromUtf8(it.text.c_str()));
        a->setEnabled(menu_item_enabled(it));
        if (it.kind == MENU_ITEM_STRING) {
            a->setCheckable(it.checked);
            a->setChecked(it.checked);
        }
    }
}

void fill(QMenu* qmenu, int menu);

QAction* add_item(QWidget* owner, const MenuItem& it) {
    if (it.kind == MENU_ITEM_POPUP) {
        auto* sub = new QMenu(QString::fromUtf8(it.text.c_str()), owner);
        fill(sub, it.submenu);
        return sub->menuAction();
    }
    auto* a = new QAction(QString::fromUtf8(it.text.c_str()), owner);
    const int id = it.id;
    QObject::connect(a, &QAction::triggered, [id] {
        // The choice runs once the menu has closed.
        QTimer::singleShot(0, [id] { win_frame_command(id); });
    });
    return a;
}

void fill(QMenu* qmenu, int menu) {
    g_shown[qmenu] = menu;
    QObject::connect(qmenu, &QObject::destroyed, [qmenu] { g_shown.erase(qmenu); });
    for (const MenuItem& it : menu_items(menu)) {
        if (it.kind == MENU_ITEM_SEPARATOR) qmenu->addSeparator();
        else qmenu->addAction(add_item(qmenu, it));
    }
    sync_actions(qmenu, menu);
    QObject::connect(qmenu, &QMenu::aboutToShow, [qmenu] {
        auto found = g_shown.find(qmenu);
        if (found == g_shown.end()) return;
        g_in_state = true;
        win_frame_menu_state(found->second, current_context());
        g_in_state = false;
        sync_actions(qmenu, found->second);
    });
}

void rebuild_bar() {
    g_rebuild_posted = false;
    if (!g_bar_frame) return;
    QMenuBar* bar = g_bar_frame->menuBar();
    for (QAction* a : bar->actions()) {
        if (QMenu* m = a->menu()) m->deleteLater();
        else if (a->parent() == bar) a->deleteLater();
    }
    bar->clear();
    for (const MenuItem& it : menu_items(g_menus.bar)) {
        if (it.kind == MENU_ITEM_SEPARATOR) {
            bar->addSeparator();
            continue;
        }
        QAction* a = add_item(bar, it);
        a->setEnabled(menu_item_enabled(it));
        bar->addAction(a);
    }
}

void on_menus_changed() {
    if (g_in_state || g_rebuild_posted || !g_bar_frame) return;
    g_rebuild_posted = true;
    QTimer::singleShot(0, g_bar_frame, rebuild_bar);
}

}  // namespace

void win_menu_build(OvFrame* frame) {
    g_bar_frame = frame;
    g_rebuild_posted = false;
    for (int id : READY_IDS) menu_set_ready(id, true);
    win_menu_destroy_all();
    g_menu_changed_hook = on_menus_changed;
    win_menu_build();
    rebuild_bar();
}

void win_menu_track(int menu, int x, int y, int align) {
    if (!g_ovframe || !menu_alive(menu)) return;
    QMenu popup(g_ovframe);
    fill(&popup, menu);
    const QSize size = popup.sizeHint();
    if (align == MENU_ALIGN_CENTER) x -= size.width() / 2;
    else if (align == MENU_ALIGN_RIGHT) x -= size.width();
    // The Command window stays out of the way while the menu is shown (one
    // hidden already, as while a user dialog is up, stays hidden).
    const bool hide = g_command_line && g_command_line->parentWidget() && !g_command_line->parentWidget()->isHidden();
    if (hide) g_command_line->parentWidget()->hide();
    popup.exec(QPoint(x, y));
    pump_drain();
    if (hide && g_command_line) {
        g_command_line->parentWidget()->show();
        win_focus_return();
    }
}
