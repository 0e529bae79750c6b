// The Viewer window: whelp and the Help menu open it, a click follows a link, the buttons and keys walk the history, the Command box runs a request, and closing it erases its pages.
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "engine/file_layer.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/run_facts.h"
#include "engine/tempfiles.h"
#include "engine/tokenizer.h"
#include "tests/unit/test_support.h"
#include "ui/common/layout.h"
#include "ui/common/viewer_requests.h"
#include "ui/ui_cmds.h"
#include "engine/front_end.h"
#include "ui/window/frame.h"
#include "ui/window/tests/harness.h"
#include "ui/window/text_windows.h"
#include "ui/window/viewer_window.h"
#include "ui/window/window_layout.h"

namespace {

class ViewerWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (!g_mem.block) {
            ASSERT_EQ(mem_set_size(MEM_DEFAULT_SIZE), 0);
        }
        if (!g_temp_dir[0]) {
            ASSERT_TRUE(file_temp_init());
        }
        dir_ = make_temp_dir("viewer");
        mac_get_bounded("S_ADO", saved_ado_, sizeof saved_ado_);
        ASSERT_EQ(mac_set("S_ADO", (dir_ + "/").c_str()), 0);
        saved_batch_ = g_batch;
        g_batch = 0;
        g_window_fonts[FONT_VIEWER] = win_font_default(FONT_VIEWER);
        write_file(dir_ + "/regress.hlp", "regress: see @contents!the contents@\n");
        write_file(dir_ + "/contents.hlp", "the contents\n");
        std::string many;
        for (int i = 0; i < 200; ++i) many += "line " + std::to_string(i) + "\n";
        write_file(dir_ + "/long.hlp", many);
        frame()->resize(900, 700);
        frame()->show();
    }
    void TearDown() override {
        WindowTest::TearDown();
        g_batch = saved_batch_;
        mac_set("S_ADO", saved_ado_);
        remove_tree(dir_);
    }
    static int whelp(const char* args) {
        tok_set_input(args);
        return cmd_whelp(0);
    }
    static QMdiSubWindow* sub() { return qobject_cast<QMdiSubWindow*>(g_viewer_window->parentWidget()); }
    static std::string title() { return sub()->windowTitle().toStdString(); }
    // A click on a character cell of a row of the text.
    static void click_cell(int row, int column) {
        const ViewerGeometry g = g_viewer_window->viewer_geometry();
        const QPoint p(10 + column * g.char_w + g.char_w / 2, g.text_top() + row * g.line_h + g.line_h / 2);
        QTest::mouseClick(g_viewer_window->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    }

    std::string dir_;

private:
    char saved_ado_[4096];
    int saved_batch_ = 0;
};

TEST_F(ViewerWindowTest, WhelpOpensTheViewerAndAClickFollowsALink) {
    ASSERT_EQ(whelp("regress"), 0);
    ASSERT_TRUE(g_viewer_window);
    EXPECT_EQ(sub()->objectName(), "OrvexLk");
    EXPECT_EQ(title(), "Orvex Help [regress]");
    EXPECT_EQ(g_viewer_window->command_box()->text(), "regress");
    const char* labels[] = {"&Back", "&Top", "&Search", "&Help !", "&Contents", "&What's New"};
    for (int id = 0; id < VIEW_BUTTONS; ++id) {
        EXPECT_EQ(g_viewer_window->button(id)->text().toStdString(), labels[id]);
        EXPECT_EQ(g_viewer_window->button(id)->isEnabled(), id >= VIEW_BUTTON_SEARCH) << id;
    }
    // The page opens with a blank line; the link's text starts at column 13.
    click_cell(1, 12);
    EXPECT_EQ(title(), "Orvex Help [regress]");
    click_cell(1, 13);
    EXPECT_EQ(title(), "Orvex Help [Contents]");
    EXPECT_TRUE(g_viewer_window->button(VIEW_BUTTON_BACK)->isEnabled());
    QTest::keyClick(g_viewer_window, Qt::Key_B);
    EXPECT_EQ(title(), "Orvex Help [regress]");
    EXPECT_FALSE(g_viewer_window->button(VIEW_BUTTON_BACK)->isEnabled());
}

// The ink of a pixel on the Viewer's white: 0 black text, 1 the green of
// links, 2 the blue of emphasis, 3 a mix of them; -1 the background. The
// hue of a blend with white does not depend on how much ink there is.
int viewer_ink(QRgb p) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    const int dark = 255 - std::min({r, g, b});
    if (dark < 24) return -1;
    const double green = double(g - std::max(r, b)) / dark, blue = double(b - std::max(r, g)) / dark;
    if (green < 0.12 && blue < 0.12) return 0;
    if (green > 0.35 && blue < 0.1) return 1;
    if (blue > 0.7) return 2;
    return 3;
}

// The page stands on its character grid far along a line: each column
// holds only the ink of its kind, the blank before a link stays blank, and
// a doubled mark shows one character in its own column.
TEST_F(ViewerWindowTest, PageTextStandsOnItsColumns) {
    const std::string pad(36, 'x');
    write_file(dir_ + "/grid.hlp",
               pad + " Go to @myhelp@, see ^this^ user@@example 2^^3 @regress!linear regression@ end\n");
    // What shows, and the ink of each column: T text, L link, E emphasis,
    // blank none.
    const std::string shown = pad + " Go to myhelp, see this user@example 2^3 linear regression end";
    const std::string kinds = std::string(36, 'T') + " TT TT LLLLLLT TTT EEEE TTTTTTTTTTTT TTT LLLLLL LLLLLLLLLL TTT";
    ASSERT_EQ(shown.size(), kinds.size());
    const struct {
        const char* face;
        int height, width;
    } fonts[] = {{"Orvex 5x12", -12, 5}, {"DejaVu Sans Mono", -12, 0}, {"Liberation Mono", -13, 0}};
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.face);
        std::snprintf(g_window_fonts[FONT_VIEWER].face, sizeof g_window_fonts[FONT_VIEWER].face, "%s", f.face);
        g_window_fonts[FONT_VIEWER].height = f.height;
        g_window_fonts[FONT_VIEWER].width = f.width;
        if (g_viewer_window) g_viewer_window->font_changed();
        ASSERT_EQ(whelp("grid"), 0);
        ASSERT_TRUE(g_viewer_window);
        sub()->resize(900, 300);
        process_events();
        const ViewerGeometry g = g_viewer_window->viewer_geometry();
        ASSERT_GE(g.client_w, 10 + static_cast<int>(shown.size()) * g.char_w);
        const QImage image = g_viewer_window->viewport()->grab().toImage();
        const auto cells = inks_by_cell(image, 10, g.text_top() + g.line_h, g.line_h, g.char_w,
                                        static_cast<int>(shown.size()), viewer_ink);
        for (size_t c = 0; c < shown.size(); ++c) {
            const int want = kinds[c] == 'T' ? 0 : kinds[c] == 'L' ? 1 : kinds[c] == 'E' ? 2 : -1;
            const std::set<int> expected = want < 0 ? std::set<int>{} : std::set<int>{want};
            EXPECT_EQ(cells[c], expected) << "column " << c << " '" << shown[c] << "'";
        }
        // A click on the link's shown text far along the line follows it.
        click_cell(1, static_cast<int>(shown.find("linear")) + 2);
        EXPECT_EQ(title(), "Orvex Help [regress]");
        QTest::keyClick(g_viewer_window, Qt::Key_B);
    }
    g_window_fonts[FONT_VIEWER] = win_font_default(FONT_VIEWER);
}

TEST_F(ViewerWindowTest, CommandBoxKeysAndScrolling) {
    ASSERT_EQ(whelp("long"), 0);
    ASSERT_TRUE(g_viewer_window);
    sub()->resize(500, 300);
    process_events();
    const ViewerGeometry g = g_viewer_window->viewer_geometry();
    ASSERT_GT(g.rows(), 2);
    QTest::keyClick(g_viewer_window, Qt::Key_PageDown);
    EXPECT_EQ(g_viewer.top, g.rows());
    QTest::keyClick(g_viewer_window, Qt::Key_Down);
    EXPECT_EQ(g_viewer.top, g.rows() + 1);
    EXPECT_EQ(g_viewer_window->verticalScrollBar()->value(), hlp_page_scroll_pos(g_viewer.top, g));
    g_viewer_window->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(g_viewer.top, 201 - g.rows() / 2);
    EXPECT_EQ(g_viewer_window->verticalScrollBar()->value(), 256);
    // The Command box runs what is typed into it.
    QTest::keyClick(g_viewer_window, Qt::Key_K);
    QLineEdit* box = g_viewer_window->command_box();
    box->setText("help:regress");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(title(), "Orvex Help [regress]");
    // Top walks back to the first page, at the line it was left on.
    QTest::keyClick(g_viewer_window, Qt::Key_T);
    EXPECT_EQ(title(), "Orvex Help [long]");
    EXPECT_EQ(g_viewer.top, 201 - g.rows() / 2);
}

// Help > Orvex Web Site hands the address to the desktop's opener and
// waits for it without holding up the windows: an opener that fails (no
// browser) gives the stop box once it ends, one that succeeds gives none.
TEST_F(ViewerWindowTest, TheWebSiteEntryReportsAFailedLaunch) {
    const std::string bin = dir_ + "/bin";
    ASSERT_EQ(mkdir(bin.c_str(), 0700), 0);
    // The address goes to a side file first and is renamed into place, so
    // the test never sees "args" before its contents are written.
    write_file(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir_ + "/args.part\"\nmv \"" + dir_ +
                                      "/args.part\" \"" + dir_ + "/args\"\nwhile [ ! -e \"" + dir_ +
                                      "/go\" ]; do sleep 0.05; done\nexit $(cat \"" + dir_ + "/go\")\n");
    ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0700), 0);
    ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));
    const auto watching = [] { return QCoreApplication::instance()->findChildren<QTimer*>().size(); };
    const qsizetype idle = watching();
    for (const char* status : {"3", "0"}) {
        std::remove((dir_ + "/go").c_str());
        std::remove((dir_ + "/args").c_str());
        prompter().clear();
        win_frame_command(126);
        // The opener runs with the address while the windows go on.
        ASSERT_TRUE(QTest::qWaitFor([this] { return read_file(dir_ + "/args") != "<missing>"; }, 60000));
        EXPECT_EQ(read_file(dir_ + "/args"), "http://www.orvex.com/\n");
        loop_turn();
        EXPECT_TRUE(prompter().log().empty()) << status;
        write_file(dir_ + "/go", status);
        ASSERT_TRUE(QTest::qWaitFor([&] { return watching() == idle; }, 60000)) << status;
        if (std::string(status) == "0") EXPECT_TRUE(prompter().log().empty());
        else EXPECT_EQ(prompter().log(), std::vector<std::string>{"Orvex: Could not launch browser."});
    }
}

TEST_F(ViewerWindowTest, HelpMenuOpensPagesAndClosingErasesThem) {
    win_frame_command(120);
    ASSERT_TRUE(g_viewer_window);
    EXPECT_EQ(title(), "Orvex Help [Contents]");
    const std::string first = g_viewer.history.entries[0].file;
    win_frame_command(125);   // a topic with no help file
    EXPECT_EQ(prompter().log().size(), 1u);
    EXPECT_EQ(g_viewer.history.current, 0);
    // A link to anything but a web address is not handed to the browser.
    prompter().clear();
    EXPECT_FALSE(hlp_follow("web:file:///etc/passwd", true));
    EXPECT_EQ(prompter().log(), std::vector<std::string>{"Orvex: Could not launch browser."});
    ASSERT_TRUE(file_exists(first.c_str()));
    sub()->close();
    process_events();
    EXPECT_FALSE(g_viewer_window);
    EXPECT_FALSE(file_exists(first.c_str()));
    EXPECT_EQ(g_viewer.history.current, -1);
}

TEST_F(ViewerWindowTest, AClosedViewerComesBackWhereTheUserPutIt) {
    const WindowLayout saved = g_layout;
    ASSERT_EQ(whelp("regress"), 0);
    ASSERT_TRUE(g_viewer_window);
    sub()->setGeometry(44, 22, 610, 420);
    process_events();
    const LayoutSlot slot = win_layout_get(SLOT_VIEWER);
    EXPECT_EQ(QRect(slot.x, slot.y, slot.width, slot.height), QRect(44, 22, 610, 420));
    sub()->close();
    process_events();
    ASSERT_FALSE(g_viewer_window);
    ASSERT_EQ(whelp("contents"), 0);
    ASSERT_TRUE(g_viewer_window);
    EXPECT_EQ(sub()->geometry(), QRect(44, 22, 610, 420));
    g_layout = saved;
}

// The Viewer keeps the keyboard it takes; closed by its close button, by
// Ctrl+W, from its system menu or by Alt+F4 (from its page or its Command
// box), it leaves the keyboard to the Command window.
// A menu of the frame's bar left without a choice gives the keys back to
// the Viewer that had them, not to the Command window.
TEST_F(ViewerWindowTest, TheFramesMenuBarGivesTheKeysBackToTheViewer) {
    win_text_windows_create();
    QApplication::setActiveWindow(frame());
    ASSERT_EQ(whelp("regress"), 0);
    ASSERT_TRUE(g_viewer_window);
    sub()->setGeometry(100, 20, 600, 400);
    loop_turn();
    QWidget* had = QApplication::focusWidget();
    ASSERT_TRUE(had && (had == g_viewer_window || g_viewer_window->isAncestorOf(had)));
    for (MenuRoute route : MENU_ROUTES) {
        leave_menu_bar_by(frame()->menuBar(), route);
        loop_turn();
        EXPECT_EQ(QApplication::focusWidget(), had) << menu_route_name(route);
        EXPECT_TRUE(g_command_line->text().isEmpty()) << menu_route_name(route);
    }
}

TEST_F(ViewerWindowTest, ClosingTheViewerGivesTheKeyboardBack) {
    win_text_windows_create();
    for (int slot : {SLOT_RESULTS, SLOT_COMMAND}) {
        win_layout_window(slot)->setGeometry(0, slot == SLOT_RESULTS ? 0 : 500, 800, slot == SLOT_RESULTS ? 500 : 100);
        win_layout_window(slot)->show();
    }
    QApplication::setActiveWindow(frame());
    const struct {
        const char* route;
        std::function<void()> close;
    } routes[] = {
        {"close button", [] { close_by(sub(), CloseRoute::BUTTON); }},
        {"Ctrl+W", [] { close_by(sub(), CloseRoute::CTRL_W); }},
        {"system menu", [] { close_by(sub(), CloseRoute::SYSTEM_MENU); }},
        {"Alt+F4", [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::AltModifier); }},
        {"Alt+F4 in its Command box",
         [] {
             g_viewer_window->command_box()->setFocus();
             QTest::keyClick(g_viewer_window->command_box(), Qt::Key_F4, Qt::AltModifier);
         }},
    };
    for (const auto& r : routes) {
        ASSERT_EQ(whelp("regress"), 0);
        ASSERT_TRUE(g_viewer_window);
        sub()->setGeometry(100, 20, 600, 400);
        sub()->raise();
        loop_turn();
        // It holds the keyboard: B is its Back key, not typing.
        EXPECT_TRUE(g_viewer_window->isAncestorOf(QApplication::focusWidget()) ||
                    QApplication::focusWidget() == g_viewer_window)
            << r.route;
        r.close();
        loop_turn();
        EXPECT_FALSE(g_viewer_window) << r.route;
        EXPECT_EQ(type_line("di 4"), "di 4\r") << r.route;
    }
}

}  // namespace
