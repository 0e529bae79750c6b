// Where typed keys land: after clicks on the Variables, Results and Review windows, their title bars and system menus, a cancelled font dialog, a menu closed with Esc by every route and the frame opened again, a command typed without a click arrives whole in the Command window; the Review and Variables windows keep their view keys once given the keyboard.
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <functional>
#include <string>

#include "data/dataset.h"
#include "data/variables.h"
#include "tests/unit/test_support.h"
#include "ui/common/layout.h"
#include "ui/common/pump.h"
#include "ui/common/var_window.h"
#include "ui/window/dispatch.h"
#include "ui/window/focus_return.h"
#include "ui/window/frame.h"
#include "ui/window/qt_prompter.h"
#include "ui/window/results_window.h"
#include "ui/window/tests/harness.h"
#include "ui/window/text_windows.h"
#include "ui/window/var_list_window.h"
#include "ui/window/window_layout.h"

namespace {

class FocusReturnTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        fresh_data();
        for (const char* v : {"x", "y"}) ASSERT_EQ(var_add(v, ST_FLOAT), 0);
        frame()->resize(900, 700);
        win_text_windows_create();
        win_review_show(true);
        win_varwin_show(true);
        // Side by side, as the default layout has them on a large screen:
        // a click lands on the window it aims at.
        const struct {
            int slot;
            QRect place;
        } places[] = {{SLOT_REVIEW, {0, 0, 200, 250}},
                      {SLOT_VARIABLES, {0, 250, 200, 250}},
                      {SLOT_RESULTS, {200, 0, 600, 380}},
                      {SLOT_COMMAND, {200, 380, 600, 120}}};
        for (const auto& p : places) {
            sub(p.slot)->setGeometry(p.place);
            sub(p.slot)->show();
        }
        frame()->show();
        QApplication::setActiveWindow(frame());
        win_dispatch_install();
        process_events();
        ASSERT_TRUE(g_command_line && g_var_window && g_review_list && g_results_window);
        g_command_line->clear();
        ring_text();
    }
    void TearDown() override {
        fresh_data();
        WindowTest::TearDown();
    }
    static QMdiSubWindow* sub(int slot) { return win_layout_window(slot); }
    // The middle of a row of the Variables window.
    static QPoint var_row(int row) {
        g_var_window->viewport()->repaint();
        return {5, row * g_varv.row_height + g_varv.row_height / 2};
    }
};

// A click on a variable types its name at the caret and leaves the
// keyboard there; so does a click on an empty row, a double click, and a
// press on the window's title bar.
TEST_F(FocusReturnTest, VariablesWindowLeavesTheKeyboardInTheCommandWindow) {
    const struct {
        const char* action;
        std::function<void()> act;
        const char* typed;
        const char* landed;
    } cases[] = {
        {"click on x", [] { QTest::mouseClick(g_var_window->viewport(), Qt::LeftButton, {}, var_row(0)); }, " y",
         " x y\r"},
        {"click on an empty row", [] { QTest::mouseClick(g_var_window->viewport(), Qt::LeftButton, {}, var_row(5)); },
         "di 2", "di 2\r"},
        {"double click on y",
         [] {
             // Two presses and releases, the second press also a double click.
             QWidget* v = g_var_window->viewport();
             QTest::mouseClick(v, Qt::LeftButton, {}, var_row(1));
             QTest::mousePress(v, Qt::LeftButton, {}, var_row(1));
             QTest::mouseDClick(v, Qt::LeftButton, {}, var_row(1));
             QTest::mouseRelease(v, Qt::LeftButton, {}, var_row(1));
         },
         " x", " y y x\r"},
        {"title bar", [] { click_title_bar(sub(SLOT_VARIABLES)); }, "di 4", "di 4\r"},
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(type_line(c.typed), c.landed) << c.action;
        EXPECT_TRUE(g_command_line->text().isEmpty()) << c.action;
    }
}

// A press on the Results window's title bar, its system menu closed with
// Esc, and its font dialog cancelled: the keyboard is back in the Command
// window, and the Results window stays the child that Copy serves.
TEST_F(FocusReturnTest, ResultsWindowHandsTheKeyboardBack) {
    QMdiSubWindow* results = sub(SLOT_RESULTS);
    click_title_bar(results);
    EXPECT_EQ(type_line("di 31"), "di 31\r");
    EXPECT_EQ(win_active_child(), results);

    results->showSystemMenu();
    process_events();
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    EXPECT_EQ(type_line("di 32"), "di 32\r");

    QtPrompter dialogs;
    ui_set_prompter(&dialogs);
    QMenu* menu = results->systemMenu();
    QAction* fonts = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "&Fonts") fonts = a;
    ASSERT_NE(fonts, nullptr);
    results->showSystemMenu();
    process_events();
    menu->setActiveAction(fonts);
    bool cancelled = false;
    post_to_modal([&cancelled](QWidget* w) {
        cancelled = true;
        QTest::keyClick(w, Qt::Key_Escape);
    });
    QTest::keyClick(menu, Qt::Key_Return);
    ui_set_prompter(&prompter());
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(type_line("di 33"), "di 33\r");
}

// A press on the Review window's title bar does not move its selection,
// and typing there lands whole in the Command window. A click on a command
// puts it into the Command window, with the keyboard there to go on typing.
TEST_F(FocusReturnTest, ReviewTitleBarLeavesTheTypingToTheCommandWindow) {
    for (const char* c : {"describe", "summarize", "list"}) g_review_list->add_command(c);
    g_review_list->setCurrentRow(0);
    click_title_bar(sub(SLOT_REVIEW));
    EXPECT_EQ(type_line("di 6"), "di 6\r");
    EXPECT_EQ(g_review_list->currentRow(), 0);
    const QRect row = g_review_list->visualItemRect(g_review_list->item(g_review_list->count() - 2));
    QTest::mouseClick(g_review_list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(type_line(" price"), "summarize price\r");
}

// Given the keyboard by a press on its title bar or by its Window menu key,
// the Variables window scrolls with Page Down, End, Up and Home, and the
// Review list moves to another command with the arrows, which puts it into
// the Command window. Typing there lands whole in the Command window. A
// click on a variable leaves the keys to the Command window.
TEST_F(FocusReturnTest, ReviewAndVariablesKeepTheirViewKeys) {
    for (int i = 0; i < 40; ++i) ASSERT_EQ(var_add(("v" + std::to_string(i)).c_str(), ST_FLOAT), 0);
    for (const char* c : {"describe", "summarize", "list"}) g_review_list->add_command(c);
    const auto press = [](Qt::Key key) {
        process_events();
        QTest::keyClick(g_ovframe->focusWidget() ? g_ovframe->focusWidget() : g_ovframe, key);
        process_events();
    };
    const struct {
        const char* route;
        int slot;
        Qt::Key window_key;
    } routes[] = {{"Variables title bar", SLOT_VARIABLES, Qt::Key_unknown},
                  {"Ctrl+6", SLOT_VARIABLES, Qt::Key_6},
                  {"Review title bar", SLOT_REVIEW, Qt::Key_unknown},
                  {"Ctrl+5", SLOT_REVIEW, Qt::Key_5}};
    for (const auto& r : routes) {
        g_varv.top_index = 0;
        // On "list", the newest command.
        g_review_list->setCurrentRow(g_review_list->count() - 1);
        g_command_line->clear();
        if (r.window_key == Qt::Key_unknown) click_title_bar(sub(r.slot));
        else QTest::keyClick(g_command_line, r.window_key, Qt::ControlModifier);
        if (r.slot == SLOT_VARIABLES) {
            g_var_window->viewport()->repaint();
            press(Qt::Key_PageDown);
            EXPECT_GT(g_varv.top_index, 0) << r.route;
            press(Qt::Key_End);
            const int bottom = g_varv.top_index;
            EXPECT_GT(bottom, g_varv.capacity) << r.route;
            press(Qt::Key_Up);
            EXPECT_EQ(g_varv.top_index, bottom - 1) << r.route;
            press(Qt::Key_Home);
            EXPECT_EQ(g_varv.top_index, 0) << r.route;
            EXPECT_TRUE(g_command_line->text().isEmpty()) << r.route;
            EXPECT_EQ(type_line("di 9"), "di 9\r") << r.route;
        } else {
            press(Qt::Key_Up);
            EXPECT_EQ(g_review_list->currentRow(), g_review_list->count() - 2) << r.route;
            EXPECT_EQ(g_command_line->text(), "summarize") << r.route;
            EXPECT_EQ(type_line(" x"), "summarize x\r") << r.route;
        }
    }
    // A click on a variable: Page Down is the Command window's again.
    g_var_window->viewport()->repaint();
    QTest::mouseClick(g_var_window->viewport(), Qt::LeftButton, {}, var_row(0));
    EXPECT_EQ(type_line(" y"), " x y\r");
    press(Qt::Key_PageDown);
    EXPECT_EQ(g_varv.top_index, 0);
}

// A menu of the bar opened with the mouse, with Alt+F (and moved on with
// Right) or the bar entered with Alt alone, then closed with Esc, leaves no
// keyboard navigation behind: the keys reopen no menu and run no item.
// They go back where they were: the Command window, or the Review window
// that had been given its view keys.
TEST_F(FocusReturnTest, MenuClosedWithEscGivesTheKeysBack) {
    QMenuBar* bar = frame()->menuBar();
    ASSERT_FALSE(bar->actions().isEmpty());
    for (const char* c : {"describe", "summarize", "list"}) g_review_list->add_command(c);
    for (MenuRoute route : MENU_ROUTES) {
        leave_menu_bar_by(bar, route);
        EXPECT_EQ(type_line("di 707"), "di 707\r") << menu_route_name(route);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << menu_route_name(route);
        EXPECT_TRUE(prompter().log().empty()) << menu_route_name(route);
        if (QApplication::activePopupWidget()) QApplication::activePopupWidget()->close();
        // Given to the Review window, the keys come back to it.
        g_review_list->setCurrentRow(g_review_list->count() - 1);
        QTest::keyClick(g_command_line, Qt::Key_5, Qt::ControlModifier);
        loop_turn();
        leave_menu_bar_by(bar, route);
        loop_turn();
        EXPECT_EQ(QApplication::focusWidget(), g_review_list.data()) << menu_route_name(route);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        EXPECT_EQ(g_command_line->text(), "summarize") << menu_route_name(route);
        EXPECT_EQ(type_line(" y"), "summarize y\r") << menu_route_name(route);
    }
}

// Given the keyboard with no command chosen, by Ctrl+5 or a press on its
// title bar, the Review window stands on its newest command: the first Up
// recalls the last command into the Command window, to go on typing.
TEST_F(FocusReturnTest, ReviewWithNoCommandChosenRecallsTheLastFirst) {
    for (const char* c : {"describe", "summarize", "list"}) g_review_list->add_command(c);
    const struct {
        const char* route;
        std::function<void()> give;
    } routes[] = {
        {"Ctrl+5", [] { QTest::keyClick(g_command_line, Qt::Key_5, Qt::ControlModifier); }},
        {"title bar", [] { click_title_bar(sub(SLOT_REVIEW)); }},
    };
    for (const auto& r : routes) {
        g_review_list->clearSelection();
        g_review_list->setCurrentItem(nullptr);
        g_command_line->clear();
        r.give();
        loop_turn();
        QTest::keyClick(g_ovframe->focusWidget() ? g_ovframe->focusWidget() : g_ovframe, Qt::Key_Up);
        EXPECT_EQ(g_command_line->text(), "list") << r.route;
        EXPECT_EQ(type_line(" x"), "list x\r") << r.route;
    }
}

// The frame opened after a child took the activation while it was
// minimised (as at start-up, where the Variables window is made last):
// the keyboard is in the Command window when the frame comes back.
TEST_F(FocusReturnTest, FrameOpenedAgainGivesTheKeyboardBack) {
    frame()->showMinimized();
    process_events();
    frame()->desk()->setActiveSubWindow(sub(SLOT_VARIABLES));
    g_var_window->setFocus();
    frame()->showNormal();
    QApplication::setActiveWindow(frame());
    EXPECT_EQ(type_line("di 1"), "di 1\r");
}

// Keys that reach a window that does not keep the keyboard before it has
// been handed back arrive whole, blanks and Enter included.
TEST_F(FocusReturnTest, KeysCaughtOnTheWayArriveWhole) {
    g_var_window->setFocus();
    for (const char c : std::string("di 8")) QTest::keyClick(QApplication::focusWidget(), c);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(ring_text(), "di 8\r");
}

}  // namespace
