// Tests of the menu table: the built-in bar, the window menu and sysmenu
// commands, the greying of popups and the choice of user items.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/macros.h"
#include "engine/run_facts.h"
#include "tests/unit/test_support.h"
#include "ui/common/menu_model.h"
#include "ui/common/toolbar_model.h"
#include "ui/common/type_ahead_ring.h"
#include "ui/ui_cmds.h"
#include "engine/front_end.h"

namespace {

// Fixture for tests that share process-wide state: the menu table in g_menus, the type-ahead ring
// and the global macros. SetUp leaves six built-in entries and an empty ring, which is why tests
// may rely on exact indexes and ids, such as the first user entry landing at index 6 with id 206.
class MenuTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        // Must come before setenv below, which points HOME at the directory made here.
        make_dir();
        const char* home = std::getenv("HOME");
        // getenv gives null when HOME is unset, and a std::string can't be built from null. The
        // copy is also needed because the setenv that follows may invalidate the pointer.
        saved_home_ = home ? home : "";
        setenv("HOME", dir().c_str(), 1);
        // Destroying first drops whatever an earlier test added, so the build starts from nothing
        // and the counts checked by the tests hold.
        win_menu_destroy_all();
        win_menu_build();
        win_ring_reset();
    }
    void TearDown() override {
        win_menu_destroy_all();
        win_ring_reset();
        // Macros outlive the menu table, so the two globals that the check item and macsave tests
        // set are dropped by hand.
        mac_drop("S_flag");
        mac_drop("S_x");
        setenv("HOME", saved_home_.c_str(), 1);
        DataTest::TearDown();
    }
    // Gives back the command's return code. When text is passed it receives the printed output,
    // which for a failure ends in a line such as "r(111);".
    static int wrun(const std::string& line, std::string* text = nullptr) { return run_windowed(line, text); }
    // The ring's contents, taken out.
    static std::string ring() {
        std::string s;
        // Reads until win_ring_take gives a negative number, so the ring is empty afterwards and a
        // second call returns "". A stored 0xff byte has to arrive as 255 rather than -1, or the
        // loop would stop at the byte that opens a menu command.
        for (int c; (c = win_ring_take()) >= 0;) s += static_cast<char>(c);
        return s;
    }
    // The menu must hold at least one item, since back() on an empty list is undefined.
    static const MenuItem& last_item(int menu) { return menu_items(menu).back(); }

private:
    std::string saved_home_;
};

TEST_F(MenuTest, BuiltinBar) {
    // Entry names in table order. File and Help carry an extra s here that their labels on the bar
    // lack, so commands address sFile while the user sees File.
    const char* names[] = {"sysmenu", "&sFile", "&Edit", "&Prefs", "&Window", "&sHelp"};
    // An ASSERT, because the loop below indexes entries 0 to 5 and must not run on a shorter
    // table.
    ASSERT_EQ(g_menus.count, 6);
    EXPECT_EQ(g_menus.builtin, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(g_menus.entries[i].name, names[i]);
        EXPECT_EQ(g_menus.entries[i].kind, "PoPoUt");
    }
    EXPECT_EQ(g_menus.bar, menu_builtin(MENU_BAR));
    // Items per menu: users' additions begin after them.
    const size_t counts[] = {5, 11, 5, 9, 9, 11};
    // Uses the MENU_ constants as indexes into counts, so they have to run from 0 for the bar to 5
    // for Help without gaps. The bar's own count of 5 is one popup for each of the other menus.
    for (int k = MENU_BAR; k <= MENU_HELP; ++k) EXPECT_EQ(menu_items(menu_builtin(k)).size(), counts[k]) << k;
    const char* bar_texts[] = {"&File", "&Edit", "&Prefs", "&Window", "&Help"};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(menu_items(g_menus.bar)[k].text, bar_texts[k]);
    struct Case {
        // Positions start at 0 and count separators too: File has a separator at 5, so Save Graph
        // is at 6.
        int menu, position, id;
        const char* text;
        bool grey;
    };
    // The grey values are those right after the build, before win_frame_menu_state has looked at
    // any context. The tab in a text divides the label from its shortcut.
    const Case cases[] = {
        {MENU_FILE, 0, 20, "&Open...\tCtrl+O", false},   {MENU_FILE, 6, 47, "Save &Graph", false},
        {MENU_FILE, 10, 1, "E&xit", false},              {MENU_EDIT, 0, 6, "&Copy\tCtrl+C", true},
        {MENU_EDIT, 1, 131, "&Copy Table\tShift+Ctrl+C", true},
        {MENU_EDIT, 2, 7, "&Paste\tCtrl+V", true},       {MENU_PREFS, 0, 72, "G&eneral Preferences", false},
        {MENU_PREFS, 8, 17, "&Save Windowing Preferences", false},
        {MENU_WINDOW, 1, 12, "&Graph\tCtrl+2", true},    {MENU_WINDOW, 2, 13, "&Log\tCtrl+3", true},
        {MENU_WINDOW, 8, 85, "&Do-file Editor\tCtrl+9", false},
        {MENU_HELP, 10, 4, "&About Orvex", false},
    };
    for (const Case& c : cases) {
        const MenuItem& it = menu_items(menu_builtin(c.menu))[static_cast<size_t>(c.position)];
        EXPECT_EQ(it.id, c.id) << c.text;
        EXPECT_EQ(it.text, c.text);
        EXPECT_EQ(it.grey, c.grey) << c.text;
    }
    // The separators and popups sit where the tables put them.
    EXPECT_EQ(menu_items(menu_builtin(MENU_FILE))[5].kind, MENU_ITEM_SEPARATOR);
    // A popup item holds the handle of its submenu, which menu_items accepts like that of a
    // top-level menu.
    const MenuItem& load = menu_items(menu_builtin(MENU_PREFS))[3];
    EXPECT_EQ(load.kind, MENU_ITEM_POPUP);
    EXPECT_EQ(load.text, "Load Graph Preferences");
    EXPECT_EQ(menu_items(load.submenu).size(), 9u);
    EXPECT_EQ(menu_items(menu_builtin(MENU_HELP))[8].text, "Orvex &Web Site");
    // Building again only attaches the built-in bar.
    ASSERT_EQ(wrun("window menu popout Mine"), 0);
    ASSERT_EQ(wrun("window menu set Mine"), 0);
    // Shows that the bar really changed, without which the check after sysmenu would prove
    // nothing.
    EXPECT_NE(g_menus.bar, menu_builtin(MENU_BAR));
    ASSERT_EQ(wrun("sysmenu"), 0);
    EXPECT_EQ(g_menus.bar, menu_builtin(MENU_BAR));
    // Mine stays in the table, 6 + 1 = 7 entries; sysmenu switches bars without removing user
    // menus, unlike window menu clear.
    EXPECT_EQ(g_menus.count, 7);
}

TEST_F(MenuTest, Normalize) {
    struct Case {
        const char* text;
        bool drop;
        const char* want;
    };
    // Double quotes go in both modes, even inside the text. With drop set, a single ampersand
    // disappears and a doubled one becomes one, so A&&B gives A&B. The last input has 43
    // characters and is cut to its first 39.
    const Case cases[] = {
        {"&Analysis", true, "Analysis"},   {"\"A&&B\"", true, "A&B"},     {"&sFile", true, "sFile"},
        {"&Analysis", false, "&Analysis"}, {"say \"hi\"", false, "say hi"},
        {"0123456789012345678901234567890123456789xyz", true, "012345678901234567890123456789012345678"},
    };
    for (const Case& c : cases) EXPECT_EQ(win_menu_normalize(c.text, c.drop), c.want) << c.text;
}

TEST_F(MenuTest, UserBarItemTypesItsCommandUnechoed) {
    // No menu is called Analysis yet, so this creates one and hangs it on the built-in bar. Its
    // entry follows the six built-in ones, at index 6.
    ASSERT_EQ(wrun("window menu append popout sysmenu \"&Analysis\""), 0);
    ASSERT_EQ(wrun("window menu append string Analysis \"&Summarize\" \"summarize\""), 0);
    // This reference is used to the end of the test. The later appends go to the submenu, so the
    // bar's own item list does not grow under it.
    const MenuItem& pop = last_item(g_menus.bar);
    EXPECT_EQ(pop.kind, MENU_ITEM_POPUP);
    EXPECT_EQ(pop.text, "&Analysis");
    // The name is stored without the ampersand, which lets later commands say plain Analysis,
    // while the item's text keeps it.
    EXPECT_EQ(g_menus.entries[6].name, "Analysis");
    // User ids are MENU_USER_ID_BASE plus the table index: 200 + 6 = 206. Items take table entries
    // as well, so the string item appended next is 207.
    EXPECT_EQ(g_menus.entries[6].id, 206);
    const MenuItem& item = last_item(pop.submenu);
    EXPECT_EQ(item.text, "&Summarize");
    EXPECT_EQ(item.id, 207);
    win_menu_choose(item.id);
    // A 0xff byte goes before the command and a carriage return ends it. The hex escape stops at
    // ff because s is not a hex digit.
    EXPECT_EQ(ring(), "\xffsummarize\r");
    // A built-in action keeps the built-in id, so the frame treats it as
    // File > Save; built-in entries are no user items.
    ASSERT_EQ(wrun("window menu append string Analysis Save \"XEQ save\""), 0);
    EXPECT_EQ(last_item(pop.submenu).id, 46);
    // 200 is the base plus index 0, the sysmenu entry itself, so nothing is typed.
    win_menu_choose(200);
    EXPECT_EQ(ring(), "");
    // An existing menu goes onto a parent under its own text.
    ASSERT_EQ(wrun("window menu append popout Analysis sFile"), 0);
    EXPECT_EQ(last_item(pop.submenu).text, "&File");
    // Same handle as the built-in File menu: the menu is shared between both parents, not copied.
    EXPECT_EQ(last_item(pop.submenu).submenu, menu_builtin(MENU_FILE));
}

TEST_F(MenuTest, CheckItemAndMacsave) {
    // Appending a CHECK item also sets its global to 1 and starts the item checked, before anyone
    // has chosen it.
    ASSERT_EQ(wrun("window menu append string sFile Flag \"CHECK S_flag\""), 0);
    const MenuItem& item = last_item(menu_builtin(MENU_FILE));
    EXPECT_TRUE(item.checked);
    char value[MACRO_BUF];
    EXPECT_STREQ(mac_get("S_flag", value), "1");
    // Chosen from the menu, the mark and the global change at once and
    // nothing is typed.
    win_menu_choose(item.id);
    EXPECT_FALSE(last_item(menu_builtin(MENU_FILE)).checked);
    EXPECT_EQ(ring(), "");
    EXPECT_STREQ(mac_get("S_flag", value), "0");
    // The second choice reverses the first, so mark and global go from 1 to 0 and back to 1
    // together.
    win_menu_choose(item.id);
    EXPECT_TRUE(last_item(menu_builtin(MENU_FILE)).checked);
    EXPECT_STREQ(mac_get("S_flag", value), "1");

    struct Case {
        const char* action;
        const char* want;   // null: the global stays unset
    };
    // Quoted text is stored literally: the dollar sign, the macro quotes and the backslash survive
    // unexpanded. Unquoted text loses its leading and trailing blanks, and a quote left open
    // stores nothing.
    const Case cases[] = {
        {"XEQ macsave S_x \"a $b `c' \\d\"", "a $b `c' \\d"},
        {"XEQ macsave S_x  plain text ", "plain text"},
        {"XEQ macsave S_x \"open", nullptr},
        {"XEQ macsave _x 1", nullptr},
        {"XEQ macsave 9x 1", nullptr},
        {"XEQ macsave S_toolong9 1", nullptr},
    };
    for (const Case& c : cases) {
        // Without this, a value left by the previous case could stand in for the result of this
        // one.
        mac_drop("S_x");
        // Adds the entry directly instead of through a window menu command, so quotes and macro
        // characters in the action don't have to pass the command parser first. The returned index
        // gives the id to choose.
        const int index = menu_table_add(menu_builtin(MENU_FILE), 0, c.action, "m");
        win_menu_choose(MENU_USER_ID_BASE + index);
        EXPECT_EQ(ring(), "") << c.action;
        // mac_get yields an empty string for an unset global, hence "" for the null cases.
        EXPECT_STREQ(mac_get("S_x", value), c.want ? c.want : "") << c.action;
    }
}

TEST_F(MenuTest, DeleteSetTrackAndErrors) {
    // Entries are numbered in order of creation: One 6, A 7, Two 8, B 9, Three 10. The delete
    // checks further down depend on this order.
    ASSERT_EQ(wrun("window menu popout One"), 0);
    ASSERT_EQ(wrun("window menu append string One A aaa"), 0);
    ASSERT_EQ(wrun("window menu append popout sysmenu Two"), 0);
    ASSERT_EQ(wrun("window menu append string sFile B bbb"), 0);
    ASSERT_EQ(wrun("window menu popup Three"), 0);
    // Six built-in entries and five user ones; string items count the same as menus.
    EXPECT_EQ(g_menus.count, 11);
    std::string text;
    struct Case {
        const char* line;
        int rc;
        const char* text;
    };
    // The codes tell the failures apart: 198 for a menu of the wrong kind, 111 for a name or
    // number that can't be found, 101 for a word not accepted at that place, which includes
    // deleting a built-in menu.
    const Case cases[] = {
        {"window menu set Three", 198, "Three is not a popout menu.\n"},
        {"window menu track One 1 2 left", 198, "One is not a popup menu.\n"},
        {"window menu track Three 1 y left", 111, "y not found\n"},
        {"window menu track Three 1 2 middle", 111, "middle not found\n"},
        {"window menu track Nope 1 2 left", 111, "Nope not found\n"},
        {"window menu set One extra", 101, "extra not allowed\n"},
        {"window menu delete sFile", 101, "sFile not allowed\n"},
        {"window menu delete sysmenu", 101, "sysmenu not allowed\n"},
        {"window menu append other One", 101, "other not allowed\n"},
        {"window menu append popout Nope X", 111, "Nope not found\n"},
        {"window menu frobnicate", 101, "frobnicate not allowed\n"},
        {"window menu clear now", 101, "now not allowed\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wrun(c.line, &text), c.rc) << c.line;
        EXPECT_EQ(text, std::string(c.text) + "r(" + std::to_string(c.rc) + ");\n")
            << c.line;
    }
    // No refused line may leave a trace; the append to Nope, for instance, must not leave X in the
    // table.
    EXPECT_EQ(g_menus.count, 11);
    ASSERT_EQ(wrun("window menu track Three 10 20 center"), 0);
    ASSERT_EQ(wrun("window menu set One"), 0);
    EXPECT_EQ(g_menus.bar, g_menus.entries[6].menu);
    // Deleting Two removes it, every later entry, their menus and items.
    const size_t file_items = menu_items(menu_builtin(MENU_FILE)).size();
    ASSERT_EQ(wrun("window menu delete Two"), 0);
    // Two sits at index 8, so entries 8, 9 and 10 go and One and A remain. B goes although it
    // belongs to File, and Three although it has no tie to Two, because deletion cuts the table at
    // an index.
    EXPECT_EQ(g_menus.count, 8);
    EXPECT_EQ(menu_items(menu_builtin(MENU_FILE)).size(), file_items - 1);
    EXPECT_EQ(menu_items(menu_builtin(MENU_BAR)).size(), 5u);
    // Code 111 rather than the earlier 198 shows that Three is gone, not merely of the wrong kind.
    EXPECT_EQ(wrun("window menu set Three"), 111);
    // Deleting the bar in use puts the built-in bar back.
    ASSERT_EQ(wrun("window menu delete One"), 0);
    EXPECT_EQ(g_menus.count, 6);
    EXPECT_EQ(g_menus.bar, menu_builtin(MENU_BAR));
}

TEST_F(MenuTest, LimitAndClear) {
    // This line and the next put a user item on the bar and one in File, so that clear has
    // something to take out of built-in menus. The fill loop then adds the same name p again and
    // again, which the table accepts.
    ASSERT_EQ(wrun("window menu append popout sysmenu Extra"), 0);
    ASSERT_EQ(wrun("window menu append separator sFile"), 0);
    while (g_menus.count < MENU_TABLE_MAX) ASSERT_EQ(wrun("window menu popup p"), 0);
    std::string text;
    // A full table refuses delete and set too, not just new menus. As the checks after the loop
    // show, clear still works and is the way out.
    for (const char* line : {"window menu popup q", "window menu delete p", "window menu set sysmenu"}) {
        EXPECT_EQ(wrun(line, &text), 1000) << line;
        EXPECT_EQ(text, "too many menus (limit of 200)\nr(1000);\n");
    }
    EXPECT_EQ(g_menus.count, MENU_TABLE_MAX);
    ASSERT_EQ(wrun("window menu clear"), 0);
    EXPECT_EQ(g_menus.count, 6);
    EXPECT_EQ(menu_items(menu_builtin(MENU_BAR)).size(), 5u);
    EXPECT_EQ(menu_items(menu_builtin(MENU_FILE)).size(), 11u);
    EXPECT_EQ(g_menus.bar, menu_builtin(MENU_BAR));
}

TEST_F(MenuTest, BatchModeIgnores) {
    for (const char* line : {"window menu popout X", "wmenu clear", "sysmenu"}) {
        // Uses run instead of wrun, so there are no windows. The commands then succeed with code 0
        // and print a notice instead of failing.
        EXPECT_EQ(run(line), 0);
        EXPECT_EQ(take(), "request ignored due to batch mode\n") << line;
    }
    EXPECT_EQ(g_menus.count, 6);
}

TEST_F(MenuTest, PopupStates) {
    // Reads the stored flag that win_frame_menu_state last wrote. The id must exist in that menu,
    // because the result of the lookup is dereferenced unchecked.
    auto grey = [](int menu, int id) { return menu_find_id(menu, id)->grey; };
    const int file = menu_builtin(MENU_FILE), edit = menu_builtin(MENU_EDIT);
    const int window = menu_builtin(MENU_WINDOW), prefs = menu_builtin(MENU_PREFS);
    for (int id : {1, 2, 4, 6, 7, 8, 9, 12, 13, 14, 18, 20, 21, 46, 47, 86, 131}) menu_set_ready(id, true);

    MenuContext c;
    c.nobs = 0;
    win_frame_menu_state(file, c);
    EXPECT_FALSE(grey(file, 20));
    EXPECT_TRUE(grey(file, 46));   // no file name
    EXPECT_TRUE(grey(file, 21));   // no observations
    EXPECT_TRUE(grey(file, 47));
    EXPECT_TRUE(grey(file, 9));
    // Lifts the conditions together: a file name, observations, a graph window that is shown and
    // an open log. The items greyed above must now come back, so the state is worked out afresh on
    // each call.
    c.fn_empty = false;
    c.nobs = 3;
    c.graph_window = c.graph_shown = true;
    c.log_open = true;
    win_frame_menu_state(file, c);
    for (int id : {20, 46, 21, 2, 130, 47, 8, 9, 1}) EXPECT_FALSE(grey(file, id)) << id;
    // The context is otherwise unchanged, so the greying below, even of Exit (id 1), comes from
    // the input owner alone.
    c.input_owner = 1;
    win_frame_menu_state(file, c);
    for (int id : {20, 46, 21, 2, 130, 1}) EXPECT_TRUE(grey(file, id)) << id;

    // Copy follows the active child, first match winning.
    struct CopyCase {
        int owner, child;
        bool selection, cmd_selection;
        const char* label;
        bool copy, table;
    };
    // Copy Table needs a selection in the results window itself. A graph needs no selection, and a
    // selection in the command window serves when the child has none, unless there is an input
    // owner, as rows five and six show. With nothing to copy the label falls back to plain Copy.
    const CopyCase copies[] = {
        {0, CHILD_RESULTS, true, false, "&Copy Text\tCtrl+C", true, true},
        {0, CHILD_LOG, true, false, "&Copy Text\tCtrl+C", true, false},
        {1, CHILD_EDITOR, true, false, "&Copy Editor Data\tCtrl+C", true, false},
        {0, CHILD_GRAPH, false, false, "&Copy Graph\tCtrl+C", true, false},
        {0, CHILD_RESULTS, false, true, "&Copy Text\tCtrl+C", true, false},
        {1, CHILD_RESULTS, false, true, "&Copy\tCtrl+C", false, false},
        {0, CHILD_NONE, false, false, "&Copy\tCtrl+C", false, false},
    };
    for (const CopyCase& k : copies) {
        // A new context for each row keeps one case's flags out of the next.
        MenuContext e;
        e.input_owner = k.owner;
        e.active_child = k.child;
        e.child_selection = k.selection;
        e.cmdwin_selection = k.cmd_selection;
        win_frame_menu_state(edit, e);
        // Found by id, since the label is rewritten with the state.
        EXPECT_EQ(menu_find_id(edit, 6)->text, k.label);
        EXPECT_EQ(grey(edit, 6), !k.copy) << k.label;
        EXPECT_EQ(grey(edit, 131), !k.table) << k.label;
    }
    // Paste needs text, and no owner but an editor not on a subset.
    struct PasteCase {
        bool text;
        int owner;
        bool subset, enabled;
    };
    for (const PasteCase& k : {PasteCase{true, 0, false, true}, PasteCase{false, 0, false, false},
                               PasteCase{true, 1, false, true}, PasteCase{true, 1, true, false},
                               PasteCase{true, 2, false, false}}) {
        MenuContext e;
        e.clipboard_text = k.text;
        e.input_owner = k.owner;
        e.editor_subset = k.subset;
        win_frame_menu_state(edit, e);
        EXPECT_EQ(grey(edit, 7), !k.enabled) << k.text << k.owner << k.subset;
    }

    MenuContext w;
    win_frame_menu_state(window, w);
    EXPECT_TRUE(grey(window, 12));
    EXPECT_TRUE(grey(window, 13));
    EXPECT_TRUE(grey(window, 86));
    // An editor in browse mode renames item 86 and ungreys it even though input has an owner,
    // while item 14 is greyed.
    w.editor_open = w.editor_browse = true;
    w.input_owner = 1;
    win_frame_menu_state(window, w);
    EXPECT_EQ(menu_find_id(window, 86)->text, "Data &Browser\tCtrl+8");
    EXPECT_FALSE(grey(window, 86));
    EXPECT_TRUE(grey(window, 14));

    MenuContext p;
    win_frame_menu_state(prefs, p);
    EXPECT_TRUE(grey(prefs, 18));
    p.prefsave = true;
    win_frame_menu_state(prefs, p);
    EXPECT_FALSE(grey(prefs, 18));
    // An item whose window this program does not serve yet stays greyed.
    EXPECT_TRUE(menu_item_enabled(*menu_find_id(prefs, 18)));
    // The context is not applied again, so the grey flag still says enabled and the change comes
    // from the ready mark alone.
    menu_set_ready(18, false);
    EXPECT_FALSE(menu_item_enabled(*menu_find_id(prefs, 18)));

    // Schemes: names shown; loading an empty one is greyed, and saving goes
    // in order.
    for (int id = 50; id <= 68; ++id) menu_set_ready(id, true);
    MenuContext s;
    // Slot n of schemes belongs to load id 51 + n and save id 61 + n. With slot 0 filled, 51 can
    // be loaded and 61 overwritten; 62 is the next free slot and open for saving, while 63 has to
    // wait until 62 is used.
    s.schemes[0] = "Mine";
    win_frame_menu_state(g_menus.scheme_load, s);
    win_frame_menu_state(g_menus.scheme_save, s);
    EXPECT_EQ(menu_find_id(g_menus.scheme_load, 51)->text, "Mine");
    EXPECT_FALSE(grey(g_menus.scheme_load, 51));
    EXPECT_TRUE(grey(g_menus.scheme_load, 52));
    EXPECT_FALSE(grey(g_menus.scheme_save, 61));
    EXPECT_FALSE(grey(g_menus.scheme_save, 62));
    EXPECT_TRUE(grey(g_menus.scheme_save, 63));
    // Clears the ready marks over the whole range below the user ids, so those set here don't
    // reach other tests.
    for (int id = 0; id < MENU_USER_ID_BASE; ++id) menu_set_ready(id, false);
}

TEST_F(MenuTest, ToolbarTips) {
    ToolbarContext none, graph_log, graph_log_target, log_off, editors;
    graph_log.graph_shown = graph_log.log_open = true;
    // Copied and then changed in one flag, so the two contexts differ in the print target alone:
    // with both a graph and a log present, Print means the log unless the graph is the target.
    graph_log_target = graph_log;
    graph_log_target.print_target_graph = true;
    log_off.log_open = true;
    // Open but not on is a suspended log, for which the button offers Resume instead of Suspend.
    log_off.log_on = false;
    editors.doeditor = editors.data_editor = true;
    struct Case {
        int id;
        const ToolbarContext* ctx;
        const char* tip;
    };
    const Case cases[] = {
        {10, &none, "Print"},          {10, &graph_log, "Print Log"},
        {10, &graph_log_target, "Print Graph"},
        {79, &none, "Open Log"},       {79, &graph_log, "Close/Suspend Log"},
        {79, &log_off, "Close/Resume Log"},
        {85, &none, "Do-file Editor"}, {85, &editors, "Bring Do-file Editor to Front"},
        {87, &editors, "Bring Data Browser to Front"},
        {88, &none, "Clear --more-- Condition"}, {20, &none, "Open (use)"},
    };
    for (const Case& c : cases) EXPECT_STREQ(win_toolbar_tip(c.id, *c.ctx), c.tip) << c.id;
    int buttons = 0;
    // Zeros in TOOLBAR_IDS are not buttons and add nothing to the sum.
    for (int id : TOOLBAR_IDS) buttons += id != 0;
    EXPECT_EQ(buttons, TOOLBAR_BUTTONS);
}

// The rest of the window family: words, kinds and their codes. The
// console's boxes answer stop and abort with 1 and a note with 0.
TEST_F(MenuTest, WindowFamilyWords) {
    struct Case {
        const char* line;
        int rc;
        // Null where the message is not compared and the code alone counts.
        const char* text;
    };
    // A missing word gives 198 and an unknown one 101. Some words may be shortened, as stopb, ab
    // and man are here, but sto and forw are refused.
    const Case cases[] = {
        {"window", 198, "invalid syntax\nr(198);\n"},
        {"window s", 101, "s not allowed\nr(101);\n"},
        {"window sto", 101, "sto not allowed\nr(101);\n"},
        {"window stopbox", 198, "invalid syntax\nr(198);\n"},
        {"window stopbox a \"x\"", 101, "a not allowed\nr(101);\n"},
        {"window stopbox stop", 1, "--Break--\nr(1);\n"},
        {"window stopb ab \"x\"", 1, "--Break--\nr(1);\n"},
        {"window stopbox n \"Hello\"", 0, ""},
        {"window stopbox cont", 0, ""},
        {"window manage forward", 198, "invalid syntax\nr(198);\n"},
        {"window manage forward foo", 101, "foo not allowed\nr(101);\n"},
        {"window manage forward results", 0, ""},
        {"window man forward help", 0, ""},
        {"window manage forw results", 101, "forw not allowed\nr(101);\n"},
        {"window manage minimize now", 101, "now not allowed\nr(101);\n"},
        {"window manage update variables", 101, "variables not allowed\nr(101);\n"},
        {"window manage update variable", 0, ""},
        {"window manage prefs", 198, "invalid syntax\nr(198);\n"},
        {"window manage print other", 101, "other not allowed\nr(101);\n"},
        {"subwin associate", 0, ""},
        {"doedit http://example.com/a", 632, "web filename not supported in this context\nr(632);\n"},
        {"doedit mine, opt", 101, nullptr},
        {"doedit using mine", 0, ""},
    };
    std::string text;
    for (const Case& c : cases) {
        EXPECT_EQ(wrun(c.line, &text), c.rc) << c.line;
        if (c.text) {
            EXPECT_EQ(text, c.text) << c.line;
        }
    }
    // printgr before any graph prints nothing. The unseen Graph window lives
    // for the whole process once a graph was drawn, which another test of
    // this program may have done first; printgr then prints.
    if (!win_gph_exists()) {
        EXPECT_EQ(wrun("printgr", &text), 0);
        EXPECT_EQ(text, "");
    }
    // Also shows that the refused "window manage minimize now" above did not minimise the frame
    // before it rejected the extra word.
    EXPECT_EQ(g_frame.minimised, 0);
    ASSERT_EQ(wrun("window manage minimize"), 0);
    EXPECT_EQ(g_frame.minimised, 1);
    ASSERT_EQ(wrun("window manage restore"), 0);
    EXPECT_EQ(g_frame.minimised, 0);
}

}  // namespace
