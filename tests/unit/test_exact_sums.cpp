// Which regressors' product sums the preparation's running totals hold exactly: whole numbers whose squares' totals stay below 2^52.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "estimation/est_moments.h"

namespace {

// Variables column by column over n observations: the dependent variable,
// a dummy, a count, a value with a half, a whole number near 1e8 (its
// squares' total passes 2^52 over 10 observations) and a whole number whose
// non-whole value comes in the second block.
constexpr int kRows = 6;   // observations per block
constexpr int kN = 10;
constexpr int kVars = 6;

std::vector<double> columns() {
    std::vector<double> x(static_cast<size_t>(kVars) * kN);
    for (int t = 0; t < kN; ++t) {
        x[0 * kN + t] = 0.25 * t;
        x[1 * kN + t] = t % 2;
        x[2 * kN + t] = 100 * t - 400;
        x[3 * kN + t] = t == 3 ? 2.5 : t;
        x[4 * kN + t] = 1e8 + t;
        x[5 * kN + t] = t == 8 ? 7.125 : t;
    }
    return x;
}

std::string exact_flags(const std::vector<double>& w, bool unit) {
    const std::vector<double> x = columns();
    MatPlainRows rows(kVars, kRows);
    rows.unit_weights = unit;
    // Blocks of kRows observations, as the passes hand them over.
    std::vector<double> block(static_cast<size_t>(kVars) * kRows);
    for (int start = 0; start < kN; start += kRows) {
        const int n = std::min(kRows, kN - start);
        for (int i = 0; i < kVars; ++i)
            for (int t = 0; t < n; ++t) block[static_cast<size_t>(i) * kRows + t] = x[static_cast<size_t>(i) * kN + start + t];
        rows.add_block(block.data(), kRows, w.data() + start, n);
    }
    std::string s;
    for (int i = 0; i < kVars; ++i) s += rows.exact(i) ? '1' : '0';
    return s;
}

TEST(PlainRowsExact, WholeColumnsOfModestSize) {
    struct Case {
        const char* what;
        double weight;
        bool unit;
        const char* exact;
    };
    for (const Case& c : {Case{"no weights", 1.0, true, "011000"}, Case{"frequency weights 3", 3.0, false, "011000"},
                          Case{"weights of a half", 0.5, false, "000000"}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(exact_flags(std::vector<double>(kN, c.weight), c.unit), c.exact);
    }
}

}  // namespace
