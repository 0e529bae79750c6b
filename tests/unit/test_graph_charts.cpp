// Tests of pie and star charts: shares, slices and legend of pies, rays,
// scaling and cells of stars, and their limits
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/unit/graph_family_test.h"

namespace {

// The full page without titles: the data box is rows 640..21736 over the
// whole width; the legend takes the right 10560 columns and the chart area
// loses 1280 more, leaving columns 0..20160.
constexpr int AREA_TOP = 640, AREA_BOTTOM = 21736, AREA_RIGHT = 20160;

using ChartTest = GraphFamilyTest;

Ops only(const Ops& ops, const std::string& word) { return gph_ops_only(ops, word); }

// The texts drawn.
Ops texts(const Ops& ops) {
    Ops out;
    for (const auto& o : only(ops, "text")) out.push_back(o.substr(6, o.find('\'', 6) - 6));
    return out;
}

bool has(const Ops& v, const std::string& s) {
    for (const auto& x : v)
        if (x == s) return true;
    return false;
}

// The numbers of a record after its word.
std::vector<int> numbers(const std::string& op) {
    std::vector<int> out;
    size_t at = op.find(' ');
    while (at != std::string::npos) {
        const char* p = op.c_str() + at + 1;
        if (*p == 's') ++p;
        out.push_back(std::atoi(p));
        at = op.find(' ', at + 1);
    }
    return out;
}

TEST_F(ChartTest, OnePieFillsItsAreaAndTheLastSliceClosesTheCircle) {
    data({"set obs 2", "gen a = 1", "gen b = 1", "gen c = 1"});
    // Centre at the area's middle, radius 3/8 of its width; thirds of
    // 32767 truncated, the last slice ending at 32767 itself.
    const std::string head = "pie 11188 10080 7560 ";
    EXPECT_EQ(only(graph("a b c, pie"), "pie"),
              (Ops{head + "0 10922 s2", head + "10922 21844 s0", head + "21844 32767 s3"}));
}

TEST_F(ChartTest, PieLegendGivesTheWholeSampleAndGroupsTheirOwnShares) {
    data({"set obs 5", "gen g = 1 in 1/2", "replace g = 2 in 3/4", "replace g = 3 in 5",
          "gen a = 1 in 1/2", "replace a = 3 in 3/4", "replace a = 0 in 5", "gen b = 3 in 1/4",
          "replace b = 0 in 5"});
    const Ops ops = graph("a b, pie by(g) shading(14)");
    // a sums to 8 and b to 12 over the sample: 40% and 60%.
    const Ops t = texts(ops);
    EXPECT_TRUE(has(t, "  40% a"));
    EXPECT_TRUE(has(t, "  60% b"));
    // Group 3 sums to 0: its caption, but no slices.
    EXPECT_TRUE(has(t, "g==3"));
    // Group 1 is a quarter a, group 2 a half; shading(14) gives shades 0 and 3.
    std::vector<std::vector<int>> slices;
    for (const auto& p : only(ops, "pie")) {
        const auto n = numbers(p);
        slices.push_back({n[3], n[4], n[5]});
    }
    EXPECT_EQ(slices, (std::vector<std::vector<int>>{{0, 8191, 0}, {8191, 32767, 3}, {0, 16383, 0}, {16383, 32767, 3}}));
}

TEST_F(ChartTest, PieSharesOfSumsBeyondTheLargestDouble) {
    // Every sum, or every weighted term, overflows a double; the shares, the
    // slices and the percentages do not.
    data({"set obs 3", "gen double big = 8e307", "gen double half = 4e307", "gen one = 1",
          "gen three = 3"});
    const std::string head = "pie 11188 10080 7560 ";
    const struct {
        const char* args;
        Ops slices, legend;
    } cases[] = {
        {"big one, pie", {head + "0 32767 s2"}, {" 100% big", "   0% one"}},
        {"big half, pie", {head + "0 21844 s2", head + "21844 32767 s0"}, {"  67% big", "  33% half"}},
        {"one three [aw=big], pie", {head + "0 8191 s2", head + "8191 32767 s0"}, {"  25% one", "  75% three"}},
    };
    for (const auto& c : cases) {
        int rc = -1;
        const Ops ops = graph(c.args, &rc);
        EXPECT_EQ(rc, 0) << c.args;
        EXPECT_EQ(only(ops, "pie"), c.slices) << c.args;
        EXPECT_EQ(texts(ops), c.legend) << c.args;
    }
}

TEST_F(ChartTest, APieOfANegativeSumIsRefused) {
    // A slice that sums to less than 0 has no sector: drawn, its share ran
    // the slices backwards and past a full turn (-50% and 150%).
    data({"set obs 2", "gen g = _n", "gen a = -1 in 1", "replace a = 5 in 2", "gen b = 3", "gen c = -3",
          "gen d = 2", "gen e = 2", "gen minus = -0.99999", "gen one = 1", "gen h = cond(_n == 1, -1, 1)",
          "gen k = cond(_n == 1, -1, 3)"});
    expect_refusals({
        {"a b in 1, pie", 459, "a sums to less than 0; a pie has no negative slices"},
        {"c d e, pie", 459, "c sums to less than 0; a pie has no negative slices"},
        {"one minus, pie", 459, "minus sums to less than 0"},
        // The whole sample's a is 4, group 1's -1.
        {"a b, pie by(g)", 459, "a sums to less than 0 where g==1; a pie has no negative slices"},
        // Sums that total 0 or less make no pie, whatever their signs.
        {"a c in 1, pie", 0, "no observations"},
    });
    // Group 1 totals -2: its caption without slices, group 2 a quarter h.
    int rc = -1;
    const Ops ops = graph("h k, pie by(g)", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(has(texts(ops), "g==1"));
    std::vector<std::vector<int>> slices;
    for (const auto& p : only(ops, "pie")) {
        const auto n = numbers(p);
        slices.push_back({n[3], n[4], n[5]});
    }
    EXPECT_EQ(slices, (std::vector<std::vector<int>>{{0, 8191, 2}, {8191, 32767, 0}}));
    // Where both sum to more than 0 the pie is drawn: 5/8 of a turn to a.
    const std::string head = "pie 11188 10080 7560 ";
    EXPECT_EQ(only(graph("a b in 2, pie"), "pie"), (Ops{head + "0 20479 s2", head + "20479 32767 s0"}));
}

TEST_F(ChartTest, PieTotalsAndLimits) {
    data({"set obs 65", "gen g = _n", "gen a = 1", "gen b = 2"});
    expect_refusals({
        {"a, pie", 102, "too few variables specified"},
        {"a b a b a b a b a b a b a b a b a, pie", 103, "too many variables specified"},
        {"a b, pie by(g)", 134, "too many values"},
        {"a b in 1/64, pie by(g) totals", 134, "too many values"},
        {"a b, pie shading(5)", 198, "invalid syntax"},
        {"a b, pie bsize(4) by(g)", 198, "bsize must be between 5 and 800"},
        {"a b, pie totals", 198, "totals invalid"},   // with by() only
        {"a b if a > 5, pie", 0, "no observations"},
    });
    ASSERT_EQ(run("replace g = 66 - g"), 0);
    int rc = 0;
    graph("a b, pie by(g)", &rc);
    EXPECT_EQ(rc, 5);
    // 63 groups and their total make 64 pies.
    ASSERT_EQ(run("sort g"), 0);
    const Ops ops = graph("a b in 1/63, pie by(g) totals", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(only(ops, "pie").size(), 128u);
    EXPECT_TRUE(has(texts(ops), "Total"));
}

// The lines of a drawing as their four positions.
std::vector<std::vector<int>> lines_of(const Ops& ops) {
    std::vector<std::vector<int>> out;
    for (const auto& l : only(ops, "line")) {
        auto n = numbers(l);
        n.resize(4);
        out.push_back(n);
    }
    return out;
}

// The ray ends of a star: the second point of every line from its centre.
std::vector<std::vector<int>> rays(const Ops& ops, int row, int col) {
    std::vector<std::vector<int>> out;
    for (const auto& l : lines_of(ops))
        if (l[0] == row && l[1] == col) out.push_back({l[2], l[3]});
    return out;
}

TEST_F(ChartTest, TwoVariablesMakeRightTrianglesScaledOverTheWholeRange) {
    data({"set obs 3", "gen x = _n", "gen y = _n"});
    // One star fills the area: its inner box is inset by 403 on every side,
    // and with two variables the centre is the inner box's bottom left.
    const int bottom = AREA_BOTTOM - 403, left = 403, top = AREA_TOP + 403, right = AREA_RIGHT - 403;
    const Ops ops = graph("x y, star select(2,2)");
    EXPECT_EQ(texts(ops), (Ops{" x", " y"}));   // the legend's names, no caption
    // Value 2 lies halfway along ranges taken from all three observations:
    // ray 0 goes up, ray 1 to the right (its row within the rounding of a
    // cosine of a right angle).
    const auto ends = rays(ops, bottom, left);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0], (std::vector<int>{(bottom + top) / 2, left}));
    EXPECT_EQ(ends[1][1], (left + right) / 2);
    EXPECT_LE(bottom - ends[1][0], 1);
}

TEST_F(ChartTest, RaysRunClockwiseFromTheTopInCaptionedCells) {
    data({"set obs 4", "gen a = _n", "gen b = _n", "gen c = _n", "gen d = _n", "replace d = . in 2",
          "gen str4 name = \"n\" + string(_n)"});
    const Ops ops = graph("a b c d, star label(name)");
    const Ops t = texts(ops);
    // Observation 2 has a missing value: no star and no cell for it.
    EXPECT_TRUE(has(t, "n1") && has(t, "n3") && has(t, "n4") && !has(t, "n2"));
    // Three stars in a 2 x 2 grid; the last, at the maxima, has rays of full
    // length: up, right, down, left of its centre.
    const auto lines = lines_of(ops);
    ASSERT_GE(lines.size(), 8u);
    const auto* last = &lines[lines.size() - 8];
    const int crow = last[0][0], ccol = last[0][1];
    EXPECT_LT(last[0][2], crow);                            // ray 0 up
    EXPECT_EQ(last[0][3], ccol);
    EXPECT_GT(last[2][3], ccol);                            // ray 1 right
    EXPECT_NEAR(last[4][2] - crow, crow - last[0][2], 1);   // ray 2 down
    EXPECT_LT(last[6][3], ccol);                            // ray 3 left
}

TEST_F(ChartTest, ARangeTooSmallToScaleByKeepsItsVariation) {
    // a spans 2e-310, whose reciprocal overflows: it still scales, to 0.5
    // at the middle observation. b is a constant of 1e-310, whose own
    // reciprocal overflows too: rays of length 1, as any constant not 0.
    // c scales as usual, to 0.5.
    data({"set obs 3", "gen double a = _n * 1e-310", "gen double b = 1e-310", "gen c = _n"});
    const Ops ops = graph("a b c, star select(2,2)");
    const auto lines = lines_of(ops);
    ASSERT_GE(lines.size(), 6u);
    // The star is drawn last: its rays alternate with its edges.
    const std::vector<std::vector<int>> star(lines.end() - 6, lines.end());
    for (const auto& l : star) {
        EXPECT_GE(std::min(l[0], l[2]), AREA_TOP);
        EXPECT_LE(std::max(l[0], l[2]), AREA_BOTTOM);
        EXPECT_GE(std::min(l[1], l[3]), 0);
        EXPECT_LE(std::max(l[1], l[3]), AREA_RIGHT);
    }
    // Rows map -1..1 onto the inner box: a ray of length 1 straight up
    // reaches its top, one of length 0.5 half as far from the centre.
    const int top = AREA_TOP + 403, crow = star[0][0], ccol = star[0][1];
    EXPECT_NEAR(crow - star[0][2], (crow - top) / 2, 1);   // a: up, length 0.5
    EXPECT_EQ(star[0][3], ccol);
    EXPECT_NEAR(star[2][2] - crow, (crow - top) / 2, 1);   // b: 120 degrees round, length 1
    EXPECT_NEAR(star[4][2] - crow, (crow - top) / 4, 1);   // c: 240 degrees round, length 0.5
}

TEST_F(ChartTest, StarCaptionsFromANumericLabelVariable) {
    data({"set obs 3", "gen a = _n", "gen b = _n", "gen f = _n", "gen k = _n",
          "label define fl 1 \"first\" 2 \"second\"", "label values f fl"});
    // The legend's names come first. A value-labelled variable gives its
    // value labels (the value itself where a value has none); a variable
    // without them its name and value.
    EXPECT_EQ(texts(graph("a b, star label(f)")), (Ops{" a", " b", "first", "second", "3"}));
    EXPECT_EQ(texts(graph("a b, star label(k)")), (Ops{" a", " b", "k==1", "k==2", "k==3"}));
}

TEST_F(ChartTest, StarLimits) {
    data({"set obs 82", "gen a = _n", "gen b = 1"});
    expect_refusals({
        {"a b, star", 134, "too many values"},
        {"a, star", 102, "too few variables specified"},
        {"a b, star select(0)", 198, "invalid syntax"},
        {"a b, star select(5,4)", 198, "invalid syntax"},
        {"a b, star label(nosuch)", 111, "not found"},
        {"a b if a > 100, star", 0, "no observations"},
    });
    int rc = -1;
    EXPECT_FALSE(graph("a b in 2/82, star", &rc).empty());
    EXPECT_EQ(rc, 0);
    // select() past the in-range's end stops at it.
    const auto t = texts(graph("a b in 1/10, star select(8,100)", &rc));
    EXPECT_TRUE(has(t, "8") && has(t, "10") && !has(t, "11"));
}

}  // namespace
