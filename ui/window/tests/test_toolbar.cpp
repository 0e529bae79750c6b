// The frame's toolbar: which buttons can be pressed, tooltips that follow the state, Clear --more-- during a pause, and the Data Editor and Data Browser buttons.
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QToolBar>
#include <QToolTip>

#include <algorithm>
#include <iterator>
#include <string>

#include "engine/interp_state.h"
#include "engine/run_facts.h"
#include "engine/settings.h"
#include "ui/common/results_buffer.h"
#include "ui/common/type_ahead_ring.h"
#include "engine/front_end.h"
#include "ui/window/doedit_window.h"
#include "ui/window/frame.h"
#include "ui/window/tests/harness.h"
#include "ui/window/text_windows.h"

namespace {

class ToolbarTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        win_text_windows_create();
        win_toolbar_create(frame());
    }
    QAction* button(int id) {
        for (QAction* a : frame()->toolbar()->actions())
            if (!a->isSeparator() && a->data().toInt() == id) return a;
        return nullptr;
    }
    // The tooltip the button shows when the pointer rests on it.
    QString tip(int id) {
        QWidget* w = frame()->toolbar()->widgetForAction(button(id));
        if (!w) return "<no button>";
        QToolTip::hideText();
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(w, &event);
        return QToolTip::text();
    }
};

// At start Print, Log to front, Dialog to front, Graph to front and Clear
// --more-- wait for what they act on; every other button can be pressed.
TEST_F(ToolbarTest, ButtonsAtStart) {
    const int greyed[] = {10, 80, 81, 83, 88};
    for (int id : {20, 46, 10, 79, 80, 81, 82, 83, 85, 86, 87, 88, 89}) {
        QAction* a = button(id);
        ASSERT_NE(a, nullptr) << id;
        const bool grey = std::find(std::begin(greyed), std::end(greyed), id) != std::end(greyed);
        EXPECT_EQ(a->isEnabled(), !grey) << id;
    }
}

TEST_F(ToolbarTest, TooltipsFollowTheState) {
    frame()->show();
    EXPECT_EQ(tip(85), "Do-file Editor");
    EXPECT_EQ(tip(86), "Data Editor");
    EXPECT_EQ(tip(79), "Open Log");
    EXPECT_EQ(tip(88), "Clear --more-- Condition");
    doed_open("", 1);
    ASSERT_TRUE(g_doedit);
    EXPECT_EQ(tip(85), "Bring Do-file Editor to Front");
    g_doedit->close();
    process_events();
}

// The pause enables Clear --more--; pressing it ends the wait as a blank
// would, and the button greys again.
TEST_F(ToolbarTest, ClearMoreEndsThePause) {
    const auto saved_more = g_set.more;
    const int saved_batch = g_batch;
    g_set.more = 0;
    g_batch = 0;
    g_frame.minimised = 0;
    win_rbuf_init();
    static bool enabled_while_waiting;
    static QAction* clear_more;
    enabled_while_waiting = false;
    clear_more = button(88);
    ASSERT_NE(clear_more, nullptr);
    const auto saved_wait = g_rbuf_wait_key;
    g_rbuf_wait_key = [] {
        enabled_while_waiting = clear_more->isEnabled();
        clear_more->trigger();
        const bool ended = g_ring.end_wait;
        g_ring.end_wait = false;
        return ended ? ' ' : 0;
    };
    rbuf_more_pause();
    g_rbuf_wait_key = saved_wait;
    g_set.more = saved_more;
    g_batch = saved_batch;
    EXPECT_TRUE(enabled_while_waiting);
    EXPECT_EQ(g_rbuf.more_key, ' ');
    EXPECT_FALSE(clear_more->isEnabled());
}

// Without an open editor the buttons type the command as a typed line:
// echoed and recorded, so no menu byte goes ahead of it.
TEST_F(ToolbarTest, DataEditorButtonsTypeTheirCommand) {
    ring_text();
    button(86)->trigger();
    EXPECT_EQ(ring_text(), "edit\r");
    button(87)->trigger();
    EXPECT_EQ(ring_text(), "browse\r");
}

}  // namespace
