// Number display formats and text utilities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/label_format.h"
#include "data/missing.h"
#include "engine/format.h"

namespace {

// n must be zero or more: a negative count converts to a huge size and the string constructor
// throws.
std::string sp(int n) { return std::string(n, ' '); }

// The expected text includes the padding, so each case fixes the column width along with the
// digits: "%9.0g" of 0.5 is seven blanks and ".5", nine characters.
struct NumCase {
    const char* fmt;
    double value;
    std::string expected;
};

// The result is copied into a std::string, so texts are compared and not pointers. EXPECT lets the
// remaining cases run after a mismatch, and since they all fail on the same source line, the
// message names the format and the value.
void check_cases(const std::vector<NumCase>& cases)
{
    for (const NumCase& c : cases)
        EXPECT_EQ(std::string(out_format_num(c.fmt, c.value)), c.expected)
            << "format " << c.fmt << " value " << c.value;
}

// Kind g: the fixed rendering with no leading zero, chosen significant
// digits, and the e form when the number does not fit.
TEST(FormatNum, GeneralFixed)
{
    // The e form is chosen on the number before rounding. 9999999.6 has seven integer digits and
    // may round up to the eight of 10000000, while 12345678 starts with eight and becomes
    // 1.23e+07. In 99999999 the carry runs through the two decimals into the exponent, giving
    // 1.00e+08. Negative zero prints as a plain 0.
    check_cases({
        {"%9.0g", 0.5, sp(7) + ".5"},
        {"%9.0g", 1.5, sp(6) + "1.5"},
        {"%9.0g", 1234567, sp(2) + "1234567"},
        {"%9.0g", 0.0001234, " .0001234"},
        {"%9.0g", 0, sp(8) + "0"},
        {"%9.0g", -0.0, sp(8) + "0"},
        {"%9.0g", -1.5, sp(5) + "-1.5"},
        {"%8.0g", 0.5, sp(6) + ".5"},
        {"%10.0g", 12345678, sp(2) + "12345678"},
        {"%10.0g", 1.0 / 3, " .33333333"},
        {"%10.0g", 2.0 / 3, " .66666667"},
        // Rounding is half up on the kept digits (an exact tie here).
        {"%9.0g", 12345.125, " 12345.13"},
        // A carry out of the first digit adds an integer digit.
        {"%9.0g", 9999999.6, " 10000000"},
        // Three leading zeros still leave enough significant digits...
        {"%9.0g", 0.00001234, " .0000123"},
        // ...four do not.
        {"%9.0g", 0.000001234, " 1.23e-06"},
        // Too many integer digits for the width.
        {"%9.0g", 12345678, " 1.23e+07"},
        {"%9.0g", -12345678, "-1.23e+07"},
        {"%9.0g", 99999999, " 1.00e+08"},
        {"%6.0g", 1234567, " 1.2e+06"},
        {"%1.0g", 5, " 5.0e+00"},
        // A format without "." has no decimals.
        {"%9g", 1.5, sp(6) + "1.5"},
    });
}

// Decimals of a g format are a minimum number of decimals shown.
TEST(FormatNum, GeneralDecimals)
{
    // With "%9.2g", 1.5 is filled up to 1.50, but 3.14159 keeps its five decimals and is not cut
    // to two.
    check_cases({
        {"%9.2g", 1.5, sp(5) + "1.50"},
        {"%9.2g", 12, sp(4) + "12.00"},
        {"%9.3g", 0.5, sp(5) + ".500"},
        {"%9.3g", 0.05, sp(5) + ".050"},
        {"%9.2g", 3.14159, sp(2) + "3.14159"},
    });
}

TEST(FormatNum, GeneralCommas)
{
    // 1,234,567 is nine characters, which leaves "%9.0gc" no leading blank, so the commas go. In
    // "%12.2gc" 1234567.891 keeps its commas and drops to one decimal: eleven characters and a
    // blank, so here the 2 is no longer a minimum.
    check_cases({
        {"%11.0gc", 1234567, sp(2) + "1,234,567"},
        {"%12.0gc", -1234567, sp(2) + "-1,234,567"},
        // Commas do not fit: the same format without them.
        {"%9.0gc", 1234567, sp(2) + "1234567"},
        {"%9.0gc", 1234, sp(4) + "1,234"},
        {"%9.0gc", 123, sp(6) + "123"},
        {"%9.0gc", 12345.5, " 12,345.5"},
        {"%12.2gc", 1234.5, sp(4) + "1,234.50"},
        // The commas take the place of the decimals.
        {"%12.2gc", 1234567.891, " 1,234,567.9"},
    });
}

TEST(FormatNum, LeftJustified)
{
    // Left justification keeps no leading column for the sign: 1 starts at the first column and -1
    // takes one trailing blank less. The e form that stands in for a g number too long for its
    // width comes without padding, eight characters for a width of 9, whereas "%-12.2e" is filled
    // to 12.
    check_cases({
        {"%-9.0g", 1.5, "1.5" + sp(6)},
        {"%-9.0g", -1.5, "-1.5" + sp(5)},
        {"%-9.0g", 0.5, ".5" + sp(7)},
        {"%-11.0gc", 1234567, "1,234,567" + sp(2)},
        {"%-9.0g", 12345678, "1.23e+07"},
        {"%-12.2e", 1, "1.00e+00" + sp(4)},
        {"%-12.2e", -1, "-1.00e+00" + sp(3)},
    });
}

TEST(FormatNum, Exponential)
{
    // "%10.0e" picks its own decimals: one column for the sign, two for the digit and point and
    // four for the exponent leave three of the ten. Under half-to-even rounding 0.125 would give
    // 1.2e-01, so the 1.3e-01 case tells the two rules apart.
    check_cases({
        {"%10.0e", 0, " 0.000e+00"},
        {"%10.0e", 1, " 1.000e+00"},
        {"%12.2e", -1234.5, sp(3) + "-1.23e+03"},
        // Half up on the 19 digits: 0.125 is an exact tie.
        {"%12.1e", 0.125, sp(5) + "1.3e-01"},
        // Decimals at or beyond the room fall back to the default.
        {"%10.3e", 1, " 1.000e+00"},
        // Exponents beyond 99 take three digits and widen the field.
        {"%9.0g", 1e300, " 1.00e+300"},
        {"%9.0g", 1e-300, " 1.00e-300"},
        {"%10.0g", 1e100, " 1.000e+100"},
    });
}

// Widths above 26: 26 columns of rendering and the rest as blanks.
TEST(FormatNum, WideFormats)
{
    // "%30.0e" shows the split: four blanks beyond column 26, one for the sign, then 26 - 7 = 19
    // decimals. Two to the 70th is 1180591620717411303424, and its last three digits print as
    // zeros because only nineteen are kept.
    check_cases({
        {"%30.0g", 1.5, sp(27) + "1.5"},
        {"%-30.0g", 1.5, "1.5" + sp(27)},
        {"%30.0e", 1, sp(5) + "1." + std::string(19, '0') + "e+00"},
        {"%30.2f", 1.5, sp(26) + "1.50"},
        {"%-30.2f", 1.5, "1.50" + sp(26)},
        {"%30.2fc", 1234.5, sp(22) + "1,234.50"},
        // Nineteen significant digits of the double, then zeros.
        {"%26.0g", 0.1, sp(6) + ".1000000000000000056"},
        {"%26.0g", 1.0 / 3, sp(6) + ".3333333333333333148"},
        {"%26.0g", std::ldexp(1.0, 70), sp(4) + "1180591620717411303000"},
    });
}

TEST(FormatNum, Fixed)
{
    // Unlike the g kind, f keeps the zero before the point. Each comma uses up a leading blank, or
    // a trailing one when left justified. 1234567.50 already overflows a width of 8, so its two
    // commas widen the text from ten to twelve characters.
    check_cases({
        {"%9.2f", 1234.5, "  1234.50"},
        {"%9.2fc", 1234.5, " 1,234.50"},
        {"%-9.2fc", 1234.5, "1,234.50 "},
        {"%10.2fc", -1234.5, " -1,234.50"},
        {"%-10.2fc", -1234.5, "-1,234.50 "},
        {"%9.2f", 0.5, "     0.50"},
        {"%-9.2f", -0.5, "-0.50    "},
        // Without enough leading blanks the text grows wider.
        {"%8.2fc", 1234567.5, "1,234,567.50"},
        {"%9.0f", -0.0, "        0"},
    });
}

TEST(FormatNum, Missing)
{
    // Infinities and NaN print as the missing value does, a single point justified in the width of
    // the format. This holds for the hexadecimal and date formats too, "%d" filling nine columns.
    check_cases({
        {"%9.0g", MISSING, sp(8) + "."},
        {"%-9.0g", MISSING, "." + sp(8)},
        {"%30.0g", MISSING, sp(29) + "."},
        {"%9.2fc", MISSING, sp(8) + "."},
        {"%21x", MISSING, sp(20) + "."},
        {"%d", MISSING, sp(8) + "."},
        {"%9.0g", INFINITY, sp(8) + "."},
        {"%9.0g", -INFINITY, sp(8) + "."},
        {"%9.0g", NAN, sp(8) + "."},
    });
}

TEST(FormatNum, Hexadecimal)
{
    // The number is a hexadecimal fraction times a power of two, the exponent also in hexadecimal:
    // -2.5 is -1.25 times 2, and 1.25 is 1.4 in base 16. Zero and denormals have a leading 0 and
    // the exponent -3ff, which is -1023. The text fills all 21 columns, so "-" has nothing to
    // move.
    check_cases({
        {"%21x", 1, "+1.0000000000000X+000"},
        {"%21x", -2.5, "-1.4000000000000X+001"},
        {"%21x", 0.1, "+1.999999999999aX-004"},
        {"%21x", -0.0, "+0.0000000000000X-3ff"},
        {"%21x", 5e-324, "+0.0000000000001X-3ff"},
        {"%-21x", 1, "+1.0000000000000X+000"},
    });
}

TEST(FormatText, StringFormat)
{
    struct Case {
        const char* fmt;
        // 0 keeps the justification of the format, 1 forces right and -1 forces left.
        int mode;
        const char* expected;
    };
    // Only width and justification survive; centring becomes right justification. Whatever is not
    // a valid format gives a bare "%s": decimals as large as the width ("%9.9g"), a width of three
    // digits, a hexadecimal width other than 21, commas on the e kind, or text after the end.
    const Case cases[] = {
        {"%9.0g", 0, "%9s"},    {"%-9.0g", 0, "%-9s"},  {"%-9.0g", 1, "%9s"},
        {"%9.0g", -1, "%-9s"},  {"%12s", 0, "%12s"},    {"%-12s", 0, "%-12s"},
        {"%~12s", 0, "%12s"},   {"%21x", 0, "%21s"},    {"%30.2fc", 0, "%30s"},
        {"%9.0q", 0, "%s"},     {"9.0g", 0, "%s"},      {"%9.9g", 0, "%s"},
        {"%100.0g", 0, "%s"},   {"%21x", 1, "%21s"},    {"%20x", 0, "%s"},
        {"%~9.0g", 0, "%s"},    {"%9.2ec", 0, "%s"},    {"%9.0gx", 0, "%s"},
    };
    for (const Case& c : cases) {
        char buf[FORMAT_TEXT_MAX + 1];
        EXPECT_STREQ(out_string_format(c.fmt, buf, c.mode), c.expected) << c.fmt << " " << c.mode;
    }
}

TEST(FormatText, CombineAndWiden)
{
    char buf[FORMAT_TEXT_MAX + 1];
    // The first format gives the width; the second gives the decimals, the kind and the commas.
    EXPECT_STREQ(out_format_combine("%9.0g", "%12.2fc", buf), "%9.2fc");
    EXPECT_STREQ(out_format_combine("%8.0g", "%10.3g", buf), "%8.3g");
    // The left justification of the first format is not carried over.
    EXPECT_STREQ(out_format_combine("%-12.0g", "%9.2f", buf), "%12.2f");
    // From here on the pair cannot be combined, and the first format comes back as it was, even
    // when it is itself unusable, as "%x" is.
    EXPECT_STREQ(out_format_combine("%9.0g", "%10.0e", buf), "%9.0g");
    EXPECT_STREQ(out_format_combine("%9.0g", "%12s", buf), "%9.0g");
    EXPECT_STREQ(out_format_combine("%9.0g", "%9.0q", buf), "%9.0g");
    EXPECT_STREQ(out_format_combine("%x", "%9.2f", buf), "%x");
    EXPECT_STREQ(out_format_combine("%9.0g", "%dD/N/Y", buf), "%9.0g");

    // %d picture D/N/Y is 8 wide.
    EXPECT_STREQ(out_format_combine_date("%9.0g", "%dD/N/Y", buf), "%dD/N/Y");
    // Eight columns are just enough for the picture; with seven the date falls back to the plain
    // "%d".
    EXPECT_STREQ(out_format_combine_date("%8.0g", "%dD/N/Y", buf), "%dD/N/Y");
    EXPECT_STREQ(out_format_combine_date("%7.0g", "%dD/N/Y", buf), "%d");
    // When the second format is no date, the result is that of the ordinary combination.
    EXPECT_STREQ(out_format_combine_date("%9.0g", "%10.2f", buf), "%9.2f");

    struct Widen {
        const char* fmt;
        int width;
        const char* expected;
    };
    // Widening rebuilds the format from width, decimals and kind, so "%-9.2fc" loses both its
    // minus and its commas, and "%9g" gains ".0". A smaller target changes nothing, string,
    // hexadecimal and date formats are left alone, and the width stops at 99.
    const Widen widen[] = {
        {"%9.0g", 12, "%12.0g"},   {"%-9.2fc", 12, "%12.2f"}, {"%10.0e", 11, "%11.0e"},
        {"%9g", 12, "%12.0g"},     {"%9.0g", 9, "%9.0g"},     {"%9.0g", 5, "%9.0g"},
        {"%12s", 20, "%12s"},      {"%21x", 30, "%21x"},      {"%d", 20, "%d"},
        {"%9.0g", 150, "%99.0g"},
    };
    for (const Widen& w : widen) {
        char f[FORMAT_TEXT_MAX + 1];
        // out_format_widen rewrites its argument in place, so it gets a writable copy and not the
        // literal.
        std::snprintf(f, sizeof f, "%s", w.fmt);
        out_format_widen(f, w.width);
        EXPECT_STREQ(f, w.expected) << w.fmt << " to " << w.width;
    }
}

TEST(FormatText, LabeledWithoutSet)
{
    // With no label set the value is printed through the number format, padding included.
    EXPECT_STREQ(out_format_labeled("%9.0g", nullptr, 1.5), "      1.5");
    EXPECT_STREQ(out_format_labeled("%-9.0g", nullptr, MISSING), ".        ");
}

TEST(FormatText, Commas)
{
    char buf[80];
    EXPECT_STREQ(out_format_commas(buf, 1234567, 15), "      1,234,567");
    EXPECT_STREQ(out_format_commas(buf, 1234567, 9), "1,234,567");
    // Nine characters do not fit in eight: the digits come back without commas and also without
    // padding.
    EXPECT_STREQ(out_format_commas(buf, 1234567, 8), "1234567");
    EXPECT_STREQ(out_format_commas(buf, 1000, 5), "1,000");
    EXPECT_STREQ(out_format_commas(buf, 999, 3), "999");
    EXPECT_STREQ(out_format_commas(buf, 0, 5), "    0");
    // A width of 80 would need 81 bytes with the terminating null, one more than buf has; the
    // plain digits are returned.
    EXPECT_STREQ(out_format_commas(buf, 1234567, 80), "1234567");
    // The largest 64-bit value has twenty digits and six commas, which leaves four blanks of the
    // 30.
    EXPECT_STREQ(out_format_commas(buf, 18446744073709551615ULL, 30),
                 "    18,446,744,073,709,551,615");
}

TEST(FormatText, DayMonthYear)
{
    char buf[16];
    // The arguments are month, day, year, although the text puts the day first.
    EXPECT_EQ(out_format_dmy(buf, 1, 1, 1960), 0);
    EXPECT_STREQ(buf, " 1 Jan 1960");
    EXPECT_EQ(out_format_dmy(buf, 8, 15, 2000), 0);
    EXPECT_STREQ(buf, "15 Aug 2000");
    EXPECT_EQ(out_format_dmy(buf, 12, 31, -999), 0);
    EXPECT_STREQ(buf, "31 Dec -999");
    // Each row breaks one bound: month 1 to 12, day 1 to 31, year -999 to 9999. Those years fit
    // four columns, so a valid date is eleven characters, the same length as the text for an
    // invalid one.
    const int bad[][3] = {{13, 1, 1960}, {0, 1, 1960}, {1, 0, 1960}, {1, 32, 1960},
                          {1, 1, 10000}, {1, 1, -1000}};
    for (const auto& b : bad) {
        EXPECT_EQ(out_format_dmy(buf, b[0], b[1], b[2]), 1);
        EXPECT_STREQ(buf, " invld date");
    }
}

TEST(FormatText, Pieces)
{
    struct Case {
        const char* text;
        int w;
        std::vector<std::string> pieces;
    };
    // Lines break at blanks, and the blanks at a break belong to neither piece. A word longer than
    // the width is cut: "abcdefghij" at 4 gives "abcd", "efgh", "ij", and "kl" starts a new piece
    // because "ij kl" would take five columns.
    const Case cases[] = {
        {"the quick brown fox", 9, {"the quick", "brown fox"}},
        {"   abc", 5, {"abc"}},
        {"abc def", 3, {"abc", "def"}},
        {"ab   cd", 3, {"ab", "cd"}},
        {"abcdefghij kl", 4, {"abcd", "efgh", "ij", "kl"}},
        {"one two three", 8, {"one two", "three"}},
        {"", 5, {}},
        {"    ", 5, {}},
    };
    for (const Case& c : cases) {
        char buf[512];
        // n outlives the loop so that the piece after the last one can be asked for; it must be
        // empty. With no pieces expected, that is piece 1.
        size_t n = 0;
        for (; n < c.pieces.size(); ++n)
            EXPECT_STREQ(out_text_piece(buf, static_cast<int>(n) + 1, c.w, c.text), c.pieces[n].c_str())
                << c.text << " piece " << n + 1;
        EXPECT_STREQ(out_text_piece(buf, static_cast<int>(n) + 1, c.w, c.text), "") << c.text;
    }
    char buf[512];
    // Pieces are numbered from 1, and piece 0 is empty.
    EXPECT_STREQ(out_text_piece(buf, 0, 9, "abc"), "");

    // Widths beyond one byte.
    std::string longtext = std::string(300, 'a') + " b";
    EXPECT_EQ(std::string(out_text_piece(buf, 1, 300, longtext.c_str())), std::string(300, 'a'));
    EXPECT_STREQ(out_text_piece(buf, 2, 300, longtext.c_str()), "b");
}

TEST(FormatText, Blanks)
{
    EXPECT_STREQ(tok_skip_blanks("  ab "), "ab ");
    EXPECT_STREQ(tok_skip_blanks(""), "");
    // tok_trim_blanks cuts the trailing blanks in the array itself, so it needs writable text. The
    // leading blanks stay in the array, and the result begins after them.
    char t1[] = "  ab c  ";
    EXPECT_STREQ(tok_trim_blanks(t1), "ab c");
    EXPECT_STREQ(t1, "  ab c");
    char t2[] = "   ";
    EXPECT_STREQ(tok_trim_blanks(t2), "");
}

}  // namespace
