// Tests of the family axes (set-up of a range with its labels and ticks)
// and of graph, histogram through the recorded stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "data/missing.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "graphics/family_axis.h"
#include "graphics/graph.h"
#include "graphics/graph_helpers.h"
#include "tests/unit/graph_family_test.h"
#include "tests/unit/graph_record.h"
#include "tests/unit/test_support.h"

namespace {

std::vector<double> values(const double* v, int n) { return std::vector<double>(v, v + n); }

// ---- AxisSpec set-up -------------------------------------------------------

struct PairCase {
    const char* what;
    double min, max;               // the data range
    AxisSpec main, second;         // options as given
    int quarter_ticks;
    double want_min, want_max;
    std::vector<double> labels, ticks;  // of the main axis after set-up
};

AxisSpec given(std::vector<double> labels, std::vector<double> ticks = {}, std::vector<double> lines = {},
               std::vector<double> scale = {}) {
    AxisSpec a;
    for (double v : labels) a.labels[a.label_count++] = v;
    for (double v : ticks) a.ticks[a.tick_count++] = v;
    for (double v : lines) a.lines[a.line_count++] = v;
    if (!scale.empty()) {
        a.scale_count = 2;
        a.scale[0] = scale[0];
        a.scale[1] = scale[1];
    }
    return a;
}

AxisSpec bare_label() {
    AxisSpec a;
    a.bare_label = 1;
    return a;
}

TEST(FamilyAxisTest, PairSetUpWidensAndFillsLabelsAndTicks) {
    const std::vector<PairCase> cases = {
        {"end labels and quarter ticks", 0, 8, {}, {}, 1, 0, 8, {0, 8}, {4, 2, 6}},
        {"nojunk: end labels only", 0, 8, {}, {}, 0, 0, 8, {0, 8}, {}},
        {"a constant spreads by one", 3, 3, {}, {}, 1, 3, 4, {3, 4}, {3.5, 3.25, 3.75}},
        {"labels widen and take no default ticks", 10, 20, given({0, 100}), {}, 1, 0, 100, {0, 100}, {}},
        {"ticks widen", 10, 20, given({}, {5, 25}), {}, 1, 5, 25, {5, 25}, {5, 25}},
        {"lines widen", 10, 20, given({}, {}, {-1}), {}, 1, -1, 20, {-1, 20}, {9.5, 4.25, 14.75}},
        {"scale widens, a missing end skipped", 10, 20, given({}, {}, {}, {0, MISSING}), {}, 1, 0, 20,
         {0, 20}, {10, 5, 15}},
        {"the second axis widens the shared range", 10, 20, {}, given({30}), 1, 10, 30, {10, 30},
         {20, 15, 25}},
        {"a bare label gives nice labels and widens to them", 1, 9.3, bare_label(), {}, 1, 0, 10,
         {0, 5, 10}, {}},
    };
    for (const auto& c : cases) {
        PairCase k = c;
        double min = k.min, max = k.max;
        gph_axis_setup_pair(&k.main, &k.second, &min, &max, 0, k.quarter_ticks);
        EXPECT_EQ(min, c.want_min) << c.what;
        EXPECT_EQ(max, c.want_max) << c.what;
        EXPECT_EQ(values(k.main.labels, k.main.label_count), c.labels) << c.what;
        EXPECT_EQ(values(k.main.ticks, k.main.tick_count), c.ticks) << c.what;
        EXPECT_EQ(k.second.label_count, c.second.label_count) << c.what << ": the second axis gets no defaults";
    }
}

TEST(FamilyAxisTest, SetUpAgainDropsWhatTheDefaultRuleFilled) {
    AxisSpec a, t;
    double min = 0, max = 8;
    gph_axis_setup_pair(&a, &t, &min, &max, 0, 1);
    min = 0;
    max = 4;
    gph_axis_setup_pair(&a, &t, &min, &max, 0, 1);
    EXPECT_EQ(values(a.labels, a.label_count), (std::vector<double>{0, 4}));
    EXPECT_EQ(values(a.ticks, a.tick_count), (std::vector<double>{2, 1, 3}));
}

TEST(FamilyAxisTest, LogNiceLabelsNeverStartAtZero) {
    AxisSpec a = bare_label(), t;
    double min = 0.5, max = 9;
    gph_axis_setup_pair(&a, &t, &min, &max, 1, 1);
    ASSERT_GT(a.label_count, 1);
    EXPECT_EQ(a.labels[0], 0.5);
    EXPECT_GT(min, 0);
}

TEST(FamilyAxisTest, SingleSetUpOfAConstantNeverGivesAnEmptyRange) {
    const struct {
        double v, want_max;
    } cases[] = {{2, 5}, {0, 1}, {-0.5, 0}, {-1, 0}, {-3, -2}};
    for (const auto& c : cases) {
        AxisSpec a;
        double min = c.v, max = c.v;
        gph_axis_setup_single(&a, &min, &max);
        EXPECT_EQ(min, c.v) << c.v;
        EXPECT_EQ(max, c.want_max) << c.v;
        EXPECT_EQ(values(a.labels, a.label_count), (std::vector<double>{min, max})) << c.v;
        EXPECT_EQ(a.tick_count, 3) << c.v;
    }
}

// ---- Families through the recorded stream -----------------------------------

class FamilyGraphTest : public GraphFamilyTest {
protected:
    // The data set of twelve values (weights w) used by the bin tests.
    void twelve() {
        data({"set obs 12", "gen double x = 0", "gen w = 1", "gen g = 1 + (_n > 6)"});
        const double x[12] = {2.3, 4.1, 4.4, 5.0, 5.9, 6.1, 6.2, 7.7, 8.0, 9.5, 3.3, 5.5};
        const int w[12] = {1, 2, 1, 3, 1, 1, 2, 1, 1, 1, 4, 1};
        for (int i = 0; i < 12; ++i) {
            char line[80];
            std::snprintf(line, sizeof line, "replace x = %g in %d", x[i], i + 1);
            ASSERT_EQ(run(line), 0);
            std::snprintf(line, sizeof line, "replace w = %d in %d", w[i], i + 1);
            ASSERT_EQ(run(line), 0);
        }
    }
};

struct Rec {
    std::string kind;
    std::vector<long> v;
};

std::vector<Rec> parse(const Ops& ops, const std::string& kind) {
    std::vector<Rec> out;
    for (const auto& o : ops) {
        if (o.rfind(kind + " ", 0) != 0) continue;
        Rec r{kind, {}};
        const char* p = o.c_str() + kind.size();
        char* end = nullptr;
        for (;;) {
            while (*p == ' ' || *p == 's') ++p;
            const long n = std::strtol(p, &end, 10);
            if (end == p) break;
            r.v.push_back(n);
            p = end;
        }
        out.push_back(r);
    }
    return out;
}

// The heights of the bars recorded as boxes, read back through the y map
// of the results (rows are truncated, so the heights are rounded).
std::vector<double> bar_heights(const Ops& ops) {
    std::vector<double> out;
    for (const auto& b : parse(ops, "box")) out.push_back(std::round((b.v[0] - g_result[6]) / g_result[5]));
    return out;
}

std::vector<std::string> texts(const Ops& ops) {
    std::vector<std::string> out;
    for (const auto& o : ops)
        if (o.rfind("text '", 0) == 0) out.push_back(o.substr(6, o.find('\'', 6) - 6));
    return out;
}

int count_of(const std::vector<std::string>& v, const std::string& s) {
    int n = 0;
    for (const auto& x : v) n += x == s;
    return n;
}

TEST_F(FamilyGraphTest, HistogramCountsMatchAnIndependentBinning) {
    twelve();
    // numpy: x = [2.3,4.1,4.4,5.0,5.9,6.1,6.2,7.7,8.0,9.5,3.3,5.5]
    //   np.histogram(x, bins=np.linspace(2.3, 9.5, 8))          -> [2 1 2 4 0 2 1]
    //   np.histogram(x, ..., weights=[1,2,1,3,1,1,2,1,1,1,4,1]) -> [5 2 4 5 0 2 1]
    Ops ops = graph("x, bin(7) freq");
    EXPECT_EQ(bar_heights(ops), (std::vector<double>{2, 1, 2, 4, 2, 1}));   // no box for the empty bin
    EXPECT_EQ(g_result[3], 2.3);
    EXPECT_EQ(g_result[4], 9.5);
    EXPECT_EQ(g_result[2], 4);
    ops = graph("x [fw=w], bin(7) freq");
    EXPECT_EQ(bar_heights(ops), (std::vector<double>{5, 2, 4, 5, 2, 1}));
    // Bars span their bins: the first starts at xmin's column, the last ends at xmax's.
    const auto boxes = parse(ops, "box");
    EXPECT_EQ(boxes.front().v[1], static_cast<long>(g_result[7] * 2.3 + g_result[8]));
    EXPECT_NEAR(boxes.back().v[3], g_result[7] * 9.5 + g_result[8], 1);
    // A weight of 0 or a missing weight leaves the observation out.
    data({"replace w = 0 in 1", "replace w = . in 11"});
    graph("x [fw=w], bin(7) freq");
    EXPECT_EQ(g_result[3], 4.1);
}

TEST_F(FamilyGraphTest, HistogramFractionsAndTheMapOntoTheDataBox) {
    data({"set obs 10", "gen x = _n"});
    const Ops ops = graph("x, bin(5)");
    EXPECT_EQ(bar_heights(ops).size(), 5u);
    EXPECT_EQ(g_result[1], 0);
    EXPECT_DOUBLE_EQ(g_result[2], 0.2);
    // The top of every bar (all at .2) is the data box's top row.
    take();
    ASSERT_EQ(run("display \"`r(dbox)'\""), 0);
    const std::string dbox = take();
    int top = 0, left = 0, bottom = 0, right = 0;
    ASSERT_EQ(std::sscanf(dbox.c_str(), "%d,%d,%d,%d", &top, &left, &bottom, &right), 4);
    EXPECT_EQ(g_result[6], bottom);
    for (const auto& b : parse(ops, "box")) {
        EXPECT_EQ(b.v[0], top);
        EXPECT_EQ(b.v[2], bottom);
    }
    EXPECT_EQ(count_of(texts(ops), "Fraction"), 1);
    EXPECT_EQ(count_of(texts(ops), "x"), 1);
}

TEST_F(FamilyGraphTest, NormalCurveUsesTheSampleSd) {
    twelve();
    // R: x <- c(2.3,4.1,4.4,5.0,5.9,6.1,6.2,7.7,8.0,9.5,3.3,5.5)
    //    bw <- (9.5 - 2.3) / 7; bw * 12 * dnorm(c(2.3, 5.9, 9.5), mean(x), sd(x))
    //    -> 0.624053871301108 2.385487743575564 0.418556993453983
    const Ops ops = graph("x, bin(7) freq normal density(10)");
    const auto lines = parse(ops, "line");
    // The curve is the last 10 segments, drawn after the bars.
    ASSERT_GE(lines.size(), 10u);
    const std::vector<Rec> curve(lines.end() - 10, lines.end());
    auto row = [](double y) { return static_cast<long>(g_result[5] * y + g_result[6]); };
    EXPECT_NEAR(curve.front().v[0], row(0.624053871301108), 1);
    EXPECT_NEAR(curve[5].v[0], row(2.385487743575564), 1);     // x = 5.9, the midpoint
    EXPECT_NEAR(curve.back().v[2], row(0.418556993453983), 1);
    EXPECT_NEAR(curve.back().v[3], g_result[7] * 9.5 + g_result[8], 1);
    // One observation: no curve.
    const size_t with_bars = parse(graph("x if _n == 1, normal"), "line").size();
    EXPECT_EQ(with_bars, parse(graph("x if _n == 1,"), "line").size());
}

TEST_F(FamilyGraphTest, NormalCurveFarAboveThePageIsClipped) {
    data({"set obs 10", "gen x = _n"});
    const Ops ops = graph("x, normal(5, .05) density(300)");
    long top = 0;
    for (const auto& l : parse(ops, "line")) top = std::min({top, l.v[0], l.v[2]});
    EXPECT_EQ(top, -1000);
}

TEST_F(FamilyGraphTest, ByGroupsShareBinsAndOnlyOuterCellsAreLabelled) {
    twelve();
    const Ops ops = graph("x, bin(7) freq by(g) total");
    // Three cells: g==1, g==2 and Total in the bottom-right; every bar has
    // the width of one bin of the common range.
    const auto boxes = parse(ops, "box");
    ASSERT_FALSE(boxes.empty());
    std::vector<long> widths;
    for (const auto& b : boxes) widths.push_back(b.v[3] - b.v[1]);
    EXPECT_LE(*std::max_element(widths.begin(), widths.end()) -
                  *std::min_element(widths.begin(), widths.end()), 1);
    const auto t = texts(ops);
    EXPECT_EQ(count_of(t, "Histograms by g"), 1);
    EXPECT_EQ(count_of(t, "Total"), 1);
    EXPECT_EQ(count_of(t, "Frequency"), 1);
    // The x labels 2.3 and 9.5: on the bottom cells only (g==1 has nothing
    // below it, Total is the bottom right), not on g==2 above Total.
    EXPECT_EQ(count_of(t, "2.3"), 2);
    // The y labels 0 and the common maximum: on the left cell only... and
    // on Total, which has no cell to its left.
    EXPECT_EQ(count_of(t, "0"), 2);
    // Rescaled cells each carry their labels.
    EXPECT_EQ(count_of(texts(graph("x, bin(7) freq by(g) total rescale")), "0"), 3);
}

TEST_F(FamilyGraphTest, HistogramRefusalsDrawNothing) {
    data({"set obs 10", "gen x = _n", "gen z = _n - 1", "gen y = 1"});
    expect_refusals({
        {"x, bin(51)", 198, "bin must be between 2 and 50"},
        {"z, log", 411, "nonpositive values encountered"},
        {"x, log xlabel(0 10)", 411, "nonpositive values encountered"},
        {"x, log xscale(-1,.)", 411, "nonpositive values encountered"},
        {"x, normal(1,0)", 198, "invalid normal"},
        {"x, normal(1)", 198, "invalid normal"},
        {"x, log normal(-1,1)", 198, "invalid normal"},
        {"x, density(50)", 198, "density() invalid"},
        {"x, border axis", 198, "border invalid"},
        {"x, totals", 198, "totals invalid"},
        {"x y, histogram", 103, "too many variables specified"},
        {"x, xscale(1)", 198, "invalid syntax"},
    });
}

// Widths of the horizontal lines drawn inside the data area (box edges,
// medians and whisker caps), largest first, without repeats.
std::vector<long> box_widths(const Ops& ops) {
    std::vector<long> w;
    for (const auto& l : parse(ops, "line")) {
        const long d = std::labs(l.v[3] - l.v[1]);
        if (l.v[0] == l.v[2] && d > 1000 && d < 20000 && std::find(w.begin(), w.end(), d) == w.end())
            w.push_back(d);
    }
    std::sort(w.rbegin(), w.rend());
    return w;
}

bool has_ratio(const std::vector<long>& w, double ratio) {
    for (long x : w)
        if (std::fabs(static_cast<double>(w.front()) / x - ratio) < 0.05) return true;
    return false;
}

TEST_F(FamilyGraphTest, BoxWidthsFollowTheCountsWithVwidth) {
    // Ten observations in group 1, ninety in group 2.
    data({"set obs 100", "gen x = mod(_n, 7)", "gen g = 1 + (_n > 10)"});
    EXPECT_TRUE(has_ratio(box_widths(graph("x, box by(g) vwidth")), 9));
    EXPECT_TRUE(has_ratio(box_widths(graph("x, box by(g) vwidth root")), 3));
    // Without vwidth both boxes have the standard width: one full width and
    // the caps' half of it.
    EXPECT_EQ(box_widths(graph("x, box by(g)")).size(), 2u);
}

TEST_F(FamilyGraphTest, BoxWhiskersSitAtTheRowsOfTheAdjacentValues) {
    data({"set obs 10", "gen x = _n", "replace x = 100 in 10"});
    Ops ops = graph("x, box symbol(i)");
    // The y range is the whiskers': the caps lie on the data box's bottom
    // and top rows, which r(ay) and r(by) give.
    const long bottom = static_cast<long>(g_result[3] * g_result[1] + g_result[4]);
    const long top = static_cast<long>(g_result[3] * g_result[2] + g_result[4]);
    int at_bottom = 0, at_top = 0;
    for (const auto& l : parse(ops, "line")) {
        const long d = std::labs(l.v[3] - l.v[1]);
        if (l.v[0] != l.v[2] || d < 1000 || d > 20000) continue;
        at_bottom += l.v[0] == bottom;
        at_top += l.v[0] == top;
    }
    EXPECT_EQ(at_bottom, 1);
    EXPECT_EQ(at_top, 1);
    EXPECT_TRUE(parse(ops, "point").empty());
    // With the default symbol the outside value is a point at its row.
    ops = graph("x, box");
    const auto points = parse(ops, "point");
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].v[1], g_result[3] * 100 + g_result[4], 1);
    // The legend's one entry: a blank and the variable's name.
    EXPECT_EQ(count_of(texts(ops), " x"), 1);
}

TEST_F(FamilyGraphTest, BoxCaptionsAlternateWithManyGroups) {
    data({"set obs 16", "gen x = _n", "gen g = 10 + int((_n - 1) / 2)"});
    // Eight groups: alt is on, so odd groups sit in the lower caption strip;
    // with b2title set they have no caption.
    Ops ops = graph("x, box by(g)");
    std::vector<long> rows;
    for (const auto& o : ops)
        if (o.rfind("text '10'", 0) == 0 || o.rfind("text '11'", 0) == 0) rows.push_back(std::stol(o.substr(10)));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[0], rows[1]);
    const auto t = texts(graph("x, box by(g) b2title(groups)"));
    EXPECT_EQ(count_of(t, "10"), 1);
    EXPECT_EQ(count_of(t, "11"), 0);
    EXPECT_EQ(count_of(t, "12"), 1);
    EXPECT_EQ(count_of(texts(graph("x, box by(g) b2title(groups) noalt")), "11"), 1);
}

// Rows of the bars (top, bottom) in drawing order, after the legend's boxes.
std::vector<std::pair<long, long>> bar_rows(const Ops& ops, size_t legend) {
    std::vector<std::pair<long, long>> out;
    const auto boxes = parse(ops, "box");
    for (size_t k = legend; k < boxes.size(); ++k) out.push_back({boxes[k].v[0], boxes[k].v[2]});
    return out;
}

// The rows of y values as the bars are drawn: ymin at the plot box's
// bottom and ymax at its top, the ends of the axis line (drawn first).
// r(ay) and r(by) map onto the data box instead, whose bottom is higher.
std::function<long(double)> bar_map(const Ops& ops) {
    const auto axis = parse(ops, "line").front();
    double ay = 0, by = 0;
    gph_axis_map(g_result[1], g_result[2], static_cast<int>(axis.v[2]), static_cast<int>(axis.v[0]), &ay, &by);
    return [=](double y) { return static_cast<long>(ay * y + by); };
}

TEST_F(FamilyGraphTest, BarResultsMapOntoTheDataBox) {
    data({"set obs 4", "gen g = 1 + (_n > 2)", "gen a = _n"});
    int rc = -1;
    graph("a, bar by(g)", &rc);
    ASSERT_EQ(rc, 0);
    take();
    ASSERT_EQ(run("display \"`r(dbox)'\""), 0);
    int top = 0, left = 0, bottom = 0, right = 0;
    ASSERT_EQ(std::sscanf(take().c_str(), "%d,%d,%d,%d", &top, &left, &bottom, &right), 4);
    const double ymin = g_result[1], ymax = g_result[2];
    // The sums are 3 and 7: ay = (top - bottom) / 7, by = bottom - ay x 0.
    EXPECT_EQ(ymax, 7);
    EXPECT_NEAR(g_result[5], -2792.2857, 1e-4);
    EXPECT_EQ(g_result[6], 20961);
    EXPECT_DOUBLE_EQ(g_result[5], (top - bottom) / (ymax - ymin));
    EXPECT_DOUBLE_EQ(g_result[6], bottom - g_result[5] * ymin);
    EXPECT_EQ(g_result[7], right - left);
    EXPECT_EQ(g_result[8], left);
}

TEST_F(FamilyGraphTest, BarsGrowFromTheirBase) {
    data({"set obs 3", "gen p = _n", "gen n = -_n", "gen m = _n - 2.5"});
    std::function<long(double)> row;
    // Positive sums stand on the bottom row, which is the row of ymin = 0.
    Ops drawn = graph("p, bar");
    row = bar_map(drawn);
    auto bars = bar_rows(drawn, 1);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].first, row(6));
    EXPECT_EQ(bars[0].second, row(0));
    // Negative sums hang from the top row, the row of ymax = 0.
    drawn = graph("n, bar");
    row = bar_map(drawn);
    bars = bar_rows(drawn, 1);
    EXPECT_EQ(bars[0].first, row(0));
    EXPECT_EQ(bars[0].second, row(-6));
    EXPECT_EQ(row(0), row(g_result[2]));
    // Mixed signs: both bars meet at the row of 0, where the base line is.
    const Ops ops = graph("p n, bar");
    row = bar_map(ops);
    bars = bar_rows(ops, 2);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0], std::make_pair(row(6), row(0)));
    EXPECT_EQ(bars[1], std::make_pair(row(0), row(-6)));
    bool base_line = false;
    for (const auto& l : parse(ops, "line")) base_line |= l.v[0] == row(0) && l.v[2] == row(0) && l.v[3] - l.v[1] > 20000;
    EXPECT_TRUE(base_line);
    // Default shades 2, 0 of the first two variables, legend and bars alike.
    const auto boxes = parse(ops, "box");
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].v[4], 2);
    EXPECT_EQ(boxes[1].v[4], 0);
    EXPECT_EQ(boxes[2].v[4], 2);
    EXPECT_EQ(boxes[3].v[4], 0);
}

TEST_F(FamilyGraphTest, StackedBarsPilePositiveAndNegativeApart) {
    data({"set obs 1", "gen a = 2", "gen b = -1", "gen c = 3"});
    const Ops ops = graph("a b c, bar stack");
    const auto bars = bar_rows(ops, 3);
    const auto row = bar_map(ops);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0], std::make_pair(row(2), row(0)));
    EXPECT_EQ(bars[1], std::make_pair(row(0), row(-1)));
    EXPECT_EQ(bars[2], std::make_pair(row(5), row(2)));
    EXPECT_EQ(g_result[1], -1);
    EXPECT_EQ(g_result[2], 5);
}

}  // namespace
