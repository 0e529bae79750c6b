// The Results and Command windows of the frame, in their first, plain form.
#include "ui/window/text_windows.h"

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "ui/common/type_ahead_ring.h"
#include "ui/window/frame.h"
#include "ui/window/qt_canvas.h"
#include "ui/window/window_layout.h"

QPointer<ResultsPane> g_results_pane;
QPointer<CommandLine> g_command_line;

ResultsPane::ResultsPane(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setMaximumBlockCount(10000);
}

void ResultsPane::append_text(const char* text) {
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(win_qstring(text));
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void ResultsPane::show_more(bool shown) {
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    if (shown) {
        end.insertText("--more--");
        return;
    }
    end.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 8);
    if (end.selectedText() == "--more--") end.removeSelectedText();
}

int ResultsPane::visible_lines() const {
    const int h = fontMetrics().lineSpacing();
    return h > 0 ? viewport()->height() / h : 0;
}

CommandLine::CommandLine(QWidget* parent) : QLineEdit(parent) {}

void CommandLine::submit(const QString& text) {
    setText(text);
    const QByteArray line = text.toUtf8() + "\r";
    clear();
    win_type_string(line.constData());
}

void CommandLine::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        submit(text());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void win_text_windows_create() {
    if (!g_ovframe) return;
    if (!g_results_pane) {
        g_results_pane = new ResultsPane;
        g_results_pane->setFont(win_qfont(g_window_fonts[FONT_RESULTS]));
        g_ovframe->add_child(g_results_pane, "OvResults", "Results", SLOT_RESULTS, FONT_RESULTS);
    }
    if (!g_command_line) {
        g_command_line = new CommandLine;
        g_command_line->setFont(win_qfont(g_window_fonts[FONT_COMMAND]));
        g_ovframe->add_child(g_command_line, "OvCommand", "Command", SLOT_COMMAND, FONT_COMMAND);
    }
}

void win_text_windows_font(int which) {
    if (which == FONT_RESULTS && g_results_pane) g_results_pane->setFont(win_qfont(g_window_fonts[which]));
    if (which == FONT_COMMAND && g_command_line) g_command_line->setFont(win_qfont(g_window_fonts[which]));
}
