// The painted Results window: a drag and Copy through the frame, Copy Table, Table Copy Options, and painting on screen.
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTest>

#include "engine/settings.h"
#include "ui/common/results_buffer.h"
#include "ui/common/results_view.h"
#include "ui/common/table_copy.h"
#include "ui/window.h"
#include "ui/window/frame.h"
#include "ui/window/results_window.h"
#include "ui/window/tests/harness.h"
#include "ui/window/text_windows.h"

namespace {

class ResultsWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        saved_more_ = g_set.more;
        g_set.more = 1;   // output never waits at --more-- here
        frame()->resize(800, 600);
        frame()->show();
        frame()->activateWindow();
        win_text_windows_create();
        win_rbuf_init();
        win_layout_window_show_results();
        process_events();
    }
    void TearDown() override {
        g_set.more = saved_more_;
        WindowTest::TearDown();
    }
    int saved_more_ = 0;
    static void win_layout_window_show_results() {
        auto* sub = qobject_cast<QMdiSubWindow*>(g_results_window->parentWidget());
        sub->setGeometry(0, 0, 500, 300);
        sub->show();
    }
    static QPoint cell(int line, int col) {
        const int row = line - (g_rbuf.last_line - g_rview.rows - g_rview.scroll_back + 1);
        return {col * g_rview.char_width + 1, row * g_rview.line_height + 1};
    }
};

TEST_F(ResultsWindowTest, DragAndCopyGiveTheSelectedText) {
    win_results_write("alpha beta\ngamma delta\n");
    QWidget* view = g_results_window->viewport();
    const int l1 = g_rbuf.last_line - 2;
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, cell(l1, 6));
    QTest::mouseMove(view, cell(l1 + 1, 4));
    QMouseEvent move(QEvent::MouseMove, cell(l1 + 1, 4), view->mapToGlobal(cell(l1 + 1, 4)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, cell(l1 + 1, 4));
    ASSERT_TRUE(g_results_window->has_selection());
    win_frame_command(6);
    EXPECT_EQ(QApplication::clipboard()->text(), "beta\r\ngamma\r\n");
    // A click without a drag leaves nothing to copy.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, cell(l1, 2));
    EXPECT_FALSE(g_results_window->has_selection());
    // The keyboard focus went back to the Command window.
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(g_command_line));
}

TEST_F(ResultsWindowTest, CopyTableAndItsOptions) {
    win_results_write("  a |  b\n  1 |  2\n");
    g_rview.has_selection = true;
    g_rview.anchor_line = g_rbuf.last_line - 2;
    g_rview.anchor_col = 0;
    g_rview.cur_line = g_rbuf.last_line - 1;
    g_rview.cur_col = 161;
    win_results_raise();
    g_tabcopy_bar_mode = TABCOPY_REMOVE_ALL;
    win_frame_command(131);
    EXPECT_EQ(QApplication::clipboard()->text(), "a\tb\r\n1\t2\r\n");
    // Remove none chosen and taken with OK; Cancel puts back the mode the
    // dialog found, after a click on another choice.
    post_to_modal([](QWidget* w) {
        w->findChild<QRadioButton*>("1102")->click();
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_EQ(win_tabcopy_dialog(), 0);
    EXPECT_EQ(g_tabcopy_bar_mode, TABCOPY_REMOVE_NONE);
    win_frame_command(131);
    EXPECT_EQ(QApplication::clipboard()->text(), "a\t|\tb\r\n1\t|\t2\r\n");
    post_to_modal([](QWidget* w) {
        EXPECT_TRUE(w->findChild<QRadioButton*>("1102")->isChecked());
        w->findChild<QRadioButton*>("1103")->click();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(win_tabcopy_dialog(), -1);
    EXPECT_EQ(g_tabcopy_bar_mode, TABCOPY_REMOVE_NONE);
}

// A screenful of output paints dark text on the light background, and the
// rows follow the line gap.
TEST_F(ResultsWindowTest, PaintsTheRingAndFollowsTheLineGap) {
    for (int i = 0; i < 40; ++i) win_results_write("xxxxxxxxxxxxxxxxxxxx\n");
    process_events();
    const QImage image = g_results_window->viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 20 * g_rview.char_width; ++x)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    EXPECT_GT(dark, 100);
    const int rows = g_rview.rows;
    win_results_set_linegap(10);
    EXPECT_EQ(g_rview.line_height, g_rview.text_height + 10);
    EXPECT_LT(g_rview.rows, rows);
    EXPECT_EQ(g_rbuf.more_count, g_rview.rows - 2);
    win_results_set_linegap(1);
}

}  // namespace
