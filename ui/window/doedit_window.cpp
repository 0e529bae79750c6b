// The do-file editor's window: a top-level window around the text, with its menus, toolbar, status line, files, printing, Do and Run.
#include "ui/window/doedit_window.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstdio>

#include "ui/common/doedit_files.h"
#include "ui/common/doedit_prefs.h"
#include "ui/common/file_actions.h"
#include "ui/common/font_faces.h"
#include "ui/common/frame_rules.h"
#include "ui/common/layout.h"
#include "ui/common/menu_ids.h"
#include "ui/common/prompt.h"
#include "ui/common/pump.h"
#include "engine/front_end.h"
#include "ui/window/dispatch.h"
#include "ui/window/print_choice.h"
#include "ui/window/doedit_entry.h"

// Runs the do-file editor as a single top-level window whose menus, toolbar buttons and command
// keys all end in OvDoedit::command. Most text commands there take a snapshot with
// DoeditText::buffer, let a doed_ function work out a DoedResult, and hand it to
// DoeditText::apply, which changes the document. The font record and the preferences are globals,
// applied again through apply_font. g_doedit points to the window and turns null when it is
// deleted, so the free functions test it first; doed_open creates the window and installs the key
// hooks.
QPointer<OvDoedit> g_doedit;
// Goes up by one with each doed_beep, so a refused command can be told from the count as well as
// heard.
int g_doed_beeps = 0;

namespace {

constexpr const char* TITLE = "Orvex Do-file editor";
constexpr int TOOLBAR_HEIGHT = 32;
// The place of a new editor when its slot holds none.
constexpr int DEFAULT_WIDTH = 640, DEFAULT_HEIGHT = 400;
// The bold bit of the font record's effects, and its size bit.
constexpr uint32_t EFFECT_BOLD = 1;
constexpr uint32_t MASK_SIZE = 0x80000000u;
// A twip is a twentieth of a point, and 72 points of 20 make the 1440 of an inch; a 10-point font
// is therefore recorded as 200.
constexpr int TWIPS_PER_POINT = 20;
constexpr int TWIPS_PER_INCH = 1440;

struct Item {
    const char* text;   // null for a separator
    int id;
};
struct MenuDef {
    const char* title;
    std::vector<Item> items;
};

// The index is the menu's place in the bar, and prepare_menu relies on it: 1 is Edit and 3 is
// Tools. The static table outlives the call, so the reference stays valid. The part of a text
// after the tab is shown beside the item and sets up no shortcut.
const MenuDef& menu_def(int i) {
    static const MenuDef defs[4] = {
        {"&File",
         {{"&New\tCtrl+N", MENU_CMD_DOEDIT_NEW},
          {"&Open...\tCtrl+O", MENU_CMD_OPEN},
          {"&Save\tCtrl+S", MENU_CMD_SAVE},
          {"Save &As...\tShift+Ctrl+S", MENU_CMD_SAVE_AS},
          {nullptr, 0},
          {"&Insert File...", MENU_CMD_DOEDIT_INSERT_FILE},
          {nullptr, 0},
          {"&Print...\tCtrl+P", MENU_CMD_PRINT},
          {nullptr, 0},
          {"&Close\tAlt+F4", MENU_CMD_DOEDIT_CLOSE}}},
        {"&Edit",
         {{"&Undo\tCtrl+Z", MENU_CMD_DOEDIT_UNDO},
          {nullptr, 0},
          {"Cu&t\tCtrl+X", MENU_CMD_DOEDIT_CUT},
          {"&Copy\tCtrl+C", MENU_CMD_COPY},
          {"&Paste\tCtrl+V", MENU_CMD_PASTE},
          {"Cle&ar\tDel", MENU_CMD_DOEDIT_CLEAR},
          {nullptr, 0},
          {"Select A&ll\tCtrl+A", MENU_CMD_DOEDIT_SELECT_ALL},
          {"Select Line\tCtrl+Shift+Y", MENU_CMD_DOEDIT_SELECT_LINE},
          {"Delete Line\tCtrl+Y", MENU_CMD_DOEDIT_DELETE_LINE},
          {"Change Case\tCtrl+U", MENU_CMD_DOEDIT_CHANGE_CASE},
          {nullptr, 0},
          {"Shift Left\tCtrl+Shift+I", MENU_CMD_DOEDIT_SHIFT_LEFT},
          {"Shift Right\tCtrl+I", MENU_CMD_DOEDIT_SHIFT_RIGHT},
          {nullptr, 0},
          {"Pre&ferences...", MENU_CMD_DOEDIT_PREFS}}},
        {"&Search",
         {{"&Find...\tCtrl+F", MENU_CMD_DOEDIT_FIND},
          {"Find &Next\tF3", MENU_CMD_DOEDIT_FIND_NEXT},
          {"Replace...\tCtrl+H", MENU_CMD_DOEDIT_REPLACE},
          {nullptr, 0},
          {"Go to Line...\tCtrl+L", MENU_CMD_DOEDIT_GOTO_LINE},
          {"Balance\tCtrl+B", MENU_CMD_DOEDIT_BALANCE},
          {"Match\tCtrl+5", MENU_CMD_DOEDIT_MATCH}}},
        {"&Tools",
         {{"&Do", MENU_CMD_DO},
          {"&Run", MENU_CMD_DOEDIT_RUN},
          {nullptr, 0},
          {"Do &Selection", MENU_CMD_DOEDIT_DO_SELECTION},
          {"Do to &Bottom", MENU_CMD_DOEDIT_DO_TO_BOTTOM}}},
    };
    return defs[i];
}

// The toolbar, left to right; 0 a separator.
constexpr int TOOL_IDS[18] = {
    0, MENU_CMD_DOEDIT_NEW, MENU_CMD_OPEN, MENU_CMD_SAVE, 0, MENU_CMD_PRINT, 0, MENU_CMD_DOEDIT_FIND, 0,
    MENU_CMD_DOEDIT_CUT, MENU_CMD_COPY, MENU_CMD_PASTE, MENU_CMD_DOEDIT_UNDO, 0, MENU_CMD_DO, 0,
    MENU_CMD_DOEDIT_RUN, 0};

struct Tool {
    int id;
    const char* label;
    const char* tip;
};
constexpr Tool TOOLS[] = {
    {MENU_CMD_DOEDIT_NEW, "New", "New"},
    {MENU_CMD_OPEN, "Open", "Open"},
    {MENU_CMD_SAVE, "Save", "Save"},
    {MENU_CMD_PRINT, "Print", "Print"},
    {MENU_CMD_DOEDIT_FIND, "Find", "Find"},
    {MENU_CMD_DOEDIT_CUT, "Cut", "Cut"},
    {MENU_CMD_COPY, "Copy", "Copy"},
    {MENU_CMD_PASTE, "Paste", "Paste"},
    {MENU_CMD_DOEDIT_UNDO, "Undo", "Undo"},
    {MENU_CMD_DO, "Do", "Do current file"},
    {MENU_CMD_DOEDIT_RUN, "Run", "Run current file"},
};

// build_toolbar uses the result without a null check, so a nonzero id added to TOOL_IDS needs a
// row in TOOLS too.
const Tool* tool(int id) {
    for (const Tool& t : TOOLS)
        if (t.id == id) return &t;
    return nullptr;
}

QString qtext(std::u16string_view s) { return QString::fromStdU16String(std::u16string(s)); }

// The editor's message boxes are its own, so that it is in front with the
// keys in its text after each.
int box(int kind, const char* l1, const char* l2 = nullptr, const char* l3 = nullptr) {
    return frame_message_box(kind, l1, l2, l3, nullptr, PromptOwner::DOFILE_EDITOR);
}

void limit_box() { box(WIN_BOX_STOP, DOED_LIMIT_LINES[0], DOED_LIMIT_LINES[1], DOED_LIMIT_LINES[2]); }

// Text from outside the editor with its line ends as the editor keeps them.
QString plain_lines(QString text) {
    // The pair has to go first: replacing single carriage returns before it would turn "a\r\nb"
    // into two line ends and add an empty line.
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    text.replace(QChar::ParagraphSeparator, '\n');
    text.replace(QChar::LineSeparator, '\n');
    return text;
}

bool input_owned() { return g_input_owner != INPUT_NONE; }

// The family that stands for a face of the font record.
QString family_of(const char* face) {
    // When no family is found for the face, its own name goes to Qt, which chooses a font for it.
    const FaceChoice choice = font_face_for(face, 0);
    return QString::fromUtf8(choice.family ? choice.family : face);
}

}  // namespace

void doed_beep() {
    ++g_doed_beeps;
    QApplication::beep();
}

// ---------------------------------------------------------------- the text

DoeditText::DoeditText(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName("RichEdit");
    setLineWrapMode(QPlainTextEdit::NoWrap);
}

// Takes the raw text because toPlainText would turn no-break spaces into ordinary blanks. Both
// separators are replaced one for one, so the cursor's positions are also offsets into b.text,
// counted in UTF-16 units.
DoedBuffer DoeditText::buffer() const {
    DoedBuffer b;
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, '\n');
    raw.replace(QChar::LineSeparator, '\n');
    b.text = raw.toStdU16String();
    b.sel_start = textCursor().selectionStart();
    b.sel_end = textCursor().selectionEnd();
    return b;
}

// Carries out a result in a fixed order: undo history, changes, clipboard, selection. A result
// that beeps is a refusal, and nothing else in it is looked at.
void DoeditText::apply(const DoedResult& r) {
    if (r.beep) {
        doed_beep();
        return;
    }
    if (r.clear_undo_before) document()->clearUndoRedoStacks();
    if (!r.changes.empty()) {
        QTextCursor c(document());
        // The edit block makes all changes one undo step, so a Replace All is taken back by a
        // single Undo.
        c.beginEditBlock();
        for (const DoedChange& ch : r.changes) {
            // Each change is made in the text the earlier ones left, so the positions must already
            // allow for them. Inserting over the selected stretch removes it; with removed at 0 it
            // is a plain insertion.
            c.setPosition(ch.pos);
            c.setPosition(ch.pos + ch.removed, QTextCursor::KeepAnchor);
            c.insertText(qtext(ch.inserted));
        }
        c.endEditBlock();
    }
    if (r.clear_undo_after) document()->clearUndoRedoStacks();
    if (r.to_clipboard) QApplication::clipboard()->setText(qtext(r.clipboard_text));
    if (r.selection_set) {
        // Set after the changes, since the positions refer to the finished text. The first
        // position becomes the anchor and the second the caret, which is then scrolled into view.
        QTextCursor c = textCursor();
        c.setPosition(r.sel_start);
        c.setPosition(r.sel_end, QTextCursor::KeepAnchor);
        setTextCursor(c);
        ensureCursorVisible();
    }
}

bool DoeditText::insert_checked(const QString& text) {
    const QString lines = plain_lines(text);
    // The size is tested on the converted text, the form that is really inserted. When it does not
    // fit, nothing is inserted, not even a part, and the selection stays.
    if (!doed_fits(buffer(), lines.toStdU16String())) {
        limit_box();
        return false;
    }
    textCursor().insertText(lines);
    ensureCursorVisible();
    return true;
}

void DoeditText::keyPressEvent(QKeyEvent* event) {
    // With one of these modifiers a key is a command and not text, so it skips the size test and
    // goes on to the base class.
    const bool command_key = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !command_key) {
        // A new line, indented like the line it breaks when auto-indent is on.
        const DoedBuffer b = buffer();
        std::u16string line_end = u"\n";
        // The indent is that of the line where the selection starts. Breaking a line that begins
        // with four blanks inserts five characters, the line end and the blanks, and all five
        // count toward the limit.
        if (g_doed_prefs.autoindent) line_end += doed_indent_of(b.text, b.sel_start);
        insert_checked(qtext(line_end));
        event->accept();
        return;
    }
    const QString typed = event->text();
    // Only keys that put in a character are tested. Backspace and Delete carry control codes or no
    // text, so they still work when the text is full and can make room.
    if (!command_key && !typed.isEmpty() && (typed[0] >= QChar(' ') || typed[0] == QChar('\t')) &&
        typed[0] != QChar(0x7f)) {
        if (!doed_fits(buffer(), typed.toStdU16String())) {
            limit_box();
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Paste and drop both arrive here, so outside text gets its line ends converted and its size
// tested. Data without text is ignored.
void DoeditText::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText()) insert_checked(source->text());
}

void DoeditText::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    // There is no window to update before doed_open has stored the pointer or after the window is
    // gone. With a Find or Replace dialog open, the text hands the activation on to it.
    if (!g_doedit) return;
    g_doedit->update_toolbar(true);
    g_doedit->find_dialog_take_keys();
}

void DoeditText::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    // Without the focus all toolbar buttons are disabled, whatever the text holds.
    if (g_doedit) g_doedit->update_toolbar(false);
}

// ---------------------------------------------------------------- the window

OvDoedit::OvDoedit() {
    setObjectName("OvDoedit");
    // Qt deletes the window after an accepted close, through the event loop; code that has just
    // called close() can still use the members until control returns there.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(TITLE);
    // The toolbar must exist before the signals below are connected, because update_toolbar looks
    // up its actions and uses them unchecked. It also reads text_, so the text is created before
    // the connections and before apply_font.
    build_menus();
    build_toolbar();
    statusBar()->setObjectName("DoeditStatus");
    statusBar()->showMessage("Ready");
    text_ = new DoeditText(this);
    setCentralWidget(text_);
    connect(text_, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        update_status();
        update_toolbar(true);
    });
    connect(text_, &QPlainTextEdit::selectionChanged, this, [this] { update_toolbar(true); });
    connect(text_, &QPlainTextEdit::undoAvailable, this, [this] { update_toolbar(text_->hasFocus()); });
    apply_font();
    update_status();
}

OvDoedit::~OvDoedit() {
    // Deleted here while the window's members still exist; left to the base class as a child, the
    // dialog would go after them.
    if (find_dialog_) delete find_dialog_;
    doed_temps_erase();
}

void OvDoedit::keyPressEvent(QKeyEvent* event) {
    // The key reaches the window when the control that had it (the text,
    // the menu bar, a toolbar button) did not take it.
    if (event->key() == Qt::Key_F4 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
        command(MENU_CMD_DOEDIT_CLOSE);
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void OvDoedit::build_menus() {
    for (int m = 0; m < 4; ++m) {
        const MenuDef& def = menu_def(m);
        QMenu* menu = menuBar()->addMenu(def.title);
        for (const Item& it : def.items) {
            if (!it.text) {
                menu->addSeparator();
                continue;
            }
            QAction* a = menu->addAction(it.text);
            a->setData(it.id);
            const int id = it.id;
            connect(a, &QAction::triggered, this, [this, id] { command(id); });
            menu_actions_[id] = a;
        }
        // The items are enabled or disabled just before the menu shows, so nothing has to keep
        // them current while it is closed.
        connect(menu, &QMenu::aboutToShow, this, [this, m] { prepare_menu(m); });
    }
}

void OvDoedit::build_toolbar() {
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName("DoeditToolbar");
    toolbar_->setMovable(false);
    toolbar_->setFixedHeight(TOOLBAR_HEIGHT);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    for (int id : TOOL_IDS) {
        if (!id) {
            toolbar_->addSeparator();
            continue;
        }
        const Tool* t = tool(id);
        QAction* a = toolbar_->addAction(t->label);
        a->setToolTip(t->tip);
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] { command(id); });
        tool_actions_[id] = a;
        // These four depend on a selection, the clipboard or the undo history, so they start
        // disabled; update_toolbar sets their real state later.
        if (id == MENU_CMD_DOEDIT_CUT || id == MENU_CMD_COPY || id == MENU_CMD_PASTE || id == MENU_CMD_DOEDIT_UNDO)
            a->setEnabled(false);
    }
}

QAction* OvDoedit::menu_action(int id) const {
    const auto it = menu_actions_.find(id);
    return it == menu_actions_.end() ? nullptr : it->second;
}

QAction* OvDoedit::tool_action(int id) const {
    const auto it = tool_actions_.find(id);
    return it == tool_actions_.end() ? nullptr : it->second;
}

// Only Edit and Tools have items that change; for File and Search this does nothing. The ids used
// here must be in menu_def, as menu_action returns null for others and the result is not tested.
void OvDoedit::prepare_menu(int menu) {
    const bool selected = text_->textCursor().hasSelection();
    if (menu == 1) {
        menu_action(MENU_CMD_DOEDIT_UNDO)->setEnabled(text_->document()->isUndoAvailable());
        menu_action(MENU_CMD_DOEDIT_CUT)->setEnabled(selected);
        menu_action(MENU_CMD_COPY)->setEnabled(selected);
        menu_action(MENU_CMD_PASTE)->setEnabled(text_->canPaste());
    } else if (menu == 3) {
        const bool owned = input_owned();
        menu_action(MENU_CMD_DO)->setEnabled(!owned);
        menu_action(MENU_CMD_DOEDIT_RUN)->setEnabled(!owned);
        menu_action(MENU_CMD_DOEDIT_DO_SELECTION)->setEnabled(!owned && selected);
        menu_action(MENU_CMD_DOEDIT_DO_TO_BOTTOM)->setEnabled(!owned);
    }
}

void OvDoedit::update_status() {
    const int line = doed_line_of(text_->buffer().text, text_->textCursor().selectionStart()) + 1;
    statusBar()->showMessage(QString("Line number: %1").arg(line));
}

// Each state includes the focus, so false turns the whole toolbar off. The ids listed must be on
// the toolbar, because the loop uses tool_action's result unchecked.
void OvDoedit::update_toolbar(bool focused) {
    const bool selected = text_->textCursor().hasSelection();
    const struct {
        int id;
        bool on;
    } states[] = {
        {MENU_CMD_DOEDIT_NEW, focused},
        {MENU_CMD_OPEN, focused},
        {MENU_CMD_SAVE, focused},
        {MENU_CMD_PRINT, focused},
        {MENU_CMD_DOEDIT_FIND, focused},
        {MENU_CMD_DOEDIT_CUT, focused && selected},
        {MENU_CMD_COPY, focused && selected},
        {MENU_CMD_DOEDIT_UNDO, focused && text_->document()->isUndoAvailable()},
        {MENU_CMD_PASTE, focused && text_->canPaste()},
        {MENU_CMD_DO, focused && !input_owned()},
        {MENU_CMD_DOEDIT_RUN, focused && !input_owned()},
    };
    for (const auto& s : states) tool_action(s.id)->setEnabled(s.on);
}

void OvDoedit::set_title(const std::string& path) {
    path_ = path;
    // Keeps the full path for saving but shows the last part: "/tmp/a.do" gives "a.do - Orvex
    // Do-file editor". A path without a slash is shown whole.
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    setWindowTitle(QString("%1 - %2").arg(QString::fromStdString(name), TITLE));
}

bool OvDoedit::ask_discard(const char* caption, const char* question) {
    // True means the caller may drop the text. An unmodified text is dropped without a question,
    // and an answer other than Yes keeps it.
    if (!text_->document()->isModified()) return true;
    return ui_message(caption, question, PromptIcon::QUESTION, PromptButtons::YES_NO, PromptResult::NO,
                      PromptOwner::DOFILE_EDITOR) == PromptResult::YES;
}

bool OvDoedit::open_file(const std::string& path, int kind) {
    std::u16string text;
    // The file is loaded into a separate string first, so a failed load leaves the text, title,
    // path and kind as they were.
    if (doed_load_file(path, kind, false, 0, &text) != 0) return false;
    text_->setPlainText(qtext(text));
    text_->document()->setModified(false);
    // The tab stops belong to the document's default layout: set again
    // whenever the document is refilled.
    apply_font();
    set_title(path);
    kind_ = kind;
    return true;
}

bool OvDoedit::open_asking(const std::string& path, int kind) {
    // The question comes first; when it is refused the file is not read at all.
    return ask_open_new() && open_file(path, kind);
}

bool OvDoedit::ask_open_new() {
    return ask_discard("Open new file",
                       "You have not saved changes you have made.\r\nAre you sure you want to open a new file?");
}

void OvDoedit::open_dialog(bool insert) {
    // Unsaved changes are asked about before the file dialog. That is why open_file is called
    // below and not open_asking, which would ask again. Inserting discards no document and needs
    // no question.
    if (!insert && !ask_open_new()) return;
    const std::vector<std::string> filters(std::begin(DOED_FILTERS), std::end(DOED_FILTERS));
    int filter = 0;
    const std::string path =
        win_ask_file(false, insert ? "Insert do-file" : "Open do-file", filters, "do", "*.do", &filter);
    if (path.empty()) return;
    const int kind = doed_kind_of_filter(filter);
    if (!insert) {
        open_file(path, kind);
        return;
    }
    DoedBuffer b = text_->buffer();
    // The inserted text replaces the selection, so the selected part does not count as used space:
    // with 1000 bytes in all and 200 of them selected, 800 is passed to the loader.
    const int selected = doed_saved_size(std::u16string_view(b.text).substr(
        static_cast<size_t>(b.sel_start), static_cast<size_t>(b.sel_end - b.sel_start)));
    std::u16string text;
    if (doed_load_file(path, kind, true, doed_saved_size(b.text) - selected, &text) == 0)
        text_->textCursor().insertText(qtext(text));
}

void OvDoedit::new_file() {
    if (!ask_discard("New file",
                     "You have not saved changes you have made.\r\nAre you sure you want to start with a blank file?"))
        return;
    text_->clear();
    apply_font();
    // The bare title is set directly, since set_title with an empty path would leave nothing
    // before the dash.
    setWindowTitle(TITLE);
    path_.clear();
    // The empty path and this kind make the next save ask for a name.
    kind_ = DOED_UNTITLED;
    text_->document()->setModified(false);
}

bool OvDoedit::save() {
    // Without a path, or with a kind other than text and RTF, there is nothing to write back to,
    // so a name is asked for. False covers a cancelled dialog as well as a failed write, and
    // do_range stops on both.
    if (path_.empty() || (kind_ != DOED_TEXT && kind_ != DOED_RTF)) return save_as();
    if (doed_write_file(path_, kind_, text_->buffer().text, g_doedit_font.face, g_doedit_font.size) != 0)
        return false;
    text_->document()->setModified(false);
    return true;
}

bool OvDoedit::save_as() {
    const std::vector<std::string> filters(std::begin(DOED_FILTERS), std::end(DOED_FILTERS));
    int filter = 0;
    const size_t slash = path_.rfind('/');
    // Offers the last part of the current path: "/tmp/a.do" gives "a.do".
    const std::string name = path_.empty() ? "untitled.do" : path_.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string path = win_ask_file(true, "Save do-file", filters, "do", name, &filter, false);
    if (path.empty()) return false;
    const int kind = doed_kind_of_filter(filter);
    // A failed write keeps the title, the kind and the modified flag.
    if (doed_write_file(path, kind, text_->buffer().text, g_doedit_font.face, g_doedit_font.size) != 0) return false;
    set_title(path);
    kind_ = kind;
    text_->document()->setModified(false);
    return true;
}

void OvDoedit::print_on(QPrinter* printer, bool selection) {
    const size_t slash = path_.rfind('/');
    printer->setDocName(path_.empty() ? QString("(untitled.do)")
                                      : QString::fromStdString(path_.substr(slash == std::string::npos ? 0 : slash + 1)));
    // The device is the printable area; the page's own margins are laid
    // out below, with nothing added around them.
    printer->setFullPage(false);
    printer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    QPainter painter;
    // When the printer cannot be started nothing is drawn and no message is shown from here.
    if (!painter.begin(printer)) return;
    paint_pages(&painter, selection, [printer] { return printer->newPage(); });
    painter.end();
}

// Returns the number of pages finished, which is less than the total when next_page fails. The
// callback runs between pages and not before the first, so the painter must already stand on an
// empty page.
int OvDoedit::paint_pages(QPainter* painter, bool selection, const std::function<bool()>& next_page) {
    QPaintDevice* device = painter->device();
    const int dpi_x = device->logicalDpiX();
    const int dpi_y = device->logicalDpiY();
    // The page is the device's size in whole inches, with half an inch of
    // margin on every side.
    const QRect body(dpi_x / 2, dpi_y / 2, device->width() / dpi_x * dpi_x - dpi_x,
                     device->height() / dpi_y * dpi_y - dpi_y);
    // At 600 dots per inch an A4 page of 4960 by 7016 dots counts as 8 by 11 inches, and the body
    // is 4200 by 6000 at (300, 300). A device under two inches either way leaves no body.
    if (body.width() < 1 || body.height() < 1) return 0;
    // A separate document is laid out with the device's metrics, so the text on the screen keeps
    // its own layout, cursor and undo history.
    QTextDocument doc;
    doc.documentLayout()->setPaintDevice(device);
    doc.setDocumentMargin(0);
    doc.setDefaultFont(text_->font());
    // The tab stops were measured on the screen.
    const qreal scale = static_cast<qreal>(dpi_x) / text_->logicalDpiX();
    QTextOption option = text_->document()->defaultTextOption();
    QList<QTextOption::Tab> tabs = option.tabs();
    for (QTextOption::Tab& t : tabs) t.position *= scale;
    option.setTabs(tabs);
    option.setTabStopDistance(option.tabStopDistance() * scale);
    doc.setDefaultTextOption(option);
    doc.setPageSize(body.size());
    // Qt separates the lines of selectedText with paragraph separators, which plain_lines turns
    // into line ends.
    doc.setPlainText(selection ? plain_lines(text_->textCursor().selectedText()) : text_->toPlainText());
    // Each page continues where the last ended; a line never straddles two.
    const int pages = doc.pageCount();
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !next_page()) return page;
        painter->save();
        // Moves the page's part of the long document up into the body. With a top of 300 and a
        // height of 6000, page index 1 shifts by -5700, so its first row, 6000, lands at 300.
        painter->translate(body.left(), body.top() - page * body.height());
        doc.drawContents(painter, QRectF(0, page * body.height(), body.width(), body.height()));
        painter->restore();
    }
    return pages;
}

void OvDoedit::print() {
    QPrinter printer(QPrinter::HighResolution);
    // The dialog is told whether a selection exists, and the range chosen there decides between
    // the selection and the whole text.
    if (!win_print_dialog(&printer, this, text_->textCursor().hasSelection())) return;
    print_on(&printer, printer.printRange() == QPrinter::Selection);
}

void OvDoedit::do_range(bool run, int range) {
    // Tested again here because keys and doed_entry_command do not pass through the menu items
    // that prepare_menu disables.
    if (input_owned()) return;
    // With auto-save on, a save that fails or is cancelled stops the run, so the commands do not
    // run ahead of the file.
    if (g_doed_prefs.autosave && !save()) return;
    // The plan is made from a snapshot taken after the save. A plan that beeps runs nothing and
    // leaves the selection alone.
    const DoedDoPlan plan = doed_do_plan(text_->buffer(), range);
    if (plan.beep) {
        doed_beep();
        return;
    }
    if (plan.selection.selection_set) text_->apply(plan.selection);
    doed_do_type(plan.text, run);
}

void OvDoedit::run_search() {
    // The message boxes below let other events in, and a second search started from there would
    // change search_ under the first. It gets a beep instead; the flag is cleared after the last
    // box.
    static bool busy = false;
    if (busy) {
        doed_beep();
        return;
    }
    busy = true;
    const bool all = search_.action == DoedAction::REPLACE_ALL;
    if (all) QApplication::setOverrideCursor(Qt::WaitCursor);
    const DoedSearchResult r = doed_search_run(&search_, text_->buffer());
    // The match or the replacements are put into the text before a message appears, and the wait
    // cursor is taken back before it too.
    text_->apply(r.edit);
    if (all) QApplication::restoreOverrideCursor();
    if (r.limit) limit_box();
    if (!r.message.empty())
        box(r.changes_made ? WIN_BOX_INFO : WIN_BOX_STOP, r.message.c_str());
    busy = false;
}

bool OvDoedit::find_dialog_take_keys() {
    if (!find_dialog_) return false;
    find_dialog_->raise();
    find_dialog_->activateWindow();
    return true;
}

void OvDoedit::find_open(bool replace) {
    // Find and Replace share one dialog pointer: while either is open, a request for the other
    // just brings the open one forward.
    if (find_dialog_take_keys()) return;
    // Has to come before the fields are made, as they take their first contents from search_.
    doed_search_begin(&search_, text_->buffer());
    auto* d = new QDialog(this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setObjectName(replace ? "Replace" : "Find");
    d->setWindowTitle(replace ? "Replace" : "Find");
    auto* grid = new QGridLayout(d);
    auto* what = new QLineEdit(qtext(search_.find), d);
    what->setObjectName("findwhat");
    grid->addWidget(new QLabel("Fi&nd what:", d), 0, 0);
    grid->addWidget(what, 0, 1);
    QLineEdit* with = nullptr;
    if (replace) {
        with = new QLineEdit(qtext(search_.replace), d);
        with->setObjectName("replacewith");
        grid->addWidget(new QLabel("Re&place with:", d), 1, 0);
        grid->addWidget(with, 1, 1);
    }
    auto* word = new QCheckBox("Match &whole word only", d);
    word->setObjectName("wholeword");
    word->setChecked(search_.whole_word);
    auto* match_case = new QCheckBox("Match &case", d);
    match_case->setObjectName("matchcase");
    match_case->setChecked(search_.match_case);
    grid->addWidget(word, 2, 0, 1, 2);
    grid->addWidget(match_case, 3, 0, 1, 2);
    QRadioButton* up = nullptr;
    if (!replace) {
        up = new QRadioButton("&Up", d);
        up->setObjectName("up");
        auto* down = new QRadioButton("&Down", d);
        down->setObjectName("down");
        (search_.down ? down : up)->setChecked(true);
        auto* dir = new QHBoxLayout;
        dir->addWidget(up);
        dir->addWidget(down);
        grid->addLayout(dir, 4, 0, 1, 2);
    }
    auto* buttons = new QVBoxLayout;
    grid->addLayout(buttons, 0, 2, 5, 1);
    // Makes a button that copies the fields into search_ and then runs the search. The click
    // handler copies the widget pointers because it runs after find_open has returned. In the Find
    // dialog, with is null, so the last replacement text is kept.
    auto button = [&](const char* label, const char* name, DoedAction action) {
        auto* b = new QPushButton(label, d);
        b->setObjectName(name);
        // Otherwise a button with the focus would become the default and take Enter from Find
        // Next.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [=, this] {
            search_.find = what->text().toStdU16String();
            if (with) search_.replace = with->text().toStdU16String();
            search_.whole_word = word->isChecked();
            search_.match_case = match_case->isChecked();
            // Replace searches downward.
            search_.down = !up || !up->isChecked();
            search_.action = action;
            run_search();
        });
        return b;
    };
    button("&Find Next", "findnext", DoedAction::FIND_NEXT)->setDefault(true);
    if (replace) {
        button("&Replace", "replace", DoedAction::REPLACE);
        button("Replace &All", "replaceall", DoedAction::REPLACE_ALL);
    }
    auto* cancel = new QPushButton("Cancel", d);
    cancel->setObjectName("cancel");
    buttons->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, d, &QDialog::close);
    // Closed by Cancel, Esc or its close button, the dialog is forgotten and
    // goes, and the keys go back to the editor's text (a display without a
    // window manager gives them to no window by itself).
    connect(d, &QDialog::finished, this, [this, d] {
        // Cleared before the text gets the focus: focusInEvent calls find_dialog_take_keys, which
        // would raise the closing dialog again. The comparison keeps a newer dialog from being
        // forgotten.
        if (find_dialog_ == d) find_dialog_ = nullptr;
        d->deleteLater();
        if (!isVisible()) return;
        raise();
        activateWindow();
        text_->setFocus();
    });
    find_dialog_ = d;
    // The dialog opens with the keys in its search field, the text there
    // selected, so that typing replaces it.
    what->selectAll();
    what->setFocus();
    d->show();
    find_dialog_take_keys();
}

void OvDoedit::find_next() {
    // F3 before a search has been set up has nothing to repeat.
    if (!search_.set_up) {
        doed_beep();
        return;
    }
    run_search();
}

void OvDoedit::goto_line() {
    QDialog d(this);
    d.setObjectName("GOTOLINE");
    d.setWindowTitle("Go to Line");
    auto* grid = new QGridLayout(&d);
    auto* field = new QLineEdit(&d);
    field->setObjectName("line");
    // Five digits at most, so the largest number that can be typed is 99999.
    field->setMaxLength(5);
    grid->addWidget(new QLabel("Line:", &d), 0, 0);
    grid->addWidget(field, 0, 1);
    auto* ok = new QPushButton("OK", &d);
    ok->setObjectName("ok");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", &d);
    cancel->setObjectName("cancel");
    grid->addWidget(ok, 1, 0);
    grid->addWidget(cancel, 1, 1);
    connect(ok, &QPushButton::clicked, &d, [&d, field] {
        int line = 0;
        // The line number is the dialog's result: typing 12 makes exec() return 12. Text that does
        // not parse beeps and leaves the dialog open.
        if (doed_goto_parse(field->text().toStdString(), &line)) d.done(line);
        else doed_beep();
    });
    connect(cancel, &QPushButton::clicked, &d, [&d] { d.done(0); });
    const int line = d.exec();
    // Cancel and Esc both give 0, and the caret stays where it was.
    if (line <= 0) return;
    QTextCursor c = text_->textCursor();
    c.setPosition(doed_goto_position(text_->buffer().text, line));
    text_->setTextCursor(c);
    text_->ensureCursorVisible();
    update_status();
    text_->setFocus();
}

void OvDoedit::apply_font() {
    DoeditFont& rec = g_doedit_font;
    // Remembered here and put back at the end, so a change of font or tab stops does not count as
    // an edit that needs saving.
    const bool modified = text_->document()->isModified();
    // Values below 1 are corrected in the record itself, so the Preferences dialog and the file
    // writers also see 10 and 6.
    if (rec.size < 1) rec.size = 10;
    if (rec.tabs < 1) rec.tabs = 6;
    rec.height_twips = rec.size * TWIPS_PER_POINT;
    rec.mask |= MASK_SIZE;
    QFont f(family_of(rec.face));
    f.setPointSize(rec.size);
    f.setBold(rec.effects & EFFECT_BOLD);
    f.setStyleHint(QFont::TypeWriter);
    text_->setFont(f);
    // Ten stops at k tab widths of blanks, the rest at the same spacing.
    const int blank = QFontMetrics(f).horizontalAdvance(' ');
    const int dpi = text_->logicalDpiX();
    QTextOption option = text_->document()->defaultTextOption();
    QList<QTextOption::Tab> tabs;
    // Converts each stop from twips to pixels: at 96 dots per inch, 720 twips are 720 * 96 / 1440
    // = 48 pixels.
    for (int twips : doed_tab_stops(rec.tabs, blank, dpi))
        tabs.append(QTextOption::Tab(static_cast<qreal>(twips) * dpi / TWIPS_PER_INCH, QTextOption::LeftTab));
    option.setTabs(tabs);
    // Used past the listed stops: 6 blanks of 8 pixels give a stop every 48.
    option.setTabStopDistance(static_cast<qreal>(rec.tabs) * blank);
    text_->document()->setDefaultTextOption(option);
    text_->document()->setModified(modified);
}

// Offers only families that are both of fixed pitch and scalable, so columns line up and each size
// can be drawn.
QStringList doed_fixed_faces() {
    QStringList faces;
    for (const QString& family : QFontDatabase::families())
        if (QFontDatabase::isFixedPitch(family) && QFontDatabase::isSmoothlyScalable(family)) faces << family;
    faces.sort();
    return faces;
}

void OvDoedit::preferences() {
    // Taken before the dialog can change a setting, since the check boxes and Apply write to the
    // globals at once.
    const DoedPrefsSaved saved = doed_prefs_remember();
    QDialog d(this);
    d.setObjectName("DOEDPREF");
    d.setWindowTitle("Do-editor Preferences");
    auto* grid = new QGridLayout(&d);
    auto* faces = new QComboBox(&d);
    faces->setObjectName("font");
    faces->addItems(doed_fixed_faces());
    // Looks for the family Qt really uses, which may differ from the one asked for. If it is not
    // in the list the index is -1 and the box shows nothing.
    faces->setCurrentIndex(faces->findText(QFontInfo(text_->font()).family()));
    grid->addWidget(new QLabel("Font:", &d), 0, 0);
    grid->addWidget(faces, 0, 1, 1, 2);
    auto* size = new QLineEdit(QString::number(g_doedit_font.size), &d);
    size->setObjectName("size");
    grid->addWidget(size, 1, 0);
    grid->addWidget(new QLabel("Size", &d), 1, 1);
    auto* tabs = new QLineEdit(QString::number(g_doedit_font.tabs), &d);
    tabs->setObjectName("tabs");
    grid->addWidget(tabs, 2, 0);
    grid->addWidget(new QLabel("Spaces per tab", &d), 2, 1);
    auto* indent = new QCheckBox("Auto-&indent", &d);
    indent->setObjectName("autoindent");
    indent->setChecked(g_doed_prefs.autoindent);
    auto* autosave = new QCheckBox("Auto-&save on Do/Run", &d);
    autosave->setObjectName("autosave");
    autosave->setChecked(g_doed_prefs.autosave);
    grid->addWidget(indent, 3, 0, 1, 3);
    grid->addWidget(autosave, 4, 0, 1, 3);
    // The check boxes take effect at once.
    connect(indent, &QCheckBox::toggled, &d, [](bool on) { g_doed_prefs.autoindent = on; });
    connect(autosave, &QCheckBox::toggled, &d, [](bool on) { g_doed_prefs.autosave = on; });
    auto* ok = new QPushButton("&OK", &d);
    ok->setObjectName("ok");
    ok->setDefault(true);
    auto* cancel = new QPushButton("&Cancel", &d);
    cancel->setObjectName("cancel");
    auto* apply = new QPushButton("&Apply", &d);
    apply->setObjectName("apply");
    grid->addWidget(ok, 5, 0);
    grid->addWidget(cancel, 5, 1);
    grid->addWidget(apply, 5, 2);
    auto take = [this, faces, size, tabs] {
        g_doedit_font.size = doed_pref_value(size->text().toStdString(), g_doedit_font.size);
        g_doedit_font.tabs = doed_pref_value(tabs->text().toStdString(), g_doedit_font.tabs);
        // An empty choice keeps the old face. A name too long for the record is cut to fit and
        // still ends in a null.
        if (!faces->currentText().isEmpty())
            std::snprintf(g_doedit_font.face, sizeof g_doedit_font.face, "%s", faces->currentText().toUtf8().constData());
        apply_font();
        text_->setFocus();
    };
    connect(apply, &QPushButton::clicked, &d, take);
    connect(ok, &QPushButton::clicked, &d, [&d, take] {
        take();
        d.accept();
    });
    connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    // Cancel and Esc also undo what Apply already did, so the font is applied again from the
    // restored record.
    if (d.exec() != QDialog::Accepted) {
        doed_prefs_restore(saved);
        apply_font();
    }
}

// The common entry for menu items, toolbar buttons, the key hook and doed_entry_command. Ids it
// does not know are ignored.
void OvDoedit::command(int id) {
    switch (id) {
    case MENU_CMD_DOEDIT_CLOSE: close(); break;
    case MENU_CMD_DO: do_range(false, DOED_RANGE_ALL); break;
    case MENU_CMD_DOEDIT_RUN: do_range(true, DOED_RANGE_ALL); break;
    case MENU_CMD_DOEDIT_DO_SELECTION: do_range(false, DOED_RANGE_SELECTION); break;
    case MENU_CMD_DOEDIT_DO_TO_BOTTOM: do_range(false, DOED_RANGE_BOTTOM); break;
    case MENU_CMD_COPY: text_->copy(); break;
    case MENU_CMD_PASTE: text_->paste(); break;
    case MENU_CMD_DOEDIT_UNDO: text_->undo(); break;
    case MENU_CMD_DOEDIT_CUT: text_->cut(); break;
    // Removes the selection without touching the clipboard, unlike Cut.
    case MENU_CMD_DOEDIT_CLEAR: text_->textCursor().removeSelectedText(); break;
    case MENU_CMD_DOEDIT_SELECT_ALL: text_->selectAll(); break;
    case MENU_CMD_PRINT: print(); break;
    case MENU_CMD_OPEN: open_dialog(false); break;
    case MENU_CMD_DOEDIT_INSERT_FILE: open_dialog(true); break;
    case MENU_CMD_SAVE_AS: save_as(); break;
    case MENU_CMD_SAVE: save(); break;
    case MENU_CMD_DOEDIT_NEW: new_file(); break;
    // The pattern of the commands below: the function gets a snapshot, and the document changes
    // only when apply carries out the result.
    case MENU_CMD_DOEDIT_SELECT_LINE: text_->apply(doed_line_op(text_->buffer(), DOED_LINE_SELECT)); break;
    case MENU_CMD_DOEDIT_DELETE_LINE: text_->apply(doed_line_op(text_->buffer(), DOED_LINE_DELETE)); break;
    // Moving lines and dragging characters have no menu item or toolbar button; these commands
    // arrive by id alone.
    case MENU_CMD_DOEDIT_LINE_DOWN: text_->apply(doed_line_op(text_->buffer(), DOED_LINE_DOWN)); break;
    case MENU_CMD_DOEDIT_LINE_UP: text_->apply(doed_line_op(text_->buffer(), DOED_LINE_UP)); break;
    case MENU_CMD_DOEDIT_SHIFT_RIGHT: text_->apply(doed_shift_lines(text_->buffer(), true)); break;
    case MENU_CMD_DOEDIT_SHIFT_LEFT: text_->apply(doed_shift_lines(text_->buffer(), false)); break;
    case MENU_CMD_DOEDIT_CHANGE_CASE: text_->apply(doed_change_case(text_->buffer())); break;
    case MENU_CMD_DOEDIT_DRAG_CHAR_RIGHT: text_->apply(doed_drag_char(text_->buffer(), true)); break;
    case MENU_CMD_DOEDIT_DRAG_CHAR_LEFT: text_->apply(doed_drag_char(text_->buffer(), false)); break;
    case MENU_CMD_DOEDIT_MATCH: text_->apply(doed_match(text_->buffer())); break;
    case MENU_CMD_DOEDIT_BALANCE: text_->apply(doed_balance(text_->buffer())); break;
    case MENU_CMD_DOEDIT_FIND: find_open(false); break;
    case MENU_CMD_DOEDIT_REPLACE: find_open(true); break;
    case MENU_CMD_DOEDIT_FIND_NEXT: find_next(); break;
    case MENU_CMD_DOEDIT_GOTO_LINE: goto_line(); break;
    case MENU_CMD_DOEDIT_PREFS: preferences(); break;
    default: break;
    }
    // Still valid after Close, because the window is deleted later by the event loop.
    update_toolbar(text_->hasFocus());
}

void OvDoedit::closeEvent(QCloseEvent* event) {
    if (text_->document()->isModified()) {
        // Cancel, or Yes followed by a save that was cancelled or failed, keeps the window open.
        // No goes on and drops the changes.
        const PromptResult r = ui_message(
            "Save changes",
            "You have not saved changes you\r\nhave made in the do-file editor.\r\nSave changes before exiting?",
            PromptIcon::QUESTION, PromptButtons::YES_NO_CANCEL, PromptResult::YES, PromptOwner::DOFILE_EDITOR);
        // Yes always asks for a name: the text may be meant for a new file.
        if (r == PromptResult::CANCEL || (r == PromptResult::YES && !save_as())) {
            event->ignore();
            return;
        }
    }
    if (find_dialog_) delete find_dialog_;
    search_ = DoedSearch{};
    if (!isMinimized()) {
        // Stores the last place first and then writes the same place back with the shown flag at
        // 0, so the next editor opens there. A minimised window's place is not stored.
        store_slot();
        LayoutSlot s = win_layout_get(SLOT_DOEDIT);
        win_layout_set(SLOT_DOEDIT, 0, s.x, s.y, s.width, s.height);
    }
    doed_temps_erase();
    event->accept();
}

void OvDoedit::store_slot() {
    // Skips the move and resize events that come before the window is shown, which would otherwise
    // overwrite the stored slot.
    if (isMinimized() || !isVisible()) return;
    win_layout_set(SLOT_DOEDIT, 1, x(), y(), width(), height());
}

void OvDoedit::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    store_slot();
}

void OvDoedit::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    store_slot();
}

// ---------------------------------------------------------------- entries

void doed_follow_layout() {
    if (!g_doedit) return;
    // A copy is needed: the move below triggers moveEvent, and store_slot then writes the old size
    // into the slot. The resize still uses the size read here.
    const LayoutSlot s = win_layout_get(SLOT_DOEDIT);
    g_doedit->move(s.x, s.y);
    if (s.width > 0 && s.height > 0) g_doedit->resize(s.width, s.height);
}

// True when there is no editor or it agreed to close; false when the user chose to keep it open.
bool doed_close() { return !g_doedit || g_doedit->close(); }

void doed_raise() {
    if (!g_doedit) return;
    if (g_doedit->isMinimized()) g_doedit->showNormal();
    g_doedit->raise();
    g_doedit->text()->setFocus();
    // The editor's keys go to its Find or Replace dialog while one is open,
    // and that dialog stands in front of it.
    if (!g_doedit->find_dialog_take_keys()) g_doedit->activateWindow();
}

void doed_open(const char* file, int raise) {
    const LayoutSlot s = win_layout_get(SLOT_DOEDIT);
    // An open editor moves to its slot; otherwise one is created if the slot says shown or the
    // caller wants it raised. With neither, the function returns and the file is not opened.
    if (g_doedit) {
        doed_follow_layout();
    } else if (s.shown || raise) {
        g_doedit = new OvDoedit;
        g_doedit->setGeometry(s.x, s.y, s.width > 0 ? s.width : DEFAULT_WIDTH, s.height > 0 ? s.height : DEFAULT_HEIGHT);
        g_doedit->show();
        // The hooks stay installed after the window is gone, so both test g_doedit at each call.
        // They capture nothing, which lets them become plain function pointers.
        g_doedit_accel.has_focus = [] { return g_doedit && g_doedit->text()->hasFocus(); };
        g_doedit_accel.command = [](int id) {
            if (g_doedit) g_doedit->command(id);
        };
        g_frame_hooks.doedit_close = doed_close;
    } else {
        return;
    }
    if (raise) doed_raise();
    if (file && *file) g_doedit->open_asking(file, DOED_TEXT);
}

// ---------------------------------------------------------------- the entry without toolkit headers

void doed_entry_open() { doed_open("", 1); }

void doed_entry_set_text(const std::u16string& text, int sel_start, int sel_end) {
    if (!g_doedit) return;
    DoeditText* t = g_doedit->text();
    t->setPlainText(qtext(text));
    // The positions are UTF-16 offsets into the new text; the caret ends at sel_end.
    QTextCursor c = t->textCursor();
    c.setPosition(sel_start);
    c.setPosition(sel_end, QTextCursor::KeepAnchor);
    t->setTextCursor(c);
}

std::u16string doed_entry_text() { return g_doedit ? g_doedit->text()->buffer().text : std::u16string(); }

void doed_entry_command(int id) {
    if (g_doedit) g_doedit->command(id);
}

void doed_entry_replace_all(const std::u16string& find, const std::u16string& replace) {
    if (!g_doedit) return;
    DoedSearch& s = g_doedit->search();
    // Has to come before the assignments, which replace what it prepared. The whole-word and case
    // settings are left as they stand, and a message box may follow from run_search.
    doed_search_begin(&s, g_doedit->text()->buffer());
    s.find = find;
    s.replace = replace;
    s.action = DoedAction::REPLACE_ALL;
    g_doedit->run_search();
}

void doed_entry_key(char16_t c) {
    if (!g_doedit) return;
    const QString text{QChar(c)};
    // Key code 0 matches no accelerator, so the character passes the dispatcher and meets the same
    // size test in keyPressEvent as a typed one.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(g_doedit->text(), &press);
}

void doed_entry_close() {
    if (!g_doedit) return;
    // With the flag cleared, closeEvent finds nothing to ask about, and unsaved text is dropped.
    g_doedit->text()->document()->setModified(false);
    g_doedit->close();
    // close() would leave the deletion to the event loop; this does it at once, and g_doedit is
    // null on return.
    delete g_doedit.data();
}
