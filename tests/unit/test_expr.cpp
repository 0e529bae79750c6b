// Tests of the expression compiler and evaluator: precedence, functions
// against closed forms, strings, observations and by-groups, and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "data/random.h"
#include "engine/interp.h"
#include "engine/output.h"
#include "engine/programs.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "tests/unit/test_support.h"

namespace {

constexpr double PI = 3.141592653589793;

// The defaults matter: after a failed compile num is still MISSING and str empty, and a string
// result leaves num at MISSING. A check on num alone therefore cannot tell a missing value from an
// error.
struct Result {
    int rc = 0;
    double num = MISSING;
    std::string str;
    std::string message;
};

// Error messages are caught in batch mode, in lines up to 250 columns wide.
class ExprTest : public DataTest {
protected:
    // The version is set anew for each test because it changes how unary minus binds and what
    // uniform() draws. A test may thus leave another version behind, as PrecedenceAndAssociativity
    // does with 400.
    void SetUp() override {
        DataTest::SetUp();
        g_set.version = 600;
        g_exp_range = ExpRange{};
        g_chan[CHAN_RESULTS].linesize = 250;
    }
    void TearDown() override {
        g_exp_range = ExpRange{};
        DataTest::TearDown();
    }

    // The Results text printed since the last call, without its last line end.
    std::string take() { return trimmed(DataTest::take()); }

    // Compiles the text as a numeric or string expression, as a command does
    // (empty pools first), and evaluates it at the observation.
    Result eval(const std::string& text, int obs = 1) {
        // Each call compiles from scratch, so a running sum() never carries over from one call to
        // the next. Tests of running totals compile one object and evaluate it repeatedly instead.
        Result r;
        tok_set_input(text.c_str());
        exp_literals_reset();
        CompiledExpr obj;
        r.rc = exp_compile(&obj, EXP_KIND_NUM_OR_STR, false, false);
        // The text is taken before the return code is looked at, since a compile that succeeds can
        // print too: a label text not found in its set gives a note with code 0. What the
        // evaluation prints is not in message.
        r.message = take();
        if (r.rc) return r;
        // The compiler stops where an expression ends and leaves the rest to its caller. Without
        // this check a text such as "x y" would pass on the value of x alone.
        EXPECT_STREQ(g_tok.cursor, "") << text;
        char buf[EXP_STR_BUF];
        // The kind found by the compiler picks the evaluator. Assigning to the std::string copies
        // the characters, which is needed because buf ends with this call.
        if (obj.kind == EXP_RES_STRING) r.str = exp_eval_str(&obj, obs, buf);
        else r.num = exp_eval_num(&obj, obs);
        return r;
    }
    // A compile error is reported with its message but does not stop the test; the value returned
    // is then MISSING. A row that expects MISSING still fails on an error, through the check of
    // rc.
    double num(const std::string& text, int obs = 1) {
        Result r = eval(text, obs);
        EXPECT_EQ(r.rc, 0) << text << ": " << r.message;
        return r.num;
    }
    // A numeric expression returns the empty string here without a failure, so rows that expect ""
    // rely on their text being a string expression.
    std::string str(const std::string& text, int obs = 1) {
        Result r = eval(text, obs);
        EXPECT_EQ(r.rc, 0) << text << ": " << r.message;
        return r.str;
    }

    // A dataset of n observations: x float (1, 2, ..., with obs 3 missing),
    // cost double (10 times the observation), s str5 ("a", "bb", ...).
    void make_data(int n) {
        // The order of the three var_add calls fixes the variable numbers 1, 2 and 3 used by the
        // writes below, so the dataset must hold no variables beforehand.
        ASSERT_EQ(var_add("x", ST_FLOAT), 0);
        ASSERT_EQ(var_add("cost", ST_DOUBLE), 0);
        ASSERT_EQ(var_add("s", st_str(5)), 0);
        ASSERT_EQ(dat_set_obs(n), 0);
        for (int i = 1; i <= n; ++i) {
            dat_put_num(1, i, i == 3 ? MISSING : i);
            dat_put_num(2, i, 10.0 * i);
            // The length runs from 1 to 5 and starts over, so the text always fits str5, while the
            // letter goes on: observation 5 is "eeeee" and observation 6 is "f".
            std::string t(static_cast<size_t>((i - 1) % 5 + 1), static_cast<char>('a' + i - 1));
            // Six zeroed bytes leave room for five characters and a closing zero, which the memcpy
            // of t.size() bytes does not bring along.
            char cell[6] = {};
            std::memcpy(cell, t.c_str(), t.size());
            dat_put_str(3, i, cell);
        }
        // Names are looked up only among the variables counted here. Without this line x, cost and
        // s would be reported as not found.
        g_committed_vars = g_ds.nvar;
        g_exp_range.in_first = 1;
        g_exp_range.in_last = n;
    }
};

TEST_F(ExprTest, PrecedenceAndAssociativity) {
    struct Case {
        const char* text;
        double value;
    };
    // Rows are chosen so that another grouping gives another value. For 3==2<1 the inner 2<1 is 0
    // and 3==0 is 0, while left to right (3==2)<1 would be 1. For 1<2!=3 the inner 2!=3 is 1 and
    // 1<1 is 0, against 1 for (1<2)!=3.
    const Case cases[] = {
        {"2^3^2", 64},            // ^ is left-associative
        {"-2^2", -4},             // from version 5.0 unary minus binds looser
        {"3-2-1", 0},             // (3-2)-1
        {"8/4/2", 1},             // (8/4)/2
        {"2+3*4", 14},
        {"(2+3)*4", 20},
        {"2*-3", -6},
        {"2^-1", 0.5},
        {"1e-5*1e5", 1},
        {"2.5E+3", 2500},
        {"3==2<1", 0},            // each comparison is its own level: 3==(2<1)
        {"1<2!=3", 0},            // 1<(2!=3)
        {"1|0&0", 1},             // & binds tighter than |
        {"!0+1", 2},
        {"!1==0", 1},
        {"~0", 1},
        {"-(2)^2", -4},
        {"2 + 3", 5},
        {"4 >= 4", 1},
        {"4 <= 3", 0},
        {"1 ~= 1", 0},
        {"_pi", PI},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(num(c.text), c.value) << c.text;

    // eval compiles the text again on each call, so the new version takes effect at once: -2^2 is
    // now (-2)^2 = 4 instead of -(2^2) = -4.
    g_set.version = 400;
    EXPECT_DOUBLE_EQ(num("-2^2"), 4);   // before 5.0 unary minus binds tighter
    EXPECT_DOUBLE_EQ(num("!0+1"), 2);
}

TEST_F(ExprTest, MissingValuesAndTruth) {
    struct Case {
        const char* text;
        double value;
    };
    // Missing is a value larger than every number and not zero, which gives ". > 5" and ". & 1"
    // their 1 and "!." its 0. An overflow such as 1e300*1e300 has to come back as MISSING itself,
    // not as infinity.
    const Case cases[] = {
        {".", MISSING},         {".a", MISSING},     {". > 5", 1},     {".==.", 1},
        {". + 1", MISSING},     {"1/0", MISSING},    {"0/0", MISSING}, {"sqrt(-1)", MISSING},
        {"!.", 0},              {". & 1", 1},        {"1e300*1e300", MISSING},
        {"1e300*1e300 == .", 1},  // an infinite operand compares as missing
        {"log(0)", MISSING},    {"5^.", MISSING},
    };
    for (const Case& c : cases) EXPECT_EQ(num(c.text), c.value) << c.text;
}

TEST_F(ExprTest, NumericFunctionsAgainstClosedForms) {
    struct Case {
        const char* text;
        double value;
        double tol;
    };
    // The last column is an absolute tolerance, and 0 asks for the exact value. Several rows would
    // change if arguments were swapped: reldif(3, 2) is 1/(2+1) = 1/3, but reldif(2, 3) would be
    // 1/4. round(-2.5, 1) is -2 because halves go up, and mod(-7, 3) is -7 + 9 = 2, never negative
    // for a positive divisor.
    const Case cases[] = {
        {"normprob(1.96)", 0.5 * std::erfc(-1.96 / std::sqrt(2.0)), 1e-12},
        {"invnorm(0.975)", 1.959963984540054, 1e-9},
        {"normd(0)", 1 / std::sqrt(2 * PI), 1e-14},
        {"normd(0, 2)", 0.5 / std::sqrt(2 * PI), 1e-14},
        // The kernels' own accuracy is tested with them; here the argument
        // order and the wiring are checked.
        {"chiprob(2, 3)", std::exp(-1.5), 1e-7},
        {"tprob(1, 1)", 0.5, 1e-8},
        {"fprob(2, 2, 1)", 0.5, 1e-10},
        {"gammap(1, 2)", 1 - std::exp(-2.0), 1e-10},
        {"ibeta(1, 1, 0.3)", 0.3, 1e-12},
        {"ibeta(2, 1, 0.5)", 0.25, 1e-9},
        {"Binomial(10, 0, 0.5)", 1, 1e-12},
        {"Binomial(2, 2, 0.5)", 0.25, 1e-9},
        {"comb(5, 2)", 10, 1e-9},
        {"lnfact(5)", std::log(120.0), 1e-10},
        {"lngamma(5)", std::log(24.0), 1e-8},
        {"exp(1)", std::exp(1.0), 1e-14},
        {"ln(exp(2))", 2, 1e-14},
        {"log10(1000)", 3, 1e-14},
        {"atan(1)", PI / 4, 4e-9},
        {"sin(_pi/2)", 1, 1e-12},
        {"cos(0)", 1, 1e-12},
        {"abs(-3)", 3, 0},
        {"int(-2.7)", -2, 0},
        {"sign(-2)+sign(0)+sign(5)", 0, 0},
        {"round(2.345, 0.01)", 2.35, 1e-12},
        {"round(-2.5, 1)", -2, 0},
        {"reldif(3, 2)", 1.0 / 3, 1e-15},
        {"float(0.1)", static_cast<double>(0.1f), 0},
        {"mod(-7, 3)", 2, 0},
        {"mod(7.5, 2)", 1.5, 0},
        {"binorm(0, 0, 0)", 0.25, 1e-9},
        {"_Eabsk(0, 1, 2)", 1, 1e-9},
    };
    for (const Case& c : cases) EXPECT_NEAR(num(c.text), c.value, c.tol) << c.text;
    // Missing results stay out of the table because they must be exactly MISSING, not just close
    // to it.
    EXPECT_EQ(num("mod(5, 0)"), MISSING);
    EXPECT_EQ(num("mod(., 3)"), MISSING);
    EXPECT_EQ(num("abs(.)"), MISSING);
    EXPECT_EQ(num("int(.)"), MISSING);
}

TEST_F(ExprTest, SmallFunctionsOfTheTable) {
    struct Case {
        const char* text;
        double value;
    };
    // recode gives the first bound that is not below the value, and the last bound for anything
    // larger: 3 becomes 5, 99 becomes 9. autocode(3, 4, 0, 8) cuts 0 to 8 into four intervals of
    // width 2 and returns the upper end of the one holding 3, which is 4. A missing limit leaves
    // that side of inrange open. The dataset is empty, hence _N is 0 and group(2) is missing.
    const Case cases[] = {
        {"recode(0, 1, 5, 9)", 1},   {"recode(1, 1, 5, 9)", 1},   {"recode(3, 1, 5, 9)", 5},
        {"recode(7, 1, 5, 9)", 9},   {"recode(99, 1, 5, 9)", 9},  {"recode(., 1, 5, 9)", MISSING},
        {"max(1, ., 3)", 3},         {"max(., .)", MISSING},      {"min(4, 2, .)", 2},
        {"autocode(3, 4, 0, 8)", 4}, {"autocode(9, 4, 0, 8)", 8}, {"autocode(1, 0, 0, 8)", MISSING},
        {"autocode(1, 4, 8, 0)", MISSING},
        {"inrange(., 1, 2)", 0},     {"inrange(5, ., .)", 1},     {"inrange(5, 1, .)", 1},
        {"inrange(5, 6, .)", 0},     {"inlist(., 1, .)", 1},      {"inlist(2, 1, 3)", 0},
        {"inlist(3, 1, 3)", 1},      {"cond(., 1, 2)", 1},        {"cond(0, 1, 2)", 2},
        {"missing(.)", 1},           {"missing(2)", 0},           {"missing(\"\")", 1},
        {"missing(\"a\")", 0},       {"_cons", 1},                {"_n", 1},
        {"_N", 0},                   {"group(2)", MISSING},       {"_result(-1)", MISSING},
    };
    for (const Case& c : cases) EXPECT_EQ(num(c.text), c.value) << c.text;
}

TEST_F(ExprTest, DateFunctions) {
    struct Case {
        const char* text;
        double value;
    };
    // Day 0 is 1 January 1960, a Friday, and Sunday counts as 0, so dow(0) is 5. As 1960 is a leap
    // year, 1 January 1961 is day 366. Days 0 to 30 are January, which makes day 31 the first of
    // February, and 31 + 29 + 31 = 91 is the first day of quarter 1. Months, quarters and
    // half-years also count from 0.
    const Case cases[] = {
        {"mdy(1, 1, 1960)", 0},       {"mdy(1, 1, 1961)", 366},     {"mdy(2, 29, 2001)", MISSING},
        {"d(1jan1961)", 366},         {"d(31dec1959)", -1},         {"dow(0)", 5},
        {"year(365)", 1960},          {"month(31)", 2},             {"day(31)", 1},
        {"yofd(366)", 1961},          {"dofy(1961)", 366},          {"dofm(1)", 31},
        {"mofd(31)", 1},              {"yq(1960, 2)", 1},           {"ym(1961, 1)", 12},
        {"yh(1961, 1)", 2},           {"qofd(91)", 1},              {"dofd(12)", 12},
        {"m(1960m2)", 1},             {"q(1961q1)", 4},             {"y(1999)", 1999},
        {"date(\"1jan1961\", \"dmy\")", 366},
        {"monthly(\"1960m3\", \"ym\")", 2},
        {"year(.)", MISSING},         {"dow(1e10)", MISSING},
    };
    for (const Case& c : cases) EXPECT_EQ(num(c.text), c.value) << c.text;
}

TEST_F(ExprTest, StringFunctions) {
    struct Case {
        const char* text;
        const char* value;
    };
    // A negative start in substr counts from the end, and a missing length takes the rest; a start
    // of 0 or past the end gives "". Text put in by subinstr is not searched again, so "aaa" with
    // "a" made "aa" ends at six characters. subinword leaves the "a" inside "ab" and "ba" alone.
    const Case cases[] = {
        {"\"ab\" + \"cd\"", "abcd"},
        {"`\"a\"b\"'", "a\"b"},
        {"substr(\"abcdef\", -2, .)", "ef"},
        {"substr(\"abcdef\", 2, 3)", "bcd"},
        {"substr(\"abcdef\", 0, 2)", ""},
        {"substr(\"abcdef\", 7, 2)", ""},
        {"substr(\"abcdef\", 5, 0)", ""},
        {"upper(\"aBc1\")", "ABC1"},
        {"lower(\"AbC\")", "abc"},
        {"trim(\"  a b  \")", "a b"},
        {"ltrim(\"  a \")", "a "},
        {"rtrim(\"  a \")", "  a"},
        {"reverse(\"abc\")", "cba"},
        {"string(3.5)", "3.5"},
        {"string(1234567)", "1234567"},
        {"string(0.5, \"%5.2f\")", "0.50"},
        {"string(1, \"%9s\")", ""},
        {"string(.)", "."},
        {"cond(1, \"a\", \"b\")", "a"},
        {"cond(0, \"a\", \"b\")", "b"},
        {"subinstr(\"a b a\", \"a\", \"x\", .)", "x b x"},
        {"subinstr(\"a b a\", \"a\", \"x\", 1)", "x b a"},
        {"subinstr(\"aaa\", \"a\", \"aa\", .)", "aaaaaa"},
        {"subinstr(\"abc\", \"\", \"x\", .)", "abc"},
        {"subinword(\"ab a ba a\", \"a\", \"x\", .)", "ab x ba x"},
    };
    for (const Case& c : cases) EXPECT_EQ(str(c.text), c.value) << c.text;

    // Searching for an empty string finds it at position 1, while searching in an empty string
    // gives 0. Empty string limits leave inrange open on both sides, as missing ones do for
    // numbers, but an empty first argument is in no closed range.
    const struct {
        const char* text;
        double value;
    } numeric[] = {
        {"length(\"abc\")", 3},          {"index(\"abc\", \"\")", 1},
        {"index(\"\", \"a\")", 0},         {"index(\"abcabc\", \"ca\")", 3},
        {"real(\" 12.5 \")", 12.5},      {"real(\"1x\")", MISSING},
        {"real(\"\")", MISSING},          {"\"ab\" < \"b\"", 1},
        {"\"b\" >= \"b\"", 1},           {"\"a\" != \"a\"", 0},
        {"\"a\" ~= \"b\"", 1},           {"inrange(\"b\", \"a\", \"c\")", 1},
        {"inrange(\"\", \"a\", \"c\")", 0}, {"inrange(\"z\", \"\", \"\")", 1},
        {"inrange(\"z\", \"a\", \"c\")", 0}, {"inlist(\"b\", \"a\", \"b\")", 1},
        {"inlist(\"c\", \"a\", \"b\")", 0},
    };
    for (const auto& c : numeric) EXPECT_EQ(num(c.text), c.value) << c.text;
}

TEST_F(ExprTest, StringsHoldAtMost81Characters) {
    std::string hundred(100, 'q');
    EXPECT_EQ(num("length(\"" + hundred + "\")"), 81);
    std::string fifty(50, 'w');
    EXPECT_EQ(str("\"" + fifty + "\" + \"" + fifty + "\""), std::string(81, 'w'));
    // A replacement that reaches 80 characters is written into the room it
    // made, and the text is cut at 80.
    std::string base(79, 'x');
    // The text is 79 x and one a, 80 characters. Taking out the a leaves 79, so only one character
    // of "bcd" fits below the cut at 80, and the result ends in b.
    EXPECT_EQ(str("subinstr(\"" + base + "a\", \"a\", \"bcd\", .)"), base + "b");
    std::string s81(81, 'y');
    // This text has no room problem, as one y is removed and nothing put in: 81 - 1 = 80.
    EXPECT_EQ(num("length(subinstr(\"" + s81 + "\", \"y\", \"\", 1))"), 80);
}

TEST_F(ExprTest, ErrorsAndTheirCodes) {
    struct Case {
        const char* text;
        int rc;
        const char* message;
    };
    // Code and message are both compared, because one code covers several causes: 198 stands for
    // bad syntax, a bad name and a bad date, and 130 for too many sums as well as too long an
    // expression.
    const Case cases[] = {
        {"foo(3)", 133, "Unknown function foo()"},
        {"1+", 198, "invalid syntax"},
        {"(1", 132, "too few ')' or ']'"},
        {"1)", 132, "too many ')' or ']'"},
        {"\"a", 132, "too few quotes"},
        {"\"a\"+1", 109, "type mismatch"},
        {"1+\"a\"", 109, "type mismatch"},
        {"\"a\"|\"b\"", 109, "type mismatch"},
        {"-\"a\"", 109, "type mismatch"},
        {"nosuch", 111, "nosuch not found"},
        {"2x", 198, "invalid syntax"},
        {"()", 198, "invalid syntax"},
        {"abs()", 198, "invalid syntax"},
        {"round(1)", 198, "invalid syntax"},
        {"inlist(1)", 198, "invalid syntax"},
        {"uniform(1)", 198, "invalid syntax"},
        {"_n[1]", 198, "invalid syntax"},
        {"_pi[1]", 198, "invalid syntax"},
        {"string(1, 2)", 109, "type mismatch"},
        {"d(32jan1960)", 198, "d(32jan1960) invalid"},
        {"I(3)", 133, "Unknown function I()"},
        // A sign that is no operator leaves a word that is no name.
        {"+string(2)", 198, "+string invalid name"},
        {"*abs(1)", 198, "*abs invalid name"},
        {"_b[x]", 111, "_coef[x] not found"},
        {"[eq]_b[x]", 303, "equation [eq] not found"},
        {"r(1bad)", 198, "1bad invalid name"},
        {"tin(1, 2)", 101, "time-series operators not allowed"},
        {"sum(1)+sum(2)+sum(3)+sum(4)+sum(5)+sum(6)", 130, "Too many SUMs"},
        {"\"a\"+(\"b\"+(\"c\"+(\"d\"+(\"e\"+(\"f\"+\"g\")))))", 130, "expression too long"},
    };
    for (const Case& c : cases) {
        Result r = eval(c.text);
        EXPECT_EQ(r.rc, c.rc) << c.text;
        EXPECT_EQ(r.message, c.message) << c.text;
    }
    // Five sum() calls are allowed.
    EXPECT_EQ(num("sum(1)+sum(2)+sum(3)+sum(4)+sum(5)"), 15);
}

TEST_F(ExprTest, PoolAndCodeLimits) {
    // The terms are all different because the limit counts distinct numbers. The loop to 150 makes
    // 151 of them with the leading 0, one too many; the loop below stops at 149 and makes exactly
    // 150, which still compiles and sums to 11175.
    std::string many = "0";
    for (int i = 1; i <= 150; ++i) many += "+" + std::to_string(i);
    Result r = eval(many);   // 151 distinct numbers
    EXPECT_EQ(r.rc, 130);
    EXPECT_EQ(r.message, "too many literals");
    many = "0";
    for (int i = 1; i < 150; ++i) many += "+" + std::to_string(i);
    EXPECT_EQ(num(many), 149.0 * 150 / 2);

    // Repeating the number 1 takes up a single literal, so this text runs into the limit on code
    // length and not the one on literals.
    std::string ones = "1";
    for (int i = 0; i < 200; ++i) ones += "+1";   // 603 code words
    r = eval(ones);
    EXPECT_EQ(r.rc, 130);
    EXPECT_EQ(r.message, "expression too long");

    // Deep nesting is refused, not a crash.
    std::string deep;
    for (int i = 0; i < 2100; ++i) deep += "abs(";
    deep += "1";
    for (int i = 0; i < 2100; ++i) deep += ")";
    // Only the code is compared here, not which of the messages for 130 was printed.
    r = eval(deep);
    EXPECT_EQ(r.rc, 130);
}

TEST_F(ExprTest, WhereTheExpressionEnds) {
    struct Case {
        const char* text;
        bool stop_at_bracket;
        const char* extent;
        const char* rest;
    };
    const Case cases[] = {
        {"x y", false, "x", "y"},
        {"  1 + 2 in 3", false, "1 + 2", "in 3"},
        {"1+ 2, opt", false, "1+ 2", ", opt"},
        {"a=b", false, "a", "=b"},
        {"a==b", false, "a==b", ""},
        {"a <= b", false, "a <= b", ""},
        {"w] rest", true, "w", "] rest"},
        {"f(1,2) z", false, "f(1,2)", "z"},
        {"\"a b\" c", false, "\"a b\"", "c"},
        {"A' B", false, "A'", "B"},
    };
    for (const Case& c : cases) {
        CompiledExpr obj;
        tok_set_input(c.text);
        // With the last argument true the compiler only finds where the expression ends. That is
        // why x, a and w are accepted although no such variables exist, and why obj.last is -1
        // afterwards.
        ASSERT_EQ(exp_compile(&obj, EXP_KIND_NUM_OR_STR, c.stop_at_bracket, true), 0) << c.text;
        // text_start and text_end bound the expression without the blanks around it: "  1 + 2 in
        // 3" gives "1 + 2", and the cursor is left on "in 3", ready for the next part of a
        // command. A single = ends the expression, while == belongs to it.
        EXPECT_EQ(std::string(obj.text_start, obj.text_end), c.extent) << c.text;
        EXPECT_STREQ(g_tok.cursor, c.rest) << c.text;
        EXPECT_EQ(obj.last, -1);
        EXPECT_TRUE(exp_eval_true(&obj, 1));   // no code: true
    }
    EXPECT_EQ(take(), "");
}

TEST_F(ExprTest, VariablesObservationsAndSums) {
    make_data(10);
    EXPECT_EQ(num("x", 2), 2);
    EXPECT_EQ(num("x", 3), MISSING);
    EXPECT_EQ(num("x > 5", 3), 1);     // missing is larger than every number
    // cost is the only variable that begins with "co", and its value at observation 4 is 40.
    EXPECT_EQ(num("co", 4), 40);       // unique abbreviation
    EXPECT_EQ(num("x[1]", 5), 1);
    // Subscripts outside 1 to _N, and a missing subscript, give a missing value and not an error;
    // for a string variable the result is "".
    EXPECT_EQ(num("x[0]", 5), MISSING);
    EXPECT_EQ(num("x[_N+1]", 5), MISSING);
    EXPECT_EQ(num("x[_n-1]", 5), 4);
    EXPECT_EQ(num("x[.]", 5), MISSING);
    EXPECT_EQ(num("_n + _N", 4), 14);
    EXPECT_EQ(str("s", 2), "bb");
    EXPECT_EQ(str("s[1] + s", 2), "abb");
    EXPECT_EQ(str("s[0]", 2), "");
    EXPECT_EQ(num("s == \"ccc\"", 3), 1);

    // sum() runs over the observations visited and restarts at the first.
    tok_set_input("sum(x)");
    exp_literals_reset();
    CompiledExpr obj;
    ASSERT_EQ(exp_compile(&obj, EXP_KIND_NUMERIC, false, false), 0);
    // The missing x at observation 3 adds nothing: 1, 1+2 = 3, still 3, 3+4 = 7, 7+5 = 12. The
    // loop must use one compiled object and go through the observations in order, as the total is
    // kept between calls.
    const double totals[] = {1, 3, 3, 7, 12};
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(exp_eval_num(&obj, i), totals[i - 1]) << i;
    EXPECT_EQ(exp_eval_num(&obj, 1), 1);

    // group(3) over 10 observations: 4, 3 and 3 observations.
    const double groups[] = {1, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(num("group(3)", i), groups[i - 1]) << i;

    // A variable added after the count of the command was recorded is not
    // taken as a variable.
    ASSERT_EQ(var_add("late", ST_FLOAT), 0);
    // The dataset now has four variables, but g_committed_vars is still 3 from make_data.
    Result r = eval("late");
    EXPECT_EQ(r.rc, 111);
    EXPECT_EQ(r.message, "late not found");
}

TEST_F(ExprTest, SignsInsideNumbersAndNames) {
    ASSERT_EQ(var_add("x1e", ST_DOUBLE), 0);
    ASSERT_EQ(var_add("b", ST_DOUBLE), 0);
    ASSERT_EQ(dat_set_obs(1), 0);
    dat_put_num(1, 1, 7);
    dat_put_num(2, 1, 3);
    g_committed_vars = g_ds.nvar;
    // The characters 1e-5 inside x1e-5 could be read as a number with an exponent. The name has to
    // win, so the result is 7 - 5 = 2; where the text starts with a digit, as in 1e-1*10 below,
    // the sign does belong to the number.
    EXPECT_EQ(num("x1e-5"), 2);     // the variable x1e minus 5
    EXPECT_EQ(num("x1e - 5"), 2);
    EXPECT_EQ(num("2*-b"), -6);
    EXPECT_EQ(num("-b^2"), -9);
    EXPECT_EQ(num("1e-1*10"), 1);
    // Operated names need the data declared as time series.
    Result r = eval("L.b");
    EXPECT_EQ(r.rc, 111);
    EXPECT_EQ(r.message, "time variable not set");
}

TEST_F(ExprTest, MatrixExpressionsStoreTheirResults) {
    // A number result becomes a 1 x 1 matrix; a missing one is refused.
    CompiledExpr obj;
    tok_set_input("(2+3)*4");
    exp_literals_reset();
    ASSERT_EQ(exp_compile_matrix(&obj, EXP_KIND_NUM_OR_MATRIX, false, false, true), 0);
    double v = 0;
    // A number result is handed back through v. The next call, exp_eval_matrix_assign, is the one
    // checked for storing it as A[1,1].
    EXPECT_EQ(exp_eval_matrix(&obj, "A", 'm', &v), 0);
    EXPECT_EQ(v, 20);
    EXPECT_EQ(exp_eval_matrix_assign(&obj, "A", 'm'), 0);
    EXPECT_EQ(num("A[1,1]"), 20);
    tok_set_input(".");
    ASSERT_EQ(exp_compile_matrix(&obj, EXP_KIND_NUM_OR_MATRIX, false, false, true), 0);
    EXPECT_EQ(exp_eval_matrix_assign(&obj, "A", 'm'), 504);
    EXPECT_EQ(take(), "matrix has missing values");
    EXPECT_EQ(num("A[1,1]"), 20) << "a failed assignment leaves the target";

    // The comma joins matrices side by side: I(2)*2 is 2 x 2 and J(2,1,0) a 2 x 1 column of zeros,
    // so the result is 2 x 3 with 2 at [2,2]. It takes the place of the 1 x 1 matrix A from above.
    tok_set_input("I(2)*2, J(2,1,0)");
    exp_literals_reset();
    ASSERT_EQ(exp_compile_matrix(&obj, EXP_KIND_MATRIX, false, false, true), 0);
    EXPECT_EQ(obj.kind, EXP_RES_MATRIX);
    EXPECT_EQ(obj.matwork, 1);
    EXPECT_EQ(exp_eval_matrix(&obj, "A", 'm', &v), 0);
    EXPECT_EQ(num("rowsof(\"A\")"), 2);
    EXPECT_EQ(num("colsof(\"A\")"), 3);
    EXPECT_EQ(num("A[2,2]"), 2);
    // A non-square matrix has no trace; an absent one no rows; no
    // temporary of the evaluation is left.
    EXPECT_EQ(num("trace(\"A\")"), MISSING);
    EXPECT_EQ(num("rowsof(\"Z\")"), MISSING);
    EXPECT_EQ(mem_obj_find("11", OBJ_MATRIX), nullptr);
    mem_obj_drop_type(OBJ_MATRIX);
    mem_obj_drop_type(OBJ_MATRIX_ROWS);
    mem_obj_drop_type(OBJ_MATRIX_COLS);
}

TEST_F(ExprTest, ByGroupsCountWithinTheGroup) {
    make_data(10);
    // The group is observations 4 to 6 of ten. The observation passed to num and str remains that
    // of the dataset, while _n, _N and subscripts count within the group: at observation 5 _n is 5
    // - 4 + 1 = 2, and x[1] is x at observation 4. x[4] is missing although observation 7 exists,
    // because the group has only three.
    g_flags.by_state = 2;
    g_exp_range.group_first = 4;
    g_exp_range.group_last = 6;
    g_exp_range.in_first = 4;
    g_exp_range.in_last = 6;
    EXPECT_EQ(num("_n", 5), 2);
    EXPECT_EQ(num("_N", 5), 3);
    EXPECT_EQ(num("x[1]", 6), 4);
    EXPECT_EQ(num("x[4]", 6), MISSING);
    EXPECT_EQ(num("x[0]", 6), MISSING);
    EXPECT_EQ(str("s[3]", 4), "f");

    tok_set_input("sum(cost)");
    exp_literals_reset();
    CompiledExpr obj;
    ASSERT_EQ(exp_compile(&obj, EXP_KIND_NUMERIC, false, false), 0);
    // The total starts at the group's first observation, leaving out observations 1 to 3: 40, then
    // 40 + 50 = 90.
    EXPECT_EQ(exp_eval_num(&obj, 4), 40);
    EXPECT_EQ(exp_eval_num(&obj, 5), 90);
}

TEST_F(ExprTest, IfConditionOfTheCommand) {
    make_data(4);
    // With the flag at 0 every observation passes, whatever g_exp_if holds, so the flag is set
    // only once a condition has been compiled.
    g_exp_if_given = 0;
    EXPECT_TRUE(exp_eval_if(3));
    tok_set_input("x > 2");
    exp_literals_reset();
    ASSERT_EQ(exp_compile(&g_exp_if, EXP_KIND_NUMERIC, false, false), 0);
    g_exp_if_given = 1;
    // x is 1, 2, missing, 4. Observation 3 passes because missing is larger than 2.
    const bool expected[] = {false, false, true, true};
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(exp_eval_if(i), expected[i - 1]) << i;
    tok_set_input("!x");
    exp_literals_reset();
    ASSERT_EQ(exp_compile(&g_exp_if, EXP_KIND_NUMERIC, false, false), 0);
    EXPECT_FALSE(exp_eval_if(3));   // missing is true, so !x is false
    // The condition is global, so the flag is cleared before the test ends.
    g_exp_if_given = 0;
}

TEST_F(ExprTest, NamesResolveToScalarsAndResults) {
    double v = 2.5;
    // Scalars are found without any dataset. The object is freed by name below so that it does not
    // outlive the test.
    ASSERT_NE(mem_obj_create("half", OBJ_SCALAR, 0, &v, sizeof v), nullptr);
    EXPECT_EQ(num("half * 2"), 5);
    mem_obj_free_named("half", OBJ_SCALAR);

    // An unknown r() result reads as missing with code 0, unlike an unknown _b[], which is an
    // error.
    EXPECT_EQ(num("r(nosuch)"), MISSING);
    EXPECT_EQ(num("e(sample)"), 0);
    int saved = g_level.start_version;
    g_level.start_version = 600;
    // _caller() gives the version as a decimal number, a hundredth of the stored one: 600 reads as
    // 6. The level is global, hence the value saved before and put back after.
    EXPECT_EQ(num("_caller()"), 6);
    g_level.start_version = saved;
}

TEST_F(ExprTest, ValueLabelLiterals) {
    // A set of two entries: 1 "male", 2 "female".
    const char texts[] = "male\0female";
    // The layout is the number of entries, the bytes of text, the offset of each text, then the
    // value of each. "male", "female" and their closing zeros take 5 + 7 = 12 bytes, so the second
    // text starts at offset 5. The texts follow directly after these six integers.
    int32_t payload[6] = {2, static_cast<int32_t>(sizeof texts), 0, 5, 1, 2};
    std::vector<char> bytes(sizeof payload + sizeof texts);
    std::memcpy(bytes.data(), payload, sizeof payload);
    std::memcpy(bytes.data() + sizeof payload, texts, sizeof texts);
    int n = static_cast<int>(bytes.size());
    ASSERT_NE(mem_obj_create("sexlbl", OBJ_VALUE_LABEL, n, bytes.data(), n), nullptr);
    EXPECT_EQ(num("\"female\":sexlbl"), 2);
    // A text missing from the set is no error: the value is missing and a note is printed, which
    // eval keeps in message.
    Result r = eval("\"other\":sexlbl");
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.num, MISSING);
    EXPECT_EQ(r.message, "(other not found)");
    mem_obj_free_named("sexlbl", OBJ_VALUE_LABEL);
    EXPECT_EQ(eval("\"a\":").rc, 198);
}

TEST_F(ExprTest, UniformFollowsTheVersion) {
    exp_uniform0_seed(1001);
    double old_first = exp_uniform0();
    // Seeding again with the same number puts the generator back to its start, so the draw under
    // version 310 has to equal the first one exactly. For version 600 only the range from 0 up to
    // but not including 1 is checked.
    exp_uniform0_seed(1001);
    g_set.version = 310;
    EXPECT_EQ(num("uniform()"), old_first);
    g_set.version = 600;
    double u = num("uniform()");
    EXPECT_GE(u, 0);
    EXPECT_LT(u, 1);
}

TEST_F(ExprTest, OneTimeEvaluation) {
    double v = 0;
    EXPECT_EQ(exp_eval_scalar("2^3^2 + 1", &v), 0);
    EXPECT_EQ(v, 65);
    EXPECT_EQ(exp_eval_scalar("sqrt(-1)", &v), 0);
    EXPECT_EQ(v, MISSING);
    // Text left over after the expression is refused by exp_eval_scalar itself, whereas
    // exp_compile leaves it to its caller.
    EXPECT_EQ(exp_eval_scalar("1 2", &v), 198);
    EXPECT_EQ(take(), "invalid syntax");
    EXPECT_EQ(exp_eval_scalar("\"a\"", &v), 109);
    EXPECT_EQ(take(), "type mismatch");
    // With variables but no observations, a variable reads as missing.
    ASSERT_EQ(var_add("x", ST_FLOAT), 0);
    // The count is set by hand because make_data is not used here; without it x would not be
    // found, and the test would see an error instead of a missing value.
    g_committed_vars = 1;
    EXPECT_EQ(exp_eval_scalar("x + 1", &v), 0);
    EXPECT_EQ(v, MISSING);
}

}  // namespace
