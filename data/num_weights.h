// Weights of any size: sums of weights as counts, and weights in units of one of them.
#pragma once

#include <cmath>

// The count that a sum of weights stands for. Weights that add up to a
// whole number (0.001 five thousand times) seldom sum to it exactly: a sum
// within a relative 1e-9 of a whole number, more than the additions of any
// sample lose and less than any real fraction of a count, is that number.
// Any other sum is returned as it is, for the caller's own rule.
inline double num_weight_count(double sum) {
    const double r = std::nearbyint(sum);
    return std::fabs(sum - r) <= 1e-9 * std::fabs(sum) ? r : sum;
}

// Weights in units of the first nonzero one a pass meets. Sums of products
// of weights (squared weighted scores, weighted squared deviations) then
// stay within double range whatever the weights' size, and equal weights
// are exactly 1, so they give the unweighted sums. scale() is the unit the
// sums are in.
class NumWeightUnit {
public:
    double operator()(double w) {
        if (unit_ == 0 && w != 0 && std::isfinite(w)) unit_ = std::fabs(w);
        return unit_ != 0 ? w / unit_ : w;
    }
    double scale() const { return unit_ != 0 ? unit_ : 1.0; }

private:
    double unit_ = 0;
};
