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
            gph_dev_pen_select(g_gph_dev.pen);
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
    const Ink k = ink(render([] { gph_dev_pie(11000, 16000, 5000, 0, 24575, 0); }), WHITE);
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
