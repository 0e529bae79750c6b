// Moment matrices: cross products over the sample, weights, the observation line, the means table and s2.
#include <cmath>
#include <string>
#include <vector>
#include <utility>

#include "data/dataset.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "estimation/est_sample.h"
#include "estimation/est_model.h"
#include "estimation/est_moments.h"
#include "matrix/mat_store.h"
#include "test_support.h"

namespace {

// What the stand-in command saw.
struct Seen {
    std::vector<double> W;        // the (k+1) x (k+1) block, row-major
    std::vector<double> weights;  // the sample's weight variable after the call
    std::vector<float> min, max;
    int k = 0;
    int count = -1;
};
Seen g_seen;
unsigned char g_dev = 0;
int g_show = 1, g_means = 0, g_formats = 0, g_mode = 1;
MatAccumScale g_scale = MAT_SCALE_AWEIGHTS;
bool g_cross_only = false;   // mark, then call mat_accum_cross with g_mode

void keep(int weight_var, const double* w, const float* mn, const float* mx) {
    const int ms = mat_matsize();
    const int k = g_parsed.nvars;
    g_seen.k = k;
    g_seen.W.assign(static_cast<size_t>(k + 1) * (k + 1), 0);
    for (int i = 0; i <= k; ++i)
        for (int j = 0; j <= k; ++j) g_seen.W[static_cast<size_t>(i) * (k + 1) + j] = w[i * ms + j];
    g_seen.weights.clear();
    if (weight_var > 0)
        for (int i = 1; i <= g_ds.nobs; ++i) g_seen.weights.push_back(dat_get_num(weight_var, i));
    if (mn) g_seen.min.assign(mn, mn + k + 1), g_seen.max.assign(mx, mx + k + 1);
}

// A stand-in for a command that accumulates the moments of its varlist.
int fake_moments(int) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_PWEIGHT | WGT_IWEIGHT;
    if (int rc = syn_parse_std()) return rc;
    const int ms = mat_matsize();
    std::vector<double> w(static_cast<size_t>(ms) * ms, -1.0);
    std::vector<float> mn(static_cast<size_t>(ms)), mx(static_cast<size_t>(ms));
    g_seen = Seen{};
    EstFit est;
    est.model = est_model_from_command();
    if (g_cross_only) {
        if (int rc = est_mark_sample(est.model, &est.sample, 0, 0, 0, 0)) return rc;
        const int rc = mat_accum_cross(est.model, est.sample, &g_seen.count, w.data(), mn.data(), mx.data(), 1,
                                       g_mode, g_dev, g_scale);
        keep(est.sample.weight, w.data(), mn.data(), mx.data());
        return rc;
    }
    const int rc = mat_accum_moments_run(est.model, &est.sample, 0, w.data(), g_show, g_means, g_formats, &g_dev, 0,
                                         mn.data(), mx.data());
    keep(est.sample.weight, w.data(), g_means ? mn.data() : nullptr, mx.data());
    return rc;
}

class MomentsTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        g_dev = 0, g_show = 1, g_means = 0, g_formats = 0, g_mode = 1, g_cross_only = false;
        g_scale = MAT_SCALE_AWEIGHTS;
    }
    // Variables named in names, one row of values per observation.
    void data(const std::vector<std::string>& names, const std::vector<std::vector<double>>& rows) {
        fresh_data();
        ASSERT_EQ(run("set obs " + std::to_string(rows.size())), 0);
        for (size_t j = 0; j < names.size(); ++j) {
            ASSERT_EQ(run("gen double " + names[j] + " = 0"), 0);
            for (size_t i = 0; i < rows.size(); ++i)
                dat_put_num(var_find_exact(names[j].c_str()), static_cast<int>(i) + 1, rows[i][j]);
        }
        take();
    }
    static double W(int i, int j) { return g_seen.W[static_cast<size_t>(i) * (g_seen.k + 1) + j]; }
};

TEST_F(MomentsTest, RawAndDeviationForms) {
    data({"x", "y"}, {{1, 2}, {2, 4}, {3, 6}});
    EXPECT_EQ(run(fake_moments, "x y"), 0);
    EXPECT_EQ(take(), "(obs=3)\n");
    const double raw[3][3] = {{3, 6, 12}, {6, 14, 28}, {12, 28, 56}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(W(i, j), raw[i][j]) << i << "," << j;
    // About the means: row 0 still holds the sums.
    g_dev = 1;
    g_show = 0;
    EXPECT_EQ(run(fake_moments, "x y"), 0);
    EXPECT_EQ(take(), "");
    const double dev[3][3] = {{3, 6, 12}, {6, 2, 4}, {12, 4, 8}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(W(i, j), dev[i][j]) << i << "," << j;
}

TEST_F(MomentsTest, Weights) {
    data({"x", "w"}, {{1, 1}, {2, 1}, {4, 2}});
    // Analytic weights are rescaled to sum to the count and written back.
    EXPECT_EQ(run(fake_moments, "x [aw=w]"), 0);
    EXPECT_EQ(take(), "(sum of wgt is   4.0000e+00)\n(obs=3)\n");
    EXPECT_EQ(g_seen.weights, (std::vector<double>{0.75, 0.75, 1.5}));
    EXPECT_EQ(W(0, 0), 3);
    EXPECT_DOUBLE_EQ(W(0, 1), 0.75 * 1 + 0.75 * 2 + 1.5 * 4);
    EXPECT_DOUBLE_EQ(W(1, 1), 0.75 * 1 + 0.75 * 4 + 1.5 * 16);
    // Frequency weights act as repeated observations: 1, 2, 4, 4.
    g_dev = 1;
    EXPECT_EQ(run(fake_moments, "x [fw=w]"), 0);
    EXPECT_EQ(take(), "(obs=4)\n");
    EXPECT_EQ(W(0, 0), 4);
    EXPECT_EQ(W(0, 1), 11);
    EXPECT_DOUBLE_EQ(W(1, 1), 37 - 121.0 / 4);
    // Importance weights: one observation whose weight is 0.5 is enough, and
    // the count is printed unrounded.
    ASSERT_EQ(run("replace w = 0.5"), 0);
    g_dev = 0;
    take();
    EXPECT_EQ(run(fake_moments, "x [iw=w] in 1"), 0);
    EXPECT_EQ(take(), "(obs=.5)\n");
    EXPECT_EQ(W(0, 0), 0.5);
}

// count x sum / total rounded once, from sums held in quad precision (the
// exact sums of these few thousand doubles to far beyond a double's
// precision).
double to_count(__float128 sum, double count, __float128 total) {
    return static_cast<double>(static_cast<__float128>(count) * sum / total);
}

// The sums of the sample preparation: analytic and probability weights
// scaled to the count without touching the weight variable or printing.
// The sums are taken with the weights as given and moved to the count
// once: each cross-product is what adding w x_i x_j one observation at a
// time gives (in observation order, over several blocks), times count over
// the sum of the weights; each first moment is its exact sum times the
// same, rounded once.
TEST_F(MomentsTest, SumsScaledToTheCount) {
    constexpr int N = 9001;
    constexpr int K = 5;   // enough products to be summed several at a time
    const char* names[K] = {"x1", "x2", "x3", "x4", "x5"};
    fresh_data();
    ASSERT_EQ(run("set obs " + std::to_string(N)), 0);
    for (int j = 0; j < K; ++j)
        ASSERT_EQ(run(std::string("gen double ") + names[j] + " = sqrt(_n + " + std::to_string(j) +
                      ") / 7 + 1 / (_n + " + std::to_string(3 * j) + ")"),
                  0);
    ASSERT_EQ(run("gen double w = 1 + mod(_n, 7) / 3"), 0);
    take();
    g_cross_only = true;
    g_scale = MAT_SCALE_TO_COUNT;
    const int vw = var_find_exact("w");
    for (const char* kind : {"aw", "pw"}) {
        ASSERT_EQ(run(fake_moments, std::string("x1 x2 x3 x4 x5 [") + kind + "=w]"), 0) << kind;
        EXPECT_EQ(take(), "") << kind;
        __float128 sum_w = 0;
        double cross[K + 1][K + 1] = {};
        __float128 first[K + 1] = {};
        for (int i = 1; i <= N; ++i) {
            const double wt = dat_get_num(vw, i);
            sum_w += wt;
            double row[K + 1] = {1};
            for (int j = 0; j < K; ++j) row[j + 1] = dat_get_num(var_find_exact(names[j]), i);
            for (int a = 1; a <= K; ++a) {
                first[a] += static_cast<__float128>(wt * row[a]);
                for (int b = 1; b <= a; ++b) cross[a][b] += wt * row[a] * row[b];
            }
        }
        EXPECT_EQ(W(0, 0), N) << kind;
        for (int a = 1; a <= K; ++a) {
            EXPECT_EQ(W(a, 0), to_count(first[a], N, sum_w)) << kind << " " << a;
            for (int b = 1; b <= a; ++b)
                EXPECT_EQ(W(a, b), to_count(cross[a][b], N, sum_w)) << kind << " " << a << "," << b;
        }
        EXPECT_EQ(g_seen.weights[4], 1 + 5.0 / 3) << kind;   // observation 5 keeps its own weight
    }
}

TEST_F(MomentsTest, TooFewObservations) {
    data({"x", "y"}, {{1, 2}, {2, 4}, {3, 6}});
    EXPECT_EQ(run(fake_moments, "x y in 2"), 2000);
    EXPECT_EQ(take(), "insufficient observations\n");
    EXPECT_EQ(run(fake_moments, "x y if x > 5"), 2000);
    EXPECT_EQ(take(), "no observations\n");
}

// Many blocks, with observations left out by a missing value and by if:
// x = _n, y = 2x + 1 over the odd x up to 2m - 1 (m = 6000 of 12001).
TEST_F(MomentsTest, SumsOverManyBlocks) {
    fresh_data();
    ASSERT_EQ(run("set obs 12001"), 0);
    ASSERT_EQ(run("gen long x = _n"), 0);
    ASSERT_EQ(run("gen double y = 2*x + 1"), 0);
    ASSERT_EQ(run("replace y = . in 12001"), 0);
    take();
    EXPECT_EQ(run(fake_moments, "x y if mod(x, 2) == 1"), 0);
    EXPECT_EQ(take(), "(obs=6000)\n");
    const double m = 6000;
    const double sx = m * m;                                  // the first m odd numbers
    const double sxx = m * (2 * m - 1) * (2 * m + 1) / 3;     // their squares
    EXPECT_EQ(W(0, 0), m);
    EXPECT_EQ(W(0, 1), sx);
    EXPECT_EQ(W(0, 2), 2 * sx + m);
    EXPECT_EQ(W(1, 1), sxx);
    EXPECT_EQ(W(2, 1), 2 * sxx + sx);
    EXPECT_EQ(W(2, 2), 4 * sxx + 4 * sx + m);
    // The deviation form: var(x) (m - 1) = sxx - sx^2/m.
    g_dev = 1;
    EXPECT_EQ(run(fake_moments, "x y if mod(x, 2) == 1"), 0);
    EXPECT_DOUBLE_EQ(W(1, 1), sxx - sx * sx / m);
    EXPECT_DOUBLE_EQ(W(2, 2), 4 * (sxx - sx * sx / m));
}

// The one-pass deviation form is as exact as two passes: the sums are
// taken about centres near the first block's means, so a first observation
// far out loses no digits, and where the first block lies far from the rest
// (the data sorted) a second pass takes them about the means, the analytic
// weights rescaled once. Exact values from python 3 with fractions.Fraction
// over the same doubles (x, y, w below; sums about the exact means).
TEST_F(MomentsTest, OnePassFormAboutTheMeans) {
    struct Case {
        int n;
        const char* x;
        const char* args;
        double w00, w01, cxx, cxy, cyy;
    };
    const Case cases[] = {
        // x = [1e6] + [(t * 7919) % 1000 / 8 for t in 2..1000], y = (t * 104729) % 997 / 4
        {1000, "cond(_n == 1, 1e6, mod(_n * 7919, 1000) / 8)", "x y", 1000.0, 1062322.625, 998876657967.585,
         -113200733.1365625, 5193259.81875},
        // x = (t * 7919) % 1000 / 8 + 1e5 (t > 4096), w = 1 + t % 3, rescaled by 2.0001220703125
        {8192, "mod(_n * 7919, 1000) / 8 + 1e5 * (_n > 4096)", "x y [aw=w]", 8192.0, 410136469.88147694,
         20480016565014.203, 3372246.9939717595, 42399892.63033937},
    };
    for (const Case& c : cases) {
        fresh_data();
        for (const std::string& line : {"set obs " + std::to_string(c.n), "gen double x = " + std::string(c.x),
                                        std::string("gen double y = mod(_n * 104729, 997) / 4"),
                                        std::string("gen double w = 1 + mod(_n, 3)")})
            ASSERT_EQ(run(line), 0) << line;
        take();
        g_dev = MAT_DEVIATION_ONE_PASS;
        g_show = 0;
        ASSERT_EQ(run(fake_moments, c.args), 0) << c.args;
        EXPECT_EQ(W(0, 0), c.w00) << c.args;
        EXPECT_EQ(W(0, 1), c.w01) << c.args;
        const double unit = std::sqrt(c.cxx * c.cyy);
        EXPECT_NEAR(W(1, 1), c.cxx, 4e-16 * c.cxx) << c.args;
        EXPECT_NEAR(W(2, 2), c.cyy, 4e-16 * c.cyy) << c.args;
        EXPECT_NEAR(W(1, 2), c.cxy, 4e-16 * unit) << c.args;
        if (std::string(c.args).find('[') != std::string::npos) {
            EXPECT_EQ(g_seen.weights[0], 2 / 2.0001220703125) << c.args;   // rescaled once
        }
    }
}

TEST_F(MomentsTest, OutcomeModeAndBounds) {
    data({"y", "x"}, {{0, -1.5}, {3, 2}, {7, 1e300}, {0, 4}});
    g_cross_only = true;
    g_mode = 2;
    EXPECT_EQ(run(fake_moments, "y x"), 0);
    EXPECT_EQ(g_seen.count, 4);
    EXPECT_EQ(W(0, 1), 2);                  // two non-zero outcomes
    EXPECT_EQ(W(1, 1), 2);
    EXPECT_EQ(g_seen.min[1], 0.0f);
    EXPECT_EQ(g_seen.max[1], 1.0f);
    EXPECT_EQ(g_seen.min[2], -1.5f);
    EXPECT_EQ(g_seen.max[2], 3.4028234663852886e38f);   // beyond the float range
}

TEST_F(MomentsTest, MeansTable) {
    data({"price", "z"}, {{1, 10.5}, {2, 20.25}, {3, 30.1}});
    ASSERT_EQ(run("format z %6.2f"), 0);
    take();
    g_means = 1;
    EXPECT_EQ(run(fake_moments, "price z"), 0);
    // R: z <- c(10.5, 20.25, 30.1); mean(z) = 20.28333333; sd(z) = 9.800042517
    const char* head =
        "(obs=3)\n"
        " Variable |         Mean    Std. Dev.          Min          Max\n"
        "----------+----------------------------------------------------\n"
        "    price |            2            1            1            3\n";
    EXPECT_EQ(take(), std::string(head) +
                          "        z |     20.28333     9.800043         10.5         30.1\n"
                          "\n");
    // In the variables' formats, from the deviation form.
    g_formats = 1;
    g_dev = 1;
    EXPECT_EQ(run(fake_moments, "price z"), 0);
    EXPECT_EQ(take(), std::string(head) +
                          "        z |        20.28         9.80        10.50        30.10\n"
                          "\n");
}

TEST_F(MomentsTest, StoreS2) {
    const int ms = mat_matsize();
    std::vector<double> w(static_cast<size_t>(ms) * ms, 0.0);
    // N = 4; variable 1: sum 6, sum of squares 14 (var 14/4 - 2.25 = 1.25);
    // variable 2 constant at 1/3, its second moment rounding below zero.
    w[0] = 4, w[1] = 6, w[2] = 4.0 / 3;
    w[ms + 1] = 14;
    w[2 * ms + 2] = 4 * (1.0 / 3) * (1.0 / 3) * (1 - 1e-15);
    MatTypeGuard est_type(OBJ_EST);
    ASSERT_EQ(mat_store_s2(w.data(), 2, 0), 0);
    MatHandle h;
    mat_find("s2", &h);
    ASSERT_EQ(h.cols, 2);
    EXPECT_DOUBLE_EQ(mat_get_elem(&h, 0, 0), 1.25);
    EXPECT_EQ(mat_get_elem(&h, 0, 1), 0.0);
    // About the means: W(i, i)/N.
    ASSERT_EQ(mat_store_s2(w.data(), 2, 1), 0);
    mat_find("s2", &h);
    EXPECT_DOUBLE_EQ(mat_get_elem(&h, 0, 0), 3.5);
    w[0] = 1;
    EXPECT_EQ(mat_store_s2(w.data(), 2, 0), 2000);
    res_clear_e();
}

}  // namespace
