// The one dispatcher of keys: accelerator keys become frame commands (or do-file editor commands) before any window sees them.
#include "ui/window/dispatch.h"

#include <QApplication>
#include <QKeyEvent>

#include "ui/common/accelerators.h"
#include "ui/common/pump.h"
#include "engine/front_end.h"

DoeditAccelHooks g_doedit_accel;

namespace {

// The key of an event in the tables' terms; 0 for keys they never hold.
int table_key(int qt_key) {
    if ((qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) || (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9))
        return qt_key;   // the same ASCII codes
    switch (qt_key) {
    case Qt::Key_F3: return ACCEL_F3;
    case Qt::Key_Left: return ACCEL_LEFT;
    case Qt::Key_Right: return ACCEL_RIGHT;
    case Qt::Key_Up: return ACCEL_UP;
    case Qt::Key_Down: return ACCEL_DOWN;
    default: return 0;
    }
}

int table_modifiers(Qt::KeyboardModifiers m) {
    int bits = 0;
    if (m & Qt::ControlModifier) bits |= ACCEL_CTRL;
    if (m & Qt::ShiftModifier) bits |= ACCEL_SHIFT;
    if (m & Qt::AltModifier) bits |= ACCEL_ALT;
    return bits;
}

class KeyDispatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        // A modal dialog keeps its keys.
        if (QApplication::activeModalWidget()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (g_doedit_accel.has_focus && g_doedit_accel.has_focus()) {
            const int id = win_accel_id(DOEDIT_ACCELERATORS, key);
            if (id && g_doedit_accel.command) {
                g_doedit_accel.command(id);
                return true;
            }
            return false;
        }
        // While the data editor owns input its own keys press its buttons
        // (Ctrl+S sorts): the frame's table does not take them.
        if (g_input_owner == INPUT_EDITOR && win_accel_id(EDITOR_ACCELERATORS, key)) return false;
        const int id = win_accel_id(GLOBAL_ACCELERATORS, key);
        if (!id) return false;
        win_frame_command(id);
        return true;
    }
};

}  // namespace

int win_accel_id(const AccelEntry* table, const QKeyEvent* key) {
    const int k = table_key(key->key());
    return k ? accel_lookup(table, k, table_modifiers(key->modifiers())) : 0;
}

bool win_is_close_key(const QKeyEvent* key) {
    return key->key() == Qt::Key_F4 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
}

void win_dispatch_install() {
    static KeyDispatcher* dispatcher = nullptr;
    if (dispatcher || !QCoreApplication::instance()) return;
    dispatcher = new KeyDispatcher(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(dispatcher);
}
