// The do-file editor's window: menus, toolbar and status, files and their limit, saving and closing (and the frame active again once it closes), Do and Run, auto-indent, font and preferences, printing, Find/Replace and Go to Line.

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/tempfiles.h"
#include "tests/unit/test_support.h"
#include "ui/common/doedit_files.h"
#include "ui/common/doedit_prefs.h"
#include "ui/common/menu_ids.h"
#include "ui/common/frame_rules.h"
#include "ui/common/layout.h"
#include "ui/common/pump.h"
#include "ui/common/type_ahead_ring.h"
#include "engine/front_end.h"
#include "ui/window/dispatch.h"
#include "ui/window/doedit_entry.h"
#include "ui/window/doedit_window.h"
#include "ui/window/frame.h"
#include "ui/window/qt_prompter.h"
#include "ui/window/tests/harness.h"
#include "ui/window/text_windows.h"

namespace {

// The temporary do-files need the process's temporary instance, taken once
// and given back at the end.
class TempInstance : public testing::Environment {
public:
    void SetUp() override { file_temp_init(); }
    void TearDown() override { file_temp_erase_marker(); }
};
const testing::Environment* const g_temp_env = testing::AddGlobalTestEnvironment(new TempInstance);

// The tests of a display with no window manager run on the xcb platform
// only: why one cannot run here, or empty.
std::string not_bare_x() {
    if (QGuiApplication::platformName() == "xcb") return std::string();
    return "needs the xcb platform with no window manager: the " + QGuiApplication::platformName().toStdString() +
           " platform activates every new window by itself";
}
// The X server answers in its own time: each wait is for the state it looks
// for, bounded only to end a failing run.
constexpr int WAIT_MS = 20000;

class DoeditWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        dir_ = make_temp_dir("doeditw");
        g_doed_prefs = DoedPrefs{};
        g_doedit_font = win_doedit_font_default();
        win_layout_defaults();
        doed_open("", 1);
        ASSERT_TRUE(g_doedit);
        ed_ = g_doedit;
    }
    void TearDown() override {
        if (g_doedit) {
            g_doedit->text()->document()->setModified(false);
            g_doedit->close();
            delete g_doedit.data();
        }
        g_input_owner = INPUT_NONE;
        remove_tree(dir_);
        WindowTest::TearDown();
    }
    static std::string typed() {
        std::string s;
        for (int c; (c = win_ring_take()) >= 0;) s += static_cast<char>(c);
        return s;
    }
    void set_text(const QString& text, int start, int end) {
        ed_->text()->setPlainText(text);
        QTextCursor c = ed_->text()->textCursor();
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        ed_->text()->setTextCursor(c);
    }
    std::string text() const { return ed_->text()->toPlainText().toStdString(); }
    // The file a typed do or run line names.
    static std::string named_file(const std::string& line) {
        const size_t a = line.find('"');
        const size_t b = line.find('"', a + 1);
        return line.substr(a + 1, b - a - 1);
    }
    void answer_save(const std::string& path, int filter = 0) {
        PromptAnswer a;
        a.result = PromptResult::OK;
        a.path = path;
        a.filter_index = filter;
        prompter().answer(a);
    }
    std::string dir_;
    OvDoedit* ed_ = nullptr;
};

TEST_F(DoeditWindowTest, MenusToolbarAndStatus) {
    EXPECT_EQ(ed_->windowTitle().toStdString(), "Orvex Do-file editor");
    EXPECT_EQ(ed_->objectName().toStdString(), "OvDoedit");
    QStringList titles;
    for (QAction* a : ed_->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles.join(",").toStdString(), "&File,&Edit,&Search,&Tools");
    const struct {
        int id;
        const char* text;
    } items[] = {{27, "&New\tCtrl+N"}, {91, "&Insert File..."}, {96, "Select Line\tCtrl+Shift+Y"},
                 {106, "Pre&ferences..."}, {107, "Match\tCtrl+5"}, {109, "Do to &Bottom"}};
    for (const auto& it : items) {
        ASSERT_NE(ed_->menu_action(it.id), nullptr) << it.id;
        EXPECT_EQ(ed_->menu_action(it.id)->text().toStdString(), it.text);
    }
    const QList<QAction*> tools = ed_->toolbar()->actions();
    ASSERT_EQ(tools.size(), 18);
    std::string shape;
    for (QAction* a : tools) shape += a->isSeparator() ? "|" : std::to_string(a->data().toInt()) + " ";
    EXPECT_EQ(shape, "|27 20 46 |10 |28 |26 6 7 25 |2 |29 |");
    EXPECT_EQ(ed_->tool_action(2)->toolTip().toStdString(), "Do current file");
    EXPECT_EQ(ed_->tool_action(29)->toolTip().toStdString(), "Run current file");
    for (int id : {26, 6, 7, 25}) EXPECT_FALSE(ed_->tool_action(id)->isEnabled()) << id;
    EXPECT_EQ(ed_->statusBar()->currentMessage().toStdString(), "Line number: 1");
    set_text("a\nb\nc", 4, 4);
    EXPECT_EQ(ed_->statusBar()->currentMessage().toStdString(), "Line number: 3");
    // Without the focus every button is grey.
    ed_->update_toolbar(false);
    for (QAction* a : tools) EXPECT_TRUE(a->isSeparator() || !a->isEnabled());
}

TEST_F(DoeditWindowTest, OpeningKeepsTheLimit) {
    const std::string path = dir_ + "/small.do";
    write_file(path, "use auto\r\nlist\r\n");
    ed_->text()->setPlainText("old");
    ed_->text()->document()->setModified(false);
    ASSERT_TRUE(ed_->open_file(path, DOED_TEXT));
    EXPECT_EQ(text(), "use auto\nlist\n");
    EXPECT_EQ(ed_->windowTitle().toStdString(), "small.do - Orvex Do-file editor");
    EXPECT_FALSE(ed_->text()->document()->isModified());

    const std::string big = dir_ + "/big.do";
    write_file(big, std::string(DOED_TEXT_LIMIT + 1, 'x'));
    prompter().clear();
    EXPECT_FALSE(ed_->open_file(big, DOED_TEXT));
    EXPECT_EQ(text(), "use auto\nlist\n");
    ASSERT_EQ(prompter().log().size(), 1u);
    EXPECT_NE(prompter().log()[0].find("because it is larger than 32000 bytes"), std::string::npos);

    // doedit on a file while the text is modified asks first; No keeps it.
    ed_->text()->insertPlainText("x");
    prompter().clear();
    prompter().answer(PromptResult::NO);
    doed_open(path.c_str(), 1);
    ASSERT_EQ(prompter().log().size(), 1u);
    EXPECT_EQ(prompter().log()[0],
              "Open new file: You have not saved changes you have made.\r\nAre you sure you want to open a new file?");
    EXPECT_TRUE(ed_->text()->document()->isModified());
}

TEST_F(DoeditWindowTest, TypingAndPastingStopAtTheLimit) {
    const QString full(DOED_TEXT_LIMIT, 'x');
    set_text(full, DOED_TEXT_LIMIT, DOED_TEXT_LIMIT);
    prompter().clear();
    QTest::keyClick(ed_->text(), Qt::Key_A);
    EXPECT_EQ(ed_->text()->toPlainText().size(), DOED_TEXT_LIMIT);
    ASSERT_EQ(prompter().log().size(), 1u);
    EXPECT_EQ(prompter().log()[0],
              "Orvex: You have reached the maximum number of characters\r\nthat the Do-file Editor can hold "
              "(32000).  No more\r\ntext may be inserted.");
    QApplication::clipboard()->setText("yy");
    ed_->command(7);
    EXPECT_EQ(ed_->text()->toPlainText().size(), DOED_TEXT_LIMIT);
    EXPECT_EQ(prompter().log().size(), 2u);
    // Pasting over a selection of the same size fits.
    set_text(full, 0, 2);
    ed_->command(7);
    EXPECT_EQ(ed_->text()->toPlainText().left(3).toStdString(), "yyx");
}

TEST_F(DoeditWindowTest, SavingAndClosing) {
    const std::string path = dir_ + "/a.do";
    set_text("list", 0, 0);
    answer_save(path);
    ASSERT_TRUE(ed_->save());   // untitled: Save As
    EXPECT_EQ(read_file(path), "list\r\n");
    EXPECT_EQ(ed_->windowTitle().toStdString(), "a.do - Orvex Do-file editor");
    EXPECT_EQ(ed_->kind(), DOED_TEXT);

    // A failed Save As keeps the title, the kind and the modified flag.
    ed_->text()->insertPlainText("x");
    const std::string rtf = dir_ + "/b.rtf";
    write_file(rtf, "old");
    chmod(rtf.c_str(), 0444);
    answer_save(rtf, DOED_RTF_FILTER);
    EXPECT_FALSE(ed_->save_as());
    EXPECT_EQ(read_file(rtf), "old");
    EXPECT_EQ(ed_->windowTitle().toStdString(), "a.do - Orvex Do-file editor");
    EXPECT_EQ(ed_->kind(), DOED_TEXT);
    EXPECT_TRUE(ed_->text()->document()->isModified());

    // Closing: Cancel keeps the window; Yes asks for a name even though the
    // file has one, and a cancelled dialog keeps it open; No closes.
    prompter().clear();
    prompter().answer(PromptResult::CANCEL);
    EXPECT_FALSE(ed_->close());
    prompter().answer(PromptResult::YES);
    prompter().answer(PromptResult::CANCEL);
    EXPECT_FALSE(ed_->close());
    ASSERT_EQ(prompter().log().size(), 3u);
    EXPECT_EQ(prompter().log()[0],
              "Save changes: You have not saved changes you\r\nhave made in the do-file editor.\r\nSave changes before exiting?");
    EXPECT_EQ(prompter().log()[2], "save Save do-file");
    // The frame's exit waits for the editor.
    prompter().answer(PromptResult::CANCEL);
    EXPECT_FALSE(g_frame_hooks.doedit_close());
    prompter().answer(PromptResult::NO);
    EXPECT_TRUE(g_frame_hooks.doedit_close());
    EXPECT_EQ(win_layout_get(SLOT_DOEDIT).shown, 0);
}

// Alt+F4 is File > Close, as the menu shows, also where no window manager
// takes the key, from any control of the window (the text, the menu bar,
// the toolbar): unsaved text is asked about first.
TEST_F(DoeditWindowTest, AltF4ClosesAsTheMenuSays) {
    ASSERT_NE(ed_->menu_action(MENU_CMD_DOEDIT_CLOSE), nullptr);
    EXPECT_EQ(ed_->menu_action(MENU_CMD_DOEDIT_CLOSE)->text().toStdString(), "&Close\tAlt+F4");
    ed_->text()->insertPlainText("list");
    const std::vector<QWidget*> controls = {ed_->text(), ed_->menuBar(), ed_->toolbar()};
    for (QWidget* control : controls) {
        // Cancel keeps the editor.
        prompter().answer(PromptResult::CANCEL);
        QTest::keyClick(control, Qt::Key_F4, Qt::AltModifier);
        ASSERT_TRUE(g_doedit) << control->metaObject()->className();
    }
    EXPECT_EQ(prompter().log().size(), controls.size());
    prompter().answer(PromptResult::NO);
    QTest::keyClick(ed_->text(), Qt::Key_F4, Qt::AltModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(g_doedit);
    ed_ = nullptr;
}

// Closed while it is the active window, on a display with no window
// manager (which activates nothing when a window goes), by File > Close or
// Alt+F4: the frame is the active window again, with the keyboard in the
// Command window, so the next command typed is not lost. Only the xcb
// platform shows this: the offscreen one activates the next window by
// itself. ui/window/tests/xvfb_smoke.sh runs it under Xvfb.
TEST_F(DoeditWindowTest, ClosedItLeavesTheFrameActiveWithoutAWindowManager) {
    if (const std::string why = not_bare_x(); !why.empty()) GTEST_SKIP() << why;
    frame()->resize(900, 700);
    win_text_windows_create();
    frame()->show();
    ASSERT_TRUE(g_command_line);
    const struct {
        const char* route;
        std::function<void(OvDoedit*)> close;
    } routes[] = {
        {"File > Close", [](OvDoedit* ed) { ed->menu_action(MENU_CMD_DOEDIT_CLOSE)->trigger(); }},
        {"Alt+F4", [](OvDoedit* ed) { QTest::keyClick(ed->text(), Qt::Key_F4, Qt::AltModifier); }},
    };
    for (const auto& r : routes) {
        if (!g_doedit) doed_open("", 1);
        ed_ = g_doedit;
        ASSERT_TRUE(ed_) << r.route;
        // The frame active with the keyboard in the Command window, then the
        // editor made the active window with its text unchanged.
        frame()->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == g_ovframe; }, WAIT_MS)) << r.route;
        g_command_line->setFocus();
        ed_->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == ed_; }, WAIT_MS)) << r.route;
        ed_->text()->setFocus();
        ASSERT_FALSE(ed_->text()->document()->isModified()) << r.route;

        prompter().clear();
        r.close(ed_);
        ed_ = nullptr;
        EXPECT_TRUE(prompter().log().empty()) << r.route;
        EXPECT_TRUE(QTest::qWaitFor([] { return !g_doedit && QApplication::activeWindow() == g_ovframe; }, WAIT_MS))
            << r.route << ": the active window is "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() == g_command_line; }, WAIT_MS))
            << r.route;
        EXPECT_EQ(type_line("di 7"), "di 7\r") << r.route;
        EXPECT_TRUE(g_command_line->text().isEmpty()) << r.route;
    }
}

// With no window manager, the program itself gives the keys to the window
// that should hold them, and that window is the one in front: after Ctrl+F
// the Find dialog's field; after "Text not found." is answered, the Find
// dialog again, in front of the editor.
TEST_F(DoeditWindowTest, TheFindDialogHoldsTheKeysInFrontWithoutAWindowManager) {
    if (const std::string why = not_bare_x(); !why.empty()) GTEST_SKIP() << why;
    QtPrompter dialogs;
    ui_set_prompter(&dialogs);
    win_dispatch_install();   // the editor's keys, Ctrl+F among them
    frame()->show();
    set_text("one two three", 0, 0);
    // The frame comes up active (it activates itself on a bare display),
    // then the editor is made the active window.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activeWindow() == g_ovframe; }, WAIT_MS));
    ed_->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == ed_; }, WAIT_MS));
    ed_->text()->setFocus();
    // The window on top at the middle of a window, as the X server stacks
    // them.
    const auto in_front = [](QWidget* w) {
        QWidget* top = QApplication::widgetAt(w->mapToGlobal(w->rect().center()));
        return top && top->window() == w;
    };

    QTest::keyClick(ed_->text(), Qt::Key_F, Qt::ControlModifier);
    QDialog* find = ed_->find_dialog();
    ASSERT_NE(find, nullptr);
    auto* what = find->findChild<QLineEdit*>("findwhat");
    EXPECT_TRUE(QTest::qWaitFor([find] { return QApplication::activeWindow() == find; }, WAIT_MS));
    EXPECT_EQ(QApplication::focusWidget(), what);
    QTest::keyClicks(QApplication::focusWidget(), "zzz");
    EXPECT_EQ(what->text().toStdString(), "zzz");
    EXPECT_EQ(text(), "one two three");

    post_to_modal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);   // Find Next: not found
    EXPECT_TRUE(QTest::qWaitFor([find] { return QApplication::activeWindow() == find; }, WAIT_MS));
    EXPECT_TRUE(QTest::qWaitFor([&] { return in_front(find); }, WAIT_MS)) << "the Find dialog is under the editor";
    EXPECT_EQ(QApplication::focusWidget(), what);
    QTest::keyClicks(QApplication::focusWidget(), "q");
    EXPECT_EQ(what->text().toStdString(), "zzzq");
    EXPECT_EQ(text(), "one two three");

    // Esc closes the dialog and gives the keys back to the text; Ctrl+F
    // opens it again with the keys.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(ed_->find_dialog(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == ed_; }, WAIT_MS));
    EXPECT_EQ(QApplication::focusWidget(), ed_->text());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    find = ed_->find_dialog();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([find] { return QApplication::activeWindow() == find && find->isVisible(); }, WAIT_MS));
    find->close();
    ui_set_prompter(&prompter());
}

// The editor's menu bar keeps the keyboard only while one of its menus is
// open: after a menu closed with Esc, by the mouse or the keyboard, or Alt
// alone, typing goes on in the text and the toolbar stays live.
TEST_F(DoeditWindowTest, ItsMenuBarGivesTheKeysBackToTheText) {
    frame();   // the focus rule in place
    ed_->show();
    QApplication::setActiveWindow(ed_);
    ed_->text()->setFocus();
    loop_turn();
    for (MenuRoute route : MENU_ROUTES) {
        set_text("", 0, 0);
        leave_menu_bar_by(ed_->menuBar(), route);
        loop_turn();
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr) << menu_route_name(route);
        QTest::keyClicks(QApplication::focusWidget(), "abc");
        EXPECT_EQ(text(), "abc") << menu_route_name(route);
        EXPECT_EQ(QApplication::focusWidget(), ed_->text()) << menu_route_name(route);
        EXPECT_TRUE(ed_->tool_action(MENU_CMD_OPEN)->isEnabled()) << menu_route_name(route);
    }
}

// The editor's message boxes are its own: shown while the frame is the
// active window, a file too large to insert and text past the limit are
// reported over the editor's text, and once each box is answered the
// editor is in front with the keyboard in its text.
TEST_F(DoeditWindowTest, ItsBoxesAreItsOwnAndLeaveItInFront) {
    frame()->show();
    ed_->show();
    const std::string big = dir_ + "/big.do";
    write_file(big, std::string(DOED_TEXT_LIMIT + 1300, 'x'));
    set_text(QString(DOED_TEXT_LIMIT, 'y'), 0, 0);
    QtPrompter dialogs;
    ui_set_prompter(&dialogs);
    const struct {
        const char* box;
        std::function<void()> show;
    } boxes[] = {
        {"insert",
         [&big] {
             std::u16string inserted;
             EXPECT_EQ(doed_load_file(big, DOED_TEXT, true, 0, &inserted), 1);
         }},
        {"limit", [this] { QTest::keyClick(ed_->text(), Qt::Key_Z); }},
    };
    for (const auto& b : boxes) {
        QApplication::setActiveWindow(frame());
        loop_turn();
        QWidget* owner = nullptr;
        post_to_modal([&owner](QWidget* w) {
            owner = w->parentWidget();
            QTest::keyClick(w, Qt::Key_Return);
        });
        b.show();
        loop_turn();
        EXPECT_EQ(owner, ed_->text()) << b.box;
        EXPECT_EQ(QApplication::activeWindow(), ed_) << b.box;
        EXPECT_EQ(QApplication::focusWidget(), ed_->text()) << b.box;
    }
    ui_set_prompter(&prompter());
}

TEST_F(DoeditWindowTest, DoAndRunTypeTheInstancesTemporaryFile) {
    set_text("display 1\ndisplay 2\ndisplay 3", 12, 14);   // inside line 2
    ed_->command(2);
    std::string line = typed();
    ASSERT_EQ(line.substr(0, 4), "do \"") << line;
    EXPECT_EQ(line.back(), '\r');
    const std::string first = named_file(line);
    EXPECT_EQ(read_file(first), "display 2\r\n");
    EXPECT_NE(first.find("/OVD"), std::string::npos) << first;

    set_text("display 1\ndisplay 2", 0, 0);
    ed_->command(29);
    line = typed();
    ASSERT_EQ(line.substr(0, 5), "run \"") << line;
    const std::string second = named_file(line);
    EXPECT_EQ(second, first);   // one name for the program instance
    EXPECT_EQ(read_file(second), "display 1\r\ndisplay 2\r\n");

    // Do Selection without a selection beeps and types nothing.
    const int beeps = g_doed_beeps;
    ed_->command(108);
    EXPECT_EQ(g_doed_beeps, beeps + 1);
    EXPECT_EQ(typed(), "");

    // Do to Bottom from a caret leaves the caret.
    set_text("a\nb\nc", 3, 3);
    ed_->command(109);
    EXPECT_EQ(read_file(named_file(typed())), "b\r\nc\r\n");
    EXPECT_EQ(ed_->text()->textCursor().position(), 3);
    EXPECT_FALSE(ed_->text()->textCursor().hasSelection());

    // While the data editor owns input the Tools items are grey.
    g_input_owner = INPUT_EDITOR;
    ed_->prepare_menu(3);
    for (int id : {2, 29, 108, 109}) EXPECT_FALSE(ed_->menu_action(id)->isEnabled()) << id;
    g_input_owner = INPUT_NONE;
    ed_->prepare_menu(3);
    EXPECT_TRUE(ed_->menu_action(2)->isEnabled());
    EXPECT_FALSE(ed_->menu_action(108)->isEnabled());

    // The temporary files go when the editor closes.
    ed_->text()->document()->setModified(false);
    ed_->close();
    EXPECT_EQ(read_file(first), "<missing>");
    EXPECT_EQ(read_file(second), "<missing>");
}

TEST_F(DoeditWindowTest, AutoSaveOfAnUntitledTextAsksFirst) {
    g_doed_prefs.autosave = true;
    set_text("display 1", 0, 0);
    prompter().clear();
    ed_->command(2);   // the dialog is cancelled
    EXPECT_EQ(typed(), "");
    ASSERT_EQ(prompter().log().size(), 1u);
    EXPECT_EQ(prompter().log()[0], "save Save do-file");
    const std::string path = dir_ + "/auto.do";
    answer_save(path);
    ed_->command(2);
    EXPECT_EQ(read_file(path), "display 1\r\n");
    EXPECT_EQ(typed().substr(0, 4), "do \"");
}

TEST_F(DoeditWindowTest, AutoIndentRepeatsTheIndent) {
    for (bool on : {true, false}) {
        g_doed_prefs.autoindent = on;
        set_text("\t  foo", 6, 6);
        QTest::keyClick(ed_->text(), Qt::Key_Return);
        EXPECT_EQ(text(), on ? "\t  foo\n\t  " : "\t  foo\n");
    }
}

TEST_F(DoeditWindowTest, FontTabStopsAndPreferences) {
    set_text("a\tb", 0, 0);
    ed_->text()->document()->setModified(false);
    ed_->text()->document()->clearUndoRedoStacks();
    g_doedit_font.tabs = 4;
    ed_->apply_font();
    EXPECT_FALSE(ed_->text()->document()->isModified());
    EXPECT_FALSE(ed_->text()->document()->isUndoAvailable());
    const QList<QTextOption::Tab> tabs = ed_->text()->document()->defaultTextOption().tabs();
    ASSERT_EQ(tabs.size(), 10);
    const int blank = QFontMetrics(ed_->text()->font()).horizontalAdvance(' ');
    for (int k = 1; k <= 10; ++k) EXPECT_NEAR(tabs[k - 1].position, k * 4 * blank, 1.0) << k;

    // The dialog offers only fixed-pitch faces.
    for (const QString& face : doed_fixed_faces()) EXPECT_TRUE(QFontDatabase::isFixedPitch(face)) << face.toStdString();
    EXPECT_FALSE(doed_fixed_faces().contains("DejaVu Sans"));

    // Cancel after Apply puts back the switches, size and tab width.
    post_to_modal([](QWidget* d) {
        d->findChild<QCheckBox*>("autoindent")->setChecked(true);
        d->findChild<QLineEdit*>("size")->setText("14");
        d->findChild<QLineEdit*>("tabs")->setText("0");   // below 1: kept
        d->findChild<QPushButton*>("apply")->click();
        EXPECT_TRUE(g_doed_prefs.autoindent);
        EXPECT_EQ(g_doedit_font.size, 14);
        EXPECT_EQ(g_doedit_font.tabs, 4);
        d->findChild<QPushButton*>("cancel")->click();
    });
    ed_->command(106);
    EXPECT_FALSE(g_doed_prefs.autoindent);
    EXPECT_EQ(g_doedit_font.size, 10);
    EXPECT_EQ(ed_->text()->font().pointSize(), 10);
    EXPECT_FALSE(ed_->text()->document()->isModified());
}

int pdf_pages(const std::string& path) {
    const std::string pdf = read_file(path);
    const std::regex page("/Type\\s*/Page[^s]");
    return static_cast<int>(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator()));
}

TEST_F(DoeditWindowTest, PrintsTheTextOrTheSelection) {
    QString lines;
    for (int i = 1; i <= 200; ++i) lines += QString("display %1\n").arg(i);
    set_text(lines, 0, 10);
    for (bool selection : {false, true}) {
        const std::string path = dir_ + (selection ? "/sel.pdf" : "/all.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        ed_->print_on(&printer, selection);
        EXPECT_EQ(read_file(path).substr(0, 5), "%PDF-");
        if (selection) EXPECT_EQ(pdf_pages(path), 1);
        else EXPECT_GT(pdf_pages(path), 1);
        EXPECT_EQ(printer.docName().toStdString(), "(untitled.do)");
    }
}

// The ink of an image: its bounding box, and whether any lies outside a
// rectangle.
struct Ink {
    QRect box;
    int outside = 0;
};
Ink ink_of(const QImage& img, const QRect& allowed) {
    Ink ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                ink.box |= QRect(x, y, 1, 1);
                if (!allowed.contains(x, y)) ++ink.outside;
            }
    return ink;
}

// A page of 8.5 by 11 inches at 100 dots per inch: the text fills 7.5 by
// 10 inches from half an inch in, and nothing else is printed (no added
// margin, no page number).
TEST_F(DoeditWindowTest, PrintedPagesHoldTheTextWithinHalfInchMargins) {
    QString lines;
    for (int i = 1; i <= 200; ++i) lines += QString("display %1 %2\n").arg(i).arg(QString(70, 'w'));
    set_text(lines, 0, 0);
    QImage page(850, 1100, QImage::Format_RGB32);
    page.setDotsPerMeterX(3937);
    page.setDotsPerMeterY(3937);
    page.fill(Qt::white);
    std::vector<QImage> pages;
    QPainter painter(&page);
    const int n = ed_->paint_pages(&painter, false, [&] {
        pages.push_back(page.copy());
        page.fill(Qt::white);
        return true;
    });
    painter.end();
    pages.push_back(page);
    ASSERT_GT(n, 1);
    ASSERT_EQ(static_cast<int>(pages.size()), n);
    const QFontMetrics fm(ed_->text()->font(), &page);
    const QRect body(50, 50, 750, 1000);
    for (int i = 0; i < n; ++i) {
        const Ink ink = ink_of(pages[i], body);
        EXPECT_EQ(ink.outside, 0) << "page " << i + 1;
        // The first line starts at the margin's corner.
        EXPECT_LE(ink.box.left(), 50 + 2) << "page " << i + 1;
        EXPECT_LE(ink.box.top(), 50 + fm.ascent()) << "page " << i + 1;
        // Full pages run down to the bottom margin.
        if (i + 1 < n) {
            EXPECT_GT(ink.box.bottom(), 1050 - 2 * fm.lineSpacing()) << "page " << i + 1;
        }
    }
    // Each of the 200 lines is printed once, pages filled one after another.
    const int per_page = 1000 / fm.lineSpacing();
    EXPECT_GE(n, (200 + per_page) / (per_page + 1));
    EXPECT_LE(n, 200 / (per_page - 2) + 1);
}

TEST_F(DoeditWindowTest, FindReplaceDialogAndGoToLine) {
    set_text("x a x a x", 4, 4);
    ed_->command(90);   // Find Next before any dialog: beep
    const int beeps = g_doed_beeps;
    ed_->command(92);
    QDialog* d = ed_->find_dialog();
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>("findwhat")->setText("x");
    d->findChild<QLineEdit*>("replacewith")->setText("yy");
    prompter().clear();
    d->findChild<QPushButton*>("replaceall")->click();
    EXPECT_EQ(text(), "yy a yy a yy");
    ASSERT_EQ(prompter().log().size(), 1u);
    EXPECT_EQ(prompter().log()[0], "Orvex: 3 changes made.");
    // The origin, moved by the two replacements at or before it.
    EXPECT_EQ(ed_->text()->textCursor().position(), 6);
    // One undo takes the whole Replace All back.
    ed_->command(25);
    EXPECT_EQ(text(), "x a x a x");
    d->findChild<QPushButton*>("cancel")->click();
    process_events();
    EXPECT_EQ(ed_->find_dialog(), nullptr);
    EXPECT_EQ(g_doed_beeps, beeps);

    set_text("1\n2\n3\n4\n5\n6\n7\n8\n9\n10", 0, 0);
    post_to_modal([](QWidget* g) {
        g->findChild<QLineEdit*>("line")->setText("1a");
        g->findChild<QPushButton*>("ok")->click();   // beeps, stays open
        g->findChild<QLineEdit*>("line")->setText("99999");
        g->findChild<QPushButton*>("ok")->click();
    });
    const int before = g_doed_beeps;
    ed_->command(105);
    EXPECT_EQ(g_doed_beeps, before + 1);
    EXPECT_EQ(ed_->text()->textCursor().position(), 18);
    EXPECT_EQ(ed_->statusBar()->currentMessage().toStdString(), "Line number: 10");
}

TEST_F(DoeditWindowTest, TheFrameCommandRaisesTheOneEditor) {
    frame();
    OvDoedit* before = g_doedit;
    win_frame_command(85);
    EXPECT_EQ(g_doedit.data(), before);
    ed_->text()->document()->setModified(false);
    ed_->close();
    delete g_doedit.data();
    EXPECT_EQ(g_doedit, nullptr);
    win_frame_command(85);
    ASSERT_NE(g_doedit, nullptr);
    EXPECT_EQ(g_doedit->windowTitle().toStdString(), "Orvex Do-file editor");
    ed_ = g_doedit;
}

// Replace All that changed something reports a success, with the
// information icon; one that found nothing keeps the stop icon.
TEST_F(DoeditWindowTest, ReplaceAllCountIsANoteNotAFault) {
    set_text("x a x", 0, 0);
    prompter().clear();
    doed_entry_replace_all(u"x", u"yy");
    doed_entry_replace_all(u"x", u"yy");
    ASSERT_EQ(prompter().requests.size(), 2u);
    EXPECT_EQ(prompter().log()[0], "Orvex: 2 changes made.");
    EXPECT_EQ(prompter().requests[0].icon, PromptIcon::INFORMATION);
    EXPECT_EQ(prompter().log()[1], "Orvex: Text not found.");
    EXPECT_EQ(prompter().requests[1].icon, PromptIcon::STOP);
}

}  // namespace
