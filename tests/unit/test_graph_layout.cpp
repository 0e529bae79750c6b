// Tests of the graph layout arithmetic: boxes, title margins and tick scales
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "graphics/axis_scale.h"
#include "graphics/display_list.h"
#include "graphics/gph_ops.h"
#include "graphics/gph_stream.h"
#include "graphics/graph.h"
#include "graphics/graph_box.h"
#include "graphics/graph_margins.h"
#include "tests/unit/graph_record.h"

namespace {

// The expected boxes below are worked out for this page size. The title test also relies on it:
// its bottom row is checked against GPH_ROWS and its centre column 16000 is COLS / 2.
constexpr int ROWS = 23063, COLS = 32000;

// Holds g_set.textsize at pct for a scope and puts the old value back in the destructor, so a test
// left early by an ASSERT does not change the next one. It needs a named variable, since a
// temporary would restore the setting at once, and must exist before gph_region_init reads the
// size.
struct TextSize {
    explicit TextSize(int pct) : saved(g_set.textsize) { g_set.textsize = pct; }
    ~TextSize() { g_set.textsize = saved; }
    int saved;
};

// Takes the fields one by one so that a failure names the one that differs. Text size and
// direction count too: a box with the right edges but a lost character size fails.
void expect_box(const GraphBox& b, const GraphBox& want, const char* what) {
    EXPECT_EQ(b.top, want.top) << what;
    EXPECT_EQ(b.left, want.left) << what;
    EXPECT_EQ(b.bottom, want.bottom) << what;
    EXPECT_EQ(b.right, want.right) << what;
    EXPECT_EQ(b.char_h, want.char_h) << what;
    EXPECT_EQ(b.char_w, want.char_w) << what;
    EXPECT_EQ(b.vertical, want.vertical) << what;
}

TEST(GraphBoxTest, PageBoxFollowsTextsizeButTheFooterDoesNot) {
    // The footer strip is 687 rows (298/10000 of the page) at a fixed size.
    const struct {
        int textsize;
        GraphBox page, footer;
    } cases[] = {
        {100, {0, 0, 22376, COLS, 923, 444, 0}, {22376, 0, ROWS, COLS, 686, 332, 0}},
        {200, {0, 0, 22376, COLS, 1845, 889, 0}, {22376, 0, ROWS, COLS, 686, 332, 0}},
    };
    // The page ends at 23063 - 687 = 22376. At textsize 200 the character height is 1845, not 2 x
    // 923 = 1846, so the size already rounded for 100 is not what gets doubled.
    for (const auto& c : cases) {
        TextSize ts(c.textsize);
        GraphBox page, footer;
        gph_region_init(&page, &footer, ROWS, COLS);
        expect_box(page, c.page, "page");
        expect_box(footer, c.footer, "footer");
        // Without a footer the page keeps all its rows, but its character size must be the same as
        // with one.
        gph_region_init(&page, nullptr, ROWS, COLS);
        expect_box(page, {0, 0, ROWS, COLS, c.page.char_h, c.page.char_w, 0}, "no footer");
    }
}

TEST(GraphBoxTest, SplitScaleInsetAndAlign) {
    const GraphBox b{0, 0, 1000, 2000, 50, 20, 1};
    GraphBox strip, rest;
    // The strip is measured from the named edge: 100 rows at the bottom start at 1000 - 100 = 900.
    // Strip and rest share that edge, and both keep the text size and direction of the box.
    gph_region_split(&b, GPH_SIDE_BOTTOM, 100, &strip, &rest);
    expect_box(strip, {900, 0, 1000, 2000, 50, 20, 1}, "bottom strip");
    expect_box(rest, {0, 0, 900, 2000, 50, 20, 1}, "bottom rest");
    gph_region_split(&b, GPH_SIDE_LEFT, 300, &strip, &rest);
    expect_box(strip, {0, 0, 1000, 300, 50, 20, 1}, "left strip");
    expect_box(rest, {0, 300, 1000, 2000, 50, 20, 1}, "left rest");
    // Amount 0: a strip lying on the edge, the box unchanged.
    gph_region_split(&b, GPH_SIDE_RIGHT, 0, &strip, &rest);
    expect_box(strip, {0, 2000, 1000, 2000, 50, 20, 1}, "empty strip");
    expect_box(rest, b, "empty rest");
    // rest may be the box itself.
    GraphBox self = b;
    // Input and output are the same object here, so the split must not depend on fields of the box
    // after it has overwritten them.
    gph_region_split(&self, GPH_SIDE_TOP, 10, &strip, &self);
    expect_box(self, {10, 0, 1000, 2000, 50, 20, 1}, "in place");

    GraphBox t = b;
    gph_region_scale_text(&t, 45);   // 22.5 and 9 round to 23 and 9
    EXPECT_EQ(t.char_h, 23);
    EXPECT_EQ(t.char_w, 9);
    // The inset is a share of the width, applied to the rows as well.
    gph_region_inset(&t, &b, 5);
    // 5% of the width 2000 is 100 on all four sides, where 5% of the height would be 50. The text
    // size comes from b again, so the 23 and 9 scaled into t above are gone.
    expect_box(t, {100, 100, 900, 1900, 50, 20, 1}, "inset");

    // Align -1 picks a, 1 picks b and 0 the middle, as the sum of two halves each truncated toward
    // zero: 5/2 + 8/2 = 2 + 4 = 6, and 7 with 7 gives 3 + 3 = 6, not 7.
    const struct { int align, a, b, want; } picks[] = {
        {-1, 5, 8, 5}, {1, 5, 8, 8}, {0, 5, 8, 6}, {0, -5, -8, -6}, {0, -5, 8, 2}, {0, 7, 7, 6},
    };
    for (const auto& p : picks)
        EXPECT_EQ(gph_align_pick(p.align, p.a, p.b), p.want) << p.align << " " << p.a << " " << p.b;
}

// The character size depends on g_set.textsize at the time of the call, so a TextSize has to be in
// force before it.
GraphBox full_page() {
    GraphBox page;
    gph_region_init(&page, nullptr, ROWS, COLS);   // 923 by 444 at textsize 100
    return page;
}

TEST(GraphMarginsTest, NothingPresentLeavesThePlotBoxWhole) {
    TextSize ts(100);
    const GraphBox page = full_page();
    GraphMargins m;
    gph_margins_init(&m);
    EXPECT_EQ(m.label_width, 8);
    gph_margins_apply(&page, &m);
    expect_box(m.plot, page, "plot");
    // The data box lies inside the plot box by 2% of the page width, 640, on each side.
    expect_box(m.data, {640, 640, ROWS - 640, COLS - 640, 923, 444, 0}, "data");
    expect_box(m.box[GPH_SIDE_LEFT][2], {0, 0, ROWS, 0, 0, 0, 0}, "absent left labels");
}

TEST(GraphMarginsTest, StripsAreCutFromTheOutsideIn) {
    TextSize ts(100);
    const GraphBox page = full_page();
    GraphMargins m;
    gph_margins_init(&m);
    m.present[GPH_SIDE_TOP][3] = 1;
    m.present[GPH_SIDE_LEFT][2] = 1;
    m.present[GPH_SIDE_LEFT][4] = 1;
    m.present[GPH_SIDE_BOTTOM][0] = 1;
    m.present[GPH_SIDE_BOTTOM][4] = 1;
    // Each strip moves the edge for the next one inward. Top: 646 + 129 = 775. Left: 3284 + 311 =
    // 3595, then + 415 = 4010. Bottom: 23063 - 923 - 185 = 21955, then - 415 = 21540. These edges
    // are the plot box.
    gph_margins_apply(&page, &m);
    // Top slot 3: 646 thick (70% of 923), gap 129.  Left slot 2: label
    // strip nsr(311, 1056, 100) = 3284 wide, gap 311 (70% of 444).  Left
    // slot 4: 415, no gap.  Bottom slot 0: 923, gap 185; bottom slot 4: 415.
    expect_box(m.box[GPH_SIDE_TOP][3], {0, 4010, 646, COLS, 646, 311, 0}, "top text");
    // The strip runs along the final plot box, from column 4010, although the top is only one of
    // the sides being cut. The title() strip below differs: it keeps the whole page width.
    expect_box(m.box[GPH_SIDE_LEFT][2], {775, 0, 21540, 3284, 646, 311, 0}, "left labels");
    expect_box(m.box[GPH_SIDE_LEFT][4], {775, 3595, 21540, 4010, 415, 200, 1}, "left ticks");
    expect_box(m.box[GPH_SIDE_BOTTOM][0], {22140, 0, ROWS, COLS, 923, 444, 0}, "title()");
    expect_box(m.box[GPH_SIDE_BOTTOM][4], {21540, 4010, 21955, COLS, 415, 200, 0}, "bottom ticks");
    expect_box(m.plot, {775, 4010, 21540, COLS, 923, 444, 0}, "plot");
    expect_box(m.data, {1415, 4650, 20900, COLS - 640, 923, 444, 0}, "data");

    // A label width of 0 leaves a zero-width strip but still the gap.
    gph_margins_init(&m);
    // Has to follow gph_margins_init, which sets the width back to 8.
    m.label_width = 0;
    m.present[GPH_SIDE_RIGHT][2] = 1;
    gph_margins_apply(&page, &m);
    EXPECT_EQ(m.box[GPH_SIDE_RIGHT][2].left, COLS);
    EXPECT_EQ(m.plot.right, COLS - 311);
}

TEST(GraphMarginsTest, TextAndTickStripsIgnoreTextsize) {
    const struct { int textsize, title, text, ticks; } cases[] = {
        {100, 646, 646, 415},
        {50, 323, 645, 415},   // h = 461: titles halve, the others hold
    };
    // The 645 at textsize 50 agrees with 1.4 x 461 = 645.4: undoing the text size starts from the
    // rounded height 461, which loses one row against 646.
    for (const auto& c : cases) {
        TextSize ts(c.textsize);
        const GraphBox page = full_page();
        GraphMargins m;
        gph_margins_init(&m);
        m.present[GPH_SIDE_TOP][0] = 1;
        m.present[GPH_SIDE_RIGHT][3] = 1;
        m.present[GPH_SIDE_BOTTOM][4] = 1;
        gph_margins_apply(&page, &m);
        const GraphBox& t = m.box[GPH_SIDE_TOP][0];
        const GraphBox& r = m.box[GPH_SIDE_RIGHT][3];
        const GraphBox& b = m.box[GPH_SIDE_BOTTOM][4];
        EXPECT_EQ(t.bottom - t.top, c.title) << c.textsize;
        EXPECT_EQ(r.right - r.left, c.text) << c.textsize;
        EXPECT_EQ(r.vertical, 1);
        EXPECT_EQ(b.bottom - b.top, c.ticks) << c.textsize;
    }
}

TEST(NiceScaleTest, ScalesOfTheDataRange) {
    const struct {
        double min, max;
        int nmax, count;
        double lo, hi, step;
    } cases[] = {
        {0, 10, 5, 3, 0, 10, 5},
        {1.3, 97, 5, 3, 0, 100, 50},
        {-3, 7, 5, 4, -5, 10, 5},
        {0, 10, 10, 6, 0, 10, 2},
        {.002, .0093, 5, 5, .002, .01, .002},
    };
    // The count includes both ends, and nmax limits it: 1.3 to 97 takes 0, 50, 100, because steps
    // of 20 would need six ticks. The tolerance is there since steps such as .002 have no exact
    // double.
    for (const auto& c : cases) {
        NiceScale s;
        ASSERT_EQ(gph_nice_scale(c.min, c.max, c.nmax, &s), 0) << c.min << " " << c.max;
        EXPECT_EQ(s.count, c.count) << c.min << " " << c.max;
        EXPECT_NEAR(s.lo, c.lo, 1e-12) << c.min << " " << c.max;
        EXPECT_NEAR(s.hi, c.hi, 1e-12) << c.min << " " << c.max;
        EXPECT_NEAR(s.step, c.step, 1e-12) << c.min << " " << c.max;
    }
}

TEST(NiceScaleTest, RangesNearTheLimitsOfADoubleEndTheSearch) {
    const double inf = HUGE_VAL;
    // In the first pair both ends are finite, but their difference 2e308 overflows. The others
    // include infinite, NaN, empty and reversed ranges and a width below the normal doubles.
    const struct { double min, max; } refused[] = {
        {-1e308, 1e308}, {0, inf}, {-inf, 0}, {std::nan(""), 1}, {1, 1}, {2, 1}, {0, 1e-320},
        {1e307, 1.7e308},   // the next nice tick above the data is no double
    };
    NiceScale s;
    for (const auto& c : refused) EXPECT_EQ(gph_nice_scale(c.min, c.max, 5, &s), 1) << c.min << " " << c.max;
    // Wide but finite ranges still get a scale.
    for (const auto& c : {std::pair{-1e307, 1e308}, std::pair{1e300, 1e301}, std::pair{-1e-300, 1e-300}}) {
        ASSERT_EQ(gph_nice_scale(c.first, c.second, 5, &s), 0) << c.first;
        EXPECT_GE(s.count, 3);
        EXPECT_LE(s.count, 5);
        EXPECT_TRUE(std::isfinite(s.lo) && std::isfinite(s.hi))
            << c.first << ": " << s.lo << " " << s.hi;
    }
}

// The size of the value alone cannot decide: with the same step, -1.2e-08 becomes 0 when lo is a
// float's -0.3, while the smaller -1e-08 stays when lo is -0.10000001. The start of the range must
// count as well.
TEST(NiceScaleTest, TickLoopSnapsRoundingNoiseToZero) {
    const float f2 = -0.2f, f3 = -0.3f, f25 = -0.25f;
    // The loop from lo by steps of 0.1, the tick after k steps.
    const struct {
        double lo;
        int k;
        const char* tick;
    } cases[] = {
        {-0.3, 3, "0"},        // the noise of adding steps: -5.6e-17
        {f2, 2, "0"},          // a float's -0.2 is -0.2 - 3.0e-09
        {f3, 3, "0"},          // a float's -0.3 is -0.3 - 1.2e-08
        {f25, 2, "-0.05"},     // a tick of a float's range that is not 0
        {-0.1000001, 1, "-1e-07"},    // a double's range keeps what it holds
        {-0.10000001, 1, "-1e-08"},
    };
    for (const auto& c : cases) {
        double t = c.lo;
        for (int i = 0; i < c.k; ++i) {
            // The tick is built by repeated adding, not as lo + k x 0.1, because the adding
            // produces the noise. Each snapped value is the start of the next step.
            t += 0.1;
            gph_snap_zero(&t, 0.1, c.lo, GPH_DOUBLE_UNIT);
        }
        char text[32];
        // Three digits hide noise in a tick such as -0.05 but not a leftover near 0, which would
        // print as -5.55e-17. A negative zero would print as -0 and fail too.
        std::snprintf(text, sizeof text, "%.3g", t);
        EXPECT_STREQ(text, c.tick) << c.lo;
    }
    double v = -1e-17;
    gph_snap_zero(&v, 1e-16, -3e-16, GPH_DOUBLE_UNIT);   // a step that small keeps the value
    EXPECT_EQ(v, -1e-17);
}

// ---------------------------------------------------------------- drawing

TEST(GraphDrawTest, LabelsSitOnTheBaselineOfTheirBox) {
    const GraphBox h{100, 200, 1100, 3200, 923, 444, 0};
    const GraphBox v{1000, 50, 5000, 1000, 400, 300, 1};
    // The baseline is 215/1000 of a character inside the edge: 198 and 86.
    EXPECT_EQ(gph_test_recorded([&] {
                  gph_region_label(&h, "Hi", -1);
                  gph_region_label(&h, "Hi", 0);
                  gph_region_label(&h, "Hi", 1);
                  // For vertical text the recorded size has its two numbers swapped, 300 400. The
                  // text runs up the page, so align -1 starts at the bottom row 5000 and align 1
                  // ends at the top row 1000.
                  gph_region_label(&v, "Up", -1);
                  gph_region_label(&v, "Up", 1);
              }),
              (Ops{"size 923 444", "text 'Hi' 902 200 v0 a-1", "size 923 444", "text 'Hi' 902 1700 v0 a0",
                   "size 923 444", "text 'Hi' 902 3200 v0 a1", "size 300 400", "text 'Up' 5000 914 v1 a-1",
                   "size 300 400", "text 'Up' 1000 914 v1 a1"}));
}

TEST(GraphDrawTest, TickLabelsAndMarksByMode) {
    const GraphBox left{0, 0, 10000, 3000, 646, 311, 0};
    const GraphBox bottom{20000, 4000, 21000, 32000, 646, 311, 0};
    // Writable arrays, because gph_tick_label trims the blanks in the caller's own buffer, as the
    // last check shows.
    char a[] = "  50 ", b[] = "50", c[] = "100", d[] = "100";
    EXPECT_EQ(gph_test_recorded([&] {
                  gph_tick_label(&left, a, 5000, 1);
                  gph_tick_label(&left, b, 5000, -1);
                  // Three characters of 311 centred on 31990 would reach about column 32456, past
                  // 32000, so the label is right-aligned at the edge instead. At 4010 the text
                  // stays centred even though it starts left of the box.
                  gph_tick_label(&bottom, c, 31990, 0);   // would cross the right end
                  gph_tick_label(&bottom, d, 4010, 0);    // the left end is not protected
                  gph_tick_mark(&left, 5000, 1);
                  gph_tick_mark(&bottom, 9000, 0);
                  // A null box records nothing; the expected list ends with the mark before it.
                  gph_tick_mark(nullptr, 9000, 0);
              }),
              (Ops{"size 646 311", "text '50' 5323 3000 v0 a1", "size 646 311", "text '50' 5323 0 v0 a-1",
                   "size 646 311", "text '100' 20861 32000 v0 a1", "size 646 311",
                   "text '100' 20861 4010 v0 a0", "line 5000 3000 5000 0 s2",
                   "line 21000 9000 20000 9000 s2"}));
    EXPECT_STREQ(a, "50");
}

TEST(GraphDrawTest, TitlesStartAtTheTopLeftAndCentreTheFirstBottomTitle) {
    TextSize ts(100);
    const GraphBox page = full_page();
    GraphMargins m;
    gph_margins_init(&m);
    m.present[GPH_SIDE_TOP][0] = 1;
    m.present[GPH_SIDE_LEFT][0] = 1;
    // The label strip gets no text of its own, but it moves the left edge of the plot box, where
    // the top title has to start.
    m.present[GPH_SIDE_LEFT][2] = 1;
    m.present[GPH_SIDE_BOTTOM][0] = 1;
    gph_margins_apply(&page, &m);
    GraphTitles t;
    std::snprintf(t.text[GPH_SIDE_TOP][0], sizeof t.text[0][0], "top");
    std::snprintf(t.text[GPH_SIDE_LEFT][0], sizeof t.text[0][0], "left");
    std::snprintf(t.text[GPH_SIDE_BOTTOM][0], sizeof t.text[0][0], "title");
    const Ops ops = gph_test_recorded([&] { gph_draw_titles(&t, &m); });
    // One pen, then a size and a text for each of three titles, so the texts are at 2, 4 and 6.
    // Stopping here keeps those indexes within the list.
    ASSERT_EQ(ops.size(), 7u);
    EXPECT_EQ(ops[0], "pen 1");
    char want[3][80];
    const GraphBox& top = m.box[GPH_SIDE_TOP][0];
    const GraphBox& left = m.box[GPH_SIDE_LEFT][0];
    std::snprintf(want[0], sizeof want[0], "text 'top' %d %d v0 a-1", top.bottom - 139, m.plot.left);
    std::snprintf(want[1], sizeof want[1], "text 'left' %d %d v1 a0", left.top / 2 + left.bottom / 2,
                  left.right - 139);
    // Centred on the whole page, not on the plot box, whose left edge has moved. The baseline
    // offset is 198 for its height of 923, against 139 for the 646 of the other two.
    std::snprintf(want[2], sizeof want[2], "text 'title' %d 16000 v0 a0", GPH_ROWS - 198);
    EXPECT_EQ(ops[2], want[0]);
    EXPECT_EQ(ops[4], want[1]);
    EXPECT_EQ(ops[6], want[2]);
}

}  // namespace
