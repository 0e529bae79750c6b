// Tests of the plotting engine the graph families share: option readers,
// data ranges, quartiles and box plots, the scatter engine, median bands
// and splines.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/interp_state.h"
#include "engine/parser.h"
#include "graphics/plot_axis.h"
#include "graphics/plot_bands.h"
#include "graphics/plot_box.h"
#include "graphics/plot_options.h"
#include "graphics/plot_ranges.h"
#include "graphics/plot_scatter.h"
#include "tests/unit/graph_record.h"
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
    // The records of body run inside a graph command; *rc its return code.
    Ops drawn(const std::string& args, std::function<int()> body, int* rc = nullptr) {
        int code = -1;
        Ops ops = gph_test_recorded([&] { code = probe(args, body); });
        if (rc) *rc = code;
        else EXPECT_EQ(code, 0) << args;
        return ops;
    }
    // A series of y against x over every observation, both ranges 0 to 4,
    // in a plot box 24000 columns wide: row = 13000 - 3000 y and
    // column = 2000 + 6000 x.
    static ScatterSpec series(int y, int x) {
        ScatterSpec s;
        s.ymin = s.xmin = 0;
        s.ymax = s.xmax = 4;
        s.plot = GraphBox{1000, 2000, 13000, 26000, 600, 300, 0};
        s.first = 1;
        s.last = g_ds.nobs;
        s.yvar = y;
        s.xvar = x;
        s.marker.code = GPH_SYMBOL_NONE;
        s.scratch = s_scratch;
        return s;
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

// ---------------------------------------------------------------- axes

TEST(PlotAxisTest, TicksLabelsAndMarks) {
    const GraphBox labels{0, 0, 12000, 3000, 646, 311, 0};
    const GraphBox ticks{0, 3000, 12000, 3300, 646, 311, 0};
    // The tick loop passes -1e-17 on its way from -.3 up by .1: it is
    // labelled 0. Every tick has a mark.
    auto draw = [&](const NiceScale& s) {
        const Ops ops = gph_test_recorded([&] { gph_axis_ticks(&s, -10000, 0, 7000, &labels, &ticks, 1); });
        std::vector<std::string> texts;
        int marks = 0;
        for (const std::string& op : ops) {
            if (op.starts_with("text '")) texts.push_back(op.substr(6, op.find('\'', 6) - 6));
            if (op.starts_with("line ")) ++marks;
        }
        EXPECT_EQ(ops.front(), "pen 1");
        return std::make_pair(texts, marks);
    };
    const auto seven = draw(NiceScale{7, -0.3, 0.3, 0.1});
    EXPECT_EQ(seven.first, (std::vector<std::string>{"-.3", "-.2", "-.1", "0", ".1", ".2", ".3"}));
    EXPECT_EQ(seven.second, 7);
    // The plain scale of the minimum and maximum has labels only.
    const auto two = draw(NiceScale{2, 0, 10, 10});
    EXPECT_EQ(two.first, (std::vector<std::string>{"0", "10"}));
    EXPECT_EQ(two.second, 0);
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
        // Constant weights that no binary fraction holds still give the
        // unweighted plot: the cumulative weight meets N/4, N/2 and 3N/4
        // exactly, so each quartile is the mean of two neighbours.
        // R: bq(1:8, rep(w, 8)) for w = 0.1, 1/3, 7e-7 and 3e15 (bq below)
        {"weights 0.1", {8, 7, 6, 5, 4, 3, 2, 1}, std::vector<double>(8, 0.1), 0, {1, 2.5, 4.5, 6.5, 8}},
        {"weights 1/3", {8, 7, 6, 5, 4, 3, 2, 1}, std::vector<double>(8, 1.0 / 3), 0, {1, 2.5, 4.5, 6.5, 8}},
        {"weights 7e-7", {8, 7, 6, 5, 4, 3, 2, 1}, std::vector<double>(8, 7e-7), 0, {1, 2.5, 4.5, 6.5, 8}},
        {"weights 3e15", {8, 7, 6, 5, 4, 3, 2, 1}, std::vector<double>(8, 3e15), 0, {1, 2.5, 4.5, 6.5, 8}},
        // Unequal weights with a zero weight and an outside value. R, with
        //   bq <- function(v, w) { k <- !is.na(v) & !is.na(w) & w > 0; v <- v[k]; w <- w[k]
        //     o <- order(v); v <- v[o]; w <- w[o]; cum <- cumsum(w); q <- numeric(3)
        //     for (j in 1:3) { t <- sum(w) * j / 4; i <- which(cum > t)[1]
        //       b <- if (i > 1) cum[i - 1] else 0
        //       q[j] <- if (i > 1 && b == t) (w[i-1]*v[i-1] + w[i]*v[i]) / (w[i-1] + w[i]) else v[i] }
        //     f <- 1.5 * (q[3] - q[1]); c(min(v[v >= q[1] - f]), q, max(v[v <= q[3] + f])) }
        //   bq(c(3.5, 9, 1, 14, 2.25, 7, 30, 5, 11, 6), c(2, .5, 1, 3, 0, 1.5, .25, 2, 1, .75))
        // gives 1 4.25 7 14 14.
        {"unequal weights", {3.5, 9, 1, 14, 2.25, 7, 30, 5, 11, 6}, {2, .5, 1, 3, 0, 1.5, .25, 2, 1, .75}, 0,
         {1, 4.25, 7, 14, 14}},
        // A group of one observation with weight makes no box, nor do all
        // weights 0.
        {"one weighted value", {5, M}, {2, 1}, 1, {}},
        {"all weights 0", {1, 2, 3}, {0, 0, M}, 1, {}},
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

// ---------------------------------------------------------------- box plots

TEST_F(PlotTest, BoxPlotAndQuartileCross) {
    const int x = numeric("x", {1, 2, 3, 4, 5});
    const int y = numeric("y", {1, 2, 3, 4, 100});
    // y from 0 to 100 maps to rows 13000 - 120 y: the quartiles 2, 3, 4 and
    // the whiskers at 1 and 4, drawn across the box's columns 2000 to 26000.
    const Ops box = drawn("y", [&] {
        ScatterSpec s = series(y, x);
        s.ymax = 100;
        double q[5] = {M, 0, 0, 0, 0};
        return gph_box_plot(&s, 0, q);
    });
    EXPECT_EQ(box, (Ops{"line 12880 8000 12880 20000 s2", "line 12880 14000 12760 14000 s2",
                        "line 12760 26000 12520 26000 s2", "line 12520 26000 12520 2000 s2",
                        "line 12520 2000 12760 2000 s2", "line 12760 2000 12760 26000 s2",
                        "line 12640 2000 12640 26000 s2", "line 12520 14000 12520 14000 s2",
                        "line 12520 8000 12520 20000 s2"}));
    // The cross: x's quartiles 2, 3, 4 with whiskers 1 and 5 at columns
    // 2000 + 2400 x, y's as above.
    double qx[5], qy[5];
    const Ops cross = drawn("y x", [&] {
        ScatterSpec s = series(y, x);
        s.ymax = 100;
        s.xmax = 10;
        return gph_quartile_cross(&s, qx, qy);
    });
    EXPECT_EQ(cross, (Ops{"line 12640 6800 12640 11600 s2", "line 12760 9200 12520 9200 s2",
                          "line 12520 6800 12520 11600 s2", "line 12760 14000 12520 14000 s2",
                          "line 12880 6800 12880 11600 s2", "line 12760 4400 12520 4400 s2"}));
    EXPECT_EQ(qx[4], 5);
    EXPECT_EQ(qy[4], 4);
    // A single value: no box, no error.
    EXPECT_EQ(drawn("y in 1", [&] {
                  ScatterSpec s = series(y, x);
                  s.last = 1;
                  double q[5] = {M, 0, 0, 0, 0};
                  return gph_box_plot(&s, 1, q);
              }),
              Ops{});
}

// ---------------------------------------------------------------- scatter engine

TEST_F(PlotTest, WeightedSymbolSizes) {
    const int y = numeric("y", {1, 2, 3, 1});
    const int x = numeric("x", {1, 2, 3, 1});
    numeric("w", {4, 9, 16, 0});
    numeric("v", {1, 0, 100, M});
    auto sizes = [&](const char* args, int size) {
        return drawn(args, [&] {
            ScatterSpec s = series(y, x);
            s.marker.code = 1;
            s.size = size;
            if (int rc = gph_weight_range(&s, 1, 4)) return rc;
            return gph_scatter(&s);
        });
    };
    // Weights within 36 to 1: the smallest gets 24000/120 = 200, the others
    // grow with the square root; the size percentage scales them all.
    EXPECT_EQ(sizes("y x [aw=w]", 150),
              (Ops{"pen 2", "psize 1 10000 8000 300", "psize 1 7000 14000 450", "psize 1 4000 20000 600"}));
    // Weights 1 and 100: the largest is held to 24000/20 = 1200; weights of
    // 0 and missing are not plotted.
    EXPECT_EQ(sizes("y x [aw=v]", 100), (Ops{"pen 2", "psize 1 10000 8000 120", "psize 1 4000 20000 1200"}));
    // No positive weight: nothing is drawn.
    EXPECT_EQ(sizes("y x [aw=v] if v == 0", 100), Ops{"pen 2"});
}

TEST_F(PlotTest, JitteredCopiesStayInTheBox) {
    const int y = numeric("y", {0, 2, 3});
    const int x = numeric("x", {0, 2, 3});
    numeric("w", {1, 7, 150});
    // Jitter 10 is a radius of 2400; weights 1 to 150 lie within 2 x 1001 to
    // 1, so each unit of weight is one copy.
    const Ops ops = drawn("y x [aw=w]", [&] {
        ScatterSpec s = series(y, x);
        s.marker.code = 1;
        s.jitter = 10;
        if (int rc = gph_weight_range(&s, 1, 3)) return rc;
        return gph_scatter(&s);
    });
    ASSERT_EQ(ops.size(), 1u + 1 + 7 + 150);
    for (size_t i = 1; i < ops.size(); ++i) {
        int sym = 0, row = 0, col = 0;
        ASSERT_EQ(std::sscanf(ops[i].c_str(), "point %d %d %d", &sym, &row, &col), 3) << ops[i];
        EXPECT_TRUE(row >= 1000 && row <= 13000 && col >= 2000 && col <= 26000) << ops[i];
        // The copies of weight 7 lie within the radius of (7000, 14000); the
        // first point sits in the box's corner, where copies are held in.
        if (i >= 2 && i <= 8) {
            EXPECT_LE(std::hypot(row - 7000.0, col - 14000.0), 2400.0) << ops[i];
        }
    }
    EXPECT_EQ(ops[1].substr(0, 8), "point 1 ");
}

TEST_F(PlotTest, ConnectKinds) {
    const int y = numeric("y", {1, 2, M, 3, 4});
    const int x = numeric("x", {1, 2, 9, 0.5, 3});
    const int y2 = numeric("y2", {0, M, 0, 1, 2});
    auto lines = [&](int kind, int jitter = 0) {
        return drawn("y x", [&] {
            ScatterSpec s = series(y, x);
            s.connect = kind;
            s.y2var = y2;
            s.jitter = jitter;
            return gph_scatter(&s);
        });
    };
    // The points lie at (10000, 8000), (7000, 14000), (4000, 5000) and
    // (1000, 20000); the third observation, missing, is passed over.
    EXPECT_EQ(lines(GPH_CONNECT_LINE), (Ops{"pen 2", "line 10000 8000 7000 14000 s2", "line 7000 14000 4000 5000 s2",
                                            "line 4000 5000 1000 20000 s2"}));
    // x goes back from 2 to 0.5: that stretch is left out.
    EXPECT_EQ(lines(GPH_CONNECT_FORWARD),
              (Ops{"pen 2", "line 10000 8000 7000 14000 s2", "line 4000 5000 1000 20000 s2"}));
    EXPECT_EQ(lines(GPH_CONNECT_STEP),
              (Ops{"pen 2", "line 10000 8000 10000 14000 s2", "line 10000 14000 7000 14000 s2",
                   "line 7000 14000 7000 5000 s2", "line 7000 5000 4000 5000 s2", "line 4000 5000 4000 20000 s2",
                   "line 4000 20000 1000 20000 s2"}));
    // Spikes down to y2 (none where y2 is missing); caps of 240 columns.
    EXPECT_EQ(lines(GPH_CONNECT_SPIKE), (Ops{"pen 2", "line 10000 8000 13000 8000 s2", "line 4000 5000 10000 5000 s2",
                                             "line 1000 20000 7000 20000 s2"}));
    const Ops caps = lines(GPH_CONNECT_SPIKE_CAP);
    ASSERT_EQ(caps.size(), 10u);
    EXPECT_EQ(Ops(caps.begin() + 1, caps.begin() + 4),
              (Ops{"line 10000 8000 13000 8000 s2", "line 10000 7760 10000 8240 s2", "line 13000 7760 13000 8240 s2"}));
    // Jitter with a connecting line plots the points where they are.
    const Ops jittered = drawn("y x in 1/2", [&] {
        ScatterSpec s = series(y, x);
        s.last = 2;
        s.marker.code = 2;
        s.connect = GPH_CONNECT_LINE;
        s.jitter = 20;
        return gph_scatter(&s);
    });
    EXPECT_EQ(jittered, (Ops{"pen 2", "point 2 10000 8000", "point 2 7000 14000", "line 10000 8000 7000 14000 s2"}));
}

TEST_F(PlotTest, LogAxisAndRugMarks) {
    const int y = numeric("y", {1, 1, 4});
    const int x = numeric("x", {0, 1, 4});
    // x from 1 to e^2 on a log axis: ln x runs over columns 2000 + 12000 ln x;
    // x = 0 has no logarithm and is left out.
    const Ops ops = drawn("y x", [&] {
        ScatterSpec s = series(y, x);
        s.xmin = 1;
        s.xmax = std::exp(2.0);
        s.xlog = 1;
        s.marker.code = 0;
        s.rug = 1;
        s.rug_rows[0] = 100;
        s.rug_rows[1] = 200;
        s.rug_cols[0] = 26100;
        s.rug_cols[1] = 26200;
        return gph_scatter(&s);
    });
    const int col4 = static_cast<int>(2000 + 12000 * std::log(4.0));
    EXPECT_EQ(ops, (Ops{"pen 2", "point 0 10000 2000", "line 10000 26100 10000 26200 s2", "line 100 2000 200 2000 s2",
                        "point 0 1000 " + std::to_string(col4), "line 1000 26100 1000 26200 s2",
                        "line 100 " + std::to_string(col4) + " 200 " + std::to_string(col4) + " s2"}));
}

TEST_F(PlotTest, TextMarkers) {
    const int y = numeric("y", {1, 2});
    const int x = numeric("x", {1, 2});
    const int name = strings("name", {"  Volkswagen Rabbit", "AMC"});
    const int num = numeric("num", {123456.5, 2});
    const int lab = numeric("lab", {1, 2});
    numeric("w", {4, 4});
    ASSERT_EQ(run("label define kind 1 \"domestic car\""), 0);
    ASSERT_EQ(run("label values lab kind"), 0);
    ASSERT_EQ(run("format num %9.1f"), 0);
    struct Case {
        int var;
        const char* first;
    };
    // Strings and labelled values are cut to trim characters (blanks
    // trimmed first); unlabelled numbers never are.
    const Case cases[] = {{name, "Volkswag"}, {num, "123456.5"}, {lab, "domestic"}, {0, "1"}};
    for (const Case& c : cases) {
        const Ops ops = drawn("y x", [&] {
            ScatterSpec s = series(y, x);
            s.marker.text = 1;
            s.marker.code = c.var;
            s.marker.labels = c.var == lab ? lab_find_set("kind") : nullptr;
            s.trim = 8;
            return gph_scatter(&s);
        });
        ASSERT_EQ(ops.size(), 4u);
        EXPECT_EQ(ops[1], "size 600 300");
        EXPECT_EQ(ops[2], std::string("text '") + c.first + "' 10000 8000 v0 a0");
    }
    // Weighted: 8 characters span 1.5 x 200 columns, so the text is scaled by
    // 13 percent, its baseline 30 rows below the point.
    const Ops sized = drawn("y x [aw=w] in 1", [&] {
        ScatterSpec s = series(y, x);
        s.last = 1;
        s.marker.text = 1;
        s.marker.code = 0;
        if (int rc = gph_weight_range(&s, 1, 1)) return rc;
        return gph_scatter(&s);
    });
    EXPECT_EQ(sized, (Ops{"pen 2", "size 600 300", "size 78 39", "text '1' 10030 8000 v0 a0"}));
}

// Data at the limits of a double: ranges whose width overflows and weights
// 600 orders of magnitude apart neither hang the engine nor reach an
// integer conversion out of range; every page position stays an int.
TEST_F(PlotTest, ValuesAtTheLimitsOfADouble) {
    const int y = numeric("y", {-1e308, 1e308, 1, 2});
    const int x = numeric("x", {-1e308, 1e308, 2, 3});
    numeric("w", {1e-300, 1e300, 1, 2});
    const int kinds[] = {GPH_CONNECT_LINE, GPH_CONNECT_SPLINE, GPH_CONNECT_SPIKE_CAP};
    for (int kind : kinds) {
        for (int jitter : {0, 5}) {
            const Ops ops = drawn("y x [aw=w]", [&] {
                ScatterSpec s = series(y, x);
                s.ymin = s.xmin = -1e308;
                s.ymax = s.xmax = 1e308;
                s.marker.code = 1;
                s.connect = kind;
                s.jitter = jitter;
                s.bands = 3;
                s.y2var = x;
                if (int rc = gph_sort_index(x, s_scratch, 1, 4, 0)) return rc;
                s.sort_index = s_scratch;
                if (int rc = gph_weight_range(&s, 1, 4)) return rc;
                if (int rc = gph_scatter(&s)) return rc;
                double q[5] = {M, 0, 0, 0, 0}, qx[5], qy[5];
                if (int rc = gph_box_plot(&s, 1, q)) return rc;
                return gph_quartile_cross(&s, qx, qy);
            });
            EXPECT_GT(ops.size(), 4u) << kind << " " << jitter;
            // With jitter 5 the heaviest point is 251 copies (weight over 10 x 25 + 1).
            EXPECT_LT(ops.size(), 300u) << kind << " " << jitter;
        }
    }
}

// ---------------------------------------------------------------- bands and splines

TEST_F(PlotTest, MedianBands) {
    const int y = numeric("y", {5, 1, 4, 2, 7, M});
    const int x = numeric("x", {1, 2, 3, 4, 10, 5});
    // Two bands over 1 to 10: x 1-4 fall in the first. Four values: the
    // medians are the means of the second and third, (2.5, 3); the second
    // band holds (10, 7).
    auto knots = [&](const char* args, int bands, int first, int last, double xmax) {
        BandMedians b;
        const int rc = probe(args, [&] {
            ScatterSpec s = series(y, x);
            s.xmin = 1;
            s.xmax = xmax;
            s.first = first;
            s.last = last;
            s.bands = bands;
            if (int sort_rc = gph_sort_index(x, s_scratch, first, last, 0)) return sort_rc;
            s.sort_index = s_scratch;
            return gph_bands(&s, &b);
        });
        EXPECT_EQ(rc, 0) << args;
        std::vector<double> k;
        for (int i = 0; i < b.count; ++i) {
            k.push_back(b.mx[i]);
            k.push_back(b.my[i]);
        }
        return k;
    };
    EXPECT_EQ(knots("y x", 2, 1, 6, 10), (std::vector<double>{2.5, 3, 10, 7}));
    // Many bands: each knot is a point, in x order.
    EXPECT_EQ(knots("y x", 200, 1, 6, 10), (std::vector<double>{1, 5, 2, 1, 3, 4, 4, 2, 10, 7}));
    // Two observations, or an x range that is a point: no knots.
    EXPECT_EQ(knots("y x", 2, 1, 2, 10), std::vector<double>{});
    EXPECT_EQ(knots("y x", 2, 1, 6, 1), std::vector<double>{});
    // The band line is drawn after the points, in the series' pen.
    const Ops ops = drawn("y x", [&] {
        ScatterSpec s = series(y, x);
        s.xmax = 10;
        s.ymax = 10;
        s.bands = 2;
        s.connect = GPH_CONNECT_MEDIANS;
        s.pen = 4;
        if (int rc = gph_sort_index(x, s_scratch, 1, 6, 0)) return rc;
        s.sort_index = s_scratch;
        return gph_scatter(&s);
    });
    // Rows 13000 - 1200 y, columns 2000 + 2400 x.
    EXPECT_EQ(ops, (Ops{"pen 4", "pen 4", "line 9400 8000 4600 26000 s2"}));
}

TEST(PlotSplineTest, NaturalSplineMatchesR) {
    // R: x <- c(1, 2, 4, 7, 8); y <- c(3, 1, 4, 1, 5)
    //    f <- splinefun(x, y, method = "natural")
    //    f(c(1.5, 3, 5.5, 7.25, 8)); f(x, deriv = 1); f(x, deriv = 2) / 2
    const double x[] = {1, 2, 4, 7, 8}, y[] = {3, 1, 4, 1, 5};
    double b[5], c[5], d[5];
    gph_spline_natural(5, x, y, b, c, d);
    const double slope[] = {-2.80837563451776662, -0.38324873096446721, 0.41624365482233427, 2.24365482233502744};
    const double half_curv[] = {0, 2.4251269035532994, -2.0253807106598982, 2.6345177664974626, 0};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(b[i], slope[i], 1e-13) << i;
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(c[i], half_curv[i], 1e-13) << i;
    struct At {
        int i;
        double t, value;
    };
    const At at[] = {{0, 0.5, 1.6968591370558375},
                     {1, 1, 2.3001269035532994},
                     {2, 1.5, 1.8147208121827409},
                     {3, 0.25, 1.7118496192893402},
                     {3, 1, 5}};
    for (const At& a : at)
        EXPECT_NEAR(y[a.i] + a.t * (b[a.i] + a.t * (c[a.i] + a.t * d[a.i])), a.value, 1e-13) << a.t;
}

TEST_F(PlotTest, SplineSegmentsPerInterval) {
    // Three knots with density 5: each interval is five segments and a
    // closing one to the next knot.
    BandMedians k;
    k.count = 3;
    const double mx[] = {0, 1, 2}, my[] = {0, 2, 1};
    for (int i = 0; i < 3; ++i) {
        k.mx[i] = mx[i];
        k.my[i] = my[i];
    }
    ScatterSpec s = series(0, 0);
    s.connect = GPH_CONNECT_SPLINE;
    s.density = 5;
    gph_scatter_maps(&s);
    const Ops ops = gph_test_recorded([&] { EXPECT_EQ(gph_band_draw(&s, &k), 0); });
    ASSERT_EQ(ops.size(), 1u + 2 * 6);
    EXPECT_EQ(ops[1].substr(0, 16), "line 13000 2000 ");
    // Knots 2 and 3 lie at (7000, 8000) and (10000, 14000).
    EXPECT_TRUE(ops[6].ends_with(" 7000 8000 s2")) << ops[6];
    EXPECT_TRUE(ops[12].ends_with(" 10000 14000 s2")) << ops[12];
}

}  // namespace
