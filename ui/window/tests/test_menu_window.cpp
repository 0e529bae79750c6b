// The frame's menus, File actions, the General Preferences sheet and the
// window command family in the windowed program.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>

#include "engine/macros.h"
#include "engine/prefs.h"
#include "engine/memory.h"
#include "engine/run_facts.h"
#include "engine/tokenizer.h"
#include "graphics/gph_prefs_store.h"
#include "net/proxy.h"
#include "ui/window/tests/harness.h"
#include "ui/common/general_prefs.h"
#include "ui/common/menu_model.h"
#include "ui/common/type_ahead_ring.h"
#include "ui/ui_cmds.h"
#include "engine/front_end.h"
#include "ui/window/frame.h"

namespace {

// Drives the frame's menus and the window command family from outside, by triggering actions,
// emitting aboutToShow, calling command handlers or sending frame command numbers, then checks
// what reached the type-ahead ring, the prompter's log or the global settings. The fixture gives
// each test its own HOME and puts HOME, the batch flag and the proxy settings back afterwards,
// since these outlive a test. Whatever answers a prompt, popup or modal sheet has to be queued
// before the call that opens it, because that call returns only once it is answered.
class MenuWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The block is global, so it is sized only when nothing has set it up yet.
        if (!g_mem.block) {
            ASSERT_EQ(mem_set_size(MEM_DEFAULT_SIZE), 0);
        }
        const char* home = std::getenv("HOME");
        // Copied into a string, because the setenv below may overwrite or free the storage getenv
        // points to. An unset HOME is held as an empty string.
        saved_home_ = home ? home : "";
        // A home of its own: the preference file starts empty.
        std::string dir = testing::TempDir() + "orvex_menuXXXXXX";
        // mkdtemp replaces the six X's in place, so the directory's real name is in dir only after
        // this call.
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        home_ = dir;
        setenv("HOME", home_.c_str(), 1);
        saved_batch_ = g_batch;
        g_batch = 0;
        saved_proxy_ = g_proxy;
    }
    void TearDown() override {
        g_batch = saved_batch_;
        g_proxy = saved_proxy_;
        // A file name left here would enable Save in a later test that expects it greyed.
        mac_drop("S_FN");
        setenv("HOME", saved_home_.c_str(), 1);
        std::filesystem::remove_all(home_);
        WindowTest::TearDown();
    }
    // Runs a command's handler over its words, as the dispatcher does.
    static int run(int (*handler)(int), const char* words) {
        // The words reach the handler through the tokenizer, not as an argument. The static buffer
        // outlives the call and is overwritten by the next one; words beyond 1023 characters are
        // cut.
        static char line[1024];
        std::snprintf(line, sizeof line, "%s", words);
        tok_set_input(line);
        return handler(0);
    }
    // The text must match exactly, ampersand included. Null means no such title, or a bar entry
    // that has no popup of its own.
    static QMenu* bar_menu(OvFrame* f, const char* text) {
        for (QAction* a : f->menuBar()->actions())
            if (a->text() == text) return a->menu();
        return nullptr;
    }
    // Entry texts carry their shortcut after a tab, so "&Save" alone would not find
    // "&Save\tCtrl+S".
    static QAction* action(QMenu* m, const char* text) {
        for (QAction* a : m->actions())
            if (a->text() == text) return a;
        return nullptr;
    }

private:
    std::string saved_home_, home_;
    int saved_batch_ = 0;
    ProxySettings saved_proxy_;
};

TEST_F(MenuWindowTest, BarShowsTheTableAndGreysAsPopupsOpen) {
    OvFrame* f = frame();
    QStringList titles;
    for (QAction* a : f->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&Prefs", "&Window", "&Help"}));
    QMenu* file = bar_menu(f, "&File");
    ASSERT_NE(file, nullptr);
    // QMenu lists separators among its actions, so any separator counts towards the 11.
    EXPECT_EQ(file->actions().size(), 11);
    // No file name and no observations: Save and Save As greyed; the
    // windows of later issues (Print Log) stay grey.
    Q_EMIT file->aboutToShow();
    EXPECT_TRUE(action(file, "&Open...\tCtrl+O")->isEnabled());
    EXPECT_FALSE(action(file, "&Save\tCtrl+S")->isEnabled());
    EXPECT_FALSE(action(file, "Save &As...\tShift+Ctrl+S")->isEnabled());
    EXPECT_FALSE(action(file, "Print &Log")->isEnabled());
    ASSERT_EQ(mac_set("S_FN", "/d/a.dta"), 0);
    // Entries are greyed when the popup is about to open, so the new S_FN shows only after a
    // second signal.
    Q_EMIT file->aboutToShow();
    EXPECT_TRUE(action(file, "&Save\tCtrl+S")->isEnabled());
    // Only Graph and Log wait for their windows in the Window menu.
    QMenu* window = bar_menu(f, "&Window");
    Q_EMIT window->aboutToShow();
    for (const char* text : {"&Results\tCtrl+1", "&Command\tCtrl+4", "R&eview\tCtrl+5", "&Variables\tCtrl+6"})
        EXPECT_TRUE(action(window, text)->isEnabled()) << text;
    EXPECT_FALSE(action(window, "&Graph\tCtrl+2")->isEnabled());
    EXPECT_FALSE(action(window, "&Log\tCtrl+3")->isEnabled());
    // The Help menu's entries open the Viewer.
    QMenu* help = bar_menu(f, "&Help");
    EXPECT_TRUE(action(help, "&Contents")->isEnabled());
    // The schemes' names as they are stored; an empty one cannot be loaded.
    for (int k = 1; k <= GPH_SCHEMES; ++k)
        std::snprintf(g_gph_scheme_names[k], sizeof g_gph_scheme_names[k], "%s", k == 1 ? "Mine" : GPH_SCHEME_EMPTY);
    QMenu* load = action(bar_menu(f, "&Prefs"), "Load Graph Preferences")->menu();
    Q_EMIT load->aboutToShow();
    // Scheme slots count from 1 and slot k stands at index k: slot 1, "Mine", can be loaded, while
    // slot 2 holds the empty name and is greyed.
    EXPECT_EQ(load->actions()[1]->text(), "Mine");
    EXPECT_TRUE(load->actions()[1]->isEnabled());
    EXPECT_FALSE(load->actions()[2]->isEnabled());
    // The names are global, so the one slot that was filled is emptied again.
    std::snprintf(g_gph_scheme_names[1], sizeof g_gph_scheme_names[1], "%s", GPH_SCHEME_EMPTY);
}

TEST_F(MenuWindowTest, UserMenusReachTheBarAndTypeTheirCommands) {
    OvFrame* f = frame();
    ASSERT_EQ(run(cmd_window_menu, "append popout sysmenu \"&Analysis\""), 0);
    ASSERT_EQ(run(cmd_window_menu, "append string Analysis \"&Summarize\" \"summarize\""), 0);
    process_events();
    QMenu* analysis = bar_menu(f, "&Analysis");
    ASSERT_NE(analysis, nullptr);
    QAction* item = action(analysis, "&Summarize");
    ASSERT_NE(item, nullptr);
    item->trigger();
    process_events();
    // The choice is typed into the ring rather than run here: a 0xff byte, the command, then a
    // carriage return.
    EXPECT_EQ(ring_text(), "\xffsummarize\r");
    // A user bar replaces the built-in one until sysmenu.
    ASSERT_EQ(run(cmd_window_menu, "set Analysis"), 0);
    process_events();
    // The entries of Analysis become the bar itself, so its single item stands where the titles
    // were.
    ASSERT_EQ(f->menuBar()->actions().size(), 1);
    EXPECT_EQ(f->menuBar()->actions()[0]->text(), "&Summarize");
    ASSERT_EQ(run(cmd_sysmenu, ""), 0);
    process_events();
    // Five built-in menus plus Analysis: sysmenu brings back the built-in bar without dropping the
    // user's popup. Only clear takes it down to five.
    EXPECT_EQ(f->menuBar()->actions().size(), 6);
    ASSERT_EQ(run(cmd_window_menu, "clear"), 0);
    process_events();
    EXPECT_EQ(f->menuBar()->actions().size(), 5);
}

TEST_F(MenuWindowTest, TrackedPopupRunsItsChoice) {
    frame();
    ASSERT_EQ(run(cmd_window_menu, "popup Pick"), 0);
    ASSERT_EQ(run(cmd_window_menu, "append string Pick One \"display 1\""), 0);
    // Queued first, because track stays in the popup's own event loop. The timer fires inside that
    // loop, and since trigger() does not close a menu, close() is what lets track return.
    QTimer::singleShot(0, [] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        popup->actions()[0]->trigger();
        popup->close();
    });
    ASSERT_EQ(run(cmd_window_menu, "track Pick 100 100 center"), 0);
    // The literal is split because "d" is a hex digit and would otherwise be read as part of the
    // \xff escape.
    EXPECT_EQ(ring_text(), "\xff" "display 1\r");
    run(cmd_window_menu, "clear");
}

TEST_F(MenuWindowTest, StopboxAndFileActionsGoThroughThePrompter) {
    frame();
    // Answers are queued ahead of the command that asks: Cancel makes rusure return 1, OK makes it
    // return 0.
    prompter().answer(PromptResult::CANCEL);
    EXPECT_EQ(run(cmd_window, "stopbox rusure \"Sure?\" \"Really\""), 1);
    prompter().answer(PromptResult::OK);
    EXPECT_EQ(run(cmd_window, "stopbox rusure \"Sure?\" \"Really\""), 0);
    EXPECT_EQ(run(cmd_window, "stopbox stop"), 1);
    ASSERT_EQ(prompter().requests.size(), 3u);
    EXPECT_EQ(prompter().requests[0].text, "Sure?\r\nReally");
    EXPECT_EQ(prompter().requests[0].caption, "Orvex");
    EXPECT_EQ(prompter().requests[0].buttons, PromptButtons::OK_CANCEL);
    EXPECT_EQ(prompter().requests[2].icon, PromptIcon::STOP);
    // File > Do through its menu item.
    PromptAnswer pick;
    pick.result = PromptResult::OK;
    pick.path = "/d/run.do";
    prompter().answer(pick);
    action(bar_menu(frame(), "&File"), "&Do...")->trigger();
    process_events();
    EXPECT_EQ(prompter().log().back(), "open Select Batch File to Do");
    // The chosen path is quoted in the typed command, and no 0xff byte leads it, unlike a user
    // menu's command.
    EXPECT_EQ(ring_text(), "do \"/d/run.do\"\r");
    // Save Graph with no Graph window.
    win_frame_command(47);
    EXPECT_EQ(prompter().log().back(), "Orvex: There is no current graph to save.");
}

TEST_F(MenuWindowTest, GeneralPreferencesNetworkPage) {
    frame();
    // Starting from fresh settings means the two flags checked at the end can come only from the
    // click in the sheet.
    g_proxy = ProxySettings{};
    net_set_proxy_host("old.example");
    net_set_proxy_password("pw");
    // Set up before command 72, which does not return until the sheet is closed.
    post_to_modal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), "General Preferences");
        auto* tabs = w->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->count(), 3);
        EXPECT_EQ(tabs->tabText(0), "Results Colors");
        EXPECT_EQ(tabs->tabText(2), "Internet Prefs");
        auto* password = w->findChild<QLineEdit*>("net1004");
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(password->text(), "pw");
        auto* proxy = w->findChild<QCheckBox*>("net1101");
        auto* auth = w->findChild<QCheckBox*>("net1102");
        // The page has to be in front before its check box can take a mouse click.
        tabs->setCurrentIndex(2);
        // A check box responds only over its indicator and label, so the click lands 5 pixels from
        // the left edge rather than in the middle. Ticking authentication also ticks the proxy
        // box.
        QTest::mouseClick(auth, Qt::LeftButton, {}, QPoint(5, auth->height() / 2));
        EXPECT_TRUE(proxy->isChecked());
        EXPECT_TRUE(auth->isChecked());
        w->findChild<QLineEdit*>("net1001")->clear();
        w->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click();
    });
    win_frame_command(72);
    // The emptied host field leaves the host as it was.
    EXPECT_STREQ(g_proxy.host, "old.example");
    EXPECT_EQ(g_proxy.use_proxy, 1);
    EXPECT_EQ(g_proxy.use_auth, 1);
}

TEST_F(MenuWindowTest, CancelledSheetPutsBackThePenColour) {
    frame();
    win_rescolor_defaults();
    PromptAnswer colour;
    colour.result = PromptResult::OK;
    colour.colour = 0x123456;
    prompter().answer(colour);
    post_to_modal([](QWidget* w) {
        w->findChild<QPushButton*>("colour1025")->click();   // Pen 4
        // The picked colour is applied while the sheet is still open, 0x12 being the red byte of
        // 0x123456, so Cancel has a real change to undo.
        EXPECT_EQ(g_rescolor.rgb[4][0], 0x12);
        w->findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Cancel)->click();
    });
    win_frame_command(72);
    EXPECT_EQ(prompter().requests.back().kind, PromptKind::COLOUR);
    // The prompter takes red in the high byte and the colour table keeps it in the low byte:
    // 0xff0000 here and 0x0000ff in table[4] are the same red.
    EXPECT_EQ(prompter().requests.back().colour, 0xff0000u);
    EXPECT_EQ(g_rescolor.table[4], 0x0000ffu);
    // Save Windowing Preferences asks, then keeps the colours for the next
    // run and offers Load Windowing Preferences.
    win_rescolor_set(2, 7, 8, 9);
    prompter().answer(PromptResult::CANCEL);
    win_frame_command(17);
    EXPECT_EQ(prompter().log().back(), "Orvex: Save current Orvex window settings?");
    char text[80];
    // The fallback "no" comes back because the cancelled save wrote nothing.
    win_pref_read("Overall", "Prefsave", "no", text, sizeof text);
    EXPECT_STREQ(text, "no");
    g_frame.minimised = 0;
    prompter().answer(PromptResult::OK);
    win_frame_command(17);
    win_pref_read("Results", "Red", "", text, sizeof text);
    // One red value per pen, starting at pen 0: the third is the 7 just set for pen 2, and the
    // fifth is pen 4's default 255.
    EXPECT_STREQ(text, "0,255,7,0,255,255");
    win_pref_read("Overall", "Prefsave", "no", text, sizeof text);
    EXPECT_STREQ(text, "yes");
    // The defaults go in first, so that the 7 found afterwards must have come from the preference
    // file.
    win_rescolor_defaults();
    win_frame_command(18);
    EXPECT_EQ(g_rescolor.rgb[2][0], 7);
    // Default Windowing puts the colours back too.
    win_rescolor_set(0, 1, 2, 3);
    win_frame_command(19);
    EXPECT_EQ(g_rescolor.table[0], 0u);
}

}  // namespace
