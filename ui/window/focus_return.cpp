// The focus-return window and the one rule that hands the keyboard back to it: start-up, clicks, closes, menus and dialog ends.
#include "ui/window/focus_return.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>

#include <map>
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
// The child the user gave the keyboard to (a press in it or on its title
// bar, or its raise command): a window that keeps its view keys keeps the
// keyboard only then. Cleared whenever the keyboard is handed back.
QPointer<QMdiSubWindow> s_keys_given;
// While the keyboard is handed back, the Command window's activation does
// not make it the active child.
bool s_giving_back = false;
bool s_settle_posted = false;
// The widget of each top-level window that last had the keyboard, other
// than its menu bar: where the keyboard goes back when the bar lets it go.
std::map<const QWidget*, QPointer<QWidget>> s_holders;

QMdiSubWindow* sub_of(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub;
    return nullptr;
}

std::string class_of(const QMdiSubWindow* sub) { return sub ? sub->objectName().toStdString() : std::string(); }

bool in_return_window(const QWidget* w) {
    QWidget* ret = win_focus_return_window();
    return ret && (w == ret || ret->isAncestorOf(w));
}

// Whether the keyboard may stay with a widget of the frame: the
// focus-return window, a child that keeps it (by the table of the focus
// rule), or any window other than the frame. The menu bar is not such a
// widget: it keeps the keyboard by the rule of every menu bar below.
bool may_stay(QWidget* w) {
    if (!w) return false;
    if (!g_ovframe || w->window() != g_ovframe) return true;
    // A window being closed keeps nothing.
    if (g_ovframe->isVisible() && !w->isVisible()) return false;
    if (in_return_window(w)) return true;
    const QMdiSubWindow* sub = sub_of(w);
    // While the data editor or a user dialog owns input, no other window
    // has been given the keyboard, and only the owner's keeps it.
    const bool given = sub && sub == s_keys_given && g_input_owner == INPUT_NONE;
    return sub && focus_stays_with(class_of(sub), given, g_input_owner);
}

// While the data editor or a user dialog owns input it stays above the
// frame's other windows, whatever brings one of them up: the other window
// shows, under the owner.
void keep_owner_on_top(QObject* raised) {
    auto* sub = qobject_cast<QMdiSubWindow*>(raised);
    if (!sub || !g_ovframe || sub->mdiArea() != g_ovframe->desk() || g_input_owner == INPUT_NONE) return;
    QMdiSubWindow* owner = sub_of(win_focus_return_window());
    if (owner && owner != sub && owner->isVisible()) owner->raise();
}

// Where the keyboard is, once the event that moved it has run: in the
// frame, and not where it may stay, it goes back.
void settle() {
    s_settle_posted = false;
    if (!g_ovframe || QApplication::activePopupWidget()) return;
    // The menu bar hands the keyboard back by its own rule.
    if (qobject_cast<QMenuBar*>(g_ovframe->focusWidget())) return;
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

// One rule for every menu bar (the frame's, the do-file editor's): it
// keeps the keyboard only while one of its menus is open. A menu closed
// with Esc (opened with the mouse, with Alt and a letter, or moved on with
// the arrows) or Alt alone leaves the bar with the keyboard and no menu
// open; the keys then go back to the widget of that window that had them
// (in the frame, as the focus rule allows), never into a keyboard
// navigation of the bar, which would take typed text unseen.
void menu_bar_gives_back(const QPointer<QMenuBar>& bar) {
    if (!bar || QApplication::activePopupWidget()) return;
    QWidget* window = bar->window();
    if (window->focusWidget() != bar) return;
    const auto found = s_holders.find(window);
    QWidget* had = found == s_holders.end() ? nullptr : found->second.data();
    if (had && (had->window() != window || !had->isVisible() || !had->isEnabled())) had = nullptr;
    if (window == g_ovframe) {
        win_focus_restore(had);
        return;
    }
    if (had) had->setFocus(Qt::MenuBarFocusReason);
    else window->setFocus(Qt::MenuBarFocusReason);
}

// Notes the widget that has the keyboard in its window, or, for a menu
// bar, looks again once the change is over.
void keyboard_moved(QWidget* w) {
    if (auto* bar = qobject_cast<QMenuBar*>(w)) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [bar = QPointer<QMenuBar>(bar)] { menu_bar_gives_back(bar); },
            Qt::QueuedConnection);
    } else {
        std::erase_if(s_holders, [](const auto& holder) { return holder.second.isNull(); });
        s_holders[w->window()] = w;
    }
}

// A window of its own (the do-file editor) or a dialog owned by the frame
// or by nobody: what the frame stands behind when it closes. A dialog of
// another window (of the do-file editor) gives the keyboard back to that
// window.
bool is_top_level_of_frame(const QWidget* w) {
    if (!w->isWindow() || w == g_ovframe) return false;
    if (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog) return false;
    return !w->parentWidget() || w->parentWidget()->window() == g_ovframe;
}

// A top-level window of the program has gone and left no window active
// (a display without a window manager activates nothing by itself), or
// the frame is shown with none active: the frame is activated, as a
// window manager does, so that keys and shortcuts reach it.
void reactivate_frame() {
    // The window that went may still be the active one until the display
    // says otherwise.
    const QWidget* active = QApplication::activeWindow();
    if (!g_ovframe || (active && active->isVisible()) || QApplication::activeModalWidget()) return;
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
    const Qt::KeyboardModifiers m = key->modifiers();
    const bool text = !key->text().isEmpty(), ctrl = m & Qt::ControlModifier, alt = m & Qt::AltModifier,
               meta = m & Qt::MetaModifier;
    // Where the keyboard may stay, only a key the window does not keep goes
    // on (typing in the Log window); elsewhere all typing does.
    if (may_stay(w)) {
        const QMdiSubWindow* sub = sub_of(w);
        if (!sub || in_return_window(w) || !focus_key_goes_back(class_of(sub), g_input_owner, text, ctrl, alt, meta))
            return false;
    } else if (g_input_owner == INPUT_NONE && !focus_key_is_typing(text, ctrl, alt, meta)) {
        // While input is owned every key goes to the owner.
        return false;
    }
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
            if (auto* w = qobject_cast<QWidget*>(watched)) {
                keyboard_moved(w);
                if (!may_stay(w)) post_settle();
            }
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
                } else if (is_top_level_of_frame(w)) {
                    // A top-level window of the program (the do-file
                    // editor, a dialog of the frame or of nobody) closes.
                    QMetaObject::invokeMethod(QCoreApplication::instance(), reactivate_frame, Qt::QueuedConnection);
                }
            }
            break;
        case QEvent::WindowActivate:
        case QEvent::Show:
        case QEvent::WindowStateChange:
            // The frame activated, shown or opened from minimised: the
            // desktop may have activated a child on the way. Shown with no
            // window active (start-up on a display without a window
            // manager), it is activated, so that its menu keys work before
            // the first click.
            if (watched == g_ovframe) {
                post_settle();
                if (event->type() != QEvent::WindowActivate)
                    QMetaObject::invokeMethod(QCoreApplication::instance(), reactivate_frame, Qt::QueuedConnection);
            }
            break;
        case QEvent::MouseButtonPress:
            // A press in a child or on its title bar gives it the keyboard
            // (a window that keeps its view keys keeps it then).
            if (auto* w = qobject_cast<QWidget*>(watched); w && g_ovframe && w->window() == g_ovframe)
                if (QMdiSubWindow* sub = sub_of(w); sub && focus_keeps(class_of(sub)) == KEEPS_VIEW_KEYS)
                    s_keys_given = sub;
            break;
        case QEvent::ZOrderChange: keep_owner_on_top(watched); break;
        case QEvent::KeyPress:
            if (auto* w = qobject_cast<QWidget*>(watched)) return route_key(w, static_cast<QKeyEvent*>(event));
            break;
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
    s_keys_given = nullptr;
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

void win_raise_with_keys(QMdiSubWindow* sub) {
    if (!sub) return;
    QWidget* inside = sub->widget();
    if (!inside || g_input_owner != INPUT_NONE || focus_keeps(class_of(sub)) == KEEPS_NOTHING) {
        win_raise_without_focus(sub);
        return;
    }
    sub->show();
    sub->raise();
    s_active_child = sub;
    s_keys_given = sub;
    if (sub->mdiArea() && sub->mdiArea()->activeSubWindow() != sub) sub->mdiArea()->setActiveSubWindow(sub);
    inside->setFocus(Qt::OtherFocusReason);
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
    s_keys_given = nullptr;
    if (!desk) return;
    QObject::connect(desk, &QMdiArea::subWindowActivated, desk, [](QMdiSubWindow* sub) {
        if (!s_giving_back && sub) s_active_child = sub;
    });
}
