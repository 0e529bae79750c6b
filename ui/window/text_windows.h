// The Command and Review windows of the frame, and the making of the text windows.
#pragma once
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>

#include <string>
#include <vector>

// The line the user types commands in. Enter types it, with a carriage
// return, into the type-ahead ring; Page Up and Page Down recall earlier
// commands, F1 to F9 insert the global macros F1 to F9 (a final ";" runs
// the line), Esc clears, and a paste inserts the clipboard's first line.
class CommandLine : public QLineEdit {
    Q_OBJECT
public:
    explicit CommandLine(QWidget* parent = nullptr);
    // Puts the text into the line and submits it, as Enter does.
    void submit(const QString& text);
    // Each recall sequence starts again from the most recent command.
    void reset_recall() { recall_index_ = -1; }
    // Inserts the clipboard's first line at the caret.
    void paste_first_line();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void recall(int index);
    int recall_index_ = -1;   // history entry shown by the last recall
};

// The Review window: the commands run, oldest at the top. A click puts a
// command into the Command window, a double click runs it.
class ReviewList : public QListWidget {
    Q_OBJECT
public:
    explicit ReviewList(QWidget* parent = nullptr);
    // The items, oldest first.
    std::vector<std::string> commands() const;
    // Refills the list from the history: at most the 51 most recent
    // commands, oldest first.
    void rebuild();
};

extern QPointer<ReviewList> g_review_list;
extern QPointer<CommandLine> g_command_line;
// Makes the Results, Command and Review windows in the frame's desktop
// when they are missing; a Review window made again is refilled.
void win_text_windows_create();
// Gives the window of a font record (ui/common/layout.h) its font anew.
void win_text_windows_font(int which);
