// The Wald form of restrictions taken from sums held as pairs, against closed forms where the inverse of the sums is nearly singular.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "matrix/num_dd_wald.h"

namespace {

// A = [1 1; 1 1 + e]: A^-1 = [1 + e, -1; -1, 1] / e, held by doubles only
// to e / 2^-52 of its size. Closed forms, d = 1:
// R = (1, 0): 1 / (A^-1)_11 = e / (1 + e);
// R = (1, -1): 1 / (R A^-1 R') = e / (4 + e);
// R = I, d = (1, 1): d' A d = 4 + e.
TEST(NumDdWald, NearSingularSumsKeepTheirDigits) {
    const double e = std::ldexp(1.0, -40);
    const std::vector<double> hi = {1, 1, 1, 1 + e}, lo(4, 0.0);
    struct Case {
        std::vector<double> rows, d;
        double expected;
    };
    const Case cases[] = {
        {{1, 0}, {1}, e / (1 + e)},
        {{1, -1}, {1}, e / (4 + e)},
        {{1, 0, 0, 1}, {1, 1}, 4 + e},
    };
    // The sandwich A^-1 M A^-1 with the meat M = 4 A is 4 A^-1: a quarter
    // of each form.
    std::vector<double> meat(4);
    for (int i = 0; i < 4; ++i) meat[static_cast<size_t>(i)] = 4 * hi[static_cast<size_t>(i)];
    for (const Case& c : cases) {
        const int nq = static_cast<int>(c.d.size());
        double form = 0, sandwich = 0;
        ASSERT_TRUE(num_dd_wald_form(hi.data(), lo.data(), 2, c.rows.data(), nq, c.d.data(), &form));
        EXPECT_NEAR(form, c.expected, 1e-15 * c.expected) << "rows " << c.rows[0] << " " << c.rows[1];
        ASSERT_TRUE(num_dd_sandwich_wald_form(hi.data(), lo.data(), meat.data(), lo.data(), 2, c.rows.data(), nq,
                                              c.d.data(), &sandwich));
        EXPECT_NEAR(sandwich, c.expected / 4, 1e-15 * c.expected) << "rows " << c.rows[0] << " " << c.rows[1];
    }
}

// The low parts carry what the high parts cannot: A = [1 1; 1 1 + 2^-60]
// is singular in doubles. R = (1, 0): 1 / (A^-1)_11 = 2^-60 / (1 + 2^-60).
TEST(NumDdWald, LowPartsAreRead) {
    const double e = std::ldexp(1.0, -60);
    const std::vector<double> hi = {1, 1, 1, 1}, lo = {0, 0, 0, e};
    const std::vector<double> rows = {1, 0}, d = {3};
    double form = 0;
    ASSERT_TRUE(num_dd_wald_form(hi.data(), lo.data(), 2, rows.data(), 1, d.data(), &form));
    EXPECT_NEAR(form, 9 * e / (1 + e), 1e-15 * 9 * e);
}

}  // namespace
