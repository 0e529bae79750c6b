// The Command and Review windows of the frame, and the making of the text windows.
#include "ui/window/text_windows.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>

#include <string>

#include "engine/input.h"
#include "engine/macros.h"
#include "ui/common/file_actions.h"
#include "ui/common/type_ahead_ring.h"
#include "ui/window/editor_window.h"
#include "ui/window/frame.h"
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
        g_command_line->setFocus();
        return;
    }
    // Ctrl+X clears the line the reader holds.
    win_type_char(24);
    win_type_string(text.toUtf8().constData());
}
}  // namespace

ReviewList::ReviewList(QWidget* parent) : QListWidget(parent) {
    connect(this, &QListWidget::itemClicked, this, [](QListWidgetItem* item) { cmdwin_settext(item->text()); });
    connect(this, &QListWidget::itemDoubleClicked, this, [](QListWidgetItem* item) {
        cmdwin_settext(item->text());
        if (g_command_line) g_command_line->submit(g_command_line->text());
        else win_type_char('\r');
    });
}

std::vector<std::string> ReviewList::commands() const {
    std::vector<std::string> out;
    for (int i = 0; i < count(); ++i) out.push_back(item(i)->text().toStdString());
    return out;
}

void ReviewList::rebuild() {
    clear();
    static char entry[HISTORY_SIZE];
    int n = g_review_limit < 50 ? g_review_limit : 50;
    for (; n >= 0; --n) {
        inp_history_get(n, entry, HISTORY_SIZE - 1);
        if (*entry) break;
    }
    for (; n >= 0; --n) {
        inp_history_get(n, entry, HISTORY_SIZE - 1);
        if (!*entry) break;
        addItem(win_qstring(entry));
    }
    scrollToBottom();
    g_review_count = count();
}

CommandLine::CommandLine(QWidget* parent) : QLineEdit(parent) {}

void CommandLine::submit(const QString& text) {
    setText(text);
    const QByteArray line = text.toUtf8() + "\r";
    clear();
    win_type_string(line.constData());
}

void CommandLine::recall(int index) {
    recall_index_ = index;
    if (index < 0) {
        clear();
        return;
    }
    static char entry[HISTORY_SIZE];
    inp_history_get(index, entry, HISTORY_SIZE - 1);
    setText(win_qstring(entry));
}

void CommandLine::paste_first_line() {
    // One command at a time: the first line of the clipboard, without the
    // line ends before it.
    const std::string clip = QGuiApplication::clipboard()->text().toStdString();
    const size_t start = clip.find_first_not_of("\r\n");
    if (start == std::string::npos) return;
    const size_t end = clip.find_first_of(std::string("\r\n\0", 3), start);
    insert(win_qstring(clip.substr(start, end == std::string::npos ? std::string::npos : end - start)));
}

void CommandLine::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // While a single key is awaited (--more--), a typed character answers it.
    if (g_ring.key_wait && !event->text().isEmpty()) {
        for (const QChar ch : event->text())
            if (ch.unicode() < 256) win_type_char(ch.unicode());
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
    if (event->matches(QKeySequence::Paste)) {
        paste_first_line();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void win_text_windows_create() {
    if (!g_ovframe) return;
    if (!g_results_window) {
        win_track_active_child();
        g_results_window = new ResultsWindow;
        QMdiSubWindow* sub =
            g_ovframe->add_child(g_results_window, "OrvexSText", "Orvex Results", SLOT_RESULTS, FONT_RESULTS);
        // The user cannot close the Results window.
        if (sub) sub->setWindowFlag(Qt::WindowCloseButtonHint, false);
    }
    if (!g_command_line) {
        g_command_line = new CommandLine;
        g_command_line->setFont(win_qfont(g_window_fonts[FONT_COMMAND]));
        g_ovframe->add_child(g_command_line, "OvCommand", "Command", SLOT_COMMAND, FONT_COMMAND);
    }
    if (!g_review_list) {
        g_review_list = new ReviewList;
        g_review_list->setFont(win_qfont(g_window_fonts[FONT_REVIEW]));
        QMdiSubWindow* sub = g_ovframe->add_child(g_review_list, "OvReview", "Review", SLOT_REVIEW, FONT_REVIEW);
        if (sub && sub->systemMenu()) {
            sub->systemMenu()->addSeparator();
            sub->systemMenu()->addAction("S&ave Review Contents", [] {
                if (g_review_list) win_review_save(g_review_list->commands());
            });
        }
        // The history is empty at start-up; a list made again is refilled.
        if (g_review_filled_once) g_review_list->rebuild();
        g_review_filled_once = true;
    }
    win_varwin_show(false);
}

void win_text_windows_font(int which) {
    if (which == FONT_REVIEW && g_review_list) g_review_list->setFont(win_qfont(g_window_fonts[which]));
    if (which == FONT_RESULTS && g_results_window) g_results_window->font_metrics();
    if (which == FONT_COMMAND && g_command_line) g_command_line->setFont(win_qfont(g_window_fonts[which]));
    if (which == FONT_EDITOR) win_editor_font_changed();
}
