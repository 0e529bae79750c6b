// The Command and Review windows of the frame, and the making of the text windows.
#include "ui/window/text_windows.h"

#include <QClipboard>
#include <QAction>
#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionTitleBar>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

#include <cstring>
#include <string>

#include "engine/input.h"
#include "engine/interp_state.h"
#include "engine/macros.h"
#include "ui/common/command_text.h"
#include "ui/common/file_actions.h"
#include "ui/common/text_cells.h"
#include "ui/common/type_ahead_ring.h"
#include "ui/window/editor_window.h"
#include "ui/window/focus_return.h"
#include "ui/window/frame.h"
#include "ui/window/log_window.h"
#include "ui/window/qt_canvas.h"
#include "ui/window/results_window.h"
#include "ui/window/var_list_window.h"
#include "ui/window/window_layout.h"

QPointer<CommandLine> g_command_line;
QPointer<ReviewList> g_review_list;

namespace {
bool g_review_filled_once = false;

void cmdwin_settext(const QString& text) {
    if (g_command_line) {
        g_command_line->setText(text);
        win_focus_return();
        return;
    }
    // Ctrl+X clears the line the reader holds.
    win_type_char(24);
    win_type_string(text.toUtf8().constData());
}
}  // namespace

namespace {
// The command a Review row holds, as typed.
QString review_command(const QListWidgetItem* item) { return item->data(Qt::UserRole).toString(); }
}  // namespace

ReviewList::ReviewList(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemClicked, this,
            [](QListWidgetItem* item) { cmdwin_settext(review_command(item)); });
    connect(this, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem* item) {
        cmdwin_settext(review_command(item));
        if (g_command_line) g_command_line->submit(g_command_line->text());
        else win_type_char('\r');
    });
}

void ReviewList::keyPressEvent(QKeyEvent* event) {
    // With no command chosen yet, Up chooses the newest, which the list
    // made current when it got the keyboard.
    if (event->key() == Qt::Key_Up && event->modifiers() == Qt::NoModifier && selectedItems().isEmpty() &&
        currentItem()) {
        setCurrentItem(currentItem(), QItemSelectionModel::ClearAndSelect);
        cmdwin_settext(review_command(currentItem()));
        return;
    }
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() != before && currentItem()) cmdwin_settext(review_command(currentItem()));
}

void ReviewList::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    // Given the keyboard with no command chosen, the list stands on its
    // newest row, as the history of the Command window does, so that the
    // first Up recalls the last command.
    if (selectedItems().isEmpty() && count() > 0) {
        setCurrentRow(count() - 1, QItemSelectionModel::NoUpdate);
        scrollToItem(currentItem());
    }
}

void ReviewList::add_command(std::string_view command) {
    auto* row = new QListWidgetItem(QString::fromStdU32String(text_shown(command)));
    row->setData(Qt::UserRole, win_qstring(command));
    addItem(row);
}

std::vector<std::string> ReviewList::commands() const {
    std::vector<std::string> out;
    for (int i = 0; i < count(); ++i) out.push_back(review_command(item(i)).toStdString());
    return out;
}

void ReviewList::rebuild() {
    clear();
    static char entry[HISTORY_SIZE];
    int n = g_review_limit < 50 ? g_review_limit : 50;
    // The history starts as one blank entry, which is no command: it is
    // skipped with the empty ones before the oldest command.
    for (; n >= 0; --n) {
        inp_history_get(n, entry, HISTORY_SIZE - 1);
        if (entry[std::strspn(entry, " ")]) break;
    }
    for (; n >= 0; --n) {
        inp_history_get(n, entry, HISTORY_SIZE - 1);
        if (!*entry) break;
        add_command(entry);
    }
    scrollToBottom();
    g_review_count = count();
}

CommandLine::CommandLine(QWidget* parent) : QPlainTextEdit(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(false);
}

void CommandLine::setText(const QString& text) {
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

int CommandLine::pending() const {
    const QTextBlock first = document()->firstBlock();
    return first.isValid() ? first.length() - 1 : 0;
}

void CommandLine::submit(const QString& text) {
    const std::string line = cmdwin_line(text.toUtf8().toStdString()) + "\r";
    clear();
    used_ = true;
    win_type_string(line.c_str());
}

void CommandLine::recall(int index) {
    recall_index_ = index;
    if (index < 0) {
        clear();
        return;
    }
    static char entry[HISTORY_SIZE];
    inp_history_get(index, entry, static_cast<int>(CMDWIN_TEXT_MAX) + 1);
    setText(win_qstring(entry));
}

void CommandLine::paste_first_line() {
    const QString clip = QGuiApplication::clipboard()->text();
    if (clip.isEmpty()) return;
    insert(win_qstring(cmdwin_first_line(clip.toUtf8().toStdString())));
}

void CommandLine::insertFromMimeData(const QMimeData* source) {
    // A paste from any source (keys, this edit's own menu, a drop) inserts
    // one line only.
    if (!source || !source->hasText()) return;
    insert(win_qstring(cmdwin_first_line(source->text().toUtf8().toStdString())));
}

void CommandLine::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // While a single key is awaited (--more--), a typed character answers it.
    if (g_ring.key_wait && !event->text().isEmpty()) {
        for (const QChar ch : event->text())
            if (ch.unicode() < 256) win_type_char(ch.unicode());
        return;
    }
    // Under X11 Ctrl+Pause arrives as the keysym Break, which the toolkit
    // knows by no key of its own.
    constexpr quint32 KEYSYM_BREAK = 0xff6b;
    const bool ctrl_break = event->nativeVirtualKey() == KEYSYM_BREAK ||
                            ((key == Qt::Key_Pause || key == Qt::Key_Cancel) && (event->modifiers() & Qt::ControlModifier));
    if (ctrl_break) {
        // Ctrl+Break asks for Break where Break is allowed, silently.
        g_interp.break_flag = g_interp.break_enabled;
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        submit(text());
        return;
    }
    if (key == Qt::Key_Escape) {
        clear();
        return;
    }
    if (key == Qt::Key_PageUp) {
        recall(recall_index_ + 1);
        return;
    }
    if (key == Qt::Key_PageDown) {
        recall(recall_index_ < 1 ? -1 : recall_index_ - 1);
        return;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F9 && event->modifiers() == Qt::NoModifier) {
        const std::string name = "F" + std::to_string(key - Qt::Key_F1 + 1);
        const char* value = mac_value_ptr(name.c_str());
        std::string macro = value ? value : "";
        const bool run = !macro.empty() && macro.back() == ';';
        if (run) macro.pop_back();
        insert(win_qstring(macro.c_str()));
        if (run) submit(text());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

namespace {

// Refuses every close of the window it watches: its system menu's Close,
// its shortcut and the title bar's button alike.
class CloseRefuser : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The title bar of a window that cannot be closed: the styles draw a close
// button wherever there is a system menu, so this one leaves it out, and a
// press where it would stand closes nothing.
class NoCloseButtonStyle : public QProxyStyle {
public:
    explicit NoCloseButtonStyle(QStyle* base) : QProxyStyle(base) {}
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (control == CC_TitleBar) {
            if (const auto* bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option)) {
                QStyleOptionTitleBar without = *bar;
                without.subControls &= ~SC_TitleBarCloseButton;
                without.activeSubControls &= ~SC_TitleBarCloseButton;
                QProxyStyle::drawComplexControl(control, &without, painter, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& pos,
                                     const QWidget* widget) const override {
        const SubControl hit = QProxyStyle::hitTestComplexControl(control, option, pos, widget);
        return control == CC_TitleBar && hit == SC_TitleBarCloseButton ? SC_TitleBarLabel : hit;
    }
};

QStyle* no_close_button_style() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new NoCloseButtonStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

// The Results and Command windows stay open for the whole run: a caption
// and a system menu whose Close is greyed, no buttons for closing,
// minimising or maximising.
void keep_open(QMdiSubWindow* sub) {
    if (!sub) return;
    sub->setStyle(no_close_button_style());
    const bool shown = sub->isVisibleTo(sub->parentWidget());
    sub->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    if (shown) sub->show();
    sub->installEventFilter(new CloseRefuser(sub));
    if (QMenu* menu = sub->systemMenu())
        for (QAction* a : menu->actions())
            if (a->shortcut().matches(QKeySequence::Close) == QKeySequence::ExactMatch ||
                QString(a->text()).remove('&') == "Close")
                a->setEnabled(false);
}

}  // namespace

void win_text_windows_create() {
    if (!g_ovframe) return;
    if (!g_results_window) {
        g_results_window = new ResultsWindow;
        keep_open(g_ovframe->add_child(g_results_window, "OrvexSText", "Orvex Results", SLOT_RESULTS, FONT_RESULTS));
    }
    if (!g_command_line) {
        g_command_line = new CommandLine;
        g_command_line->setFont(win_qfont(g_window_fonts[FONT_COMMAND]));
        keep_open(g_ovframe->add_child(g_command_line, "OvCommand", "Orvex Command", SLOT_COMMAND, FONT_COMMAND));
    }
    win_review_show(false);
    win_varwin_show(false);
}

void win_review_show(bool asked) {
    if (!g_ovframe) return;
    const LayoutSlot slot = win_layout_get(SLOT_REVIEW);
    if (g_review_list) {
        // Hidden by the layout: the list goes, and a later one is rebuilt.
        if (!slot.shown && !asked) {
            // The slot already says hidden; the list goes at once for this
            // code, even though the toolkit deletes it a little later.
            ReviewList* list = g_review_list;
            g_review_list = nullptr;
            QObject::disconnect(list, &QObject::destroyed, nullptr, nullptr);
            if (auto* sub = qobject_cast<QMdiSubWindow*>(list->parentWidget())) sub->close();
            else list->deleteLater();
        }
        return;
    }
    if (!slot.shown && !asked) return;
    win_layout_set(SLOT_REVIEW, 1, slot.x, slot.y, slot.width, slot.height);
    g_review_list = new ReviewList;
    g_review_list->setFont(win_qfont(g_window_fonts[FONT_REVIEW]));
    QObject::connect(g_review_list, &QObject::destroyed, [] {
        // Closed by the user or hidden by the layout; not when the frame
        // goes at the end of the run, whose layout was saved before.
        if (!g_ovframe) return;
        const LayoutSlot s = win_layout_get(SLOT_REVIEW);
        win_layout_set(SLOT_REVIEW, 0, s.x, s.y, s.width, s.height);
    });
    const OvFrame::SystemItem save{"S&ave Review Contents", [] {
                                       if (g_review_list) win_review_save(g_review_list->commands());
                                   }};
    QMdiSubWindow* sub =
        g_ovframe->add_child(g_review_list, "OvReview", "Review", SLOT_REVIEW, FONT_REVIEW, {save});
    if (sub) {
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
    }
    // The history is empty at start-up; a list made again is refilled.
    if (g_review_filled_once) g_review_list->rebuild();
    g_review_filled_once = true;
}

void win_review_raise() {
    win_review_show(true);
    if (!g_review_list) return;
    win_raise_with_keys(qobject_cast<QMdiSubWindow*>(g_review_list->parentWidget()));
}

void win_text_windows_font(int which) {
    if (which == FONT_REVIEW && g_review_list) g_review_list->setFont(win_qfont(g_window_fonts[which]));
    if (which == FONT_RESULTS && g_results_window) g_results_window->font_metrics();
    if (which == FONT_COMMAND && g_command_line) g_command_line->setFont(win_qfont(g_window_fonts[which]));
    if (which == FONT_VARIABLES) win_varwin_font_changed();
    if (which == FONT_LOG) win_log_font_changed();
    if (which == FONT_EDITOR) win_editor_font_changed();
}
