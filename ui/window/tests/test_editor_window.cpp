// The data editor's window: typing into cells, Esc and the arrows, the dialogs, paste onto a selection, auto-scroll on the test clock, and the command's loop.
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/interp_state.h"
#include "engine/run_facts.h"
#include "engine/macros.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "graphics/gph_ops.h"
#include "graphics/gph_prefs.h"
#include "graphics/gph_stream.h"
#include "graphics/graph.h"
#include "tests/unit/test_support.h"
#include "ui/common/editor.h"
#include "ui/common/general_prefs.h"
#include "ui/common/layout.h"
#include "ui/common/pump.h"
#include "ui/common/results_buffer.h"
#include "ui/window/dispatch.h"
#include "ui/window/editor_window.h"
#include "ui/window/frame.h"
#include "ui/window/graph_window.h"
#include "ui/window/tests/harness.h"
#include "ui/ui_cmds.h"
#include "ui/window/results_window.h"
#include "ui/window/text_windows.h"
#include "ui/window/viewer_window.h"

namespace {

// Runs action once the command's loop shows the editor's window.
void when_open(const std::function<void()>& action, int tries = 500) {
    QTimer::singleShot(10, [action, tries] {
        if (g_editor_grid) action();
        else if (tries > 0) when_open(action, tries - 1);
    });
}

class EditorWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        frame()->show();
        win_text_windows_create();
        win_editor_install();
        g_editor_prefs.preserve = false;
        fresh_data();
        saved_batch_ = g_batch;
        g_batch = 0;
        win_rbuf_init();
        // Five observations of a (float 1 .. 5) and s (str3 "ab").
        dat_set_obs(5);
        var_add("a", ST_FLOAT);
        var_add("s", st_str(3));
        for (int i = 1; i <= 5; ++i) {
            dat_put_num(1, i, i);
            dat_put_str(2, i, "ab");
        }
        g_committed_vars = g_ds.nvar;
    }
    void TearDown() override {
        if (g_editor_grid) delete g_editor_grid->parentWidget();
        ed_state_close();
        fresh_data();
        g_batch = saved_batch_;
        WindowTest::TearDown();
    }
    // Opens the window on every variable, as the command does, without its loop.
    EditorGrid* open(int mode = 1) {
        ed_state_open(&state_, mode, {1, 2});
        g_ed_front.create();
        EditorGrid* g = g_editor_grid;
        g->parentWidget()->resize(700, 400);
        process_events();
        g->relayout();
        return g;
    }
    // The Results text since the ring was emptied (its blank lines skipped).
    static std::string results() {
        std::string s = g_results_window->held_text().toStdString();
        return s.substr(std::min(s.size(), s.find_first_not_of('\n')));
    }
    // Runs the edit command's handler over its arguments, as the
    // dispatcher does.
    static int run_edit(const char* args) {
        std::snprintf(g_cmdbuf, sizeof g_cmdbuf, "%s", args);
        tok_set_input(g_cmdbuf);
        syn_reset();
        const int rc = cmd_edit(1);
        dat_set_nvar(g_committed_vars);
        return rc;
    }
    EditorState state_;
    int saved_batch_ = 0;
};

TEST_F(EditorWindowTest, TypingAndTabStoresEscAndArrowsDoNot) {
    EditorGrid* g = open();
    EXPECT_EQ(g->cell_edit()->text().toStdString(), "1");
    QTest::keyClicks(g, "42");
    QTest::keyClick(g->cell_edit(), Qt::Key_Tab);
    EXPECT_EQ(dat_get_num(1, 1), 42);
    EXPECT_EQ(results(), "- replace a = 42 in 1\n");
    EXPECT_EQ(state_.curCol, 2);
    EXPECT_EQ(g->cell_edit()->text().toStdString(), "ab");

    // Esc shows the stored value again; an arrow moves without storing.
    QTest::keyClicks(g, "zz");
    QTest::keyClick(g->cell_edit(), Qt::Key_Escape);
    EXPECT_EQ(g->cell_edit()->text().toStdString(), "ab");
    QTest::keyClicks(g, "yy");
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Down);
    char text[8];
    EXPECT_STREQ(dat_get_str(2, 1, text), "ab");
    EXPECT_EQ(state_.curRow, 2);
    // Enter stores and moves down.
    QTest::keyClicks(g, "xyz");
    QTest::keyClick(g->cell_edit(), Qt::Key_Return);
    EXPECT_STREQ(dat_get_str(2, 2, text), "xyz");
    EXPECT_EQ(state_.curRow, 3);
}

// With cells selected in the editor, the frame's Edit menu offers to copy
// them, and its Copy puts them on the clipboard.
TEST_F(EditorWindowTest, EditMenuCopiesTheSelectedCells) {
    open();
    const int saved_owner = g_input_owner;
    g_input_owner = INPUT_EDITOR;
    QMenu* edit = nullptr;
    for (QAction* a : frame()->menuBar()->actions())
        if (a->text() == "&Edit") edit = a->menu();
    ASSERT_NE(edit, nullptr);
    Q_EMIT edit->aboutToShow();
    EXPECT_EQ(edit->actions()[0]->text(), "&Copy\tCtrl+C");
    EXPECT_FALSE(edit->actions()[0]->isEnabled());

    state_.sel.mode = ED_SEL_BLOCK;
    state_.sel.rect = EdRect{4, 1, 1, 5};   // a in rows 4 and 5
    Q_EMIT edit->aboutToShow();
    QAction* copy = edit->actions()[0];
    EXPECT_EQ(copy->text(), "&Copy Editor Data\tCtrl+C");
    EXPECT_TRUE(copy->isEnabled());
    QApplication::clipboard()->setText("before");
    copy->trigger();
    process_events();
    QString copied = QApplication::clipboard()->text();
    g_input_owner = saved_owner;
    // The variable's name heads its column (the default preference).
    EXPECT_EQ(copied.remove('\r').trimmed().toStdString(), "a\n4\n5");
}

TEST_F(EditorWindowTest, BrowseTypesNothing) {
    EditorGrid* g = open(0);
    QTest::keyClicks(g, "9");
    EXPECT_EQ(dat_get_num(1, 1), 1);
    EXPECT_FALSE(g->button(ED_BTN_DELETE)->isEnabled());
    EXPECT_TRUE(g->button(ED_BTN_SORT)->isEnabled());
}

TEST_F(EditorWindowTest, DoubleClickOpensTheVariableDialog) {
    EditorGrid* g = open();
    const EditorState& s = state_;
    QString caption;
    post_to_modal([&](QWidget* w) {
        caption = w->windowTitle();
        w->findChild<QLineEdit*>("edit1030")->setText("b");
        w->findChild<QLineEdit*>("edit1031")->setText("the a");
        static_cast<QDialog*>(w)->accept();
    });
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, QPoint(s.colRight[0] + 5, s.dataTop + 5));
    EXPECT_EQ(caption.toStdString(), "Orvex Variable Information");
    EXPECT_STREQ(var_name(1), "b");
    EXPECT_EQ(results(), "- rename a b\n- label var b \"the a\"\n");
}

TEST_F(EditorWindowTest, DeleteOffersTheValueAndDropsAnObservation) {
    EditorGrid* g = open();
    std::vector<std::string> texts;
    post_to_modal([&](QWidget* w) {
        for (auto* r : w->findChildren<QRadioButton*>()) texts.push_back(r->text().toStdString());
        w->findChild<QRadioButton*>("radio1105")->setChecked(true);
        static_cast<QDialog*>(w)->accept();
    });
    g->button(ED_BTN_DELETE)->click();
    EXPECT_EQ(texts, (std::vector<std::string>{"Delete &variable a", "Delete &observation 1",
                                               "Delete &all 1 obs. where a == 1"}));
    EXPECT_EQ(g_ds.nobs, 4);
    EXPECT_EQ(results(), "- drop in 1\n");
}

TEST_F(EditorWindowTest, PasteOntoASelectionIsRefused) {
    EditorGrid* g = open();
    const EditorState& s = state_;
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, QPoint(s.colRight[0] + 5, s.headerTop + 3));
    ASSERT_EQ(s.sel.mode, ED_SEL_COLS);
    QApplication::clipboard()->setText("7\r\n");
    g->paste();
    ASSERT_EQ(prompter().log().size(), 1u);
    EXPECT_EQ(prompter().log()[0],
              "Orvex: You cannot paste into a selection.\r\nPlease click on the top left cell of\r\n"
              "the area to which you wish to paste");
    EXPECT_EQ(dat_get_num(1, 1), 1);
    // Copy of the column: TAB between cells, CR LF after rows, names first.
    g_editor_prefs.vnames = true;
    g->copy();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "a\r\n1\r\n2\r\n3\r\n4\r\n5\r\n");
    // Without a selection the paste stores from the current cell.
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, QPoint(s.colRight[0] + 5, s.headerTop + 3));
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, QPoint(s.colRight[0] + 5, s.dataTop + 5));
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, QPoint(s.colRight[0] + 5, s.dataTop + 5));
    QApplication::clipboard()->setText("7\t8\r\n");
    char text[8];
    g->paste();
    EXPECT_EQ(dat_get_num(1, 1), 7);
    EXPECT_STREQ(dat_get_str(2, 1, text), "8");
    EXPECT_EQ(results(), "(2 vars, 1 obs pasted into editor)\n");
}

// Dragging out of the window scrolls a column every 300 ms, every 25 ms
// more than 50 pixels out, on the test clock.
TEST_F(EditorWindowTest, AutoScrollOnTheTestClock) {
    for (int k = 0; k < 30; ++k) {
        var_add(("v" + std::to_string(k)).c_str(), ST_BYTE);
        state_.cols.push_back(g_ds.nvar);
    }
    g_committed_vars = g_ds.nvar;
    std::vector<int> cols;
    for (int v = 1; v <= g_ds.nvar; ++v) cols.push_back(v);
    ed_state_open(&state_, 1, cols);
    g_ed_front.create();
    EditorGrid* g = g_editor_grid;
    g->parentWidget()->resize(500, 300);
    process_events();
    g->relayout();
    const EditorState& s = state_;
    const int y = s.dataTop + 5;
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, QPoint(s.colRight[0] + 5, y));
    QTest::mouseMove(g->viewport(), QPoint(s.clientWidth + 10, y));
    EXPECT_TRUE(g->autoscroll_running());
    EXPECT_EQ(g->autoscroll_interval(), 300);
    EXPECT_EQ(s.firstCol, 2);   // the first tick at once
    TestClock::advance(299);
    g->autoscroll_poll();
    EXPECT_EQ(s.firstCol, 2);
    TestClock::advance(1);
    g->autoscroll_poll();
    EXPECT_EQ(s.firstCol, 3);
    QTest::mouseMove(g->viewport(), QPoint(s.clientWidth + 60, y));
    EXPECT_EQ(g->autoscroll_interval(), 25);
    TestClock::advance(25);
    g->autoscroll_poll();
    EXPECT_EQ(s.firstCol, 4);
    EXPECT_EQ(s.sel.mode, ED_SEL_BLOCK) << s.sel.rect.left << " " << s.sel.rect.right;
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, QPoint(s.clientWidth + 60, y));
    EXPECT_FALSE(g->autoscroll_running());
}

// The command runs the window's loop until the window closes; the Command
// window is hidden meanwhile.
TEST_F(EditorWindowTest, TheCommandRunsUntilTheWindowCloses) {
    bool command_hidden = false;
    when_open([&] {
        EditorGrid* g = g_editor_grid;
        command_hidden = g_command_line && !g_command_line->isVisibleTo(g_ovframe);
        QTest::keyClicks(g, "9");
        QTest::keyClick(g->cell_edit(), Qt::Key_Tab);
        g->parentWidget()->close();
    });
    EXPECT_EQ(run_edit(""), 0);
    EXPECT_TRUE(command_hidden);
    EXPECT_EQ(dat_get_num(1, 1), 9);
    EXPECT_EQ(results(), "- replace a = 9 in 1\n");
    EXPECT_TRUE(prompter().log().empty());
    EXPECT_FALSE(g_ed);
    EXPECT_FALSE(g_editor_grid);
}

TEST_F(EditorWindowTest, AClosedEditorComesBackWhereTheUserPutIt) {
    const WindowLayout saved = g_layout;
    QWidget* sub = open()->parentWidget();
    sub->setGeometry(25, 35, 610, 330);
    process_events();
    LayoutSlot slot = win_layout_get(SLOT_EDITOR);
    EXPECT_EQ(QRect(slot.x, slot.y, slot.width, slot.height), QRect(25, 35, 610, 330));
    EXPECT_EQ(slot.shown, 1);
    sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(g_editor_grid);
    EXPECT_EQ(win_layout_get(SLOT_EDITOR).shown, 0);
    ed_state_close();
    ed_state_open(&state_, 1, {1, 2});
    g_ed_front.create();
    ASSERT_TRUE(g_editor_grid);
    EXPECT_EQ(g_editor_grid->parentWidget()->geometry(), QRect(25, 35, 610, 330));
    g_layout = saved;
}

// A click on the close button closes the editor wherever the pointer was
// seen last: nowhere in the window (it appeared under a still pointer), or
// on its title (the pointer then jumped to the button).
TEST_F(EditorWindowTest, TheCloseButtonClosesWithNoMoveToItFirst) {
    for (const bool over_title : {false, true}) {
        SCOPED_TRACE(over_title ? "pointer last on the title" : "pointer never in the window");
        auto* sub = qobject_cast<QMdiSubWindow*>(open()->parentWidget());
        if (over_title) hover_title_bar(sub);
        close_by(sub, CloseRoute::BUTTON_UNMOVED);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(g_editor_grid);
        if (g_editor_grid) delete g_editor_grid->parentWidget();
        ed_state_close();
    }
}

// While the editor owns input it keeps every key and stays in front: a
// click on the Graph window, the Viewer brought up by the help dialog
// (Ctrl+7) and Ctrl+4 leave it on top with the keyboard in its grid, the
// Command window hidden; after Ctrl+8 it is on top again even when it was
// the active child already. Ctrl+S is its Sort, not the frame's Save.
TEST_F(EditorWindowTest, OwnsTheKeysWhateverWindowComesUp) {
    const HelpFolder help("editor_viewer", {{"mytopic.hlp", "my topic\n"}});
    win_dispatch_install();
    frame()->resize(900, 700);
    QApplication::setActiveWindow(frame());
    // A graph in its window, beside where the editor opens.
    const GraphPrefs saved_prefs = g_gph_prefs;
    g_gph_prefs = GraphPrefs{};
    const int saved_graphics = g_set.graphics;
    g_set.graphics = 1;
    gph_rec_init();
    int was_open = 0;
    gph_begin(GPH_ROWS, GPH_COLS, &was_open);
    gph_pen(1);
    gph_line(2000, 2000, 20000, 30000, 1);
    gph_end(0, 0);
    ASSERT_TRUE(g_graph_view);
    auto* graph = qobject_cast<QMdiSubWindow*>(g_graph_view->parentWidget());
    graph->setGeometry(400, 0, 400, 300);
    // Column a from 5 down to 1, so that a sort shows.
    for (int i = 1; i <= 5; ++i) dat_put_num(1, i, 6 - i);
    const auto ctrl = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier); };
    const struct {
        const char* action;
        std::function<void()> act;
    } cases[] = {
        {"click on the Graph window", [] { QTest::mouseClick(g_graph_view, Qt::LeftButton, {}, {50, 50}); }},
        {"Graph title bar", [graph] { click_title_bar(graph); }},
        {"Ctrl+8 when lowered",
         [&] {
             g_editor_grid->parentWidget()->lower();
             ctrl(Qt::Key_8);
         }},
        {"the help dialog and the Viewer",
         [&] {
             PromptAnswer topic;
             topic.result = PromptResult::OK;
             topic.text = "mytopic";
             prompter().answer(topic);
             ctrl(Qt::Key_7);
         }},
        {"Ctrl+7 again", [&] { ctrl(Qt::Key_7); }},
        {"Ctrl+4", [&] { ctrl(Qt::Key_4); }},
    };
    std::vector<std::string> typed;
    bool viewer_shown = false;
    int sorted_first = 0;
    when_open([&] {
        EditorGrid* g = g_editor_grid;
        g->parentWidget()->setGeometry(0, 0, 500, 350);
        process_events();
        for (const auto& c : cases) {
            c.act();
            process_events();
            EXPECT_EQ(top_child(), g_editor_grid->parentWidget()) << c.action;
            EXPECT_EQ(QApplication::focusWidget(), g) << c.action;
            EXPECT_FALSE(g_command_line->isVisibleTo(g_ovframe)) << c.action;
            // Typing now goes into the cell-edit line whole; Esc leaves
            // the data as they were.
            for (const char* k = "di 8"; *k; ++k) QTest::keyClick(QApplication::focusWidget(), *k);
            typed.push_back(g->cell_edit()->text().toStdString());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        viewer_shown = g_viewer_window && g_viewer_window->isVisible();
        // Ctrl+S sorts on a, the current column.
        ctrl(Qt::Key_S);
        sorted_first = static_cast<int>(dat_get_num(1, 1));
        g->parentWidget()->close();
    });
    EXPECT_EQ(run_edit(""), 0);
    EXPECT_EQ(typed, std::vector<std::string>(std::size(cases), "di 8"));
    EXPECT_TRUE(viewer_shown);
    EXPECT_EQ(sorted_first, 1);
    // The help dialog was the one dialog: no Save dialog came.
    for (const std::string& line : prompter().log()) EXPECT_EQ(line.find("Save"), std::string::npos) << line;
    EXPECT_EQ(prompter().log().size(), 1u);
    gph_rec_exit();
    g_set.graphics = saved_graphics;
    g_gph_prefs = saved_prefs;
}

// Alt+F4 closes the editor from its grid and from its cell-edit line, also
// where no window manager takes the key, and the changes are asked about
// as after any close.
TEST_F(EditorWindowTest, AltF4ClosesAndAsksAboutTheChanges) {
    g_editor_prefs.preserve = true;
    QApplication::setActiveWindow(frame());
    for (const bool in_line : {false, true}) {
        prompter().clear();
        prompter().answer(PromptResult::OK);
        bool closed_by_key = false;
        when_open([&] {
            EditorGrid* g = g_editor_grid;
            QTest::keyClicks(g, "42");
            QTest::keyClick(g->cell_edit(), Qt::Key_Tab);
            QWidget* target = g;
            if (in_line) {
                QTest::keyClicks(g, "7");
                target = g->cell_edit();
            }
            EXPECT_EQ(QApplication::focusWidget(), target);
            QTest::keyClick(target, Qt::Key_F4, Qt::AltModifier);
            closed_by_key = g->parentWidget()->isHidden();
            // Closed here when the key did not, so that the test ends.
            if (!closed_by_key) g->parentWidget()->close();
        });
        EXPECT_EQ(run_edit(""), 0);
        EXPECT_TRUE(closed_by_key) << (in_line ? "cell-edit line" : "grid");
        ASSERT_EQ(prompter().log().size(), 1u);
        EXPECT_EQ(prompter().log()[0], "Orvex: Exit editor:\r\nOK to accept changes.\r\nCancel to Restore last Preserve.");
        EXPECT_EQ(dat_get_num(1, 1), 42);
        dat_put_num(1, 1, 1);
    }
    g_editor_prefs.preserve = false;
}

}  // namespace
