// The Newton-Raphson maximizer: convergence codes, step halving, the iteration log and the posted statistics.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "estimation/est_context.h"
#include "estimation/est_ml_stats.h"
#include "estimation/est_model.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"
#include "estimation/ml_maximize.h"
#include "test_support.h"

namespace {

// A logit likelihood over observations held in memory: b = (slope, constant).
struct LogitData {
    std::vector<double> x;
    std::vector<int> y;
};

int logit_eval(MlContext* ctx, const double* b, double* f, double* g, double* H, int want) {
    const auto* d = static_cast<const LogitData*>(ctx->extension);
    const int ms = mat_matsize();
    ml_accum_clear(ctx, f, g, H, want);
    for (size_t i = 0; i < d->x.size(); ++i) {
        const double xb = b[0] * d->x[i] + b[1];
        const double p = 1 / (1 + std::exp(-xb));
        *f -= d->y[i] ? std::log(p) : std::log1p(-p);
        if (!want) continue;
        const double r = p - d->y[i], w = p * (1 - p);
        const double xv[2] = {d->x[i], 1};
        for (int a = 0; a < 2; ++a) {
            g[a] += r * xv[a];
            for (int c = a; c < 2; ++c) H[a * ms + c] += w * xv[a] * xv[c];
        }
    }
    return 0;
}

// x = 0: 1 success in 4; x = 1: 4 successes in 6. The estimates have a
// closed form: constant logit(1/4) = ln(1/3), slope logit(2/3) - ln(1/3) = ln 6.
LogitData binary_logit() {
    return {{0, 0, 0, 0, 1, 1, 1, 1, 1, 1}, {1, 0, 0, 0, 1, 1, 1, 1, 0, 0}};
}

// f = 0.5 (b - 3)^2 + 2, a quadratic whose Newton step lands on the minimum.
int quadratic_eval(MlContext* ctx, const double* b, double* f, double* g, double* H, int want) {
    *f = 0.5 * (b[0] - 3) * (b[0] - 3) + 2;
    if (want) {
        g[0] = b[0] - 3;
        H[0] = 1;
        (void)ctx;
    }
    return 0;
}

// The same quadratic in other units: b = s c, f = 0.5 (b/s - 3)^2 + 2, s
// at ctx->extension.
int scaled_quadratic_eval(MlContext* ctx, const double* b, double* f, double* g, double* H, int want) {
    const double s = *static_cast<const double*>(ctx->extension);
    *f = 0.5 * (b[0] / s - 3) * (b[0] / s - 3) + 2;
    if (want) {
        g[0] = (b[0] / s - 3) / s;
        H[0] = 1 / (s * s);
    }
    return 0;
}

// A flat objective with a nonzero gradient: the step changes nothing.
int flat_eval(MlContext*, const double*, double* f, double* g, double* H, int want) {
    *f = 5;
    if (want) {
        g[0] = 1;
        H[0] = 1;
    }
    return 0;
}

// An objective that falls without end: its Hessian is negative.
int convex_eval(MlContext*, const double* b, double* f, double* g, double* H, int want) {
    *f = -b[0] * b[0];
    if (want) {
        g[0] = -2 * b[0];
        H[0] = -2;
    }
    return 0;
}

// Zero at b = 1 and above, so a perfect fit is reached at once.
int zero_eval(MlContext*, const double* b, double* f, double* g, double* H, int want) {
    *f = b[0] >= 1 ? 0.0 : 1 - b[0];
    if (want) {
        g[0] = -1;
        H[0] = 1;
    }
    return 0;
}

int failing_eval(MlContext*, const double*, double*, double*, double*, int) { return ERR_WORK_ALLOC; }

class MlMaximizeTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        mat_current_type = OBJ_EST;
        const size_t ms = static_cast<size_t>(mat_matsize());
        g_.assign(ms, 0);
        H_.assign(ms * ms, 0);
        ctx_ = MlContext{};
        ctx_.tolerance = 1e-4;
        ctx_.iterate = 16000;
        ctx_.log = 1;
        ctx_.zero_ll_converges = 1;
    }
    void TearDown() override {
        res_clear_e();
        DataTest::TearDown();
    }
    int maximize(MlEvaluator eval, std::vector<double> start, int plain = 0) {
        b_ = start;
        b_.resize(static_cast<size_t>(mat_matsize()), 0);
        ctx_.k = static_cast<int>(start.size());
        return ml_maximize(plain, &ctx_, eval, b_.data(), g_.data(), H_.data());
    }
    double V(int i, int j) const { return H_[static_cast<size_t>(i * mat_matsize() + j)]; }

    MlContext ctx_{};
    std::vector<double> b_, g_, H_;
    MatTypeGuard type_;  // the matrix type before the test, put back after it
};

TEST_F(MlMaximizeTest, LogitReachesClosedForm) {
    LogitData d = binary_logit();
    ctx_.extension = &d;
    ASSERT_EQ(maximize(logit_eval, {0, 0}), 0);
    EXPECT_NEAR(b_[0], std::log(6.0), 1e-6);
    EXPECT_NEAR(b_[1], std::log(1.0 / 3), 1e-6);
    const double ll = std::log(0.25) + 3 * std::log(0.75) + 4 * std::log(2.0 / 3) + 2 * std::log(1.0 / 3);
    EXPECT_NEAR(ctx_.ll, ll, 1e-9);
    // Variances of the two cell logits: 1/(n p q) each.
    EXPECT_NEAR(V(1, 1), 4.0 / 3, 1e-5);
    EXPECT_NEAR(V(0, 0), 4.0 / 3 + 0.75, 1e-5);
    EXPECT_NEAR(V(0, 1), -4.0 / 3, 1e-5);
    EXPECT_NEAR(V(1, 0), -4.0 / 3, 1e-5);
    EXPECT_TRUE(ctx_.convergence == 1 || ctx_.convergence == 2);
    const std::string log = take();
    EXPECT_EQ(log.substr(0, 43), "Iteration 0:   log likelihood = -6.9314718\n");
    EXPECT_TRUE(matches(log, "(Iteration [0-9]:   log likelihood = -?[0-9.]+\n)+")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), ctx_.iterations + 1);
}

TEST_F(MlMaximizeTest, ConvergenceCodes) {
    // A first step within the tolerance: code 1 after iteration 0, and ll
    // is the likelihood where that step lands (the log shows the start's).
    EXPECT_EQ(maximize(quadratic_eval, {3.00001}), 0);
    EXPECT_EQ(ctx_.convergence, 1);
    EXPECT_EQ(ctx_.iterations, 0);
    EXPECT_NEAR(ctx_.ll, -2, 1e-15);
    EXPECT_EQ(take(), "Iteration 0:   log likelihood =         -2\n");

    // iterate(0): one Newton step, then the limit.
    LogitData d = binary_logit();
    ctx_.extension = &d;
    ctx_.iterate = 0;
    ctx_.log = 0;
    EXPECT_EQ(maximize(logit_eval, {0, 0}), 0);
    EXPECT_EQ(ctx_.convergence, 3);
    EXPECT_EQ(ctx_.iterations, 0);
    EXPECT_EQ(take(), "");

    // With ltolerance 0 only an unchanged objective ends the iterations.
    ctx_.iterate = 16000;
    EXPECT_EQ(maximize(flat_eval, {0}), 0);
    EXPECT_EQ(ctx_.convergence, 2);
    EXPECT_EQ(ctx_.ll, -5);

    // A zero objective ends them too.
    EXPECT_EQ(maximize(zero_eval, {0}), 0);
    EXPECT_EQ(ctx_.convergence, 2);
    EXPECT_EQ(ctx_.ll, 0);
}

// The coefficient test gives the same iterations in any units: a first
// step within the tolerance ends after iteration 0, and one that is not
// (from 0 to 3 s) is taken, even where every coefficient is far below
// 0.001.
TEST_F(MlMaximizeTest, CoefficientTestInAnyUnits) {
    ctx_.log = 0;
    for (double s : {1.0, 1e-8, 1e-12, 1e8}) {
        ctx_.extension = &s;
        EXPECT_EQ(maximize(scaled_quadratic_eval, {3.00001 * s}), 0);
        EXPECT_EQ(ctx_.convergence, 1) << s;
        EXPECT_EQ(ctx_.iterations, 0) << s;
        EXPECT_NEAR(ctx_.ll, -2, 1e-14) << s;
        EXPECT_EQ(maximize(scaled_quadratic_eval, {0}), 0);
        EXPECT_EQ(ctx_.convergence, 1) << s;
        EXPECT_EQ(ctx_.iterations, 1) << s;
        EXPECT_NEAR(ctx_.ll, -2, 1e-12) << s;
        EXPECT_NEAR(b_[0] / s, 3, 1e-12) << s;
        EXPECT_NEAR(V(0, 0) / (s * s), 1, 1e-12) << s;
    }
}

TEST_F(MlMaximizeTest, LoadedHessianGivesCodeFourAndZeroVariance) {
    ctx_.iterate = 2;
    ctx_.log = 0;
    EXPECT_EQ(maximize(convex_eval, {1}), 0);
    EXPECT_EQ(ctx_.convergence, 4);
    EXPECT_EQ(V(0, 0), 0);
    // The plain sweep drops the pivot, which would leave b where it is
    // with a gradient of -2: the step is loaded as above, and the fit that
    // finds no maximum says so.
    EXPECT_EQ(maximize(convex_eval, {1}, 1), 0);
    EXPECT_EQ(ctx_.convergence, 4);
    EXPECT_GT(b_[0], 1);
    EXPECT_EQ(V(0, 0), 0);
}

// f = b^4 / 4 - b^2 / 2, minima at b = -1 and 1 (f = -1/4), curvature
// 3 b^2 - 1 negative between -1/sqrt(3) and 1/sqrt(3).
int double_well_eval(MlContext*, const double* b, double* f, double* g, double* H, int want) {
    const double x = b[0];
    *f = x * x * x * x / 4 - x * x / 2;
    if (want) {
        g[0] = x * x * x - x;
        H[0] = 3 * x * x - 1;
    }
    return 0;
}

// f = (b0 + b1 - 3)^2 / 2 + 1: only the sum is identified, so the plain sweep
// drops the second pivot; its gradient is the first's and needs no step of
// its own.
int collinear_eval(MlContext*, const double* b, double* f, double* g, double* H, int want) {
    const double r = b[0] + b[1] - 3;
    *f = r * r / 2 + 1;
    if (want) {
        const int ms = mat_matsize();
        g[0] = g[1] = r;
        H[0] = H[1] = H[ms + 1] = 1;
    }
    return 0;
}

TEST_F(MlMaximizeTest, PlainSweepStepsOnWhereItDropsANonFlatPivot) {
    ctx_.log = 0;
    // From b = 0.1 the Hessian is negative: the plain step is nil, yet the
    // gradient is not. The fit goes on to the minimum at 1 and converges
    // there with the plain inverse (variance 1 / f''(1) = 1/2).
    EXPECT_EQ(maximize(double_well_eval, {0.1}, 1), 0);
    EXPECT_NEAR(b_[0], 1, 1e-6);
    EXPECT_NEAR(ctx_.ll, 0.25, 1e-8);
    EXPECT_TRUE(ctx_.convergence == 1 || ctx_.convergence == 2) << int(ctx_.convergence);
    EXPECT_NEAR(V(0, 0), 0.5, 1e-5);

    // A pivot dropped for collinearity leaves the fit as the plain sweep
    // makes it: one step in the first coefficient, no loading.
    EXPECT_EQ(maximize(collinear_eval, {0, 0.5}, 1), 0);
    EXPECT_EQ(ctx_.convergence, 1);
    EXPECT_NEAR(b_[0], 2.5, 1e-12);
    EXPECT_EQ(b_[1], 0.5);
    EXPECT_NEAR(V(0, 0), 1, 1e-12);
    EXPECT_EQ(V(1, 1), 0);
}

// f = 1 + cos(b0) + (b1 - 2)^2 / 2: b0 = 0 is a maximum of f along b0 where
// the gradient is exactly 0 (a saddle of the likelihood); the minima lie at
// b0 = +-pi, b1 = 2.
int saddle_eval(MlContext*, const double* b, double* f, double* g, double* H, int want) {
    *f = 1 + std::cos(b[0]) + (b[1] - 2) * (b[1] - 2) / 2;
    if (want) {
        const int ms = mat_matsize();
        g[0] = -std::sin(b[0]);
        g[1] = b[1] - 2;
        H[0] = -std::cos(b[0]);
        H[1] = 0;
        H[ms + 1] = 1;
    }
    return 0;
}

TEST_F(MlMaximizeTest, SaddleIsLeftForTheMaximum) {
    ctx_.log = 0;
    // With either inversion the step leaves b0 at 0 (no gradient; loading
    // keeps it there too): the fit moves off along the wrong curvature and
    // ends at a minimum of f, where cos(b0) = -1, with the variance 1 / f''.
    for (int plain : {1, 0}) {
        EXPECT_EQ(maximize(saddle_eval, {0, 0}, plain), 0) << plain;
        EXPECT_NEAR(std::fabs(b_[0]), M_PI, 1e-6) << plain;
        EXPECT_NEAR(b_[1], 2, 1e-9) << plain;
        EXPECT_NEAR(ctx_.ll, 0, 1e-6) << plain;
        EXPECT_TRUE(ctx_.convergence == 1 || ctx_.convergence == 2) << plain << int(ctx_.convergence);
        EXPECT_NEAR(V(0, 0), 1, 1e-5) << plain;
        EXPECT_NEAR(V(1, 1), 1, 1e-9) << plain;
    }
}

TEST_F(MlMaximizeTest, NoIterationLeftAfterASaddleGivesTheStart) {
    // iterate(0) from the saddle: the move off it would be the only step,
    // so the start is given, flagged, with its log likelihood and an
    // all-zero variance.
    ctx_.log = 0;
    ctx_.iterate = 0;
    for (int plain : {1, 0}) {
        EXPECT_EQ(maximize(saddle_eval, {0, 0.5}, plain), 0) << plain;
        EXPECT_EQ(b_[0], 0) << plain;
        EXPECT_EQ(b_[1], 0.5) << plain;
        EXPECT_EQ(ctx_.ll, -(1 + 1 + 1.5 * 1.5 / 2)) << plain;
        EXPECT_EQ(ctx_.convergence, 4) << plain;
        EXPECT_EQ(V(0, 0), 0) << plain;
        EXPECT_EQ(V(1, 1), 0) << plain;
        EXPECT_EQ(V(0, 1), 0) << plain;
    }
    // With one iteration more the move is made and the next one climbs
    // from it.
    ctx_.iterate = 1;
    EXPECT_EQ(maximize(saddle_eval, {0, 0.5}, 1), 0);
    EXPECT_NE(b_[0], 0);
}

TEST_F(MlMaximizeTest, EvaluatorFailureEndsAtOnce) {
    ctx_.ll = 123;
    EXPECT_EQ(maximize(failing_eval, {0}), 9801);
    EXPECT_EQ(take(), "");
    EXPECT_EQ(ctx_.ll, 123);
}

TEST_F(MlMaximizeTest, TraceFiveToALine) {
    ctx_.trace = 1;
    ctx_.k = 6;
    std::vector<double> b = {1, 2, 3, 4, 5, 6};
    b.resize(static_cast<size_t>(mat_matsize()), 0);
    // An evaluator whose first step is already within the tolerance.
    auto eval = [](MlContext* c, const double*, double* f, double* g, double* H, int) {
        *f = 1;
        for (int i = 0; i < c->k; ++i) {
            g[i] = 0;
            for (int j = i; j < c->k; ++j) H[i * mat_matsize() + j] = i == j ? 1 : 0;
        }
        return 0;
    };
    ASSERT_EQ(ml_maximize(0, &ctx_, eval, b.data(), g_.data(), H_.data()), 0);
    EXPECT_EQ(take(),
              "Iteration 0:   log likelihood =         -1\n"
              "                    1          2          3          4          5\n"
              "                    6\n");
}

// Halving brings back a step that overshoots into a lower likelihood.
TEST_F(MlMaximizeTest, StepHalving) {
    // f = b^4 with a Hessian that understates its curvature: the step from
    // 1 to -4 is halved to -1.5 (still worse) and again to -0.25.
    auto eval = [](MlContext*, const double* b, double* f, double* g, double* H, int) {
        *f = b[0] * b[0] * b[0] * b[0];
        g[0] = 4 * b[0] * b[0] * b[0];
        H[0] = 0.8;
        return 0;
    };
    ctx_.log = 0;
    ctx_.iterate = 0;
    EXPECT_EQ(maximize(eval, {1}), 0);
    EXPECT_EQ(b_[0], -0.25);
    EXPECT_EQ(ctx_.ll, -0.00390625);
    EXPECT_EQ(ctx_.convergence, 3);
}

// The quadratic of quadratic_eval with a spike of height `spike` at b = 3
// exactly; the last point evaluated is kept.
struct SpikeQuadratic {
    double spike = 0;
    double last_b = 0;
};
int spike_eval(MlContext* ctx, const double* b, double* f, double* g, double* H, int want) {
    auto* s = static_cast<SpikeQuadratic*>(ctx->extension);
    s->last_b = b[0];
    *f = 0.5 * (b[0] - 3) * (b[0] - 3) + 2 + (b[0] == 3 ? s->spike : 0);
    if (want) {
        g[0] = b[0] - 3;
        H[0] = 1;
    }
    return 0;
}

// The statistics posted are those of the coefficients posted, and the
// evaluator's last call was there, however the iterations end.
TEST_F(MlMaximizeTest, PostsThePointItGives) {
    ctx_.log = 0;
    SpikeQuadratic s;
    ctx_.extension = &s;
    const auto objective = [&](double b) { return 0.5 * (b - 3) * (b - 3) + 2; };
    struct Case {
        const char* what;
        double start, spike;
    };
    const Case cases[] = {
        // A step within the tolerance lands on 3: evaluated there.
        {"landing", 3.00001, 0},
        // Rounding makes the point it lands on lower (a spike of 1e-9,
        // beyond 1e-12 of the objective): the point before is given.
        {"kept", 3.00001, 1e-9},
        // A step beyond the tolerance lands on a spike; its half is
        // within the tolerance and is given, with its own likelihood.
        {"halved", 3.0004, 3},
    };
    for (const Case& c : cases) {
        s.spike = c.spike;
        ASSERT_EQ(maximize(spike_eval, {c.start}), 0) << c.what;
        EXPECT_EQ(ctx_.convergence, 1) << c.what;
        EXPECT_EQ(s.last_b, b_[0]) << c.what;
        EXPECT_EQ(ctx_.ll, -(objective(b_[0]) + (b_[0] == 3 ? c.spike : 0))) << c.what;
        EXPECT_EQ(V(0, 0), 1) << c.what;
    }
    s.spike = 1e-9;
    ASSERT_EQ(maximize(spike_eval, {3.00001}), 0);
    EXPECT_EQ(b_[0], 3.00001);
    s.spike = 3;
    ASSERT_EQ(maximize(spike_eval, {3.0004}), 0);
    EXPECT_NEAR(b_[0], 3.0002, 1e-12);
}

struct XbCase {
    int y;
    double x;
    bool used;
    double xb;
    int determined1;
};

TEST_F(MlMaximizeTest, LinearPredictorClipsAndSkips) {
    const std::vector<XbCase> cases = {
        {1, 20, false, 20, 1},   // decided on the side of its outcome: skipped
        {0, 20, true, 18, 0},    // the wrong side: clipped
        {0, -20, false, -20, 0},
        {1, -20, true, -18, 0},
        {1, 5, true, 5, 0},
    };
    fresh_data();
    ASSERT_EQ(run("set obs " + std::to_string(cases.size())), 0);
    ASSERT_EQ(run("gen y = 0"), 0);
    ASSERT_EQ(run("gen x = 0"), 0);
    ASSERT_EQ(run("gen long code = 0"), 0);
    const int vy = var_find_exact("y"), vx = var_find_exact("x"), vc = var_find_exact("code");
    for (size_t i = 0; i < cases.size(); ++i) {
        dat_put_num(vy, static_cast<int>(i) + 1, cases[i].y);
        dat_put_num(vx, static_cast<int>(i) + 1, cases[i].x);
        dat_set_long(vc, static_cast<int>(i) + 1, cases[i].y + 1);
    }
    // The fitting core reads the model record and the sample the context
    // carries, not the parser's state.
    EstModel model;
    model.nvars = 2;
    model.vars = {vy, vx};
    model.ops = {VarElemOps{0, 0}, VarElemOps{0, 0}};
    ctx_.model = &model;
    ctx_.sample.code = vc;
    ctx_.k = 1;
    const double b[1] = {1};
    for (size_t i = 0; i < cases.size(); ++i) {
        MlClasses cl;
        int outcome = -1;
        double x[2], xb = 0, w = 0;
        const bool used = ml_xb_obs(&ctx_, &cl, b, static_cast<int>(i) + 1, 18, &outcome, x, &xb, &w);
        EXPECT_EQ(used, cases[i].used) << i;
        EXPECT_EQ(xb, cases[i].xb) << i;
        EXPECT_EQ(outcome, cases[i].y) << i;
        EXPECT_EQ(cl.det_n[1], cases[i].determined1) << i;
    }
    dat_set_long(vc, 1, 0);
    int outcome = -1;
    double x[2], xb = 0, w = 0;
    MlClasses cl;
    EXPECT_FALSE(ml_xb_obs(&ctx_, &cl, b, 1, 18, &outcome, x, &xb, &w));
}

TEST_F(MlMaximizeTest, PostedStatistics) {
    res_clear_e();
    ASSERT_EQ(est_post_ml_stats(false, 50, -100, -80, 3, -1, MISSING, 0), 0);
    EXPECT_EQ(res_get_e_scalar("chi2"), 40);
    EXPECT_NEAR(res_get_e_scalar("r2_p"), 0.2, 1e-15);
    char buf[RES_PAIR_BUF];
    EXPECT_STREQ(res_get_e_macro("chi2type", buf, sizeof buf), "LR");
    EXPECT_EQ(res_get_e_scalar("N"), 50);
    EXPECT_TRUE(is_missing(res_get_e_scalar("F")));

    // With residual degrees of freedom a likelihood-ratio statistic is
    // still a chi2, never an F.
    res_clear_e();
    ASSERT_EQ(est_post_ml_stats(false, 50, -100, -80, 3, 46, MISSING, 0), 0);
    EXPECT_EQ(res_get_e_scalar("df_r"), 46);
    EXPECT_EQ(res_get_e_scalar("chi2"), 40);
    EXPECT_TRUE(is_missing(res_get_e_scalar("F")));
    ASSERT_EQ(est_post_ml_stats(true, 50, MISSING, -80, 3, 46, 7.5, 0), 0);
    EXPECT_EQ(res_get_e_scalar("F"), 7.5);

    // No tested parameter: the fit is its own comparison, and the rounding
    // between two computations of one likelihood is no statistic.
    for (int df_r : {-1, 49}) {
        res_clear_e();
        ASSERT_EQ(est_post_ml_stats(false, 50, -100, std::nextafter(-100.0, -200.0), 0, df_r, MISSING, 0), 0);
        EXPECT_EQ(res_get_e_scalar("chi2"), 0) << df_r;
        EXPECT_FALSE(std::signbit(res_get_e_scalar("chi2"))) << df_r;
        EXPECT_EQ(res_get_e_scalar("r2_p"), 0) << df_r;
    }

    // A Wald statistic without residual df; no ll_0, no pseudo R2.
    res_clear_e();
    ASSERT_EQ(est_post_ml_stats(true, 50, MISSING, -80, 3, -1, 12.5, 0), 0);
    EXPECT_EQ(res_get_e_scalar("chi2"), 12.5);
    EXPECT_STREQ(res_get_e_macro("chi2type", buf, sizeof buf), "Wald");
    EXPECT_TRUE(is_missing(res_get_e_scalar("r2_p")));
    EXPECT_TRUE(is_missing(res_get_e_scalar("ll_0")));
    ASSERT_EQ(est_post_chi2(false, 2, 9), 0);
    EXPECT_EQ(res_get_e_scalar("df_m"), 2);
    EXPECT_STREQ(res_get_e_macro("chi2type", buf, sizeof buf), "LR");
}

}  // namespace
