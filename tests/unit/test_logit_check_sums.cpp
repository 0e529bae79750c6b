// The preparation's sums formed by the perfect-prediction search of logit and probit: the W of the collinearity check, bit for bit.
#include <cstring>
#include <string>
#include <vector>

#include "engine/interp.h"
#include "engine/parser.h"
#include "estimation/est_kinds.h"
#include "estimation/est_model.h"
#include "estimation/est_moments.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"
#include "models/kind_hooks.h"
#include "test_support.h"

namespace {

int g_check_rc = -1;
bool g_taken = false;
int g_k = 0;
int g_differ = -1;   // elements of W that differ from the accumulation's

// A stand-in for logit's preparation: marks the sample, runs the search,
// takes the sums it left and compares them with the collinearity check's
// own accumulation over the sample the search left.
int fake_check(int) {
    EstFit est;
    if (int rc = mark_weighted_command(&est)) return rc;
    mat_prepared_clear();
    g_check_rc = est_logit_perfect_check(&est.model, est.sample, true);
    const int ms = mat_matsize();
    g_k = est.model.nvars;
    std::vector<double> kept(static_cast<size_t>(ms) * ms, -1.0), own(kept.size(), -1.0);
    g_taken = mat_prepared_take(kept.data(), ms, g_k);
    if (int rc = mat_accum_cross(est.model, est.sample, nullptr, own.data(), nullptr, nullptr, 0, 2, 0,
                                 MAT_SCALE_TO_COUNT))
        return rc;
    g_differ = 0;
    for (int i = 0; i <= g_k; ++i)
        for (int j = 0; j <= g_k; ++j) {
            const size_t at = static_cast<size_t>(i) * ms + j;
            g_differ += std::memcmp(&kept[at], &own[at], sizeof(double)) != 0;
        }
    return 0;
}

class CheckSumsTest : public DataTest {};

TEST_F(CheckSumsTest, SumsOfTheSearchAreThoseOfTheAccumulation) {
    // Three blocks of the search, the last one partial; values of mixed
    // scales, so that sums taken in another order would differ in their
    // last bits; a missing regressor and a regressor that predicts success
    // perfectly.
    fresh_data();
    for (const char* line :
         {"set obs 1300", "set seed 77", "gen double x1 = invnorm(uniform()) * 1000 + 1e6",
          "gen float x2 = uniform() * 3", "gen int x3 = int(uniform() * 20)", "gen byte d = uniform() < 0.04",
          "gen double u = uniform()",
          "gen byte y = 0.2 + 0.4 * x2 - 0.05 * x3 + (x1 - 1e6) / 2000 + ln(u / (1 - u)) > 0",
          "replace y = 1 if d", "replace x1 = . in 700", "gen int f = 1 + int(uniform() * 4)",
          "gen double a = 0.5 + uniform()", "gen double z = uniform()"})
        ASSERT_EQ(run(line), 0) << line;
    take();
    struct Case {
        const char* args;
        bool taken;   // analytic and probability weights are scaled first: no sums in the search
        int k;
    };
    const Case cases[] = {
        {"y x1 x2 x3", true, 4},
        {"y x1 x2 x3 [fw=f]", true, 4},
        {"y x1 x2 x3 [iw=a]", true, 4},
        {"y x1 x2 x3 [aw=a]", false, 4},
        {"y x1 x2 x3 [pw=a]", false, 4},
        {"y x1 x2 x3 if z > 0.3", true, 4},
        {"y x1 x2 x3 [fw=f] in 100/1100", true, 4},
        // d is dropped with its observations; the sums are those of the
        // search's second pass.
        {"y x1 d x2", true, 3},
    };
    for (const Case& c : cases) {
        g_differ = -1;
        EXPECT_EQ(run(fake_check, c.args), 0) << c.args;
        EXPECT_EQ(g_check_rc, 0) << c.args;
        EXPECT_EQ(g_k, c.k) << c.args;
        EXPECT_EQ(g_taken, c.taken) << c.args;
        if (c.taken) {
            EXPECT_EQ(g_differ, 0) << c.args;
        }
    }
}

}  // namespace
