// Tests of the graph device on a QImage: real renders through the renderer,
// judged by pixel statistics within one pixel
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include "graphics/device/qt/qpainter_device.h"
#include "graphics/gph_prefs.h"
#include "graphics/renderer.h"

namespace {

// The extent and count of the pixels of an image that differ from a colour.
struct Ink {
    int n = 0;
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Ink ink(const QImage& img, QColor bg, QRect within = QRect()) {
    Ink k;
    const QRect r = within.isNull() ? img.rect() : within;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            if (img.pixelColor(x, y) == bg) continue;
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
    static void SetUpTestSuite() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "orvex_qt_unit";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) app_ = new QGuiApplication(argc, argv);
    }
    void SetUp() override {
        saved_ = g_gph_prefs;
        g_gph_prefs = GraphPrefs{};
        img_.fill(Qt::white);
        dev_ = new QPainterDevice(&img_);
        // 321 x 232 pixels: columns map to x = column / 100, rows to about
        // y = row / 100 + 4.
        gph_dev_surface(dev_, 0, 0, 321, 232);
        gph_dev_begin(23063, 32000);
        gph_dev_flags(0, 0);
        gph_dev_text_size(570, 290);
        gph_dev_pen_select(1);
    }
    void TearDown() override {
        gph_dev_surface(nullptr, 0, 0, 1, 1);
        delete dev_;
        g_gph_prefs = saved_;
    }
    // Ends the painting so the image holds every pixel.
    const QImage& image() {
        delete dev_;
        dev_ = new QPainterDevice(&img_);
        gph_dev_surface(dev_, 0, 0, 321, 232);
        return img_;
    }
    static inline QGuiApplication* app_ = nullptr;
    QImage img_{321, 232, QImage::Format_RGB32};
    QPainterDevice* dev_ = nullptr;
    GraphPrefs saved_;
};

TEST_F(QtRender, ScreenLinesKeepTheirEndPixelPrintedOnesDoNot) {
    gph_dev_line(1000, 1000, 1000, 20000, 1);   // y = 10 + 4 + 1
    const Ink k = ink(image(), Qt::white);
    EXPECT_EQ(k.n, 191);
    EXPECT_EQ(k.left, 10);
    EXPECT_EQ(k.right, 200);
    EXPECT_EQ(k.top, 15);
    EXPECT_EQ(k.bottom, 15);
    EXPECT_EQ(img_.pixelColor(200, 15), QColor(0, 255, 255));

    img_.fill(Qt::white);
    gph_dev_flags(1, 0);
    gph_dev_line(1000, 1000, 1000, 20000, 1);   // printed: y = 10 + 1
    const Ink p = ink(image(), Qt::white);
    EXPECT_EQ(p.n, 190);
    EXPECT_EQ(p.right, 199);
    EXPECT_EQ(p.top, 11);
}

TEST_F(QtRender, BoxesFillInsideTheirOutlineAndNothingOutside) {
    // Columns 5000-15000 are x 50-150; rows 2000-10000 are y 25-105.
    gph_dev_box(2000, 5000, 10000, 15000, 4);
    const QImage& img = image();
    const Ink all = ink(img, Qt::white);
    EXPECT_GE(all.left, 49);
    EXPECT_LE(all.right, 150);
    EXPECT_GE(all.top, 24);
    EXPECT_LE(all.bottom, 105);
    // Inside the outline every pixel is black at shade 4.
    const QRect inside(52, 27, 96, 76);
    EXPECT_EQ(ink(img, Qt::black, inside).n, 0);
    // The outline is drawn in the pen.
    EXPECT_EQ(img.pixelColor(50, 60), QColor(0, 255, 255));

    img_.fill(Qt::white);
    gph_dev_pen_select(3);
    gph_dev_box(2000, 5000, 10000, 15000, 2);
    EXPECT_EQ(ink(image(), QColor(127, 0, 0), inside).n, 0);   // red x 2 / 4
}

TEST_F(QtRender, PieAndSymbolsStayInTheirBoxes) {
    // From the radial at three quarters of a turn (down) counterclockwise to
    // the one at 0 (right): the lower right quarter. Centre x 160, y 115,
    // both radii 50.
    gph_dev_pie(11000, 16000, 5000, 0, 24575, 0);
    const Ink k = ink(image(), Qt::white);
    ASSERT_GT(k.n, 1500);
    EXPECT_GE(k.left, 159);
    EXPECT_LE(k.right, 211);
    EXPECT_GE(k.top, 114);
    EXPECT_LE(k.bottom, 166);

    img_.fill(Qt::white);
    // "p" at 1000 is drawn at 666: half (7 + 7) / 2; its lines reach one
    // unit further right and down, where the device leaves the end out.
    gph_dev_symbol(11000, 16000, 1000, 6);
    const Ink p = ink(image(), Qt::white);
    EXPECT_EQ(p.left, 160 - 7);
    EXPECT_EQ(p.right, 160 + 7);
    EXPECT_EQ(p.top, 115 - 7);
    EXPECT_EQ(p.bottom, 115 + 7);
}

TEST_F(QtRender, RightAlignedTextEndsAtItsColumn) {
    g_gph_prefs.win_fonts = 1;
    gph_dev_text_size(1500, 800);
    gph_dev_text_win("Wide", 12000, 30000, 0, 1);
    const Ink k = ink(image(), Qt::white);
    ASSERT_GT(k.n, 20);
    EXPECT_LE(k.right, 301);
    EXPECT_GT(k.right, 280);

    img_.fill(Qt::white);
    gph_stroke_text("Wide", 12000, 30000, 0, 1);
    const Ink s = ink(image(), Qt::white);
    ASSERT_GT(s.n, 20);
    EXPECT_LE(s.right, 301);
}

}  // namespace
