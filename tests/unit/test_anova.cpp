// Analysis of variance: sequential sums of squares against R, and the saved model's terms, levels and estimable functions.
#include <cstring>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/results.h"
#include "estimation/est_anova_record.h"
#include "estimation/est_regress.h"
#include "matrix/mat_store.h"
#include "stats/anova.h"
#include "test_support.h"

namespace {

class AnovaTest : public DataTest {
protected:
    void TearDown() override {
        res_clear_e();
        DataTest::TearDown();
    }
    // Variables of equal length, one observation per element.
    void data(const std::map<std::string, std::vector<double>>& cols) {
        const size_t n = cols.begin()->second.size();
        ASSERT_EQ(run("set obs " + std::to_string(n)), 0);
        for (const auto& [name, values] : cols) {
            ASSERT_EQ(run("gen double " + name + " = 0"), 0);
            for (size_t i = 0; i < n; ++i) dat_put_num(var_find_exact(name.c_str()), static_cast<int>(i) + 1, values[i]);
        }
    }
    std::unique_ptr<AnovaContext> model() {
        auto ctx = std::make_unique<AnovaContext>();
        EXPECT_TRUE(est_anova_load(ctx.get()));
        return ctx;
    }
    // The sequential sums of squares of the terms in list order: the
    // after-term sums of consecutive terms differ by the term's own.
    std::vector<double> sequential() {
        auto ctx = model();
        RegressResults r;
        EXPECT_TRUE(est_regress_read(&r));
        std::vector<double> out;
        double prev = r.mss;
        for (int p = est_anova_term_next(ctx.get(), -1); p >= 0; p = est_anova_term_next(ctx.get(), p)) {
            double after = 0;
            int df = 0;
            EXPECT_EQ(est_anova_after_ss(ctx.get(), p, &after, &df), 0);
            out.push_back(prev - after);
            prev = after;
        }
        return out;
    }
};

TEST_F(AnovaTest, SequentialSumsOfSquaresAgreeWithR) {
    struct Case {
        const char* line;
        std::vector<double> want;
    };
    // d <- data.frame(y=c(3,5,4,8,7,9,6,2,1,4,3,5), a=factor(c(1,1,1,1,2,2,2,3,3,3,3,3)),
    //                 b=factor(c(1,1,2,2,1,1,2,1,1,2,2,2)), x=c(1.5,2,3.2,4,2.2,3.1,5,1,2.5,3.3,4.8,2))
    // anova(lm(y ~ a*b, d)); anova(lm(y ~ b*a, d)); anova(lm(y ~ a + x, d))
    const Case cases[] = {
        {"anova y a b a*b", {35.5833333333, 4.68992248062, 9.47674418605}},
        {"anova y b a a*b", {0.75, 39.523255814, 9.47674418605}},
        {"anova y a x, continuous(x)", {35.5833333333, 1.46724073252}},
    };
    data({{"y", {3, 5, 4, 8, 7, 9, 6, 2, 1, 4, 3, 5}},
          {"a", {1, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3, 3}},
          {"b", {1, 1, 2, 2, 1, 1, 2, 1, 1, 2, 2, 2}},
          {"x", {1.5, 2, 3.2, 4, 2.2, 3.1, 5, 1, 2.5, 3.3, 4.8, 2}}});
    for (const Case& c : cases) {
        ASSERT_EQ(run(std::string("quietly ") + c.line), 0) << c.line;
        const std::vector<double> got = sequential();
        ASSERT_EQ(got.size(), c.want.size()) << c.line;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-8) << c.line << " term " << i;
    }
}

TEST_F(AnovaTest, TermNumbersFollowTheExchangeSortOfVariableCounts) {
    data({{"y", {1, 2, 3, 4, 5, 6, 7, 9}}, {"a", {1, 1, 2, 2, 1, 1, 2, 2}}, {"b", {1, 2, 1, 2, 1, 2, 1, 2}},
          {"c", {1, 1, 1, 1, 2, 2, 2, 2}}, {"d", {1, 2, 2, 1, 1, 2, 2, 1}}, {"e", {2, 1, 1, 2, 2, 1, 2, 1}}});
    struct Case {
        const char* line;
        std::vector<int> numbers;   // in list order
    };
    const Case cases[] = {
        {"anova y a*b b a", {2, 0, 1}},
        {"anova y a*b c*d e", {2, 1, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(std::string("quietly ") + c.line), 0) << c.line;
        auto ctx = model();
        std::vector<int> got;
        for (int p = est_anova_term_next(ctx.get(), -1); p >= 0; p = est_anova_term_next(ctx.get(), p))
            got.push_back(AnovaTermRef{ctx.get(), p}.number());
        EXPECT_EQ(got, c.numbers) << c.line;
        // Columns run term by term in term-number order.
        int column = 2;
        for (int k = 0; k < ctx->nterms; ++k) {
            const AnovaTermRef t{ctx.get(), est_anova_term_by_number(ctx.get(), k)};
            for (int cell = 0; cell < t.ncells(); ++cell) EXPECT_EQ(t.cell_column(cell), column++) << c.line;
        }
    }
}

TEST_F(AnovaTest, LevelNumbersAreTheValuesOnlyForIntegersOneTo99) {
    struct Case {
        std::vector<double> values;
        std::vector<int> levels;
    };
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}},
        {{2, 4, 6}, {2, 4, 6}},
        {{0, 5, 10}, {1, 2, 3}},
        {{0.5, 1, 2}, {1, 2, 3}},
        {{100, 200, 300}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        fresh_data();
        std::vector<double> a, y;
        for (int rep = 0; rep < 2; ++rep)
            for (size_t i = 0; i < c.values.size(); ++i) {
                a.push_back(c.values[c.values.size() - 1 - i]);   // written in descending order
                y.push_back(static_cast<double>(i * 3 + rep));
            }
        data({{"y", y}, {"a", a}});
        ASSERT_EQ(run("quietly anova y a"), 0);
        auto ctx = model();
        const AnovaTermRef t{ctx.get(), 0};
        ASSERT_EQ(t.ncells(), 3);
        EXPECT_EQ(t.length(), 13 + 3 + 3 * 8);
        for (int cell = 0; cell < 3; ++cell) {
            EXPECT_EQ(t.cell_level(cell, 0), c.levels[cell]);
            EXPECT_EQ(t.cell_column(cell), cell + 2);
        }
        MatHandle b;
        mat_find("_b", &b);
        EXPECT_EQ(b.cols, 4);
    }
}

TEST_F(AnovaTest, DroppedColumnsHaveZeroRowsInTheVarianceAndEstimableFunctions) {
    data({{"y", {1, 3, 2, 6, 5, 9}}, {"a", {1, 1, 2, 2, 3, 3}}, {"x", {1, 2, 3, 4, 5, 6}}, {"z", {1, 2, 3, 4, 5, 6}}});
    // With the constant first the last level of a is dropped; without it none.
    ASSERT_EQ(run("quietly anova y a"), 0);
    MatHandle v, l;
    mat_find("VCE", &v);
    mat_find("L", &l);
    ASSERT_EQ(v.rows, 4);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(mat_get_elem(&v, 3, j), 0);
        EXPECT_EQ(mat_get_elem(&l, 3, j), 0);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(mat_get_elem(&l, i, i), 1);
    // The dropped column's column of L writes it in the kept ones:
    // a[3] = _cons - a[1] - a[2].
    EXPECT_EQ(mat_get_elem(&l, 0, 3), 1);
    EXPECT_EQ(mat_get_elem(&l, 1, 3), -1);
    EXPECT_EQ(mat_get_elem(&l, 2, 3), -1);
    ASSERT_EQ(run("quietly anova y a, noconstant"), 0);
    mat_find("L", &l);
    ASSERT_EQ(l.rows, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(mat_get_elem(&l, i, i), 1);
    // Two copies of one continuous variable: the later column goes.
    ASSERT_EQ(run("quietly anova y x z, continuous(x z)"), 0);
    mat_find("VCE", &v);
    EXPECT_NE(mat_get_elem(&v, 1, 1), 0);
    EXPECT_EQ(mat_get_elem(&v, 2, 2), 0);
}

TEST_F(AnovaTest, ValuesThatDifferBeyondSinglePrecisionAreRefused) {
    // 1 and 1 + 1e-9 are one float: one cell would silently merge them.
    data({{"y", {1, 2, 3, 4}}, {"a", {1, 1 + 1e-9, 2, 2}}});
    EXPECT_EQ(run("anova y a"), 146);
    EXPECT_NE(take().find("a has values that differ only beyond single precision"), std::string::npos);
}

TEST_F(AnovaTest, ErrorLinksOfSlashedTerms) {
    data({{"y", {1, 2, 3, 4, 5, 6, 7, 9}}, {"a", {1, 1, 2, 2, 1, 1, 2, 2}}, {"b", {1, 2, 1, 2, 1, 2, 1, 2}},
          {"c", {1, 1, 1, 1, 2, 2, 2, 2}}, {"d", {1, 2, 2, 1, 1, 2, 2, 1}}});
    struct Case {
        const char* line;
        std::vector<int> links;
    };
    const Case cases[] = {
        {"anova y a / b|a /", {1, -1}},
        {"anova y a / b|a / c|b|a", {1, 2, -2}},
        {"anova y a / b|a c / d|c", {1, -2, 3, -2}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run(std::string("quietly ") + c.line), 0) << c.line;
        auto ctx = model();
        std::vector<int> got;
        for (int p = est_anova_term_next(ctx.get(), -1); p >= 0; p = est_anova_term_next(ctx.get(), p))
            got.push_back(AnovaTermRef{ctx.get(), p}.error_link());
        EXPECT_EQ(got, c.links) << c.line;
    }
}

// The degrees of freedom never run into the sum of squares before them:
// the row keeps its columns ("%11.2g" and "%6ld" after the label cell) for
// counts of up to five digits and puts a blank between the two for longer
// counts, up to the largest a count holds.
TEST_F(AnovaTest, TableRowsKeepTheSumOfSquaresAndDegreesOfFreedomApart) {
    const std::string cell = "                Residual | ";
    struct Case {
        double ss;
        int df;
    };
    const Case cases[] = {{12.5, 3}, {4.1664e16, 99999}, {4.1664e16, 499951}, {-4.1664e16, 499951},
                          {4.1664e16, 2147483646}};
    for (const Case& c : cases) {
        take();
        est_anova_table_row({"Residual"}, c.ss, MISSING, c.df, c.df);
        const std::string row = take();
        ASSERT_EQ(row.substr(0, cell.size()), cell) << row;
        std::istringstream fields(row.substr(cell.size()));
        std::string ss, df;
        fields >> ss >> df;
        EXPECT_EQ(df, std::to_string(c.df)) << row;
        const size_t df_end = row.find(df, cell.size()) + df.size();
        const size_t columns_end = cell.size() + 11 + 6;
        EXPECT_EQ(df_end, df.size() < 6 ? columns_end : columns_end + 1 + df.size() - 6) << row;
    }
}

}  // namespace
