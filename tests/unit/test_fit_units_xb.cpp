// The linear prediction in a fit's own terms: w~'b~ with w~_p = w_p less
// its shift times the combination that absorbs it, against the closed form.
#include <gtest/gtest.h>

#include <vector>

#include "estimation/est_fit_units.h"

namespace {

double plan_xb(const FitUnits& u, const std::vector<double>& posted, const std::vector<double>& w) {
    FitXbPlan plan;
    const int n = static_cast<int>(w.size());
    est_fit_units_xb_plan(u, posted.data(), n, &plan);
    return est_fit_units_xb(plan, w.data(), n);
}

FitUnits units(std::vector<double> shift, std::vector<int> intercept, std::vector<double> b) {
    FitUnits u;
    u.k = static_cast<int>(b.size());
    u.shift = std::move(shift);
    u.intercept = std::move(intercept);
    u.b = std::move(b);
    return u;
}

// x1 = 1e10 + 0.375 about its shift, absorbed by the constant (last): the
// prediction is 0.375*0.75 + 2*(-0.5) + 0.25 = -0.46875 exactly, where the
// posted intercept 0.25 - 7.5e9 leaves it to rounding of 1e10's size.
TEST(FitUnitsXb, ShiftAbsorbedByTheConstantKeepsEveryDigit) {
    const FitUnits u = units({1e10, 0, 0}, {2, -1, -1}, {0.75, -0.5, 0.25});
    EXPECT_EQ(plan_xb(u, {0, 0, 0}, {1e10 + 0.375, 2, 1}), -0.46875);
}

// Without a constant, dummies d1 and d2 make it up (absorb 0, 0, 1, 1): in
// a cell the shift is taken off (0.375*0.5 + 2*0.25 + 1*(-1) = -0.3125);
// outside every cell (both dummies 0) nothing is, and the prediction is
// (1e10 + 0.375)*0.5 + 2*0.25 = 5000000000.6875.
TEST(FitUnitsXb, ConstantMadeUpByDummies) {
    FitUnits u = units({1e10, 0, 0, 0}, {2, -1, -1, -1}, {0.5, 0.25, 2, -1});
    u.absorb = {0, 0, 1, 1};
    EXPECT_EQ(plan_xb(u, {0, 0, 0, 0}, {1e10 + 0.375, 2, 0, 1}), -0.3125);
    EXPECT_EQ(plan_xb(u, {0, 0, 0, 0}, {1e10 + 0.375, 2, 1, 0}), 0.375 * 0.5 + 0.5 + 2);
    EXPECT_EQ(plan_xb(u, {0, 0, 0, 0}, {1e10 + 0.375, 2, 0, 0}), 5000000000.6875);
}

// The combination held as a pair: d2's share 1 + 2^-52 with the low part
// -2^-52 is 1, and in d2's cell the shift of 1e10 is taken off whole
// (-0.3125 exactly, not 1e10 times that unit, 2.2e-6, away), in the
// prediction and in the weights of the terms. Without the low part the
// share is what it says: the cell then reads 1e10 * 2^-52 of x1's
// coefficient more. Outside every cell the prediction is as before.
TEST(FitUnitsXb, CombinationHeldAsAPair) {
    FitUnits u = units({1e10, 0, 0, 0}, {2, -1, -1, -1}, {0.5, 0.25, 2, -1});
    u.absorb = {0, 0, 1, 1 + 0x1p-52};
    u.absorb_low = {0, 0, 0, -0x1p-52};
    const std::vector<double> w = {1e10 + 0.375, 2, 0, 1};
    EXPECT_EQ(plan_xb(u, {0, 0, 0, 0}, w), -0.3125);
    EXPECT_EQ(plan_xb(u, {0, 0, 0, 0}, {1e10 + 0.375, 2, 0, 0}), 5000000000.6875);
    std::vector<double> out(4);
    est_fit_units_weights(u, w.data(), 4, out.data());
    EXPECT_EQ(out[0], 0.375);
    u.absorb_low.clear();
    EXPECT_DOUBLE_EQ(plan_xb(u, {0, 0, 0, 0}, w), -0.3125 - 1e10 * 0x1p-52 * 0.5);
    est_fit_units_weights(u, w.data(), 4, out.data());
    EXPECT_DOUBLE_EQ(out[0], 0.375 - 1e10 * 0x1p-52);
}

// A shift absorbed by a run of two intercepts (n_intercepts 2), and a
// second column with a further intercept of its own (terms: column 3,
// intercept 2, coefficient 4): w~_0 = w_0 - 100 (w_1 + w_2),
// w~_3 = w_3 - 4 w_2.
TEST(FitUnitsXb, RunsOfInterceptsAndFurtherTerms) {
    FitUnits u = units({100, 0, 0, 0}, {1, -1, -1, -1}, {2, 3, 5, 7});
    u.n_intercepts = {2, 1, 1, 1};
    const std::vector<double> w = {100.5, 0.25, 0.75, 9};
    EXPECT_EQ(plan_xb(u, {0, 0, 0, 0}, w), 0.5 * 2 + 0.25 * 3 + 0.75 * 5 + 9 * 7);
    u.terms.push_back({3, 2, 4.0});
    EXPECT_EQ(plan_xb(u, {0, 0, 0, 0}, w), 0.5 * 2 + 0.25 * 3 + 0.75 * 5 + (9 - 3) * 7);
}

// Two equations without a constant (a multinomial fit), dummies d1 and d2
// making it up in each: each equation's shift s (1e10 + 0.1) is kept at its
// first dummy with the other dummy's share of it as a term (coefficient s),
// so the combination the shift comes off is s at the fit's rows, not 1. In
// the second equation (coefficients 4..7, x1's 0.1) the prediction is
// (x1 - s)*0.1 + 2*0.25 plus the cell's coefficient, x1 - s exact, and
// outside both cells x1*0.1 + 0.5; taking the combination's excess over 1
// left rounding of s*0.1's size (1e-6).
TEST(FitUnitsXb, ShiftHeldInTheCombinationOfEachEquation) {
    const double s = 1e10 + 0.1, x1 = s + 0.375;
    FitUnits u = units({s, 0, 0, 0, s, 0, 0, 0}, {2, -1, -1, -1, 6, -1, -1, -1}, {0.75, 1, 1, 1, 0.1, 0.25, 2, -1});
    u.terms = {{0, 3, s}, {4, 7, s}};
    const std::vector<double> posted(4, 0.0);
    const auto xb = [&](std::vector<double> w) {
        FitXbPlan plan;
        est_fit_units_xb_plan(u, posted.data(), 4, &plan, 4);
        return est_fit_units_xb(plan, w.data(), 4);
    };
    const double inside = (x1 - s) * 0.1 + 0.5;
    EXPECT_NEAR(xb({x1, 2, 1, 0}), inside + 2, 1e-15);
    EXPECT_NEAR(xb({x1, 2, 0, 1}), inside - 1, 1e-15);
    EXPECT_NEAR(xb({x1, 2, 0, 0}), x1 * 0.1 + 0.5, 1e-6);
}

// A fit that keeps no terms of its own predicts with its posted
// coefficients as they stand.
TEST(FitUnitsXb, PostedCoefficientsWithoutTerms) {
    EXPECT_EQ(plan_xb(FitUnits{}, {0.5, -2, 0.25}, {3, 1.5, 1}), 1.5 - 3 + 0.25);
}

}  // namespace
