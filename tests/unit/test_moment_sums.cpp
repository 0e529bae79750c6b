// First moments of the accumulations summed exactly: values 1e16, .375 and
// -1e16 repeated, whose large parts cancel, keep the sum of the .375s in
// every form the fits use.
#include <cmath>
#include <string>
#include <vector>

#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/parser.h"
#include "estimation/est_model.h"
#include "estimation/est_moments.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"
#include "test_support.h"

namespace {

int g_form = 0;                 // which accumulation fake_sums runs
double g_mean = -1, g_rank_mean = -1;

// Marks the sample of "y x [weight]" and takes the mean of x from W of the
// likelihood fits' preparation (raw or about the means), and from the rank
// decision's pass over the data (its residual sum of x alone, with no mean
// taken out, over the total weight).
int fake_sums(int) {
    EstFit est;
    if (int rc = mark_weighted_command(&est)) return rc;
    const int ms = mat_matsize();
    std::vector<double> w(static_cast<size_t>(ms) * ms, 0.0);
    if (int rc = mat_accum_cross(est.model, est.sample, nullptr, w.data(), nullptr, nullptr, 0, 1, g_form,
                                 MAT_SCALE_TO_COUNT))
        return rc;
    g_mean = w[2] / w[0];
    MatRankData data(est.model, est.sample, 1, 1, w[0]);
    const int use = 0;
    const double a = 1;
    double sums[3] = {0, 0, 0};
    if (int rc = data.residual_moments(&use, &a, 1, nullptr, sums)) return rc;
    g_rank_mean = sums[0] / w[0];
    return 0;
}

class MomentSumsTest : public DataTest {
protected:
    // The test enlarges the memory; the next test gets the default.
    void TearDown() override {
        DataTest::TearDown();
        EXPECT_EQ(mem_set_size(MEM_DEFAULT_SIZE), 0);
    }
};

TEST_F(MomentSumsTest, FirstMomentsKeepWhatTheLargeValuesCancel) {
    fresh_data();
    for (const char* line : {"set memory 8m", "set obs 30000", "gen double x = cond(mod(_n - 1, 3) == 0, 1e16, cond(mod(_n - 1, 3) == 1, .375, -1e16))",
                             "gen double y = 1", "gen w = 1 + mod(_n, 4)"})
        ASSERT_EQ(run(line), 0) << line;
    take();
    // Every weight meets every value equally often, so the large values
    // cancel under any weights, scaled or not, and the mean is .125:
    //   python3: xs = [[1e16, .375, -1e16][(i - 1) % 3] for i in range(1, 30001)]
    //            ws = [1 + i % 4 for i in range(1, 30001)]
    //   math.fsum(xs) / 30000 == 0.125
    //   math.fsum(w * x for w, x in zip(ws, xs)) / math.fsum(ws) == 0.125
    // Scaled weights w / 2.5 round each product: math.fsum((w / 2.5) * x
    // for w, x in zip(ws, xs)) / 30000 == 0.12500000000000003, and the
    // compensated sum of those addends may leave some 1e-14 of it.
    struct Case {
        const char* args;
        double tol;
    };
    const Case cases[] = {
        {"y x", 0}, {"y x [fw=w]", 0}, {"y x [iw=w]", 0}, {"y x [aw=w]", 1e-13}, {"y x [pw=w]", 1e-13},
    };
    for (int form : {0, 1}) {
        g_form = form;
        for (const Case& c : cases) {
            g_mean = g_rank_mean = -1;
            ASSERT_EQ(run(fake_sums, c.args), 0) << c.args;
            const std::string what = std::string(c.args) + (form ? " about the means" : " raw");
            EXPECT_NEAR(g_mean, 0.125, c.tol * 0.125) << what;
            EXPECT_NEAR(g_rank_mean, 0.125, c.tol * 0.125) << what;
        }
    }
}

}  // namespace
