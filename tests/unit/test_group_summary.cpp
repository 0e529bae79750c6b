// Group summaries and tables of means: options, the tally, cell statistics and the tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "stats/group_summary.h"
#include "tests/unit/test_support.h"

namespace {

// What the last run of the probe handler left.
SummarizeOptions s_opt;
SummarizeTally s_tally;
CellStats s_total;
double s_rss = 0;
int s_tally_rc = 0;

// Reaches the group summaries as tabulate and oneway hand them over: mode 0
// reads summarize(name), mode 1 is oneway. Mode 2 reads the options of a
// tabulate ..., summarize() into s_opt; mode 3 also tallies the parsed
// varlist's second variable by its first into s_tally and runs the means
// pass without a table.
int summarize_cmd(int mode) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_IWEIGHT;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    char name[16] = "";
    if (mode == 0 || mode == 2) syn_opt_string("summarize", 1, name, sizeof name);
    if (mode >= 2) {
        const int ngroups = mode == 2 ? g_parsed.nvars : 1;
        if (int rc = sum_options(&s_opt, false, ngroups)) return rc;
        if (mode == 2) return 0;
        s_tally = SummarizeTally{};
        s_tally.group[0] = g_parsed.vars[0];
        s_tally.response = g_parsed.vars[1];
        s_tally_rc = sum_tally(&s_tally, s_opt);
        if (s_tally_rc) return s_tally_rc;
        SummarizeOptions quiet = s_opt;
        quiet.table = false;
        return sum_tables(&s_tally, quiet, &s_total, &s_rss);
    }
    bool pending = true;
    return tab_summarize(name, &pending);
}

class GroupSummary : public DataTest {
protected:
    int numeric(const char* name, const std::vector<double>& values) {
        EXPECT_EQ(var_add(name, ST_DOUBLE), 0);
        const int v = g_ds.nvar;
        if (g_ds.nobs == 0) {
            EXPECT_EQ(dat_set_obs(static_cast<int>(values.size())), 0);
        }
        for (size_t i = 0; i < values.size(); ++i) dat_put_num(v, static_cast<int>(i) + 1, values[i]);
        g_committed_vars = g_ds.nvar;
        return v;
    }
    int strings(const char* name, int width, const std::vector<const char*>& values) {
        EXPECT_EQ(var_add(name, st_str(width)), 0);
        const int v = g_ds.nvar;
        if (g_ds.nobs == 0) {
            EXPECT_EQ(dat_set_obs(static_cast<int>(values.size())), 0);
        }
        for (size_t i = 0; i < values.size(); ++i) dat_put_str(v, static_cast<int>(i) + 1, values[i]);
        g_committed_vars = g_ds.nvar;
        return v;
    }
    static int tab(const std::string& args) { return run(summarize_cmd, args); }
    static int options(const std::string& args) { return run([](int) { return summarize_cmd(2); }, args); }
    static int tally(const std::string& args) { return run([](int) { return summarize_cmd(3); }, args); }
    // The six observations of three groups that most tests use.
    void small_data() {
        numeric("g", {1, 1, 2, 2, 2, 3});
        numeric("h", {1, 2, 1, 2, 2, 1});
        numeric("y", {1, 3, 2, 4, 6, 5});
        numeric("w", {1, 2, 1, 1, 0.5, 3});
    }
};


// The one-variable table: mean, standard deviation and frequency under the
// column title, a single-observation cell with a standard deviation of 0.
TEST_F(GroupSummary, OneVariableTable)
{
    small_data();
    EXPECT_EQ(tab("g, summarize(y)"), 0);
    EXPECT_EQ(take(),
              "\n"
              "            |            Summary of y\n"
              "          g |        Mean   Std. Dev.       Freq.\n"
              "------------+------------------------------------\n"
              "          1 |           2   1.4142136           2\n"
              "          2 |           4           2           3\n"
              "          3 |           5           0           1\n"
              "------------+------------------------------------\n"
              "      Total |         3.5   1.8708287           6\n");
}

// The two-variable table: a combination never observed shows "." for its
// mean and 0 for its frequency; Total column and Total row pool the cells.
TEST_F(GroupSummary, TwoVariableTable)
{
    small_data();
    EXPECT_EQ(tab("g h, summarize(y)"), 0);
    EXPECT_EQ(take(),
              "\n"
              "              Means, Standard Deviations and Frequencies of y\n"
              "\n"
              "           |          h\n"
              "         g |         1          2 |     Total\n"
              "-----------+----------------------+----------\n"
              "         1 |         1          3 |         2\n"
              "           |         0          0 | 1.4142136\n"
              "           |         1          1 |         2\n"
              "-----------+----------------------+----------\n"
              "         2 |         2          5 |         4\n"
              "           |         0  1.4142136 |         2\n"
              "           |         1          2 |         3\n"
              "-----------+----------------------+----------\n"
              "         3 |         5          . |         5\n"
              "           |         0          . |         0\n"
              "           |         1          0 |         1\n"
              "-----------+----------------------+----------\n"
              "     Total | 2.6666667  4.3333333 |       3.5\n"
              "           |  2.081666  1.5275252 | 1.8708287\n"
              "           |         3          3 |         6\n");
    // With every statistic turned off nothing is printed.
    EXPECT_EQ(tab("g h, summarize(y) nomeans nostandard nofreq"), 0);
    EXPECT_EQ(take(), "");
}

// Which statistics a table shows: none named shows the defaults; turning
// one off keeps the others; naming one shows it alone; weights add the
// observation counts unless turned off.
TEST_F(GroupSummary, StatisticOptions)
{
    small_data();
    struct Case {
        const char* args;
        bool means, sd, freq, obs, table;
    } cases[] = {
        {"g, summarize(y)", 1, 1, 1, 0, 1},
        {"g, summarize(y) nostandard", 1, 0, 1, 0, 1},
        {"g, summarize(y) means", 1, 0, 0, 0, 1},
        {"g, summarize(y) means freq", 1, 0, 1, 0, 1},
        {"g [aw=w], summarize(y)", 1, 1, 1, 1, 1},
        {"g [aw=w], summarize(y) noobs", 1, 1, 1, 0, 1},
        {"g, summarize(y) nomeans nostandard nofreq", 0, 0, 0, 0, 0},
        {"g, summarize(y) nomeans nostandard nofreq obs", 0, 0, 0, 1, 1},
        {"g, summarize(y) notabulate", 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(options(c.args), 0) << c.args;
        EXPECT_EQ(s_opt.means, c.means) << c.args;
        EXPECT_EQ(s_opt.sd, c.sd) << c.args;
        EXPECT_EQ(s_opt.freq, c.freq) << c.args;
        EXPECT_EQ(s_opt.obs, c.obs) << c.args;
        EXPECT_EQ(s_opt.table, c.table) << c.args;
    }
    take();
    // The comparisons and anova belong to one grouping variable.
    EXPECT_EQ(options("g h, summarize(y) bonferroni"), 198);
    EXPECT_EQ(options("g, summarize(y) bonferroni"), 0);
    EXPECT_TRUE(s_opt.want_anova);
    EXPECT_FALSE(s_opt.anova);
}

// Variances come from sums about the cell means: values near 1e8 keep
// their spread, and equal values give a standard deviation of exactly 0.
TEST_F(GroupSummary, CentredSums)
{
    numeric("g", {1, 1, 1, 2, 2, 2});
    numeric("y", {1e8 + 1, 1e8 + 2, 1e8 + 3, 0.1, 0.1, 0.1});
    ASSERT_EQ(tally("g y"), 0);
    ASSERT_EQ(s_tally.cells.size(), 2u);
    EXPECT_DOUBLE_EQ(s_tally.cells[0].mean, 1e8 + 2);
    EXPECT_DOUBLE_EQ(s_tally.cells[0].ss, 2);
    EXPECT_EQ(s_tally.cells[0].sw, 3);   // the cell size after the pass
    EXPECT_EQ(s_tally.cells[1].ss, 0);
    EXPECT_DOUBLE_EQ(s_rss, 2);
    // The total sum of squares about the grand mean, written out.
    const long double m = (3e8L + 6 + 0.3L) / 6;
    long double tss = 0;
    for (long double y : {1e8L + 1, 1e8L + 2, 1e8L + 3, 0.1L, 0.1L, 0.1L}) tss += (y - m) * (y - m);
    EXPECT_NEAR(s_total.ss, static_cast<double>(tss), 1e-12 * static_cast<double>(tss));
    EXPECT_EQ(s_total.count, 6);
    SummarizeCell equal;
    equal.sw = 3;
    equal.mean = 0.1;
    equal.count = 3;
    EXPECT_EQ(sum_cell_stats(s_tally, equal).sd, 0);
}

// Analytic weights: frequencies are the cells' raw weight sums, counts are
// observations. Frequency weights: counts are the frequencies and the
// variance divisor is the frequency. Weights of 0 or below drop the
// observation; a fractional frequency weight is refused.
TEST_F(GroupSummary, Weights)
{
    small_data();
    numeric("fw", {1, 2, 1, 3, 1, 0});
    numeric("neg", {1, -1, 1, 1, 1, 1});
    ASSERT_EQ(tally("g y [aw=w]"), 0);
    EXPECT_EQ(s_tally.n, 6);
    EXPECT_DOUBLE_EQ(s_total.freq, 8.5);
    EXPECT_EQ(s_tally.cells[0].sw, 2);   // n_i: the observations
    EXPECT_DOUBLE_EQ(s_tally.cells[0].mean, 7.0 / 3);
    ASSERT_EQ(tally("g y [fw=fw]"), 0);
    ASSERT_EQ(s_tally.cells.size(), 2u);   // g = 3 has weight 0
    EXPECT_EQ(s_tally.cells[1].sw, 5);     // g = 2: 1 + 3 + 1
    EXPECT_DOUBLE_EQ(s_tally.cells[1].mean, 4);
    EXPECT_DOUBLE_EQ(s_tally.cells[1].ss, 8);
    EXPECT_EQ(s_total.count, 8);
    ASSERT_EQ(tally("g y [aw=neg]"), 0);
    EXPECT_EQ(s_tally.n, 5);
    dat_put_num(5, 1, 1.5);
    EXPECT_EQ(tally("g y [fw=fw]"), 401);
    take();
}

// A 376th cell is refused; with missing, a missing group forms the last
// cell; without observations the command only notes it.
TEST_F(GroupSummary, CellsAndSample)
{
    std::vector<double> g(376), y(376, 1);
    for (int i = 0; i < 376; ++i) g[static_cast<size_t>(i)] = i;
    numeric("g", g);
    numeric("y", y);
    EXPECT_EQ(tally("g y"), 134);
    EXPECT_EQ(tally("g y in 1/375"), 0);
    dat_put_num(1, 2, MISSING);
    ASSERT_EQ(tally("g y in 1/3"), 0);
    EXPECT_EQ(s_tally.cells.size(), 2u);
    ASSERT_EQ(tally("g y in 1/3, missing"), 0);
    ASSERT_EQ(s_tally.cells.size(), 3u);
    EXPECT_EQ(s_tally.cells[2].first_obs, 2);
    take();
    EXPECT_EQ(tab("g if y > 1, summarize(y)"), 0);
    EXPECT_EQ(take(), "no observations\n");
}

// A string grouping variable: the stub is the string's width (at least 12)
// and values are cut and right-aligned in it.
TEST_F(GroupSummary, StringGroups)
{
    strings("s", 14, {"alpha", "beta", "alpha"});
    numeric("y", {1, 2, 3});
    EXPECT_EQ(tab("s, summarize(y) means"), 0);
    EXPECT_EQ(take(),
              "\n"
              "              | Summary of\n"
              "              |      y\n"
              "            s |        Mean\n"
              "--------------+------------\n"
              "        alpha |           2\n"
              "         beta |           2\n"
              "--------------+------------\n"
              "        Total |           2\n");
}

// oneway hands the analysis of variance the cells' within sums of squares
// and the pooled total: for the small data RSS = 2 + 8 + 0 and TSS = 17.5
// (the squares of 1..6 about 3.5), so F = (7.5 / 2) / (10 / 3).
TEST_F(GroupSummary, OnewayHandOver)
{
    small_data();
    EXPECT_EQ(run([](int) { return summarize_cmd(1); }, "y g"), 0);
    EXPECT_EQ(g_result[1], 6);      // N
    EXPECT_DOUBLE_EQ(g_result[2], 7.5);   // mss
    EXPECT_EQ(g_result[3], 2);      // df_m
    EXPECT_DOUBLE_EQ(g_result[4], 10);    // rss
    EXPECT_EQ(g_result[5], 3);      // df_r
    EXPECT_DOUBLE_EQ(g_result[6], 1.125);
    take();
}

}  // namespace
