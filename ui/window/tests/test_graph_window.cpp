// The Graph window: live drawing, replays at a new size (waiting for a
// graph still being recorded), keys passed to the command line, the
// clipboard copy, the graph font, printing with the abort box, the toolbar
// buttons and wait cursor that follow it, and the redraws of the Graph
// Preferences sheet; renders judged by pixel statistics.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <string>

#include "engine/output.h"
#include "engine/settings.h"
#include "graphics/gph_ops.h"
#include "graphics/gph_prefs.h"
#include "graphics/gph_stream.h"
#include "graphics/graph.h"
#include "ui/common/layout.h"
#include "ui/common/menu_ids.h"
#include "ui/window/tests/harness.h"
#include "engine/front_end.h"
#include "ui/window/frame.h"
#include "ui/window/window_layout.h"
#include "ui/window/graph_prefs_sheet.h"
#include "ui/window/graph_print.h"
#include "ui/window/graph_window.h"
#include "ui/window/print_choice.h"
#include "ui/window/text_windows.h"

namespace {

// Pixels of the image within the rectangle that have the colour.
int count(const QImage& img, QColor c, QRect r = QRect()) {
    if (r.isNull()) r = img.rect();
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (img.pixelColor(x, y) == c) ++n;
    return n;
}

const QColor CYAN(0, 255, 255);   // pen 1 on the screen

class GraphWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        saved_prefs_ = g_gph_prefs;
        g_gph_prefs = GraphPrefs{};
        saved_graphics_ = g_set.graphics;
        g_set.graphics = 1;
        gph_rec_init();
        frame()->show();
    }
    void TearDown() override {
        if (g_graph.open) gph_end(0, 0);
        // The display list's spill file goes with the test.
        gph_rec_exit();
        g_set.graphics = saved_graphics_;
        g_gph_prefs = saved_prefs_;
        WindowTest::TearDown();
    }
    // Begins a graph in pen 1.
    static void begin() {
        int was_open = 0;
        gph_begin(GPH_ROWS, GPH_COLS, &was_open);
        gph_pen(1);
    }
    static void box(int r1, int c1, int r2, int c2) {
        gph_line(r1, c1, r1, c2, 1);
        gph_line(r1, c2, r2, c2, 1);
        gph_line(r2, c2, r2, c1, 1);
        gph_line(r2, c1, r1, c1, 1);
    }
    static void end() { gph_end(0, 0); }
    // The outline of a rectangle of page rows and columns.
    static QMdiSubWindow* sub() { return qobject_cast<QMdiSubWindow*>(g_graph_view->parentWidget()); }
    // The Results window above the Command window, the frame active.
    void with_text_windows() {
        frame()->resize(900, 700);
        win_text_windows_create();
        ASSERT_TRUE(g_command_line);
        for (int slot : {SLOT_RESULTS, SLOT_COMMAND}) {
            win_layout_window(slot)->setGeometry(0, slot == SLOT_RESULTS ? 0 : 400, 700,
                                                 slot == SLOT_RESULTS ? 400 : 100);
            win_layout_window(slot)->show();
        }
        QApplication::setActiveWindow(frame());
    }
    static void resize_view(int w, int h) {
        g_graph_view->resize(w, h);
        process_events();
    }

private:
    GraphPrefs saved_prefs_;
    int saved_graphics_ = 1;
};

TEST_F(GraphWindowTest, AGraphMakesTheWindowAndAResizeReplaysIt) {
    EXPECT_EQ(win_gph_exists(), 0);
    begin();
    box(2000, 2000, 20000, 30000);
    end();
    ASSERT_TRUE(g_graph_view);
    EXPECT_EQ(sub()->objectName(), "OvGph");
    EXPECT_EQ(sub()->windowTitle(), "Orvex Graph");
    EXPECT_EQ(win_gph_exists(), 1);
    EXPECT_EQ(g_graph.ready, 1);

    resize_view(400, 300);
    const QImage img = win_gph_image();
    ASSERT_EQ(img.size(), QSize(400, 300));
    // The outline spans about 7/8 of the width and 18/23 of the height,
    // on a black background.
    const int ink = count(img, CYAN);
    EXPECT_GT(ink, 2 * (350 + 234) - 40);
    EXPECT_LT(ink, 2 * (350 + 234) + 40);
    EXPECT_EQ(count(img, QColor(0, 0, 0)) + ink, 400 * 300);

    // Minimised, it opens for the next graph; closed, the next graph makes
    // it again.
    sub()->showMinimized();
    begin();
    end();
    EXPECT_FALSE(sub()->isMinimized());
    sub()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(win_gph_exists(), 0);
    begin();
    end();
    EXPECT_EQ(win_gph_exists(), 1);
}

TEST_F(GraphWindowTest, AClosedWindowComesBackWhereTheUserPutIt) {
    const WindowLayout saved = g_layout;
    begin();
    box(2000, 2000, 20000, 30000);
    end();
    // Moved and enlarged by the user: the slot follows at once.
    sub()->setGeometry(37, 41, 520, 390);
    process_events();
    const LayoutSlot slot = win_layout_get(SLOT_GRAPH);
    EXPECT_EQ(QRect(slot.x, slot.y, slot.width, slot.height), QRect(37, 41, 520, 390));
    sub()->move(12, 14);
    process_events();
    EXPECT_EQ(win_layout_get(SLOT_GRAPH).x, 12);
    EXPECT_EQ(win_layout_get(SLOT_GRAPH).width, 520);
    // Closed and drawn again: the same place and size, the graph replayed
    // at that size.
    sub()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(win_gph_exists(), 0);
    begin();
    box(2000, 2000, 20000, 30000);
    end();
    process_events();
    ASSERT_TRUE(g_graph_view);
    EXPECT_EQ(sub()->geometry(), QRect(12, 14, 520, 390));
    EXPECT_EQ(win_gph_image().size(), g_graph_view->size());
    EXPECT_GT(count(win_gph_image(), CYAN), 2 * (g_graph_view->width() * 7 / 8) - 40);
    g_layout = saved;
}

TEST_F(GraphWindowTest, AResizeWhileRecordingWaitsForTheWholeGraph) {
    begin();
    end();
    resize_view(300, 200);
    begin();
    box(1000, 1000, 5000, 5000);   // upper left
    resize_view(500, 400);
    EXPECT_EQ(win_gph_image().size(), QSize(300, 200));   // stale, not replayed
    box(18000, 27000, 22000, 31000);   // lower right, after the resize
    end();
    process_events();
    const QImage img = win_gph_image();
    ASSERT_EQ(img.size(), QSize(500, 400));
    EXPECT_GT(count(img, CYAN, QRect(0, 0, 100, 120)), 50);
    EXPECT_GT(count(img, CYAN, QRect(400, 300, 100, 100)), 50);
}

// Keys typed while the Graph window holds the keyboard land whole in the
// Command window; closed by its close button or from its system menu, it
// leaves the keyboard there. It never keeps the keyboard, so its system
// menu offers no Ctrl+W.
TEST_F(GraphWindowTest, KeysTypedThereAndClosingLeaveTheKeyboardInTheCommandLine) {
    ASSERT_NO_FATAL_FAILURE(with_text_windows());
    for (CloseRoute route : {CloseRoute::BUTTON, CloseRoute::SYSTEM_MENU}) {
        begin();
        end();
        ASSERT_TRUE(g_graph_view);
        ASSERT_NE(system_close(sub()), nullptr);
        EXPECT_TRUE(system_close(sub())->shortcut().isEmpty());
        sub()->setGeometry(300, 20, 400, 300);
        sub()->raise();
        g_command_line->clear();
        g_graph_view->setFocus();
        EXPECT_EQ(type_line("sum x"), "sum x\r") << close_route_name(route);
        close_by(sub(), route);
        loop_turn();
        EXPECT_FALSE(g_graph_view) << close_route_name(route);
        EXPECT_EQ(type_line("di 4"), "di 4\r") << close_route_name(route);
    }
}

// The Edit menu follows the window the user chose: after a click in the
// Graph window, a press on its title bar or Window > Graph, Copy reads
// "&Copy Graph" and copies the graph, while typing still lands whole in
// the Command window. A click on the Results window takes Copy back.
TEST_F(GraphWindowTest, TheChosenGraphWindowIsWhatEditCopies) {
    ASSERT_NO_FATAL_FAILURE(with_text_windows());
    begin();
    box(2000, 2000, 20000, 30000);
    end();
    ASSERT_TRUE(g_graph_view);
    // The first item of the Edit menu as it opens (the bar is built anew
    // after changes, so the menu is looked up each time).
    const auto copy_item = [] {
        QMenu* edit = nullptr;
        for (QAction* a : g_ovframe->menuBar()->actions())
            if (a->text() == "&Edit") edit = a->menu();
        if (!edit || edit->actions().isEmpty()) return static_cast<QAction*>(nullptr);
        Q_EMIT edit->aboutToShow();
        return edit->actions().first();
    };
    ASSERT_NE(copy_item(), nullptr);
    const struct {
        const char* route;
        std::function<void()> choose;
    } routes[] = {
        {"click", [] { QTest::mouseClick(g_graph_view, Qt::LeftButton, {}, g_graph_view->rect().center()); }},
        {"title bar", [] { click_title_bar(sub()); }},
        {"Window > Graph", [] { win_frame_command(MENU_CMD_GRAPH); }},
    };
    for (const auto& r : routes) {
        sub()->setGeometry(300, 20, 400, 300);
        click_title_bar(win_layout_window(SLOT_RESULTS));
        loop_turn();
        EXPECT_EQ(copy_item()->text().toStdString(), "&Copy\tCtrl+C") << r.route;
        r.choose();
        loop_turn();
        QAction* copy = copy_item();
        EXPECT_EQ(copy->text().toStdString(), "&Copy Graph\tCtrl+C") << r.route;
        EXPECT_TRUE(copy->isEnabled()) << r.route;
        QGuiApplication::clipboard()->clear();
        copy->trigger();
        loop_turn();
        const QMimeData* m = QGuiApplication::clipboard()->mimeData();
        EXPECT_TRUE(m && m->hasFormat("image/svg+xml")) << r.route;
        EXPECT_EQ(type_line("di 5"), "di 5\r") << r.route;
    }
}

TEST_F(GraphWindowTest, CopyPutsTheMetafileSettingsOrTheWindowsSize) {
    begin();
    box(2000, 2000, 20000, 30000);
    end();
    resize_view(320, 240);
    win_gph_copy();
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(m, nullptr);
    const QString svg = QString::fromUtf8(m->data("image/svg+xml"));
    EXPECT_TRUE(svg.contains("width=\"150.00mm\" height=\"100.00mm\"")) << svg.left(300).toStdString();
    EXPECT_TRUE(svg.contains("viewBox=\"0 0 1800 1200\""));
    QImage png = QImage::fromData(m->data("image/png"), "PNG");
    EXPECT_EQ(png.size(), QSize(1800, 1200));
    // Copies are black on white unless the preferences say otherwise.
    png = png.convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(count(png, QColor(0, 0, 0)), 2 * (1575 + 936) - 40);
    EXPECT_GT(count(png, QColor(255, 255, 255)), 1800 * 1200 / 2);

    // A bitmap is the window's client size with the graph drawn over all
    // of it: the whole outline, corners in all four quarters.
    g_gph_prefs.copy_metafile = 0;
    win_gph_copy();
    m = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->hasFormat("image/svg+xml"));
    png = QImage::fromData(m->data("image/png"), "PNG").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(png.size(), QSize(320, 240));
    const QColor black(0, 0, 0);
    const int ink = count(png, black);
    EXPECT_GT(ink, 2 * (280 + 187) - 40);
    EXPECT_LT(ink, 2 * (280 + 187) + 40);
    for (const QRect quarter : {QRect(0, 0, 160, 120), QRect(160, 0, 160, 120), QRect(0, 120, 160, 120),
                                QRect(160, 120, 160, 120)})
        EXPECT_GT(count(png, black, quarter), 100) << quarter.x() << "," << quarter.y();
    EXPECT_EQ(count(png, QColor(255, 255, 255)) + ink, 320 * 240);
}

TEST_F(GraphWindowTest, FontsTurnsWindowsFontsOnAndKeepsTheFace) {
    begin();
    end();
    g_gph_prefs.win_fonts = 0;
    PromptAnswer a;
    a.result = PromptResult::OK;
    a.font.face = "DejaVu Sans";
    a.font.weight = 700;
    prompter().answer(a);
    ASSERT_TRUE(win_gph_choose_font());
    EXPECT_EQ(g_gph_prefs.win_fonts, 1);
    EXPECT_STREQ(g_gph_prefs.font.face, "DejaVu Sans");
    EXPECT_EQ(g_gph_prefs.font.weight, 700);
    prompter().answer(PromptResult::CANCEL);
    EXPECT_FALSE(win_gph_choose_font());
    EXPECT_STREQ(g_gph_prefs.font.face, "DejaVu Sans");
}

TEST_F(GraphWindowTest, PrintingMakesAPageForEachCopyAndCancelStopsIt) {
    begin();
    box(2000, 2000, 20000, 30000);
    end();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("g.pdf");
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        ASSERT_EQ(win_gph_print_on(&printer, 3, 125, 100), 0);
    }
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    int pages = 0;
    for (const QByteArray& line : bytes.split('\n'))
        if (line == "/Type /Page") ++pages;
    EXPECT_EQ(pages, 3);

    // Cancel in the abort box stops the print at the next record.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "PRINTDLGBOX")
                if (auto* b = w->findChild<QPushButton*>()) b->click();
    });
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("cancelled.pdf"));
    EXPECT_EQ(win_gph_print_on(&printer, 25, 125, 100), 1);
}

// The print dialog opens on the printer and output file of the last print.
TEST_F(GraphWindowTest, ThePrintDialogKeepsTheLastPrinterAndFile) {
    begin();
    box(2000, 2000, 20000, 30000);
    end();
    win_printer_forget();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("kept.pdf");
    QString opened_on_file, opened_on_printer;
    // The first print: the user picks printing to a file and names it.
    post_to_modal([&](QWidget* w) {
        auto* printers = w->findChild<QComboBox*>("printers");
        auto* file = w->findChild<QLineEdit*>("filename");
        if (printers && file) {
            printers->setCurrentIndex(printers->count() - 1);
            file->setText(pdf);
            opened_on_printer = printers->currentText();
        }
        static_cast<QDialog*>(w)->accept();
    });
    EXPECT_EQ(win_gph_print(nullptr), 0);
    const QString to_file = opened_on_printer;
    ASSERT_FALSE(to_file.isEmpty()) << "no printer list in the dialog";
    EXPECT_TRUE(QFile::exists(pdf));
    QFile::remove(pdf);
    // The next one opens on the same choice.
    post_to_modal([&](QWidget* w) {
        auto* printers = w->findChild<QComboBox*>("printers");
        auto* file = w->findChild<QLineEdit*>("filename");
        if (printers && file) {
            opened_on_file = file->text();
            opened_on_printer = printers->currentText();
        }
        static_cast<QDialog*>(w)->accept();
    });
    EXPECT_EQ(win_gph_print(nullptr), 0);
    EXPECT_EQ(opened_on_file, pdf);
    EXPECT_EQ(opened_on_printer, to_file);
    EXPECT_TRUE(QFile::exists(pdf));
    win_printer_forget();
}

QAction* tool(int id) {
    for (QAction* a : g_ovframe->toolbar()->actions())
        if (!a->isSeparator() && a->data().toInt() == id) return a;
    return nullptr;
}

TEST_F(GraphWindowTest, ToolbarAndCursorFollowTheGraph) {
    win_toolbar_create(frame());
    QAction* print = tool(10);
    QAction* to_front = tool(83);
    ASSERT_TRUE(print && to_front);
    EXPECT_FALSE(print->isEnabled());
    EXPECT_FALSE(to_front->isEnabled());

    // While a graph is drawn the program shows the wait cursor and Print
    // waits for the graph's end.
    begin();
    box(2000, 2000, 20000, 30000);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_TRUE(to_front->isEnabled());
    EXPECT_FALSE(print->isEnabled());
    end();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(print->isEnabled());
    resize_view(300, 200);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Closing the window greys both; an open log keeps Print until it
    // closes.
    sub()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(to_front->isEnabled());
    EXPECT_FALSE(print->isEnabled());
    const int saved_fd = g_chan[CHAN_LOG].fd;
    g_chan[CHAN_LOG].fd = 99;
    win_log_opened(99);
    EXPECT_TRUE(print->isEnabled());
    win_log_closed();
    g_chan[CHAN_LOG].fd = saved_fd;
    EXPECT_FALSE(print->isEnabled());
}

TEST_F(GraphWindowTest, TheSheetRedrawsOnceAsThePageShownAsks) {
    begin();
    box(2000, 2000, 20000, 30000);
    end();
    resize_view(320, 240);
    const QColor red(255, 0, 0), green(0, 255, 0);
    GraphPrefsSheet sheet(frame());
    auto* tabs = qobject_cast<QTabWidget*>(find_widget(&sheet, "pages"));
    auto* buttons = qobject_cast<QDialogButtonBox*>(find_widget(&sheet, "buttons"));
    ASSERT_TRUE(tabs && buttons);
    QPushButton* apply = buttons->button(QDialogButtonBox::Apply);
    ASSERT_NE(apply, nullptr);
    EXPECT_FALSE(apply->isEnabled());

    // A colour picked on the Colors page offers Apply, which redraws.
    PromptAnswer colour;
    colour.result = PromptResult::OK;
    colour.colour = 0xFF0000;
    prompter().answer(colour);
    qobject_cast<QPushButton*>(find_widget(&sheet, "pen1"))->click();
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_EQ(count(win_gph_image(), red), 0);
    apply->click();
    EXPECT_GT(count(win_gph_image(), red), 500);
    EXPECT_FALSE(apply->isEnabled());

    // On the thickness page Apply redraws only while thicknesses show on
    // the screen.
    tabs->setCurrentWidget(find_widget(&sheet, "THICK"));
    g_gph_prefs.red[1] = 0;
    g_gph_prefs.green[1] = 255;
    qobject_cast<QSlider*>(find_widget(&sheet, "thick1"))->setValue(3);
    apply->click();
    EXPECT_EQ(count(win_gph_image(), green), 0);
    g_gph_prefs.show_thick = 1;
    qobject_cast<QSlider*>(find_widget(&sheet, "thick1"))->setValue(2);
    apply->click();
    // Lines two pixels wide.
    EXPECT_GT(count(win_gph_image(), green), 2 * 2 * (280 + 187) - 80);

    // Cancel on another page puts every value back and redraws.
    tabs->setCurrentWidget(find_widget(&sheet, "CHECKS"));
    sheet.reject();
    EXPECT_EQ(count(win_gph_image(), green), 0);
    EXPECT_GT(count(win_gph_image(), CYAN), 500);
}

// Only under a real X server with xclip (ui/window/tests/xvfb_smoke.sh,
// outside CI): other programs see both formats of the copied graph.
TEST_F(GraphWindowTest, OtherProgramsSeeTheCopyOnTheXClipboard) {
    const QString xclip = QStandardPaths::findExecutable("xclip");
    if (QGuiApplication::platformName() != "xcb" || xclip.isEmpty())
        GTEST_SKIP() << "needs the xcb platform and xclip";
    begin();
    box(2000, 2000, 20000, 30000);
    end();
    win_gph_copy();
    // This program serves the clipboard: its event loop runs while xclip
    // asks for it.
    auto ask = [&](const char* target) {
        QProcess p;
        p.start(xclip, {"-selection", "clipboard", "-t", target, "-o"});
        if (!p.waitForStarted()) return QByteArray();
        QEventLoop loop;
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        if (p.state() != QProcess::NotRunning) loop.exec();
        return p.readAllStandardOutput();
    };
    const QByteArray targets = ask("TARGETS");
    EXPECT_TRUE(targets.contains("image/svg+xml")) << targets.toStdString();
    EXPECT_TRUE(targets.contains("image/png")) << targets.toStdString();
    EXPECT_TRUE(ask("image/svg+xml").contains("viewBox=\"0 0 1800 1200\""));
    EXPECT_EQ(QImage::fromData(ask("image/png"), "PNG").size(), QSize(1800, 1200));
}

}  // namespace
