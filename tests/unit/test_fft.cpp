// Tests of the discrete Fourier transform against values recorded from R.
#include <gtest/gtest.h>

#include <vector>

#include "stats/fft.h"

// Reference values from R 4.x: fft(x) and fft(x, inverse=TRUE), printed
// with sprintf("%.15g", c(Re(X), Im(X))).

namespace {

// Checks fft_dft against recorded numbers. The tests hand a series, a sign and the expected values
// to this helper, which runs the transform and compares the first K frequencies. A null y stands
// for a series without imaginary part. Sign -1 matches fft(x) and sign 1 the inverse, which is not
// divided by the length. The expected vectors need at least K values, since they are indexed
// without a check.
void expect_transform(const std::vector<double>& x, const std::vector<double>* y, int sign,
                      const std::vector<double>& want_re, const std::vector<double>& want_im, int K) {
    const int T = static_cast<int>(x.size());
    std::vector<double> re(static_cast<size_t>(K)), im(static_cast<size_t>(K));
    // A failed ASSERT leaves only this helper, so the unfilled results are not compared but the
    // calling test goes on.
    ASSERT_EQ(fft_dft(x.data(), y ? y->data() : nullptr, T, K, sign, re.data(), im.data()), 0);
    for (int k = 0; k < K; ++k) {
        EXPECT_NEAR(re[k], want_re[k], 1e-12) << "Re X(" << k << "), T = " << T;
        EXPECT_NEAR(im[k], want_im[k], 1e-12) << "Im X(" << k << "), T = " << T;
    }
}

const std::vector<double> k_x7 = {1.5, -2, 3, 0.25, 4, -1, 2};
// X(0) is the plain sum of k_x7, 7.75. The series is real, so X(7-k) is the conjugate of X(k).
const std::vector<double> k_x7_re = {7.75, -2.77415955649791, 2.34789392209478, 1.80126563440313,
                                     1.80126563440313, 2.34789392209478, -2.77415955649791};
const std::vector<double> k_x7_im = {0, 0.854678302835668, 2.70337854594242, 8.51884055702419,
                                     -8.51884055702419, -2.70337854594242, -0.854678302835668};

}  // namespace

TEST(Fft, RealSeriesOfPrimeAndCompositeLength) {
    expect_transform(k_x7, nullptr, -1, k_x7_re, k_x7_im, 7);
    // For a real series the other sign gives the conjugate: the real parts stay and the imaginary
    // parts change sign.
    std::vector<double> neg(k_x7_im);
    for (double& v : neg) v = -v;
    expect_transform(k_x7, nullptr, 1, k_x7_re, neg, 7);   // fft(x, inverse=TRUE)
    expect_transform({3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8}, nullptr, -1,
                     {52, -4.69615242270663, 3.5, 2, -12.5, 5.69615242270663, -4, 5.69615242270663, -12.5,
                      2, 3.5, -4.69615242270663},
                     {0, 4.86602540378444, 9.52627944162883, 2, 7.79422863405995, 3.13397459621556, 0,
                      -3.13397459621556, -7.79422863405995, -2, -9.52627944162882, -4.86602540378444},
                     12);
    // Fewer frequencies than the length: the first ones only.
    expect_transform(k_x7, nullptr, -1, k_x7_re, k_x7_im, 3);
}

TEST(Fft, ComplexSeriesBothDirections) {
    const std::vector<double> x = {1, 2, 0, -1, 3, 2}, y = {0.5, -1, 2, 0, 1, -2};
    // With imaginary parts the mirror symmetry is gone. Changing the sign swaps k and 6-k instead:
    // 4.232 moves from index 1 to index 5.
    expect_transform(x, &y, -1, {7, 4.23205080756888, -3.5, 1, -3.5, 0.767949192431123},
                     {0.5, 0.0980762113533151, -2.09807621135332, 6.5, 3.09807621135332, -5.09807621135332}, 6);
    expect_transform(x, &y, 1, {7, 0.767949192431123, -3.5, 1, -3.5, 4.23205080756888},
                     {0.5, -5.09807621135332, 3.09807621135332, 6.5, -2.09807621135332, 0.0980762113533165}, 6);
}

TEST(Fft, UnitImpulseIsFlat) {
    // Only the term at t = 0 counts and its factor is 1. Sign 1 gives 1 too, not 1/4.
    expect_transform({1, 0, 0, 0}, nullptr, -1, {1, 1, 1, 1}, {0, 0, 0, 0}, 4);
    expect_transform({1, 0, 0, 0}, nullptr, 1, {1, 1, 1, 1}, {0, 0, 0, 0}, 4);
}
