// The user dialog's window: OvDialog and its controls in the frame's desktop, and the dialog's side effects on the frame.
#include "ui/window/user_dialog_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "ui/common/menu_model.h"
#include "ui/common/user_dialog.h"
#include "ui/window/dispatch.h"
#include "ui/window/focus_return.h"
#include "ui/window/frame.h"
#include "ui/window/qt_canvas.h"
#include "ui/window/text_windows.h"

namespace {

// The property that ties a widget to its control's number.
constexpr const char* CONTROL_PROPERTY = "udlg_control";

bool is_simple(int kind) { return kind == DLG_SSIMPLE || kind == DLG_MSIMPLE; }
bool is_choice(int kind) { return kind == DLG_CHECK || udlg_is_radio(kind); }
bool is_frame(int style) { return style >= DLG_STATIC_BLACKFRAME && style <= DLG_STATIC_WHITEFRAME; }

// A caption as the toolkit shows it: "&" stands for itself, not for a
// mnemonic.
QString caption(const char* text) { return win_qstring(text).replace("&", "&&"); }

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The dialog base units of the GUI font: the average width of the 52
// letters, rounded, and the font's height.
void base_units(int* base_x, int* base_y) {
    const QFontMetrics fm(QApplication::font());
    const int letters = fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    *base_x = (letters + 26) / 52;
    *base_y = fm.height();
}

class OvDialog : public QWidget {
public:
    OvDialog(int base_x, int base_y);
    // Shows every control's view; after opening only what wdupdate changes.
    void show_views();
    void next_control();
    // Gives the current control the keyboard; select_text selects the whole
    // text of an edit control, which only moving to the next control does:
    // a raise or a click leaves the text and its caret as the user left them.
    void focus_current(bool select_text);
    QWidget* control(int ctl) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Control {
        QWidget* widget = nullptr;   // the window that takes the focus
        QLineEdit* edit = nullptr;   // the text of an edit or combo control
        QLabel* label = nullptr;     // a static control that shows a text
    };
    QRect rect(const DialogControl& c) const;
    void create_control(int ctl);
    void create_static(int ctl, const DialogControl& c);
    void create_combo(int ctl, const DialogControl& c);
    void watch(QWidget* widget, int ctl);
    bool key(int ctl, const QKeyEvent* event);
    void clicked(int ctl);
    void chosen(int ctl, const QString& item);
    void show_choices();

    int base_x_, base_y_;
    std::vector<Control> controls_;
};

// The dialog while it is up: its window in the desktop (the child window,
// or the dialog itself without a frame) and the window that had the focus.
QPointer<OvDialog> g_dialog;
QPointer<QWidget> g_window;
QPointer<QWidget> g_focus_before;

// Called once a dialog has painted, which then closes (the benchmarks).
void (*g_on_shown)() = nullptr;

class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        watched->removeEventFilter(this);
        // Once the whole paint pass, the controls included, is done.
        QTimer::singleShot(0, [] {
            if (g_on_shown) g_on_shown();
            if (g_window) g_window->close();
        });
        deleteLater();
        return false;
    }
};

QMdiSubWindow* dialog_child() { return qobject_cast<QMdiSubWindow*>(g_window.data()); }

// While the dialog is up the Command window is hidden, Dialog to front is
// offered, and the menus and the data windows' buttons are greyed.
void frame_follows_dialog(bool up) {
    if (g_command_line && g_command_line->parentWidget()) g_command_line->parentWidget()->setVisible(!up);
    win_toolbar_enable(TOOL_DIALOG_FRONT, up);
    win_toolbar_enable(TOOL_DATA_EDITOR, !up);
    win_toolbar_enable(TOOL_DATA_BROWSER, !up);
    win_menu_enable_all(!up);
}

// The dialog window has closed: the dialog's state ends and the frame is
// as it was, the focus back where it was.
void dialog_ended() {
    if (!g_udlg.shown) return;
    udlg_closed();
    frame_follows_dialog(false);
    win_focus_restore(g_focus_before);
    g_focus_before = nullptr;
}

OvDialog::OvDialog(int base_x, int base_y) : base_x_(base_x), base_y_(base_y) {
    setFont(QApplication::font());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::ClickFocus);
    controls_.resize(static_cast<size_t>(g_udlg.count));
    for (int i = 0; i < g_udlg.count; ++i) create_control(i);
}

QRect OvDialog::rect(const DialogControl& c) const {
    return QRect(udlg_px_x(c.x, base_x_), udlg_px_y(c.y, base_y_), udlg_px_x(c.width, base_x_),
                 udlg_px_y(c.height, base_y_));
}

void OvDialog::create_control(int ctl) {
    const DialogControl& c = g_udlg_controls[ctl];
    const DialogControlView& view = g_udlg.views[static_cast<size_t>(ctl)];
    Control& w = controls_[static_cast<size_t>(ctl)];
    switch (c.kind) {
    case DLG_STATIC: create_static(ctl, c); return;
    case DLG_BUTTON: {
        auto* b = new QPushButton(caption(c.text), this);
        b->setAutoDefault(false);
        b->setDefault((c.extra & DLG_STYLE_DEFAULT) != 0);
        connect(b, &QPushButton::clicked, this, [this, ctl] { clicked(ctl); });
        w.widget = b;
        break;
    }
    case DLG_EDIT:
    case DLG_PASSWORD: {
        // A black frame one pixel outside the edit box.
        auto* frame = new QFrame(this);
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setGeometry(rect(c).adjusted(-1, -1, 1, 1));
        auto* e = new QLineEdit(this);
        e->setFrame(false);
        if (c.kind == DLG_PASSWORD) e->setEchoMode(QLineEdit::Password);
        if (c.extra > 0) e->setMaxLength(c.extra);
        e->setText(win_qstring(view.text));
        connect(e, &QLineEdit::textEdited, this, [ctl](const QString& text) { udlg_text_changed(ctl, utf8(text)); });
        w.widget = w.edit = e;
        break;
    }
    default:
        if (udlg_is_combo(c.kind)) {
            create_combo(ctl, c);
            return;
        }
        {
            // check and the radio kinds: the dialog keeps the groups, so the
            // toolkit's own exclusivity is off.
            QAbstractButton* b;
            if (c.kind == DLG_CHECK) {
                b = new QCheckBox(caption(c.text), this);
            } else {
                auto* r = new QRadioButton(caption(c.text), this);
                r->setAutoExclusive(false);
                b = r;
            }
            if (c.extra & DLG_STYLE_LEFT_TEXT) b->setLayoutDirection(Qt::RightToLeft);
            b->setChecked(view.checked);
            connect(b, &QAbstractButton::clicked, this, [this, ctl] { clicked(ctl); });
            w.widget = b;
        }
        break;
    }
    w.widget->setGeometry(rect(c));
    w.widget->setObjectName(QString::number(ctl));
    watch(w.widget, ctl);
}

void OvDialog::create_static(int ctl, const DialogControl& c) {
    Control& w = controls_[static_cast<size_t>(ctl)];
    if (is_frame(c.extra)) {
        auto* frame = new QFrame(this);
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        QPalette p = frame->palette();
        const Qt::GlobalColor colours[] = {Qt::black, Qt::gray, Qt::white};
        p.setColor(QPalette::WindowText, colours[c.extra - DLG_STATIC_BLACKFRAME]);
        frame->setPalette(p);
        frame->setGeometry(rect(c));
        if (c.extra == DLG_STATIC_BLACKFRAME) {
            // A blank static inside, one pixel in from each side.
            auto* blank = new QLabel(frame);
            blank->setAlignment(Qt::AlignCenter);
            blank->setGeometry(1, 1, std::max(0, rect(c).width() - 2), std::max(0, rect(c).height() - 2));
        }
        w.widget = frame;
    } else {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        const Qt::Alignment across = c.extra == DLG_STATIC_RIGHT                                   ? Qt::AlignRight
                                     : c.extra == DLG_STATIC_CENTER || c.extra == DLG_STATIC_FILL ? Qt::AlignHCenter
                                                                                                   : Qt::AlignLeft;
        label->setAlignment(across | Qt::AlignTop);
        label->setWordWrap(c.extra != DLG_STATIC_FILL);
        label->setText(win_qstring(g_udlg.views[static_cast<size_t>(ctl)].text));
        label->setGeometry(rect(c));
        w.widget = w.label = label;
    }
    w.widget->setObjectName(QString::number(ctl));
}

void OvDialog::create_combo(int ctl, const DialogControl& c) {
    Control& w = controls_[static_cast<size_t>(ctl)];
    const DialogControlView& view = g_udlg.views[static_cast<size_t>(ctl)];
    const QRect r = rect(c);
    if (is_simple(c.kind)) {
        // A simple combo box: an edit line over its list, on a blank static
        // of the same rectangle.
        auto* box = new QLabel(this);
        box->setGeometry(r);
        auto* e = new QLineEdit(box);
        auto* list = new QListWidget(box);
        const int line = e->sizeHint().height();
        e->setGeometry(0, 0, r.width(), std::min(line, r.height()));
        list->setGeometry(0, line, r.width(), std::max(0, r.height() - line));
        list->setFocusPolicy(Qt::NoFocus);
        for (const std::string& item : view.items) list->addItem(win_qstring(item));
        connect(list, &QListWidget::itemClicked, this,
                [this, ctl](const QListWidgetItem* item) { chosen(ctl, item->text()); });
        w.widget = w.edit = e;
        box->setObjectName(QString::number(ctl));
    } else {
        auto* combo = new QComboBox(this);
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        for (const std::string& item : view.items) combo->addItem(win_qstring(item));
        combo->setCurrentIndex(-1);
        combo->setGeometry(r.x(), r.y(), r.width(), combo->sizeHint().height());
        connect(combo, &QComboBox::activated, this, [this, ctl, combo](int index) {
            if (index >= 0) chosen(ctl, combo->itemText(index));
        });
        w.widget = combo;
        w.edit = combo->lineEdit();
        combo->setObjectName(QString::number(ctl));
        watch(combo, ctl);
    }
    w.edit->setText(win_qstring(view.text));
    connect(w.edit, &QLineEdit::textEdited, this, [ctl](const QString& text) { udlg_text_changed(ctl, utf8(text)); });
    watch(w.edit, ctl);
}

void OvDialog::watch(QWidget* widget, int ctl) {
    widget->setProperty(CONTROL_PROPERTY, ctl);
    widget->installEventFilter(this);
}

QWidget* OvDialog::control(int ctl) const {
    if (ctl < 0 || ctl >= static_cast<int>(controls_.size())) return nullptr;
    const Control& w = controls_[static_cast<size_t>(ctl)];
    return w.widget;
}

void OvDialog::show_choices() {
    for (size_t i = 0; i < controls_.size(); ++i)
        if (is_choice(g_udlg_controls[i].kind))
            static_cast<QAbstractButton*>(controls_[i].widget)->setChecked(g_udlg.views[i].checked);
}

void OvDialog::show_views() {
    show_choices();
    for (size_t i = 0; i < controls_.size() && i < g_udlg.views.size(); ++i) {
        const Control& w = controls_[i];
        const QString text = win_qstring(g_udlg.views[i].text);
        if (w.label) w.label->setText(text);
        // Setting an unchanged text would move the caret.
        if (w.edit && w.edit->text() != text) w.edit->setText(text);
    }
}

void OvDialog::clicked(int ctl) {
    udlg_press(ctl);
    show_choices();
}

void OvDialog::chosen(int ctl, const QString& item) {
    udlg_combo_choose(ctl, utf8(item));
    QLineEdit* e = controls_[static_cast<size_t>(ctl)].edit;
    e->setText(win_qstring(g_udlg.views[static_cast<size_t>(ctl)].text));
}

void OvDialog::focus_current(bool select_text) {
    QWidget* w = control(udlg_current_control());
    if (!w) {
        setFocus();
        return;
    }
    // A line edit selects its text itself when the focus comes by Tab.
    w->setFocus(select_text ? Qt::TabFocusReason : Qt::OtherFocusReason);
    const int kind = g_udlg_controls[udlg_current_control()].kind;
    if (select_text && (kind == DLG_EDIT || kind == DLG_PASSWORD))
        controls_[static_cast<size_t>(udlg_current_control())].edit->selectAll();
}

void OvDialog::next_control() {
    if (udlg_next_control() >= 0) focus_current(true);
}

bool OvDialog::key(int ctl, const QKeyEvent* event) {
    if (win_is_close_key(event)) {
        if (g_window) g_window->close();
        return true;
    }
    DialogKey k;
    switch (event->key()) {
    case Qt::Key_Tab: k = DialogKey::TAB; break;
    case Qt::Key_Return:
    case Qt::Key_Enter: k = DialogKey::ENTER; break;
    case Qt::Key_Escape: k = DialogKey::ESCAPE; break;
    case Qt::Key_F1: k = DialogKey::F1; break;
    default: return false;
    }
    const DialogKeyAction a = udlg_key(ctl, k);
    if (a.press >= 0) {
        if (auto* b = qobject_cast<QPushButton*>(control(a.press))) b->click();
    } else if (a.next) {
        next_control();
    }
    return true;
}

bool OvDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == g_window.data()) {
        if (event->type() == QEvent::Move) {
            g_udlg.last_x = g_window->x();
            g_udlg.last_y = g_window->y();
        } else if (event->type() == QEvent::Close) {
            dialog_ended();
        } else if (event->type() == QEvent::MouseButtonPress) {
            win_ovdialog_raise();
        }
        return false;
    }
    const QVariant number = watched->property(CONTROL_PROPERTY);
    if (!number.isValid()) return false;
    const int ctl = number.toInt();
    if (event->type() == QEvent::FocusIn) udlg_set_current(ctl);
    if (event->type() == QEvent::KeyPress) return key(ctl, static_cast<QKeyEvent*>(event));
    return false;
}

void OvDialog::mousePressEvent(QMouseEvent*) { win_ovdialog_raise(); }

void OvDialog::keyPressEvent(QKeyEvent* event) {
    if (win_is_close_key(event)) {
        if (g_window) g_window->close();
        return;
    }
    // A key on the dialog itself (not one its controls passed on) moves to
    // the next control.
    if (QApplication::focusWidget() != this) {
        QWidget::keyPressEvent(event);
        return;
    }
    next_control();
}

// The front end of the user dialogs.

void create(const char* title, int x, int y, int width, int height) {
    // A dialog closed earlier may still wait for its deferred deletion.
    delete g_window.data();
    int base_x, base_y;
    base_units(&base_x, &base_y);
    g_focus_before = QApplication::focusWidget();
    frame_follows_dialog(true);
    auto* dialog = new OvDialog(base_x, base_y);
    g_dialog = dialog;
    const QSize size(udlg_px_x(width, base_x), udlg_px_y(height, base_y));
    QWidget* window = dialog;
    if (g_ovframe) {
        window = g_ovframe->desk()->addSubWindow(
            dialog, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    } else {
        dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }
    window->setObjectName("OvDialog");
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(win_qstring(title));
    window->setFixedSize(size);
    g_window = window;
    window->installEventFilter(dialog);
    window->move(x, y);
    if (g_on_shown) window->installEventFilter(new FirstPaint(window));
    window->show();
    win_ovdialog_raise();
}

void refresh() {
    if (g_dialog) g_dialog->show_views();
}

void wait() {
    while (g_udlg.shown && g_udlg.presses == 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void close() {
    if (g_window) g_window->close();
    else dialog_ended();
}

void metrics(int* desktop_width, int* desktop_height, int* base_x, int* base_y) {
    QSize desk;
    if (g_ovframe) desk = g_ovframe->desk()->viewport()->size();
    else if (const QScreen* screen = QGuiApplication::primaryScreen()) desk = screen->availableSize();
    *desktop_width = desk.width();
    *desktop_height = desk.height();
    base_units(base_x, base_y);
}

}  // namespace

void win_user_dialog_install() {
    g_udlg_front.create = create;
    g_udlg_front.refresh = refresh;
    g_udlg_front.wait = wait;
    g_udlg_front.close = close;
    g_udlg_front.metrics = metrics;
}

QWidget* win_user_dialog() { return g_udlg.shown ? g_window.data() : nullptr; }

QWidget* win_user_dialog_control(int ctl) { return g_dialog && g_udlg.shown ? g_dialog->control(ctl) : nullptr; }

void win_ovdialog_raise() {
    if (!g_window || !g_dialog) return;
    g_window->show();
    if (QMdiSubWindow* sub = dialog_child()) sub->mdiArea()->setActiveSubWindow(sub);
    g_window->raise();
    g_dialog->focus_current(false);
}

void win_user_dialog_on_shown(void (*shown)()) { g_on_shown = shown; }
