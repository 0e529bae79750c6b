// Tests of time-series operated values: lags, leads, differences, panels and gaps
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/characteristics.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "data/ts_values.h"
#include "engine/interp.h"
#include "engine/varlist.h"
#include "tests/unit/test_support.h"

namespace {

constexpr double M = MISSING;

class TsValuesTest : public DataTest {
protected:
    // Variables id, t and x over the rows, sorted by (id, t) and declared
    // with the panel when asked.
    void load(const std::vector<std::vector<double>>& rows, bool panel = true) {
        ASSERT_EQ(var_add("id", ST_FLOAT), 0);
        ASSERT_EQ(var_add("t", ST_FLOAT), 0);
        ASSERT_EQ(var_add("x", ST_DOUBLE), 0);
        ASSERT_EQ(dat_set_obs(static_cast<int>(rows.size())), 0);
        for (size_t i = 0; i < rows.size(); ++i)
            for (int v = 1; v <= 3; ++v) dat_put_num(v, static_cast<int>(i) + 1, rows[i][v - 1]);
        const int key[] = {1, 2};
        if (panel) dat_sort_key_set(key, 2);
        else dat_sort_key_set(key + 1, 1);
        ASSERT_EQ(dat_char_set("_dta", "_TStvar", "t"), 0);
        if (panel) {
            ASSERT_EQ(dat_char_set("_dta", "_TSpanel", "id"), 0);
        }
        ASSERT_EQ(ts_check_tsset(), 0);
    }

    static double value(const char* ops, int obs) {
        TsOps rec{};
        EXPECT_EQ(ts_parse_ops(&rec, ops), 0) << ops;
        return ts_value_ops(&rec, 3, obs);
    }
};

TEST_F(TsValuesTest, OperatorsFollowTimeWithinPanels) {
    // Panel 1 has x = t^2 and no period 3; panel 2 ends with a missing time.
    load({{1, 1, 1},   {1, 2, 4},    {1, 4, 16},   {1, 5, 25},  {1, 6, 36}, {1, 7, 49},
          {1, 8, 64},  {2, 1, 100},  {2, 2, 110},  {2, 3, 125}, {2, M, 7}});
    struct Case {
        const char* ops;
        int obs;
        double want;
    };
    const Case cases[] = {
        {"L", 2, 1},     {"L", 3, M},     // the period before 4 is absent
        {"L", 8, M},                      // first of panel 2: never panel 1's last
        {"L2", 3, 4},    {"L3", 7, 25},   {"F", 6, 64},    {"F", 2, M},
        {"F2", 2, 16},   {"L-1", 9, 125}, {"F", 7, M},     // last of panel 1
        {"D", 4, 9},     {"D", 3, M},     {"D2", 6, 2},    {"D2", 10, 5},
        {"D2", 4, M},    {"LD", 5, 9},    {"L2D", 7, 11},
        {"S2", 5, 20},   {"S2", 4, M},    {"S1", 7, 15},   {"S0", 7, 0},
        // (1-L)(1-L^2) x = x8 - x7 - x6 + x5 for x = t^2
        {"S1S2", 7, 4},  {"DS2", 7, 4},   {"D3", 7, 0},
        // a missing time has no neighbours, and no other missing time matches it
        {"L", 11, M},    {"F", 10, M},
        // counts at the ends of the integer range stay inside the data
        {"L2147483647", 5, M},            {"F2147483647", 5, M},
    };
    for (const Case& c : cases) EXPECT_EQ(value(c.ops, c.obs), c.want) << c.ops << " at " << c.obs;
}

TEST_F(TsValuesTest, MissingOperandsAndTheByGroup) {
    load({{1, 1, 3}, {1, 2, M}, {1, 3, 8}, {1, 4, 9}, {1, 5, 11}});
    EXPECT_EQ(value("D", 2), M);
    EXPECT_EQ(value("D", 3), M);
    EXPECT_EQ(value("D2", 4), M);
    EXPECT_EQ(value("D2", 5), 1);
    EXPECT_EQ(value("L", 2), 3);
    // Under by the search stays within the group, even inside one panel.
    g_flags.by_state = 1;
    g_exp_range.group_first = 3;
    g_exp_range.group_last = 5;
    EXPECT_EQ(value("L", 3), M);
    EXPECT_EQ(value("L", 4), 8);
    EXPECT_EQ(value("F2", 3), 11);
    g_flags.by_state = 0;
    EXPECT_EQ(value("L", 3), M);   // x at t = 2 is missing
    EXPECT_EQ(value("L2", 3), 3);
}

TEST_F(TsValuesTest, IrregularTimesAndNoPanel) {
    // Times far apart: the first probe misses and the search bisects.
    load({{0, -5, 1}, {0, 0, 2}, {0, 2.5, 3}, {0, 10, 4}, {0, 11, 5}, {0, 100, 6}}, false);
    EXPECT_EQ(value("L5", 2), 1);
    EXPECT_EQ(value("F10", 2), 4);
    EXPECT_EQ(value("L90", 6), 4);
    EXPECT_EQ(value("L", 5), 4);
    EXPECT_EQ(value("L", 4), M);
    EXPECT_EQ(value("F90", 4), 6);
}

TEST_F(TsValuesTest, StringPanels) {
    ASSERT_EQ(var_add("id", st_str(3)), 0);
    ASSERT_EQ(var_add("t", ST_INT), 0);
    ASSERT_EQ(var_add("x", ST_INT), 0);
    ASSERT_EQ(dat_set_obs(4), 0);
    const char* ids[] = {"a", "a", "ab", "ab"};
    for (int i = 1; i <= 4; ++i) {
        dat_put_str(1, i, ids[i - 1]);
        dat_put_num(2, i, (i - 1) % 2 + 1);
        dat_put_num(3, i, i * 10);
    }
    const int key[] = {1, 2};
    dat_sort_key_set(key, 2);
    ASSERT_EQ(dat_char_set("_dta", "_TStvar", "t"), 0);
    ASSERT_EQ(dat_char_set("_dta", "_TSpanel", "id"), 0);
    ASSERT_EQ(ts_check_tsset(), 0);
    EXPECT_EQ(value("L", 2), 10);
    EXPECT_EQ(value("L", 3), M);
    EXPECT_EQ(value("L", 4), 30);
    EXPECT_EQ(value("F", 2), M);
}

TEST_F(TsValuesTest, DifferencesBeyondTwentyTimes) {
    // x = (13 t^3 + 5 t) mod 17 at t = 1 .. 32, no panel; the numbers are
    // exact sums of binomial terms, python's
    //   x = [(t**3*13 + 5*t) % 17 for t in range(1, 33)]
    //   D = lambda d, p: sum((-1)**k * comb(d, k) * x[p-1-k] for k in range(d+1))
    std::vector<std::vector<double>> rows;
    for (int t = 1; t <= 32; ++t) rows.push_back({0, double(t), double((t * t * t * 13 + 5 * t) % 17)});
    load(rows, false);
    struct Case {
        const char* ops;
        int obs;
        double want;
    };
    const Case cases[] = {
        {"D10D11", 22, 7353894},        // D(21, 22)
        {"D10D11", 32, -5083221},       // D(21, 32)
        {"D10D11", 21, M},              // needs 21 earlier periods
        {"D10D20", 31, -1871690004},    // D(30, 31)
        {"D20D10", 32, 1318498920},     // D(30, 32)
        {"D10D11S2", 32, -3775207},     // D(21, 32) - D(21, 30)
        {"LD10D11", 32, 3161949},       // D(21, 31)
    };
    for (const Case& c : cases) EXPECT_EQ(value(c.ops, c.obs), c.want) << c.ops << " at " << c.obs;
    // The normalized text the compiler stores reads back to the same values.
    TsOps rec{};
    ASSERT_EQ(ts_parse_normalized(&rec, "D21"), 0);
    EXPECT_EQ(ts_value_ops(&rec, 3, 32), -5083221);
    EXPECT_EQ(ts_value_text("D30", 3, 32), 1318498920);
}

TEST(TsPromotedType, DifferencesWidenIntegers) {
    TsOps lag{}, diff{}, seas{};
    ASSERT_EQ(ts_parse_ops(&lag, "L2"), 0);
    ASSERT_EQ(ts_parse_ops(&diff, "D"), 0);
    ASSERT_EQ(ts_parse_ops(&seas, "S4"), 0);
    EXPECT_EQ(ts_promoted_type(ST_BYTE, &lag), ST_BYTE);
    EXPECT_EQ(ts_promoted_type(ST_BYTE, &diff), ST_FLOAT);
    EXPECT_EQ(ts_promoted_type(ST_INT, &seas), ST_FLOAT);
    EXPECT_EQ(ts_promoted_type(ST_LONG, &diff), ST_DOUBLE);
    EXPECT_EQ(ts_promoted_type(ST_FLOAT, &diff), ST_FLOAT);
    EXPECT_EQ(ts_promoted_type(ST_DOUBLE, &seas), ST_DOUBLE);
}

}  // namespace
