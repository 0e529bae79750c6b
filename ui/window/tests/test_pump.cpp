// The pump on the toolkit's own loop: waits that end on typed keys and lines, and the --more-- pause.
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <string>

#include "engine/interp_state.h"
#include "engine/settings.h"
#include "ui/window/tests/harness.h"
#include "ui/common/pump.h"
#include "ui/common/type_ahead_ring.h"
#include "engine/front_end.h"
#include "ui/window/dispatch.h"
#include "ui/window/frame.h"
#include "ui/window/results_window.h"
#include "ui/window/text_windows.h"

namespace {

class MoreTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        frame();
        win_text_windows_create();
        saved_more_ = g_set.more;
        g_set.more = 0;
        g_frame.minimised = 0;
    }
    void TearDown() override {
        g_set.more = saved_more_;
        WindowTest::TearDown();
    }

private:
    int saved_more_ = 0;
};

// Each answer to the pause: a key goes on, q breaks, a typed line ends the
// pause and stays to be read as the next command.
TEST_F(MoreTest, PauseEndsOnAKeyOrALine) {
    struct Case {
        const char* typed;
        int result;
        int key;
        const char* left;   // what stays in the ring
    };
    const Case cases[] = {
        {" ", 0, ' ', ""},
        {"q", 1, 'q', ""},
        {"\x03", 1, 3, ""},
        {"describe\r", 0, ' ', "describe\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        win_ring_reset();
        g_interp.break_flag = 0;
        const std::string typed = c.typed;
        QTimer::singleShot(0, [typed] {
            if (typed.size() == 1) win_type_char(static_cast<unsigned char>(typed[0]));
            else win_type_string(typed.c_str());
        });
        EXPECT_EQ(win_more_pause(), c.result);
        EXPECT_EQ(win_more_key(), c.key);
        std::string left;
        for (int ch; (ch = win_ring_take()) >= 0;) left += static_cast<char>(ch);
        EXPECT_EQ(left, c.left);
        // The prompt is gone once answered.
        EXPECT_FALSE(g_results_window->held_text().endsWith("--more--"));
    }
}

TEST_F(MoreTest, NoPauseWithMoreOffMinimisedOrTypedAhead) {
    g_set.more = 1;
    EXPECT_EQ(win_more_pause(), 0);
    g_set.more = 0;
    g_frame.minimised = 1;
    EXPECT_EQ(win_more_pause(), 0);
    g_frame.minimised = 0;
    win_type_string("list\r");
    EXPECT_EQ(win_more_pause(), 0);
    EXPECT_EQ(win_ring_count(), 5);
    EXPECT_FALSE(g_results_window->held_text().endsWith("--more--"));
}

// Break from the toolbar or Ctrl+K while the reader waits ends the wait
// with 7, which the reader ignores.
TEST_F(MoreTest, BreakEndsTheReadersWait) {
    QTimer::singleShot(0, [] { pump_break_request(); });
    EXPECT_EQ(win_ring_getc(), 7);
    g_interp.break_enabled = 0;
    g_interp.break_flag = 0;
    prompter().clear();
    QTimer::singleShot(0, [] {
        pump_break_request();
        win_type_char('x');
    });
    EXPECT_EQ(win_ring_getc(), 'x');
    EXPECT_EQ(prompter().log(), std::vector<std::string>{"Orvex: Break disallowed at this time"});
}

}  // namespace

namespace {

// Ctrl+K typed anywhere in the frame is Break; a modal dialog keeps its keys.
TEST_F(MoreTest, CtrlKIsBreakUnlessADialogIsOpen) {
    win_dispatch_install();
    g_interp.break_flag = 0;
    QTest::keyClick(g_command_line, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(g_interp.break_flag, 1);
    EXPECT_TRUE(g_command_line->text().isEmpty());
    g_interp.break_flag = 0;
    QTest::keyClick(g_command_line, Qt::Key_K);
    EXPECT_EQ(g_interp.break_flag, 0);
    EXPECT_EQ(g_command_line->text(), "k");

    QDialog dialog(frame());
    QLineEdit* edit = new QLineEdit(&dialog);
    post_to_modal([edit](QWidget* w) {
        QTest::keyClick(edit, Qt::Key_K, Qt::ControlModifier);
        static_cast<QDialog*>(w)->reject();
    });
    dialog.exec();
    EXPECT_EQ(g_interp.break_flag, 0);
}

}  // namespace
