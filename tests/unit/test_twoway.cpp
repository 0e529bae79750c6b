// Tests of twoway graphs through the recorded stream: axes, legend, by-grid
// captions, borders, grid lines and the saved maps from data to page
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "data/expr.h"
#include "engine/macros.h"
#include "engine/results.h"
#include "graphics/display_list.h"
#include "graphics/gph_stream.h"
#include "graphics/graph.h"
#include "graphics/graph_helpers.h"
#include "tests/unit/test_support.h"

namespace {

struct Rec {
    int code;
    int v[4];
    std::string text;
};

class TwowayTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        gph_rec_init();
        g_set.graphics = 1;
    }
    // The records of the last graph drawn.
    std::vector<Rec> records() {
        std::vector<Rec> out;
        if (gph_rec_rewind() != 0) return out;
        GphDecoder d;
        GphRecord r;
        if (gph_decode_begin(&d, [](void*) { return gph_rec_get_byte(); }, nullptr, &r) !=
            GPH_DEC_RECORD)
            return out;
        while (gph_decode_next(&d, &r) == GPH_DEC_RECORD)
            out.push_back({r.code, {r.v[0], r.v[1], r.v[2], r.v[3]}, r.text});
        return out;
    }
    std::vector<std::string> texts() {
        std::vector<std::string> t;
        for (const Rec& r : records())
            if (r.code == GPH_REC_TEXT) t.push_back(r.text);
        return t;
    }
    // The box of r(dbox): top, left, bottom, right.
    std::vector<int> dbox() {
        char text[100];
        mac_get_bounded("S_G2", text, sizeof text);
        std::vector<int> b(7);
        std::sscanf(text, "%d,%d,%d,%d,%d,%d,%d", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &b[6]);
        return b;
    }
    void data(const char* lines) {
        std::string all = lines, line;
        for (char c : all + "\n") {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (!line.empty()) {
                ASSERT_EQ(run(line), 0) << line;
            }
            line.clear();
        }
    }
};

double res_r_scalar(const char* name) {
    double v = 0;
    const std::string e = std::string("r(") + name + ")";
    return exp_eval_scalar(e.c_str(), &v) == 0 ? v : -1e300;
}

int count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

TEST_F(TwowayTest, MapsPutTheDataRangeOnTheDataBox) {
    data("set obs 5\ngen y = _n * _n\ngen x = 10 - _n");
    ASSERT_EQ(run("graph y x"), 0);
    const std::vector<int> b = dbox();
    EXPECT_EQ(res_r_scalar("ymin"), 1);
    EXPECT_EQ(res_r_scalar("ymax"), 25);
    EXPECT_EQ(res_r_scalar("xmin"), 5);
    EXPECT_EQ(res_r_scalar("xmax"), 9);
    // y = ymax maps to the data box's top row, x = xmin to its left column.
    EXPECT_EQ(gph_page_pos(res_r_scalar("ay") * 25 + res_r_scalar("by")), b[0]);
    EXPECT_EQ(gph_page_pos(res_r_scalar("ay") * 1 + res_r_scalar("by")), b[2]);
    EXPECT_EQ(gph_page_pos(res_r_scalar("ax") * 5 + res_r_scalar("bx")), b[1]);
    EXPECT_EQ(gph_page_pos(res_r_scalar("ax") * 9 + res_r_scalar("bx")), b[3]);
    EXPECT_EQ(g_result[2], 25);
    EXPECT_EQ(g_result[8], res_r_scalar("bx"));
    // The points drawn: the largest y (x = 5) on the top row.
    int top_points = 0;
    for (const Rec& r : records())
        if (r.code == GPH_REC_POINT + 1 && r.v[0] == b[0] && r.v[1] == b[1]) ++top_points;
    EXPECT_EQ(top_points, 1);
}

TEST_F(TwowayTest, DefaultLabelsTicksAndNojunk) {
    data("set obs 5\ngen y = _n\ngen x = _n * 10");
    auto lines_of = [&] {
        int n = 0;
        for (const Rec& r : records()) n += r.code == GPH_REC_LINE;
        return n;
    };
    ASSERT_EQ(run("graph y x"), 0);
    std::vector<std::string> t = texts();
    for (const char* label : {"1", "5", "10", "50"}) EXPECT_EQ(count(t, label), 1) << label;
    // Two axes of 2 labels and 3 quarter ticks each, and two axis lines.
    EXPECT_EQ(lines_of(), 2 * 5 + 2);
    ASSERT_EQ(run("graph y x, nojunk"), 0);
    EXPECT_EQ(lines_of(), 2 * 2 + 2);
    ASSERT_EQ(run("graph y x, ylabel(0 50 100) noaxis"), 0);
    EXPECT_EQ(res_r_scalar("ymin"), 0);
    EXPECT_EQ(res_r_scalar("ymax"), 100);
    t = texts();
    for (const char* label : {"0", "100", "10"}) EXPECT_EQ(count(t, label), 1) << label;
    EXPECT_EQ(count(t, "50"), 2);   // on both axes
    EXPECT_EQ(lines_of(), 3 + 3 + 2 + 3);   // y labels and ticks, x labels and ticks
}

TEST_F(TwowayTest, ComputedLabelsCoverTheData) {
    data("set obs 3\ngen double y = 1.3\nreplace y = 50 in 2\nreplace y = 97 in 3\ngen x = 10 ^ (_n - 1)");
    const struct {
        const char* command;
        double ymin, ymax, xmin, xmax;
        std::vector<std::string> labels;
    } cases[] = {
        // At most five nice labels, the range widened to the end ones.
        {"graph y x, ylabel", 0, 100, 1, 100, {"0", "50", "100", "1", "100"}},
        // On a log axis a first nice value of 0 becomes the minimum.
        {"graph y x, xlog xlabel", 1.3, 97, 1, 100, {"1", "50", "100", "1.3", "97"}},
        // Reversed axes swap the ends of their range.
        {"graph y x, yreverse xreverse", 97, 1.3, 100, 1, {"1.3", "97", "1", "100"}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(run(c.command), 0) << c.command;
        EXPECT_DOUBLE_EQ(res_r_scalar("ymin"), c.ymin) << c.command;
        EXPECT_DOUBLE_EQ(res_r_scalar("ymax"), c.ymax) << c.command;
        EXPECT_DOUBLE_EQ(res_r_scalar("xmin"), c.xmin) << c.command;
        EXPECT_DOUBLE_EQ(res_r_scalar("xmax"), c.xmax) << c.command;
        std::vector<std::string> t = texts();
        t.erase(std::remove_if(t.begin(), t.end(), [](const std::string& x) { return x == "x" || x == "y"; }),
                t.end());
        std::sort(t.begin(), t.end());
        std::vector<std::string> want = c.labels;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(t, want) << c.command;
    }
}

TEST_F(TwowayTest, BordersAndGridLines) {
    data("set obs 5\ngen y = _n\ngen x = _n");
    ASSERT_EQ(run("graph y x, border nojunk xlabel(1 5) ylabel(1 5) xline(3)"), 0);
    const std::vector<int> b = dbox();
    const int col3 = gph_page_pos(res_r_scalar("ax") * 3 + res_r_scalar("bx"));
    int edges = 0, grid = 0;
    for (const Rec& r : records()) {
        if (r.code != GPH_REC_LINE) continue;
        // The grid line runs across the data box at x = 3.
        if (r.v[1] == col3 && r.v[3] == col3 && r.v[0] == b[2] && r.v[2] == b[0]) ++grid;
        // The edges of the plot box lie just outside the data box.
        const bool horizontal = r.v[0] == r.v[2] && (r.v[0] < b[0] || r.v[0] > b[2]) &&
                                std::min(r.v[1], r.v[3]) < b[1] && std::max(r.v[1], r.v[3]) > b[3];
        const bool vertical = r.v[1] == r.v[3] && (r.v[1] < b[1] || r.v[1] > b[3]) &&
                              std::min(r.v[0], r.v[2]) < b[0] && std::max(r.v[0], r.v[2]) > b[2];
        edges += horizontal || vertical;
    }
    EXPECT_EQ(grid, 1);
    EXPECT_EQ(edges, 4);
}

TEST_F(TwowayTest, MarginBoxPlotsLineUpWithTheAxes) {
    data("set obs 9\ngen y = _n\ngen x = _n");
    ASSERT_EQ(run("graph y x, twoway box"), 0);
    const std::vector<int> b = dbox();
    // The whisker caps of x's box stand above the data box at its left and
    // right columns; those of y's box beside it at its bottom and top rows.
    int x_caps = 0, y_caps = 0;
    for (const Rec& r : records()) {
        if (r.code != GPH_REC_LINE) continue;
        if (r.v[1] == r.v[3] && (r.v[1] == b[1] || r.v[1] == b[3]) && r.v[0] < b[0] && r.v[2] < b[0]) ++x_caps;
        if (r.v[0] == r.v[2] && (r.v[0] == b[0] || r.v[0] == b[2]) && r.v[1] > b[3] && r.v[3] > b[3]) ++y_caps;
    }
    EXPECT_EQ(x_caps, 2);
    EXPECT_EQ(y_caps, 2);
}

TEST_F(TwowayTest, LegendListsTheSeriesUnlessATopTitleIsGiven) {
    data("set obs 5\ngen y = _n\ngen y2 = 6 - _n\ngen x = _n\nlabel var y2 \"second one\"");
    ASSERT_EQ(run("graph y y2 x"), 0);
    std::vector<std::string> t = texts();
    EXPECT_EQ(count(t, " y"), 1);
    EXPECT_EQ(count(t, " second one"), 1);
    ASSERT_EQ(run("graph y y2 x, t1(Mine)"), 0);
    t = texts();
    EXPECT_EQ(count(t, " y"), 0);
    EXPECT_EQ(count(t, "Mine"), 1);
    // At most four entries, for the series with a visible marker.
    data("gen y3 = _n\ngen y4 = _n\ngen y5 = _n");
    ASSERT_EQ(run("graph y y2 y3 y4 y5 x, symbol(OiOOO)"), 0);
    t = texts();
    for (const char* entry : {" y", " y3", " y4", " y5"}) EXPECT_EQ(count(t, entry), 1) << entry;
    EXPECT_EQ(count(t, " second one"), 0);
    // One series: no legend, its label is the left title.
    ASSERT_EQ(run("graph y2 x"), 0);
    t = texts();
    EXPECT_EQ(count(t, "second one"), 1);
    EXPECT_EQ(count(t, " second one"), 0);
}

TEST_F(TwowayTest, ByGraphCaptionsTitleAndOuterLabels) {
    data("set obs 9\ngen y = _n\ngen x = _n\ngen g = 1 + int((_n - 1) / 3)\nsort g");
    ASSERT_EQ(run("graph y x, by(g) nojunk"), 0);
    std::vector<std::string> t = texts();
    for (const char* caption : {"g==1", "g==2", "g==3", "Graphs by g"})
        EXPECT_EQ(count(t, caption), 1) << caption;
    // Three cells of a 2 x 2 grid: y labels on cells 1 and 3, x labels on
    // cells 2 and 3 (nothing lies below cell 2).
    EXPECT_EQ(count(t, "9"), 4);
    EXPECT_EQ(count(t, "1"), 4);
    ASSERT_EQ(run("label define gl 1 one 2 two 3 three"), 0);
    ASSERT_EQ(run("label values g gl"), 0);
    ASSERT_EQ(run("graph y x, by(g) total"), 0);
    t = texts();
    for (const char* caption : {"one", "two", "three", "Total"}) EXPECT_EQ(count(t, caption), 1) << caption;
}

}  // namespace
