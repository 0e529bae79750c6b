// Tests of describe's header lines and sample marker, input's conversions and
// lines, and assert's test of observation-independent expressions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/data_views.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "data/label_index.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/input.h"
#include "engine/interp.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"
#include "tests/unit/test_support.h"

namespace {

class DataViews : public DataTest {
protected:
    // Runs input with its typed lines coming from a do-file.
    int run_input(const char* args, const char* lines) {
        make_dir();
        const std::string do_path = path("input.do");
        write_file(do_path, lines);
        std::vector<char> name(do_path.begin(), do_path.end());
        name.push_back('\0');
        int rc = 0;
        DoFileReader* reader = inp_reader_open(name.data(), &rc);
        EXPECT_NE(reader, nullptr);
        if (!reader) return rc;
        DoFileReader* saved = g_level.reader;
        g_level.reader = reader;
        g_end_of_input = 0;
        rc = run(cmd_input, args);
        g_level.reader = saved;
        g_end_of_input = 0;
        inp_reader_close(reader);
        return rc;
    }

    // x and y floats with the marker "(e)" between them, two observations.
    static void make_marked_data() {
        ASSERT_EQ(var_add("x", ST_FLOAT), 0);
        g_var_internal_add = 1;
        ASSERT_EQ(var_add("(e)", ST_BYTE), 0);
        g_var_internal_add = 0;
        ASSERT_EQ(var_add("y", ST_FLOAT), 0);
        for (int v = 1; v <= 3; ++v) var_set_format(v, v == 2 ? "%8.0g" : "%9.0g");
        ASSERT_EQ(dat_set_obs(2), 0);
        g_committed_vars = g_ds.nvar;
    }

    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

TEST_F(DataViews, HeaderLinesPadTheirTails) {
    struct Case {
        const char* label;
        long long value;
        int detail;
        long long maximum;
        const char* tail;
        const char* want;
    };
    const std::string b26(26, ' '), b24(24, ' '), b6(6, ' '), b4(4, ' ');
    const Case cases[] = {
        {"  obs:", 1234, 0, 0, "label", nullptr},
        {"  obs:", 1234, 1, 5000, "label", nullptr},
        {" size:", 5, 1, 99, "*note", nullptr},
        {" size:", 5, 0, 0, "*note", nullptr},
        {" vars:", 2, 0, 0, nullptr, nullptr},
    };
    const std::string want[] = {
        "  obs:         1,234" + b26 + "label\n",
        "  obs:         1,234 (max=        5,000)" + b6 + "label\n",
        " size:             5 (max=           99)" + b4 + "*note\n",
        " size:             5" + b24 + "*note\n",
        " vars:             2\n",
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        desc_header_line(c.label, c.value, c.detail, c.maximum, c.tail);
        EXPECT_EQ(take(), want[i]);
    }
}

TEST_F(DataViews, DescribeHidesTheSampleMarker) {
    make_marked_data();
    ASSERT_EQ(run(cmd_describe, ""), 0);
    std::string out = take();
    EXPECT_FALSE(contains(out, "(e)")) << out;
    // y is shown as the second variable; the counts leave the marker out.
    EXPECT_TRUE(contains(out, "   1. x         float  %9.0g")) << out;
    EXPECT_TRUE(contains(out, "   2. y         float  %9.0g")) << out;
    EXPECT_TRUE(contains(out, " vars:             2")) << out;
    EXPECT_TRUE(contains(out, " size:            24 (")) << out;
    EXPECT_EQ(g_result[2], 2);
    EXPECT_EQ(g_result[3], 8);
    res_find_r("k");
    EXPECT_EQ(res_fetch_double(), 2);

    ASSERT_EQ(run(cmd_describe, ", all"), 0);
    out = take();
    EXPECT_TRUE(contains(out, "   2. (e)       byte   %8.0g")) << out;
    EXPECT_TRUE(contains(out, "   3. y ")) << out;
    EXPECT_TRUE(contains(out, " vars:             3")) << out;
    EXPECT_EQ(g_result[2], 3);
    EXPECT_EQ(g_result[3], 9);
}

TEST_F(DataViews, OldVersionsReportTheCurrentLayout) {
    make_marked_data();
    g_set.version = 400;
    const int capacity = g_mem.capacity, kcur = g_mem.vars_for_width, width = g_mem.width;
    ASSERT_EQ(run(cmd_describe, ", short"), 0);
    take();
    EXPECT_EQ(g_result[4], capacity - 1);
    EXPECT_EQ(g_result[5], kcur - 1);
    EXPECT_EQ(g_result[6], width);
    g_set.version = 600;
    ASSERT_EQ(run(cmd_describe, ", short"), 0);
    take();
    EXPECT_GE(g_result[4], capacity - 1);
    EXPECT_EQ(g_result[5], mem_max_vars());
}

TEST_F(DataViews, ParsesTypedNumbers) {
    struct Case {
        const char* text;
        bool valid;
        double value;
    };
    const Case cases[] = {
        {"1", true, 1},       {"1d3", true, 1000}, {"2D-1", true, 0.2}, {" 2.5 ", true, 2.5},
        {"-3", true, -3},     {".5", true, 0.5},   {"1e", false, 0},    {"abc", false, 0},
        {"", false, 0},       {"1 2", false, 0},   {"d", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        double x = -99;
        int rc = dat_parse_number(c.text, &x);
        EXPECT_EQ(rc == 0, c.valid);
        if (c.valid) {
            EXPECT_DOUBLE_EQ(x, c.value);
        }
    }
    // Long texts are read whole, on the stack and past it:
    // python: float("1" + "0" * 79) == 1e79; float("2" + "0" * 129 + "d-9") == 2e120
    const std::string digits80 = "1" + std::string(79, '0');
    const std::string digits130 = "2" + std::string(129, '0') + "d-9";
    double x = 0;
    ASSERT_EQ(dat_parse_number(digits80.c_str(), &x), 0);
    EXPECT_EQ(x, 1e79);
    ASSERT_EQ(dat_parse_number(digits130.c_str(), &x), 0);
    EXPECT_DOUBLE_EQ(x, 2e120);
}

TEST_F(DataViews, TokensReadLabelsAndAddThemWithAutomatic) {
    ASSERT_EQ(var_add("ans", ST_BYTE), 0);
    var_set_value_label(1, "yn");
    ASSERT_EQ(lab_add_next("yn", "yes"), 1);
    ASSERT_EQ(lab_add_next("yn", "no"), 2);
    syn_varlist_reset();
    g_parsed.vars[0] = 1;
    g_parsed.ops[0] = VarElemOps{0, 1};
    g_parsed.nvars = 1;

    double x = 0;
    {
        LabTextIndex labels(true);
        EXPECT_EQ(dat_token_to_value("no", &x, &labels, 0, 0, 0), 0);
        EXPECT_EQ(x, 2);
        EXPECT_EQ(dat_token_to_value("\"yes", &x, &labels, 0, 0, 0), 0);
        EXPECT_EQ(x, 1);
        EXPECT_EQ(dat_token_to_value(".", &x, &labels, 0, 0, 0), 0);
        EXPECT_EQ(x, MISSING);
        take();
        EXPECT_EQ(dat_token_to_value("maybe", &x, &labels, 0, 0, 0), -1);
        EXPECT_EQ(take(), "'maybe' cannot be read as a number\n");
        EXPECT_EQ(dat_token_to_value("maybe", &x, &labels, 0, 0, 7), -1);
        EXPECT_EQ(take(), "'maybe' cannot be read as a number for ans[7]\n");
        // Without labels a text is no number.
        EXPECT_EQ(dat_token_to_value("yes", &x, nullptr, 0, 1, 0), -1);
        take();

        // automatic gives the text the next value, found again at once; the
        // set gets it when the index is committed.
        EXPECT_EQ(dat_token_to_value("maybe", &x, &labels, 0, 1, 0), 0);
        EXPECT_EQ(x, 3);
        EXPECT_EQ(dat_token_to_value("maybe", &x, &labels, 0, 0, 0), 0);
        EXPECT_EQ(x, 3);
        EXPECT_EQ(take(), "");
        EXPECT_EQ(labels.commit(), 0);
    }
    EXPECT_EQ(lab_text_to_value(lab_find_set("yn"), "maybe"), 3);
}

TEST_F(DataViews, InputMovesTheMarkerLastAndZeroesItInNewObservations) {
    make_marked_data();
    const int key[] = {1};
    dat_sort_key_set(key, 1);
    g_ds.changed = 0;
    ASSERT_EQ(run_input("", "5 6\n7 8\nend\n"), 0);
    ASSERT_EQ(g_ds.nvar, 3);
    EXPECT_STREQ(var_name(2), "y");
    EXPECT_STREQ(var_name(3), "(e)");
    ASSERT_EQ(g_ds.nobs, 4);
    EXPECT_EQ(dat_get_num(1, 3), 5);
    EXPECT_EQ(dat_get_num(2, 4), 8);
    EXPECT_EQ(dat_get_num(3, 3), 0);
    EXPECT_EQ(dat_get_num(3, 4), 0);
    EXPECT_EQ(g_ds.changed, 1);
    EXPECT_EQ(g_ds.sort_key[0], 0);
    // The header leaves the marker out.
    std::string out = take();
    EXPECT_TRUE(contains(out, "             x          y \n")) << out;
}

TEST_F(DataViews, InputStopsAtTheEndOfTheLines) {
    // New variables into an empty dataset: no line at all leaves nothing.
    EXPECT_EQ(run_input("a b", ""), 612);
    EXPECT_EQ(g_ds.nvar, 0);
    EXPECT_TRUE(contains(take(), "unexpected end of file\n"));
    // Lines stored before the end stay, with the variables committed.
    EXPECT_EQ(run_input("a b", "1 2\n"), 612);
    EXPECT_EQ(g_ds.nvar, 2);
    EXPECT_EQ(g_ds.nobs, 1);
    take();
}

TEST_F(DataViews, FindsExpressionsThatCannotDifferBetweenObservations) {
    ASSERT_EQ(var_add("x", ST_FLOAT), 0);
    ASSERT_EQ(var_add("s", st_str(3)), 0);
    ASSERT_EQ(dat_set_obs(2), 0);
    g_committed_vars = g_ds.nvar;
    // Eighty literals put pool indexes such as 21, 23, 38, 75 and 77 in
    // operand words, which must not be taken for opcodes.
    std::string many = "0";
    for (int k = 1; k <= 80; ++k) many += "+" + std::to_string(k * 1000 + 1);
    struct Case {
        std::string text;
        bool invariant;
    };
    const Case cases[] = {
        {"1 == 2", true},         {"x > 0", false},          {"x[1] + 1", true},
        {"_n", false},            {"_N", true},              {"uniform() < 2", false},
        {"sum(1)", false},        {"group(2)", false},       {"max(1, 2)", true},
        {"max(1, x)", false},     {"s == \"a\"", false},     {"s[1] == \"a\"", true},
        {"inlist(2, 1, 2)", true}, {many, true},             {many + "+x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        exp_literals_reset();
        tok_set_input(c.text.c_str());
        CompiledExpr obj;
        ASSERT_EQ(exp_compile(&obj, EXP_KIND_NUMERIC, false, false), 0) << take();
        EXPECT_EQ(exp_is_obs_invariant(&obj), c.invariant);
    }
    take();
}

}  // namespace
