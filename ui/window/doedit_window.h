// The do-file editor's window: a top-level window around the text, with its menus, toolbar, status line, files, printing, Do and Run.
#pragma once
#include <QDialog>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>
#include <map>
#include <string>

#include "ui/common/doedit_search.h"
#include "ui/common/doedit_text.h"

class QPainter;
class QPrinter;
class QToolBar;

// The text: it holds at most the editor's limit, and indents new lines
// like the line before them when auto-indent is on.
class DoeditText : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DoeditText(QWidget* parent = nullptr);
    // The text and selection as the toolkit-free commands take them.
    DoedBuffer buffer() const;
    // Applies a command's result as one undoable step.
    void apply(const DoedResult& result);
    // Inserts at the selection, as typing or pasting does; false (after
    // the limit box) when the text would pass the limit.
    bool insert_checked(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class OvDoedit : public QMainWindow {
    Q_OBJECT
public:
    OvDoedit();
    ~OvDoedit() override;
    DoeditText* text() const { return text_; }
    QToolBar* toolbar() const { return toolbar_; }
    // Runs a command by its menu, toolbar or key id.
    void command(int id);
    // Loads a file as Open does after its dialog (kind 1 text, 2 RTF):
    // true when loaded.
    bool open_file(const std::string& path, int kind);
    // The same after asking whether unsaved changes may go.
    bool open_asking(const std::string& path, int kind);
    // Save and Save As: true when written.
    bool save();
    bool save_as();
    // Do and Run over a range (0 all or the selected lines, 1 to the
    // bottom, 2 the selected lines).
    void do_range(bool run, int range);
    // Prints the whole text or the selection on a printer.
    void print_on(QPrinter* printer, bool selection);
    // Paints the whole text or the selection as pages on the painter's
    // device: each page its size in whole inches less half an inch on
    // every side, holding nothing but the text; next_page starts each
    // page after the first (false stops). The number of pages painted.
    int paint_pages(QPainter* painter, bool selection, const std::function<bool()>& next_page);
    // Applies the font record, its size and the tab width to the whole
    // text; the text stays unmodified and the change cannot be undone.
    void apply_font();
    // The status line and the toolbar follow the text.
    void update_status();
    void update_toolbar(bool focused);
    // The menu and toolbar actions by id.
    QAction* menu_action(int id) const;
    QAction* tool_action(int id) const;
    // Greys the menu items as they are when the menu opens (0 File ...
    // 3 Tools).
    void prepare_menu(int menu);
    const std::string& path() const { return path_; }
    int kind() const { return kind_; }
    DoedSearch& search() { return search_; }
    // The Find or Replace dialog, while it is open.
    QDialog* find_dialog() const { return find_dialog_; }
    // While the Find or Replace dialog is open it holds the editor's keys:
    // it is brought in front of the editor and made the active window,
    // which a display without a window manager does not do by itself.
    // False when no dialog is open.
    bool find_dialog_take_keys();
    // Runs the search as the dialog's last button asked.
    void run_search();

protected:
    // Alt+F4 is File > Close, as its menu says, from any control of the
    // window, also where no window manager takes the key.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build_menus();
    void build_toolbar();
    void set_title(const std::string& path);
    bool ask_discard(const char* caption, const char* question);
    bool ask_open_new();
    void open_dialog(bool insert);
    void new_file();
    void print();
    void find_open(bool replace);
    void find_next();
    void goto_line();
    void preferences();
    void store_slot();

    DoeditText* text_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    std::map<int, QAction*> menu_actions_;
    std::map<int, QAction*> tool_actions_;
    std::string path_;
    int kind_ = 0;
    DoedSearch search_;
    QPointer<QDialog> find_dialog_;
};

// The editor while it exists.
extern QPointer<OvDoedit> g_doedit;
// Beeps of the editor since the program started (tests count them).
extern int g_doed_beeps;
void doed_beep();
// Raises the editor when it exists: brought to the top with the focus in
// its text.
void doed_raise();
// The editor follows its layout slot when it exists.
void doed_follow_layout();
// Asks the editor to close; true when it is gone.
bool doed_close();
// The face names the preferences offer: fixed-pitch scalable faces.
QStringList doed_fixed_faces();
