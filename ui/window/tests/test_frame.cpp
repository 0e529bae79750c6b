// The frame: its parts, the questions on closing, the batch questions, the command line's words.
#include <QApplication>
#include <QMdiArea>
#include <QStatusTipEvent>
#include <QPlainTextEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTest>
#include <Qt>

#include <string>
#include <vector>

#include "data/dataset.h"
#include "engine/interp_state.h"
#include "engine/run_facts.h"
#include "ui/window/tests/harness.h"
#include "ui/common/frame_rules.h"
#include "ui/common/layout.h"
#include "ui/common/pump.h"
#include "ui/common/type_ahead_ring.h"
#include "engine/front_end.h"
#include "ui/window/doedit_window.h"
#include "ui/window/frame.h"
#include "ui/window/qt_prompter.h"

namespace {

class FrameTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        saved_changed_ = g_ds.changed;
        g_ds.changed = 0;
    }
    void TearDown() override {
        if (in_batch_) {
            g_batch = saved_batch_;
            g_engine_started = saved_started_;
        }
        g_ds.changed = saved_changed_;
        WindowTest::TearDown();
    }
    // The engine runs the batch job NAME.do, logging to /tmp/NAME.log, from
    // here to the end of the test.
    void batch_job(const char* name) {
        if (!in_batch_) {
            saved_batch_ = g_batch;
            saved_started_ = g_engine_started;
            in_batch_ = true;
        }
        g_batch = 1;
        g_engine_started = 1;
        std::snprintf(g_batch_do_name, sizeof g_batch_do_name, "%s.do", name);
        std::snprintf(g_batch_log_name, sizeof g_batch_log_name, "/tmp/%s.log", name);
    }

private:
    unsigned char saved_changed_ = 0;
    bool in_batch_ = false;
    int saved_batch_ = 0;
    unsigned char saved_started_ = 0;
};

TEST_F(FrameTest, HasItsPartsAndStartsReady) {
    OvFrame* f = frame();
    EXPECT_EQ(f->windowTitle(), "Pseudo-Velarion Orvex 6.0");
    ASSERT_NE(f->desk(), nullptr);
    EXPECT_EQ(f->desk()->objectName(), "OvDesk");
    EXPECT_NE(f->menuBar(), nullptr);
    ASSERT_NE(f->toolbar(), nullptr);
    EXPECT_EQ(f->toolbar()->height(), 32);
    EXPECT_EQ(f->status_text(), "Ready");
    f->show_status("/home/somebody");
    EXPECT_EQ(f->status_text(), "/home/somebody");
}

// Hovering menu items sends the toolkit's status tips; the frame's
// current directory and the do-file editor's line number stay.
TEST_F(FrameTest, MenusLeaveTheStatusText) {
    OvFrame* f = frame();
    f->show_status("/home/somebody");
    g_doedit_font = win_doedit_font_default();
    doed_open("", 1);
    ASSERT_TRUE(g_doedit);
    g_doedit->statusBar()->showMessage("Line number: 4");
    for (QMainWindow* w : {static_cast<QMainWindow*>(f), static_cast<QMainWindow*>(g_doedit.data())}) {
        const QString before = w->statusBar()->currentMessage();
        // A hovered menu item sends its tip to the bar the menu came from.
        QStatusTipEvent tip(QString{});
        QApplication::sendEvent(w->menuBar(), &tip);
        EXPECT_EQ(w->statusBar()->currentMessage(), before) << w->objectName().toStdString();
    }
    g_doedit->text()->document()->setModified(false);
    g_doedit->close();
    process_events();
}

// Each way of closing: who owns input, whether the data changed, whether
// the reader waits, and the answer given.
TEST_F(FrameTest, ClosingAsksWhatTheStateCallsFor) {
    struct Case {
        int owner;
        bool changed;
        bool reader_waiting;
        PromptResult answer;
        const char* shown;   // the one message shown, "" for none
        bool exits;
    };
    const Case cases[] = {
        {INPUT_EDITOR, false, true, PromptResult::OK, "Orvex: You must exit the data editor first.", false},
        {INPUT_DIALOG, true, true, PromptResult::OK, "Orvex: You must exit the dialog box first.", false},
        {INPUT_NONE, true, true, PromptResult::NO,
         "Close Orvex: Data have changed without being saved.\nDo you really want to exit?", false},
        {INPUT_NONE, true, false, PromptResult::YES,
         "Close Orvex: Data have changed without being saved.\nDo you really want to exit?", true},
        {INPUT_NONE, false, false, PromptResult::NO, "Close Orvex: Exit Orvex...\nAre you sure?", false},
        {INPUT_NONE, false, false, PromptResult::YES, "Close Orvex: Exit Orvex...\nAre you sure?", true},
        {INPUT_NONE, false, true, PromptResult::YES, "", true},
    };
    frame();   // a new frame starts with an empty ring
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        prompter().clear();
        prompter().answer(c.answer);
        win_ring_reset();
        win_type_string("summarize\r");   // typed ahead: the exit drops it
        g_interp.break_flag = 0;
        g_input_owner = c.owner;
        g_ds.changed = c.changed;
        g_ring.reader_waiting = c.reader_waiting;

        frame()->close();

        const std::vector<std::string> expected =
            *c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{};
        EXPECT_EQ(prompter().log(), expected);
        EXPECT_NE(g_ovframe, nullptr);   // the frame goes only after the run ends
        EXPECT_EQ(g_interp.break_flag != 0, c.exits);
        EXPECT_EQ(ring_text(), c.exits ? "exit, clear\r" : "summarize\r");
        g_input_owner = INPUT_NONE;
    }
}

TEST_F(FrameTest, QuestionsDefaultToNo) {
    prompter().answer(PromptResult::YES);
    g_ds.changed = 1;
    frame()->close();
    ASSERT_EQ(prompter().requests.size(), 1u);
    EXPECT_EQ(prompter().requests[0].buttons, PromptButtons::YES_NO);
    EXPECT_EQ(prompter().requests[0].default_button, PromptResult::NO);
}

// Opening the minimised frame in batch mode: it stays minimised; while the
// job runs the user may stop it, once it has ended the end is acknowledged.
TEST_F(FrameTest, BatchModeOpeningAsksAboutTheJob) {
    batch_job("run");

    g_frame_opened = true;
    prompter().answer(PromptResult::CANCEL);
    EXPECT_FALSE(frame_query_open());
    EXPECT_EQ(g_interp.break_flag, 1);
    g_interp.break_flag = 0;
    prompter().answer(PromptResult::OK);
    EXPECT_FALSE(frame_query_open());
    EXPECT_EQ(g_interp.break_flag, 0);

    g_frame_opened = false;
    EXPECT_FALSE(frame_query_open());
    EXPECT_TRUE(g_frame_opened);

    const std::vector<std::string> expected = {
        "Orvex: Do you want to stop run.do?\r\nOK to finish batch job, Cancel to stop",
        "Orvex: Do you want to stop run.do?\r\nOK to finish batch job, Cancel to stop",
        "Orvex: run.do has completed.\r\nOutput has been saved in the file\r\n/tmp/run.log",
    };
    EXPECT_EQ(prompter().log(), expected);

    // Before the interpreter has started the frame stays closed, silently.
    g_engine_started = 0;
    EXPECT_FALSE(frame_query_open());
    EXPECT_EQ(prompter().log().size(), 3u);
}

// The minimised frame opened from outside in batch mode: it is minimised
// again before the question or the note of the finished job is shown, so
// that the box stands alone, and stays minimised after the answer.
TEST_F(FrameTest, BatchModeOpeningAsksWithTheFrameMinimised) {
    struct Watcher : Prompter {
        OvFrame* frame = nullptr;
        std::vector<bool> minimised;
        PromptAnswer ask(const PromptRequest& r) override {
            minimised.push_back(frame->isMinimized());
            return prompt_default_answer(r);
        }
    } watcher;
    batch_job("long");
    OvFrame* f = frame();
    watcher.frame = f;
    f->setWindowState(Qt::WindowMinimized);
    ui_set_prompter(&watcher);
    // While the job runs, and once it has ended.
    for (const bool running : {true, false}) {
        g_frame_opened = running;
        f->setWindowState(Qt::WindowNoState);
        EXPECT_TRUE(f->isMinimized()) << running;
        EXPECT_EQ(g_frame.minimised, 1) << running;
    }
    ui_set_prompter(&prompter());
    EXPECT_EQ(watcher.minimised, (std::vector<bool>{true, true}));
    EXPECT_EQ(g_interp.break_flag, 0);
}

TEST(FrameCommandLine, SplitsTheFirst127Characters) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(frame_split_command_line("   "), Words{});
    EXPECT_EQ(frame_split_command_line(""), Words{});
    EXPECT_EQ(frame_split_command_line("  /e   do  x.do "), (Words{"/e", "do", "x.do"}));
    // A word running into the limit is cut after the 127th character; the
    // rest of the line is ignored.
    const std::string head = "do " + std::string(120, 'a');   // 123 characters
    EXPECT_EQ(frame_split_command_line(head + " bcdefg hij"), (Words{"do", std::string(120, 'a'), "bcd"}));
    EXPECT_EQ(frame_split_command_line(std::string(126, ' ') + "xy"), Words{"x"});
}

// The toolkit's own message box, answered by a key posted ahead of its
// modal loop: Enter takes the default button.
TEST_F(FrameTest, MessageBoxTakesItsDefaultOnEnter) {
    QtPrompter qt;
    PromptRequest r;
    r.caption = "Close Orvex";
    r.text = "Exit Orvex...\r\nAre you sure?";
    r.icon = PromptIcon::QUESTION;
    r.buttons = PromptButtons::YES_NO;
    r.default_button = PromptResult::NO;
    QString shown;
    post_to_modal([&shown](QWidget* w) {
        shown = w->windowTitle();
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_EQ(qt.ask(r).result, PromptResult::NO);
    EXPECT_EQ(shown, "Close Orvex");
}

}  // namespace
