// The Results and Command windows of the frame, in their first, plain form.
#pragma once
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

// Shows the Results text; read-only.
class ResultsPane : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ResultsPane(QWidget* parent = nullptr);
    void append_text(const char* text);
    // Shows or takes away the --more-- marker at the end.
    void show_more(bool shown);
    // Whole text lines the window shows.
    int visible_lines() const;
};

// One line typed by the user; Enter types it, with a carriage return, into
// the type-ahead ring.
class CommandLine : public QLineEdit {
    Q_OBJECT
public:
    explicit CommandLine(QWidget* parent = nullptr);
    // Puts the text into the line and submits it, as Enter does.
    void submit(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

extern QPointer<ResultsPane> g_results_pane;
extern QPointer<CommandLine> g_command_line;
// Makes both windows in the frame's desktop when they are missing.
void win_text_windows_create();
// Gives the window of a font record (ui/common/layout.h) its font anew.
void win_text_windows_font(int which);
