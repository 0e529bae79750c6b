// Tests of the standard command parser, the option readers and number lists
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "engine/interp.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "tests/unit/test_support.h"

namespace {

// Ten observations of x = 1 .. 10, weight = 1 and a string variable s.
class ParserTest : public DataTest {
protected:
    // Variables are numbered from 1 in the order they are added, so x is 1, weight is 2 and s is
    // 3. The dat_put_num calls here and the expected numbers in later tests depend on that order.
    void SetUp() override {
        DataTest::SetUp();
        EXPECT_EQ(var_add("x", ST_FLOAT), 0);
        EXPECT_EQ(var_add("weight", ST_FLOAT), 0);
        EXPECT_EQ(var_add("s", st_str(5)), 0);
        EXPECT_EQ(dat_set_obs(10), 0);
        for (int i = 1; i <= 10; ++i) {
            dat_put_num(1, i, i);
            dat_put_num(2, i, 1);
        }
        g_committed_vars = g_ds.nvar;
    }
    void TearDown() override {
        // The varlist kept for by groups is dropped while the dataset of the base class is still
        // in place, so it does not outlive the test that saved it.
        syn_by_discard();
        DataTest::TearDown();
    }

    // Parses the line under the accept settings; the line stays alive for
    // the option readers.
    int parse(const std::string& line) {
        // Callers often pass a literal, which arrives as a temporary string that dies when the
        // call's full expression ends. Copying it into the member gives the tokenizer text that
        // lasts beyond this function.
        line_ = line;
        tok_set_input(line_.c_str());
        return syn_parse_std();
    }

    // Accept settings before each command.
    static void reset() { syn_accept_defaults(); }

    // The tokenizer is given a pointer into this string. Assigning a new line can move or
    // overwrite the buffer, so a test that sets line_ itself must call tok_set_input again before
    // the next parse.
    std::string line_;
};

// A negative number counts back from the last observation: with ten observations, -5 is 10 - 5 + 1
// = 6 and -2 is 9. Zero and -11 name no observation and are rejected by themselves, while 5/3 and
// 1/11 fail as a pair.
TEST_F(ParserTest, InRanges) {
    struct Case {
        const char* line;
        int in_setting;
        int rc;
        int first, last;
        const char* text;
    };
    const Case cases[] = {
        {"in f/l", 0, 0, 1, 10, ""},
        {"in -5/l", 0, 0, 6, 10, ""},
        {"in 3", 0, 0, 3, 3, ""},
        {"in 2/-2", 0, 0, 2, 9, ""},
        {"", 0, 0, 1, 10, ""},
        {"in 0", 0, 198, 0, 0, "'0' invalid obs no\n"},
        {"in -11", 0, 198, 0, 0, "'-11' invalid obs no\n"},
        {"in a/3", 0, 198, 0, 0, "'a' invalid obs no\n"},
        {"in 5/3", 0, 198, 0, 0, "Obs. nos. out of range\n"},
        {"in 1/11", 0, 198, 0, 0, "Obs. nos. out of range\n"},
        {"in 1/2 in 3", 0, 198, 0, 0, "invalid syntax\n"},
        {"in 1", ACCEPT_NOT, 101, 0, 0, "in range not allowed\n"},
        // an open-ended range may pass the last observation
        {"in 5/l", ACCEPT_IN_OPEN, 0, 5, OBS_OPEN_END, ""},
        {"in 4/20", ACCEPT_IN_OPEN, 0, 4, 20, ""},
        {"", ACCEPT_IN_OPEN, 0, 1, OBS_OPEN_END, ""},
        {"", ACCEPT_REQUIRED, 100, 0, 0, "in range required\n"},
    };
    for (const Case& c : cases) {
        reset();
        // The setting goes in after reset(), which would otherwise put the default back over it.
        g_accept.in = c.in_setting;
        EXPECT_EQ(parse(c.line), c.rc) << c.line;
        // Output is collected after each parse, so the text compared belongs to this line alone
        // and nothing carries over to the next case.
        EXPECT_EQ(take(), c.text) << c.line;
        // For a failing line the zeros in the table are fillers, so the range is compared only
        // after a successful parse.
        if (c.rc == 0) {
            EXPECT_EQ(g_parsed.first, c.first) << c.line;
            EXPECT_EQ(g_parsed.last, c.last) << c.line;
            EXPECT_EQ(g_parsed.in_given, *c.line ? 1 : 0) << c.line;
        }
    }
    // The open-ended setting is one parse only.
    EXPECT_EQ(g_accept.in, ACCEPT_REQUIRED);
}

// The codes fall into three groups: 101 for a part that is present but refused, 100 for a required
// part that is absent, and 198 for a part given twice or a stray word. The cases with an empty
// setup show that using, =exp, options and weights are refused by default.
TEST_F(ParserTest, NotAllowedAndRequiredParts) {
    struct Case {
        const char* line;
        // A lambda without captures converts to this plain function pointer. It runs after reset()
        // and so changes one setting against the defaults.
        void (*setup)();
        int rc;
        const char* text;
    };
    const Case cases[] = {
        {"if x>1", [] { g_accept.ifcond = ACCEPT_NOT; }, 101, "if not allowed\n"},
        {"using a", [] {}, 101, "using not allowed\n"},
        {"= 2", [] {}, 101, "=exp not allowed\n"},
        {", detail", [] {}, 101, "options not allowed\n"},
        {"[w=2]", [] {}, 101, "weights not allowed\n"},
        {"x", [] { g_accept.varlist = ACCEPT_NOT; }, 101, "varlist not allowed\n"},
        {"", [] { g_accept.varlist = ACCEPT_REQUIRED; }, 100, "varlist required\n"},
        {"", [] { g_accept.using_ = ACCEPT_REQUIRED; }, 100, "using required\n"},
        {"", [] { g_accept.exp = ACCEPT_REQUIRED; }, 100, "=exp required\n"},
        {"", [] { g_accept.varlist_or_in = 1; }, 100, "varlist or in range required\n"},
        {"in 2", [] { g_accept.varlist_or_in = 1; }, 0, ""},
        {"if x>1 if x<3", [] {}, 198, "invalid syntax\n"},
        {"if x>1 junk", [] {}, 198, "invalid 'junk' \n"},
        {"= 1 = 2", [] { g_accept.exp = ACCEPT_OPTIONAL; }, 198, "invalid syntax\n"},
    };
    for (const Case& c : cases) {
        reset();
        c.setup();
        // The style is set again for each case, so a parse that left the error style behind would
        // be caught on its own line.
        g_out.style = STYLE_RESULT;
        EXPECT_EQ(parse(c.line), c.rc) << c.line;
        EXPECT_EQ(take(), c.text) << c.line;
        // A failed parse prints in the error style but hands the caller's back.
        EXPECT_EQ(g_out.style, STYLE_RESULT) << c.line;
    }
    // With leftover text allowed the word stays for the handler.
    reset();
    g_accept.leftover = 1;
    // The condition ends where the expression is complete, so junk is not part of if_text and is
    // the next token read.
    EXPECT_EQ(parse("if x>1 junk"), 0);
    EXPECT_STREQ(tok_next(TOK_STD), "junk");
    EXPECT_STREQ(g_parsed.if_text, "x>1");
}

TEST_F(ParserTest, ExpressionsAreCompiledWithTheirTexts) {
    reset();
    g_accept.exp = ACCEPT_OPTIONAL;
    // The x before the equals sign is the varlist and x*2 is the expression. The stored texts
    // leave out the keyword and the blanks around them but keep inner spacing, as in "x > 5".
    ASSERT_EQ(parse("x = x*2 if x > 5 in 2/9"), 0);
    EXPECT_EQ(g_parsed.nvars, 1);
    EXPECT_EQ(g_parsed.exp_given, 1);
    EXPECT_STREQ(g_parsed.exp_text, "x*2");
    EXPECT_STREQ(g_parsed.if_text, "x > 5");
    EXPECT_EQ(g_parsed.first, 2);
    EXPECT_EQ(g_parsed.last, 9);
    EXPECT_EQ(take(), "");
    // A compile error passes its code and message through.
    reset();
    // Only a nonzero code and some text are required here, because both come from the expression
    // compiler and not from the parser.
    EXPECT_NE(parse("if nosuch > 1"), 0);
    EXPECT_NE(take(), "");
}

TEST_F(ParserTest, ImpliedExp) {
    reset();
    g_accept.varlist = ACCEPT_NOT;
    g_accept.exp = ACCEPT_OPTIONAL;
    g_accept.options = ACCEPT_OPTIONAL;
    // This is called after the accept settings and before the parse. It lets the line start
    // directly with an expression, without an equals sign, and the comma still ends the
    // expression, so clear is read as an option.
    syn_implied_exp();
    ASSERT_EQ(parse("3 + 4, clear"), 0);
    EXPECT_EQ(g_parsed.exp_given, 1);
    EXPECT_STREQ(g_parsed.exp_text, "3 + 4");
    // A minimum length of 5 equals the whole word, so no abbreviation of clear would match.
    EXPECT_EQ(syn_opt_present("clear", 5, 0), 1);
    // An empty line or one with only options has no =exp.
    reset();
    g_accept.varlist = ACCEPT_NOT;
    g_accept.options = ACCEPT_OPTIONAL;
    syn_implied_exp();
    // The exp setting is left at its default here, and the parse still succeeds because the comma
    // comes before anything that could be an expression.
    ASSERT_EQ(parse(", clear"), 0);
    EXPECT_EQ(g_parsed.exp_given, 0);
}

TEST_F(ParserTest, Using) {
    reset();
    g_accept.using_ = ACCEPT_OPTIONAL;
    // The quotes let the name contain a blank and are removed from using_name.
    ASSERT_EQ(parse("using \"my file.dta\""), 0);
    EXPECT_STREQ(g_parsed.using_name, "my file.dta");

    reset();
    g_accept.using_ = ACCEPT_USING_ALL;
    g_accept.options = ACCEPT_OPTIONAL;
    // With ACCEPT_USING_ALL a bare using stands for "*.*". The setting then falls back to
    // ACCEPT_REQUIRED, so it has to be set again before another parse that wants this.
    ASSERT_EQ(parse("using, replace"), 0);
    EXPECT_STREQ(g_parsed.using_name, "*.*");
    EXPECT_EQ(syn_opt_present("replace", 7, 0), 1);
    EXPECT_EQ(g_accept.using_, ACCEPT_REQUIRED);

    reset();
    g_accept.using_ = ACCEPT_REQUIRED;
    // The code is 198 and not the 100 of a missing using, because the word is there and just the
    // file name is lacking.
    EXPECT_EQ(parse("using"), 198);
    EXPECT_EQ(take(), "invalid file specification\n");
}

TEST_F(ParserTest, WeightsAndTheirKinds) {
    struct Case {
        const char* line;
        // The kinds this command takes. With 3, aweight and fweight pass while pweight and iweight
        // are refused with 101; with 15, iweight passes too. An unknown word gives 198 instead,
        // whatever the mask.
        int kinds;
        int rc;
        // A plain w is accepted but leaves WGT_NONE, which syn_weight_default can settle later.
        // The words cell and freq are other spellings for aweight and fweight.
        int kind;
        const char* text;
    };
    const Case cases[] = {
        {"[w=weight]", 3, 0, WGT_NONE, ""},
        {"[aw=weight]", 3, 0, WGT_AWEIGHT, ""},
        {"[fweight=weight]", 3, 0, WGT_FWEIGHT, ""},
        {"[cell=weight]", 3, 0, WGT_AWEIGHT, ""},
        {"[freq=2]", 3, 0, WGT_FWEIGHT, ""},
        {"[iw=2]", 15, 0, WGT_IWEIGHT, ""},
        {"[]", 3, 0, WGT_NONE, ""},
        {"[pw=weight]", 3, 101, 0, "pweight not allowed\n"},
        {"[iweight=2]", 3, 101, 0, "iweight not allowed\n"},
        {"[a=2]", 3, 198, 0, "a unknown weight type\n"},
        {"[foo=2]", 3, 198, 0, "foo unknown weight type\n"},
        {"[aw 2]", 3, 198, 0, "invalid syntax\n"},
        {"[aw=2] [fw=2]", 3, 198, 0, "too many weights\n"},
    };
    for (const Case& c : cases) {
        reset();
        g_accept.weights = ACCEPT_OPTIONAL;
        g_accept.weight_kinds = c.kinds;
        EXPECT_EQ(parse(c.line), c.rc) << c.line;
        EXPECT_EQ(take(), c.text) << c.line;
        if (c.rc == 0) {
            EXPECT_EQ(g_parsed.wkind, c.kind) << c.line;
        }
    }
}

TEST_F(ParserTest, DefaultWeightKindNotes) {
    const struct {
        int kind;
        const char* note;
    } cases[] = {
        {WGT_AWEIGHT, "(analytic weights assumed)\n"},
        {WGT_FWEIGHT, "(frequency weights assumed)\n"},
        {WGT_PWEIGHT, "(sampling weights assumed)\n"},
        {WGT_IWEIGHT, "(importance weights assumed)\n"},
    };
    for (const auto& c : cases) {
        reset();
        g_accept.weights = ACCEPT_OPTIONAL;
        g_accept.weight_kinds = 15;
        ASSERT_EQ(parse("[w=weight]"), 0);
        // The line says just w, so the parse leaves the kind open and this call fills it in and
        // prints the matching note.
        syn_weight_default(c.kind);
        EXPECT_EQ(g_parsed.wkind, c.kind);
        EXPECT_EQ(take(), c.note);
    }
    // A kind given explicitly stays; no note without weights.
    reset();
    g_accept.weights = ACCEPT_OPTIONAL;
    ASSERT_EQ(parse("[fw=weight]"), 0);
    syn_weight_default(WGT_AWEIGHT);
    EXPECT_EQ(g_parsed.wkind, WGT_FWEIGHT);
    reset();
    // Even without weights on the line the default kind is stored, as the next check shows.
    ASSERT_EQ(parse(""), 0);
    syn_weight_default(WGT_AWEIGHT);
    EXPECT_EQ(g_parsed.wkind, WGT_AWEIGHT);
    // Inside a program the note is not printed.
    reset();
    g_accept.weights = ACCEPT_OPTIONAL;
    ASSERT_EQ(parse("[w=weight]"), 0);
    // The flag is global, so it is raised for this one call and lowered again before the output is
    // checked.
    g_flags.running_program = 1;
    syn_weight_default(WGT_AWEIGHT);
    g_flags.running_program = 0;
    // Nothing has been collected since the loop, so the empty text also shows that the explicit
    // kind and the line without weights printed no note.
    EXPECT_EQ(take(), "");
}

TEST_F(ParserTest, OldStyleWeights) {
    reset();
    g_accept.weights = ACCEPT_OPTIONAL;
    // With weights accepted but =exp left at its default, the old form is a syntax error under the
    // version the test starts with.
    EXPECT_EQ(parse("x = weight"), 198);
    EXPECT_EQ(take(), "invalid syntax\n");

    // Before version 3.0 they are taken, with a note; scale picks the kind.
    g_set.version = 250;
    reset();
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.options = ACCEPT_OPTIONAL;
    ASSERT_EQ(parse("x = weight, noscale"), 0);
    EXPECT_EQ(take(), "(please avoid =exp old-style weight syntax)\n");
    EXPECT_EQ(g_parsed.old_weights, 1);
    // The option noscale decides the kind: aweight is passed in, yet the result is fweight. The
    // note was already collected above, and no second one is printed.
    EXPECT_EQ(syn_weight_analytic(WGT_AWEIGHT, 2), 0);
    EXPECT_EQ(g_parsed.wkind, WGT_FWEIGHT);
    EXPECT_EQ(take(), "");
}

// The second argument of the option readers is the shortest abbreviation accepted and the third of
// syn_opt_present is the value returned when the option is absent. So det meets the minimum of 3,
// nolog turns the default 1 into 0, and missing gives back 7.
TEST_F(ParserTest, OptionsAbbreviationsAndNegation) {
    reset();
    g_accept.options = ACCEPT_OPTIONAL;
    ASSERT_EQ(parse(", det nolog replace rep"), 0);
    EXPECT_EQ(syn_opt_present("detail", 3, 0), 1);
    EXPECT_EQ(syn_opt_present("log", 3, 1), 0);
    // Options are numbered from 1 as typed: det is 1, nolog 2, replace 3 and rep 4. A find returns
    // that number and marks the option as used, so the next search for the same name moves on to
    // rep.
    EXPECT_EQ(syn_opt_present("missing", 1, 7), 7);
    // An option given twice is matched once; the second stays pending.
    EXPECT_EQ(syn_opt_find("replace", 3, false), 3);
    EXPECT_EQ(g_parsed.last_opt, 3);
    EXPECT_EQ(syn_opts_check(), 198);
    EXPECT_EQ(take(), "rep invalid\n");
    EXPECT_EQ(syn_opt_find("replace", 3, false), 4);
    EXPECT_EQ(syn_opts_check(), 0);
    // Too short an abbreviation, or an argument where none is wanted.
    reset();
    g_accept.options = ACCEPT_OPTIONAL;
    ASSERT_EQ(parse(", d by(x)"), 0);
    // An option that does not match stays pending, which is how syn_opts_check later finds it. It
    // reports the first pending one, so d is named before by().
    EXPECT_EQ(syn_opt_present("detail", 3, 0), 0);
    EXPECT_EQ(syn_opt_present("by", 2, 0), 0);
    EXPECT_EQ(syn_opts_check(), 198);
    EXPECT_EQ(take(), "d invalid\n");
    // Lowering the minimum to 1 lets d match, and the report moves on to by(), shown with
    // parentheses because it was typed with an argument.
    syn_opt_find("detail", 1, false);
    EXPECT_EQ(syn_opts_check(), 198);
    EXPECT_EQ(take(), "by() invalid\n");
    // The reset makes used options pending again, so d is reported once more.
    syn_opts_reset();
    EXPECT_EQ(syn_opts_check(), 198);
    EXPECT_EQ(take(), "d invalid\n");
}

TEST_F(ParserTest, OptionListSyntax) {
    reset();
    g_accept.options = ACCEPT_OPTIONAL;
    EXPECT_EQ(parse(", by(x"), 100);
    EXPECT_EQ(take(), ") required\n");

    std::string many = ",";
    // This builds o0 to o50, which is 51 options and more than one command may have.
    for (int i = 0; i < 51; ++i) many += " o" + std::to_string(i);
    reset();
    g_accept.options = ACCEPT_OPTIONAL;
    EXPECT_EQ(parse(many), 1003);
    EXPECT_EQ(take(), "too many options\n");

    // Nested parentheses and quoted ")" stay inside the argument; a second
    // comma returns to the main syntax.
    reset();
    g_accept.options = ACCEPT_OPTIONAL;
    ASSERT_EQ(parse(", title(\"a) b\" (c)) t2(x) , if x > 3"), 0);
    EXPECT_EQ(g_parsed.nopts, 2);
    EXPECT_EQ(g_parsed.if_given, 1);
    char buf[64];
    // syn_opt_string returns the argument as typed, with its quotes and inner parentheses, unlike
    // syn_opt_text, which drops the quotes.
    EXPECT_STREQ(syn_opt_string("title", 1, buf, sizeof buf), "\"a) b\" (c)");
    char left[64];
    // The result is the position of the first pending option and not a count: title is used, so
    // t2, the second option, gives 2.
    EXPECT_EQ(syn_opt_pending_text(left, sizeof left), 2);
    EXPECT_STREQ(left, "t2(x)");
}

TEST_F(ParserTest, IntegerAndLevelOptions) {
    reset();
    g_accept.options = ACCEPT_OPTIONAL;
    ASSERT_EQ(parse(", iter(-12) lag(2.5) big(3000000000) level(90)"), 0);
    EXPECT_EQ(syn_opt_int("iterate", 4, 16), -12);
    // The value 2.5 is not an integer and 3000000000 is above the 32-bit limit of 2147483647. Both
    // calls return the default without an error of their own, and the option stays pending for
    // syn_opts_check to report.
    EXPECT_EQ(syn_opt_int("lag", 3, 1), 1);
    EXPECT_EQ(syn_opt_int("big", 3, 7), 7);
    EXPECT_EQ(syn_opt_int("absent", 3, 5), 5);
    EXPECT_EQ(syn_opt_level(1), 0);
    EXPECT_EQ(g_parsed.level, 90);
    EXPECT_EQ(syn_opts_check(), 198);
    EXPECT_EQ(take(), "lag() invalid\n");

    reset();
    g_accept.options = ACCEPT_OPTIONAL;
    ASSERT_EQ(parse(", level(101)"), 0);
    // An integer outside 10 to 99 fails at once with its own message. Compare 95.5 below, which is
    // no integer: the call returns 0, the level stays at the general setting, and syn_opts_check
    // does the reporting.
    EXPECT_EQ(syn_opt_level(1), 198);
    EXPECT_EQ(take(), "level must be between 10 and 99\n");

    reset();
    g_accept.options = ACCEPT_OPTIONAL;
    ASSERT_EQ(parse(", level(95.5)"), 0);
    EXPECT_EQ(syn_opt_level(1), 0);
    EXPECT_EQ(g_parsed.level, g_set.level);
    EXPECT_EQ(syn_opts_check(), 198);
    EXPECT_EQ(take(), "level() invalid\n");

    EXPECT_EQ(syn_check_range("max", 5, 1, 4), 198);
    EXPECT_EQ(take(), "max must be between 1 and 4\n");
    // Both ends belong to the range, so 4 passes in 1 to 4 where 5 did not.
    EXPECT_EQ(syn_check_range("max", 4, 1, 4), 0);
}

TEST_F(ParserTest, TextStringAndNumberOptions) {
    reset();
    g_accept.options = ACCEPT_OPTIONAL;
    ASSERT_EQ(parse(", t1(a  \"b c\"   d) t2(a b c) t3() n1(.) n2(-1.5) n3(1/4) n4(1 2 3)"), 0);
    char buf[32];
    // Runs of blanks shrink to one and the quotes are dropped. The last argument limits the number
    // of words, and 0 sets no limit: t1 passes with four words, while t2 has three against a limit
    // of 2.
    EXPECT_STREQ(syn_opt_text("t1", 2, buf, sizeof buf, 0), "a b c d");
    EXPECT_STREQ(syn_opt_text("t2", 2, buf, sizeof buf, 2), "");   // too many words
    EXPECT_STREQ(syn_opt_text("t3", 2, buf, sizeof buf, 0), "");   // empty
    double v[4] = {};
    EXPECT_EQ(syn_opt_numbers("n1", 2, v, 1, 1), 1);
    // The comparison is an ordinary ==, so MISSING is a number equal to itself and not a NaN. The
    // last argument 1 allows it.
    EXPECT_EQ(v[0], MISSING);
    EXPECT_EQ(syn_opt_numbers("n2", 2, v, 1, 0), 1);
    EXPECT_EQ(v[0], -1.5);
    // The argument is read as a number list, so 1/4 expands to 1 2 3 4 and fills the array
    // exactly.
    EXPECT_EQ(syn_opt_numbers("n3", 2, v, 4, 0), 4);
    EXPECT_EQ(v[3], 4);
    EXPECT_EQ(syn_opt_numbers("n4", 2, v, 2, 0), 0);   // too many numbers
    EXPECT_EQ(syn_opts_check(), 198);
    EXPECT_EQ(take(), "t2() invalid\n");
    // A limit of 3 now accepts t2. The empty t3 is still refused, and being typed before n4 it is
    // the one reported.
    syn_opt_text("t2", 2, buf, sizeof buf, 3);
    syn_opt_text("t3", 2, buf, 1, 0);
    EXPECT_EQ(syn_opts_check(), 198);
    EXPECT_EQ(take(), "t3() invalid\n");

    // A text that does not fit is refused.
    reset();
    g_accept.options = ACCEPT_OPTIONAL;
    ASSERT_EQ(parse(", t(abcdef) s(abcdef)"), 0);
    // The size includes the closing null, so six letters need 7 bytes. A refused option stays
    // pending, and the same text can be read later with the larger size.
    EXPECT_STREQ(syn_opt_text("t", 1, buf, 6, 0), "");
    EXPECT_STREQ(syn_opt_string("s", 1, buf, 6), "");
    EXPECT_EQ(syn_opt_pending_text(buf, sizeof buf), 1);
    EXPECT_STREQ(syn_opt_text("t", 1, buf, 7, 0), "abcdef");
}

TEST_F(ParserTest, SavingAndVarlistOptions) {
    reset();
    g_accept.options = ACCEPT_OPTIONAL;
    ASSERT_EQ(parse(", saving(\"a b.gph\", replace) by(we x) over(x nosuch)"), 0);
    char name[TOK_FILENAME_SIZE];
    // The result is 2 for a name with replace, 1 for a name alone and 0 when the option is
    // refused. In the second line below rep is refused, so replace cannot be shortened that far.
    EXPECT_EQ(syn_opt_saving(3, name, 1), 2);
    EXPECT_STREQ(name, "a b.gph");
    int vars[4] = {};
    // The variables come back as numbers in the order typed, with abbreviations resolved: we is
    // weight, number 2, and x is number 1.
    EXPECT_EQ(syn_opt_varlist("by", 2, vars, 4), 2);
    EXPECT_EQ(vars[0], 2);
    EXPECT_EQ(vars[1], 1);
    // One unknown name refuses the whole list. The reader prints nothing itself, since the next
    // output is just the report of the pending option.
    EXPECT_EQ(syn_opt_varlist("over", 2, vars, 4), 0);
    EXPECT_EQ(syn_opts_check(), 198);
    EXPECT_EQ(take(), "over() invalid\n");

    reset();
    g_accept.options = ACCEPT_OPTIONAL;
    ASSERT_EQ(parse(", using(f.dta) saving(g, rep) by(x weight s)"), 0);
    EXPECT_EQ(syn_opt_saving(1, name, 0), 1);
    EXPECT_STREQ(name, "f.dta");
    EXPECT_EQ(syn_opt_saving(3, name, 1), 0);
    EXPECT_EQ(syn_opt_varlist("by", 2, vars, 2), 0);   // more names than allowed
}

TEST_F(ParserTest, IfInOnly) {
    reset();
    g_accept.options = ACCEPT_OPTIONAL;
    line_ = "if x > 2 in 1/5, detail";
    tok_set_input(line_.c_str());
    // This entry point takes the condition, range and options but no varlist. It is called
    // directly, so the line is handed to the tokenizer by hand instead of through parse().
    ASSERT_EQ(syn_parse_ifin(), 0);
    EXPECT_EQ(g_parsed.if_given, 1);
    EXPECT_EQ(g_parsed.last, 5);
    EXPECT_EQ(g_parsed.nvars, 0);
    EXPECT_EQ(syn_opt_present("detail", 1, 0), 1);
    line_ = "x if x > 2";
    reset();
    tok_set_input(line_.c_str());
    // The leading x is treated as a stray word and not as a variable, so the parse fails and nvars
    // stays 0.
    EXPECT_EQ(syn_parse_ifin(), 198);
    EXPECT_EQ(take(), "invalid 'x' \n");
    EXPECT_EQ(g_parsed.nvars, 0);
}

TEST_F(ParserTest, ByGroupsReplayTheFirstParse) {
    reset();
    // State 1 is the first group, whose parse is saved, and state 2 a later one. The observations
    // of the group come from g_by_first and g_by_last, which must be set before the parse.
    g_flags.by_state = 1;
    g_by_first = 1;
    g_by_last = 4;
    EXPECT_EQ(parse("x"), 190);
    EXPECT_EQ(take(), "\nrequest may not be combined with by\n");

    reset();
    g_accept.by = 0;
    // The group supplies the range itself, so a typed one is refused even when the command allows
    // by.
    EXPECT_EQ(parse("x in 1/2"), 190);
    EXPECT_EQ(take(), "'in' may not be combined with 'by'\n");

    reset();
    g_accept.by = 0;
    ASSERT_EQ(parse("weight x"), 0);
    EXPECT_EQ(g_parsed.first, 1);
    EXPECT_EQ(g_parsed.last, 4);
    // The range counts as given although the line has no in, because it came from the group.
    EXPECT_EQ(g_parsed.in_given, 1);
    // A later group gets the saved varlist back, whatever the line says,
    // and its own range.
    g_flags.by_state = 2;
    g_flags.last_by_group = 0;
    g_by_first = 5;
    g_by_last = 10;
    // The count is cleared so that the two variables found after the next parse must come from the
    // saved varlist and not from leftovers of the first group.
    g_parsed.nvars = 0;
    reset();
    g_accept.by = 0;
    ASSERT_EQ(parse("s"), 0);
    ASSERT_EQ(g_parsed.nvars, 2);
    EXPECT_EQ(g_parsed.varlist_given, 1) << "a fit stays a fit in later groups";
    EXPECT_EQ(g_parsed.vars[0], 2);
    EXPECT_EQ(g_parsed.vars[1], 1);
    EXPECT_EQ(g_parsed.first, 5);
    EXPECT_EQ(g_parsed.last, 10);
    // The last group discards the saved parse.
    g_flags.last_by_group = 1;
    ASSERT_EQ(parse("s"), 0);
    EXPECT_EQ(mem_obj_find("symbol", OBJ_VARLIST), nullptr);
    g_flags.last_by_group = 1;
}

TEST_F(ParserTest, RememberedArguments) {
    // Remembered text is stored under the command name outside the dataset. It is freed first so
    // that the first call has nothing to recall, and again at the end so that nothing remains for
    // other tests.
    mem_obj_free_named("graph", OBJ_LAST_COMMAND);
    line_ = "";
    tok_set_input(line_.c_str());
    EXPECT_EQ(syn_remember_args("graph"), 0);
    line_ = "  x y, twoway";
    tok_set_input(line_.c_str());
    EXPECT_EQ(syn_remember_args("graph"), 1);
    line_ = "  ";
    tok_set_input(line_.c_str());
    g_flags.running_program = 1;   // keeps the history out of it
    // A blank line brings back the stored arguments: the command buffer is rebuilt with the name
    // in front and the leading blanks gone, and reading continues after the name, so the next
    // token is x.
    EXPECT_EQ(syn_remember_args("graph"), 1);
    g_flags.running_program = 0;
    EXPECT_STREQ(g_cmdbuf, "graph x y, twoway");
    EXPECT_STREQ(tok_next(TOK_STD), "x");
    mem_obj_free_named("graph", OBJ_LAST_COMMAND);
}

TEST_F(ParserTest, ClearOptionClearsTheData) {
    line_ = "x (a, clear) [w=1]";
    tok_set_input(line_.c_str());
    // The comma and clear stand inside parentheses here, so they are not options of the command
    // and the three variables stay.
    syn_clear_option();
    EXPECT_EQ(g_ds.nvar, 3);
    line_ = "using f, replace clear";
    tok_set_input(line_.c_str());
    // Here clear follows a comma at the outer level, so the data goes. The scan then returns to
    // the start of the line, ready for the real parse to read using first.
    syn_clear_option();
    EXPECT_EQ(g_ds.nvar, 0);
    EXPECT_STREQ(tok_next(TOK_STD), "using");
}

TEST_F(ParserTest, ReservedWords) {
    for (const char* w : {"", "with", "using", "if", "in", "%", "=", ","}) {
        EXPECT_TRUE(tok_is_reserved(w)) << w;
        EXPECT_TRUE(tok_is_reserved_or_bracket(w)) << w;
    }
    // Words are compared whole, so iff is not if and == is not =. A bracket is reserved only for
    // the second function, which also accepts one with text attached, as in [aw.
    for (const char* w : {"x", "iff", "==", "["}) EXPECT_FALSE(tok_is_reserved(w)) << w;
    EXPECT_TRUE(tok_is_reserved_or_bracket("[aw"));
}

// ------------------------------------------------ number lists

std::string real_list(const char* text, int flags = 0, int min = 0, int max = 1600,
                      double lo = MISSING, double hi = MISSING) {
    std::vector<double> v(static_cast<size_t>(max) + 1);
    tok_set_input(text);
    int n = syn_numlist_real(v.data(), min, max, flags, lo, hi, nullptr);
    // A negative result is an error code with its sign turned, so -121 becomes "r121" and one
    // string comparison covers both outcomes.
    if (n < 0) return "r" + std::to_string(-n);
    std::string s;
    for (int i = 0; i < n; ++i) {
        char b[32];
        // Seventeen significant digits are enough to tell any two doubles apart, so rounding
        // differences show in the text.
        std::snprintf(b, sizeof b, "%s%.17g", i ? " " : "", v[static_cast<size_t>(i)]);
        s += v[static_cast<size_t>(i)] == MISSING ? (i ? " ." : ".") : b;
    }
    return s;
}

// The codes are 121 for bad syntax, 122 for too few numbers, 123 for too many, 124 for wrong
// order, 125 for out of bounds, 126 for a non-integer and 127 for a missing value.
TEST(NumlistTest, RealLists) {
    struct Case {
        const char* text;
        int flags;
        const char* want;
    };
    // The sign of a step is taken from the ends, so 10(3)1 equals 10(-3)1. In "1 3 : 9" the step 3
    // - 1 = 2 comes from the two numbers before the colon, and "2:5" fails because it has one. A
    // zero step is valid only when both ends agree.
    const Case cases[] = {
        {"1/5", 0, "1 2 3 4 5"},
        {"5/1", 0, "5 4 3 2 1"},
        {"1(2)9", 0, "1 3 5 7 9"},
        {"10(-3)1", 0, "10 7 4 1"},
        {"10(3)1", 0, "10 7 4 1"},
        {"1 3 : 9", 0, "1 3 5 7 9"},
        {"1 3 to 9", 0, "1 3 5 7 9"},
        {"2:5", 0, "r121"},
        {"1 3 : 3", 0, "r121"},
        {"1 3 : 0", 0, "r121"},
        {"1, 2,3", 0, "1 2 3"},
        {".5(.5)2", 0, "0.5 1 1.5 2"},
        {"0(.1)1", 0, "0 0.10000000000000001 0.20000000000000001 0.30000000000000004 "
                     "0.40000000000000002 0.5 0.59999999999999998 0.69999999999999996 "
                     "0.79999999999999993 0.89999999999999991 1"},
        {"1 1", NUMLIST_ASCENDING, "r124"},
        {"3/1", NUMLIST_ASCENDING, "r124"},
        {"1/3", NUMLIST_DESCENDING, "r124"},
        {"1(.5)2", NUMLIST_INTEGER, "r126"},
        {".", 0, "r127"},
        {".", NUMLIST_MISSING, "."},
        {"./3", NUMLIST_MISSING, "r121"},
        {"1/x", 0, "r121"},
        {"3 1 2", NUMLIST_SORT, "1 2 3"},
        {"1(0)3", 0, "r121"},
        {"2(0)2", 0, "2"},
        {"", 0, ""},
    };
    // The expected digits for 0(.1)1 are those of adding .1 repeatedly, as in 0.30000000000000004.
    // The last value is exactly 1, the typed end, and not the 0.99999999999999989 that the
    // additions would reach.
    for (const Case& c : cases) EXPECT_EQ(real_list(c.text, c.flags), c.want) << c.text;
    // Counts and bounds.
    EXPECT_EQ(real_list("1/4", 0, 0, 3), "r123");
    EXPECT_EQ(real_list("7", 0, 2), "r122");
    // The plain bounds include their ends, so 0/10 passes between 0 and 10, while the strict lower
    // bound refuses 0 itself.
    EXPECT_EQ(real_list("-1", NUMLIST_LOWER | NUMLIST_UPPER, 0, 1600, 0, 10), "r125");
    EXPECT_EQ(real_list("11", NUMLIST_LOWER | NUMLIST_UPPER, 0, 1600, 0, 10), "r125");
    EXPECT_EQ(real_list("0/10", NUMLIST_LOWER | NUMLIST_UPPER, 0, 1600, 0, 10), "0 1 2 3 4 5 6 7 8 9 10");
    EXPECT_EQ(real_list("0", NUMLIST_LOWER_STRICT, 0, 1600, 0, MISSING), "r125");
    EXPECT_EQ(real_list("1/12", NUMLIST_UPPER, 0, 1600, 0, 10), "r125");
}

TEST(NumlistTest, IntegerListsStopAtTheTerminator) {
    int32_t v[100];
    const char* rest = "after";
    tok_set_input(rest);
    // The integer reader takes its text as an argument and stops at the terminator, so what
    // follows the parenthesis does no harm.
    EXPECT_EQ(syn_numlist_int("1/3) .x", v, 1, 100, 0, 0, 0, ")"), 3);
    EXPECT_EQ(v[2], 3);
    EXPECT_STREQ(tok_next(TOK_STD), "after");   // the caller's position is kept
    EXPECT_EQ(syn_numlist_int("-2/2", v, 1, 100, 0, 0, 0, nullptr), 5);
    EXPECT_EQ(v[0], -2);
    // A fraction is a syntax error here, -121, and not the 126 that the real reader gives under
    // NUMLIST_INTEGER.
    EXPECT_EQ(syn_numlist_int("1.5", v, 1, 100, 0, 0, 0, nullptr), -121);
    EXPECT_EQ(syn_numlist_int("", v, 1, 100, 0, 0, 0, nullptr), -122);
    // The range would give 101 values for an array of 100, so it is refused with -123.
    EXPECT_EQ(syn_numlist_int("1/101", v, 1, 100, 0, 0, 0, nullptr), -123);

    // A real list leaves the terminating token unread.
    double d[4];
    tok_set_input("1 2) rest");
    // This reader works on the current input instead, so the caller goes on from the parenthesis
    // and must read it itself.
    EXPECT_EQ(syn_numlist_real(d, 1, 4, 0, MISSING, MISSING, ")"), 2);
    EXPECT_STREQ(tok_next(TOK_STD), ")");
}

}  // namespace
