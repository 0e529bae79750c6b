// The Command window's keys: Enter, recall with Page Up and Page Down, the F-key macros, Esc, paste, and keys at --more--.
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <string>

#include "engine/input.h"
#include "engine/macros.h"
#include "ui/window/tests/harness.h"
#include "ui/common/type_ahead_ring.h"
#include "ui/window.h"
#include "ui/window/text_windows.h"

namespace {

class CommandWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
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
    CommandLine* line_ = nullptr;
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

TEST_F(CommandWindowTest, PasteInsertsTheFirstLine) {
    QGuiApplication::clipboard()->setText("\r\n\nsummarize x\r\nlist\ndescribe\n");
    QTest::keyClicks(line_, "quietly ");
    QTest::keySequence(line_, QKeySequence::Paste);
    EXPECT_EQ(line_->text().toStdString(), "quietly summarize x");
    // The Edit menu's Paste does the same.
    line_->clear();
    win_frame_command(7);
    EXPECT_EQ(line_->text().toStdString(), "summarize x");
    EXPECT_EQ(typed(), "");
}

TEST_F(CommandWindowTest, AKeyAtMoreAnswersTheWait) {
    g_ring.key_wait = true;
    QTest::keyClicks(line_, "q");
    EXPECT_TRUE(line_->text().isEmpty());
    EXPECT_EQ(typed(), "q");
}

}  // namespace
