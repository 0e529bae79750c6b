// Tests of variable-list parsing and of time-series operator prefixes
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"
#include "tests/unit/test_support.h"

namespace {

// Runs the varlist parser over short lines and checks what it leaves in g_parsed: the variable
// numbers, their groups and their operators. Further tests call the time-series operator functions
// directly. A test sets g_accept to say what a command takes, calls parse, and compares the return
// code, the names and the message from take(). Parser, tokenizer and variable table share global
// state, so order matters: the accept settings come before parse, and its results are read before
// the next parse replaces them.
class VarlistTest : public DataTest {
protected:
    // g_accept is global and tests change it, so each test starts again from the defaults:
    // existing variables, no _skip and no operators.
    void SetUp() override {
        DataTest::SetUp();
        syn_accept_defaults();
    }

    static void add_vars(std::initializer_list<const char*> names, StorageType t = ST_FLOAT) {
        for (const char* n : names) ASSERT_EQ(var_add(n, t), 0) << n;
    }

    // The text is kept in line_ so that it outlives this call, as some tests go on reading it with
    // tok_next.
    int parse(const std::string& line) {
        line_ = line;
        tok_set_input(line_.c_str());
        return syn_parse_varlist();
    }

    // The parsed varlist as names, "_skip" for a placeholder.
    static std::string names() {
        std::string s;
        for (int i = 0; i < g_parsed.nvars; ++i) {
            if (i) s += ' ';
            // A negative entry stands for _skip and has no variable behind it, so it must not
            // reach var_name.
            int v = g_parsed.vars[i];
            s += v < 0 ? "_skip" : var_name(v);
        }
        return s;
    }

    std::string line_;
};

TEST_F(VarlistTest, ExistingVariables) {
    add_vars({"a", "b", "c", "d", "cost", "costsq", "width"});
    struct Case {
        const char* line;
        int rc;
        const char* list;
        const char* text;
    };
    // A range follows dataset order, so b-d takes b, c and d while d-b is an error. A name may be
    // shortened if one variable fits: costs means costsq, but cos fits both cost and costsq. A
    // keyword such as if ends the list without an error and stays unread for the next step.
    const Case cases[] = {
        {"b-d", 0, "b c d", ""},
        {"d-b", 111, "", "Variables out of order\n"},
        {"c*", 0, "c cost costsq", ""},
        {"w a", 0, "width a", ""},
        {"costs cost", 0, "costsq cost", ""},
        {"_all", 0, "a b c d cost costsq width", ""},
        {"a if x", 0, "a", ""},
        {"cos", 111, "", "cos ambiguous abbreviation\n"},
        {"zz", 111, "", "zz not found\n"},
        {"zz*", 111, "", "zz not found\n"},
        {"a float", 101, "", "float not allowed\n"},
        {"_skip", 101, "", "_skip not allowed\n"},
        {"L.a", 101, "", "time-series operators not allowed\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.line), c.rc) << c.line;
        EXPECT_EQ(take(), c.text) << c.line;
        if (c.rc == 0) {
            EXPECT_EQ(names(), c.list) << c.line;
            EXPECT_EQ(g_parsed.varlist_given, 1) << c.line;
        }
    }
    // The word after the varlist is the next token.
    ASSERT_EQ(parse("a b in 1"), 0);
    EXPECT_STREQ(tok_next(TOK_STD), "in");
}

TEST_F(VarlistTest, NoVarlistAndTheSampleMarker) {
    add_vars({"a", "b"});
    // The name (e) breaks the name rules, so the marker is added under the internal flag. It lands
    // at position 3, between b and c, where the default list, the range and _all have to pass over
    // it.
    g_var_internal_add = 1;
    ASSERT_EQ(var_add("(e)", ST_BYTE), 0);
    g_var_internal_add = 0;
    add_vars({"c"});
    ASSERT_EQ(parse(", detail"), 0);
    EXPECT_EQ(names(), "a b c");
    EXPECT_EQ(g_parsed.varlist_given, 0);
    EXPECT_STREQ(tok_next(TOK_STD), ",");
    ASSERT_EQ(parse("a-c"), 0);
    EXPECT_EQ(names(), "a b c");
    ASSERT_EQ(parse("_all"), 0);
    EXPECT_EQ(names(), "a b c");

    // A new-names list starts empty; a required one must be there.
    g_accept.varlist_kind = 0;
    ASSERT_EQ(parse(""), 0);
    EXPECT_EQ(g_parsed.nvars, 0);
    g_accept.varlist = ACCEPT_REQUIRED;
    EXPECT_EQ(parse("if 1"), 100);
    EXPECT_EQ(take(), "varlist required\n");

    // A command that takes no varlist gets no default list.
    g_accept.varlist_kind = 1;
    g_accept.varlist = ACCEPT_NOT;
    ASSERT_EQ(parse("= 1"), 0);
    EXPECT_EQ(g_parsed.nvars, 0);
}

// format's varlist ends without complaint at the first word that is not a
// variable, so the word is judged as the format: one without "%" is an
// invalid format (120), whatever it looks like.
TEST_F(VarlistTest, FormatJudgesTheWordAfterItsVariablesAsTheFormat) {
    ASSERT_EQ(run("set obs 1"), 0);
    add_vars({"x", "xy"});
    ASSERT_EQ(var_add("s", st_str(5)), 0);
    take();
    struct Case {
        const char* line;
        int rc;
        const char* text;
    };
    // s is a string variable, so %9.2f is refused for the list x s although it suits x. With
    // nosuch first, no variable has been read yet, so the word is reported as not found.
    const Case cases[] = {
        {"format x 9.2f", 120, "invalid %format\n"},
        {"format x L.x", 120, "invalid %format\n"},
        {"format x nosuch", 120, "invalid %format\n"},
        {"format x", 100, "%fmt required\n"},
        {"format nosuch %9.2f", 111, "nosuch not found\n"},
        {"format x s %9.2f", 120, "invalid %format\n"},
        {"format x %9.2f", 0, ""},
        {"format xy x %8.3f", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.rc) << c.line;
        const std::string text = take();
        // run also prints the return code as r(...), which is cut off here; when there is none,
        // find gives npos and the whole text is kept.
        EXPECT_EQ(text.substr(0, text.find("r(")), c.text) << c.line;
    }
    EXPECT_STREQ(var_format(1), "%8.3f");
    EXPECT_STREQ(var_format(2), "%8.3f");
}

TEST_F(VarlistTest, Groups) {
    add_vars({"y1", "y2", "x1", "x2", "x3"});
    ASSERT_EQ(parse("(y1 y2) (x1 x2 x3)"), 0);
    EXPECT_EQ(g_parsed.nvars, 5);
    EXPECT_EQ(g_parsed.ngroups, 2);
    // groups holds where each group starts in vars, with one more entry for the end: the second
    // group covers elements 2 to 4, and groups[2] equals nvars.
    EXPECT_EQ(g_parsed.groups[0], 0);
    EXPECT_EQ(g_parsed.groups[1], 2);
    EXPECT_EQ(g_parsed.groups[2], 5);

    ASSERT_EQ(parse("(y1) (y2) (x1) (x2) (x3)"), 0);
    EXPECT_EQ(g_parsed.ngroups, 5);
    EXPECT_EQ(parse("(y1) (y2) (x1) (x2) (x3) (y1)"), 198);
    EXPECT_EQ(take(), "invalid syntax\n");
    EXPECT_EQ(parse("(y1 (y2))"), 101);
    EXPECT_EQ(take(), "( not allowed\n");
    EXPECT_EQ(parse("y1)"), 101);
    EXPECT_EQ(take(), ") not allowed\n");
    EXPECT_EQ(parse("(y1 y2"), 198);
    EXPECT_EQ(take(), "invalid syntax\n");
}

TEST_F(VarlistTest, TooManyVariables) {
    // 2047 ordinary variables fit a varlist; a 2048th, which only the
    // system can add, does not.
    for (int i = 1; i <= 2047; ++i) {
        std::string n = "v" + std::to_string(i);
        ASSERT_EQ(var_add(n.c_str(), ST_BYTE), 0) << n;
    }
    ASSERT_EQ(parse("_all"), 0);
    EXPECT_EQ(g_parsed.nvars, 2047);
    EXPECT_EQ(var_add("w", ST_BYTE), 902);
    EXPECT_EQ(take(), "no room to add more variables\n");
    g_var_internal_add = 1;
    ASSERT_EQ(var_add("last", ST_BYTE), 0);
    g_var_internal_add = 0;
    EXPECT_EQ(parse("_all"), 103);
    EXPECT_EQ(take(), "too many variables specified\n");
}

TEST_F(VarlistTest, OperatorsExpandBeforeTheTimeStructureIsChecked) {
    add_vars({"gdp", "x", "y"});
    ASSERT_EQ(var_add("name", st_str(8)), 0);
    // Setting tsops to 0 admits operators, which the defaults refuse.
    g_accept.tsops = 0;
    // Without a declared time variable the list is refused, after the
    // elements were read.
    EXPECT_EQ(parse("L(1/3).gdp"), 111);
    EXPECT_EQ(take(), "time variable not set\n");
    ASSERT_EQ(g_parsed.nvars, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ts_base_var(i), 1);
        ASSERT_NE(ts_ops_of(i), nullptr);
        EXPECT_EQ(ts_ops_of(i)->lag, i + 1);
    }
    EXPECT_EQ(g_ts_nops, 3);
    EXPECT_STREQ(ts_element_name(1), "L2.gdp");

    EXPECT_EQ(parse("L(1/2).(x y)"), 111);
    take();
    ASSERT_EQ(g_parsed.nvars, 4);
    const char* want[] = {"L.x", "L2.x", "L.y", "L2.y"};
    for (int i = 0; i < 4; ++i) EXPECT_STREQ(ts_element_name(i), want[i]);
    // Elements with equal operators share a record: x and y each use L and L2, so four elements
    // need two records.
    EXPECT_EQ(g_ts_nops, 2);

    // A plain variable in the list keeps no operator.
    EXPECT_EQ(parse("x D.y LF.x"), 111);
    take();
    EXPECT_EQ(ts_ops_of(0), nullptr);
    EXPECT_STREQ(ts_element_name(1), "D.y");
    // L adds one lag and F takes it away, so LF leaves nothing and element 2 counts as a plain x.
    EXPECT_EQ(ts_ops_of(2), nullptr);
    EXPECT_EQ(g_ts_nops, 1);

    EXPECT_EQ(parse("D.name"), 109);
    EXPECT_EQ(take(), "name:  may not use time-series operators on string variables\n");
    EXPECT_EQ(parse("L(1/x).gdp"), 198);
    EXPECT_EQ(take(), "L(1/x)\nnumlist in operator invalid\n");
    EXPECT_EQ(parse("L(1/3.gdp"), 198);
    EXPECT_EQ(take(), "invalid varlist\n");
    EXPECT_EQ(parse("Q.gdp"), 198);
    EXPECT_EQ(take(), "Q:  operator invalid\n");
}

TEST(TsOpsTest, ParsingAndNormalizedText) {
    struct Case {
        const char* text;
        int rc;
        const char* norm;
    };
    // Normalized text puts the lag or lead first, then the differences, then the seasonal spans in
    // rising order, and leaves out a count of 1. So S12D becomes DS12, F1D2 becomes FD2, L-1
    // becomes F and S12S4 becomes S4S12.
    const Case cases[] = {
        {"L", 0, "L"},           {"L1.", 0, "L"},        {"l", 0, "L"},
        {"L2", 0, "L2"},         {"F", 0, "F"},          {"LF", 0, ""},
        {"L-1", 0, "F"},         {"D.S12", 0, "DS12"},   {"S12D", 0, "DS12"},
        {"F1D2", 0, "FD2"},      {"L2DS12", 0, "L2DS12"}, {"D10D10", 0, "D20"},
        {"S12S4", 0, "S4S12"},   {"D21", 198, ""},       {"D10D11", 0, "D21"},
        // each D count is checked by itself; the sum is bounded by what a
        // prefix of fewer than 80 characters can carry (26 times D20 and D)
        {"D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D", 0, "D521"},
        {"D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D20D2", 1000, ""},
        {"X", 198, ""},
        {"L-", 198, ""},         {"D-1", 198, ""},
        {"L100D20S100S200S300S400", 1000, ""},
        {"SSSSSSSSS", 1000, ""},
    };
    for (const Case& c : cases) {
        TsOps rec{};
        EXPECT_EQ(ts_parse_ops(&rec, c.text), c.rc) << c.text;
        if (c.rc == 0) {
            EXPECT_STREQ(ts_format_ops(&rec, false), c.norm) << c.text;
        }
    }
    TsOps rec{};
    ASSERT_EQ(ts_parse_ops(&rec, "L2D"), 0);
    EXPECT_STREQ(ts_format_ops(&rec, true), "L2D.");
    // A normalized text read back takes the summed D count it was written with.
    ASSERT_EQ(ts_parse_normalized(&rec, "LD521S4"), 0);
    EXPECT_EQ(rec.diffs, 521);
    EXPECT_STREQ(ts_format_ops(&rec, false), "LD521S4");
    // The bound for text read back is the largest sum ts_parse_ops lets through, 26 x 20 + 1 =
    // 521, so 522 is refused.
    EXPECT_EQ(ts_parse_normalized(&rec, "D522"), 1000);
}

TEST_F(VarlistTest, OperatorMessages) {
    struct Case {
        const char* text;
        const char* message;
    };
    // The limit of 20 is on each count, so D10D21 fails for its 21. The message shows the
    // operators without their dots, so L.X is reported as LX.
    const Case cases[] = {
        {"D21", "D21:  operator invalid:  D20 is maximum allowed difference\n"},
        {"D10D21", "D10D21:  operator invalid:  D20 is maximum allowed difference\n"},
        {"L.X", "LX:  operator invalid\n"},
        {"L100D20S100S200S300S400", "L100D20S100S200S300S400:  operator too long\n"},
    };
    for (const Case& c : cases) {
        TsOps rec{};
        ts_parse_ops(&rec, c.text);
        EXPECT_EQ(take(), c.message) << c.text;
    }
    // In the internal mode of the variable table errors are silent.
    g_var_internal_add = 1;
    TsOps rec{};
    EXPECT_EQ(ts_parse_ops(&rec, "X"), 1);
    EXPECT_EQ(take(), "");
}

TEST_F(VarlistTest, SplittingOperatedNames) {
    add_vars({"gdp", "x"});
    TsOps rec{};
    int v = 0;
    // gd is short for gdp, so the name after the last dot may be abbreviated here. ts_split_text
    // below accepts a name that is not in the table but still checks its form.
    ASSERT_EQ(ts_split_name(&rec, &v, "L2D.gd"), 0);
    EXPECT_EQ(v, 1);
    EXPECT_STREQ(ts_format_ops(&rec, false), "L2D");
    EXPECT_EQ(ts_split_name(&rec, &v, "L.nosuch"), 111);
    EXPECT_EQ(take(), "nosuch not found\n");
    char ops[TS_NORM_MAX], name[9];
    ASSERT_EQ(ts_split_text(ops, name, "S12.D.newname"), 0);
    EXPECT_STREQ(ops, "DS12");
    EXPECT_STREQ(name, "newname");
    EXPECT_EQ(ts_split_text(ops, name, "L.2x"), 198);
    EXPECT_EQ(take(), "2x invalid name\n");
}

TEST_F(VarlistTest, AttachingRegistersDistinctRecords) {
    add_vars({"x"});
    syn_varlist_reset();
    g_parsed.nvars = 102;
    for (int i = 0; i < 102; ++i) g_parsed.vars[i] = 1;
    TsOps rec{};
    for (int i = 0; i < 100; ++i) {
        rec.lag = i + 1;
        ASSERT_EQ(ts_attach_ops(&rec, i), 0);
    }
    rec.lag = 1;   // already registered
    EXPECT_EQ(ts_attach_ops(&rec, 100), 0);
    // Record numbers start at 1. Lag 1 is found again as the first record and takes no new place,
    // which would have been the 101st.
    EXPECT_EQ(g_parsed.ops[100].ops, 1);
    rec.lag = 101;
    EXPECT_EQ(ts_attach_ops(&rec, 101), 1000);
    EXPECT_EQ(take(), "too many time-series operators\n");
    EXPECT_EQ(ts_attach_ops(nullptr, 0), 0);
    EXPECT_EQ(ts_ops_of(0), nullptr);
}

TEST_F(VarlistTest, NewVariables) {
    g_accept.varlist_kind = 0;
    // A type covers the one element after it, here the range x1-x3, or a whole parenthesized list
    // as in str8(a b) below; y falls back to g_set.type.
    ASSERT_EQ(parse("float x1-x3 y"), 0);
    EXPECT_EQ(names(), "x1 x2 x3 y");
    EXPECT_EQ(var_type(1), ST_FLOAT);
    EXPECT_EQ(var_type(3), ST_FLOAT);
    EXPECT_EQ(var_type(4), g_set.type);

    dat_clear(1);
    ASSERT_EQ(parse("str8(a b) c double d"), 0);
    EXPECT_EQ(names(), "a b c d");
    EXPECT_EQ(var_type(1), st_str(8));
    EXPECT_EQ(var_type(2), st_str(8));
    EXPECT_EQ(var_type(3), g_set.type);
    EXPECT_EQ(var_type(4), ST_DOUBLE);

    dat_clear(1);
    ASSERT_EQ(parse("x01-x03 z:lbl w1-w2:yn"), 0);
    // The first name of a range stays as typed, but the later ones are built from the number, so
    // the leading zero goes: x01, x2, x3. A label after the colon goes to both names of w1-w2.
    EXPECT_EQ(names(), "x01 x2 x3 z w1 w2");
    EXPECT_STREQ(var_value_label(4), "lbl");
    EXPECT_STREQ(var_value_label(5), "yn");
    EXPECT_STREQ(var_value_label(6), "yn");
    EXPECT_STREQ(var_value_label(1), "");

    dat_clear(1);
    g_accept.skip = 1;
    ASSERT_EQ(parse("a _skip(3) b _skip"), 0);
    // _skip(3) gives three placeholders and a bare _skip one, so four words make six elements.
    EXPECT_EQ(names(), "a _skip _skip _skip b _skip");
}

TEST_F(VarlistTest, NewVariableErrors) {
    g_accept.varlist_kind = 0;
    struct Case {
        const char* line;
        int rc;
        const char* text;
    };
    // Both ends of a range need the same stem and a number, so x-y3, x1-y3 and x1- fail. In "a a"
    // the second word meets the variable made for the first, hence 110.
    const Case cases[] = {
        {"_all", 101, "_all not allowed\n"},
        {"_skip", 101, "_skip not allowed\n"},
        {"str5 s:lbl", 181, "may not label strings\n"},
        {"x-y3", 198, "invalid syntax\n"},
        {"x1-y3", 198, "invalid syntax\n"},
        {"x1-", 198, "invalid syntax\n"},
        {"int(a float b)", 101, "float not allowed\n"},
        {"int(a b", 198, "invalid syntax\n"},
        {"a)", 101, ") not allowed\n"},
        {"- a", 198, "invalid syntax\n"},
        {"a a", 110, "a already defined\n"},
    };
    for (const Case& c : cases) {
        dat_clear(1);
        EXPECT_EQ(parse(c.line), c.rc) << c.line;
        EXPECT_EQ(take(), c.text) << c.line;
    }
    dat_clear(1);
    g_accept.skip = 1;
    // Even where _skip is accepted, its count has to be a number above 0.
    EXPECT_EQ(parse("_skip(x)"), 198);
    EXPECT_EQ(parse("_skip(0)"), 198);
}

}  // namespace
