// The window menu (wmenu) and sysmenu commands: menus that users define
// and attach to the frame.
#include <cstring>
#include <string>

#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/run_facts.h"
#include "engine/tokenizer.h"
#include "ui/common/menu_ids.h"
#include "ui/common/menu_model.h"
#include "ui/ui_cmds.h"
#include "engine/front_end.h"

namespace {

// Words of the menu commands are separated by blanks only, so names may
// hold "&" and other marks; a quoted word comes back behind a double quote.
std::string next_word() { return tok_next(" "); }

// Nothing may follow: the first extra word is not allowed.
int expect_end() {
    std::string w = next_word();
    if (w.empty()) return 0;
    return err_not_allowed(w.c_str());
}

std::string without_quotes(const std::string& s) {
    std::string out;
    for (char c : s)
        if (c != '"') out += c;
    return out;
}

// The newest entry whose name, normalised, matches the normalised word
// (built-in popups answer to "sFile", "Edit", ...); -1 when none.
int find_normalised(const std::string& word) {
    const std::string want = win_menu_normalize(word.c_str(), true);
    for (int i = g_menus.count - 1; i >= 0; --i)
        if (win_menu_normalize(g_menus.entries[i].name.c_str(), true) == want) return i;
    return -1;
}

// The newest entry whose stored name equals the normalised word.
int find_stored(const std::string& word) {
    const std::string want = win_menu_normalize(word.c_str(), true);
    for (int i = g_menus.count - 1; i >= 0; --i)
        if (g_menus.entries[i].name == want) return i;
    return -1;
}

// The parent menu of an append: the built-in bar, or the menu of the newest
// entry of that name.
int find_parent(const std::string& word, int* menu) {
    if (win_menu_normalize(word.c_str(), true) == "sysmenu") {
        *menu = menu_builtin(MENU_BAR);
        return 0;
    }
    int i = find_normalised(word);
    if (i < 0) return err_name(5, without_quotes(word).c_str());
    *menu = g_menus.entries[i].menu;
    return 0;
}

// Actions that carry the id of a built-in item, so they behave as it does.
int builtin_action_id(const std::string& action) {
    struct Mapped {
        const char* action;
        int id;
    };
    static const Mapped k_mapped[] = {
        {"XEQ savegr", MENU_CMD_SAVE_GRAPH},
        {"XEQ use", MENU_CMD_OPEN},
        {"XEQ save", MENU_CMD_SAVE},
        {"XEQ saveas", MENU_CMD_SAVE_AS},
        {"prgphdlg", MENU_CMD_PRINT_GRAPH},
        {"XEQ printgr", MENU_CMD_PRINT_GRAPH},
        {"XEQ printlog", MENU_CMD_PRINT_LOG},
        {"XEQ exit", MENU_CMD_EXIT},
        {"XEQ conhelp", MENU_CMD_HELP_ADVICE},
    };
    for (const Mapped& m : k_mapped)
        if (action == m.action) return m.id;
    return 0;
}

int append_popout() {
    int parent = 0;
    if (int rc = find_parent(next_word(), &parent)) return rc;
    std::string word = next_word();
    if (int rc = expect_end()) return rc;
    int existing = find_normalised(word);
    if (existing >= 0) {
        // An existing menu goes onto the parent under its own name; the
        // built-in File and Help show without the "s" of their names.
        std::string text = g_menus.entries[existing].name;
        if (text == "&sFile") text = "&File";
        else if (text == "&sHelp") text = "&Help";
        menu_append_popup(parent, g_menus.entries[existing].menu, text.c_str());
        return 0;
    }
    int menu = menu_create();
    menu_table_add(menu, 0, "PoPoUt", win_menu_normalize(word.c_str(), true));
    menu_append_popup(parent, menu, without_quotes(word).c_str());
    return 0;
}

int append_string() {
    int parent = 0;
    if (int rc = find_parent(next_word(), &parent)) return rc;
    std::string text = without_quotes(next_word());
    std::string action = win_menu_normalize(next_word().c_str(), false);
    if (int rc = expect_end()) return rc;
    int index = menu_table_add(parent, builtin_action_id(action), action.c_str(),
                          win_menu_normalize(text.c_str(), true));
    menu_append_string(parent, g_menus.entries[index].id, text.c_str());
    if (action.compare(0, 5, "CHECK") == 0) win_menu_check_toggle(index);
    return 0;
}

int append_separator() {
    int parent = 0;
    if (int rc = find_parent(next_word(), &parent)) return rc;
    if (int rc = expect_end()) return rc;
    menu_append_separator(parent);
    return 0;
}

int sub_append() {
    std::string kind = next_word();
    if (syn_abbrev_match(kind.c_str(), "popout", 6)) return append_popout();
    if (syn_abbrev_match(kind.c_str(), "string", 6)) return append_string();
    if (syn_abbrev_match(kind.c_str(), "separator", 3)) return append_separator();
    return err_not_allowed(kind.c_str());
}

int sub_new_menu(const char* kind) {
    std::string name = next_word();
    if (int rc = expect_end()) return rc;
    menu_table_add(menu_create(), 0, kind, win_menu_normalize(name.c_str(), true));
    return 0;
}

// The message of a menu of the wrong kind, with 198.
int wrong_kind(const std::string& name, const char* what) {
    OutStyleGuard style(STYLE_ERROR);
    out_text((without_quotes(name) + " is not a " + what + " menu.\n").c_str());
    return 198;
}

int sub_track() {
    std::string name = next_word();
    int i = find_stored(name);
    if (i < 0) return err_name(5, without_quotes(name).c_str());
    if (g_menus.entries[i].kind != "PoPuP") return wrong_kind(name, "popup");
    int xy[2] = {0, 0};
    for (int& v : xy) {
        std::string w = next_word();
        if (tok_parse_int(w.c_str(), &v) != 0) return err_name(5, without_quotes(w).c_str());
    }
    std::string align = next_word();
    int how = align == "center" ? MENU_ALIGN_CENTER
            : align == "left"   ? MENU_ALIGN_LEFT
            : align == "right"  ? MENU_ALIGN_RIGHT
                                : -1;
    if (how < 0) return err_name(5, without_quotes(align).c_str());
    if (int rc = expect_end()) return rc;
    win_menu_track(g_menus.entries[i].menu, xy[0], xy[1], how);
    return 0;
}

int sub_delete() {
    std::string name = next_word();
    int i = find_normalised(name);
    if (i < 0) return err_name(5, without_quotes(name).c_str());
    // The bar and its popups stay: the bar still shows them.
    if (i < g_menus.builtin) return err_not_allowed(without_quotes(name).c_str());
    for (int k = g_menus.count - 1; k >= i; --k) {
        UserMenuEntry& e = g_menus.entries[k];
        if (e.kind == "PoPoUt" || e.kind == "PoPuP") {
            menu_destroy(e.menu);
        } else {
            // The item goes with its entry: its id may be given again.
            menu_remove_last_id(e.menu, e.id);
        }
        e = UserMenuEntry{};
    }
    g_menus.count = i;
    if (!menu_alive(g_menus.bar)) menu_attach_bar(menu_builtin(MENU_BAR));
    ++g_menus.generation;
    return 0;
}

int sub_set() {
    std::string name = next_word();
    int i = find_stored(name);
    if (i < 0) return err_name(5, without_quotes(name).c_str());
    if (i != MENU_BAR && g_menus.entries[i].kind != "PoPoUt") return wrong_kind(name, "popout");
    if (int rc = expect_end()) return rc;
    menu_attach_bar(g_menus.entries[i].menu);
    return 0;
}

// Where users' additions begin in the bar and each built-in popup.
constexpr int BUILTIN_ITEMS[] = {5, 11, 5, 9, 9, 11};

int sub_clear() {
    if (int rc = expect_end()) return rc;
    for (int k = MENU_BAR; k <= MENU_HELP; ++k) menu_truncate(menu_builtin(k), BUILTIN_ITEMS[k]);
    for (int k = g_menus.count - 1; k >= g_menus.builtin; --k) {
        UserMenuEntry& e = g_menus.entries[k];
        if (e.kind == "PoPoUt" || e.kind == "PoPuP") menu_destroy(e.menu);
        e = UserMenuEntry{};
    }
    g_menus.count = g_menus.builtin;
    menu_attach_bar(menu_builtin(MENU_BAR));
    return 0;
}

}  // namespace

int cmd_window_menu(int) {
    if (g_batch) return err_report(ERR_BATCH_IGNORED);
    if (g_menus.builtin == 0) win_menu_build();
    std::string sub = next_word();
    if (syn_abbrev_match(sub.c_str(), "clear", 5)) return sub_clear();
    if (g_menus.count >= MENU_TABLE_MAX) {
        OutStyleGuard style(STYLE_ERROR);
        out_printf("too many menus (limit of %d)\n", MENU_TABLE_MAX);
        return 1000;
    }
    if (syn_abbrev_match(sub.c_str(), "append", 6)) return sub_append();
    if (syn_abbrev_match(sub.c_str(), "popout", 6)) return sub_new_menu("PoPoUt");
    if (syn_abbrev_match(sub.c_str(), "popup", 5)) return sub_new_menu("PoPuP");
    if (syn_abbrev_match(sub.c_str(), "track", 5)) return sub_track();
    if (syn_abbrev_match(sub.c_str(), "delete", 6)) return sub_delete();
    if (syn_abbrev_match(sub.c_str(), "set", 3)) return sub_set();
    return err_not_allowed(sub.c_str());
}

int cmd_sysmenu(int) {
    if (g_batch) return err_report(ERR_BATCH_IGNORED);
    win_menu_build();
    return 0;
}
