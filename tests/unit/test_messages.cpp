// Tests of the return-code reporter, the message tables and the error command
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "tests/unit/test_support.h"

namespace {

class MessagesTest : public EngineTest {
protected:
    // The base class sets up first, so the value saved is the one in force when the test body
    // starts.
    void SetUp() override {
        EngineTest::SetUp();
        saved_matsize_ = g_interp.matsize;
    }
    // Put back before the base teardown, since g_interp is global and a matsize of 800 set by a
    // test would otherwise outlive it.
    void TearDown() override {
        g_interp.matsize = saved_matsize_;
        EngineTest::TearDown();
    }

    // Runs the handler on its argument text alone. The expected texts therefore hold just the
    // message, with no closing r(...) line.
    static int run_error(const char* args) { return run(cmd_error, args); }

private:
    int saved_matsize_ = 40;
};

// The input is a message number, not always the code returned: 17 prints "no dataset in use" and
// returns 3, while 3 prints "requires xp data" and returns 211.
TEST_F(MessagesTest, ReportPrintsTheMessageAndRemapsTheCode) {
    struct Case {
        int code;
        const char* text;
        int returned;
    };
    // The rows cover four outcomes: silent codes passed through (0, 1, 198, 9202), codes returned
    // unchanged with a message (102), codes remapped (13 becomes 4), and notes that print but
    // return 0 (2000, 8001, 8002). Different numbers may share one text, as 134 and 1001 do.
    const Case cases[] = {
        {0, "", 0},
        {1, "", 1},
        {198, "", 198},
        {9202, "", 9202},
        {2, "connection timed out -- see help r(2) for troubleshooting\n", 2},
        {3, "requires xp data\n", 211},
        {4, "invalid syntax\n", 198},
        {197, "invalid syntax\n", 197},
        {6, "invalid %format\n", 120},
        {13, "no; data in memory would be lost\n", 4},
        {15, "\nrequest may not be combined with by\n", 190},
        {17, "no dataset in use\n", 3},
        {19, "last estimates not found\n", 301},
        {22, "last test not found\n", 302},
        {102, "too few variables specified\n", 102},
        {103, "too many variables specified\n", 103},
        {107, "not possible with numeric variable\n", 107},
        {108, "not possible with string variable\n", 108},
        {111, "no variables defined\n", 111},
        {122, "invalid numlist has too few elements\n", 122},
        {127, "invalid numlist has missing values\n", 127},
        {134, "too many values\n", 134},
        {1001, "too many values\n", 1001},
        {140, "repeated categorical variable in term\n", 140},
        {145, "term contains more than 8 variables\n", 145},
        {148, "too few categories\n", 148},
        {199, "unrecognized command\n", 199},
        {411, "nonpositive values encountered\n", 411},
        {604, "log file already open\n", 604},
        {611, "record too long\n", 611},
        {614, "dictionary invalid\n", 614},
        {663, "remote connection to proxy failed -- see help r(663) for troubleshooting\n", 663},
        {677, "remote connection failed -- see help r(677) for troubleshooting\n", 677},
        {900, "no room to add more variables\n", 900},
        {901, "no room to add more observations\n", 901},
        {920, "too many macros\n", 920},
        {1000, "system limit exceeded - see manual\n", 1000},
        {1002, "too many by variables\n", 1002},
        {1003, "too many options\n", 1003},
        {2000, "no observations\n", 0},
        {2001, "insufficient observations\n", 2001},
        {5101, "iweights not allowed with robust\n", 101},
        {6101, "time-series operators not allowed\n", 101},
        {7196, "invalid attempt to modify label\n", 180},
        {7197, "invalid file specification\n", 198},
        {7198, "multiple by's not allowed\n", 198},
        {8001, "irrelevant under Windows\n", 0},
        {8002, "request ignored due to batch mode\n", 0},
    };
    for (const Case& c : cases) {
        // Set again for each row, so the restore check below starts from a known style even if an
        // earlier row left another one behind.
        g_out.style = STYLE_TEXT;
        EXPECT_EQ(err_report(c.code), c.returned) << c.code;
        // Must run for silent rows too: it proves that nothing was printed and empties the buffer
        // for the next row.
        EXPECT_EQ(take(), c.text) << c.code;
        EXPECT_EQ(g_out.style, STYLE_TEXT) << "style restored after " << c.code;
    }
}

// One message number has two wordings. The hint that matsize is too small appears at 40 and is
// dropped at 800, where the text ends after "values".
TEST_F(MessagesTest, MatsizeRemarkDependsOnMatsize) {
    g_interp.matsize = 40;
    EXPECT_EQ(err_report(ERR_TOO_MANY_VARS_VALUES), 146);
    EXPECT_EQ(take(), "too many variables or values (matsize too small)\n");
    g_interp.matsize = 800;
    err_report(ERR_TOO_MANY_VARS_VALUES);
    EXPECT_EQ(take(), "too many variables or values\n");
}

TEST_F(MessagesTest, NotesUseTheInputStyleAndErrorsTheErrorStyle) {
    // Under quietly only the error style still shows.
    g_out.level = 3;
    EXPECT_EQ(err_report(ERR_NO_OBS_NOTE), 0);
    EXPECT_EQ(err_report(ERR_BATCH_IGNORED), 0);
    // A nonzero return does not imply the error style: this one returns 2001 and is still hidden
    // at this level, like the two notes that return 0.
    EXPECT_EQ(err_report(ERR_INSUFFICIENT_OBS), 2001);
    EXPECT_EQ(take(), "");
    // The level is still 3 here, so the three texts can appear only if these reporters write in
    // the error style.
    err_report(ERR_NO_DATASET);
    err_name(5, "x");
    err_invalid("word");
    EXPECT_EQ(take(), "no dataset in use\nx not found\ninvalid word\n");
}

TEST_F(MessagesTest, NameErrors) {
    struct Case {
        int kind;
        const char* name;
        const char* text;
        int returned;
    };
    // Kind 6 accepts a null name and then leaves out both the name and the space after it. Kind 7
    // has no message: it prints nothing and returns 9202.
    const Case cases[] = {
        {1, "1x", "1x invalid name\n", 198},
        {2, "_n", "_n invalid varname\n", 198},
        {3, "mpg", "mpg already defined\n", 110},
        {4, "m", "m ambiguous abbreviation\n", 111},
        {5, "x", "x not found\n", 111},
        {6, "rep78", "rep78 not labeled\n", 182},
        {6, nullptr, "not labeled\n", 182},
        {7, "x", "", 9202},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(err_name(c.kind, c.name), c.returned) << c.kind;
        EXPECT_EQ(take(), c.text) << c.kind;
    }
}

TEST_F(MessagesTest, SmallReporters) {
    EXPECT_EQ(err_not_allowed("weights"), 101);
    EXPECT_EQ(err_required("using"), 100);
    EXPECT_EQ(err_invalid("syntax"), 198);
    EXPECT_EQ(err_not_found("myprog"), 111);
    EXPECT_EQ(err_eq_not_found("eq1"), 303);
    EXPECT_EQ(err_eq_not_found(nullptr), 303);
    // A single take() covers all six calls, so the expected string also fixes their order. The
    // null equation name gives the shorter "equation not found" with the same code, 303.
    EXPECT_EQ(take(),
              "weights not allowed\nusing required\ninvalid syntax\nmyprog not found\n"
              "equation eq1 not found\nequation not found\n");

    // Thirty characters are enough to be reported as too long. That reporter puts the operator on
    // a line of its own and returns 1000, where the other operator errors return 198.
    const std::string op30(30, 'L');
    EXPECT_EQ(err_tsop_invalid("L3D"), 198);
    EXPECT_EQ(err_tsop_diff_max("D21"), 198);
    EXPECT_EQ(err_tsop_too_long(op30.c_str()), 1000);
    EXPECT_EQ(err_tsop_invalid(nullptr), 198);
    EXPECT_EQ(take(), "L3D:  operator invalid\n"
                      "D21:  operator invalid:  D20 is maximum allowed difference\n" +
                          op30 + "\noperator too long\noperator invalid\n");
}

TEST_F(MessagesTest, MessageTables) {
    // The table gives back the raw format, with %s unfilled; the caller supplies the name.
    EXPECT_STREQ(err_short_text(25), "%s not allowed\n");
    EXPECT_STREQ(err_short_text(72), "nothing");
    EXPECT_STREQ(err_short_text(500), "nothing");
    // An empty entry differs from the "nothing" that 72 and 500 give, so callers cannot test for
    // just one of them.
    EXPECT_STREQ(err_short_text(30), "");
    // The copy functions are given no size, so the buffer must hold the whole message. The longest
    // copied here takes 27 bytes with its terminator.
    char buf[80];
    EXPECT_STREQ(err_msg_copy(buf, 55), "no log file open\n");
    EXPECT_STREQ(out_msg_copy(buf, 93), "insufficient observations\n");
    EXPECT_STREQ(out_msg_text(5), "Invalid option in File-Properties");
    EXPECT_STREQ(out_msg_text(104),
                 "Component    Eigenvalue     Difference    Proportion    Cumulative\n");
    EXPECT_STREQ(out_msg_text(105), "");
    // Message 86 has no newline, so the text of the next call follows on the same line in the
    // expected output.
    out_msg_print(86);
    err_msg_print(23);
    EXPECT_EQ(take(), "assertion is falseno observations\n");
}

// Here the number is a return code as a user knows it, so the lookup runs the other way from
// err_report: 3 prints "no dataset in use" and returns 3, and 2000 returns 2000 rather than 0.
TEST_F(MessagesTest, ErrorCommandPrintsTheMessageOfAUserCode) {
    struct Case {
        const char* args;
        const char* text;
        int returned;
    };
    // The argument is a numeric expression: 2*100+1 returns 201, and 4.9 loses its fraction and
    // acts as 4. Negative, too large and missing values all return 32767 silently. A code without
    // a message, such as 201, is still returned.
    const Case cases[] = {
        {"1", "", 1},
        {"-5", "", 32767},
        {"40000", "", 32767},
        {".", "", 32767},
        {"3", "no dataset in use\n", 3},
        {"4.9", "no; data in memory would be lost\n", 4},
        {"111", "invalid syntax\n", 111},
        {"190", "\nrequest may not be combined with by\n", 190},
        {"180", "invalid attempt to modify label\n", 180},
        {"182", "not labeled\n", 182},
        {"211", "requires xp data\n", 211},
        {"210", "not possible on xp data\n", 210},
        {"301", "last estimates not found\n", 301},
        {"303", "equation not found\n", 303},
        {"601", "file not found\n", 601},
        {"605", "file not Orvex format\n", 605},
        {"699", "insufficient disk space\n", 699},
        {"950", "insufficient memory\n", 950},
        {"2000", "no observations\n", 2000},
        {"2*100+1", "", 201},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run_error(c.args), c.returned) << c.args;
        EXPECT_EQ(take(), c.text) << c.args;
    }
    // With no argument there is no code to return, so the command itself fails with 197. The text
    // is discarded unchecked.
    EXPECT_EQ(run_error(""), 197);
    take();
}

}  // namespace
