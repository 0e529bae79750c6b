// The Review window: a click or double click on a command, saving the list as a do-file, the list rebuilt from the history, and its layout slot's shown flag.
#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QMenu>

#include <sys/stat.h>

#include <string>

#include "engine/input.h"
#include "tests/unit/test_support.h"
#include "ui/window/frame.h"
#include "ui/window/tests/harness.h"
#include "ui/common/file_actions.h"
#include "ui/common/type_ahead_ring.h"
#include "engine/front_end.h"
#include "ui/window/text_windows.h"
#include "ui/window/window_layout.h"

namespace {

class ReviewWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        frame();
        win_layout_set(SLOT_REVIEW, 1, 0, 0, 300, 200);
        win_text_windows_create();
        ASSERT_TRUE(g_review_list);
        g_review_list->clear();
        g_command_line->clear();
        for (const char* c : {"use auto", "describe", "summarize price"}) win_review_add(c);
    }
    static std::string typed() {
        std::string s;
        for (int c; (c = win_ring_take()) >= 0;) s += static_cast<char>(c);
        return s;
    }
    // The list's own reports of a click and a double click on a row.
    static void click(int row, bool twice) {
        QListWidgetItem* item = g_review_list->item(row);
        if (twice) g_review_list->itemDoubleClicked(item);
        else g_review_list->itemClicked(item);
    }
};

TEST_F(ReviewWindowTest, ClickPicksADoubleClickRuns) {
    click(1, false);
    EXPECT_EQ(g_command_line->text().toStdString(), "describe");
    EXPECT_EQ(typed(), "");
    click(2, true);
    EXPECT_EQ(typed(), "summarize price\r");
    // Without a Command window the line the reader holds is cleared (Ctrl+X)
    // and the command typed and run.
    delete g_command_line->parentWidget();
    ASSERT_FALSE(g_command_line);
    click(0, true);
    EXPECT_EQ(typed(), "\x18use auto\r");
}

TEST_F(ReviewWindowTest, SavesOldestFirstWithCrLfAndRefusesAReadOnlyFile) {
    const std::string dir = make_temp_dir("review");
    const std::string path = dir + "/cmds.do";
    PromptAnswer a;
    a.result = PromptResult::OK;
    a.path = dir + "/cmds";   // the extension is added
    prompter().answer(a);
    win_review_save(g_review_list->commands());
    EXPECT_EQ(read_file(path), "use auto\r\ndescribe\r\nsummarize price\r\n");

    write_file(path, "old\n");
    chmod(path.c_str(), 0444);
    prompter().clear();
    EXPECT_EQ(win_review_save_to(path, {"list"}), 1);
    ASSERT_EQ(prompter().log().size(), 1u);
    EXPECT_NE(prompter().log()[0].find("File is read only or is a directory:"), std::string::npos) << prompter().log()[0];
    EXPECT_EQ(read_file(path), "old\n");
    EXPECT_EQ(win_review_save_to(dir, {"list"}), 1);
}

// Its system menu ends with a separator, then its own item, then the font
// item.
TEST_F(ReviewWindowTest, SystemMenuEndsWithSaveThenFonts) {
    auto* sub = qobject_cast<QMdiSubWindow*>(g_review_list->parentWidget());
    ASSERT_TRUE(sub && sub->systemMenu());
    const QList<QAction*> items = sub->systemMenu()->actions();
    ASSERT_GE(items.size(), 4);
    const qsizetype n = items.size();
    EXPECT_FALSE(items[n - 4]->isSeparator());
    EXPECT_TRUE(items[n - 3]->isSeparator());
    EXPECT_EQ(items[n - 2]->text().toStdString(), "S&ave Review Contents");
    EXPECT_EQ(items[n - 1]->text().toStdString(), "&Fonts");
    // The item saves the list: the do-file dialog is asked for.
    prompter().clear();
    items[n - 2]->trigger();
    ASSERT_EQ(prompter().requests.size(), 1u);
    EXPECT_EQ(prompter().requests[0].caption, "Save Orvex Do File");
    EXPECT_EQ(prompter().requests[0].file_name, "*.do");
}

// A command holding control characters shows them inert in its row; a
// click and saving take the command as it was typed.
TEST_F(ReviewWindowTest, ControlCharactersShowInertButTheCommandIsKept) {
    const std::string cmd = "display \"a\x1b[2J\xe2\x80\xae" "b\"";
    win_review_add(cmd.c_str());
    const int row = g_review_list->count() - 1;
    EXPECT_EQ(g_review_list->item(row)->text(), QString::fromUtf8("display \"a\u241b[2J\ufffdb\""));
    click(row, false);
    EXPECT_EQ(g_command_line->text().toStdString(), cmd);
    EXPECT_EQ(g_review_list->commands().back(), cmd);
}

// A Review window made again holds the most recent commands, at most 51.
TEST_F(ReviewWindowTest, RebuiltFromTheHistory) {
    inp_history_init();
    for (int i = 1; i <= 60; ++i) inp_history_add(("display " + std::to_string(i)).c_str());
    g_review_list->rebuild();
    const std::vector<std::string> items = g_review_list->commands();
    ASSERT_EQ(items.size(), 51u);
    EXPECT_EQ(items.front(), "display 10");
    EXPECT_EQ(items.back(), "display 60");
}

// Closed by the user, the window stays closed at the next prompt until it
// is asked for; hidden and shown again by the layout, it comes back rebuilt.
TEST_F(ReviewWindowTest, FollowsItsSlotsShownFlag) {
    inp_history_init();
    for (const char* c : {"use auto", "describe", "summarize price"}) inp_history_add(c);
    g_review_list->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(g_review_list);
    EXPECT_EQ(win_layout_get(SLOT_REVIEW).shown, 0);
    win_cmdwin_show();   // as before every prompt
    EXPECT_FALSE(g_review_list);

    win_frame_command(15);   // Window > Review
    ASSERT_TRUE(g_review_list);
    EXPECT_EQ(win_layout_get(SLOT_REVIEW).shown, 1);
    EXPECT_EQ(g_review_list->commands(), (std::vector<std::string>{"use auto", "describe", "summarize price"}));
    EXPECT_TRUE(g_review_list->parentWidget()->isVisibleTo(frame()));

    win_layout_set(SLOT_REVIEW, 0, 10, 20, 300, 200);
    win_layout_follow();
    win_cmdwin_show();
    EXPECT_FALSE(g_review_list);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(win_layout_get(SLOT_REVIEW).shown, 0);
    inp_history_add("list in 1");
    win_layout_set(SLOT_REVIEW, 1, 10, 20, 300, 200);
    win_cmdwin_show();
    ASSERT_TRUE(g_review_list);
    EXPECT_EQ(g_review_list->commands().back(), "list in 1");
    EXPECT_EQ(g_review_list->parentWidget()->geometry(), QRect(10, 20, 300, 200));
}

}  // namespace
