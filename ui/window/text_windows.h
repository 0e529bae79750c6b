// The Command and Review windows of the frame, and the making of the text windows.
#pragma once
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>

#include <string>
#include <string_view>
#include <vector>

class QMimeData;

// The edit where the user types commands: a multi-line edit whose text
// wraps. Enter types its text, with a carriage return, into the type-ahead
// ring; Page Up and Page Down recall earlier commands, F1 to F9 insert the
// global macros F1 to F9 (a final ";" runs the line), Esc clears, and every
// paste (keys, the edit's own menu, the frame's Edit menu, a drop) inserts
// only the clipboard's first line.
class CommandLine : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CommandLine(QWidget* parent = nullptr);
    QString text() const { return toPlainText(); }
    // Replaces the whole text; the caret goes to its end.
    void setText(const QString& text);
    // Inserts at the caret, replacing any selection.
    void insert(const QString& text) { insertPlainText(text); }
    bool hasSelectedText() const { return textCursor().hasSelection(); }
    // Types the text and a carriage return into the ring and empties the
    // edit, as Enter does.
    void submit(const QString& text);
    // Each recall sequence starts again from the most recent command.
    void reset_recall() { recall_index_ = -1; }
    // Inserts the clipboard's first line at the caret.
    void paste_first_line();
    // The length of the first line of the text: nonzero when the user has
    // something typed.
    int pending() const;
    // Set once a line was entered from here; the window is then shown
    // again before every prompt.
    bool used() const { return used_; }
    // Where the toolkit's pastes and drops arrive: the first line only.
    void insertFromMimeData(const QMimeData* source) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void recall(int index);
    int recall_index_ = -1;   // history entry shown by the last recall
    bool used_ = false;
};

// The Review window: the commands run, oldest at the top. A click puts a
// command into the Command window, a double click runs it.
class ReviewList : public QListWidget {
    Q_OBJECT
public:
    explicit ReviewList(QWidget* parent = nullptr);
    // Appends a command. The row shows it with its control characters made
    // inert; the command itself, as typed, is what a click, a double click
    // and saving take.
    void add_command(std::string_view command);
    // The commands as typed, oldest first.
    std::vector<std::string> commands() const;
    // Refills the list from the history: at most the 51 most recent
    // commands, oldest first.
    void rebuild();

protected:
    // A key that moves to another command (the arrows, Page Up, Page Down,
    // Home, End) puts it into the Command window, as a click does. With no
    // command chosen, the first Up chooses the newest.
    void keyPressEvent(QKeyEvent* event) override;
    // Given the keyboard with no command chosen, the newest row is current.
    void focusInEvent(QFocusEvent* event) override;
};

extern QPointer<ReviewList> g_review_list;
extern QPointer<CommandLine> g_command_line;
// Makes the Results and Command windows in the frame's desktop when they
// are missing, and the Review and Variables windows as their slots say.
void win_text_windows_create();
// The Review window as its layout slot says: made when the slot is shown
// or asked is true (the first one of a run empty, any later one refilled
// from the history), closed when neither.
void win_review_show(bool asked);
// Makes the Review window when missing and brings it to the top.
void win_review_raise();
// Gives the window of a font record (ui/common/layout.h) its font anew.
void win_text_windows_font(int which);
