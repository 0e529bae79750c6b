// Tests of the graph command's shared helpers: pens, titles, variable
// labels, by-group captions and the axis map
#include <gtest/gtest.h>

#include <algorithm>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/interp_state.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "graphics/graph_cmd_opts.h"
#include "graphics/graph_helpers.h"
#include "tests/unit/graph_family_test.h"
#include "tests/unit/test_support.h"

namespace {

class GraphHelperTest : public DataTest {
protected:
    // Parses "varlist [, options]" as the graph command does.
    int parse(const std::string& line) {
        std::snprintf(g_cmdbuf, sizeof g_cmdbuf, "%s", line.c_str());
        tok_set_input(g_cmdbuf);
        syn_reset();
        g_accept.varlist = ACCEPT_OPTIONAL;
        g_accept.tsops = 0;
        g_accept.options = ACCEPT_OPTIONAL;
        return syn_parse_std();
    }
};

TEST_F(GraphHelperTest, PenDefaultsAndDigits) {
    const struct {
        const char* options;
        int n;
        std::vector<int> pens;
        int rc;
    } cases[] = {
        {"", 11, {2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3}, 0},
        {", pen(123)", 3, {1, 2, 3}, 0},
        {", pen(123)", 5, {1, 2, 3, 5, 6}, 0},
        {", pen(12345)", 2, {1, 2}, 0},   // only n digits are taken
        {", pen(1a)", 2, {1, 3}, 198},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(parse(c.options), 0) << c.options;
        std::vector<int> pens(static_cast<size_t>(c.n));
        EXPECT_EQ(gph_pen_option(2, c.n, pens.data()), c.rc) << c.options;
        if (c.rc == 0) {
            EXPECT_EQ(pens, c.pens) << c.options;
        }
        EXPECT_EQ(syn_opts_check(), 0) << c.options;
    }
}

TEST_F(GraphHelperTest, TitlesGoToTheirSideAndTitleReplacesB1) {
    ASSERT_EQ(parse(", t1(top one) r2title(right two) b1(bottom) ti(main)"), 0);
    GraphTitles t;
    ASSERT_EQ(gph_title_options(&t), 0);
    EXPECT_STREQ(t.text[0][0], "top one");
    EXPECT_STREQ(t.text[3][1], "right two");
    EXPECT_STREQ(t.text[2][0], "main");
    EXPECT_STREQ(t.text[1][0], "");
    EXPECT_EQ(syn_opts_check(), 0);
}

TEST_F(GraphHelperTest, VariableLabelsOfOperatedElements) {
    ASSERT_EQ(run("set obs 3"), 0);
    ASSERT_EQ(run("gen gnp = _n"), 0);
    ASSERT_EQ(run("gen t = _n"), 0);
    ASSERT_EQ(run("char _dta[_TStvar] t"), 0);
    ASSERT_EQ(run("sort t"), 0);
    ASSERT_EQ(run("label var t \"time of year\""), 0);
    ASSERT_EQ(parse("L.gnp L2D.gnp t"), 0);
    gph_keep_element_names();
    char b[64];
    const struct {
        int element, width;
        const char* want;
    } cases[] = {
        {0, 32, "L.gnp"},
        {1, 32, "L2D.gnp"},
        {1, 7, "L..gnp"},    // 2 + 1 + 3 = 6 would need the whole width: cut to 7 - 3 - 3
        {1, 5, ""},          // not even the cut text fits
        {2, 32, "time of year"},
        {2, 4, "time"},      // a label is cut to the width
    };
    for (const auto& c : cases)
        EXPECT_STREQ(gph_var_label(b, c.element, c.width), c.want) << c.element << " " << c.width;
}

TEST_F(GraphHelperTest, ByCaptions) {
    ASSERT_EQ(run("set obs 2"), 0);
    ASSERT_EQ(run("gen g = _n"), 0);
    ASSERT_EQ(run("gen str40 s = \"  padded  \""), 0);
    ASSERT_EQ(run("replace s = \"abcdefghijabcdefghijabcdefghijabcdefghij\" in 2"), 0);
    ASSERT_EQ(run("label define gl 2 \"second\""), 0);
    ASSERT_EQ(run("label values g gl"), 0);
    char b[GPH_CAPTION_SIZE];
    EXPECT_STREQ(gph_by_caption(b, 1, 1, 0), "g==1");
    EXPECT_STREQ(gph_by_caption(b, 1, 2, 0), "g==second");
    EXPECT_STREQ(gph_by_caption(b, 1, 2, 1), "second");
    EXPECT_STREQ(gph_by_caption(b, 2, 1, 0), "padded");
    EXPECT_EQ(std::string(gph_by_caption(b, 2, 2, 0)).size(), 32u);
}

using GraphSavingTest = GraphFamilyTest;

TEST_F(GraphSavingTest, AGraphOfNoObservationsEndsWithZeroAndLeavesNoFile) {
    data({"set obs 10", "gen x = _n", "gen y = _n", "gen z = _n - 1", "gen m = .", "gen w0 = 0",
          "gen g = 1 + (_n > 5)"});
    // The histogram says nothing; the families that draw nothing without
    // observations say "no observations", also when weights of 0 or missing
    // weights leave none.
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"x if x > 20,", ""},
        {"m,", ""},
        {"x [fweight=z] if x == 1,", ""},
        {"x if x > 20, box", "no observations"},
        {"x y if x > 20, bar", "no observations"},
        {"x y if x > 20, pie", "no observations"},
        {"x y if x > 20, star", "no observations"},
        {"x y if x > 20, matrix", "no observations"},
        {"y x if x > 20,", "no observations"},
        {"y x if x > 20, ylog xlog", "no observations"},   // before the log axes' check
        {"m x,", "no observations"},                       // no y to go with any x
        {"y m,", "no observations"},
        {"m x, by(z) Rescale", "no observations"},         // ranges left to each group
        {"x if x > 20, oneway", "no observations"},
        {"m, oneway", "no observations"},
        {"m m, oneway rescale", "no observations"},
        {"y x [aw=w0],", "no observations"},
        {"y x [aw=m],", "no observations"},
        {"y x [aw=w0], by(g) connect(l)", "no observations"},
        {"y x [aw=m], by(g) Rescale", "no observations"},
        {"y x [fw=w0], connect(l) ylog", "no observations"},
        {"y x [aw=w0], matrix", "no observations"},
        {"y x [aw=m], matrix half", "no observations"},
        {"x y [aw=w0], pie", "no observations"},
        {"x y [aw=w0], box", "no observations"},
        {"x y [aw=w0], bar", "no observations"},
        {"x [aw=m], oneway", "no observations"},
    };
    for (const auto& c : cases) {
        int rc = -1;
        EXPECT_TRUE(graph(c.args, &rc).empty()) << c.args;
        EXPECT_EQ(rc, 0) << c.args;
        const std::string out = take();
        if (*c.message) EXPECT_NE(out.find(c.message), std::string::npos) << c.args;
        else EXPECT_EQ(out, "") << c.args;
        EXPECT_FALSE(file_exists(path("g.gph").c_str())) << c.args;
        EXPECT_FALSE(g_graph.open) << c.args;
    }
    // A graph file being replaced stays as it was.
    const std::string file = path("old.gph");
    ASSERT_EQ(run("graph y x, saving(\"" + file + "\")"), 0);
    const std::string before = read_file(file);
    ASSERT_GT(before.size(), 10u);
    for (const char* family : {"pie", "", "oneway"}) {
        EXPECT_EQ(run(std::string("graph y x if x > 20, ") + family + " saving(\"" + file + "\", replace)"), 0);
        EXPECT_EQ(read_file(file), before) << family;
    }
}

TEST_F(GraphSavingTest, AByGroupItsWeightsLeaveEmptyKeepsItsCell) {
    data({"set obs 6", "gen y = _n", "gen x = _n", "gen g = 1 + (_n > 3)", "gen w = g == 2"});
    // Only the graph as a whole needs an observation: group 1 gets its
    // caption and axes but no points, group 2 its three.
    for (const char* args : {"y x [aw=w], by(g) connect(l)", "y x [aw=w], by(g) Rescale"}) {
        int rc = -1;
        const Ops ops = graph(args, &rc);
        EXPECT_EQ(rc, 0) << args;
        int captions = 0;
        for (const auto& t : gph_ops_only(ops, "text"))
            captions += t.rfind("text 'g==1'", 0) == 0 || t.rfind("text 'g==2'", 0) == 0;
        EXPECT_EQ(captions, 2) << args;
        EXPECT_EQ(gph_ops_only(ops, "psize").size(), 3u) << args;
    }
}

TEST_F(GraphSavingTest, WeightsNearTheLargestDoubleDrawAsSmallOnes) {
    data({"set obs 30", "gen x = mod(_n * 7, 11)", "gen y = _n", "gen g = 1 + (_n > 12)", "gen w7 = 7",
          "gen double near = 7 * 2^1020", "gen double high = 7 * 2^1010", "gen double big = 8e307",
          "gen double less = 8e307 * 2^-70"});
    // "graph <args>" with its "W" replaced by a weight variable, after the
    // same seed of the graphs' jitter (oneway draws its dots at random rows).
    auto weighted_graph = [this](std::string args, const char* w, int* rc) {
        args.replace(args.find('W'), 1, w);
        EXPECT_EQ(run("set seed0 81"), 0);
        EXPECT_EQ(run("set seed 81"), 0);
        return graph(args, rc);
    };
    // With every weight alike, each family draws what the weights' ratios
    // say, though the sums of 30 such weights are beyond a double: a weight
    // of 7 x 2^1020 draws what 7 draws, and 8e307 what 8e307 x 2^-70 draws
    // (which needs no scaling), record for record.
    const struct {
        const char* small;
        const char* large;
    } pairs[] = {{"w7", "near"}, {"less", "big"}};
    const char* families[] = {
        "x [aw=W],",
        "x [aw=W], normal bin(4)",
        "x [aw=W], by(g) totals",
        "x y [aw=W], bar means",
        "x y [aw=W], bar means by(g) totals",
        "x [aw=W], oneway",
        "x y [aw=W], oneway by(g) box",
        "x y [aw=W], box",
        "x y [aw=W], box by(g) totals",
        "x y [aw=W], box vwidth by(g) totals",
        "x y [aw=W], box vwidth root by(g)",
        "x y [aw=W], pie",
        "x y [aw=W], pie by(g) totals",
        "y x [aw=W], rbox",
        "y x [aw=W], connect(m) bands(3)",
        "y x [aw=W], connect(s) bands(3)",
        "x y [aw=W], matrix",
    };
    for (const char* args : families) {
        for (const auto& p : pairs) {
            int rc = -1;
            Ops small = weighted_graph(args, p.small, &rc);
            ASSERT_EQ(rc, 0) << args;
            ASSERT_FALSE(small.empty()) << args;
            Ops large = weighted_graph(args, p.large, &rc);
            EXPECT_EQ(rc, 0) << args << " " << p.large;
            // Points of equal x are drawn in an order that the graph drawn
            // before may change (as for two graphs of the same weight):
            // the records are compared as a set.
            std::sort(small.begin(), small.end());
            std::sort(large.begin(), large.end());
            // The first record that differs, if any.
            size_t k = 0;
            while (k < large.size() && k < small.size() && large[k] == small[k]) ++k;
            EXPECT_TRUE(k == large.size() && k == small.size())
                << args << " " << p.large << ": record " << k << " is "
                << (k < large.size() ? large[k] : "missing") << ", not " << (k < small.size() ? small[k] : "missing");
        }
    }
    // Frequencies and sums are the sums of the weights themselves: those
    // that fit a double are drawn, the bars the same as with 7 (7 x 2^1010
    // is scaled, 30 of them fit); those that do not are refused (30 x 8e307
    // is beyond the largest double).
    for (const char* args : {"x [aw=W], freq", "x y [aw=W], bar", "x y [aw=W], bar stack by(g)"}) {
        int rc = -1;
        const Ops small = weighted_graph(args, "w7", &rc);
        ASSERT_EQ(rc, 0) << args;
        const Ops high = weighted_graph(args, "high", &rc);
        EXPECT_EQ(rc, 0) << args;
        EXPECT_EQ(gph_ops_only(high, "box"), gph_ops_only(small, "box")) << args;
        take();
        EXPECT_TRUE(weighted_graph(args, "big", &rc).empty()) << args;
        EXPECT_EQ(rc, 1400) << args;
        EXPECT_NE(take().find("numerical overflow"), std::string::npos) << args;
    }
}

TEST_F(GraphSavingTest, EqualWeightsDrawTheQuantilesOfNoWeights) {
    // Thirty weights of 0.1 add up to 2.9999999999999996 one by one, and
    // fifteen of them to 1.4999999999999998: the quartiles' ties with a
    // quarter, half and three quarters of the total are those of a count
    // only when the sums are exact. A weight of 0.1 then draws what a
    // weight of 1 draws, byte for byte, and so does 8e307, whose sums are
    // beyond a double: the boxes' widths of vwidth are ratios of such sums.
    data({"set obs 30", "gen x = mod(_n * 7, 11)", "gen y = _n", "gen g = 1 + (_n > 12)", "gen one = 1",
          "gen double tenth = 0.1", "gen double huge = 8e307"});
    // The graph of "args" with its "W" replaced by the weight variable w,
    // after the same seed of the jitter (oneway draws its dots at random
    // rows).
    auto bytes = [this](std::string args, const char* w) {
        EXPECT_EQ(run("set seed0 81"), 0);
        EXPECT_EQ(run("set seed 81"), 0);
        int rc = -1;
        graph(args.replace(args.find('W'), 1, w), &rc);
        EXPECT_EQ(rc, 0) << args;
        return read_file(path("g.gph"));
    };
    const char* families[] = {
        "x y [aw=W], box",
        "x y [aw=W], box by(g) totals",
        "x y [aw=W], box vwidth by(g) totals",
        "x y [aw=W], oneway by(g) box",
        "y x [aw=W], box",
        "y x [aw=W], rbox",
        // Bands over distinct x, so that the points are drawn in one order.
        "x y [aw=W], connect(m) bands(3)",
        "x y [aw=W], connect(s) bands(3)",
    };
    for (const char* f : families) {
        const std::string one = bytes(f, "one");
        ASSERT_FALSE(one.empty()) << f;
        for (const char* w : {"tenth", "huge"}) EXPECT_TRUE(bytes(f, w) == one) << f << " " << w;
    }
}

TEST_F(GraphSavingTest, FrequencyWeightsDrawTheExpandedData) {
    // Five observations of weight 21 and ten of weight 7: boxes of 105 and
    // 70 observations once expanded, whose vwidth widths are 120 and 80
    // percent exactly. In units of the heaviest weight the boxes weigh 5
    // and 70/21, which a double cannot hold, and the first width falls
    // just short of 120.
    data({"set obs 15", "gen g = 1 + (_n > 5)", "gen y = _n", "gen w = cond(g==1, 21, 7)", "sort g"});
    const char* rows[] = {
        "y [fw=w], box by(g) vwidth",
    };
    std::vector<std::string> weighted;
    for (const char* r : rows) {
        int rc = -1;
        graph(r, &rc);
        EXPECT_EQ(rc, 0) << r;
        weighted.push_back(read_file(path("g.gph")));
        ASSERT_NE(weighted.back(), "<missing>") << r;
    }
    data({"expand w", "sort g"});
    for (size_t k = 0; k < std::size(rows); ++k) {
        std::string args = rows[k];
        args.erase(args.find(" [fw=w]"), 7);
        int rc = -1;
        graph(args, &rc);
        EXPECT_EQ(rc, 0) << args;
        EXPECT_TRUE(read_file(path("g.gph")) == weighted[k]) << rows[k];
    }
}

TEST_F(GraphSavingTest, AZeroTickOfFloatDataIsLabelledZero) {
    // A float's -0.2 is -0.2 - 3.0e-09 and its -0.3 is -0.3 - 1.2e-08: the
    // tick loop starts at the data's minimum, and the tick it reaches near 0
    // is 0 to the data's own precision.
    data({"set obs 5", "gen x = _n", "gen float y = (_n - 3) / 10", "gen float z = (_n - 4) / 10",
          "gen double d = (_n - 3) / 10"});
    const struct {
        const char* args;
        const char* zero;    // the text of the tick at 0
        const char* other;   // the text of another tick
    } cases[] = {
        {"y x, ylabel", "0", ".1"},  {"z x, ylabel", "0", ".1"},  {"d x, ylabel", "0", ".1"},
        {"y, xlabel", "0", ".1"},    {"y x, matrix label", "0", ".1"},
        // A mean of floats is no float, but has a float's noise: z's mean
        // is -0.1 - 3.0e-09, where the tick loop starts.
        {"z, bar means ylabel", "0", "-.05"},
    };
    for (const auto& c : cases) {
        int rc = -1;
        const Ops ops = graph(c.args, &rc);
        ASSERT_EQ(rc, 0) << c.args;
        std::vector<std::string> texts;
        for (const auto& t : gph_ops_only(ops, "text")) texts.push_back(t.substr(6, t.find('\'', 6) - 6));
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.zero), texts.end()) << c.args;
        // The other ticks keep their labels; none reads as a power of ten.
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.other), texts.end()) << c.args;
        for (const auto& t : texts) EXPECT_EQ(t.find("e-"), std::string::npos) << c.args << ": " << t;
    }
}

TEST(GraphHelperMath, AxisMapAndPagePositions) {
    double slope = 0, intercept = 0;
    gph_axis_map(10, 60, 20000, 1000, &slope, &intercept);
    EXPECT_DOUBLE_EQ(slope, -380);
    EXPECT_DOUBLE_EQ(intercept + slope * 10, 20000);
    EXPECT_DOUBLE_EQ(intercept + slope * 60, 1000);
    // Positions truncate toward zero and never leave the int range.
    EXPECT_EQ(gph_page_pos(12.9), 12);
    EXPECT_EQ(gph_page_pos(-12.9), -12);
    EXPECT_EQ(gph_page_pos(1e308), INT_MAX);
    EXPECT_EQ(gph_page_pos(-INFINITY), INT_MIN);
    EXPECT_EQ(gph_page_pos(NAN), 0);
}

}  // namespace

TEST_F(GraphSavingTest, ValuesFarFromZeroLandWhereTheirDistancesFromTheMinimumPutThem) {
    // 1e17 + 16k is a double exactly for every k, so the five points are
    // evenly spaced; slope * y + intercept would sum two terms near 3e19,
    // whose rounding (4096) passes the plot box's height.
    data({"set obs 5", "gen double y = 1e17 + 16*_n", "gen x = _n"});
    int rc = -1;
    const Ops ops = graph("y x, ylabel", &rc);
    ASSERT_EQ(rc, 0);
    std::vector<long> rows;
    for (const auto& p : gph_ops_only(ops, "point")) {
        const std::vector<long> n = record_numbers(p);
        ASSERT_GE(n.size(), 2u) << p;
        rows.push_back(n[n.size() - 2]);
    }
    ASSERT_EQ(rows.size(), 5u);
    // The y axis: the longest vertical line, from the box's bottom to its top.
    long top = 0, bottom = 0;
    for (const auto& l : gph_ops_only(ops, "line")) {
        const std::vector<long> n = record_numbers(l);
        if (n.size() >= 4 && n[1] == n[3] && std::labs(n[0] - n[2]) > bottom - top) {
            top = std::min(n[0], n[2]);
            bottom = std::max(n[0], n[2]);
        }
    }
    ASSERT_GT(bottom, top);
    const long step = rows[0] - rows[1];
    EXPECT_GT(step, 0);
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_GE(rows[k], top) << k;
        EXPECT_LE(rows[k], bottom) << k;
        if (k > 0) {
            EXPECT_LE(std::labs(rows[k - 1] - rows[k] - step), 1) << k;
        }
    }
    // The labels of the y axis and their tick marks lie along the axis:
    // a label's row is its tick's row and half a character.
    int labels = 0;
    for (size_t k = 0; k < ops.size(); ++k) {
        if (ops[k].rfind("text ", 0) != 0 || ops[k].find("e+17") == std::string::npos) continue;
        ++labels;
        ASSERT_LT(k + 1, ops.size());
        const std::vector<long> tick = record_numbers(ops[k + 1]);
        ASSERT_GE(tick.size(), 4u) << ops[k + 1];
        EXPECT_EQ(tick[0], tick[2]) << ops[k + 1];
        EXPECT_GE(tick[0], top) << ops[k + 1];
        EXPECT_LE(tick[0], bottom) << ops[k + 1];
        const long half = record_numbers(ops[k])[0] - tick[0];
        EXPECT_GT(half, 0) << ops[k];
        EXPECT_LT(half, step) << ops[k];
    }
    EXPECT_GE(labels, 2);
}
