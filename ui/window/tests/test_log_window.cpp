// The Log window and log menu (open with append or overwrite, close, the failure message), its scroll keys and where typing goes, printing the log to a PDF and its font, the Log and Variables windows' own fonts, and the Variables window's click.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPageSize>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/variables.h"
#include "engine/file_layer.h"
#include "engine/output.h"
#include "tests/unit/test_support.h"
#include "ui/common/log_print.h"
#include "ui/common/log_view.h"
#include "ui/common/results_buffer.h"
#include "ui/common/text_cells.h"
#include "ui/common/var_window.h"
#include "engine/front_end.h"
#include "ui/common/menu_ids.h"
#include "ui/window/dispatch.h"
#include "ui/window/focus_return.h"
#include "ui/window/frame.h"
#include "ui/window/log_window.h"
#include "ui/window/qt_prompter.h"
#include "ui/window/tests/harness.h"
#include "ui/window/text_windows.h"
#include "ui/window/var_list_window.h"
#include "ui/window/window_layout.h"

namespace {

class LogWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        dir_ = make_temp_dir("logwin");
        saved_ = g_chan[CHAN_LOG];
        frame()->resize(800, 600);
        win_text_windows_create();
    }
    void TearDown() override {
        if (g_chan[CHAN_LOG].fd > 0) file_close_log();
        g_chan[CHAN_LOG] = saved_;
        WindowTest::TearDown();
        remove_tree(dir_);
    }
    static void file_close_log() {
        file_close(g_chan[CHAN_LOG].fd);
        g_chan[CHAN_LOG].fd = 0;
        win_log_closed();
    }
    void choose_file(const std::string& path) {
        PromptAnswer a;
        a.result = PromptResult::OK;
        a.path = path;
        prompter().answer(a);
    }
    // Opens a log through the menu's dialogs, taking the defaults (OK in
    // the append-or-overwrite box), and shows the Log window.
    void open_log(const std::string& path) {
        choose_file(path);
        post_to_modal([](QWidget* w) {
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == "OK") b->click();
        });
        ASSERT_EQ(win_log_open_dialog(), 1);
        win_log_raise();
    }
    std::string dir_;
    OutputChannel saved_{};
};

TEST_F(LogWindowTest, MenuOpensAppendsOverwritesAndCloses) {
    const std::string path = dir_ + "/session.log";
    write_file(path, "kept\r\n");
    // Append keeps what the file holds.
    choose_file(path);
    post_to_modal([](QWidget* w) {
        EXPECT_EQ(w->objectName(), "Logapnd");
        EXPECT_TRUE(w->findChild<QRadioButton*>("1104")->isChecked());
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "OK") b->click();
    });
    win_frame_command(79);
    ASSERT_GT(g_chan[CHAN_LOG].fd, 0);
    EXPECT_TRUE(g_log_window);
    EXPECT_EQ(win_layout_window(SLOT_LOG)->objectName(), "OvLog");
    out_display("added\n", DEST_LOG, 0);
    win_log_refresh();
    int from, to;
    EXPECT_EQ(logv_get_row(0, &from, &to), "kept");
    EXPECT_EQ(logv_get_row(1, &from, &to), "added");
    EXPECT_EQ(logv_get_row(2, &from, &to), "~");
    // Close from the menu: nothing more written, the window gone.
    post_to_modal([](QWidget* w) {
        EXPECT_EQ(w->objectName(), "Logup1");
        w->findChild<QCheckBox*>("1106")->setChecked(true);
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "OK") b->click();
    });
    win_frame_command(79);
    EXPECT_EQ(g_chan[CHAN_LOG].fd, 0);
    process_events();
    EXPECT_FALSE(g_log_window);
    EXPECT_EQ(read_file(path), "kept\r\nadded\r\n");
    // Overwrite empties it.
    choose_file(path);
    post_to_modal([](QWidget* w) {
        w->findChild<QRadioButton*>("1105")->click();
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "OK") b->click();
    });
    win_frame_command(79);
    ASSERT_GT(g_chan[CHAN_LOG].fd, 0);
    EXPECT_EQ(read_file(path), "");
}

TEST_F(LogWindowTest, AFileThatCannotBeOpenedIsReported) {
    choose_file(dir_ + "/no/such/dir/x.log");
    EXPECT_EQ(win_log_open_dialog(), 0);
    EXPECT_EQ(g_chan[CHAN_LOG].fd, 0);
    ASSERT_EQ(prompter().log().size(), 2u);
    EXPECT_NE(prompter().log()[1].find("Could not open log file:"), std::string::npos) << prompter().log()[1];
}

TEST_F(LogWindowTest, PrintsEveryPageToAPdf) {
    const std::string path = dir_ + "/long.log";
    std::string text;
    for (int i = 1; i <= 150; ++i) text += ". display " + std::to_string(i) + "\r\n" + std::to_string(i) + "\r\n";
    write_file(path, text);
    ASSERT_NO_FATAL_FAILURE(open_log(path));
    const QString pdf = QString::fromStdString(dir_ + "/log.pdf");
    int pages = 0, laid_out = 0;
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        const WinFont font = win_log_print_font(&printer);
        laid_out =
            logprint_pages(logprint_layout(g_logv.fd, win_log_print_page(&printer, font), logprint_settings_load()));
        ASSERT_EQ(win_log_print_on(&printer, font), 0);
    }
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line == "/Type /Page") ++pages;
    // About 60 lines a page: 300 lines of log take several pages, each of
    // them printed.
    EXPECT_GT(laid_out, 4);
    EXPECT_EQ(pages, laid_out);
}

// File > Print Log opens the Log window first, so that the header carries
// the date and time of its making; the banner keeps on an A4 page.
TEST_F(LogWindowTest, PrintLogOpensTheWindowAndTheBannerFitsA4) {
    ScopedHome home(dir_);
    frame()->show();
    const std::string path = dir_ + "/print.log";
    write_file(path, ". display 1\r\n1\r\n");
    choose_file(path);
    post_to_modal([](QWidget* w) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "OK") b->click();
    });
    ASSERT_EQ(win_log_open_dialog(), 1);
    ASSERT_FALSE(g_log_window);
    g_logv.stamp[0] = '\0';
    bool asked = false;
    post_to_modal([&asked](QWidget* w) {
        asked = true;
        qobject_cast<QDialog*>(w)->reject();   // the print dialog, cancelled
    });
    win_frame_command(9);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(g_log_window);
    EXPECT_EQ(std::strlen(g_logv.stamp), 24u) << g_logv.stamp;

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    const WinFont font = win_log_print_font(&printer);
    const LogPrintPage page = win_log_print_page(&printer, font);
    const int width = printer.pageLayout().paintRectPixels(printer.resolution()).width();
    const double char_width = page.banner_x / 45.0;
    const std::vector<LogPrintItem> items = logprint_layout(g_logv.fd, page, LogPrintSettings{});
    ASSERT_GT(items.size(), 5u);
    // The header, then the four lines of the banner.
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(items[i].text);
        EXPECT_LE(items[i].x + text_columns(items[i].text) * char_width, width);
    }
    EXPECT_NE(items[0].text.find(g_logv.stamp), std::string::npos);
}

// "Fonts..." in Output Settings picks the printer font: Cancel keeps the
// old one, OK stores it, and the pages are laid out in it.
TEST_F(LogWindowTest, OutputSettingsFontIsThePrintFont) {
    ScopedHome home(dir_);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir_ + "/font.pdf"));
    const WinFont initial = win_log_print_font(&printer);
    EXPECT_STREQ(initial.face, "Courier New");
    const int initial_line = win_log_print_page(&printer, initial).line_height;
    // About 60 lines to the printable height.
    const int lines = printer.pageLayout().paintRectPixels(printer.resolution()).height() / initial_line;
    EXPECT_GE(lines, 55);
    EXPECT_LE(lines, 66);

    PromptAnswer big;
    big.result = PromptResult::OK;
    big.font.face = "DejaVu Sans Mono";
    big.font.height = -2 * initial.height;
    big.font.weight = 400;
    for (const char* last : {"Cancel", "OK"}) {
        prompter().answer(big);
        bool enabled_after = false;
        post_to_modal([last, &enabled_after](QWidget* w) {
            auto* fonts = w->findChild<QPushButton*>("1103");
            ASSERT_NE(fonts, nullptr);
            EXPECT_EQ(fonts->text(), "Fonts...");
            fonts->click();
            enabled_after = w->isEnabled();
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == last) b->click();
        });
        WinFont font = initial;
        const bool ok = std::string(last) == "OK";
        EXPECT_EQ(win_log_settings_dialog(&font), ok ? 0 : -1);
        EXPECT_TRUE(enabled_after) << "the settings usable again once the font dialog is gone";
        // The font dialog offers fixed-pitch faces, starting from the font.
        ASSERT_FALSE(prompter().requests.empty());
        const PromptRequest& asked = prompter().requests.back();
        EXPECT_EQ(asked.kind, PromptKind::FONT);
        EXPECT_TRUE(asked.font.fixed_pitch_only);
        // The face that stands for Courier New here.
        EXPECT_EQ(asked.font.face, "Liberation Mono");
        WinFont stored;
        EXPECT_EQ(logprint_font_load(&stored), ok ? 0 : 1) << last;
        if (!ok) {
            EXPECT_STREQ(font.face, "Courier New");
            continue;
        }
        EXPECT_STREQ(font.face, "DejaVu Sans Mono");
        EXPECT_EQ(font.height, -2 * initial.height);
        EXPECT_STREQ(stored.face, "DejaVu Sans Mono");
        EXPECT_EQ(stored.height, font.height);
        // The next print starts from the stored font, twice the size.
        const WinFont next = win_log_print_font(&printer);
        EXPECT_STREQ(next.face, "DejaVu Sans Mono");
        EXPECT_GT(win_log_print_page(&printer, next).line_height, initial_line * 3 / 2);
    }
}

// The "&Fonts" item of the Log and Variables windows' system menus: the
// window takes the font at once, measured before any repaint.
TEST_F(LogWindowTest, EachWindowsFontsItemAppliesToItself) {
    const auto choose = [this](QWidget* window, int pixels) {
        auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        ASSERT_NE(sub, nullptr);
        QAction* fonts = nullptr;
        for (QAction* a : sub->systemMenu()->actions())
            if (a->text() == "&Fonts") fonts = a;
        ASSERT_NE(fonts, nullptr);
        PromptAnswer a;
        a.result = PromptResult::OK;
        a.font.face = "DejaVu Sans Mono";
        a.font.height = -pixels;
        a.font.weight = 400;
        prompter().answer(a);
        fonts->trigger();
    };
    frame()->show();
    const WinFont log_font = g_window_fonts[FONT_LOG], var_font = g_window_fonts[FONT_VARIABLES];
    const std::string path = dir_ + "/fonts.log";
    write_file(path, "one\r\ntwo\r\nthree\r\n");
    ASSERT_NO_FATAL_FAILURE(open_log(path));
    ASSERT_TRUE(g_log_window);
    g_log_window->viewport()->repaint();
    const int log_line = g_logv.line_height;
    choose(g_log_window, 40);
    EXPECT_TRUE(prompter().requests.back().font.fixed_pitch_only);
    EXPECT_EQ(g_log_window->font().pixelSize(), 40);
    EXPECT_GT(g_logv.line_height, log_line);
    EXPECT_EQ(g_logv.rows, g_logv.client_height / g_logv.line_height);

    win_varwin_show(true);
    ASSERT_TRUE(g_var_window);
    g_var_window->viewport()->repaint();
    const int var_row = g_varv.row_height;
    choose(g_var_window, 36);
    EXPECT_FALSE(prompter().requests.back().font.fixed_pitch_only);
    EXPECT_EQ(g_var_window->font().pixelSize(), 36);
    EXPECT_GT(g_varv.row_height, var_row);
    EXPECT_EQ(g_varv.row_height, g_varv.line_height + 2);
    g_window_fonts[FONT_LOG] = log_font;
    g_window_fonts[FONT_VARIABLES] = var_font;
}

TEST_F(LogWindowTest, VariablesClickTypesTheName) {
    fresh_data();
    frame()->show();
    for (const char* v : {"x", "y"}) ASSERT_EQ(var_add(v, ST_FLOAT), 0);
    win_varwin_show(true);
    ASSERT_TRUE(g_var_window);
    process_events();
    g_var_window->viewport()->repaint();
    const QPoint second(5, g_varv.row_height + 2);
    QTest::mouseClick(g_var_window->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    QTest::mouseClick(g_var_window->viewport(), Qt::LeftButton, Qt::NoModifier, second);
    EXPECT_EQ(g_command_line->text().toStdString(), " y y");
    fresh_data();
}

}  // namespace

namespace {

class LogFocusTest : public LogWindowTest {
protected:
    void SetUp() override {
        LogWindowTest::SetUp();
        for (int slot : {SLOT_RESULTS, SLOT_COMMAND}) {
            win_layout_window(slot)->setGeometry(0, slot == SLOT_RESULTS ? 0 : 400, 700, slot == SLOT_RESULTS ? 400 : 100);
            win_layout_window(slot)->show();
        }
        frame()->show();
        QApplication::setActiveWindow(frame());
        win_dispatch_install();
        path_ = dir_ + "/focus.log";
        write_file(path_, "first line\r\nsecond line\r\n");
    }
    // The Log window where the user sees all of it, on top.
    static QMdiSubWindow* placed() {
        QMdiSubWindow* sub = win_layout_window(SLOT_LOG);
        if (sub) {
            sub->setGeometry(300, 20, 400, 300);
            sub->raise();
        }
        return sub;
    }
    std::string path_;
};

// Ctrl+3, the toolbar's Log button with OK in its dialog, the log menu's
// OK with its window brought to the top, and a click in the log's text
// bring the Log window up: the next command typed lands whole in the
// Command window.
TEST_F(LogFocusTest, TypingAfterRaisingTheLogWindowLandsInTheCommandWindow) {
    const auto ok = [](QWidget* w) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "OK") b->click();
    };
    // No log yet: the button opens one (Append, OK) and raises its window.
    choose_file(path_);
    post_to_modal(ok);
    win_frame_command(MENU_CMD_LOG_BUTTON);
    ASSERT_TRUE(g_log_window);
    EXPECT_EQ(type_line("di 51"), "di 51\r");
    EXPECT_EQ(win_active_child(), win_layout_window(SLOT_LOG));
    // The log menu with "Bring log window to top", checked when it opens.
    g_log_window->parentWidget()->close();
    loop_turn();
    ASSERT_FALSE(g_log_window);
    post_to_modal(ok);
    win_frame_command(MENU_CMD_LOG_BUTTON);
    ASSERT_TRUE(g_log_window);
    EXPECT_EQ(type_line("di 52"), "di 52\r");
    // Ctrl+3, typed in the Command window.
    g_log_window->parentWidget()->close();
    loop_turn();
    QTest::keyClick(g_command_line, Qt::Key_3, Qt::ControlModifier);
    ASSERT_TRUE(g_log_window);
    EXPECT_EQ(type_line("di 53"), "di 53\r");
    // A click in its text.
    placed();
    process_events();
    QTest::mouseClick(g_log_window->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(type_line("di 54"), "di 54\r");
    EXPECT_EQ(win_active_child(), win_layout_window(SLOT_LOG));
}

// After Ctrl+3 or a click in its text the Log window keeps its scroll keys:
// Page Down, End, Page Up, Home and the arrows move the log, not the Command
// window's history, while a command typed next lands whole there and takes
// the keyboard with it.
TEST_F(LogFocusTest, ItKeepsItsScrollKeysAndTypingGoesOn) {
    std::string text;
    for (int i = 1; i <= 200; ++i) text += "line " + std::to_string(i) + "\r\n";
    write_file(path_, text);
    choose_file(path_);
    post_to_modal([](QWidget* w) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "OK") b->click();
    });
    ASSERT_EQ(win_log_open_dialog(), 1);
    const auto press = [](Qt::Key key) {
        process_events();
        QWidget* holder = g_ovframe->focusWidget() ? g_ovframe->focusWidget() : g_ovframe;
        QTest::keyClick(holder, key);
        process_events();
    };
    const struct {
        const char* route;
        std::function<void()> give;
    } routes[] = {
        {"Ctrl+3", [] { QTest::keyClick(g_command_line, Qt::Key_3, Qt::ControlModifier); }},
        {"click", [] { QTest::mouseClick(g_log_window->viewport(), Qt::LeftButton, {}, QPoint(20, 5)); }},
    };
    for (const auto& r : routes) {
        win_log_raise();
        placed();
        logv_key(LOGV_KEY_HOME);
        process_events();
        g_command_line->clear();
        r.give();
        press(Qt::Key_PageDown);
        const long long paged = g_logv.top;
        EXPECT_GT(paged, 0) << r.route;
        press(Qt::Key_Down);
        EXPECT_GT(g_logv.top, paged) << r.route;
        // The last line at the top.
        press(Qt::Key_End);
        EXPECT_EQ(g_logv.top, static_cast<long long>(text.size() - std::strlen("line 200\r\n"))) << r.route;
        const long long last = g_logv.top;
        press(Qt::Key_PageUp);
        EXPECT_LT(g_logv.top, last) << r.route;
        press(Qt::Key_Home);
        EXPECT_EQ(g_logv.top, 0) << r.route;
        // Page Up recalled nothing into the Command window.
        EXPECT_TRUE(g_command_line->text().isEmpty()) << r.route;
        EXPECT_EQ(type_line("di 707"), "di 707\r") << r.route;
        // The keyboard went with the typing: Page Down is the Command
        // window's again.
        press(Qt::Key_PageDown);
        EXPECT_EQ(g_logv.top, 0) << r.route;
    }
}

// A session's log ends with the prompt, written after the window last
// read the file: End shows the last lines as they are, the last one (the
// prompt) at the top, and Up the line before it. The key writes out the
// log's own output only: the prompt waiting for the Results window is the
// interpreter's to write (written from the key, it left the Log window's
// close button dead under X).
TEST_F(LogFocusTest, EndShowsTheLastLineOfTheSessionsLog) {
    std::string text;
    for (int i = 1; i <= 60; ++i) text += ". di " + std::to_string(i) + "\r\n" + std::to_string(i) + "\r\n\r\n";
    write_file(path_, text);
    open_log(path_);
    placed();
    loop_turn();
    // Before the prompt the window reads the file; the prompt follows.
    win_log_refresh();
    out_buffer_write(CHAN_LOG, ". ", 2);
    out_buffer_write(CHAN_RESULTS, ". ", 2);
    QTest::keyClick(g_command_line, Qt::Key_3, Qt::ControlModifier);
    loop_turn();
    const int results_end = g_rbuf.end_pos;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    EXPECT_EQ(g_rbuf.end_pos, results_end);
    out_flush();
    g_log_window->viewport()->repaint();
    const auto shown = [](int r) {
        int from = 0, to = 0;
        return logv_get_row(r, &from, &to);
    };
    EXPECT_EQ(shown(0), ". ");
    EXPECT_EQ(shown(1), "~");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(shown(0), "");
    EXPECT_EQ(shown(1), ". ");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(shown(0), "60");
    EXPECT_TRUE(g_command_line->text().isEmpty());
    EXPECT_EQ(type_line("di 707"), "di 707\r");
}

// Closed by its close button, by Ctrl+W while it holds the keyboard, or
// from its system menu, the Log window leaves the keyboard to the Command
// window.
TEST_F(LogFocusTest, ClosingTheLogWindowGivesTheKeyboardBack) {
    choose_file(path_);
    post_to_modal([](QWidget* w) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "OK") b->click();
    });
    ASSERT_EQ(win_log_open_dialog(), 1);
    for (CloseRoute route : {CloseRoute::BUTTON, CloseRoute::CTRL_W, CloseRoute::SYSTEM_MENU}) {
        win_log_raise();
        QMdiSubWindow* sub = placed();
        ASSERT_NE(sub, nullptr);
        // Its system menu offers the key that closes it.
        ASSERT_NE(system_close(sub), nullptr);
        EXPECT_FALSE(system_close(sub)->shortcut().isEmpty());
        QTest::mouseClick(g_log_window->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
        process_events();
        close_by(sub, route);
        loop_turn();
        EXPECT_FALSE(g_log_window) << close_route_name(route);
        EXPECT_EQ(type_line("di 4"), "di 4\r") << close_route_name(route);
    }
}

// A name of no existing file, typed into the open dialog, makes a new log.
TEST_F(LogFocusTest, TheOpenDialogTakesANewName) {
    const std::string fresh = dir_ + "/fresh.log";
    QtPrompter dialogs;
    ui_set_prompter(&dialogs);
    post_to_modal([&fresh](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(fresh));
        QTest::keyClick(name, Qt::Key_Return);
        // A dialog that refuses the name stays up: it is then cancelled.
        QTimer::singleShot(100, [] {
            if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) d->reject();
        });
    });
    const int opened = win_log_open_dialog();
    ui_set_prompter(&prompter());
    EXPECT_EQ(opened, 1);
    EXPECT_GT(g_chan[CHAN_LOG].fd, 0);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(fresh)));
}

// Columns are characters: a drag over text with two-byte characters
// highlights the characters under the pointer and copies their bytes.
TEST_F(LogFocusTest, SelectionCountsCharactersNotBytes) {
    write_file(path_, "\xC3\xA9t\xC3\xA9 caf\xC3\xA9 ok\r\n");   // "été café ok"
    choose_file(path_);
    post_to_modal([](QWidget* w) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "OK") b->click();
    });
    ASSERT_EQ(win_log_open_dialog(), 1);
    win_log_raise();
    placed();
    process_events();
    g_log_window->viewport()->repaint();
    const int cw = g_logv.char_width, y = g_logv.line_height / 2;
    // From column 4 ("c") to column 8 (the blank after "café", left out).
    QWidget* view = g_log_window->viewport();
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(4 * cw + 1, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(8 * cw + 1, y), view->mapToGlobal(QPointF(8 * cw + 1, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(8 * cw + 1, y));
    int from = 0, to = 0;
    logv_get_row(0, &from, &to);
    EXPECT_EQ(from, 4);
    EXPECT_EQ(to, 8);
    EXPECT_EQ(logv_copy(), "caf\xC3\xA9");
}

}  // namespace
