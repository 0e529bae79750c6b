// Window fonts as the toolkit makes them, and the canvas that our painted windows draw through.
#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QMdiSubWindow>
#include <QPainter>

#include <string>

#include "ui/window/tests/harness.h"
#include "ui/common/canvas.h"
#include "ui/common/layout.h"
#include "ui/common/text_cells.h"
#include "engine/front_end.h"
#include "ui/window/frame.h"
#include "ui/window/qt_canvas.h"
#include "ui/window/results_window.h"
#include "ui/window/text_windows.h"
#include "ui/window/window_layout.h"

namespace {

// The face a font name resolves to under the tests' pinned fonts.
TEST(WindowFonts, NamesResolveToThePinnedFaces) {
    struct Case {
        const char* face;
        int height;
        const char* family;   // null: the GUI font
        bool fixed;
    };
    const Case cases[] = {
        {"Arial", -12, "Liberation Sans", false},
        {"Courier New", -13, "Liberation Mono", true},
        {"Orvex 6x8", -8, "DejaVu Sans Mono", true},
        {"Orvex 5x12", -12, "DejaVu Sans Mono", true},
        {"Terminal", -12, "DejaVu Sans Mono", true},
        {"MS Sans Serif", -11, nullptr, false},
        {"System", -13, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        WinFont rec;
        std::snprintf(rec.face, sizeof rec.face, "%s", c.face);
        rec.height = c.height;
        rec.weight = 400;
        const QFontInfo info(win_qfont(rec));
        const QString expected = c.family ? QString(c.family) : QFontInfo(QApplication::font()).family();
        EXPECT_EQ(info.family(), expected);
        EXPECT_EQ(info.fixedPitch(), c.fixed);
    }
    // The bitmap faces are drawn at the largest size whose advance does
    // not pass the bitmap face's width, which their cells then have.
    for (int which : {FONT_RESULTS, FONT_LOG, FONT_EDITOR}) {
        SCOPED_TRACE(which);
        const WinFont rec = win_font_default(which);
        QFont f = win_qfont(rec);
        EXPECT_EQ(win_cell_width(f), rec.width);
        EXPECT_LE(QFontMetricsF(f).horizontalAdvance(QLatin1Char('0')), rec.width + 1.0 / 64);
        f.setPixelSize(f.pixelSize() + 1);
        EXPECT_GT(QFontMetricsF(f).horizontalAdvance(QLatin1Char('0')), rec.width + 1.0 / 64);
    }
}

TEST(WindowText, InvalidBytesShowAsLatin1) {
    EXPECT_EQ(text_columns("abc"), 3);
    EXPECT_EQ(text_columns("gr\xc3\xbc\xc3\x9f"), 4);   // "grüß"
    EXPECT_EQ(text_columns("\xe2\x82\xac 5"), 3);        // euro sign
    EXPECT_EQ(text_columns("caf\xe9"), 4);               // Latin-1 é alone
    EXPECT_EQ(text_columns("\xc0\xaf"), 2);              // overlong: two bytes
    EXPECT_EQ(text_columns("\xed\xa0\x80"), 3);          // a surrogate: three bytes
    EXPECT_EQ(text_columns("\xf0\x9f\x98"), 3);          // cut short
    EXPECT_EQ(win_qstring("caf\xe9 \xc3\xa9"), QString::fromUtf8("caf\xc3\xa9 \xc3\xa9"));
    EXPECT_EQ(win_qstring(std::string("a\0b", 3)), QString(QChar('a')) + QChar(0) + QChar('b'));
}

// Text drawn through the toolkit's canvas leaves ink inside its box only;
// an inverted rectangle flips exactly its pixels.
TEST(WindowCanvas, TextInksItsBoxAndInvertFlipsItsRectangle) {
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    int box_w = 0, box_h = 0;
    {
        QPainter p(&image);
        QtCanvas canvas(&p);
        canvas.set_font(win_font_default(FONT_LOG));
        canvas.set_text_colour(0x000000);
        canvas.text(10, 5, "HELLO");
        box_w = canvas.text_width("HELLO");
        box_h = canvas.line_height();
        // A fixed-pitch face: the text fits the cells of its characters,
        // which are its advance rounded up.
        EXPECT_LE(box_w, 5 * canvas.char_width());
        EXPECT_GT(box_w, 4 * canvas.char_width());
        canvas.invert_rect(150, 10, 20, 10);
    }
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 140; ++x) {
            if (image.pixel(x, y) == qRgb(255, 255, 255)) continue;
            const bool in = x >= 10 && x < 10 + box_w && y >= 5 && y < 5 + box_h;
            ++(in ? inside : outside);
        }
    }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    int black = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 140; x < 200; ++x) black += image.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
    EXPECT_EQ(black, 200);
}

TEST(WindowCanvas, RecordingCanvasMeasuresInColumns) {
    RecordCanvas canvas(6, 10, 8);
    canvas.set_background(0xffffff, true);
    canvas.text(0, 10, "caf\xc3\xa9");
    EXPECT_EQ(canvas.text_width("caf\xc3\xa9"), 24);
    const std::vector<std::string> expected = {"back #ffffff opaque", "text 0 10 caf\xc3\xa9"};
    EXPECT_EQ(canvas.ops, expected);
}

}  // namespace

namespace {

// Default Windowing puts the frame and the windows back in their default
// places, the fonts back to their defaults and the line gap back to 1.
TEST_F(WindowTest, DefaultWindowingRestoresPlacesFontsAndLineGap) {
    frame();
    win_text_windows_create();
    layout_set_screen(1024, 768);
    win_layout_set(SLOT_RESULTS, 1, 5, 6, 300, 200);
    win_layout_follow();
    std::snprintf(g_window_fonts[FONT_RESULTS].face, sizeof g_window_fonts[FONT_RESULTS].face, "%s", "Arial");
    win_results_set_linegap(4);

    win_layout_apply_defaults();

    EXPECT_EQ(frame()->pos(), QPoint(187, 126));
    EXPECT_EQ(frame()->size(), QSize(650, 516));
    const QRect r = win_layout_window(SLOT_RESULTS)->geometry();
    EXPECT_EQ(r, QRect(142, 41, 501, 309));
    EXPECT_STREQ(g_window_fonts[FONT_RESULTS].face, "Orvex 6x8");
    EXPECT_EQ(QFontInfo(g_results_window->font()).family(), "DejaVu Sans Mono");
    EXPECT_EQ(win_results_linegap(), 1);
}

}  // namespace
