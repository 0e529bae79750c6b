// The Viewer window (OrvexLk): its six buttons, the Command box and the page painted by character cells, with its scroll bars, keys and link clicks.
#include "ui/window/viewer_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#include "platform/process.h"
#include "ui/common/frame_rules.h"
#include "ui/common/viewer_cmd.h"
#include "ui/common/viewer_requests.h"
#include "ui/window/frame.h"
#include "ui/window/qt_canvas.h"
#include "ui/window/window_layout.h"

// The window shows the state held in g_viewer: the history's current page, the top line, the
// horizontal offset and which buttons are enabled. Buttons, letter keys, the Command box and link
// clicks turn into hlp_ requests, while scrolling changes the state directly and then sets the
// bars from it. The shared code reaches the window through the hooks that win_viewer_install fills
// in. While g_viewer.busy is set, keys, buttons and link clicks do nothing. Closing releases the
// pages at once, before the window object itself is deleted.
QPointer<ViewerWindow> g_viewer_window;

namespace {

// How often a launched browser's opener is looked at until it has ended.
constexpr int BROWSER_WATCH_MS = 100;

QMdiSubWindow* sub_window();

// Alt+F4 closes the Viewer, from its page and from its Command box alike
// (not while a request runs, when its keys are ignored).
bool close_key(const QKeyEvent* event) {
    // The keypad flag is masked out before comparing, and Alt must then be the only modifier:
    // Alt+Shift+F4 does not match.
    if (event->key() != Qt::Key_F4 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier) return false;
    // The key counts as handled even when a running request keeps the window open, so it goes no
    // further.
    if (QMdiSubWindow* sub = sub_window(); sub && !g_viewer.busy) sub->close();
    return true;
}

// The Command box selects its whole text when it gets the focus, and
// Enter follows what it holds.
class CommandBox : public QLineEdit {
public:
    explicit CommandBox(QWidget* parent) : QLineEdit(parent) {}

protected:
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        // The selection is queued because a mouse click that gives the focus goes on to place the
        // cursor, which would clear a selection made here.
        QMetaObject::invokeMethod(this, &QLineEdit::selectAll, Qt::QueuedConnection);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (close_key(event)) return;
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (g_viewer.busy) return;
            // The limit counts bytes of UTF-8, whereas the box's own maximum length counts
            // characters. The copy also keeps the text intact if following it changes the box.
            const std::string text = this->text().toStdString().substr(0, VIEW_TEXT_MAX);
            hlp_follow(text.c_str(), true);
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

// True while the override cursor is set. Qt stacks override cursors, so wait_cursor ignores a
// repeated request, and one restore is enough to undo it. The mouse handlers read it too.
bool g_waiting = false;

// The font hook that was installed before this one; s_font_hook calls it first, so both are
// served.
void (*s_font_next)(int) = nullptr;
void s_font_hook(int which) {
    if (s_font_next) s_font_next(which);
    if (which == FONT_VIEWER && g_viewer_window) g_viewer_window->font_changed();
}

void wait_cursor(bool wait) {
    if (wait == g_waiting) return;
    g_waiting = wait;
    if (wait) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
}

QMdiSubWindow* sub_window() {
    return g_viewer_window ? qobject_cast<QMdiSubWindow*>(g_viewer_window->parentWidget()) : nullptr;
}

// With create false, a window that exists is only tied to its slot again, and nothing is made.
// With create true, the window is made if needed, then shown, activated and given the focus.
void open_viewer(bool create) {
    if (!g_ovframe) return;
    if (!g_viewer_window) {
        if (!create) return;
        const ViewerHistory& h = g_viewer.history;
        // A current history entry whose reader is closed needs its page loaded first; if that
        // fails, no window is made. An empty history (current below 0) skips the load.
        if (h.current >= 0 && !g_viewer.reader.is_open() && !hlp_load_page(h.entries[h.current].file.c_str())) return;
        g_layout.slots[SLOT_VIEWER].shown = 1;
        g_viewer_window = new ViewerWindow;
        QMdiSubWindow* sub = g_ovframe->add_child(g_viewer_window, "OrvexLk", "Orvex Help", SLOT_VIEWER, FONT_VIEWER);
        // Closing the window destroys it, and with it the history.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // Tracking looks the window up by its slot, so it has to come after add_child.
        win_layout_track(SLOT_VIEWER);
        g_viewer_window->refresh();
    } else {
        // Attaching also moves the window to its slot's rectangle and shows or hides it as the
        // slot says.
        win_layout_attach(SLOT_VIEWER, sub_window());
        if (!create) return;
    }
    if (QMdiSubWindow* sub = sub_window()) {
        sub->show();
        g_ovframe->desk()->setActiveSubWindow(sub);
    }
    g_viewer_window->setFocus();
}

}  // namespace

ViewerWindow::ViewerWindow() {
    setObjectName("OrvexLkView");
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // Both bars keep a fixed range, and page positions are scaled into it. The steps are nominal,
    // since the action handlers work out the real distance.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        bar->setRange(0, VIEW_SCROLL_RANGE);
        bar->setSingleStep(1);
        bar->setPageStep(1);
    }
    // This signal comes from the user's actions and not from setValue, so update_bars does not
    // come back into the handlers.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &ViewerWindow::vertical_action);
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, &ViewerWindow::horizontal_action);
    button_font_ = win_qfont(hlp_button_font());
    text_font_ = win_qfont(g_window_fonts[FONT_VIEWER]);
    for (int id = 0; id < VIEW_BUTTONS; ++id) {
        auto* b = new QPushButton(QString::fromUtf8(VIEW_BUTTON_LABELS[id]), viewport());
        b->setObjectName(QString("ViewerButton%1").arg(id));
        b->setFont(button_font_);
        // A click on a button leaves the keyboard focus where it was.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, id] { press(id); });
        buttons_[id] = b;
    }
    command_ = new CommandBox(viewport());
    command_->setObjectName("ViewerCommand");
    command_->setFont(button_font_);
    command_->setMaxLength(VIEW_COMMAND_MAX);
    // This uses every button and the Command box, so it comes after all of them are made.
    place_controls();
}

// Covers a window deleted without being closed; after a close it does nothing.
ViewerWindow::~ViewerWindow() { release(); }

void ViewerWindow::release() {
    // A closed window lingers until Qt deletes it, and a new Viewer may be open by then. The flag
    // keeps the late destructor from releasing the new one's pages and clearing its slot.
    if (released_) return;
    released_ = true;
    viewer_closed();
    g_layout.slots[SLOT_VIEWER].shown = 0;
    // A wait cursor still set would otherwise outlive the window.
    wait_cursor(false);
    if (g_viewer_window == this) g_viewer_window = nullptr;
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
    // The pages go at once; the window itself is deleted a little later.
    release();
    QAbstractScrollArea::closeEvent(event);
}

ViewerGeometry ViewerWindow::viewer_geometry() const {
    ViewerGeometry g;
    const QFontMetrics b(button_font_);
    // Controls are one and a half text lines high: a font height of 16 without leading gives 24.
    g.h = (b.height() + b.leading()) * 3 / 2;
    g.button_w = 11 * b.averageCharWidth();
    g.label_w = b.horizontalAdvance("Command:");
    const QFontMetrics t(text_font_);
    // One pixel is added between text lines, so the same measures give a line of 17.
    g.line_h = t.height() + t.leading() + 1;
    g.char_w = win_cell_width(text_font_);
    g.client_w = viewport()->width();
    g.client_h = viewport()->height();
    return g;
}

void ViewerWindow::place_controls() {
    const ViewerGeometry g = viewer_geometry();
    for (int id = 0; id < VIEW_BUTTONS; ++id) {
        buttons_[id]->setGeometry(g.button_x(id), 1, g.button_width(id), g.h);
        buttons_[id]->setEnabled(g_viewer.enabled[id]);
    }
    // The width is kept at 1 or more when the window is too narrow for the box.
    command_->setGeometry(g.command_x(), g.command_y(), std::max(1, g.command_width()), g.h);
    // The horizontal bar is there only when the page can scroll sideways. Showing or hiding it
    // changes the viewport's height, which can bring resizeEvent and so this method again.
    setHorizontalScrollBarPolicy(g.hlimit() > 0 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The old offset is applied again, because the limit may have changed with the window or the
    // font.
    viewer_hscroll_to(g_viewer.hoffset, g);
}

void ViewerWindow::refresh() {
    const ViewerHistory& h = g_viewer.history;
    // Without a current page, the title and the Command box keep what they had.
    if (h.current >= 0) {
        const ViewerPage& page = h.entries[h.current];
        const QString title = QString::fromUtf8(hlp_viewer_title(page).c_str());
        setWindowTitle(title);
        if (QMdiSubWindow* sub = sub_window()) sub->setWindowTitle(title);
        command_->setText(QString::fromUtf8(hlp_viewer_command_text(page).c_str()));
    }
    for (int id = 0; id < VIEW_BUTTONS; ++id) buttons_[id]->setEnabled(g_viewer.enabled[id]);
    update_bars();
    viewport()->update();
    // The page takes the focus, so the letter keys act as commands and are not typed into the
    // Command box.
    setFocus();
}

void ViewerWindow::font_changed() {
    text_font_ = win_qfont(g_window_fonts[FONT_VIEWER]);
    // A new cell width can change how far the page scrolls sideways, so the bar and the offset are
    // settled before the repaint.
    place_controls();
    update_bars();
    viewport()->update();
}

void ViewerWindow::press(int id) {
    // Keys come here as well as clicks, so the enabled state is tested here and a disabled
    // button's key does nothing.
    if (g_viewer.busy || id < 0 || id >= VIEW_BUTTONS || !g_viewer.enabled[id]) return;
    switch (id) {
    case VIEW_BUTTON_BACK: hlp_back(); break;
    case VIEW_BUTTON_TOP: hlp_top(); break;
    case VIEW_BUTTON_SEARCH: hlp_search_dialog(); break;
    case VIEW_BUTTON_HELP: hlp_menu_advice(); break;
    case VIEW_BUTTON_CONTENTS: hlp_follow("contents", true); break;
    case VIEW_BUTTON_WHATSNEW: hlp_follow("whatsnew", true); break;
    default: break;
    }
    // The window is reached through the global pointer because it may have been released during
    // the action; the pointer is then null.
    if (g_viewer_window) g_viewer_window->refresh();
}

void ViewerWindow::update_bars() {
    const ViewerGeometry g = viewer_geometry();
    // The bars only mirror the state here, so their signals are blocked.
    const QSignalBlocker v(verticalScrollBar()), hb(horizontalScrollBar());
    verticalScrollBar()->setValue(hlp_page_scroll_pos(g_viewer.top, g));
    const int m = g.hlimit();
    // The offset's share of its limit is scaled to the range: offset 50 of 200 puts the thumb at a
    // quarter. A limit of 0 gives 0 and avoids the division.
    horizontalScrollBar()->setValue(m > 0 ? VIEW_SCROLL_RANGE * g_viewer.hoffset / m : 0);
}

void ViewerWindow::vertical_action(int action) {
    const ViewerGeometry g = viewer_geometry();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: viewer_line_up(); break;
    case QAbstractSlider::SliderSingleStepAdd: viewer_line_down(g); break;
    case QAbstractSlider::SliderPageStepSub: viewer_page_up(g); break;
    case QAbstractSlider::SliderPageStepAdd: viewer_page_down(g); break;
    case QAbstractSlider::SliderToMinimum: viewer_to_top(); break;
    case QAbstractSlider::SliderToMaximum: viewer_to_bottom(g); break;
    case QAbstractSlider::SliderMove: {
        const int pos = verticalScrollBar()->sliderPosition();
        // The line is worked out only when the thumb has really moved, since converting an
        // unchanged position back could round to another line.
        if (pos != hlp_page_scroll_pos(g_viewer.top, g)) g_viewer.top = hlp_page_line_at_pos(pos, g);
        break;
    }
    default: break;
    }
    // The thumb is put where the new top line belongs. Qt takes the bar's value from the slider
    // position after this signal, so this replaces its own step.
    verticalScrollBar()->setSliderPosition(hlp_page_scroll_pos(g_viewer.top, g));
    viewport()->update();
}

void ViewerWindow::horizontal_action(int action) {
    const ViewerGeometry g = viewer_geometry();
    const int m = g.hlimit();
    int o = g_viewer.hoffset;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: o -= g.char_w; break;
    case QAbstractSlider::SliderSingleStepAdd: o += g.char_w; break;
    case QAbstractSlider::SliderPageStepSub: o -= g.client_w / 4; break;
    case QAbstractSlider::SliderPageStepAdd: o += g.client_w / 4; break;
    case QAbstractSlider::SliderToMinimum: o = 0; break;
    case QAbstractSlider::SliderToMaximum: o = m; break;
    // The reverse of the scaling in update_bars: with a limit of 200, a thumb in the middle gives
    // 100.
    case QAbstractSlider::SliderMove: o = m * horizontalScrollBar()->sliderPosition() / VIEW_SCROLL_RANGE; break;
    default: break;
    }
    // A step may have taken o below 0 or past the limit, so the thumb is placed from the stored
    // offset and not from o.
    viewer_hscroll_to(o, g);
    horizontalScrollBar()->setSliderPosition(m > 0 ? VIEW_SCROLL_RANGE * g_viewer.hoffset / m : 0);
    viewport()->update();
}

void ViewerWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setFont(text_font_);
    QtCanvas canvas(&painter);
    const QRect r = event->rect();
    // The bottom of a QRect is its last row, so 1 is added to give an end just past it: a 20-pixel
    // area from 0 is passed as 0 and 20.
    hlp_paint(canvas, viewer_geometry(), r.top(), r.bottom() + 1);
    update_bars();
}

void ViewerWindow::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    place_controls();
}

bool ViewerWindow::focusNextPrevChild(bool) {
    // Tab moves to the Command box, as K does.
    command_->setFocus();
    // True tells Qt that the focus has been dealt with, so it does not look for another widget.
    // The direction is not used, so Shift+Tab does the same.
    return true;
}

void ViewerWindow::keyPressEvent(QKeyEvent* event) {
    if (close_key(event)) return;
    if (g_viewer.busy) return;
    const ViewerGeometry g = viewer_geometry();
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_K: command_->setFocus(); return;
    case Qt::Key_Space:
    case Qt::Key_PageDown: viewer_page_down(g); break;
    case Qt::Key_PageUp: viewer_page_up(g); break;
    case Qt::Key_Up: viewer_line_up(); break;
    case Qt::Key_Down: viewer_line_down(g); break;
    // The button keys return at once because press refreshes the window itself; the scrolling keys
    // leave the switch to reach the update below.
    case Qt::Key_B: press(VIEW_BUTTON_BACK); return;
    case Qt::Key_T: press(VIEW_BUTTON_TOP); return;
    case Qt::Key_S: press(VIEW_BUTTON_SEARCH); return;
    case Qt::Key_H: press(VIEW_BUTTON_HELP); return;
    case Qt::Key_C: press(VIEW_BUTTON_CONTENTS); return;
    case Qt::Key_W: press(VIEW_BUTTON_WHATSNEW); return;
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    update_bars();
    viewport()->update();
}

void ViewerWindow::mouseMoveEvent(QMouseEvent* event) {
    if (g_waiting) return;
    const QPoint p = event->position().toPoint();
    // No target string is passed, as only the hit matters for the cursor.
    const bool on_link = hlp_link_at_point(viewer_geometry(), p.x(), p.y(), nullptr);
    viewport()->setCursor(on_link ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ViewerWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || g_viewer.busy || g_waiting) return;
    const QPoint p = event->position().toPoint();
    // The target is copied into a string of its own, so it stays valid while following it replaces
    // the page.
    std::string target;
    if (hlp_link_at_point(viewer_geometry(), p.x(), p.y(), &target)) hlp_follow(target.c_str(), true);
}

namespace {

// Hands the address to the desktop's opener, xdg-open, as its one argument
// (never through a shell). The opener says by its exit status whether a
// browser took the address: it is looked at while the windows run on, and
// a failure gives the stop box. False when the opener cannot be started.
bool launch_browser(const std::string& address) {
    const long pid = plat_spawn({"xdg-open", address}, false);
    if (pid < 0) return false;
    // The timer belongs to the application and not to the Viewer, so the opener is still watched
    // after the window is closed.
    auto* watch = new QTimer(QCoreApplication::instance());
    QObject::connect(watch, &QTimer::timeout, watch, [watch, pid] {
        int status = 0;
        if (!plat_child_done(pid, &status)) return;
        // The timer is inside its own signal here, so it is deleted later and not at once.
        watch->deleteLater();
        if (status != 0) hlp_browser_failed();
    });
    watch->start(BROWSER_WATCH_MS);
    return true;
}

}  // namespace

void win_viewer_install() {
    ViewerWindowHooks h;
    h.exists = [] { return !g_viewer_window.isNull(); };
    h.open = open_viewer;
    h.refresh = [] {
        if (g_viewer_window) g_viewer_window->refresh();
    };
    h.close = [] {
        // Closing the child window goes through closeEvent; without one the view is deleted
        // directly, and its destructor does the release.
        if (QMdiSubWindow* sub = sub_window()) sub->close();
        else if (g_viewer_window) delete g_viewer_window.data();
    };
    h.focus = [] {
        if (g_viewer_window) g_viewer_window->setFocus();
    };
    h.wait_cursor = wait_cursor;
    h.open_url = [](const char* address) {
        const QUrl url(QString::fromUtf8(address), QUrl::StrictMode);
        // Only web addresses are passed on: a mailto or file address returns false and nothing is
        // started.
        if (!url.isValid() || (url.scheme() != "http" && url.scheme() != "https")) return false;
        // Full encoding turns spaces and non-ASCII characters into percent codes before the
        // address is handed over.
        return launch_browser(url.toString(QUrl::FullyEncoded).toStdString());
    };
    g_viewer.hooks = h;
    g_frame_hooks.viewer_close = [] {
        if (g_viewer_window) g_viewer.hooks.close();
    };
    // The Viewer takes its text font anew when the font is chosen.
    if (g_font_changed != s_font_hook) {
        s_font_next = g_font_changed;
        g_font_changed = s_font_hook;
    }
}
