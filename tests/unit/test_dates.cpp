// Tests of the calendar, the date functions and the date text parsers.
#include <gtest/gtest.h>

#include <cstdint>

#include "data/dates.h"
#include "data/missing.h"
#include "engine/settings.h"

// Day numbers, weekdays and days of the year were computed with Python's
// datetime (days since 1960-01-01, isoweekday() % 7, tm_yday).

namespace {

// Sets the version for one scope. The initializer of saved runs before the constructor body, so it
// holds the value from before the change, and the destructor puts that value back however the test
// ends. Without this, a version set in one test would leak into the next through the shared g_set.
struct VersionGuard {
    int saved = g_set.version;
    explicit VersionGuard(int v) { g_set.version = v; }
    ~VersionGuard() { g_set.version = saved; }
};

// The first three fields are in month, day, year order. n counts days from 0 at 1 January 1960 and
// is negative before it, dow runs from 0 for Sunday to 6 for Saturday, and doy starts at 1.
struct KnownDay {
    int32_t m, d, y, n, dow, doy;
};

// The two October 1582 rows are 11 day numbers apart, as are the 4th and the 15th, so Gregorian
// rules hold throughout and no days are dropped. 1900 against 2000, 1600 and 400 covers the
// century leap rule: 1 March 1900 and 29 February 2000 are both day 60 of their year.
const KnownDay KNOWN[] = {
    {1, 1, 1960, 0, 5, 1},
    {12, 31, 1959, -1, 4, 365},
    {2, 29, 2000, 14669, 2, 60},
    {12, 31, 9999, 2936549, 5, 365},
    {1, 1, 100, -679350, 5, 1},
    {10, 15, 1582, -137774, 5, 288},
    {10, 4, 1582, -137785, 1, 277},
    {1, 1, 1970, 3653, 4, 1},
    {3, 1, 1900, -21855, 4, 60},
    {2, 29, 400, -569719, 2, 60},
    {7, 15, 2024, 23572, 1, 197},
    {12, 31, 1600, -131122, 0, 366},
    {8, 15, 2000, 14837, 2, 228},
    {12, 31, 1960, 365, 6, 366},
    {1, 1, 1961, 366, 0, 1},
    {6, 30, 1000, -350452, 1, 181},
    {3, 1, 5000, 1110397, 6, 60},
};

// Every 99991st day of the calendar: {n, month, day, year}.
const int32_t SAMPLES[][4] = {
    {-679350, 1, 1, 100}, {-579359, 10, 8, 373}, {-479368, 7, 15, 647},
    {-379377, 4, 20, 921}, {-279386, 1, 25, 1195}, {-179395, 10, 31, 1468},
    {-79404, 8, 7, 1742}, {20587, 5, 13, 2016}, {120578, 2, 17, 2290},
    {220569, 11, 24, 2563}, {320560, 8, 30, 2837}, {420551, 6, 7, 3111},
    {520542, 3, 12, 3385}, {620533, 12, 17, 3658}, {720524, 9, 23, 3932},
    {820515, 6, 30, 4206}, {920506, 4, 4, 4480}, {1020497, 1, 10, 4754},
    {1120488, 10, 17, 5027}, {1220479, 7, 23, 5301}, {1320470, 4, 29, 5575},
    {1420461, 2, 2, 5849}, {1520452, 11, 9, 6122}, {1620443, 8, 15, 6396},
    {1720434, 5, 22, 6670}, {1820425, 2, 26, 6944}, {1920416, 12, 2, 7217},
    {2020407, 9, 8, 7491}, {2120398, 6, 14, 7765}, {2220389, 3, 21, 8039},
    {2320380, 12, 26, 8312}, {2420371, 10, 1, 8586}, {2520362, 7, 7, 8860},
    {2620353, 4, 14, 9134}, {2720344, 1, 19, 9408}, {2820335, 10, 24, 9681},
    {2920326, 8, 1, 9955},
};

}  // namespace

TEST(Calendar, KnownDays)
{
    for (const KnownDay& k : KNOWN) {
        SCOPED_TRACE(testing::Message() << k.y << "-" << k.m << "-" << k.d);
        EXPECT_EQ(exp_mdy_to_date(k.m, k.d, k.y), k.n);
        int32_t m, d, y;
        exp_date_to_mdy(k.n, &m, &d, &y);
        EXPECT_EQ(m, k.m);
        EXPECT_EQ(d, k.d);
        EXPECT_EQ(y, k.y);
        EXPECT_EQ(exp_date_dow(k.n), k.dow);
        EXPECT_EQ(exp_doy(k.n), k.doy);
    }
    // A sample starts with the day number, so s[1] to s[3] are month, day and year. These rows
    // also check that exp_date_part returns the same parts one at a time.
    for (const auto& s : SAMPLES) {
        EXPECT_EQ(exp_mdy_to_date(s[1], s[2], s[3]), s[0]);
        EXPECT_EQ(exp_date_part(s[0], DATE_PART_MONTH), s[1]);
        EXPECT_EQ(exp_date_part(s[0], DATE_PART_DAY), s[2]);
        EXPECT_EQ(exp_date_part(s[0], DATE_PART_YEAR), s[3]);
    }
}

// Walks the whole calendar: each day follows the one before it, and both
// conversions agree everywhere.
TEST(Calendar, WholeRangeIsContinuous)
{
    // The previous day's parts, seeded from the first day of the calendar so that the loop can
    // start at the second.
    int32_t pm, pd, py;
    exp_date_to_mdy(DATE_MIN, &pm, &pd, &py);
    ASSERT_EQ(py, 100);
    for (int32_t n = DATE_MIN + 1; n <= DATE_MAX; ++n) {
        int32_t m, d, y;
        exp_date_to_mdy(n, &m, &d, &y);
        // A step may move on by one day, to the first of the next month, or from 31 December to 1
        // January of the next year. Only one of the three can hold for a given step.
        bool next_day = (y == py && m == pm && d == pd + 1);
        bool next_month = (y == py && m == pm + 1 && d == 1);
        bool next_year = (y == py + 1 && m == 1 && d == 1 && pm == 12 && pd == 31);
        // A fatal assertion, so the test stops at the first break instead of reporting again and
        // again over some 3.6 million days.
        ASSERT_TRUE(next_day || next_month || next_year) << "day " << n;
        ASSERT_EQ(exp_mdy_to_date(m, d, y), n);
        pm = m;
        pd = d;
        py = y;
    }
    EXPECT_EQ(py, 9999);
}

TEST(Calendar, InvalidDates)
{
    // Rows are month, day, year. Years 99 and 10000 lie just outside the accepted range of 100 to
    // 9999, and 1900 is no leap year because it divides by 100 but not by 400.
    const int32_t bad[][3] = {
        {2, 29, 1900}, {2, 30, 2000}, {2, 29, 1999}, {1, 1, 99}, {1, 1, 10000},
        {13, 1, 2000}, {0, 1, 2000}, {4, 31, 2000}, {6, 31, 2000}, {9, 31, 2000},
        {11, 31, 2000}, {1, 0, 2000}, {1, 32, 2000}, {INT32_MIN, 1, 2000},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(exp_date_valid(b[0], b[1], b[2]));
        EXPECT_EQ(exp_mdy_to_date(b[0], b[1], b[2]), INVALID_INT);
    }
    EXPECT_TRUE(exp_date_valid(2, 29, 2000));
    EXPECT_TRUE(exp_date_valid(12, 31, 2000));

    for (int32_t n : {DATE_MIN - 1, DATE_MAX + 1, INT32_MIN, INT32_MAX, INVALID_INT}) {
        // Zeros are put in first so that an output the call left untouched would fail the checks:
        // a day number outside the calendar must set all three to INVALID_INT.
        int32_t m = 0, d = 0, y = 0;
        exp_date_to_mdy(n, &m, &d, &y);
        EXPECT_EQ(m, INVALID_INT) << n;
        EXPECT_EQ(d, INVALID_INT) << n;
        EXPECT_EQ(y, INVALID_INT) << n;
    }
}

TEST(Calendar, DayOfWeekRange)
{
    // The weekday is (n + 5) mod 7 with a result that is never negative. A bare % is not enough
    // for early days: for -679350 it gives -679345 % 7 = -2, where the table expects 5.
    EXPECT_EQ(exp_date_dow(0), 5);
    EXPECT_EQ(exp_date_dow(-1), 4);
    // One day past the calendar still has a weekday (01jan10000, a Saturday).
    EXPECT_EQ(exp_date_dow(2936550), 6);
    // The extra day is granted to the weekday alone; the same number has no year.
    EXPECT_EQ(exp_date_part_m(2936550, DATE_PART_YEAR), MISSING);
    // There is no matching extra day before the calendar. The integer function reports failure as
    // INVALID_INT, its _m counterpart below as MISSING.
    EXPECT_EQ(exp_date_dow(-679351), INVALID_INT);
    EXPECT_EQ(exp_date_dow(2936551), INVALID_INT);
    EXPECT_EQ(exp_date_dow_m(-679351), MISSING);
    EXPECT_EQ(exp_date_dow_m(MISSING), MISSING);
    EXPECT_EQ(exp_date_dow_m(-1.9), 4);   // truncated toward zero to -1
}

TEST(DateFunctions, MdyAndParts)
{
    EXPECT_EQ(exp_mdy(1, 1, 1960), 0);
    EXPECT_EQ(exp_mdy(2, 29, 1900), MISSING);
    EXPECT_EQ(exp_mdy(2, 29, 2000), 14669);
    EXPECT_EQ(exp_mdy(12, 31, 9999), 2936549);
    EXPECT_EQ(exp_mdy(1, 1, 100), -679350);
    EXPECT_EQ(exp_mdy(1, 1, 99), MISSING);
    // Each argument is truncated to a whole number first, giving 2, 1 and 1960.
    EXPECT_EQ(exp_mdy(2.9, 1.5, 1960.7), exp_mdy(2, 1, 1960));
    EXPECT_EQ(exp_mdy(MISSING, 1, 1960), MISSING);
    // 3e9 does not fit in 32 bits, and converting such a double to int32_t is undefined in C++, so
    // the range has to be tested before the conversion. The next line tries the value one below
    // INT32_MIN.
    EXPECT_EQ(exp_mdy(1, 1, 3e9), MISSING);
    EXPECT_EQ(exp_mdy(-2147483649.0, 1, 1960), MISSING);

    EXPECT_EQ(exp_date_part_m(-1, DATE_PART_DAY), 31);
    EXPECT_EQ(exp_date_part_m(-1, DATE_PART_MONTH), 12);
    EXPECT_EQ(exp_date_part_m(-1, DATE_PART_YEAR), 1959);
    EXPECT_EQ(exp_date_part_m(3e9, DATE_PART_YEAR), MISSING);
    EXPECT_EQ(exp_date_part_m(INVALID_INT, DATE_PART_YEAR), MISSING);
}

TEST(DateFunctions, PeriodsOfADay)
{
    // half, quarter, week and doy count from 1 within the year. The others count periods from 0 at
    // the start of 1960. For 15jul2024, 64 years on, mofd is 64 * 12 + 6 = 774 and wofd is 64 * 52
    // + 28 = 3356.
    struct Case {
        double n;
        double half, quarter, week, doy, hofd, qofd, mofd, wofd;
    };
    // 15jul2024 is day 197 of a leap year; 31dec1960 is day 366 and falls in
    // week 52, which runs from day 358 to the year's end.
    const Case cases[] = {
        {0, 1, 1, 1, 1, 0, 0, 0, 0},
        {-1, 2, 4, 52, 365, -1, -1, -1, -1},
        {23572, 2, 3, 29, 197, 129, 258, 774, 3356},
        {365, 2, 4, 52, 366, 1, 3, 11, 51},
        {357, 2, 4, 52, 358, 1, 3, 11, 51},
        {356, 2, 4, 51, 357, 1, 3, 11, 50},
        {14669, 1, 1, 9, 60, 80, 160, 481, 2088},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(exp_halfyear(c.n), c.half);
        EXPECT_EQ(exp_quarter(c.n), c.quarter);
        EXPECT_EQ(exp_week(c.n), c.week);
        EXPECT_EQ(exp_doy(c.n), c.doy);
        EXPECT_EQ(exp_hofd(c.n), c.hofd);
        EXPECT_EQ(exp_qofd(c.n), c.qofd);
        EXPECT_EQ(exp_mofd(c.n), c.mofd);
        EXPECT_EQ(exp_wofd(c.n), c.wofd);
    }
    EXPECT_EQ(exp_quarter(3000000), MISSING);
    EXPECT_EQ(exp_hofd(-700000), MISSING);
    // The eight functions share one signature, so one loop checks their limits. Day 2936550, which
    // exp_date_dow still accepts, is refused here.
    for (double (*f)(double) : {exp_halfyear, exp_quarter, exp_week, exp_doy, exp_hofd,
                                exp_qofd, exp_mofd, exp_wofd}) {
        EXPECT_EQ(f(MISSING), MISSING);
        EXPECT_EQ(f(-679351), MISSING);
        EXPECT_EQ(f(2936550), MISSING);
    }
}

TEST(DateFunctions, FirstDaysOfPeriods)
{
    // Periods before 1960 need division that rounds down: month -1 is the twelfth month of 1959,
    // while rounding toward zero would put it in 1960.
    EXPECT_EQ(exp_dofm(-1), exp_mdy(12, 1, 1959));
    EXPECT_EQ(exp_dofm(0), 0);
    EXPECT_EQ(exp_dofq(5), exp_mdy(4, 1, 1961));
    EXPECT_EQ(exp_dofq(-1), exp_mdy(10, 1, 1959));
    EXPECT_EQ(exp_dofh(-1), exp_mdy(7, 1, 1959));
    EXPECT_EQ(exp_dofh(1), exp_mdy(7, 1, 1960));
    // Weeks restart each 1 January. Counting 52 * 7 = 364 days from the start of 1960 would give
    // 30 December 1960 instead.
    EXPECT_EQ(exp_dofw(52), exp_mdy(1, 1, 1961));
    EXPECT_EQ(exp_dofw(51), exp_mdy(12, 23, 1960));
    EXPECT_EQ(exp_dofw(-1), exp_mdy(12, 24, 1959));
    // These numbers fit in 32 bits but name periods far outside the calendar, so the answer must
    // be MISSING and not a wrapped day number.
    EXPECT_EQ(exp_dofm(1e9), MISSING);
    EXPECT_EQ(exp_dofw(2147483647.0), MISSING);
    EXPECT_EQ(exp_dofq(-2147483648.0), MISSING);
    EXPECT_EQ(exp_dofh(MISSING), MISSING);
    EXPECT_EQ(exp_mdy(1, 1, 2000), 14610);   // dofy(2000)

    // Each period's first day maps back to the period, across 1960.
    for (int p = -300; p <= 300; ++p) {
        // The same p spans 1935 to 1985 as months but 1810 to 2110 as half-years.
        EXPECT_EQ(exp_mofd(exp_dofm(p)), p);
        EXPECT_EQ(exp_qofd(exp_dofq(p)), p);
        EXPECT_EQ(exp_hofd(exp_dofh(p)), p);
        EXPECT_EQ(exp_wofd(exp_dofw(p)), p);
        EXPECT_EQ(exp_date_part_m(exp_dofm(p), DATE_PART_DAY), 1);
    }
}

TEST(DateFunctions, PeriodFromParts)
{
    EXPECT_EQ(exp_period_from_parts('m', 1960, 13), MISSING);
    // Year limits differ from those of exp_mdy: 999 is refused although dates start in year 100,
    // and 10000 is accepted although they end in 9999.
    EXPECT_EQ(exp_period_from_parts('m', 999, 1), MISSING);
    EXPECT_EQ(exp_period_from_parts('m', 10000, 1), 96480);
    EXPECT_EQ(exp_period_from_parts('m', 10001, 1), MISSING);
    EXPECT_EQ(exp_period_from_parts('q', 1961, 2), 5);
    EXPECT_EQ(exp_period_from_parts('h', 1959, 2), -1);
    EXPECT_EQ(exp_period_from_parts('w', 1961, 52), 103);
    EXPECT_EQ(exp_period_from_parts('w', 1961, 53), MISSING);
    EXPECT_EQ(exp_period_from_parts('q', 1960, 0), MISSING);
    EXPECT_EQ(exp_period_from_parts('q', MISSING, 1), MISSING);
    EXPECT_EQ(exp_period_from_parts('q', 1960, MISSING), MISSING);
    // Not truncated: fractions carry into the result.
    EXPECT_EQ(exp_period_from_parts('m', 1960.5, 1.5), 6.5);
}

TEST(DateParse, Texts)
{
    // From version 600 a two-digit year needs a century in the mask or a topyear; otherwise the
    // result is MISSING.
    VersionGuard v(600);
    // A mask holds d, m and y once each in lower case, with an optional century directly before
    // the y. A topyear of MISSING means none was given.
    struct Case {
        const char* text;
        const char* mask;
        double topyear;
        double expect;
    };
    // topyear picks the latest year with the given two digits that does not exceed it: with 2020,
    // "20" is 2020 and "30" is 1930. A century in the mask together with a topyear is refused.
    const Case cases[] = {
        {"01jan1960", "dmy", MISSING, 0},
        {"Jan 2, 1960", "mdy", MISSING, 1},
        {"  JANUARY 2 1960  ", " mdy ", MISSING, 1},
        {"1/2/60", "mdy", MISSING, MISSING},
        {"1/2/60", "md19y", MISSING, 1},
        {"1/2/15", "mdy", 2020, 20090},
        {"1/2/30", "mdy", 2020, -10956},
        {"1/2/20", "mdy", 2020, 21916},
        {"1/2/21", "mdy", 2020.4, -14243},
        {"1/2/60", "md19y", 2020, MISSING},
        {"1/2/60", "mdy", 999, MISSING},
        {"1/2/60", "mdy", 10000, MISSING},
        {"01ja1960", "dmy", MISSING, MISSING},
        {"01janx1960", "dmy", MISSING, MISSING},
        {"01sept1960", "dmy", MISSING, 244},
        {"1960-01-02", "ymd", MISSING, 1},
        {"1960.01.02", "ymd", MISSING, 1},
        {"01jan1960x", "dmy", MISSING, MISSING},
        {"01jan1960.", "dmy", MISSING, MISSING},
        {"-01jan1960", "dmy", MISSING, MISSING},
        {"15 Aug 2000", "dmy", MISSING, 14837},
        {"31dec9999", "dmy", MISSING, 2936549},
        {"01jan0100", "dmy", MISSING, -679350},
        {"1jan100", "dmy", MISSING, -679350},
        {"29feb1900", "dmy", MISSING, MISSING},
        {"01jan99999999999", "dmy", MISSING, MISSING},
        {"", "dmy", MISSING, MISSING},
        {"01jan1960", "dm", MISSING, MISSING},
        {"01jan1960", "dmyy", MISSING, MISSING},
        {"01jan1960", "ddy", MISSING, MISSING},
        {"01jan1960", "DMY", MISSING, MISSING},
        {"01jan1960", "d-m-y", MISSING, MISSING},
        {"01jan60", "dm19", MISSING, MISSING},
        {"01jan60", "d19my", MISSING, MISSING},
        {"01jan60", "dm20y", MISSING, 36525},
    };
    // Exact comparison also works for the MISSING rows, because MISSING is an ordinary number that
    // equals itself, unlike a NaN.
    for (const Case& c : cases)
        EXPECT_EQ(exp_date_parse(c.text, c.mask, c.topyear), c.expect)
            << '"' << c.text << "\" \"" << c.mask << "\" " << c.topyear;
}

TEST(DateParse, OldVersionsDefaultTheCentury)
{
    VersionGuard v(500);
    EXPECT_EQ(exp_date_parse("1/2/60", "mdy", MISSING), 1);
    // The century in the mask wins over the old default of 19, giving 2 January 2060. A topyear
    // wins as well, so the next line yields 2015.
    EXPECT_EQ(exp_date_parse("1/2/60", "md20y", MISSING), 36526);
    EXPECT_EQ(exp_date_parse("1/2/15", "mdy", 2020), 20090);
    // Version 599 still has the old default. The guard restores the version from before the 500,
    // so setting it directly here is harmless.
    g_set.version = 599;
    EXPECT_EQ(exp_date_parse("1/2/60", "mdy", MISSING), 1);
}

TEST(DateParse, Periods)
{
    // unit decides which letter must accompany y in the mask; 'y' takes y alone. Results count
    // periods from 0 at 1960, except that 'y' returns the calendar year itself.
    struct Case {
        char unit;
        const char* text;
        const char* mask;
        double topyear;
        double expect;
    };
    // With topyear 2050, "60m2" falls in 1960 because 2060 would exceed it. A month name is read
    // in front of the year but refused after it.
    const Case cases[] = {
        {'m', "1960m2", "ym", MISSING, 1},
        {'m', "feb 1960", "my", MISSING, 1},
        {'m', "1960 feb", "ym", MISSING, MISSING},
        {'m', "1960-12", "ym", MISSING, 11},
        {'m', "1960m13", "ym", MISSING, MISSING},
        {'m', "60m2", "19ym", MISSING, 1},
        {'m', "60m2", "ym", 2050, 1},
        {'m', "60m2", "ym", MISSING, MISSING},
        {'q', "1961q1", "yq", MISSING, 4},
        {'q', "1961q5", "yq", MISSING, MISSING},
        {'q', "2 1961", "qy", MISSING, 5},
        {'q', "1961q1x", "yq", MISSING, MISSING},
        {'h', "1959h2", "yh", MISSING, -1},
        {'h', "1959h3", "yh", MISSING, MISSING},
        {'w', "1960w53", "yw", MISSING, MISSING},
        {'w', "1960w52", "yw", MISSING, 51},
        {'w', "1960w0", "yw", MISSING, MISSING},
        {'w', "99w1", "yw", MISSING, MISSING},
        {'y', "60", "y", MISSING, MISSING},
        {'y', "60", "19y", MISSING, 1960},
        {'y', "1960", "y", MISSING, 1960},
        {'y', "99", "y", 2020, 1999},
        {'y', "10000", "y", MISSING, MISSING},
        {'y', "1960", "yy", MISSING, MISSING},
        {'y', "1960", "ym", MISSING, MISSING},
        {'m', "1960m2", "yq", MISSING, MISSING},
        {'m', "1960m2", "ymm", MISSING, MISSING},
        {'d', "1960", "y", MISSING, MISSING},
    };
    // The message omits topyear, so the two "60m2" rows with mask "ym" are told apart only by
    // their expected values.
    for (const Case& c : cases)
        EXPECT_EQ(exp_period_parse(c.unit, c.text, c.mask, c.topyear), c.expect)
            << c.unit << " \"" << c.text << "\" \"" << c.mask << '"';
}
