// Outcomes of multi-outcome results and coefficient references by variable name.
#include <cstring>
#include <string>

#include "data/missing.h"
#include "data/variables.h"
#include "engine/results.h"
#include "estimation/est_results.h"
#include "matrix/mat_store.h"
#include "test_support.h"

namespace {

// Multinomial-style results: outcomes 1, 2.5 and 3 (the last the base),
// rows of "_b" for the first two, variables x and _cons.
class OutcomeTest : public DataTest {
protected:
    // Stores the results by hand, as an estimator would leave them, so the tests need no fit. The
    // type is set first because the matrices are stored under the current one.
    void SetUp() override {
        DataTest::SetUp();
        mat_current_type = OBJ_EST;
        // Row-major, one row per non-base outcome: outcome 1 has x = 1 and _cons = 2, outcome 2.5
        // has x = 3 and _cons = 4.
        const double b[] = {1, 2, 3, 4};
        ASSERT_TRUE(mat_store_strided("_b", MAT_FULL, b, 2, 0, 1, 0, 1));
        // Diagonal in the order of _b read by rows, so the standard errors are 2, 1, 3 and 4;
        // [2.5]_se[_cons] is sqrt(16) = 4.
        const double v[] = {4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 9, 0, 0, 0, 0, 16};
        ASSERT_TRUE(mat_store_strided("VCE", MAT_FULL, v, 4, 0, 3, 0, 3));
        const double bv[] = {1, 2.5, 3};
        ASSERT_TRUE(mat_store_strided("_bv", MAT_FULL, bv, 3, 0, 0, 0, 2));
        // Names sit in 9-byte slots, 8 characters and a terminator: x with its eight zeros fills
        // the first, and _cons starts at byte 9.
        char names[18] = "x\0\0\0\0\0\0\0\0_cons";
        ASSERT_TRUE(mem_obj_create("varname", OBJ_EST, 2, names, 18));
        g_est_kind = EST_MLOGIT;
    }
    void TearDown() override {
        res_clear_e();
        DataTest::TearDown();
    }
    // Replaces the outcome labels. The zeroed buffer keeps the ninth byte of each slot 0, since
    // strncpy adds no terminator to a text of 8 or more characters.
    void labels(const char* first, const char* second, const char* third) {
        char bn[27] = {};
        std::strncpy(bn, first, 8);
        std::strncpy(bn + 9, second, 8);
        std::strncpy(bn + 18, third, 8);
        mem_obj_free_named("_bn", OBJ_EST);
        ASSERT_TRUE(mem_obj_create("_bn", OBJ_EST, 3, bn, 27));
    }
    MatTypeGuard type_;  // the matrix type before the test, put back after it
};

TEST_F(OutcomeTest, NamesAndIndexes) {
    EXPECT_EQ(est_outcome_name(0), "1");
    EXPECT_EQ(est_outcome_name(1), "2.5");
    // The # form counts from 1 over the rows of _b, the returned index from 0. The base has no
    // row, so #3 fails although the value 3 finds it.
    EXPECT_EQ(est_outcome_index("#1"), 0);
    EXPECT_EQ(est_outcome_index("#2"), 1);
    EXPECT_EQ(est_outcome_index("#3"), -1);
    EXPECT_EQ(est_outcome_index("#0"), -1);
    EXPECT_EQ(est_outcome_index("2.5"), 1);
    EXPECT_EQ(est_outcome_index("3"), EST_BASE_OUTCOME);
    EXPECT_EQ(est_outcome_index("7"), -1);
    // An empty label falls back to the outcome's value.
    labels("low", "", "high");
    EXPECT_EQ(est_outcome_name(0), "low");
    EXPECT_EQ(est_outcome_name(1), "2.5");
    EXPECT_EQ(est_outcome_index("low"), 0);
    EXPECT_EQ(est_outcome_index("\"low\""), 0);
    EXPECT_EQ(est_outcome_index("high"), EST_BASE_OUTCOME);
    // An unclosed quote matches nothing, while a name too long for a label slot has its own code,
    // -2.
    EXPECT_EQ(est_outcome_label_index("\"low"), -1);
    EXPECT_EQ(est_outcome_label_index("toolonglabel"), -2);
}

TEST_F(OutcomeTest, MissingOutcomeValueIsNumbered) {
    mat_current_type = OBJ_EST;
    const double bv[] = {1, MISSING, 3};
    ASSERT_TRUE(mat_store_strided("_bv", MAT_FULL, bv, 3, 0, 0, 0, 2));
    EXPECT_EQ(est_outcome_name(1), "#2");
}

TEST_F(OutcomeTest, ReferencesByVariable) {
    const struct {
        const char* expr;
        const char* shown;
    } cases[] = {
        {"_b[x]", "1"},          {"[#2]_b[x]", "3"},  {"[2.5]_se[_cons]", "4"},
        {"[#1]_se[x]", "2"},     {"[3]_b[x]", "0"},   {"[3]_se[x]", "0"},
        {"_coef[_c]", "2"},
    };
    // Without an equation the first outcome is meant, and the base outcome gives 0 for coefficient
    // and standard error alike.
    for (const auto& c : cases) {
        EXPECT_EQ(run(std::string("display ") + c.expr), 0) << c.expr;
        EXPECT_EQ(take(), std::string(c.shown) + "\n") << c.expr;
    }
    EXPECT_EQ(run("display _b[y]"), 111);
    EXPECT_EQ(take(), "y not found\nr(111);\n");
    EXPECT_EQ(run("display [#5]_b[x]"), 303);
    EXPECT_EQ(run("display _b[x*_cons]"), 111);
}

TEST_F(OutcomeTest, NoResults) {
    res_clear_e();
    EXPECT_EQ(run("display _b[x]"), 111);
    // The message says _coef whichever of _b or _se was typed, and repeats the bracketed text
    // whole, nested brackets included.
    EXPECT_EQ(take(), "_coef[x] not found\nr(111);\n");
    EXPECT_EQ(run("display _se[a[2]*b]"), 111);
    EXPECT_EQ(take(), "_coef[a[2]*b] not found\nr(111);\n");
    EXPECT_EQ(run("display _b[a[x]]"), 198);
}

}  // namespace

namespace {

TEST_F(OutcomeTest, NamesFromValueLabels) {
    ASSERT_EQ(run("set obs 3"), 0);
    ASSERT_EQ(run("gen y = _n"), 0);
    ASSERT_EQ(run("label define yl 1 \"first one\" 3 \"third\""), 0);
    ASSERT_EQ(run("label values y yl"), 0);
    // The labels are looked up by the values in _bv, not by those of y, so 2.5 finds none.
    ASSERT_EQ(est_outcome_names_build(var_find_exact("y")), 0);
    // Labels are cut to 8 characters; the unlabelled 2.5 keeps its value.
    EXPECT_EQ(est_outcome_name(0), "first on");
    EXPECT_EQ(est_outcome_name(1), "2.5");
    EXPECT_EQ(est_outcome_index("third"), EST_BASE_OUTCOME);
}

}  // namespace
