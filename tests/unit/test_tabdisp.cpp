// The tabdisp engine's value formats and the order of its axis values.
#include <gtest/gtest.h>

#include <string>

#include "data/dataset.h"
#include "engine/interp.h"
#include "stats/tabdisp.h"
#include "test_support.h"

namespace {

// A format wider than its column keeps its decimals and kind in the
// column's width; a date format becomes the plain date format; a format
// that cannot be narrowed that way becomes a general one.
TEST(TabdispFormat, FittedToWidth)
{
    struct Case {
        const char* from;
        int width;
        const char* expected;
    } cases[] = {
        {"%9.0g", 10, "%9.0g"},     // fits: kept
        {"%12.2f", 10, "%10.2f"},
        {"%12.2f", 8, "%8.2f"},
        {"%-14.3g", 10, "%10.3g"},
        {"%15.0fc", 12, "%12.0fc"},
        {"%d", 8, "%d"},
        {"%21x", 10, "%9.0g"},      // no decimals part: general
        {"%21x", 5, "%5.0g"},
    };
    for (const Case& c : cases) {
        TabdispAxis axis;
        tabd_value_format(&axis, c.from, c.width);
        EXPECT_STREQ(axis.fmt, c.expected) << c.from << " in " << c.width;
    }
}

class TabdispAxes : public DataTest {};

// Numbers ascend with missing last; strings compare byte-wise with the
// empty string after every other.
TEST_F(TabdispAxes, ValueOrder)
{
    const double xs[] = {2, MISSING, -1};
    const char* ss[] = {"b", "", "B"};
    ASSERT_EQ(var_add("x", ST_DOUBLE), 0);
    ASSERT_EQ(var_add("s", st_str(3)), 0);
    ASSERT_EQ(dat_set_obs(3), 0);
    for (int i = 1; i <= 3; ++i) {
        dat_put_num(1, i, xs[i - 1]);
        dat_put_str(2, i, ss[i - 1]);
    }
    g_committed_vars = g_ds.nvar;
    TabdispAxis num, str;
    num.var = 1;
    str.var = 2;
    str.str = true;
    EXPECT_LT(tabd_value_compare(num, 3, 1), 0);
    EXPECT_GT(tabd_value_compare(num, 2, 1), 0);   // missing after 2
    EXPECT_EQ(tabd_value_compare(num, 2, 2), 0);
    EXPECT_LT(tabd_value_compare(str, 3, 1), 0);   // "B" before "b"
    EXPECT_GT(tabd_value_compare(str, 2, 1), 0);   // "" after "b"
    EXPECT_EQ(tabd_value_compare(str, 2, 2), 0);
}

}  // namespace
