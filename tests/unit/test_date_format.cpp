// Tests of the %d and %t date display formats.
#include <gtest/gtest.h>

#include <string>

#include "data/dates.h"
#include "data/missing.h"
#include "engine/output.h"

namespace {

// The formatter leaves its text in the shared buffer g_fmtbuf. Returning a std::string copies it
// out, so a later show_d or show_t call cannot change an earlier result.
std::string show_d(const char* fmt, double v)
{
    exp_date_format_d(fmt, v);
    return g_fmtbuf;
}

std::string show_t(const char* fmt, double v)
{
    exp_date_format_t(fmt, v);
    return g_fmtbuf;
}

// Gives the parsed width, or -1 when the parser refuses the format. The refusal is tested before
// f.width is read, so a half-filled record never shows up as a width.
int width_of(const char* fmt)
{
    DisplayFormat f{};
    // The t parser is chosen by the letter after % or after %-, as in "%-tmMCY". Everything else
    // goes to the d parser, so "%x" and "%9.0g" check that it turns down formats of other kinds.
    bool ok = fmt[1] == 't' || (fmt[1] == '-' && fmt[2] == 't') ? exp_date_format_parse_t(fmt, &f)
                                                                 : exp_date_format_parse_d(fmt, &f);
    return ok ? f.width : -1;
}

// 05feb2007: day 36 of its year, in week 6.
constexpr double FEB5_2007 = 17202;
// 31dec2024: day 366 of a leap year, in the long week 52.
constexpr double DEC31_2024 = 23741;

}  // namespace

TEST(DateFormat, Widths)
{
    struct Case {
        const char* fmt;
        int width;
    };
    // The width is the sum of the widest text each picture element can give, with a floor of 8.
    // For "%dM_d,_CY" that is 9 + 1 + 2 + 1 + 1 + 2 + 2 = 18. Elements without a leading zero,
    // such as d and j, still reserve their full 2 or 3 columns.
    const Case cases[] = {
        {"%d", 9},            // empty picture
        {"%dDlCY", 9},
        {"%dD/N/CY", 10},
        {"%dCY", 8},          // 4, raised to the least width
        {"%dM_d,_CY", 18},
        {"%dMMMM", 36},
        {"%dLJ", 12},
        {"%dl", 8},
        {"%dhq'-.:", 8},
        {"%dCYNnDdJjWw", 22},
        {"%dCY!mn", 8},       // ! and its character count 1
        {"%d!!!!!!!!!!", 8},
        {"%tm", 8},
        {"%tw", 8},
        {"%tq", 8},
        {"%th", 8},
        {"%ty", 8},
        {"%td", 9},
        {"%tdM_d,_CY", 18},
        {"%-tmMCY", 13},
        // Invalid pictures.
        {"%dX", -1},
        {"%dD N", -1},
        {"%dDlCY!", -1},      // a trailing ! has nothing to quote
        {"%dDx", -1},
        {"%tz", -1},
        {"%t", -1},
        {"%tmX", -1},
        {"%x", -1},
        {"%9.0g", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(width_of(c.fmt), c.width) << c.fmt;
}

TEST(DateFormat, ParsedRecord)
{
    DisplayFormat f{};
    ASSERT_TRUE(exp_date_format_parse_d("%-dCY", &f));
    EXPECT_EQ(f.just, -1);
    EXPECT_EQ(f.width, 8);
    EXPECT_EQ(f.decimals, 0);
    EXPECT_EQ(f.cls, 'g');
    EXPECT_EQ(f.type, 'd');
    EXPECT_EQ(f.comma, ' ');

    // f still holds the left-justified result from above, so just == 1 also shows that the parser
    // resets the field when there is no minus sign.
    ASSERT_TRUE(exp_date_format_parse_t("%tm", &f));
    EXPECT_EQ(f.just, 1);
    EXPECT_EQ(f.type, 'd');

    // %tg is the plain number format %9.0g.
    ASSERT_TRUE(exp_date_format_parse_t("%tg", &f));
    EXPECT_EQ(f.just, 1);
    EXPECT_EQ(f.width, 9);
    EXPECT_EQ(f.decimals, 0);
    EXPECT_EQ(f.cls, 'g');
    EXPECT_EQ(f.type, 'g');
    EXPECT_FALSE(exp_date_format_parse_t("%tgCY", &f));

    // A null record is accepted, which lets a caller test a format without keeping the result.
    EXPECT_TRUE(exp_date_format_parse_d("%dCY", nullptr));
}

TEST(DateFormat, RewriteToD)
{
    struct Case {
        const char* t;
        char unit;
        const char* d;
    };
    // A bare unit gets a default picture, while a picture already given is carried over, as is the
    // minus sign. In "%dCY!mn" the ! makes m a literal letter and n the month number, hence
    // 1960m1.
    const Case cases[] = {
        {"%td", 'd', "%dDlCY"},    {"%tw", 'w', "%dCY!ww"},   {"%tm", 'm', "%dCY!mn"},
        {"%tq", 'q', "%dCY!qq"},   {"%th", 'h', "%dCY!hh"},   {"%ty", 'y', "%dCY"},
        {"%-tm", 'm', "%-dCY!mn"}, {"%tdD/N/CY", 'd', "%dD/N/CY"},
        {"%-tyY", 'y', "%-dY"},    {"%tg", 'g', "%9.0g"},
    };
    char out[32];
    for (const Case& c : cases) {
        EXPECT_EQ(exp_date_format_t_to_d(c.t, out, sizeof out), c.unit) << c.t;
        EXPECT_STREQ(out, c.d);
    }
    EXPECT_EQ(exp_date_format_t_to_d("%tx", out, sizeof out), 0);
    EXPECT_EQ(exp_date_format_t_to_d("%dCY", out, sizeof out), 0);
    // "%dDlCY" is 6 characters and needs a seventh for the terminator, so a size of 6 is one
    // short.
    EXPECT_EQ(exp_date_format_t_to_d("%tdDlCY", out, 6), 0);   // does not fit
}

TEST(DateFormat, RenderD)
{
    struct Case {
        const char* fmt;
        double value;
        const char* text;
    };
    // Text is padded to the parsed width, on the left unless the format has a minus sign. The %g
    // fallback keeps that width when the picture is valid: 3e9 under "%dM_d,_CY" fills 18 columns,
    // but an invalid picture gets 9.
    const Case cases[] = {
        {"%d", 0, "01jan1960"},
        {"%dDlCY", 0, "01jan1960"},
        {"%dD/N/CY", 0, "01/01/1960"},
        {"%dCY", 0, "    1960"},
        {"%-dCY", 0, "1960    "},
        {"%dM_d,_CY", 0, "   January 1, 1960"},
        {"%-dM_d,_CY", 0, "January 1, 1960   "},
        {"%dC_Y_N_n_D_d_J_j_W_w_h_q", FEB5_2007, "    20 07 02 2 05 5 036 36 06 6 1 1"},
        {"%dM_m_L_l", FEB5_2007, "  February Feb february feb"},
        {"%dcy!mN", FEB5_2007, " 2007m02"},
        {"%d!d!D!!d", FEB5_2007, "    dD!5"},
        {"%dJ_W_w_h_q", DEC31_2024, "366 52 52 2 4"},
        {"%dDlCY", -679350, "01jan0100"},
        {"%dDlCY", 2936549, "31dec9999"},
        {"%dDlCY", 0.9, "01jan1960"},      // truncated toward zero
        {"%dDlCY", -0.9, "01jan1960"},
        {"%dDlCY", -1, "31dec1959"},
        {"%dSep:l.", 3000000, "  3000000"},          // invalid picture: %9g
        {"%dDlCY", 3000000, "  3000000"},            // outside the calendar: %9g
        {"%-dDlCY", 3000000, "3000000  "},
        {"%dDlCY", 2936550, "  2936550"},   // has a weekday but no date
        {"%dM_d,_CY", 3e9, "        3000000000"},   // beyond 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(show_d(c.fmt, c.value), c.text) << c.fmt << " " << c.value;
}

TEST(DateFormat, RenderT)
{
    struct Case {
        const char* fmt;
        double value;
        const char* text;
    };
    // Values count units from the start of 1960, except that %ty takes the year itself. Quarter 5
    // is one year and one quarter on, 1961q2. Negative values must round down, so -1 is the last
    // unit of 1959. Weeks run 52 to a year, which puts 51 at 1960w52. A value with no date prints
    // as missing under %tm and %ty, but as a plain number under %td.
    const Case cases[] = {
        // The width table gives %tm 8 columns, so "1960m1" gets two blanks.
        {"%tm", 0, "  1960m1"},
        {"%tq", 5, "  1961q2"},
        {"%tw", 51, " 1960w52"},
        {"%ty", 1960, "    1960"},
        {"%-ty", 1960, "1960    "},
        {"%th", -1, "  1959h2"},
        {"%tq", -1, "  1959q4"},
        {"%tw", -1, " 1959w52"},
        {"%tm", -1, " 1959m12"},
        {"%tm", 1e9, "       ."},     // no daily date: missing
        {"%-tm", 1e9, ".       "},
        {"%ty", 99, "       ."},
        {"%tm", MISSING, "       ."},
        {"%td", 0, "01jan1960"},
        {"%tdD/N/CY", 14669, "29/02/2000"},
        {"%tmM_CY", 0, "  January 1960"},
        {"%td", 3000000, "  3000000"},
        {"%tg", 1960, "     1960"},
        {"%tz", 5, "        5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show_t(c.fmt, c.value), c.text) << c.fmt << " " << c.value;
}
