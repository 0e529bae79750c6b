// Tests of the graph device on a QImage: real renders through the renderer,
// judged by pixel statistics within one pixel
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "graphics/device/qt/offscreen_image.h"
#include "graphics/gph_prefs.h"
#include "graphics/renderer.h"

namespace {

constexpr GphRgb WHITE{255, 255, 255};
constexpr GphRgb BLACK{0, 0, 0};

// A rectangle of pixels, right and bottom included; empty means the image.
struct Area {
    int left = 0, top = 0, right = -1, bottom = -1;
};

// The extent and count of the pixels of an image that differ from a colour.
struct Ink {
    int n = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Ink ink(const GphPixels& img, GphRgb bg, Area within = {}) {
    Ink k;
    if (within.right < within.left) within = {0, 0, img.width - 1, img.height - 1};
    for (int y = within.top; y <= within.bottom; ++y)
        for (int x = within.left; x <= within.right; ++x) {
            if (img.at(x, y) == bg) continue;
            ++k.n;
            k.left = std::min(k.left, x);
            k.right = std::max(k.right, x);
            k.top = std::min(k.top, y);
            k.bottom = std::max(k.bottom, y);
        }
    return k;
}

class QtRender : public testing::Test {
protected:
    void SetUp() override {
        saved_ = g_gph_prefs;
        g_gph_prefs = GraphPrefs{};
        gph_dev_surface(nullptr, 0, 0, 321, 232);
        gph_dev_begin(23063, 32000);
        gph_dev_flags(0, 0);
        gph_dev_text_size(570, 290);
        gph_dev_pen_select(1);
    }
    void TearDown() override {
        gph_dev_surface(nullptr, 0, 0, 1, 1);
        g_gph_prefs = saved_;
    }
    // Runs `draw` through the renderer onto a white 321 x 232 image, whose
    // columns map to x = column / 100 and rows to about y = row / 100 + 4.
    static GphPixels render(const std::function<void()>& draw) {
        return gph_qt_with_image(321, 232, [&](GphDevice& dev) {
            gph_dev_surface(&dev, 0, 0, 321, 232);
            gph_dev_pen_select(g_gph_renderer.pen);
            draw();
            gph_dev_surface(nullptr, 0, 0, 321, 232);
        });
    }
    GraphPrefs saved_;
};

TEST_F(QtRender, ScreenLinesKeepTheirEndPixelPrintedOnesDoNot) {
    // y = 10 + 4 + 1
    const GphPixels img = render([] { gph_dev_line(1000, 1000, 1000, 20000, 1); });
    const Ink k = ink(img, WHITE);
    EXPECT_EQ(k.n, 191);
    EXPECT_EQ(k.left, 10);
    EXPECT_EQ(k.right, 200);
    EXPECT_EQ(k.top, 15);
    EXPECT_EQ(k.bottom, 15);
    EXPECT_EQ(img.at(200, 15), (GphRgb{0, 255, 255}));

    gph_dev_flags(1, 0);
    // printed: y = 10 + 1
    const Ink p = ink(render([] { gph_dev_line(1000, 1000, 1000, 20000, 1); }), WHITE);
    EXPECT_EQ(p.n, 190);
    EXPECT_EQ(p.right, 199);
    EXPECT_EQ(p.top, 11);
}

TEST_F(QtRender, BoxesFillInsideTheirOutlineAndNothingOutside) {
    // Columns 5000-15000 are x 50-150; rows 2000-10000 are y 25-105.
    const GphPixels img = render([] { gph_dev_box(2000, 5000, 10000, 15000, 4); });
    const Ink all = ink(img, WHITE);
    EXPECT_GE(all.left, 49);
    EXPECT_LE(all.right, 150);
    EXPECT_GE(all.top, 24);
    EXPECT_LE(all.bottom, 105);
    // Inside the outline every pixel is black at shade 4.
    const Area inside{52, 27, 147, 102};
    EXPECT_EQ(ink(img, BLACK, inside).n, 0);
    // The outline is drawn in the pen.
    EXPECT_EQ(img.at(50, 60), (GphRgb{0, 255, 255}));

    const GphPixels red = render([] {
        gph_dev_pen_select(3);
        gph_dev_box(2000, 5000, 10000, 15000, 2);
    });
    EXPECT_EQ(ink(red, GphRgb{127, 0, 0}, inside).n, 0);   // red x 2 / 4
}

TEST_F(QtRender, HollowSymbolsBetweenFilledBoxesStayHollow) {
    // The device keeps the brush in use between operations: a symbol after a
    // filled box must be hollow, and the same fill after it filled again.
    const GphPixels img = render([] {
        gph_dev_box(2000, 5000, 10000, 15000, 4);
        gph_dev_symbol(11000, 25000, 3000, 1);
        gph_dev_box(12000, 5000, 20000, 15000, 4);
    });
    EXPECT_EQ(img.at(250, 115), WHITE);
    EXPECT_EQ(ink(img, BLACK, Area{52, 27, 147, 102}).n, 0);
    EXPECT_EQ(ink(img, BLACK, Area{52, 127, 147, 202}).n, 0);
}

TEST_F(QtRender, PieAndSymbolsStayInTheirBoxes) {
    // From the radial at three quarters of a turn (down) counterclockwise to
    // the one at 0 (right): the lower right quarter. Centre x 160, y 115,
    // both radii 50.
    const Ink k = ink(render([] { gph_dev_pie(11000, 16000, 5000, 24575, 0, 0); }), WHITE);
    ASSERT_GT(k.n, 1500);
    EXPECT_GE(k.left, 159);
    EXPECT_LE(k.right, 211);
    EXPECT_GE(k.top, 114);
    EXPECT_LE(k.bottom, 166);

    // "p" at 1000 is drawn at 666: half (7 + 7) / 2; its lines reach one
    // unit further right and down, where the device leaves the end out.
    const Ink p = ink(render([] { gph_dev_symbol(11000, 16000, 1000, 6); }), WHITE);
    EXPECT_EQ(p.left, 160 - 7);
    EXPECT_EQ(p.right, 160 + 7);
    EXPECT_EQ(p.top, 115 - 7);
    EXPECT_EQ(p.bottom, 115 + 7);
}

// The number of pixels of exactly one colour, within an area.
int count(const GphPixels& img, GphRgb c, Area within = {}) {
    if (within.right < within.left) within = {0, 0, img.width - 1, img.height - 1};
    int n = 0;
    for (int y = within.top; y <= within.bottom; ++y)
        for (int x = within.left; x <= within.right; ++x) n += img.at(x, y) == c;
    return n;
}

TEST_F(QtRender, PieSectorsRunCounterclockwiseFromTheFirstAngle) {
    // A quarter turn from 0 (right) to 8192 (up): the upper right quarter of
    // the disc around x 160, y 115 with radii 50, about pi 50^2 / 4 = 1963
    // pixels.
    const Ink q = ink(render([] { gph_dev_pie(11000, 16000, 5000, 0, 8192, 0); }), WHITE);
    EXPECT_NEAR(q.n, 1963, 150);
    EXPECT_GE(q.left, 159);
    EXPECT_LE(q.right, 211);
    EXPECT_GE(q.top, 64);
    EXPECT_LE(q.bottom, 116);

    // Shares of 50, 30 and 20 percent as a pie lays them end to end, each
    // slice in a pen of its own: every colour covers its share of the disc.
    const GphPixels img = render([] {
        const int ends[] = {0, 16383, 16383 + 9830, 32767};
        for (int k = 0; k < 3; ++k) {
            gph_dev_pen_select(k + 2);
            gph_dev_pie(11000, 16000, 5000, ends[k], ends[k + 1], 0);
        }
    });
    const GphRgb colours[] = {{255, 255, 0}, {255, 0, 0}, {0, 128, 0}};
    const double shares[] = {0.5, 0.3, 0.2};
    int n[3], total = 0;
    for (int k = 0; k < 3; ++k) total += n[k] = count(img, colours[k]);
    ASSERT_GT(total, 7000);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(double(n[k]) / total, shares[k], 0.03) << k;
    // The first slice is the upper half: nothing of it lies below the
    // centre row 115, and above it nothing else is drawn.
    const Area above{0, 0, 320, 113}, below{0, 117, 320, 231};
    EXPECT_EQ(count(img, colours[0], below), 0);
    EXPECT_EQ(count(img, colours[0], above), ink(img, WHITE, above).n);
}

TEST_F(QtRender, ThinSectorsAreSliversAndNeverTheWholeDisc) {
    // The disc around x 160, y 115 with radii 50 has about 7850 pixels.
    // Sectors of 1, 10 and 30 units of the 32767 to the turn are a fraction
    // of a pixel wide at the edge: a sliver along their radial, drawn in the
    // pen, and nothing of the rest of the disc.
    struct Case {
        int angle1, angle2;
    };
    for (const Case c : {Case{0, 1}, Case{0, 10}, Case{0, 30}, Case{100, 130}}) {
        const Ink k = ink(render([&] { gph_dev_pie(11000, 16000, 5000, c.angle1, c.angle2, 0); }), WHITE);
        EXPECT_GE(k.n, 40) << c.angle1 << " " << c.angle2;    // the radius at least
        EXPECT_LE(k.n, 160) << c.angle1 << " " << c.angle2;
        EXPECT_GE(k.left, 159) << c.angle1 << " " << c.angle2;
        EXPECT_GE(k.top, 113) << c.angle1 << " " << c.angle2;
        EXPECT_LE(k.bottom, 116) << c.angle1 << " " << c.angle2;
    }
    // No span at all draws nothing.
    EXPECT_EQ(ink(render([] { gph_dev_pie(11000, 16000, 5000, 100, 100, 0); }), WHITE).n, 0);

    // A pie of 10000 and 3 as its slices lie: 0 to 32757 and 32757 to 32767.
    // The first slice's colour covers all but a sliver of the disc.
    const GphPixels img = render([] {
        gph_dev_pen_select(2);
        gph_dev_pie(11000, 16000, 5000, 0, 32757, 0);
        gph_dev_pen_select(3);
        gph_dev_pie(11000, 16000, 5000, 32757, 32767, 0);
    });
    const int disc = ink(img, WHITE).n;
    ASSERT_GT(disc, 7000);
    EXPECT_GE(count(img, GphRgb{255, 255, 0}), 0.99 * disc);
    EXPECT_GT(count(img, GphRgb{255, 0, 0}), 0);
}

TEST_F(QtRender, WindowsFontCellIsTheFontHeight) {
    // The font's height is its cell, ascent plus descent. Liberation Sans
    // (the face of "Arial") has ascent 1854, descent 434 and capitals 1409
    // high in 2048 units to the em: a capital is 1409 / 2288 of the cell.
    // Text size 10000 x 5000 on the 321 x 232 image: a cell of
    // 12000 * 231 / 23063 + 4 = 124 pixels for horizontal text and
    // 6000 * 231 / 23063 + 4 = 64 for vertical text (the width is its
    // height). The em would make capitals 1409 / 2048 of it, 9 pixels more.
    // Smoothed edges may add a pixel at either end.
    g_gph_prefs.win_fonts = 1;
    gph_dev_text_size(10000, 5000);
    struct Case {
        int vertical, cell;
    };
    for (const Case c : {Case{0, 124}, Case{1, 64}}) {
        const Ink k = ink(render([&] { gph_dev_text_win("H", 18000, 10000, c.vertical, -1); }), WHITE);
        ASSERT_GT(k.n, 50) << c.vertical;
        const int capital = c.vertical ? k.right - k.left + 1 : k.bottom - k.top + 1;
        EXPECT_NEAR(capital, c.cell * 1409.0 / 2288, 2.5) << c.vertical;
    }
}

TEST_F(QtRender, RightAlignedTextEndsAtItsColumn) {
    g_gph_prefs.win_fonts = 1;
    gph_dev_text_size(1500, 800);
    const Ink k = ink(render([] { gph_dev_text_win("Wide", 12000, 30000, 0, 1); }), WHITE);
    ASSERT_GT(k.n, 20);
    EXPECT_LE(k.right, 301);
    EXPECT_GT(k.right, 280);

    const Ink s = ink(render([] { gph_stroke_text("Wide", 12000, 30000, 0, 1); }), WHITE);
    ASSERT_GT(s.n, 20);
    EXPECT_LE(s.right, 301);
}

}  // namespace
