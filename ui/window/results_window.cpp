// The Results window: the scroll-back ring painted on a character grid, with mouse selection, Copy and Copy Table.
#include "ui/window/results_window.h"
#include "ui/window/text_window_entry.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>

#include <string>

#include "ui/common/general_prefs.h"
#include "ui/common/layout.h"
#include "ui/common/pump.h"
#include "ui/common/results_buffer.h"
#include "ui/common/results_view.h"
#include "ui/common/table_copy.h"
#include "ui/common/text_cells.h"
#include "ui/window/entry.h"
#include "ui/window/focus_return.h"
#include "ui/window/frame.h"
#include "ui/window/graph_window_entry.h"
#include "ui/window/qt_canvas.h"
#include "ui/window/text_windows.h"
#include "ui/window/window_layout.h"

// Joins the shared scroll-back view to the toolkit. Mouse events, resizes and scroll-bar actions
// go in as rview calls; the view answers through the callbacks set by install_ops, which repaint,
// shift pixels, place the thumb or run the auto-scroll timer. Lines live in g_rbuf, scroll and
// selection state in g_rview, and the widget adds its timer and the last pointer place. Other
// functions fill the clipboard, ask for the table copy mode and set up the windows offscreen.
QPointer<ResultsWindow> g_results_window;

namespace {

// The toolkit's style with scroll bars one pixel narrower.
class NarrowBarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_ScrollBarExtent && value > 8 ? value - 1 : value;
    }
};

// A screen value (red in the low byte) as 0xRRGGBB.
uint32_t rgb_of(unsigned value) {
    // Swaps the lowest and third bytes and keeps the middle one: 0x332211 gives 0x112233.
    return ((value & 0xFFu) << 16) | (value & 0xFF00u) | ((value >> 16) & 0xFFu);
}

// The lambdas look the window up at each call. g_results_window is a QPointer, which turns null
// when the widget is deleted, so a late call from the view finds no window and returns.
void install_ops() {
    RviewOps ops;
    ops.update_rows = [](int first, int last) {
        if (!g_results_window) return;
        const int lh = g_rview.line_height;
        // Both row numbers are included, hence the + 1: rows 2 to 4 at a line height of 16 repaint
        // 48 pixels from y = 32.
        g_results_window->viewport()->update(0, first * lh, g_results_window->viewport()->width(),
                                             (last - first + 1) * lh);
    };
    ops.update_all = [] {
        if (g_results_window) g_results_window->viewport()->update();
    };
    ops.scroll_contents = [](int dy) {
        if (g_results_window) g_results_window->viewport()->scroll(0, dy);
    };
    ops.set_scrollbar = [](int maximum, int page, int position) {
        if (!g_results_window) return;
        QScrollBar* bar = g_results_window->verticalScrollBar();
        // Setting the slider position raises actionTriggered, whose handler in the constructor
        // calls back into the view. With signals blocked, the view can place the bar without being
        // told to scroll again.
        const QSignalBlocker block(bar);
        bar->setRange(0, maximum);
        bar->setPageStep(page);
        bar->setSliderPosition(position);
        bar->setValue(position);
    };
    ops.timer = [](bool run) {
        if (!g_results_window) return;
        if (run) g_results_window->autoscroll_timer()->start();
        else g_results_window->autoscroll_timer()->stop();
    };
    rview_set_ops(ops);
}

}  // namespace

ResultsWindow::ResultsWindow(QWidget* parent) : QAbstractScrollArea(parent) {
    // No edge inside the window's border and a scroll bar a pixel
    // narrower than the style's: the text starts at the client area's
    // corner, and 80 columns of the default font fit the default place.
    setFrameShape(QFrame::NoFrame);
    auto* bar_style = new NarrowBarStyle;
    // setStyle does not take ownership, so the scroll bar becomes the parent and deletes the style
    // when it goes.
    bar_style->setParent(verticalScrollBar());
    verticalScrollBar()->setStyle(bar_style);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);
    // The toolkit no longer clears the background first, so paintEvent has to cover the whole
    // rectangle it is given.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { autoscroll_tick(); });
    // The signal comes after the slider position has moved but before it becomes the value, so the
    // position set at the end of the handler is the one that counts. Actions without a code, such
    // as a jump to either end, leave the view where it stands.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        QScrollBar* bar = verticalScrollBar();
        int code = -1;
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: code = RVIEW_LINE_UP; break;
        case QAbstractSlider::SliderSingleStepAdd: code = RVIEW_LINE_DOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = RVIEW_PAGE_UP; break;
        case QAbstractSlider::SliderPageStepAdd: code = RVIEW_PAGE_DOWN; break;
        case QAbstractSlider::SliderMove: code = RVIEW_THUMB; break;
        default: break;
        }
        const int wanted = bar->sliderPosition();
        if (code >= 0) rview_vscroll(code, wanted);
        // The view decides where the thumb stands.
        bar->setSliderPosition(std::max(0, std::min(bar->maximum(),
                                                     g_rbuf.last_line - g_rbuf.first_line + 1 - g_rview.rows -
                                                         g_rview.scroll_back)));
    });
    install_ops();
    font_metrics();
}

void ResultsWindow::font_metrics() {
    setFont(win_qfont(g_window_fonts[FONT_RESULTS]));
    const QFontMetrics m(font());
    rview_set_metrics(m.height(), win_cell_width(font()));
    rview_set_rows(viewport()->height());
    viewport()->update();
}

bool ResultsWindow::has_selection() const { return g_rview.has_selection; }

QString ResultsWindow::held_text() const {
    std::string text;
    char line[RBUF_LINE + 2];
    for (int n = g_rbuf.first_line; n <= g_rbuf.last_line; ++n) {
        // A line that cannot be read is left out together with its newline.
        if (win_rbuf_read_text(win_rbuf_line_pos(n), line) < 0) continue;
        text += line;
        if (n < g_rbuf.last_line) text += '\n';
    }
    return win_qstring(text);
}

void ResultsWindow::copy(bool table) {
    if (!g_rview.has_selection) return;
    win_clipboard_text(rview_copy_text(table, g_tabcopy_bar_mode));
}

// Uses the place stored by the last press or move, so scrolling can go on while the pointer rests
// and sends no events.
void ResultsWindow::autoscroll_tick() { rview_autoscroll_tick(pointer_.x(), pointer_.y()); }

void ResultsWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    QtCanvas canvas(&painter);
    canvas.set_font(g_window_fonts[FONT_RESULTS]);
    uint32_t colours[RESCOLOR_COUNT];
    for (int i = 0; i < RESCOLOR_COUNT; ++i) colours[i] = rgb_of(g_rescolor.table[i]);
    const QRect r = event->rect();
    // QRect's bottom is its last row, and the + 1 makes the end exclusive: a rectangle 48 high
    // from 32 has bottom 79 and passes 80.
    rview_paint(canvas, viewport()->width(), r.top(), r.bottom() + 1, colours);
}

void ResultsWindow::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    rview_set_rows(viewport()->height());
}

void ResultsWindow::mousePressEvent(QMouseEvent* event) {
    win_results_raise();
    if (event->button() != Qt::LeftButton) return;
    pointer_ = event->position().toPoint();
    rview_button_down(pointer_.x(), pointer_.y());
}

void ResultsWindow::mouseMoveEvent(QMouseEvent* event) {
    pointer_ = event->position().toPoint();
    rview_mouse_move(pointer_.x(), pointer_.y(), (event->buttons() & Qt::LeftButton) != 0);
}

void ResultsWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) rview_button_up();
}

void win_results_raise() {
    if (!g_results_window) return;
    win_raise_without_focus(qobject_cast<QMdiSubWindow*>(g_results_window->parentWidget()));
}

void win_clipboard_text(const std::string& text) {
    const std::u32string chars = text_shown(text, true);
    QApplication::clipboard()->setText(QString::fromUcs4(chars.data(), static_cast<qsizetype>(chars.size())));
}

// A click writes the mode to g_tabcopy_bar_mode at once, while the dialog is still open. OK
// therefore has nothing left to store, and leaving any other way, Esc included, restores the saved
// value.
int win_tabcopy_dialog() {
    const int saved = g_tabcopy_bar_mode;
    QDialog dialog(g_ovframe);
    dialog.setObjectName("Tabcopy");
    dialog.setWindowTitle("Table Copy Options");
    auto* layout = new QVBoxLayout(&dialog);
    auto* group = new QGroupBox("Vertical bars:", &dialog);
    auto* group_layout = new QVBoxLayout(group);
    const struct {
        const char* text;
        int mode;
    } choices[] = {{"Remove &all", TABCOPY_REMOVE_ALL}, {"Remove &none", TABCOPY_REMOVE_NONE},
                   {"&Smart remove", TABCOPY_SMART}};
    const int checked = saved == TABCOPY_REMOVE_NONE || saved == TABCOPY_SMART ? saved : TABCOPY_REMOVE_ALL;
    for (const auto& c : choices) {
        auto* button = new QRadioButton(c.text, group);
        button->setObjectName(QString::number(1100 + c.mode));
        button->setChecked(c.mode == checked);
        const int mode = c.mode;
        // setChecked does not raise clicked, so building the buttons leaves the mode untouched.
        QObject::connect(button, &QRadioButton::clicked, [mode] { g_tabcopy_bar_mode = mode; });
        group_layout->addWidget(button);
    }
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton("&OK", QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() == QDialog::Accepted) return 0;
    g_tabcopy_bar_mode = saved;
    return -1;
}

// Results gets three quarters of each side from the top left corner: 800 by 600 gives 600 by 450.
// The events run last, so the show and the new size have been handled on return.
void win_text_windows_offscreen(int width, int height) {
    win_gph_offscreen_frame(width, height);
    win_pump_install();
    win_text_windows_create();
    if (auto* sub = g_results_window ? qobject_cast<QMdiSubWindow*>(g_results_window->parentWidget()) : nullptr) {
        sub->setGeometry(0, 0, width * 3 / 4, height * 3 / 4);
        sub->show();
    }
    QApplication::processEvents();
}

void win_text_windows_process_events() { QApplication::processEvents(); }
