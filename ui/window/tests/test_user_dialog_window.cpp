// The user dialog's window: controls placed in dialog units, values flowing to and from their globals, keys and buttons, the frame while the dialog is up and the dialog kept in front of it.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/interp.h"
#include "engine/interp_state.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/run_facts.h"
#include "engine/tokenizer.h"
#include "engine/front_end.h"
#include "tests/unit/test_support.h"
#include "ui/common/layout.h"
#include "ui/common/menu_ids.h"
#include "ui/common/user_dialog.h"
#include "ui/window/dispatch.h"
#include "ui/window/frame.h"
#include "ui/window/tests/harness.h"
#include "ui/window/results_window.h"
#include "ui/window/text_windows.h"
#include "ui/window/user_dialog_window.h"
#include "ui/window/viewer_window.h"

namespace {

// Steps a user takes in the dialog, each once the dialog is up and the
// command of the last pressed button has run.
struct Script {
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    int tries = 0;
};

void drive(const std::shared_ptr<Script>& s) {
    if (s->next >= s->steps.size()) {
        // The last step should have closed the dialog: one left open is
        // closed here, so that a fault fails the test instead of hanging it.
        if (!g_udlg.shown) return;
        if (g_udlg.presses == 0 && ++s->tries >= 500) {
            ADD_FAILURE() << "the dialog stayed open after the last step";
            win_user_dialog()->close();
            return;
        }
        QTimer::singleShot(10, [s] { drive(s); });
        return;
    }
    if (!g_udlg.shown || g_udlg.presses > 0) {
        if (++s->tries < 500) QTimer::singleShot(10, [s] { drive(s); });
        return;
    }
    s->tries = 0;
    s->steps[s->next++]();
    QTimer::singleShot(0, [s] { drive(s); });
}

std::string global(const char* name) {
    char buffer[MACRO_BUF];
    return mac_get(name, buffer);
}

QAbstractButton* button(int ctl) { return qobject_cast<QAbstractButton*>(win_user_dialog_control(ctl)); }
QLineEdit* edit(int ctl) { return qobject_cast<QLineEdit*>(win_user_dialog_control(ctl)); }
QComboBox* combo(int ctl) { return qobject_cast<QComboBox*>(win_user_dialog_control(ctl)); }

// The GUI font's dialog base units: the average width of the 52 letters,
// rounded, and the font's height.
QSize base_units() {
    const QFontMetrics fm(QApplication::font());
    return {(fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") + 26) / 52, fm.height()};
}

class UserDialogWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!g_mem.block) {
            ASSERT_EQ(mem_set_size(MEM_DEFAULT_SIZE), 0);
        }
        saved_batch_ = g_batch;
        g_batch = 0;
        // The session test may have ended an interpreter run before.
        saved_shutdown_ = g_shutdown;
        g_shutdown = 0;
        OvFrame* f = frame();
        f->resize(900, 700);
        f->show();
        win_text_windows_create();
        win_toolbar_create(f);
        win_user_dialog_install();
        udlg_clear_definitions();
        g_udlg = UserDialogState{};
        process_events();
    }
    void TearDown() override {
        g_udlg_front = UserDialogFrontEnd{};
        g_udlg = UserDialogState{};
        for (const char* m : {"a", "r", "lst", "mlst", "cmb", "mc", "ed", "esc", "hb", "err", "g", "ok", "dep", "h", "ms"})
            mac_drop(m);
        g_batch = saved_batch_;
        g_shutdown = saved_shutdown_;
        WindowTest::TearDown();
    }
    // Runs a command line as the command loop does; its return code.
    static int run(const std::string& line) {
        std::snprintf(g_cmdbuf, sizeof g_cmdbuf, "%s", line.c_str());
        tok_set_input(g_cmdbuf);
        prog_execute();
        return g_flags.last_rc;
    }
    void define(std::initializer_list<const char*> lines) {
        for (const char* line : lines) ASSERT_EQ(run(std::string("window control ") + line), 0) << line;
    }
    // Shows the dialog while the steps run; the return code of window dialog.
    int show(const std::string& words, std::vector<std::function<void()>> steps) {
        auto script = std::make_shared<Script>();
        script->steps = std::move(steps);
        QTimer::singleShot(0, [script] { drive(script); });
        const int rc = run("window dialog " + words);
        EXPECT_EQ(script->next, script->steps.size()) << "steps left when the dialog closed";
        return rc;
    }
    static QMdiSubWindow* dialog() { return qobject_cast<QMdiSubWindow*>(win_user_dialog()); }
    static QAction* tool(int id) { return g_ovframe->toolbar()->findChild<QAction*>(QString("tool%1").arg(id)); }

private:
    int saved_batch_ = 0;
    unsigned char saved_shutdown_ = 0;
};

TEST_F(UserDialogWindowTest, OpensInDialogUnitsWhileTheFrameWaits) {
    mac_set("ok", "exit 3050");
    define({"check \"&Robust\" 10 10 80 10 a", "edit 10 25 120 12 ed", "button \"OK\" 10 80 40 14 ok default"});
    const QSize u = base_units();
    QPointer<QMdiSubWindow> shown;
    QRect check_place;
    bool command_visible = true, front_enabled = false, open_enabled = true, raised = false;
    const int rc = show("\"Regression\" . . 150 100", {
        [&] {
            shown = dialog();
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->objectName(), "OvDialog");
            EXPECT_EQ(shown->windowTitle(), "Regression");
            EXPECT_EQ(shown->mdiArea(), g_ovframe->desk());
            EXPECT_EQ(shown->size(), QSize(150 * u.width() / 5, 100 * u.height() / 8));
            check_place = win_user_dialog_control(0)->geometry();
            EXPECT_EQ(button(0)->text(), "Robust");
            command_visible = g_command_line->parentWidget()->isVisible();
            front_enabled = tool(81)->isEnabled();
            QMenu* file = g_ovframe->menuBar()->actions()[0]->menu();
            Q_EMIT file->aboutToShow();
            open_enabled = file->actions()[0]->isEnabled();
            // Dialog to front brings it back over another window.
            g_ovframe->desk()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(g_results_window->parentWidget()));
            tool(81)->trigger();
            raised = g_ovframe->desk()->activeSubWindow() == shown;
        },
        // Enter in the edit box presses the default button.
        [] { QTest::keyClick(edit(1), Qt::Key_Return); },
    });
    EXPECT_EQ(rc, 3050);
    EXPECT_EQ(check_place, QRect(10 * u.width() / 5, 10 * u.height() / 8, 80 * u.width() / 5, 10 * u.height() / 8));
    EXPECT_FALSE(command_visible);
    EXPECT_TRUE(front_enabled);
    EXPECT_FALSE(open_enabled);
    EXPECT_TRUE(raised);
    // Afterwards the frame is as it was and r() holds the centred place.
    EXPECT_TRUE(g_command_line->parentWidget()->isVisible());
    EXPECT_FALSE(tool(81)->isEnabled());
    const QSize desk = g_ovframe->desk()->viewport()->size();
    const int x = (desk.width() - 150 * u.width() / 5) / 2, y = (desk.height() - 100 * u.height() / 8) / 2;
    EXPECT_EQ(run("assert r(x) == " + std::to_string(x) + " & r(y) == " + std::to_string(y)), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(g_udlg.count, 0);
}

// While the dialog owns input it stays above the frame's other windows: a
// click in the Results window, on its title bar, or Ctrl+1 leaves it in
// front with the keyboard in its current edit, whose text is neither
// selected nor replaced by the next key; the other edit is untouched.
TEST_F(UserDialogWindowTest, StaysInFrontAndKeepsWhatWasTyped) {
    mac_set("ed", "alpha");
    mac_set("h", "beta");
    mac_set("esc", "exit 3000");
    define({"edit 10 10 120 12 ed", "edit 10 30 120 12 h", "button \"Close\" 10 60 40 14 esc escape"});
    QMdiSubWindow* results = qobject_cast<QMdiSubWindow*>(g_results_window->parentWidget());
    results->setGeometry(0, 0, 700, 500);
    win_dispatch_install();
    QApplication::setActiveWindow(g_ovframe);
    const auto type = [](const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(QApplication::focusWidget(), *c);
    };
    const struct {
        const char* action;
        std::function<void()> act;
    } cases[] = {
        {"click in Results", [] { QTest::mouseClick(g_results_window->viewport(), Qt::LeftButton, {}, {300, 200}); }},
        {"Results title bar",
         [] { click_title_bar(qobject_cast<QMdiSubWindow*>(g_results_window->parentWidget())); }},
        {"Ctrl+1", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::ControlModifier); }},
    };
    std::string typed = "beta more";
    std::vector<std::function<void()>> steps;
    steps.push_back([&] {
        ASSERT_TRUE(dialog());
        dialog()->move(200, 150);
        // A click at the end of the second edit's text, then typing there.
        QLineEdit* second = edit(1);
        QTest::mouseClick(second, Qt::LeftButton, {}, {second->width() - 4, second->height() / 2});
        process_events();
        ASSERT_EQ(QApplication::focusWidget(), second);
        type(" more");
        EXPECT_EQ(global("h"), typed);
    });
    for (const auto& c : cases)
        steps.push_back([&] {
            c.act();
            process_events();
            EXPECT_EQ(top_child(), dialog()) << c.action;
            EXPECT_EQ(QApplication::focusWidget(), edit(1)) << c.action;
            EXPECT_FALSE(edit(1)->hasSelectedText()) << c.action;
            type("Q");
            typed += "Q";
            EXPECT_EQ(global("h"), typed) << c.action;
            EXPECT_EQ(global("ed"), "alpha") << c.action;
        });
    steps.push_back([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
    EXPECT_EQ(show("\"Two\" . . 150 90", steps), 3000);
    EXPECT_EQ(global("h"), "beta moreQQQ");
}

// While the dialog owns input every key goes to it, whatever window comes
// up: the Viewer opened by a button's whelp, by Ctrl+7 and by the help
// dialog shows itself under the dialog, whose edit keeps the keyboard and
// every character typed; Ctrl+4 leaves the Command window hidden.
TEST_F(UserDialogWindowTest, KeepsTheKeysWhateverWindowComesUp) {
    const HelpFolder help("udlg_viewer", {{"mytopic.hlp", "my topic\n"}, {"other.hlp", "another topic\n"}});
    win_dispatch_install();
    QApplication::setActiveWindow(g_ovframe);
    mac_set("h", "beta");
    mac_set("hb", "whelp mytopic");
    mac_set("esc", "exit 3000");
    define({"edit 10 10 120 12 h", "button \"Help\" 10 30 40 14 hb", "button \"Close\" 60 30 40 14 esc escape"});
    const auto ctrl = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier); };
    const struct {
        const char* action;
        std::function<void()> act;
        const char* viewer_title;   // null: the Viewer is not looked at
    } cases[] = {
        {"whelp from a button", [] { button(1)->click(); }, "Orvex Help [mytopic]"},
        {"Ctrl+7", [&] { ctrl(Qt::Key_7); }, "Orvex Help [mytopic]"},
        {"the help dialog",
         [&] {
             g_viewer_window->parentWidget()->close();
             process_events();
             PromptAnswer topic;
             topic.result = PromptResult::OK;
             topic.text = "other";
             prompter().answer(topic);
             ctrl(Qt::Key_7);
         },
         "Orvex Help [other]"},
        {"Ctrl+4", [&] { ctrl(Qt::Key_4); }, "Orvex Help [other]"},
        // The layout's defaults show the Command window and hide the Viewer.
        {"Default Windowing", [] { win_frame_command(MENU_CMD_DEFAULT_WINDOWING); }, nullptr},
    };
    std::string typed = "beta";
    std::vector<std::function<void()>> steps;
    const WindowLayout saved_layout = g_layout;
    std::vector<WinFont> saved_fonts(std::begin(g_window_fonts), std::end(g_window_fonts));
    const auto click_edit = [] {
        QLineEdit* e = edit(0);
        QTest::mouseClick(e, Qt::LeftButton, {}, {e->width() - 4, e->height() / 2});
    };
    steps.push_back(click_edit);
    for (const auto& c : cases) {
        steps.push_back(c.act);
        // Once the window that came up (and a button's command) is done and
        // the event loop has turned.
        steps.push_back([] {});
        steps.push_back([&] {
            if (c.viewer_title) {
                ASSERT_TRUE(g_viewer_window) << c.action;
                EXPECT_EQ(g_viewer_window->parentWidget()->windowTitle().toStdString(), c.viewer_title) << c.action;
                EXPECT_TRUE(g_viewer_window->isVisible()) << c.action;
            }
            EXPECT_EQ(top_child(), dialog()) << c.action;
            EXPECT_FALSE(g_command_line->parentWidget()->isVisible()) << c.action;
            // A pressed button is the dialog's current control; a click
            // takes the keyboard back into the edit.
            if (QApplication::focusWidget() == button(1)) click_edit();
            EXPECT_EQ(QApplication::focusWidget(), edit(0)) << c.action;
            for (const char* k = "Z1 "; *k; ++k) QTest::keyClick(QApplication::focusWidget(), *k);
            typed += "Z1 ";
            EXPECT_EQ(global("h"), typed) << c.action;
            if (g_viewer_window) {
                EXPECT_FALSE(g_viewer_window->command_box()->text().contains('Z')) << c.action;
            }
        });
    }
    steps.push_back([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); });
    EXPECT_EQ(show("\"Owner\" . . 150 70", steps), 3000);
    EXPECT_EQ(global("h"), "betaZ1 Z1 Z1 Z1 Z1 ");
    g_layout = saved_layout;
    std::copy(saved_fonts.begin(), saved_fonts.end(), g_window_fonts);
    EXPECT_TRUE(g_command_line->parentWidget()->isVisible());
}

TEST_F(UserDialogWindowTest, ControlsShowAndWriteTheirGlobals) {
    mac_set("a", "yes");
    mac_set("r", "7");
    mac_set("lst", "x,,y");
    mac_set("mlst", "a b");
    mac_set("g", "old");
    mac_set("esc", "exit 3000");
    mac_set("hb", "global r abc");
    mac_set("err", "error 198");
    define({"check \"c\" 1 1 40 10 a",                                   // 0
            "radbegin \"r1\" 1 12 40 10 r", "radio \"r2\" 1 24 40 10 r",  // 1, 2
            "radio \"r3\" 1 36 40 10 r", "radend \"r4\" 1 48 40 10 r",    // 3, 4
            "scombo lst 50 1 60 40 cmb parse(,)",                        // 5
            "mcombo mlst 50 20 60 40 mc",                                // 6
            "edit 50 40 60 12 ed",                                       // 7
            "button \"Close\" 50 60 30 14 esc escape",                   // 8
            "button \"Help\" 90 60 30 14 hb help",                       // 9
            "button \"Err\" 90 80 30 14 err",                            // 10
            "static g 1 80 40 10",                                       // 11
            "msimple mlst 1 100 60 40 ms"});                             // 12
    const int rc = show("\"Values\" 5 5 140 150", {
        [] {
            EXPECT_TRUE(button(0)->isChecked());
            EXPECT_EQ(global("a"), "1");
            for (int k = 1; k <= 4; ++k) EXPECT_EQ(button(k)->isChecked(), k == 4) << k;
            EXPECT_EQ(global("r"), "4");
            QComboBox* list = combo(5);
            ASSERT_EQ(list->count(), 3);
            EXPECT_EQ(list->itemText(0), "x");
            EXPECT_EQ(list->itemText(1), "");
            EXPECT_EQ(list->itemText(2), "y");
            // Choosing a, then b, in the m-combo appends.
            QComboBox* m = combo(6);
            Q_EMIT m->activated(0);
            Q_EMIT m->activated(1);
            EXPECT_EQ(global("mc"), "a b");
            EXPECT_EQ(m->currentText(), "a b");
            // The simple kind: an edit line over its list.
            auto* simple = win_user_dialog_control(12)->parentWidget()->findChild<QListWidget*>();
            ASSERT_NE(simple, nullptr);
            ASSERT_EQ(simple->count(), 2);
            Q_EMIT simple->itemClicked(simple->item(1));
            Q_EMIT simple->itemClicked(simple->item(0));
            EXPECT_EQ(global("ms"), "b a");
            EXPECT_EQ(edit(12)->text(), "b a");
            // Each keystroke is stored; an emptied edit box drops its global.
            QTest::keyClick(edit(7), Qt::Key_H);
            EXPECT_EQ(global("ed"), "h");
            QTest::keyClick(edit(7), Qt::Key_I);
            EXPECT_EQ(global("ed"), "hi");
            QTest::keyClick(edit(7), Qt::Key_Backspace);
            QTest::keyClick(edit(7), Qt::Key_Backspace);
            EXPECT_EQ(mac_value_ptr("ed"), nullptr);
            // Clicks: the check box toggles, a radio button takes the group.
            button(0)->click();
            EXPECT_FALSE(button(0)->isChecked());
            EXPECT_EQ(global("a"), "0");
            button(2)->click();
            EXPECT_EQ(global("r"), "2");
            for (int k = 1; k <= 4; ++k) EXPECT_EQ(button(k)->isChecked(), k == 2) << k;
            // Tab moves on from the edit box to the next control.
            udlg_set_current(7);
            QTest::keyClick(edit(7), Qt::Key_Tab);
            EXPECT_EQ(udlg_current_control(), 8);
            // F1 presses the help button: its command runs, then the
            // controls show their globals again.
            QTest::keyClick(edit(7), Qt::Key_F1);
        },
        [] {
            EXPECT_EQ(global("r"), "1");
            EXPECT_TRUE(button(1)->isChecked());
            EXPECT_FALSE(button(2)->isChecked());
            // A command that fails leaves the dialog up, refreshed.
            mac_set("g", "new");
            button(10)->click();
        },
        [] {
            EXPECT_EQ(g_udlg.last_rc, 198);
            EXPECT_EQ(qobject_cast<QLabel*>(win_user_dialog_control(11))->text(), "new");
            // Esc presses the escape button, whose command closes.
            QTest::keyClick(combo(5)->lineEdit(), Qt::Key_Escape);
        },
    });
    EXPECT_EQ(rc, 3000);
}

TEST_F(UserDialogWindowTest, DialogAtDotOpensWhereTheLastWasLeft) {
    // No controls: an empty dialog with its title. The user moves it, then
    // closes it from its frame.
    EXPECT_EQ(show("\"First\" . . 60 40", {[] {
                  EXPECT_EQ(dialog()->windowTitle(), "First");
                  dialog()->move(30, 20);
                  dialog()->close();
              }}),
              0);
    EXPECT_EQ(run("assert r(x) == 30 & r(y) == 20"), 0);
    QPoint place;
    EXPECT_EQ(show("\"Second\" . . 80 50", {[&] {
                  place = dialog()->pos();
                  QTest::keyClick(dialog()->widget(), Qt::Key_F4, Qt::AltModifier);
              }}),
              0);
    EXPECT_EQ(place, QPoint(30, 20));
    EXPECT_FALSE(g_udlg.shown);
}

// A click on the close button closes the dialog wherever the pointer was
// seen last: nowhere in the window (it appeared under a still pointer), or
// on its title (the pointer then jumped to the button).
TEST_F(UserDialogWindowTest, TheCloseButtonClosesWithNoMoveToItFirst) {
    for (const bool over_title : {false, true}) {
        SCOPED_TRACE(over_title ? "pointer last on the title" : "pointer never in the window");
        EXPECT_EQ(show("\"Closed\" . . 80 50", {[over_title] {
                      if (over_title) hover_title_bar(dialog());
                      close_by(dialog(), CloseRoute::BUTTON_UNMOVED);
                  }}),
                  0);
        EXPECT_FALSE(g_udlg.shown);
    }
}

}  // namespace
