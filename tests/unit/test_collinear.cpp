// Which columns a fit without a constant keeps, and the inverse of their
// cross-products about zero, from the sums about the means: checked against
// closed forms of small data.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/interp.h"
#include "engine/messages.h"
#include "matrix/num_collinear.h"
#include "test_support.h"

namespace {

using Columns = std::vector<std::vector<double>>;

struct Fit {
    int rc = 0;
    std::vector<double> inv;   // k x k
    std::vector<double> coef, cons;
    bool kept(int i) const { return inv[static_cast<size_t>(i) * coef.size() + i] != 0.0; }
};

class CollinearTest : public DataTest {
protected:
    // The sums about the means of the columns and y, handed over as a fit
    // without a constant hands them.
    Fit run(const Columns& x, const std::vector<double>& y) const {
        const int ms = g_interp.matsize;
        const size_t k = x.size(), n = y.size();
        std::vector<double> mean(k), a(static_cast<size_t>(ms) * ms, 0.0), cy(k);
        long double my = 0;
        for (double v : y) my += v;
        my /= n;
        // The means as a pass over doubles forms them: 0.1 three times has
        // a mean a unit in the last place off, and a spread of rounding.
        for (size_t j = 0; j < k; ++j) {
            double s = 0;
            for (double v : x[j]) s += v;
            mean[j] = s / static_cast<double>(n);
        }
        for (size_t i = 0; i < k; ++i) {
            long double sy = 0;
            for (size_t o = 0; o < n; ++o) sy += (x[i][o] - static_cast<long double>(mean[i])) * (y[o] - my);
            cy[i] = static_cast<double>(sy);
            for (size_t j = 0; j < k; ++j) {
                long double s = 0;
                for (size_t o = 0; o < n; ++o)
                    s += (x[i][o] - static_cast<long double>(mean[i])) * (x[j][o] - static_cast<long double>(mean[j]));
                a[i * ms + j] = static_cast<double>(s);
            }
        }
        Fit f;
        f.coef.assign(k, 0.0);
        f.cons.assign(k, 0.0);
        f.rc = num_collinear_sweep_raw(a.data(), 0, static_cast<int>(k) - 1, mean.data(), static_cast<double>(n),
                                       cy.data(), static_cast<double>(my), f.coef.data(), f.cons.data());
        f.inv.resize(k * k);
        for (size_t i = 0; i < k; ++i)
            for (size_t j = 0; j < k; ++j) f.inv[i * k + j] = a[i * ms + j];
        return f;
    }
};

struct Case {
    const char* what;
    Columns x;
    std::vector<double> y;
    std::vector<double> inv;    // the inverse of X'X about zero, closed form
    std::vector<double> coef;   // (X'X)^-1 X'y
    std::vector<double> cons;   // the constant as a combination of the columns
};

TEST_F(CollinearTest, KeepsColumnsOfOneValueAndShifts) {
    const std::vector<Case> cases = {
        // X'X = [[21, .7], [.7, .03]], det .14; X'y = (28, 1). lm(y ~ 0 + x + c)
        // gives 1 and 10: the line 1 + x, its intercept 10 c.
        {"a column of 0.1", {{1, 2, 4}, {.1, .1, .1}}, {2, 3, 5}, {3.0 / 14, -5, -5, 150}, {1, 10}, {0, 10}},
        // x and x + 5: X'X = [[70, 140], [140, 310]], det 2100; X'y = (51, 111).
        // lm(y ~ x) is 1.5 + 3/7 x, so b = (3/7 - .3, .3); 1 = (x + 5 - x) / 5.
        {"a shifted column",
         {{1, 2, 4, 7}, {6, 7, 9, 12}},
         {2, 3, 2, 5},
         {310.0 / 2100, -140.0 / 2100, -140.0 / 2100, 70.0 / 2100},
         {3.0 / 7 - .3, .3},
         {-.2, .2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Fit f = run(c.x, c.y);
        ASSERT_EQ(f.rc, 0);
        for (size_t i = 0; i < c.inv.size(); ++i) EXPECT_NEAR(f.inv[i], c.inv[i], 1e-12 * std::fabs(c.inv[i]) + 1e-14);
        for (size_t i = 0; i < c.coef.size(); ++i) EXPECT_NEAR(f.coef[i], c.coef[i], 1e-12 * std::fabs(c.coef[i]) + 1e-13);
        for (size_t i = 0; i < c.cons.size(); ++i) EXPECT_NEAR(f.cons[i], c.cons[i], 1e-12 * std::fabs(c.cons[i]) + 1e-14);
    }
}

TEST_F(CollinearTest, ColumnFarFromZeroAloneIsKept) {
    // x = 1e14 + i over 12 observations: lm(y ~ 0 + x) gives
    // sum(x y) / sum(x^2), with (X'X)^-1 = 1 / sum(x^2).
    Columns x(1);
    std::vector<double> y;
    long double sxx = 0, sxy = 0;
    for (int i = 1; i <= 12; ++i) {
        x[0].push_back(1e14 + i);
        y.push_back(3 + i % 4);
        sxx += static_cast<long double>(x[0].back()) * x[0].back();
        sxy += static_cast<long double>(x[0].back()) * y.back();
    }
    const Fit f = run(x, y);
    ASSERT_EQ(f.rc, 0);
    ASSERT_TRUE(f.kept(0));
    EXPECT_NEAR(f.inv[0], static_cast<double>(1 / sxx), 1e-12 / static_cast<double>(sxx));
    EXPECT_NEAR(f.coef[0], static_cast<double>(sxy / sxx), 1e-12 * static_cast<double>(sxy / sxx));
}

TEST_F(CollinearTest, ProportionalColumnsKeepOneAndOverflowIsRefused) {
    // x and 2x: one goes; the other's inverse is 1 over its sum of squares.
    const Fit f = run({{1, 2, 4, 7}, {2, 4, 8, 14}}, {2, 3, 2, 5});
    ASSERT_EQ(f.rc, 0);
    ASSERT_NE(f.kept(0), f.kept(1));
    const int k = f.kept(0) ? 0 : 1;
    EXPECT_NEAR(f.inv[static_cast<size_t>(k) * 3], 1.0 / (k == 0 ? 70 : 280), 1e-15);
    EXPECT_EQ(f.cons[0], 0.0);
    EXPECT_EQ(f.cons[1], 0.0);
    // A column of 1e160: its sum of squares about zero is beyond the doubles.
    EXPECT_EQ(run({{1e160, 1e160, 1e160}}, {1, 2, 3}).rc, ERR_OVERFLOW);
}

}  // namespace
