// The frame's menus without a toolkit: menus and their items, the table of
// named menus (built-in and user-defined) and the state of items before a
// popup opens.
#pragma once
#include <string>
#include <vector>

// A menu is known by a handle, 0 for none. Items are one of three kinds.
enum MenuItemKind { MENU_ITEM_STRING, MENU_ITEM_SEPARATOR, MENU_ITEM_POPUP };

struct MenuItem {
    int kind = MENU_ITEM_STRING;
    int id = 0;              // command id of a string item
    std::string text;        // with its "&" mnemonics and "\t" accelerator text
    bool grey = false;
    bool checked = false;
    int submenu = 0;         // the menu a popup item opens
};

int menu_create();
void menu_destroy(int menu);
bool menu_alive(int menu);
// The items of a live menu; empty for any other handle.
const std::vector<MenuItem>& menu_items(int menu);
void menu_append_string(int menu, int id, const char* text, bool grey = false);
void menu_append_separator(int menu);
void menu_append_popup(int menu, int submenu, const char* text);
// Removes the items from position first (from 0) to the end.
void menu_truncate(int menu, int first);
// Removes the last item with the id: users' items follow the built-in ones.
void menu_remove_last_id(int menu, int id);
// The first item with the id, null when none.
MenuItem* menu_find_id(int menu, int id);
void menu_set_text(int menu, int id, const char* text);
void menu_set_grey(int menu, int id, bool grey);
// Greys or enables every item of the menu by position.
void win_menu_enable_items(int menu, bool enable);

// The table of named menus (UserMenuEntry): the built-in bar and its five
// popups first, then every menu and item users define.
constexpr int MENU_TABLE_MAX = 200;
constexpr int MENU_NAME_MAX = 39;
constexpr int MENU_USER_ID_BASE = 200;   // ids from here on are user items

struct UserMenuEntry {
    int menu = 0;        // its own menu (popout, popup), or the one holding the item
    int id = 0;
    std::string kind;    // "PoPoUt", "PoPuP", a string item's action, or empty
    std::string name;
};

struct MenuTable {
    UserMenuEntry entries[MENU_TABLE_MAX];
    int count = 0;
    int builtin = 0;     // entries made by win_menu_build
    int bar = 0;         // the menu attached to the frame as its bar
    int scheme_load = 0; // the popups "Load Graph Preferences" and
    int scheme_save = 0; // "Save Graph Preferences"
    unsigned generation = 0;   // counts every change the frame must show
};
extern MenuTable g_menus;

// Adds an entry; id 0 gives it 200 + its index. Returns the index.
int menu_table_add(int menu, int id, const char* kind, const std::string& name);

// Names of menus: at most 39 characters, double quotes removed; with
// drop_amp, single "&" removed and "&&" made one "&".
std::string win_menu_normalize(const char* text, bool drop_amp);

// Builds the bar and its popups once (editor switches read first) and
// attaches it; afterwards only attaches the built-in bar again.
void win_menu_build();
// Destroys every menu of the table and empties it (start-up and shut-down).
void win_menu_destroy_all();
// The built-in popups by name, for the greying rules.
enum BuiltinMenu { MENU_BAR = 0, MENU_FILE, MENU_EDIT, MENU_PREFS, MENU_WINDOW, MENU_HELP };
int menu_builtin(int which);

// How a tracked popup lies against its point.
enum { MENU_ALIGN_LEFT, MENU_ALIGN_CENTER, MENU_ALIGN_RIGHT };

// Attaches a menu as the frame's bar.
void menu_attach_bar(int menu);

// Ids whose window or dialog this program serves: any other built-in item
// stays greyed whatever the state says. The front end marks them.
void menu_set_ready(int id, bool ready);
bool menu_ready(int id);
// Whether an item can be chosen: not greyed, and a user item or one whose
// window is served.
bool menu_item_enabled(const MenuItem& item);
// Called after every change of the menus, for the front end to show them.
extern void (*g_menu_changed_hook)();

// What the greying of a popup depends on, filled by the front end.
enum ActiveChild { CHILD_NONE, CHILD_RESULTS, CHILD_LOG, CHILD_EDITOR, CHILD_GRAPH, CHILD_OTHER };
struct MenuContext {
    int input_owner = 0;          // 0 none, 1 data editor, 2 user dialog
    bool graph_window = false;    // the Graph window exists
    bool graph_shown = false;     // ... and shows a graph
    bool log_open = false;
    bool fn_empty = true;         // S_FN, the current dataset's file name
    int nobs = 0;
    bool clipboard_text = false;
    int active_child = CHILD_NONE;
    bool child_selection = false; // the active child has a selection
    bool cmdwin_selection = false;
    bool editor_open = false;     // the data editor is open and owns input
    bool editor_browse = false;
    bool editor_subset = false;   // opened on a subset (no paste)
    bool prefsave = false;        // Overall Prefsave reads "yes"
    std::string schemes[8] = {"<Empty>", "<Empty>", "<Empty>", "<Empty>",
                              "<Empty>", "<Empty>", "<Empty>", "<Empty>"};
};
// Relabels and greys a popup before it opens (WM_INITMENUPOPUP).
void win_frame_menu_state(int menu, const MenuContext& ctx);

// Greys or enables the top-level items of the current bar by position,
// except the five built-in popups and the item with id 23.
void win_menu_enable_all(bool enable);

// A user item was chosen: its XEQ or CHECK action, or its command typed
// into the ring behind 255.
void win_menu_choose(int id);
// The check mark of the user entry at index and its global macro: checked
// and "1" when the global is not "1", else unchecked and "0". The global is
// set at once, from a command or a menu choice alike.
void win_menu_check_toggle(int index);
