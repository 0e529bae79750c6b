// The focus-return window and the one rule that hands the keyboard back to it: start-up, clicks, closes, menus and dialog ends.
#include "ui/window/focus_return.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>

#include <string>

#include "ui/common/focus_rule.h"
#include "ui/common/pump.h"
#include "ui/common/type_ahead_ring.h"
#include "ui/window/editor_window.h"
#include "ui/window/frame.h"
#include "ui/window/text_windows.h"
#include "ui/window/user_dialog_window.h"

namespace {

QPointer<QMdiSubWindow> s_active_child;
// While the keyboard is handed back, the Command window's activation does
// not make it the active child.
bool s_giving_back = false;
// The menu bar was last opened with the mouse: when it takes the keyboard
// (Esc closed the menu), the keyboard goes back at once. A menu opened
// with Alt keeps the menu bar's keyboard navigation.
bool s_menu_by_mouse = false;
bool s_settle_posted = false;

QMdiSubWindow* sub_of(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub;
    return nullptr;
}

// Whether the keyboard may stay with a widget of the frame: the
// focus-return window, a child that keeps it by its own rules, the menu
// bar in keyboard navigation, or any window other than the frame.
bool may_stay(QWidget* w) {
    if (!w) return false;
    if (!g_ovframe || w->window() != g_ovframe) return true;
    // A window being closed keeps nothing.
    if (g_ovframe->isVisible() && !w->isVisible()) return false;
    if (QWidget* ret = win_focus_return_window(); ret && (w == ret || ret->isAncestorOf(w))) return true;
    if (qobject_cast<QMenuBar*>(w)) return !s_menu_by_mouse;
    const QMdiSubWindow* sub = sub_of(w);
    return sub && focus_kept_by(sub->objectName().toStdString());
}

// Where the keyboard is, once the event that moved it has run: in the
// frame, and not where it may stay, it goes back.
void settle() {
    s_settle_posted = false;
    if (!g_ovframe || QApplication::activePopupWidget()) return;
    if (may_stay(g_ovframe->focusWidget())) return;
    // The child the user brought up stays on top of the Command window.
    QMdiSubWindow* shown = g_ovframe->desk()->activeSubWindow();
    win_focus_return();
    if (shown && shown != sub_of(win_focus_return_window())) shown->raise();
}

void post_settle() {
    if (s_settle_posted || !QCoreApplication::instance()) return;
    s_settle_posted = true;
    QMetaObject::invokeMethod(QCoreApplication::instance(), settle, Qt::QueuedConnection);
}

// A dialog of the program has gone and left no window active (a display
// without a window manager activates nothing by itself): the frame is
// activated again, as a window manager does, so that keys and shortcuts
// reach it.
void reactivate_frame() {
    if (!g_ovframe || QApplication::activeWindow() || QApplication::activeModalWidget()) return;
    if (!g_ovframe->isVisible() || g_ovframe->isMinimized()) return;
    g_ovframe->activateWindow();
    post_settle();
}

// A key typed where the keyboard should not be: typing goes to the
// focus-return window whole (blanks and Enter included), or into the ring
// when there is no Command window.
bool route_key(QWidget* w, QKeyEvent* key) {
    if (!g_ovframe || w->window() != g_ovframe) return false;
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget()) return false;
    // Only where the key was sent first, not as it passes up to the
    // parents. That is the frame's focus widget even while the frame is not
    // the active window (a display without a window manager sends keys to
    // the window under the pointer).
    QWidget* first = g_ovframe->focusWidget();
    if (w != (first ? first : g_ovframe)) return false;
    if (may_stay(w)) return false;
    const Qt::KeyboardModifiers m = key->modifiers();
    if (!focus_key_is_typing(!key->text().isEmpty(), m & Qt::ControlModifier, m & Qt::AltModifier,
                             m & Qt::MetaModifier))
        return false;
    win_focus_return();
    QWidget* target = g_ovframe->focusWidget();
    if (target && target != w && may_stay(target)) {
        QKeyEvent copy(key->type(), key->key(), m, key->text(), key->isAutoRepeat(), key->count());
        QApplication::sendEvent(target, &copy);
        return true;
    }
    if (g_input_owner != INPUT_NONE || g_command_line) return false;
    for (const QChar ch : key->text())
        if (ch.unicode() < 256) win_type_char(ch.unicode());
    return true;
}

class FocusRule : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (auto* w = qobject_cast<QWidget*>(watched); w && !may_stay(w)) post_settle();
            break;
        case QEvent::FocusOut:
            // The widget may be going: the keyboard is looked at once the
            // change is over (a window closed with nothing to activate
            // leaves the frame without a focus).
            post_settle();
            break;
        case QEvent::Hide:
            if (auto* w = qobject_cast<QWidget*>(watched); w && g_ovframe) {
                if (!w->isWindow() && w->window() == g_ovframe) {
                    post_settle();   // a child window closed or hidden
                } else if (w->isWindow() && w != g_ovframe && w->windowType() == Qt::Dialog &&
                           (!w->parentWidget() || w->parentWidget()->window() == g_ovframe)) {
                    // A dialog of the frame (or of nobody) ends.
                    QMetaObject::invokeMethod(QCoreApplication::instance(), reactivate_frame, Qt::QueuedConnection);
                }
            }
            break;
        case QEvent::WindowActivate:
        case QEvent::Show:
        case QEvent::WindowStateChange:
            // The frame activated, shown or opened from minimised: the
            // desktop may have activated a child on the way.
            if (watched == g_ovframe) post_settle();
            break;
        case QEvent::MouseButtonPress:
            if (qobject_cast<QMenuBar*>(watched)) s_menu_by_mouse = true;
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Alt || (key->modifiers() & Qt::AltModifier)) s_menu_by_mouse = false;
            if (auto* w = qobject_cast<QWidget*>(watched)) return route_key(w, key);
            break;
        }
        default: break;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QWidget* win_focus_return_window() {
    // The owner's window once it is gone (the owner is given back as the
    // command that made it ends): the Command window again.
    QWidget* owner = nullptr;
    switch (focus_return_for(g_input_owner)) {
    case FOCUS_TO_EDITOR: owner = g_editor_grid; break;
    case FOCUS_TO_DIALOG: owner = win_user_dialog(); break;
    default: break;
    }
    return owner ? owner : g_command_line.data();
}

void win_focus_return() {
    QWidget* ret = win_focus_return_window();
    if (!ret) return;
    s_giving_back = true;
    if (ret == win_user_dialog()) {
        win_ovdialog_raise();   // its current control
    } else {
        // Its window shows as the active one even while the frame is not
        // the active window (which takes no focus change to show it).
        QMdiSubWindow* sub = sub_of(ret);
        if (sub && sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub && sub->isVisible())
            sub->mdiArea()->setActiveSubWindow(sub);
        ret->setFocus(Qt::OtherFocusReason);
    }
    s_giving_back = false;
}

void win_raise_without_focus(QMdiSubWindow* sub) {
    if (!sub) return;
    sub->show();
    sub->raise();
    s_active_child = sub;
    win_focus_return();
    // The Command window, activated by taking the keyboard, goes under it.
    sub->raise();
}

void win_focus_restore(QWidget* had) {
    if (had && had != win_focus_return_window() && may_stay(had) && had->isVisible()) had->setFocus();
    else win_focus_return();
}

QMdiSubWindow* win_active_child() { return s_active_child; }

void win_focus_install(QMdiArea* desk) {
    static QPointer<FocusRule> rule;
    if (!rule && QCoreApplication::instance()) {
        rule = new FocusRule(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(rule);
    }
    s_menu_by_mouse = false;
    if (!desk) return;
    QObject::connect(desk, &QMdiArea::subWindowActivated, desk, [](QMdiSubWindow* sub) {
        if (!s_giving_back && sub) s_active_child = sub;
    });
}
