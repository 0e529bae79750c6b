// Tests of the plotting engine the graph families share: option readers,
// data ranges, quartiles and adjacent values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/variables.h"
#include "engine/interp_state.h"
#include "engine/parser.h"
#include "graphics/plot_box.h"
#include "graphics/plot_options.h"
#include "graphics/plot_ranges.h"
#include "graphics/plot_scatter.h"
#include "tests/unit/test_support.h"

namespace {

const double M = MISSING;

// The body a probe command runs after the standard parse of a graph
// command line (varlist, if, in, weights and options), with the two scratch
// long columns of a graph command added after the data.
std::function<int()> s_body;
int s_scratch = 0;

int probe_cmd(int) {
    g_accept.varlist = ACCEPT_OPTIONAL;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_IWEIGHT;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    s_scratch = var_add_scratch(ST_LONG, 1);
    if (s_scratch < 0 || var_add_scratch(ST_LONG, 1) < 0) return 900;
    if (int rc = s_body()) return rc;
    return syn_opts_check();
}

class PlotTest : public DataTest {
protected:
    int numeric(const char* name, const std::vector<double>& values) {
        EXPECT_EQ(var_add(name, ST_DOUBLE), 0);
        if (g_ds.nobs == 0) {
            EXPECT_EQ(dat_set_obs(static_cast<int>(values.size())), 0);
        }
        const int v = g_ds.nvar;
        for (size_t i = 0; i < values.size(); ++i) dat_put_num(v, static_cast<int>(i) + 1, values[i]);
        g_committed_vars = g_ds.nvar;
        return v;
    }
    int strings(const char* name, const std::vector<const char*>& values) {
        EXPECT_EQ(var_add(name, st_str(20)), 0);
        if (g_ds.nobs == 0) {
            EXPECT_EQ(dat_set_obs(static_cast<int>(values.size())), 0);
        }
        const int v = g_ds.nvar;
        for (size_t i = 0; i < values.size(); ++i) dat_put_str(v, static_cast<int>(i) + 1, values[i]);
        g_committed_vars = g_ds.nvar;
        return v;
    }
    // Runs body inside a graph command parsed from args; its return code.
    int probe(const std::string& args, std::function<int()> body) {
        s_body = std::move(body);
        return run(probe_cmd, args);
    }
};

// ---------------------------------------------------------------- option readers

TEST_F(PlotTest, SymbolReadsOneItemPerSeries) {
    const int make = strings("make", {"Volkswagen Rabbit"});
    numeric("mpg", {20});
    GraphMarker m[5];
    m[0].code = 3;
    m[3].code = 4;
    m[4].code = 5;
    // Items may be separated by blanks; a series not named keeps its preset
    // code among the first three, the dot after them.
    ASSERT_EQ(probe(", symbol(O [ make ]i)", [&] { return gph_symbol_option(1, 5, m); }), 0);
    EXPECT_EQ(m[0].code, 1);
    EXPECT_EQ(m[0].text, 0);
    EXPECT_EQ(m[1].code, make);
    EXPECT_EQ(m[1].text, 1);
    EXPECT_EQ(m[2].code, GPH_SYMBOL_NONE);
    EXPECT_EQ(m[3].code, 0);
    EXPECT_EQ(m[4].code, 0);
    ASSERT_EQ(probe(", s([_n]p)", [&] { return gph_symbol_option(1, 2, m); }), 0);
    EXPECT_EQ(m[0].code, 0);
    EXPECT_EQ(m[0].text, 1);
    EXPECT_EQ(m[1].code, 6);
    EXPECT_EQ(m[1].text, 0);
    // A labelled variable brings its value-label set along.
    ASSERT_EQ(run("label define origin 20 \"twenty\""), 0);
    ASSERT_EQ(run("label values mpg origin"), 0);
    ASSERT_EQ(probe(", symbol([mp])", [&] { return gph_symbol_option(1, 1, m); }), 0);
    EXPECT_EQ(m[0].code, make + 1);
    EXPECT_NE(m[0].labels, nullptr);
    take();

    struct Bad {
        const char* args;
        int rc;
        const char* message;
    };
    const Bad bad[] = {
        {", symbol(x)", 198, "invalid syntax\n"},
        {", symbol(OOO)", 198, "invalid syntax\n"},           // three items for two series
        {", symbol([make)", 198, "invalid syntax\n"},
        {", symbol([nosuch])", 111, "nosuch not found\n"},
        {", symbol(o)", 0, ""},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(probe(b.args, [&] { return gph_symbol_option(1, 2, m); }), b.rc) << b.args;
        EXPECT_EQ(take(), b.message) << b.args;
    }
}

TEST_F(PlotTest, ShadingSizeTrimAndBy) {
    numeric("gear1", {1});
    numeric("gear2", {1});
    numeric("g", {1});
    int shades[4] = {9, 9, 9, 9};
    ASSERT_EQ(probe(", shading(1234)", [&] { return gph_shading_option(2, 4, shades); }), 0);
    EXPECT_EQ(std::vector<int>(shades, shades + 4), (std::vector<int>{0, 1, 2, 3}));
    ASSERT_EQ(probe(", shading(41)", [&] { return gph_shading_option(2, 4, shades); }), 0);
    EXPECT_EQ(std::vector<int>(shades, shades + 4), (std::vector<int>{3, 0, 2, 3}));
    EXPECT_EQ(probe(", shading(5)", [&] { return gph_shading_option(2, 4, shades); }), 198);
    // More characters than series: the option is not read, hence invalid.
    EXPECT_EQ(probe(", shading(11111)", [&] { return gph_shading_option(2, 4, shades); }), 198);
    EXPECT_EQ(take(), "invalid syntax\nshading() invalid\n");

    int out = 0;
    ASSERT_EQ(probe("", [&] { return gph_size_option(&out, 'p', 2, 300); }), 0);
    EXPECT_EQ(out, 300);
    ASSERT_EQ(probe(", ps(250)", [&] { return gph_size_option(&out, 'p', 2, 301); }), 0);
    EXPECT_EQ(out, 753);   // 301 x 250 / 100 = 752.5, rounded up
    EXPECT_EQ(probe(", psize(4)", [&] { return gph_size_option(&out, 'p', 2, 300); }), 198);
    EXPECT_EQ(take(), "psize must be between 5 and 800\n");

    ASSERT_EQ(probe("", [&] { return gph_trim_option(&out, 2); }), 0);
    EXPECT_EQ(out, 8);
    ASSERT_EQ(probe(", trim(32)", [&] { return gph_trim_option(&out, 2); }), 0);
    EXPECT_EQ(out, 32);
    EXPECT_EQ(probe(", trim(0)", [&] { return gph_trim_option(&out, 2); }), 198);
    EXPECT_EQ(probe(", tr(33)", [&] { return gph_trim_option(&out, 2); }), 198);
    EXPECT_EQ(take(), "trim must be between 1 and 32\ntrim must be between 1 and 32\n");

    int by = -1;
    ASSERT_EQ(probe("", [&] { by = gph_by_option(); return 0; }), 0);
    EXPECT_EQ(by, 0);
    ASSERT_EQ(probe(", by(g)", [&] { by = gph_by_option(); return 0; }), 0);
    EXPECT_EQ(by, 3);
    ASSERT_EQ(probe(", by(ge)", [&] { by = gph_by_option(); return by < 0 ? -by : 0; }), 111);
    EXPECT_EQ(take(), "ge ambiguous abbreviation\n");
    // "b" alone is not the option, so it stays unread.
    EXPECT_EQ(probe(", b(g)", [&] { by = gph_by_option(); return 0; }), 198);
}

// ---------------------------------------------------------------- ranges

TEST_F(PlotTest, RangesOfTheYAndXVariables) {
    numeric("y1", {5, M, 7, 1, M});
    numeric("y2", {M, 2, M, 9, M});
    numeric("x", {3, 3, M, 3, 3});
    double ymin[2], ymax[2], xmin = 0, xmax = 0;
    // Observation 3 has no x, observation 5 no y: x is constant, so widened.
    ASSERT_EQ(probe("y1 y2 x", [&] { return gph_textplot_ranges(1, 5, ymin, ymax, &xmin, &xmax); }), 0);
    EXPECT_EQ(xmin, 2);
    EXPECT_EQ(xmax, 4);
    EXPECT_EQ(ymin[0], 1);
    EXPECT_EQ(ymax[0], 5);
    EXPECT_EQ(ymin[1], 2);
    EXPECT_EQ(ymax[1], 9);
    gph_textplot_common(2, ymin, ymax);
    EXPECT_EQ(ymin[1], 1);
    EXPECT_EQ(ymax[0], 9);
    // No usable observation: every range becomes -1 to 1.
    ASSERT_EQ(probe("y1 y2 x if x > 5", [&] { return gph_textplot_ranges(1, 5, ymin, ymax, &xmin, &xmax); }), 0);
    gph_textplot_fix_all(2, ymin, ymax);
    EXPECT_EQ(std::vector<double>({xmin, xmax, ymin[0], ymax[0], ymin[1], ymax[1]}),
              std::vector<double>({-1, 1, -1, 1, -1, 1}));
}

// ---------------------------------------------------------------- quartiles

TEST_F(PlotTest, QuartilesAndAdjacentValues) {
    struct Case {
        const char* what;
        std::vector<double> v, w;
        int none;
        double q[5];
    };
    const Case cases[] = {
        // N = 4: each quartile is the mean of two neighbours; the fence is 3.
        {"1-4", {4, 2, 3, 1}, {}, 0, {1, 1.5, 2.5, 3.5, 4}},
        // The upper limit is 4 + 3 = 7: the whisker ends at 4, 100 lies beyond.
        {"outlier", {100, 1, 2, 3, 4}, {}, 0, {1, 2, 3, 4, 4}},
        {"missing values sort last and are left out", {M, 1, 2, 3, 4, M}, {}, 0, {1, 1.5, 2.5, 3.5, 4}},
        {"one value", {5, M}, {}, 1, {}},
        // Equal weights give the unweighted quartiles.
        {"weights 1", {1, 2, 3, 4}, {1, 1, 1, 1}, 0, {1, 1.5, 2.5, 3.5, 4}},
        // Weights of 0 or missing drop the extremes from quartiles and whiskers.
        {"zero weights", {1, 2, 3, 4, 5, 6}, {M, 1, 1, 1, 1, 0}, 0, {2, 2.5, 3.5, 4.5, 5}},
        // Total 4: the first target 1 is passed by the weight 2 of value 1;
        // the cumulative weight equals 2 and 3 exactly before values 3 and 5.
        {"weighted means", {1, 3, 5, 20}, {2, 1, 1, 0}, 0, {1, 1, 5.0 / 3, 4, 5}},
    };
    for (const Case& c : cases) {
        fresh_data();
        g_committed_vars = 0;
        const int v = numeric("v", c.v);
        std::string args = "v";
        if (!c.w.empty()) {
            numeric("w", c.w);
            args += " [aw=w]";
        }
        double q[5] = {};
        int none = -1;
        ASSERT_EQ(probe(args, [&] {
                      if (int rc = gph_sort_index(v, s_scratch, 1, g_ds.nobs, 0)) return rc;
                      none = gph_box_quantiles(1, v, s_scratch, q);
                      return 0;
                  }),
                  0)
            << c.what;
        EXPECT_EQ(none, c.none) << c.what;
        if (none) continue;
        for (int k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(q[k], c.q[k]) << c.what << " q" << k;
    }
}

// The sort index lists the observations that qualify first, in order of the
// sort variable, and the others from the last row down.
TEST_F(PlotTest, SortIndexPutsTheSampleFirst) {
    numeric("x", {3, 1, M, 2, 5});
    numeric("y", {1, 1, 1, M, 1});
    std::vector<int> rows;
    ASSERT_EQ(probe("x if x != 5", [&] {
                  if (int rc = gph_sort_index(1, s_scratch, 1, 5, 2)) return rc;
                  for (int r = 1; r <= 5; ++r) rows.push_back(dat_get_long(s_scratch, r));
                  return 0;
              }),
              0);
    EXPECT_EQ(g_gph_sorted_end, 3);
    EXPECT_EQ(rows, (std::vector<int>{2, 1, 3, 5, 4}));
}

}  // namespace
