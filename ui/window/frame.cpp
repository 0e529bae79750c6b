// The frame window of orvexw: menu bar, toolbar, desktop and status bar.
#include "ui/window/frame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QWindowStateChangeEvent>

#include "ui/common/focus_rule.h"
#include "ui/common/frame_rules.h"
#include "ui/common/pump.h"
#include "ui/common/type_ahead_ring.h"
#include "engine/front_end.h"
#include "ui/window/focus_return.h"
#include "ui/window/window_layout.h"

OvFrame* g_ovframe = nullptr;
QPointer<QWidget> g_print_target;

namespace {
constexpr int TOOLBAR_HEIGHT = 32;

// The status bars show what the program puts there (the current
// directory, the do-file editor's line number) and keep it while menus
// open: the toolkit's status tips, which would replace it, are dropped.
class StatusTipDropper : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::StatusTip) return true;
        return QObject::eventFilter(watched, event);
    }
};

// A child that never keeps the keyboard never sees the key of its system
// menu's Close (the toolkit's Ctrl+W, which works only where the keyboard
// is): the menu does not offer it.
void drop_close_key(QMdiSubWindow* sub) {
    if (!sub->systemMenu() || focus_keeps(sub->objectName().toStdString()) != KEEPS_NOTHING) return;
    for (QAction* a : sub->systemMenu()->actions())
        if (a->shortcut().matches(QKeySequence::Close) == QKeySequence::ExactMatch) a->setShortcuts({});
}

void drop_status_tips() {
    static QPointer<QObject> dropper;
    if (dropper || !QCoreApplication::instance()) return;
    dropper = new StatusTipDropper(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(dropper);
}

// A press on a child window's frame acts on the part under it. The toolkit
// takes the title-bar button under the pointer, and whether the pointer is
// on the title for a move or on an edge for a resize, from the moves before
// the press: a click with no move to its place first (the pointer still
// since the window appeared, or jumped there at once) would close nothing,
// or start a move. Two moves at the press's place go first: the first ends
// what the pointer was last set for (a window set to move takes no button
// under the pointer from a move), the second finds the button.
class ChildPressMover : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return false;
        auto* sub = qobject_cast<QMdiSubWindow*>(watched);
        const auto* press = static_cast<QMouseEvent*>(event);
        // Not while the window follows the pointer after Move or Size in its
        // system menu (it holds the mouse then): a move would place it.
        if (!sub || !g_ovframe || sub->mdiArea() != g_ovframe->desk() || press->button() != Qt::LeftButton ||
            press->buttons() != Qt::LeftButton || QWidget::mouseGrabber() == sub)
            return false;
        for (int i = 0; i < 2; ++i) {
            QMouseEvent move(QEvent::MouseMove, press->position(), press->scenePosition(), press->globalPosition(),
                             Qt::NoButton, Qt::NoButton, press->modifiers(), press->pointingDevice());
            QCoreApplication::sendEvent(sub, &move);
        }
        return false;
    }
};

void move_before_child_presses() {
    static QPointer<QObject> mover;
    if (mover || !QCoreApplication::instance()) return;
    mover = new ChildPressMover(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(mover);
}
}  // namespace

OvFrame::OvFrame() {
    setObjectName("OvFrame");
    setWindowTitle(FRAME_TITLE);
    // The frame starts with an empty ring and builds its menu bar and
    // desktop while it is made.
    win_ring_reset();
    win_menu_build(this);
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName("OvToolbar");
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setFixedHeight(TOOLBAR_HEIGHT);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    desk_ = new QMdiArea(this);
    desk_->setObjectName("OvDesk");
    setCentralWidget(desk_);
    // A maximised child passes its state on to the next one activated only
    // where that one has a maximise button: the Results and Command windows
    // keep their places.
    desk_->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    connect(desk_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (sub && last_active_ && last_active_ != sub && last_active_->isMaximized() &&
            (sub->windowFlags() & Qt::WindowMaximizeButtonHint))
            sub->showMaximized();
        if (sub) last_active_ = sub;
    });
    // The keyboard goes back to the focus-return window whenever the
    // frame, the desktop or a child that does not keep it gets it.
    win_focus_install(desk_);
    statusBar()->setObjectName("OvStatus");
    statusBar()->setSizeGripEnabled(true);
    show_status("Ready");
    drop_status_tips();
    move_before_child_presses();
}

OvFrame::~OvFrame() {
    // The child windows go after this: what they tell the frame on their
    // way out (the toolbar's buttons) finds no frame.
    if (g_ovframe == this) g_ovframe = nullptr;
}

void OvFrame::show_status(const QString& text) { statusBar()->showMessage(text); }

QString OvFrame::status_text() const { return statusBar()->currentMessage(); }

QMdiSubWindow* OvFrame::add_child(QWidget* widget, const char* name, const QString& title, int slot,
                                  int font, const std::vector<SystemItem>& items) {
    QMdiSubWindow* sub = desk_->addSubWindow(widget);
    sub->setObjectName(name);
    sub->setWindowTitle(title);
    drop_close_key(sub);
    if (QMenu* menu = sub->systemMenu(); menu && (font >= 0 || !items.empty())) {
        menu->addSeparator();
        for (const SystemItem& item : items)
            QObject::connect(menu->addAction(item.text), &QAction::triggered, sub, item.run);
        if (font >= 0)
            QObject::connect(menu->addAction("&Fonts"), &QAction::triggered, sub, [font] { win_font_choose(font); });
    }
    win_layout_attach(slot, sub);
    return sub;
}

void OvFrame::closeEvent(QCloseEvent* event) {
    // The frame never goes here: an agreed close types "exit, clear", and
    // the frame is destroyed once the interpreter has ended its run.
    event->ignore();
    frame_close_request();
}

void OvFrame::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) g_frame.minimised = isMinimized() ? 1 : 0;
    if (event->type() == QEvent::WindowStateChange && !(windowState() & Qt::WindowMinimized)) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if (change->oldState() & Qt::WindowMinimized) {
            // The user opened the minimised frame: the frame decides
            // whether it may stay open. One that may not is minimised
            // again first, so that a batch job's question or note is
            // shown with the frame out of sight.
            if (!frame_may_open()) setWindowState(windowState() | Qt::WindowMinimized);
            if (!frame_query_open()) return;
        }
        g_frame_opened = true;
    }
    QMainWindow::changeEvent(event);
}
