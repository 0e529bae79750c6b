// The frame's menus without a toolkit: menus and items, the built-in bar,
// the greying of popups and the choice of a user item.
#include "ui/common/menu_model.h"

#include <cstring>

#include "engine/macros.h"
#include "engine/name_rules.h"
#include "ui/common/general_prefs.h"
#include "ui/common/menu_ids.h"
#include "ui/common/type_ahead_ring.h"
#include "engine/front_end.h"

// Holds the menus as lists of items in numbered slots, with a table beside them that names menus
// and gives user items their ids and actions. win_menu_build must fill the table before
// menu_builtin can answer, since the built-in bar and popups are found by their position in it.
// Before a popup is shown, win_frame_menu_state greys and relabels its items from a MenuContext; a
// chosen user item reaches win_menu_choose, which runs, toggles or types its action. Changes to
// the lists raise g_menus.generation and call the hook, so whoever shows the menus can tell that a
// copy is stale.
MenuTable g_menus;
void (*g_menu_changed_hook)() = nullptr;

namespace {

// A slot outlives its menu: live tells a menu that is merely empty from a slot free for reuse.
struct MenuNode {
    bool live = false;
    std::vector<MenuItem> items;
};
// Handles are positions in this list plus one; a destroyed menu's slot is
// reused by the next menu made.
std::vector<MenuNode> g_nodes;
// Indexed by built-in command id. All start false, so a built-in item stays disabled until
// menu_set_ready is called for its id, whatever its grey flag says.
bool g_ready[MENU_USER_ID_BASE] = {};

// Handle 1 is slot 0, and 0 means no menu. Out-of-range handles and destroyed menus give null,
// which the callers treat as nothing to do. The pointer is good only until menu_create grows
// g_nodes, so keep the handle, not the pointer, across a create.
MenuNode* node(int menu) {
    if (menu <= 0 || menu > static_cast<int>(g_nodes.size())) return nullptr;
    MenuNode* n = &g_nodes[static_cast<size_t>(menu - 1)];
    return n->live ? n : nullptr;
}

// menu_set_text and menu_set_grey do not come through here; code that uses them calls this once
// after its batch, as win_frame_menu_state does.
void changed() {
    ++g_menus.generation;
    if (g_menu_changed_hook) g_menu_changed_hook();
}

// A built-in item: greyed when built, or when its window is not served yet.
void item(int menu, int id, const char* text, bool grey = false) {
    menu_append_string(menu, id, text, grey);
}

// The number of items here, separators and popups included, must match this menu's entry in
// BUILTIN_ITEMS in menu_cmd.cpp (11 for File). The clear command cuts the menu back to that
// length, so an item added here without raising it would be cut off with the users' own. The same
// holds for the other four builders.
int build_file() {
    int m = menu_create();
    item(m, MENU_CMD_OPEN, "&Open...\tCtrl+O");
    item(m, MENU_CMD_SAVE, "&Save\tCtrl+S");
    item(m, MENU_CMD_SAVE_AS, "Save &As...\tShift+Ctrl+S");
    item(m, MENU_CMD_DO, "&Do...");
    item(m, MENU_CMD_FILENAME, "&Filename...");
    menu_append_separator(m);
    item(m, MENU_CMD_SAVE_GRAPH, "Save &Graph");
    item(m, MENU_CMD_PRINT_GRAPH, "&Print Graph");
    item(m, MENU_CMD_PRINT_LOG, "Print &Log");
    menu_append_separator(m);
    item(m, MENU_CMD_EXIT, "E&xit");
    return m;
}

int build_edit() {
    int m = menu_create();
    // Copy, Copy Table and Paste start grey because they depend on a selection or the clipboard;
    // state_edit decides them later.
    item(m, MENU_CMD_COPY, "&Copy\tCtrl+C", true);
    item(m, MENU_CMD_COPY_TABLE, "&Copy Table\tShift+Ctrl+C", true);
    item(m, MENU_CMD_PASTE, "&Paste\tCtrl+V", true);
    item(m, MENU_CMD_GRAPH_COPY_OPTIONS, "Graph Copy &Options...");
    item(m, MENU_CMD_TABLE_COPY_OPTIONS, "&Table Copy Options...");
    return m;
}

int build_prefs() {
    int m = menu_create();
    item(m, MENU_CMD_GENERAL_PREFS, "G&eneral Preferences");
    menu_append_separator(m);
    item(m, MENU_CMD_GRAPH_PREFS, "&Graph Preferences");
    int load = menu_create();
    item(load, MENU_CMD_SCHEME_LOAD, "Default");
    // "<Empty>" is more than a label: state_schemes compares scheme names with this exact text to
    // decide what is greyed.
    for (int k = 1; k <= MENU_SCHEMES; ++k) item(load, MENU_CMD_SCHEME_LOAD + k, "<Empty>");
    int save = menu_create();
    for (int k = 1; k <= MENU_SCHEMES; ++k) item(save, MENU_CMD_SCHEME_SAVE + k, "<Empty>");
    menu_append_popup(m, load, "Load Graph Preferences");
    menu_append_popup(m, save, "Save Graph Preferences");
    menu_append_separator(m);
    item(m, MENU_CMD_DEFAULT_WINDOWING, "&Default Windowing");
    item(m, MENU_CMD_LOAD_WINDOWING, "&Load Windowing Preferences");
    item(m, MENU_CMD_SAVE_WINDOWING, "&Save Windowing Preferences");
    // The two submenus get no table entry, so their handles are kept here for win_frame_menu_state
    // to recognise them.
    g_menus.scheme_load = load;
    g_menus.scheme_save = save;
    return m;
}

int build_window() {
    int m = menu_create();
    item(m, MENU_CMD_RESULTS, "&Results\tCtrl+1");
    item(m, MENU_CMD_GRAPH, "&Graph\tCtrl+2", true);
    item(m, MENU_CMD_LOG, "&Log\tCtrl+3", true);
    item(m, MENU_CMD_COMMAND, "&Command\tCtrl+4");
    item(m, MENU_CMD_REVIEW, "R&eview\tCtrl+5");
    item(m, MENU_CMD_VARIABLES, "&Variables\tCtrl+6");
    item(m, MENU_CMD_HELP_SEARCH, "&Help/Search\tCtrl+7");
    item(m, MENU_CMD_DATA_EDITOR, "Data &Editor\tCtrl+8");
    item(m, MENU_CMD_DOEDIT, "&Do-file Editor\tCtrl+9");
    return m;
}

int build_help() {
    int m = menu_create();
    item(m, MENU_CMD_HELP_CONTENTS, "&Contents");
    item(m, MENU_CMD_HELP_SEARCH_DIALOG, "&Search...");
    item(m, MENU_CMD_HELP_COMMAND, "Orvex C&ommand...");
    item(m, MENU_CMD_HELP_WHATS_NEW, "What's &New?");
    menu_append_separator(m);
    item(m, MENU_CMD_HELP_NEWS, "N&ews");
    item(m, MENU_CMD_HELP_UPDATES, "Official &Updates");
    item(m, MENU_CMD_HELP_USER_PROGRAMS, "KJR and User-written &Programs");
    int web = menu_create();
    item(web, MENU_CMD_WEB_MAIN, "&Main Web Site");
    item(web, MENU_CMD_WEB_SUPPORT, "User &Support");
    item(web, MENU_CMD_WEB_FAQ, "&Frequently Asked Questions");
    menu_append_popup(m, web, "Orvex &Web Site");
    menu_append_separator(m);
    item(m, MENU_CMD_ABOUT, "&About Orvex");
    return m;
}

// The bar's own text of a popup; "&sFile" and "&sHelp" keep an "s" in their
// names only to differ from users' "File" and "Help".
struct BuiltinPopup {
    const char* name;
    const char* text;
    int (*build)();
};
// The order matters: win_menu_build gives these the table positions right after the bar, and
// menu_builtin looks them up by the MENU_FILE to MENU_HELP positions.
const BuiltinPopup k_popups[] = {
    {"&sFile", "&File", build_file},      {"&Edit", "&Edit", build_edit},
    {"&Prefs", "&Prefs", build_prefs},    {"&Window", "&Window", build_window},
    {"&sHelp", "&Help", build_help},
};

void grey_unless(int menu, int id, bool enable) { menu_set_grey(menu, id, !enable); }

// The sweep over the whole menu comes first so that items users added also follow the input owner;
// the lines after it then set the built-in items. Save Graph and the two Print items depend on
// their windows or the log alone, so they can be enabled even while input is owned elsewhere.
void state_file(int m, const MenuContext& c) {
    const bool free = c.input_owner == 0;
    win_menu_enable_items(m, free);
    grey_unless(m, MENU_CMD_SAVE_GRAPH, c.graph_window && c.graph_shown);
    grey_unless(m, MENU_CMD_PRINT_GRAPH, c.graph_window && c.graph_shown);
    grey_unless(m, MENU_CMD_PRINT_LOG, c.log_open);
    for (int id : {MENU_CMD_OPEN, MENU_CMD_FILENAME, MENU_CMD_DO, MENU_CMD_EXIT}) grey_unless(m, id, free);
    grey_unless(m, MENU_CMD_SAVE, !c.fn_empty && free);
    grey_unless(m, MENU_CMD_SAVE_AS, c.nobs > 0 && free);
}

void state_edit(int m, const MenuContext& c) {
    const bool paste_owner = c.input_owner == 0 || (c.input_owner == 1 && !c.editor_subset);
    grey_unless(m, MENU_CMD_PASTE, c.clipboard_text && paste_owner);
    // One label drives both text and grey: while it stays null, Copy goes back to its plain text
    // and is greyed. The graph needs no selection to be copied, and Copy Table is enabled only for
    // a selection in Results.
    const char* label = nullptr;
    bool table = false;
    if (c.active_child == CHILD_RESULTS && c.child_selection) {
        label = "&Copy Text\tCtrl+C";
        table = true;
    } else if (c.active_child == CHILD_LOG && c.child_selection) {
        label = "&Copy Text\tCtrl+C";
    } else if (c.active_child == CHILD_EDITOR && c.child_selection) {
        label = "&Copy Editor Data\tCtrl+C";
    } else if (c.active_child == CHILD_GRAPH) {
        label = "&Copy Graph\tCtrl+C";
    } else if (c.input_owner == 0 && c.cmdwin_selection) {
        label = "&Copy Text\tCtrl+C";
    }
    menu_set_text(m, MENU_CMD_COPY, label ? label : "&Copy\tCtrl+C");
    grey_unless(m, MENU_CMD_COPY, label != nullptr);
    grey_unless(m, MENU_CMD_COPY_TABLE, table);
}

void state_prefs(int m, const MenuContext& c) { grey_unless(m, MENU_CMD_LOAD_WINDOWING, c.prefsave); }

void state_window(int m, const MenuContext& c) {
    grey_unless(m, MENU_CMD_LOG, c.log_open);
    grey_unless(m, MENU_CMD_GRAPH, c.graph_window);
    grey_unless(m, MENU_CMD_COMMAND, c.input_owner == 0);
    // The item is enabled only while the editor is open and owns the input; browse mode changes
    // just its text.
    const bool editor = c.editor_open && c.input_owner == 1;
    menu_set_text(m, MENU_CMD_DATA_EDITOR, editor && c.editor_browse ? "Data &Browser\tCtrl+8" : "Data &Editor\tCtrl+8");
    grey_unless(m, MENU_CMD_DATA_EDITOR, editor);
}

void state_schemes(int m, const MenuContext& c, bool load) {
    for (int k = 1; k <= MENU_SCHEMES; ++k) {
        const int id = (load ? MENU_CMD_SCHEME_LOAD : MENU_CMD_SCHEME_SAVE) + k;
        const std::string& name = c.schemes[k - 1];
        menu_set_text(m, id, name.c_str());
        // Saving goes in order: scheme k + 1 only once scheme k is in use.
        if (load) grey_unless(m, id, name != "<Empty>");
        else grey_unless(m, id, k == 1 || c.schemes[k - 2] != "<Empty>");
    }
}

// The first popup of the attached bar.
int first_popup_of_bar() {
    for (const MenuItem& it : menu_items(g_menus.bar))
        if (it.kind == MENU_ITEM_POPUP) return it.submenu;
    return 0;
}

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

// The globals that menu items set: a name a user could give a global.
bool global_name_ok(const std::string& name) {
    return !name.empty() && name[0] != '_' && var_name_valid(name.c_str());
}

// The XEQ actions of user items.
void menu_xeq(const std::string& action) {
    const std::string what = action.size() > 4 ? action.substr(4) : "";
    if (what.compare(0, 8, "macsave ") == 0) {
        std::string rest = what.substr(8);
        size_t blank = rest.find(' ');
        // With no blank after the name, find gives npos, so the name is all of the rest and the
        // text is empty; the global is then set to an empty text.
        std::string name = rest.substr(0, blank);
        std::string text = blank == std::string::npos ? "" : trimmed(rest.substr(blank + 1));
        if (!text.empty() && text[0] == '"') {
            // An opening quote without a closing one drops the whole action, leaving the global as
            // it was.
            if (text.size() < 2 || text.back() != '"') return;
            text = text.substr(1, text.size() - 2);
        }
        constexpr size_t MACSAVE_MAX = 5399;
        if (text.size() > MACSAVE_MAX) text.resize(MACSAVE_MAX);
        if (global_name_ok(name)) mac_set(name.c_str(), text.c_str());
        return;
    }
    // Compared by prefix, so words after "use" are ignored and the Open command runs; the others
    // must match exactly.
    if (what.compare(0, 3, "use") == 0) win_frame_command(MENU_CMD_OPEN);
    else if (what == "saveas") win_frame_command(MENU_CMD_SAVE_AS);
    else if (what == "save") win_frame_command(MENU_CMD_SAVE);
    else if (what == "about") win_frame_command(MENU_CMD_ABOUT);
    else if (what == "exit") win_frame_command(MENU_CMD_EXIT);
}

}  // namespace

// Takes the lowest free slot before growing the list, so a handle kept after menu_destroy may
// later name a different menu. The new menu is empty and attached to nothing, so no change is
// signalled yet.
int menu_create() {
    for (size_t i = 0; i < g_nodes.size(); ++i) {
        if (!g_nodes[i].live) {
            g_nodes[i].live = true;
            g_nodes[i].items.clear();
            return static_cast<int>(i) + 1;
        }
    }
    g_nodes.push_back({true, {}});
    return static_cast<int>(g_nodes.size());
}

// Items that open this menu are removed from the other menus, since its handle may be reused and
// they would then open an unrelated menu. Submenus of the destroyed menu stay alive. If it was the
// attached bar, no bar is left until menu_attach_bar is called, which the delete command does.
void menu_destroy(int menu) {
    MenuNode* n = node(menu);
    if (!n) return;
    n->live = false;
    n->items.clear();
    // No menu keeps an item that opens a destroyed menu.
    for (MenuNode& other : g_nodes) {
        if (!other.live) continue;
        std::erase_if(other.items,
                      [menu](const MenuItem& it) { return it.kind == MENU_ITEM_POPUP && it.submenu == menu; });
    }
    if (g_menus.bar == menu) g_menus.bar = 0;
    changed();
}

bool menu_alive(int menu) { return node(menu) != nullptr; }

// A dead handle gives a shared empty list, so callers can loop without a test. Don't hold the
// reference across menu_create, which may move the lists.
const std::vector<MenuItem>& menu_items(int menu) {
    static const std::vector<MenuItem> none;
    MenuNode* n = node(menu);
    return n ? n->items : none;
}

void menu_append_string(int menu, int id, const char* text, bool grey) {
    if (MenuNode* n = node(menu)) {
        MenuItem it;
        it.id = id;
        it.text = text;
        it.grey = grey;
        n->items.push_back(std::move(it));
        changed();
    }
}

void menu_append_separator(int menu) {
    if (MenuNode* n = node(menu)) {
        MenuItem it;
        it.kind = MENU_ITEM_SEPARATOR;
        n->items.push_back(std::move(it));
        changed();
    }
}

void menu_append_popup(int menu, int submenu, const char* text) {
    if (MenuNode* n = node(menu)) {
        MenuItem it;
        it.kind = MENU_ITEM_POPUP;
        it.submenu = submenu;
        it.text = text;
        n->items.push_back(std::move(it));
        changed();
    }
}

// Keeps the first items and drops the rest. A menu already that short is left alone and signals no
// change.
void menu_truncate(int menu, int first) {
    MenuNode* n = node(menu);
    if (!n || first < 0 || first >= static_cast<int>(n->items.size())) return;
    n->items.resize(static_cast<size_t>(first));
    changed();
}

// Searches from the end because a user item may carry a built-in id: a user's "XEQ save" in the
// File menu shares its id with Save, and the later one is the user's.
void menu_remove_last_id(int menu, int id) {
    MenuNode* n = node(menu);
    if (!n) return;
    for (size_t i = n->items.size(); i-- > 0;) {
        if (n->items[i].kind == MENU_ITEM_STRING && n->items[i].id == id) {
            n->items.erase(n->items.begin() + static_cast<long>(i));
            changed();
            return;
        }
    }
}

// There is no range check here: cmd_window_menu refuses new entries once the table holds
// MENU_TABLE_MAX, and each command adds at most one.
int menu_table_add(int menu, int id, const char* kind, const std::string& name) {
    const int index = g_menus.count++;
    UserMenuEntry& e = g_menus.entries[index];
    e.menu = menu;
    // An id of 0 asks for one made from the position. The built-in bar and popups fill positions 0
    // to 5, so a user item at position 6 gets 206, and win_menu_choose subtracts the base to find
    // the entry again.
    e.id = id ? id : MENU_USER_ID_BASE + index;
    e.kind = kind;
    e.name = name;
    changed();
    return index;
}

// Finds the first item with the id, where menu_remove_last_id takes the last. The pointer lasts
// only until the menu's list changes.
MenuItem* menu_find_id(int menu, int id) {
    MenuNode* n = node(menu);
    if (!n) return nullptr;
    for (MenuItem& it : n->items)
        if (it.kind == MENU_ITEM_STRING && it.id == id) return &it;
    return nullptr;
}

void menu_set_text(int menu, int id, const char* text) {
    if (MenuItem* it = menu_find_id(menu, id)) it->text = text;
}

void menu_set_grey(int menu, int id, bool grey) {
    if (MenuItem* it = menu_find_id(menu, id)) it->grey = grey;
}

void win_menu_enable_items(int menu, bool enable) {
    if (MenuNode* n = node(menu))
        for (MenuItem& it : n->items) it.grey = !enable;
}

// Drops double quotes and, when asked, the "&" marks: "&Edit" becomes "Edit", while "&&" stands
// for a real ampersand and leaves one "&". Output is cut at MENU_NAME_MAX, so longer names that
// agree up to there compare equal.
std::string win_menu_normalize(const char* text, bool drop_amp) {
    std::string out;
    for (const char* p = text; *p && out.size() < MENU_NAME_MAX; ++p) {
        if (*p == '"') continue;
        if (drop_amp && *p == '&') {
            if (p[1] == '&') out += *++p;
            continue;
        }
        out += *p;
    }
    return out;
}

// Gives 0 until win_menu_build has set the builtin count, and 0 is no menu to the other functions.
int menu_builtin(int which) {
    if (which < 0 || which >= g_menus.builtin) return 0;
    return g_menus.entries[which].menu;
}

void menu_attach_bar(int menu) {
    g_menus.bar = menu;
    changed();
}

// Once built, this only puts the built-in bar back; users' menus and additions stay.
void win_menu_build() {
    if (g_menus.builtin > 0) {
        menu_attach_bar(menu_builtin(MENU_BAR));
        return;
    }
    win_general_prefs_load();
    int bar = menu_create();
    menu_table_add(bar, 0, "PoPoUt", "sysmenu");
    for (const BuiltinPopup& p : k_popups) {
        int m = p.build();
        menu_append_popup(bar, m, p.text);
        menu_table_add(m, 0, "PoPoUt", p.name);
    }
    // Set after the last built-in entry, as it marks where users' entries begin: delete refuses
    // positions below it and clear empties those from it on.
    g_menus.builtin = g_menus.count;
    menu_attach_bar(bar);
}

// Slots are freed but kept for reuse, so every handle held elsewhere is dead after this. With
// builtin back at 0, the next win_menu_build makes the menus afresh.
void win_menu_destroy_all() {
    for (MenuNode& n : g_nodes) {
        n.live = false;
        n.items.clear();
    }
    for (int i = 0; i < g_menus.count; ++i) g_menus.entries[i] = UserMenuEntry{};
    g_menus.count = 0;
    g_menus.builtin = 0;
    g_menus.bar = 0;
    g_menus.scheme_load = 0;
    g_menus.scheme_save = 0;
    changed();
}

void menu_set_ready(int id, bool ready) {
    if (id >= 0 && id < MENU_USER_ID_BASE) g_ready[id] = ready;
}

bool menu_ready(int id) { return id >= 0 && id < MENU_USER_ID_BASE && g_ready[id]; }

// Only items with built-in ids need the ready flag; user items, separators and popups depend on
// grey alone.
bool menu_item_enabled(const MenuItem& item) {
    if (item.grey) return false;
    return item.kind != MENU_ITEM_STRING || item.id >= MENU_USER_ID_BASE || menu_ready(item.id);
}

void win_frame_menu_state(int menu, const MenuContext& ctx) {
    // A live menu has a nonzero handle, so it cannot match the 0 that the lookups below give for a
    // menu that is missing.
    if (!menu_alive(menu)) return;
    // The first popup of the attached bar gets the File rules even when a user made it. Built-in
    // ids it lacks are skipped by the setters.
    if (menu == first_popup_of_bar() || menu == menu_builtin(MENU_FILE)) state_file(menu, ctx);
    else if (menu == menu_builtin(MENU_EDIT)) state_edit(menu, ctx);
    else if (menu == menu_builtin(MENU_PREFS)) state_prefs(menu, ctx);
    else if (menu == menu_builtin(MENU_WINDOW)) state_window(menu, ctx);
    else if (menu == g_menus.scheme_load) state_schemes(menu, ctx, true);
    else if (menu == g_menus.scheme_save) state_schemes(menu, ctx, false);
    changed();
}

// Works on the attached bar's own items. The built-in popups are passed over because their items
// are greyed one by one when state is set, and the Viewer item is left as it is.
void win_menu_enable_all(bool enable) {
    MenuNode* n = node(g_menus.bar);
    if (!n) return;
    for (MenuItem& it : n->items) {
        bool builtin_popup = false;
        for (int k = MENU_FILE; k <= MENU_HELP; ++k)
            if (it.kind == MENU_ITEM_POPUP && it.submenu == menu_builtin(k)) builtin_popup = true;
        if (builtin_popup || (it.kind == MENU_ITEM_STRING && it.id == MENU_CMD_VIEWER)) continue;
        it.grey = !enable;
    }
    changed();
}

// The action is "CHECK name": the global name becomes "1", or "0" if it was "1", and the item's
// check mark follows. Any other value counts as off. append_string calls this too, so adding such
// an item flips the global at once.
void win_menu_check_toggle(int index) {
    if (index < 0 || index >= g_menus.count) return;
    UserMenuEntry& e = g_menus.entries[index];
    std::string name = trimmed(e.kind.size() > 5 ? e.kind.substr(5) : "");
    // Cut before the validity test, so a longer name toggles the global named by its first eight
    // characters.
    if (name.size() > 8) name.resize(8);
    if (!global_name_ok(name)) return;
    char value[MACRO_BUF];
    const bool was_set = std::strcmp(mac_get_bounded(name.c_str(), value, sizeof value), "1") == 0;
    mac_set(name.c_str(), was_set ? "0" : "1");
    if (MenuItem* it = menu_find_id(e.menu, e.id)) it->checked = !was_set;
    changed();
}

void win_menu_choose(int id) {
    const int index = id - MENU_USER_ID_BASE;
    // Built-in ids give a negative position and return here, as do positions past the table's end,
    // such as an id whose entry was deleted.
    if (index < g_menus.builtin || index >= g_menus.count) return;
    const std::string& action = g_menus.entries[index].kind;
    if (action.compare(0, 3, "XEQ") == 0) menu_xeq(action);
    else if (action.compare(0, 5, "CHECK") == 0) win_menu_check_toggle(index);
    else win_type_menu_command(action.c_str());
}
