// The Command window: a wrapping multi-line edit; Enter, recall with Page Up and Page Down, the F-key macros, Esc, Ctrl+Break, every kind of paste, and keys at --more--.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QClipboard>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include <memory>

#include <string>

#include "engine/input.h"
#include "engine/interp_state.h"
#include "engine/macros.h"
#include "ui/common/command_text.h"
#include "ui/common/layout.h"
#include "ui/common/pump.h"
#include "tests/unit/test_support.h"
#include "ui/window/frame.h"
#include "ui/window/tests/harness.h"
#include "ui/common/type_ahead_ring.h"
#include "engine/front_end.h"
#include "ui/window/text_windows.h"
#include "ui/window/dispatch.h"
#include "ui/window/results_window.h"
#include "ui/window/var_list_window.h"
#include "ui/window/window_layout.h"

namespace {

class CommandWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        fresh_data();   // the macros live in the data area
        frame();
        win_text_windows_create();
        line_ = g_command_line;
        line_->clear();
        inp_history_init();
        for (const char* c : {"use auto", "describe", "summarize", "list in 1"}) inp_history_add(c);
        win_cmdwin_show();
    }
    void TearDown() override {
        g_ring.key_wait = false;
        WindowTest::TearDown();
    }
    static std::string typed() {
        std::string s;
        for (int c; (c = win_ring_take()) >= 0;) s += static_cast<char>(c);
        return s;
    }
    void key(int k) { QTest::keyClick(line_, static_cast<Qt::Key>(k)); }
    QPointer<CommandLine> line_;
};

TEST_F(CommandWindowTest, EnterTypesTheLineAndACarriageReturn) {
    QTest::keyClicks(line_, "display 1");
    key(Qt::Key_Return);
    EXPECT_EQ(typed(), "display 1\r");
    EXPECT_TRUE(line_->text().isEmpty());
    key(Qt::Key_Return);
    EXPECT_EQ(typed(), "\r");
}

// Page Up walks back from the most recent command, Page Down forward, and
// past either end the line is empty.
TEST_F(CommandWindowTest, PageUpAndPageDownRecallTheHistory) {
    const struct {
        int key;
        const char* shown;
    } steps[] = {
        {Qt::Key_PageUp, "list in 1"}, {Qt::Key_PageUp, "summarize"}, {Qt::Key_PageUp, "describe"},
        {Qt::Key_PageDown, "summarize"}, {Qt::Key_PageDown, "list in 1"}, {Qt::Key_PageDown, ""},
        {Qt::Key_PageDown, ""}, {Qt::Key_PageUp, "list in 1"},
    };
    int i = 0;
    for (const auto& s : steps) {
        key(s.key);
        EXPECT_EQ(line_->text().toStdString(), s.shown) << "step " << i++;
    }
    // Past the oldest nothing is shown; a new prompt starts over.
    for (int n = 0; n < 6; ++n) key(Qt::Key_PageUp);
    EXPECT_TRUE(line_->text().isEmpty());
    win_cmdwin_show();
    key(Qt::Key_PageUp);
    EXPECT_EQ(line_->text().toStdString(), "list in 1");
    key(Qt::Key_Escape);
    EXPECT_TRUE(line_->text().isEmpty());
}

TEST_F(CommandWindowTest, FunctionKeysInsertTheirMacro) {
    mac_set("F3", "describe;");
    mac_set("F1", "help ");
    mac_set_empty("F2");
    key(Qt::Key_F3);
    EXPECT_EQ(typed(), "describe\r");
    EXPECT_TRUE(line_->text().isEmpty());
    QTest::keyClicks(line_, "x");
    key(Qt::Key_Home);
    key(Qt::Key_F1);
    key(Qt::Key_F2);
    key(Qt::Key_F4);   // undefined
    EXPECT_EQ(line_->text().toStdString(), "help x");
    EXPECT_EQ(typed(), "");
}

// Every way of pasting inserts the clipboard's first line only: the keys,
// the edit's own menu, the frame's Edit menu and a drop.
TEST_F(CommandWindowTest, EveryPasteInsertsTheFirstLine) {
    QGuiApplication::clipboard()->setText("\r\n\nsummarize x\r\nlist\ndescribe\n");
    QTest::keyClicks(line_, "quietly ");
    QTest::keySequence(line_, QKeySequence::Paste);
    EXPECT_EQ(line_->text().toStdString(), "quietly summarize x");

    line_->clear();
    std::unique_ptr<QMenu> menu(line_->createStandardContextMenu());
    QAction* paste = nullptr;
    for (QAction* a : menu->actions())
        if (a->text().contains("Paste")) paste = a;
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    EXPECT_EQ(line_->text().toStdString(), "summarize x");

    line_->clear();
    win_frame_command(7);
    EXPECT_EQ(line_->text().toStdString(), "summarize x");

    line_->clear();
    QMimeData dropped;
    dropped.setText("regress y x\nlist");
    line_->insertFromMimeData(&dropped);
    EXPECT_EQ(line_->text().toStdString(), "regress y x");

    // A selection is replaced; nothing is typed into the ring.
    line_->selectAll();
    QTest::keySequence(line_, QKeySequence::Paste);
    EXPECT_EQ(line_->text().toStdString(), "summarize x");
    EXPECT_EQ(typed(), "");
}

// A long command wraps over several rows of the edit and is handed over as
// one line, cut at the command-line limit.
TEST_F(CommandWindowTest, ALongCommandWrapsAndIsTypedAsOneLine) {
    auto* sub = qobject_cast<QMdiSubWindow*>(line_->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->windowTitle(), "Orvex Command");
    EXPECT_FALSE(sub->windowFlags() & Qt::WindowCloseButtonHint);
    frame()->resize(800, 600);
    frame()->show();
    sub->resize(200, 120);
    sub->show();
    process_events();
    std::string command = "display";
    for (int i = 0; i < 30; ++i) command += " " + std::to_string(i);
    line_->setText(QString::fromStdString(command));
    process_events();
    EXPECT_EQ(line_->document()->blockCount(), 1);
    EXPECT_GT(line_->document()->firstBlock().layout()->lineCount(), 1);
    key(Qt::Key_Return);
    EXPECT_EQ(typed(), command + "\r");

    const std::string huge(CMDWIN_TEXT_MAX + 100, 'x');
    line_->setText(QString::fromStdString(huge));
    key(Qt::Key_Return);
    EXPECT_EQ(typed(), std::string(CMDWIN_TEXT_MAX, 'x') + "\r");
}

// Ctrl+Break sets the break flag where Break is allowed and says nothing
// where it is not. Under X11 Ctrl+Pause comes as the keysym Break, which
// the toolkit reports as no key at all.
TEST_F(CommandWindowTest, CtrlBreakAsksForBreak) {
    constexpr quint32 KEYSYM_BREAK = 0xff6b;
    constexpr quint32 KEYCODE_PAUSE = 127;
    struct Case {
        const char* what;
        int key;
        quint32 keysym;
    };
    const Case cases[] = {
        {"Ctrl+Pause", Qt::Key_Pause, 0},
        {"Ctrl+Cancel", Qt::Key_Cancel, 0},
        {"X11 Break keysym", 0, KEYSYM_BREAK},
    };
    for (const Case& c : cases) {
        for (int enabled : {1, 0}) {
            g_interp.break_flag = 0;
            g_interp.break_enabled = enabled;
            QKeyEvent press(QEvent::KeyPress, c.key, Qt::ControlModifier, KEYCODE_PAUSE, c.keysym, 0x4);
            QApplication::sendEvent(line_, &press);
            EXPECT_EQ(g_interp.break_flag, enabled) << c.what;
        }
    }
    g_interp.break_flag = 0;
    g_interp.break_enabled = 1;
    EXPECT_TRUE(prompter().log().empty());
    EXPECT_TRUE(line_->text().isEmpty());
}

// The Results and Command windows stay for the whole run: neither their
// system menu, nor Ctrl+W, nor a close request closes them, and they have
// no buttons for closing, minimising or maximising.
TEST_F(CommandWindowTest, ResultsAndCommandCannotBeClosed) {
    frame()->show();
    line_->setText("summarize price");
    for (int slot : {SLOT_RESULTS, SLOT_COMMAND}) {
        QMdiSubWindow* sub = win_layout_window(slot);
        ASSERT_NE(sub, nullptr) << slot;
        sub->show();
        const Qt::WindowFlags flags = sub->windowFlags();
        for (Qt::WindowType hint : {Qt::WindowCloseButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowMinimizeButtonHint})
            EXPECT_FALSE(flags & hint) << slot << " " << hint;
        EXPECT_TRUE(flags & Qt::WindowSystemMenuHint) << slot;
        ASSERT_NE(sub->systemMenu(), nullptr);
        for (QAction* a : sub->systemMenu()->actions()) {
            if (a->text().remove('&') == "Close") {
                EXPECT_FALSE(a->isEnabled()) << slot;
            }
        }
        // The styles draw a close button beside a system menu: here a
        // press where it would stand finds none.
        QStyleOptionTitleBar bar;
        bar.initFrom(sub);
        bar.subControls = QStyle::SC_All;
        bar.titleBarFlags = flags;
        bar.rect = QRect(0, 0, sub->width(), QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight, &bar, sub));
        const QPoint close =
            QApplication::style()->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, sub).center();
        EXPECT_EQ(QApplication::style()->hitTestComplexControl(QStyle::CC_TitleBar, &bar, close, sub),
                  QStyle::SC_TitleBarCloseButton);
        EXPECT_NE(sub->style()->hitTestComplexControl(QStyle::CC_TitleBar, &bar, close, sub),
                  QStyle::SC_TitleBarCloseButton) << slot;
        EXPECT_FALSE(sub->close()) << slot;
    }
    QMdiSubWindow* command = win_layout_window(SLOT_COMMAND);
    frame()->desk()->setActiveSubWindow(command);
    line_->setFocus();
    QTest::keyClick(line_, Qt::Key_W, Qt::ControlModifier);
    QTest::keyClick(command, Qt::Key_W, Qt::ControlModifier);
    process_events();
    ASSERT_TRUE(g_command_line);
    EXPECT_TRUE(command->isVisible());
    EXPECT_EQ(line_->text(), "summarize price");
    EXPECT_TRUE(g_results_window);
}

// A maximised window with a maximise button does not make the Results or
// Command window maximised when they come to the front.
TEST_F(CommandWindowTest, MaximisedNeighbourLeavesThemInPlace) {
    frame()->show();
    QApplication::setActiveWindow(frame());
    win_review_raise();
    ASSERT_TRUE(g_review_list);
    auto* review = qobject_cast<QMdiSubWindow*>(g_review_list->parentWidget());
    ASSERT_NE(review, nullptr);
    review->showMaximized();
    frame()->desk()->setActiveSubWindow(review);
    win_frame_command(11);   // Results to the front, the keyboard to the Command window
    process_events();
    EXPECT_EQ(QApplication::focusWidget(), line_.data());
    EXPECT_FALSE(win_layout_window(SLOT_RESULTS)->isMaximized());
    EXPECT_FALSE(win_layout_window(SLOT_COMMAND)->isMaximized());
    review->showNormal();
}

// Ctrl+5 and Ctrl+6 bring the Review and Variables windows to the top with
// the keyboard for their view keys; the next typed command still arrives
// whole in the Command window.
TEST_F(CommandWindowTest, ReviewAndVariablesTakeTheirKeysNotTyping) {
    win_layout_window(SLOT_COMMAND)->show();
    frame()->show();
    frame()->activateWindow();
    QApplication::setActiveWindow(frame());
    win_dispatch_install();
    for (int key : {Qt::Key_5, Qt::Key_6}) {
        line_->setFocus();
        QTest::keyClick(line_, static_cast<Qt::Key>(key), Qt::ControlModifier);
        process_events();
        QWidget* up = win_layout_window(key == Qt::Key_5 ? SLOT_REVIEW : SLOT_VARIABLES);
        ASSERT_NE(up, nullptr) << key;
        EXPECT_TRUE(up->isAncestorOf(QApplication::focusWidget())) << key;
        for (const char c : std::string("list")) QTest::keyClick(QApplication::focusWidget(), c);
        EXPECT_EQ(line_->text(), "list") << key;
        line_->clear();
    }
    EXPECT_TRUE(g_review_list);
}

// Hidden by the layout, the window stays hidden until a line was entered
// from it; from then on every prompt shows it again, except while another
// window owns input.
TEST_F(CommandWindowTest, OnceUsedItIsShownAgainAtEachPrompt) {
    QMdiSubWindow* sub = win_layout_window(SLOT_COMMAND);
    ASSERT_NE(sub, nullptr);
    win_layout_set(SLOT_COMMAND, 0, 0, 300, 400, 80);
    win_layout_follow();
    win_cmdwin_show();
    EXPECT_FALSE(sub->isVisibleTo(frame()));
    line_->submit("describe");
    EXPECT_EQ(typed(), "describe\r");
    g_input_owner = INPUT_EDITOR;
    win_cmdwin_show();
    EXPECT_FALSE(sub->isVisibleTo(frame()));
    g_input_owner = INPUT_NONE;
    win_cmdwin_show();
    EXPECT_TRUE(sub->isVisibleTo(frame()));
    EXPECT_EQ(win_layout_get(SLOT_COMMAND).shown, 1);
}

TEST_F(CommandWindowTest, AKeyAtMoreAnswersTheWait) {
    g_ring.key_wait = true;
    QTest::keyClicks(line_, "q");
    EXPECT_TRUE(line_->text().isEmpty());
    EXPECT_EQ(typed(), "q");
}

}  // namespace
