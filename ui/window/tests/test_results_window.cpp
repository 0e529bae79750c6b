// The painted Results window: a drag and Copy through the frame, Copy Table, Table Copy Options, and painting on screen.
#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QFontDialog>
#include <QFontInfo>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/engine_cmds.h"
#include "engine/interp_state.h"
#include "engine/macros.h"
#include "engine/output.h"
#include "engine/memory.h"
#include "engine/run_facts.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "net/net_cmds.h"
#include "tests/unit/test_support.h"
#include "ui/common/general_prefs.h"
#include "ui/common/layout.h"
#include "ui/common/results_buffer.h"
#include "ui/common/results_view.h"
#include "ui/common/table_copy.h"
#include "engine/front_end.h"
#include "ui/window/frame.h"
#include "ui/window/qt_prompter.h"
#include "ui/window/results_window.h"
#include "ui/window/tests/harness.h"
#include "ui/window/text_windows.h"
#include "ui/window/window_layout.h"

namespace {

class ResultsWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        saved_more_ = g_set.more;
        g_set.more = 1;   // output never waits at --more-- here
        frame()->resize(800, 600);
        frame()->show();
        frame()->activateWindow();
        win_text_windows_create();
        win_rbuf_init();
        win_layout_window_show_results();
        process_events();
    }
    void TearDown() override {
        g_set.more = saved_more_;
        WindowTest::TearDown();
    }
    int saved_more_ = 0;
    static void win_layout_window_show_results() {
        auto* sub = qobject_cast<QMdiSubWindow*>(g_results_window->parentWidget());
        sub->setGeometry(0, 0, 500, 300);
        sub->show();
    }
    // The --more-- pauses of a listing answered with the keys in order (a
    // space once they run out), keeping the text shown at each pause; while
    // it lives output pauses: interactive, more on, the frame open.
    class AnsweredPauses {
    public:
        explicit AnsweredPauses(const std::string& keys) : saved_batch_(g_batch), saved_wait_(g_rbuf_wait_key) {
            keys_ = keys;
            shown_.clear();
            g_batch = 0;
            g_set.more = 0;
            g_frame.minimised = 0;
            g_rbuf_wait_key = []() -> int {
                shown_.push_back(g_results_window->held_text().toStdString());
                return shown_.size() <= keys_.size() ? keys_[shown_.size() - 1] : ' ';
            };
            win_more_reset();
        }
        ~AnsweredPauses() {
            g_rbuf_wait_key = saved_wait_;
            g_batch = saved_batch_;
        }
        AnsweredPauses(const AnsweredPauses&) = delete;
        AnsweredPauses& operator=(const AnsweredPauses&) = delete;
        const std::vector<std::string>& shown() const { return shown_; }

    private:
        static inline std::string keys_;
        static inline std::vector<std::string> shown_;
        int saved_batch_;
        int (*saved_wait_)();
    };
    static QPoint cell(int line, int col) {
        const int row = line - (g_rbuf.last_line - g_rview.rows - g_rview.scroll_back + 1);
        return {col * g_rview.char_width + 1, row * g_rview.line_height + 1};
    }
};

TEST_F(ResultsWindowTest, DragAndCopyGiveTheSelectedText) {
    win_results_write("alpha beta\ngamma delta\n");
    QWidget* view = g_results_window->viewport();
    const int l1 = g_rbuf.last_line - 2;
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, cell(l1, 6));
    QTest::mouseMove(view, cell(l1 + 1, 4));
    QMouseEvent move(QEvent::MouseMove, cell(l1 + 1, 4), view->mapToGlobal(cell(l1 + 1, 4)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, cell(l1 + 1, 4));
    ASSERT_TRUE(g_results_window->has_selection());
    win_frame_command(6);
    EXPECT_EQ(QApplication::clipboard()->text(), "beta\r\ngamma\r\n");
    // A click without a drag leaves nothing to copy.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, cell(l1, 2));
    EXPECT_FALSE(g_results_window->has_selection());
    // The keyboard focus went back to the Command window.
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(g_command_line));
}

TEST_F(ResultsWindowTest, CopyTableAndItsOptions) {
    win_results_write("  a |  b\n  1 |  2\n");
    g_rview.has_selection = true;
    g_rview.anchor_line = g_rbuf.last_line - 2;
    g_rview.anchor_col = 0;
    g_rview.cur_line = g_rbuf.last_line - 1;
    g_rview.cur_col = 161;
    win_results_raise();
    g_tabcopy_bar_mode = TABCOPY_REMOVE_ALL;
    win_frame_command(131);
    EXPECT_EQ(QApplication::clipboard()->text(), "a\tb\r\n1\t2\r\n");
    // Remove none chosen and taken with OK; Cancel puts back the mode the
    // dialog found, after a click on another choice.
    post_to_modal([](QWidget* w) {
        w->findChild<QRadioButton*>("1102")->click();
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_EQ(win_tabcopy_dialog(), 0);
    EXPECT_EQ(g_tabcopy_bar_mode, TABCOPY_REMOVE_NONE);
    win_frame_command(131);
    EXPECT_EQ(QApplication::clipboard()->text(), "a\t|\tb\r\n1\t|\t2\r\n");
    post_to_modal([](QWidget* w) {
        EXPECT_TRUE(w->findChild<QRadioButton*>("1102")->isChecked());
        w->findChild<QRadioButton*>("1103")->click();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    EXPECT_EQ(win_tabcopy_dialog(), -1);
    EXPECT_EQ(g_tabcopy_bar_mode, TABCOPY_REMOVE_NONE);
}

// A screenful of output paints dark text on the light background, and the
// rows follow the line gap.
TEST_F(ResultsWindowTest, PaintsTheRingAndFollowsTheLineGap) {
    for (int i = 0; i < 40; ++i) win_results_write("xxxxxxxxxxxxxxxxxxxx\n");
    process_events();
    const QImage image = g_results_window->viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 20 * g_rview.char_width; ++x)
            if (qGray(image.pixel(x, y)) < 128) ++dark;
    EXPECT_GT(dark, 100);
    const int rows = g_rview.rows;
    win_results_set_linegap(10);
    EXPECT_EQ(g_rview.line_height, g_rview.text_height + 10);
    EXPECT_LT(g_rview.rows, rows);
    EXPECT_EQ(g_rbuf.more_count, g_rview.rows - 2);
    win_results_set_linegap(1);
}

// "b" at the --more-- pause of a help topic goes back: two empty lines,
// then the topic from its first line again; the next pause goes on.
TEST_F(ResultsWindowTest, HelpGoesBackAPageOnB) {
    if (!g_mem.block) {
        ASSERT_EQ(mem_set_size(MEM_DEFAULT_SIZE), 0);
    }
    const std::string dir = make_temp_dir("helpmore");
    std::string topic;
    for (int i = 1; i <= 60; ++i) topic += "line " + std::to_string(i) + " of the topic\n";
    write_file(dir + "/longt.hlp", topic);
    char saved_ado[MACRO_BUF];
    mac_get_bounded("S_ADO", saved_ado, sizeof saved_ado);
    ASSERT_EQ(mac_set("S_ADO", (dir + "/").c_str()), 0);
    // The first pause is answered with "b", the second with "q".
    AnsweredPauses pauses("bq");
    const std::vector<std::string>& shown = pauses.shown();
    static char line[] = "longt";
    tok_set_input(line);
    const int rc = cmd_help(0);
    mac_set("S_ADO", saved_ado);
    remove_tree(dir);

    EXPECT_EQ(rc, 1);   // "q" at the second pause
    ASSERT_EQ(shown.size(), 2u);
    // What stood above the first pause, and what came after it.
    const std::string& first = shown[0];
    const std::string& second = shown[1];
    ASSERT_EQ(second.compare(0, first.size() - std::strlen("--more--"), first, 0,
                             first.size() - std::strlen("--more--")), 0);
    const size_t last = first.rfind("line ");
    ASSERT_NE(last, std::string::npos);
    const std::string paused_at = first.substr(last, first.find('\n', last) - last + 1);
    const std::string after = second.substr(first.size() - std::strlen("--more--"));
    EXPECT_EQ(after.substr(0, 2 + std::strlen("line 1 of the topic\nline 2 of")), "\n\nline 1 of the topic\nline 2 of")
        << "paused at " << paused_at << "then came:\n" << after;
}

// type at the --more-- pause: Enter and "l" show one line more, a space a
// page, and "q" stops the listing at the line it paused at, with Break,
// also when the file is shorter than one block of the reader.
TEST_F(ResultsWindowTest, TypeStopsAtOnceOnQ) {
    const std::string dir = make_temp_dir("typemore");
    std::string rows;
    for (int i = 1; i <= 60; ++i) rows += "row " + std::to_string(i) + "\n";
    write_file(dir + "/sixty.txt", rows);
    AnsweredPauses pauses("\rl q");
    const std::vector<std::string>& shown = pauses.shown();
    std::string line = "\"" + dir + "/sixty.txt\"";
    tok_set_input(line.c_str());
    const int rc = cmd_type(0);
    out_flush();
    const std::string after = g_results_window->held_text().toStdString();
    g_interp.break_flag = 0;
    remove_tree(dir);

    EXPECT_EQ(rc, 1);
    ASSERT_EQ(shown.size(), 4u);
    // The last row above the "q" pause is the last row shown.
    auto last_row = [](const std::string& text) {
        const size_t at = text.rfind("row ");
        return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_FALSE(last_row(shown[3]).empty());
    EXPECT_EQ(last_row(after), last_row(shown[3]));
    EXPECT_EQ(after.find("row 60"), std::string::npos);
}

// The ink of a pixel on a black background: 0 red, 1 green, 2 both (two
// runs painted the same pixel); -1 the background.
int red_green_ink(QRgb p) {
    const bool red = qRed(p) >= 48, green = qGreen(p) >= 48;
    return red && green ? 2 : red ? 0 : green ? 1 : -1;
}

// Every character stands in its own cell: runs of two styles side by side
// never paint the same cell, also in faces whose advance is not a whole
// pixel, and the last run ends where its columns do.
TEST_F(ResultsWindowTest, NoTwoRunsPaintTheSameCell) {
    const ResultsColours saved_colours = g_rescolor;
    const WinFont saved_font = g_window_fonts[FONT_RESULTS];
    g_rescolor.table[0] = 0x000000;   // background
    g_rescolor.table[1] = 0x0000FF;   // plain text: red (red in the low byte)
    g_rescolor.table[3] = 0x00FF00;   // results: green
    const std::string text = "F(  1,   198) =", result = "1759.47";
    qobject_cast<QMdiSubWindow*>(g_results_window->parentWidget())->resize(760, 300);
    g_rview.has_selection = false;
    const struct {
        const char* face;
        int height, width;
    } fonts[] = {{"Orvex 6x8", -8, 6}, {"DejaVu Sans Mono", -12, 0}, {"Liberation Mono", -13, 0}, {"Arial", -12, 0}};
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.face);
        std::snprintf(g_window_fonts[FONT_RESULTS].face, sizeof g_window_fonts[FONT_RESULTS].face, "%s", f.face);
        g_window_fonts[FONT_RESULTS].height = f.height;
        g_window_fonts[FONT_RESULTS].width = f.width;
        g_results_window->font_metrics();
        win_rbuf_init();
        std::string kinds;
        for (int i = 0; i < 3; ++i) {
            win_rbuf_append(text.c_str(), 0);
            win_rbuf_append(result.c_str(), 2);
            kinds += std::string(text.size(), 'r') + std::string(result.size(), 'g');
        }
        win_rbuf_append("\n", 0);
        g_results_window->viewport()->repaint();
        const int columns = static_cast<int>(kinds.size());
        ASSERT_GE(g_results_window->viewport()->width(), columns * g_rview.char_width);
        const QImage image = g_results_window->viewport()->grab().toImage();
        const int row = g_rview.rows - 2;   // the line above the current one
        const auto cells = inks_by_cell(image, 0, row * g_rview.line_height, g_rview.text_height, g_rview.char_width,
                                        columns, red_green_ink);
        int inked = 0;
        for (int c = 0; c < columns; ++c) {
            const std::set<int> own{kinds[static_cast<size_t>(c)] == 'r' ? 0 : 1};
            if (!cells[static_cast<size_t>(c)].empty()) ++inked;
            EXPECT_TRUE(cells[static_cast<size_t>(c)].empty() || cells[static_cast<size_t>(c)] == own)
                << "column " << c;
        }
        EXPECT_GT(inked, columns / 2);
        // Nothing right of the last column.
        const auto beyond = inks_by_cell(image, columns * g_rview.char_width, row * g_rview.line_height,
                                         g_rview.text_height, g_rview.char_width, 4, red_green_ink);
        for (const auto& cell : beyond) EXPECT_TRUE(cell.empty());
    }
    g_rescolor = saved_colours;
    g_window_fonts[FONT_RESULTS] = saved_font;
    g_results_window->font_metrics();
}

// The default Results window holds 80 columns of its default font in the
// default slot, and an 80-character line shows its last character.
TEST_F(ResultsWindowTest, DefaultSlotHoldsEightyColumns) {
    layout_set_screen(1024, 768);
    win_layout_defaults();
    win_layout_follow();
    g_window_fonts[FONT_RESULTS] = win_font_default(FONT_RESULTS);
    g_results_window->font_metrics();
    process_events();
    EXPECT_EQ(g_rview.char_width, 6);
    EXPECT_GE(g_results_window->viewport()->width(), 80 * g_rview.char_width);
    EXPECT_GE(g_rview.rows, 20);
    win_rbuf_init();
    win_results_write((std::string(79, '-') + "X\n").c_str());
    g_results_window->viewport()->repaint();
    const QImage image = g_results_window->viewport()->grab().toImage();
    const QRgb back = image.pixel(image.width() - 1, 0);
    const auto cells = inks_by_cell(image, 79 * g_rview.char_width, (g_rview.rows - 2) * g_rview.line_height,
                                    g_rview.text_height, g_rview.char_width, 1, [back](QRgb p) {
                                        return std::abs(qGray(p) - qGray(back)) > 64 ? 0 : -1;
                                    });
    EXPECT_FALSE(cells[0].empty());
}

// The "&Fonts" dialogs of the character-cell windows offer fixed-pitch
// faces and start from the face, size and weight that painting uses.
TEST_F(ResultsWindowTest, FontsDialogsStartFromThePaintedFace) {
    for (int which : {FONT_RESULTS, FONT_LOG, FONT_VIEWER, FONT_EDITOR}) {
        SCOPED_TRACE(which);
        g_window_fonts[which] = win_font_default(which);
        const QFontInfo painted(win_qfont(g_window_fonts[which]));
        prompter().clear();
        EXPECT_FALSE(win_font_choose(which));   // cancelled: nothing changes
        ASSERT_EQ(prompter().requests.size(), 1u);
        const PromptFont& asked = prompter().requests[0].font;
        EXPECT_TRUE(asked.fixed_pitch_only);
        EXPECT_EQ(asked.face, painted.family().toStdString());
        EXPECT_EQ(asked.height, -painted.pixelSize());
        EXPECT_EQ(asked.weight, painted.weight());
        EXPECT_EQ(g_window_fonts[which].face, std::string(win_font_default(which).face));
    }
}

// OK in the toolkit's font dialog without a change keeps the Results text
// as it was: its face record, its size and its grid.
TEST_F(ResultsWindowTest, FontsDialogOkWithoutAChangeKeepsTheText) {
    g_window_fonts[FONT_RESULTS] = win_font_default(FONT_RESULTS);
    g_results_window->font_metrics();
    const int width = g_rview.char_width, height = g_rview.text_height;
    const int pixels = g_results_window->font().pixelSize();
    QtPrompter toolkit;
    ui_set_prompter(&toolkit);
    QString started;
    bool fixed = false;
    post_to_modal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFontDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        started = dialog->currentFont().family();
        fixed = dialog->testOption(QFontDialog::MonospacedFonts);
        dialog->accept();
    });
    const bool chosen = win_font_choose(FONT_RESULTS);
    ui_set_prompter(&prompter());
    EXPECT_TRUE(chosen);
    EXPECT_EQ(started, "DejaVu Sans Mono");
    EXPECT_TRUE(fixed);
    EXPECT_STREQ(g_window_fonts[FONT_RESULTS].face, "Orvex 6x8");
    EXPECT_EQ(g_results_window->font().pixelSize(), pixels);
    EXPECT_EQ(g_rview.char_width, width);
    EXPECT_EQ(g_rview.text_height, height);
}

}  // namespace
