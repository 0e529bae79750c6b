// Tests of the graph renderer, the stroke font and the replay, through the
// recording device
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "graphics/device/record_device.h"
#include "graphics/display_list.h"
#include "graphics/gph_prefs.h"
#include "graphics/graph.h"
#include "graphics/renderer.h"
#include "graphics/replay.h"

namespace {

using Ops = std::vector<std::string>;

// A surface of 32001 x 23064 pixels maps page units one to one: column c is
// x = c, row r is y = r (+ 4 on the screen).
constexpr int W = 32001, H = 23064;

class RenderTest : public testing::Test {
protected:
    void SetUp() override {
        saved_ = g_gph_prefs;
        g_gph_prefs = GraphPrefs{};
        g_gph_prefs.win_fonts = 0;
        gph_dev_surface(&dev_, 0, 0, W, H);
        gph_dev_begin(23063, 32000);
        gph_dev_flags(0, 0);
        gph_dev_text_size(570, 290);
        gph_dev_pen_select(1);
        dev_.ops.clear();
    }
    void TearDown() override {
        g_gph_prefs = saved_;
        gph_dev_surface(nullptr, 0, 0, 1, 1);
    }
    // The operations the recorded stream replays to, after the background.
    Ops replay(const std::vector<int>& records, int printing = 0, int copying = 0) {
        gph_rec_init();
        gph_rec_begin();
        for (int b : {0x81, 0x84, 0x01, 0x02, 0x00, 0x17, 0x5a, 0x00, 0x7d}) gph_rec_put_byte(b);
        for (int b : records) gph_rec_put_byte(b);
        gph_rec_put_byte(0x0f);
        gph_dev_pen_select(1);
        dev_.ops.clear();
        gph_replay(&dev_, 0, 0, W, H, printing, copying);
        Ops ops = dev_.ops;
        if (!printing && !copying && !ops.empty()) ops.erase(ops.begin());   // the background
        return ops;
    }
    RecordDevice dev_{W, H};
    GraphPrefs saved_;
};

// Words low byte first.
std::vector<int> w(std::initializer_list<int> values) {
    std::vector<int> out;
    for (int v : values) {
        out.push_back(v & 0xFF);
        out.push_back((v >> 8) & 0xFF);
    }
    return out;
}
std::vector<int> cat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(RenderTest, ShortStreamsReplayToTheirExactOperations) {
    struct Case {
        const char* what;
        std::vector<int> records;
        int printing, copying;
        Ops ops;
    };
    const Case cases[] = {
        {"line on the screen: +4, +1 and the end pixel",
         cat(cat({0x30}, w({100, 200, 300, 400})), {1}), 0, 0,
         {"line 200 105 400 305", "pixel 400 305 0,255,255"}},
        {"line printed: no offset, no end pixel, magnified",
         cat(cat({0x30}, w({100, 200, 300, 400})), {1}), 1, 0,
         {"line 200 101 400 301"}},
        {"box at shade 4 is black",
         cat(cat({0x60}, w({300, 400, 100, 200})), {4}), 0, 0,
         {"brush 0,0,0", "rect 200 105 400 305"}},
        {"box at shade 0 in colour is the pen's colour",
         cat(cat({0x60}, w({100, 200, 300, 400})), {0}), 0, 0,
         {"brush 0,255,255", "rect 200 105 400 305"}},
        {"pen 3 on the screen", {0x70, 3}, 0, 0, {"pen 255,0,0 1", "textcolour 255,0,0"}},
        {"pen 3 copied in black and white", {0x70, 3}, 0, 1, {"pen 0,0,0 1", "textcolour 0,0,0"}},
        {"clear: background brush and pen 0, then the pen back",
         cat({0x71}, w({10, 20, 30, 40})), 0, 0,
         {"brush 0,0,0", "pen 0,0,0 1", "textcolour 0,0,0", "rect 20 15 40 35",
          "pen 0,255,255 1", "textcolour 0,255,255"}},
        // The sector goes to the device as its angles: from angle1 through
        // angle2 - angle1, in units of 32767 to the turn.
        {"pie from angle1 counterclockwise to angle2",
         cat(cat({0x68}, w({1000, 2000, 1000, 0, 5461})), {0}), 0, 0,
         {"brush 0,255,255", "pie 1000 5 3000 2005 from 0 through 5461"}},
        {"a sector of no span draws nothing",
         cat(cat({0x68}, w({1000, 2000, 1000, 8192, 8192})), {1}), 0, 0, {}},
        {"a sector however thin keeps its span",
         cat(cat({0x68}, w({1000, 2000, 1000, 8192, 8193})), {0}), 0, 0,
         {"brush 0,255,255", "pie 1000 5 3000 2005 from 8192 through 1"}},
        {"the last slice of a pie of 99.97 and 0.03 percent",
         cat(cat({0x68}, w({1000, 2000, 1000, 32757, 32767})), {1}), 0, 0,
         {"brush 0,191,191", "pie 1000 5 3000 2005 from 32757 through 10"}},
        {"a whole turn is the whole disc",
         cat(cat({0x68}, w({1000, 2000, 1000, 0, 32767})), {0}), 0, 0,
         {"brush 0,255,255", "pie 1000 5 3000 2005 from 0 through 32767"}},
        {"angle2 below angle1 goes round",
         cat(cat({0x68}, w({1000, 2000, 1000, 100, 0})), {0}), 0, 0,
         {"brush 0,255,255", "pie 1000 5 3000 2005 from 100 through 32667"}},
        {"symbol p: one unit longer right and below",
         cat({0x56}, w({1000, 2000, 300})), 0, 0,
         {"line 2000 805 2000 1206", "line 1800 1005 2201 1005"}},
        {"symbol O at its configured size: 100 * 50 / 30 = 166",
         cat({0x21}, w({1000, 2000})), 0, 0,
         {"brush hollow", "ellipse 1834 839 2166 1171"}},
        {"symbol . on the screen is one pixel", cat({0x20}, w({1000, 2000})), 0, 0,
         {"pixel 2000 1005 0,255,255"}},
        {"symbol . printed is a short line", cat({0x20}, w({1000, 2000})), 1, 0,
         {"line 2000 1001 2001 1002"}},
        {"unknown codes read as points of no kind", cat({0x2a}, w({1, 2})), 0, 0, {}},
        {"sized code beyond the symbols", cat({0x5f}, w({1, 2, 3})), 0, 0, {}},
    };
    for (const Case& c : cases) {
        Ops got = replay(c.records, c.printing, c.copying);
        // A replay ends by releasing its pen and brush; its first pen is
        // the renderer's, so only the drawing differs between cases.
        EXPECT_EQ(got, c.ops) << c.what;
    }
}

TEST_F(RenderTest, BlackAndWhiteGreysFollowTheShade) {
    gph_dev_flags(0, 1);
    const char* want[] = {"brush 160,160,160", "brush 120,120,120", "brush 80,80,80",
                          "brush 40,40,40", "brush 0,0,0"};
    for (int shade = 0; shade <= 4; ++shade) {
        dev_.ops.clear();
        gph_dev_box(0, 0, 10, 10, shade);
        ASSERT_FALSE(dev_.ops.empty());
        EXPECT_EQ(dev_.ops[0], want[shade]);
    }
}

TEST_F(RenderTest, PrintMagnificationsScaleOnlyThePrintedMapping) {
    g_gph_prefs.mag[GPH_MAG_OVERALL] = 200;
    g_gph_prefs.mag[GPH_MAG_HORIZ] = 50;
    g_gph_prefs.mag[GPH_MAG_VERT] = 1000;
    EXPECT_EQ(gph_map_x(1000), 1000);
    EXPECT_EQ(gph_map_y(1000), 1004);
    gph_dev_flags(1, 0);
    EXPECT_EQ(gph_map_x(1000), 1000);     // 200% of 50%
    EXPECT_EQ(gph_map_y(1000), 20000);    // 200% of 1000%, in 64 bits
    EXPECT_EQ(gph_map_y(23063), 461260);
}

TEST_F(RenderTest, WindowsFontAtTheDefaultSize) {
    g_gph_prefs.win_fonts = 1;
    gph_font_select(0, 1);
    // 1.25 x 290 = 362 columns wide, 1.2 x 570 = 684 rows high (+4 on the screen).
    ASSERT_EQ(dev_.ops.size(), 1u);
    EXPECT_EQ(dev_.ops[0], "font Arial 688 362 400 0 0");
    gph_font_select(0, 0);
    EXPECT_EQ(dev_.ops.size(), 1u);       // the same font is not made again
    gph_dev_text_win("x", 1000, 2000, 1, 1);
    EXPECT_EQ(dev_.ops[1], "font Arial 352 712 400 0 1");
    EXPECT_EQ(dev_.ops[2], "text 2000 1007 1 x");
}

TEST_F(RenderTest, StrokeTableHoldsTheGlyphs) {
    EXPECT_EQ(gph_stroke_offset[99] - gph_stroke_offset[0] > 0, true);
    auto glyph = [](int c) {
        return std::vector<int>(gph_stroke_bytes + gph_stroke_offset[c - 32],
                                gph_stroke_bytes + gph_stroke_offset[c - 31]);
    };
    EXPECT_EQ(glyph(' '), std::vector<int>({255}));
    EXPECT_EQ(glyph('A'), std::vector<int>({255, 0, 200, 128, 0, 255, 200, 255, 255, 32, 152, 224, 152}));
    EXPECT_EQ(glyph('1'), std::vector<int>({255, 64, 72, 160, 0, 160, 200, 255, 255, 64, 200, 224, 200}));
    EXPECT_EQ(glyph('.'), std::vector<int>({56, 16, 184, 40, 184, 40, 200, 16, 200, 16, 184}));
    for (int c = 127; c <= 130; ++c) EXPECT_GT(glyph(c).size(), 3u) << c;   // the logo marks
    for (int c = 33; c <= 126; ++c) EXPECT_GT(glyph(c).size(), 1u) << c;
}

TEST_F(RenderTest, StrokeTextWidthsAndPlacement) {
    // Character width 255 makes every rounding exact. Horizontal text at the
    // default page: k = 32000 / 255 = 125, times 0.72 = 90; the gap is
    // 200 - 4331 / 90 = 152, times 0.9 = 137.
    gph_dev_text_size(570, 255);
    EXPECT_EQ(gph_stroke_width("A.", 0), 255 + 56 + 2 * 137);
    EXPECT_EQ(gph_stroke_width("\x83", 0), gph_stroke_width(" ", 0));   // beyond 130: a blank
    dev_.ops.clear();
    gph_stroke_text("A", 1000, 5000, 0, 1);
    // Right-aligned: "A" with its gap ends at column 5000.
    const int start = 5000 - (255 + 137);
    ASSERT_EQ(dev_.ops.size(), 6u);   // three strokes' lines, each with its end pixel
    EXPECT_EQ(dev_.ops[0], "line " + std::to_string(start) + " 1005 " +
                               std::to_string(start + 128) + " 558");
    // Vertical text runs upward, its glyph's y across the columns.
    dev_.ops.clear();
    gph_dev_text_size(255, 290);
    gph_stroke_text("1", 5000, 1000, 1, -1);
    EXPECT_EQ(dev_.ops[0], "line 855 4941 773 4845");
}

TEST_F(RenderTest, EmptyListReportsThatNothingWasRecorded) {
    gph_rec_init();
    gph_rec_begin();
    g_gph_rec.state = GPH_REC_EMPTY;
    dev_.ops.clear();
    gph_replay(&dev_, 0, 0, W, H, 0, 0);
    ASSERT_EQ(dev_.ops.size(), 1u);
    EXPECT_EQ(dev_.ops[0], "text 20 20 -1 The graph could not be recorded");
}

TEST_F(RenderTest, ReplaySetsReadyAndRepeats) {
    const auto records = cat(cat({0x30}, w({1, 2, 3, 4})), {1});
    g_graph.ready = 0;
    Ops first = replay(records);
    EXPECT_EQ(g_graph.ready, 1);
    dev_.ops.clear();
    gph_replay(&dev_, 0, 0, W, H, 0, 0);
    dev_.ops.erase(dev_.ops.begin());
    EXPECT_EQ(dev_.ops, first);
}

TEST_F(RenderTest, ReplayReadsTextPagesAndStopsAtADamagedHeader) {
    // A text in the stroke font: "." at 255 x 255 is four lines from (16, 184).
    const auto text = cat(cat(cat({0x41}, w({255, 255})), cat({0x40}, w({1000, 2000}))),
                          {0, 255, 2, '.', 0});
    Ops ops = replay(text);
    ASSERT_EQ(ops.size(), 8u);
    EXPECT_EQ(ops[0], "line 2016 989 2040 989");

    // In the Windows font the text is drawn 3 below its row's mapping.
    g_gph_prefs.win_fonts = 1;
    ops = replay(cat(cat({0x40}, w({1000, 2000})), {0, 0, 2, 'x', 0}));
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.back(), "text 2000 1007 0 x");
    g_gph_prefs.win_fonts = 0;

    // The page is painted in the background only when printing with the
    // background colour.
    g_gph_prefs.print_background = 1;
    ops = replay({}, 1, 0);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0], "fill -1 -1 32000 23063 0,0,0");
    g_gph_prefs.print_background = 0;
    EXPECT_TRUE(replay({}, 1, 0).empty());

    // A damaged header inside the list ends the replay there.
    const auto line = cat(cat({0x30}, w({1, 2, 3, 4})), {1});
    ops = replay(cat(cat(line, {0x81, 0x84, 0x02, 0x02}), line));
    EXPECT_EQ(ops.size(), 2u);
    EXPECT_EQ(g_graph.ready, 1);
}

}  // namespace
