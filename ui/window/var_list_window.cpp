// The Variables window: the dataset's names and labels, one per row; a click types the name into the Command window.
#include "ui/window/var_list_window.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

#include "ui/common/layout.h"
#include "ui/common/pump.h"
#include "ui/common/type_ahead_ring.h"
#include "ui/common/var_window.h"
#include "engine/front_end.h"
#include "ui/window/focus_return.h"
#include "ui/window/frame.h"
#include "ui/window/qt_canvas.h"
#include "ui/window/text_windows.h"
#include "ui/window/window_layout.h"

// The window is a view over the shared state in g_varv. Mouse handlers set its hovered row and
// pressed flag, scroll bar actions and keys become varv_vscroll codes, and both then ask for a
// repaint. Painting stores the viewport's size in g_varv, lets varv_paint draw, and moves the bar
// to the position it returns. A left click becomes text for the Command window only when the
// button is let go. The functions at the end make, raise, repaint and re-measure the one window
// that g_var_window points to.
QPointer<VarListWindow> g_var_window;

namespace {

// The row height is 0 until the font has been measured, and every point then counts as row 0
// instead of dividing by zero. With a row height of 18, y 40 gives row 2.
int row_at(int y) { return g_varv.row_height > 0 ? y / g_varv.row_height : 0; }

}  // namespace

VarListWindow::VarListWindow(QWidget* parent) : QAbstractScrollArea(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The range is fixed and does not follow the number of variables, so positions passed to
    // varv_vscroll and returned by varv_paint are on this scale.
    verticalScrollBar()->setRange(0, 4096);
    // Without tracking, moves would arrive only while a button is held, and the hovered row could
    // not follow the mouse.
    viewport()->setMouseTracking(true);
    setFont(win_qfont(g_window_fonts[FONT_VARIABLES]));
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: varv_vscroll(VARV_LINE_UP); break;
        case QAbstractSlider::SliderSingleStepAdd: varv_vscroll(VARV_LINE_DOWN); break;
        case QAbstractSlider::SliderPageStepSub: varv_vscroll(VARV_PAGE_UP); break;
        case QAbstractSlider::SliderPageStepAdd: varv_vscroll(VARV_PAGE_DOWN); break;
        case QAbstractSlider::SliderMove:
            // The list moves when the thumb is let go, not while it is dragged.
            if (!verticalScrollBar()->isSliderDown()) varv_vscroll(VARV_THUMB, verticalScrollBar()->sliderPosition());
            break;
        case QAbstractSlider::SliderToMinimum: varv_vscroll(VARV_TOP); break;
        case QAbstractSlider::SliderToMaximum: varv_vscroll(VARV_BOTTOM); break;
        default: break;
        }
        viewport()->update();
    });
    // This carries out the move that SliderMove held back during the drag.
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this, [this] {
        varv_vscroll(VARV_THUMB, verticalScrollBar()->sliderPosition());
        viewport()->update();
    });
}

void VarListWindow::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    QtCanvas canvas(&painter);
    canvas.set_font(g_window_fonts[FONT_VARIABLES]);
    // The size is stored at each paint, before varv_paint, so no resize handler is needed.
    g_varv.client_width = viewport()->width();
    g_varv.client_height = viewport()->height();
    const int position = varv_paint(canvas, win_text_colours(palette()));
    if (position >= 0) {
        // The bar is moved from inside painting, so its signals are held back. A negative position
        // leaves the bar where it is.
        const QSignalBlocker block(verticalScrollBar());
        verticalScrollBar()->setValue(position);
    }
}

void VarListWindow::keyPressEvent(QKeyEvent* event) {
    // The value -1 marks a key that does not scroll, so the scroll codes must not be negative.
    int code = -1;
    switch (event->key()) {
    case Qt::Key_PageUp: code = VARV_PAGE_UP; break;
    case Qt::Key_PageDown: code = VARV_PAGE_DOWN; break;
    case Qt::Key_End: code = VARV_BOTTOM; break;
    case Qt::Key_Home: code = VARV_TOP; break;
    case Qt::Key_Up: code = VARV_LINE_UP; break;
    case Qt::Key_Down: code = VARV_LINE_DOWN; break;
    default: break;
    }
    if (code >= 0) {
        varv_vscroll(code);
        viewport()->update();
        return;
    }
    // Typing never stays here: the focus rule hands it to the Command
    // window whole.
    QAbstractScrollArea::keyPressEvent(event);
}

void VarListWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || g_input_owner != INPUT_NONE) return;
    g_varv.pressed = true;
    g_varv.hover_row = row_at(event->position().toPoint().y());
    viewport()->update();
}

void VarListWindow::mouseMoveEvent(QMouseEvent* event) {
    const int row = row_at(event->position().toPoint().y());
    if (row == g_varv.hover_row) return;
    g_varv.hover_row = row;
    // The button may have been let go where this window did not see it, so a move onto another row
    // without it ends the pressed state.
    if (!(event->buttons() & Qt::LeftButton)) g_varv.pressed = false;
    viewport()->update();
}

void VarListWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // This runs before the test of the input owner, so a click that types nothing still does it.
    win_focus_return();
    // Clicks type nothing while the data editor or a user dialog owns input.
    if (g_input_owner != INPUT_NONE) return;
    g_varv.pressed = false;
    // The row comes from where the button is let go: pressed on row 2 and released on row 5, the
    // click takes row 5.
    const std::string text = varv_click_text(row_at(event->position().toPoint().y()));
    if (!text.empty()) win_cmdwin_insert(text.c_str());
    viewport()->update();
}

void VarListWindow::leaveEvent(QEvent* event) {
    g_varv.hover_row = -1;
    g_varv.pressed = false;
    viewport()->update();
    QAbstractScrollArea::leaveEvent(event);
}

void win_varwin_show(bool asked) {
    if (!g_ovframe) return;
    const LayoutSlot slot = win_layout_get(SLOT_VARIABLES);
    if (!g_var_window && (slot.shown || asked)) {
        // Only the shown flag changes; the stored place is written back as it was.
        win_layout_set(SLOT_VARIABLES, 1, slot.x, slot.y, slot.width, slot.height);
        g_var_window = new VarListWindow;
        QMdiSubWindow* sub = g_ovframe->add_child(g_var_window, "OvVars", "Variables", SLOT_VARIABLES, FONT_VARIABLES);
        if (sub) {
            // Closing deletes the child window with its contents, which clears g_var_window, so
            // that the next call makes a new one. The slot is read again at that moment, so the
            // place kept is the latest one and not the one from opening.
            sub->setAttribute(Qt::WA_DeleteOnClose);
            // Closed by the user: the slot is no longer shown.
            QObject::connect(g_var_window, &QObject::destroyed, [] {
                const LayoutSlot s = win_layout_get(SLOT_VARIABLES);
                win_layout_set(SLOT_VARIABLES, 0, s.x, s.y, s.width, s.height);
            });
            sub->show();
        }
    }
    if (asked && g_var_window) win_raise_with_keys(qobject_cast<QMdiSubWindow*>(g_var_window->parentWidget()));
}

void win_varwin_redraw() {
    if (g_var_window) g_var_window->viewport()->update();
}

void win_varwin_font_changed() {
    if (!g_var_window) return;
    // Made and measured at once, so that a click before the next paint
    // finds its row with the new row height.
    const QFont font = win_qfont(g_window_fonts[FONT_VARIABLES]);
    g_var_window->setFont(font);
    const QFontMetrics metrics(font);
    g_varv.line_height = std::max(1, metrics.height());
    g_varv.char_width = win_cell_width(font);
    // Each row is two pixels taller than its text: a line height of 16 gives rows of 18, so y 35
    // is row 1 and y 36 is row 2.
    g_varv.row_height = g_varv.line_height + 2;
    g_var_window->viewport()->update();
}
