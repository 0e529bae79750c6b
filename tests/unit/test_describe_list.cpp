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
#include "engine/memory.h"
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

// infile, infile with a dictionary and input with automatic build each value
// label they add texts to once, however many texts they add: two variables
// sharing one label and a third with its own, 1,500 distinct texts each over
// 3,000 observations. Every code a variable gets is its text's in the set,
// new codes going in the order the texts are met.
TEST_F(DataViews, ReadersWithAutomaticBuildEachLabelOnce) {
    make_dir();
    const int n = 3000, distinct = 1500;
    std::string lines;
    const auto line_of = [&](int i) {
        return "t" + std::to_string(i * 7 % distinct) + " t" + std::to_string((i * 11 + 3) % distinct) + " u" +
               std::to_string(i * 13 % distinct);
    };
    for (int i = 1; i <= n; ++i) lines += line_of(i) + "\n";
    write_file(path("texts.raw"), lines);
    write_file(path("texts.dct"), "dictionary using \"" + path("texts.raw") +
                                      "\" {\n long a:lab\n long b:lab\n long c:oth\n}\n");
    static int freed;
    mem_obj_on_release(OBJ_VALUE_LABEL, [](HeapObject*) { ++freed; });
    const std::string readers[] = {"infile", "dictionary", "input"};
    for (const std::string& reader : readers) {
        dat_clear(1);
        mem_obj_drop_type(OBJ_VALUE_LABEL);
        freed = 0;
        int rc = 0;
        if (reader == "infile")
            rc = run(cmd_infile, "long a:lab long b:lab long c:oth using \"" + path("texts.raw") + "\", automatic");
        else if (reader == "dictionary")
            rc = run(cmd_infile, "using \"" + path("texts.dct") + "\", automatic");
        else
            rc = run_input("long a:lab long b:lab long c:oth, automatic", (lines + "end\n").c_str());
        ASSERT_EQ(rc, 0) << reader;
        take();
        EXPECT_LE(freed, 2) << reader;
        ASSERT_EQ(g_ds.nobs, n) << reader;
        EXPECT_EQ(lab_count(lab_find_set("lab")), distinct) << reader;
        EXPECT_EQ(lab_count(lab_find_set("oth")), distinct) << reader;
        EXPECT_EQ(dat_get_num(1, 1), 1) << reader;   // t7
        EXPECT_EQ(dat_get_num(2, 1), 2) << reader;   // t14
        EXPECT_EQ(dat_get_num(1, 2), 2) << reader;   // t14 again
        EXPECT_EQ(dat_get_num(2, 2), 3) << reader;   // t25
        int wrong = 0;
        for (int i = 1; i <= n; ++i) {
            const std::string want = line_of(i);
            std::string got;
            for (int v = 1; v <= 3; ++v) {
                char text[81];
                if (!lab_value_text(lab_find_set(var_value_label(v)), text, dat_get_num(v, i), sizeof text)) break;
                got += (v > 1 ? " " : "") + std::string(text);
            }
            wrong += got != want;
        }
        EXPECT_EQ(wrong, 0) << reader;
    }
    mem_obj_on_release(OBJ_VALUE_LABEL, nullptr);
}

// When the heap fills while infile adds texts, a text that does not fit is
// read as no number (the allocator's message, then the note, a missing
// value) and reading goes on: every code stored has its text in the set.
TEST_F(DataViews, InfileWithAutomaticKeepsEveryCodeLabelledWhenTheHeapFills) {
    make_dir();
    const int n = 3000, distinct = 1500;
    const auto text_of = [&](int i) { return "t" + std::to_string(i * 7 % distinct) + std::string(300, 'x'); };
    std::string lines;
    for (int i = 1; i <= n; ++i) lines += text_of(i).substr(0, 80) + "\n";
    write_file(path("long.raw"), lines);
    // The smallest data area: the texts take more than it holds.
    struct SmallArea {
        SmallArea() { EXPECT_EQ(mem_set_size(MEM_MIN_SIZE), 0); }
        ~SmallArea() {
            dat_clear(1);
            EXPECT_EQ(mem_set_size(MEM_DEFAULT_SIZE), 0);
        }
    } small;
    const int rc = run(cmd_infile, "long a:lab using \"" + path("long.raw") + "\", automatic");
    const std::string out = take();
    ASSERT_EQ(rc, 0) << out.substr(out.size() > 600 ? out.size() - 600 : 0);
    EXPECT_TRUE(contains(out, "insufficient memory for value label lab\n"));
    EXPECT_TRUE(contains(out, "cannot be read as a number for a["));
    ASSERT_EQ(g_ds.nobs, n);
    HeapObject* set = lab_find_set("lab");
    ASSERT_GT(lab_count(set), 0);
    ASSERT_LT(lab_count(set), distinct);
    int labelled = 0, wrong = 0;
    for (int i = 1; i <= n; ++i) {
        const double x = dat_get_num(1, i);
        if (x == MISSING) continue;
        char text[81];
        wrong += !lab_value_text(set, text, x, sizeof text) || text != text_of(i).substr(0, 80);
        ++labelled;
    }
    EXPECT_GT(labelled, 0);
    EXPECT_EQ(wrong, 0);
}
