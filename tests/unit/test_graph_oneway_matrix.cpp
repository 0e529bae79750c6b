// Tests of graph, oneway (strips, jitter, ranges, limits) and graph, matrix
// (grid, label strips, half, scales, names)
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "graphics/graph_matrix.h"
#include "tests/unit/graph_family_test.h"

namespace {

using FamilyTest = GraphFamilyTest;

Ops only(const Ops& ops, const std::string& word) { return gph_ops_only(ops, word); }

// "text '<t>' row col v a" split into its text and the rest.
std::vector<std::pair<std::string, std::string>> texts(const Ops& ops) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& o : only(ops, "text")) {
        const size_t end = o.find('\'', 6);
        out.push_back({o.substr(6, end - 6), o.substr(end + 2)});
    }
    return out;
}

bool has_text(const Ops& ops, const std::string& t) {
    for (const auto& x : texts(ops))
        if (x.first == t) return true;
    return false;
}

// ---------------------------------------------------------------- oneway

TEST_F(FamilyTest, OnewayStripOfOneSeries) {
    data({"set obs 3", "gen x = _n"});
    // The working box is the page less its caption strip, inset by 640 with
    // its text at 70% (646 rows high): the strips need 2280 rows, centred in
    // the 21096 there are, so the point strip is rows 10242..11103 over
    // columns 1562..30438 (inset by 3% of the width).
    const Ops ops = graph("x, oneway");
    EXPECT_EQ(only(ops, "line"), (Ops{"line 11103 1562 10242 1562 s1", "line 11103 16000 10242 16000 s1",
                                      "line 11103 30438 10242 30438 s1"}));
    EXPECT_TRUE(has_text(ops, "x") && has_text(ops, "1") && has_text(ops, "3"));
    EXPECT_EQ(run("assert r(xmin) == 1 & r(xmax) == 3 & _result(1) == 1 & _result(2) == 3"), 0);
    // Ten series get 2109 rows each, less than the 2280 the strips need: the
    // text shrinks to 597 rows, its width by the same 92%.
    const Ops ten = graph("x x x x x x x x x x, oneway");
    EXPECT_EQ(only(ten, "size").back(), "size 597 286");
}

TEST_F(FamilyTest, OnewayConstantRangeWeightsAndBox) {
    data({"set obs 3", "gen c = 5", "gen w = 1", "replace w = 2 in 1"});
    // A constant 5 is drawn on 5 to 6.
    Ops ops = graph("c, oneway");
    EXPECT_TRUE(has_text(ops, "5") && has_text(ops, "6"));
    EXPECT_EQ(run("assert r(xmin) == 5 & r(xmax) == 6"), 0);
    // With weights the jitter is 3: weight 2 of 4 over 3 observations gets
    // trunc(0.5 * 3 * 3) = 4 dots, the others 2 each.
    ops = graph("c [fw=w], oneway");
    EXPECT_EQ(only(ops, "psize").size(), 8u);
    EXPECT_TRUE(only(ops, "line").empty());
    // The box adds its nine lines above the bars.
    ops = graph("c, oneway box");
    int style2 = 0;
    for (const auto& l : only(ops, "line")) style2 += l.back() == '2';
    EXPECT_EQ(style2, 9);
}

TEST_F(FamilyTest, OnewayBySeriesAndLimits) {
    data({"set obs 53", "gen g = _n", "gen x = _n", "gen m = .", "gen h = mod(_n - 1, 16)"});
    std::string many = "x";
    for (int i = 0; i < 20; ++i) many += " x";
    expect_refusals({{many + ", oneway", 103, "too many variables specified"},
                     {"x in 1/52, oneway by(g) totals", 134, "too many values"},
                     {"x, oneway by(m)", 0, "no observations"},
                     {"x, oneway jitter(21)", 198, "jitter must be between 0 and 20"}});
    data({"sort h"});
    int rc = 0;
    graph("x x x x, oneway by(h)", &rc);   // 64 series
    EXPECT_EQ(rc, 134);
    // Two groups and their total: three captioned series.
    const Ops ops = graph("x in 1/6, oneway by(h) totals", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(has_text(ops, "h==0, x") && has_text(ops, "h==1, x") && has_text(ops, "Total, x"));
}

// ---------------------------------------------------------------- matrix

// The text sizes of the tick labels: the first size record before each
// text that is a number.
std::set<std::string> label_sizes(const Ops& ops) {
    std::set<std::string> out;
    std::string size;
    for (const auto& o : ops) {
        if (o.rfind("size ", 0) == 0) size = o;
        if (o.rfind("text '", 0) == 0 && std::isdigit(static_cast<unsigned char>(o[6]))) out.insert(size);
    }
    return out;
}

TEST_F(FamilyTest, MatrixLabelStripsFollowTheNumberOfVariables) {
    data({"set obs 3", "gen a = _n", "gen b = 2 * _n", "gen c = 3 * _n"});
    // Two variables: labels at 66% of the page's 923 by 444, names at 110% of
    // 3/4; three: labels at 59%.
    Ops ops = graph("a b, matrix");
    EXPECT_EQ(label_sizes(ops), (std::set<std::string>{"size 609 293"}));
    EXPECT_EQ(only(ops, "size").back(), "size 761 366");
    ops = graph("a b c, matrix");
    EXPECT_EQ(label_sizes(ops), (std::set<std::string>{"size 545 262"}));
    // Each cell off the diagonal plots every point: 2 x 3 for two variables.
    EXPECT_EQ(only(graph("a b, matrix"), "point").size(), 6u);
}

TEST_F(FamilyTest, MatrixHalfLabelsTheOuterEdgeAlternately) {
    data({"set obs 2", "gen v1 = _n", "gen v2 = 10 * _n", "gen v3 = 100 * _n", "gen v4 = 1000 * _n"});
    std::set<std::string> left, bottom, other;
    for (const auto& [t, rest] : texts(graph("v1 v2 v3 v4, matrix half"))) {
        if (t.rfind("v", 0) == 0) continue;   // the names
        const std::string align = rest.substr(rest.rfind(' ') + 1);
        (align == "a1" ? left : align == "a0" ? bottom : other).insert(t);
    }
    // Under columns 0 and 2, left of rows 1 and 3; minimum and maximum only.
    EXPECT_EQ(bottom, (std::set<std::string>{"1", "2", "100", "200"}));
    EXPECT_EQ(left, (std::set<std::string>{"10", "20", "1000", "2000"}));
    EXPECT_TRUE(other.empty());
}

TEST_F(FamilyTest, MatrixScalesAndRefusals) {
    data({"set obs 3", "gen a = _n", "gen m = .", "gen n = ."});
    // A variable missing everywhere is shown on -1 to 1.
    const Ops ops = graph("a m, matrix");
    EXPECT_TRUE(has_text(ops, "-1"));
    // With label: nice ticks with marks (a: 1 to 3 gives 1, 2, 3).
    EXPECT_TRUE(has_text(graph("a m, matrix label"), "2"));
    expect_refusals({{"m n, matrix", 0, "no observations"},
                     {"a m, matrix connect(q)", 198, "invalid syntax"},
                     {"a m, matrix connect(ll)", 198, "invalid"},
                     {"a, matrix", 102, "too few variables specified"}});
    int rc = -1;
    EXPECT_FALSE(graph("a m, matrix connect(l) jitter(5)", &rc).empty());
    EXPECT_EQ(rc, 0);
}

TEST(MatrixNames, SplitAtTheBlankNearestTheMiddle) {
    const struct {
        const char* text;
        const char* first;
        const char* second;
    } cases[] = {
        {"ab cd ef", "ab cd", "ef"},   // right of the middle first
        {"a bcdefg", "a", "bcdefg"},
        {"abcdef", "abcdef", ""},
        {"gross national product", "gross national", "product"},
    };
    for (const auto& c : cases) {
        std::string a, b;
        gph_split_text(c.text, &a, &b);
        EXPECT_EQ(a, c.first) << c.text;
        EXPECT_EQ(b, c.second) << c.text;
    }
}

}  // namespace
