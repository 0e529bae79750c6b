// The random-effects quadrature estimator: the Gauss-Hermite rule, the Mills ratio and the exact derivatives of its panel likelihoods.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "data/missing.h"
#include "engine/results.h"
#include "estimation/est_context.h"
#include "matrix/mat_store.h"
#include "models/xtre.h"
#include "models/xtre_quad_panel.h"
#include "data/numeric.h"
#include "test_support.h"

namespace {

TEST(XtreRule, OnePointAndEightPoints) {
    XtreContext c;
    c.quad_n = 1;
    ASSERT_EQ(est_xtre_gh_rule(&c), 0);
    EXPECT_EQ(c.nodes[0], 0);
    EXPECT_NEAR(c.weights[0], std::sqrt(std::numbers::pi), 1e-15);

    // Published 8-point Gauss-Hermite nodes and weights (Abramowitz and
    // Stegun, table 25.10).
    c.quad_n = 8;
    ASSERT_EQ(est_xtre_gh_rule(&c), 0);
    const double x[4] = {2.930637420257, 1.981656756696, 1.157193712447, 0.381186990207};
    const double w[4] = {1.99604072211e-4, 1.70779830074e-2, 2.07802325815e-1, 6.61147012558e-1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(c.nodes[i], x[i], 1e-12) << i;
        EXPECT_NEAR(c.weights[i], w[i], 1e-12 * 10 * w[i] + 1e-15) << i;
        // The second half mirrors the first.
        EXPECT_EQ(c.nodes[7 - i], -c.nodes[i]);
        EXPECT_EQ(c.weights[7 - i], c.weights[i]);
    }
}

TEST(XtreRule, OddRulesHoldZeroOnceAndIntegratePolynomials) {
    for (int n : {5, 12, 25}) {
        XtreContext c;
        c.quad_n = n;
        ASSERT_EQ(est_xtre_gh_rule(&c), 0) << n;
        int zeros = 0;
        // An n-point rule is exact for degree 2n - 1: the integral of
        // x^2 e^(-x^2) is sqrt(pi) / 2, of x^4 e^(-x^2) 3 sqrt(pi) / 4.
        double m0 = 0, m2 = 0, m4 = 0;
        for (int t = 0; t < n; ++t) {
            if (std::fabs(c.nodes[t]) < 1e-14) ++zeros;
            const double x2 = c.nodes[t] * c.nodes[t];
            m0 += c.weights[t];
            m2 += c.weights[t] * x2;
            m4 += c.weights[t] * x2 * x2;
        }
        EXPECT_EQ(zeros, n % 2) << n;
        const double sp = std::sqrt(std::numbers::pi);
        EXPECT_NEAR(m0, sp, 1e-12) << n;
        EXPECT_NEAR(m2, sp / 2, 1e-12) << n;
        EXPECT_NEAR(m4, 3 * sp / 4, 1e-11) << n;
    }
}

TEST(XtreRule, LargeRulesIntegratePolynomials) {
    // The largest rules the command takes: the first guesses of the outer
    // roots land on neighbours from about 180 points on, and the outer
    // weights underflow near 1000. Every rule is still exact for low
    // degrees (the integrals of x^2 and x^4 e^(-x^2) are sqrt(pi) / 2 and
    // 3 sqrt(pi) / 4), its roots decrease strictly, and its largest root
    // is near sqrt(2n + 1), where the asymptotics put it.
    const double sp = std::sqrt(std::numbers::pi);
    for (int n : {178, 200, 201, 513, 1000}) {
        XtreContext c;
        c.quad_n = n;
        ASSERT_EQ(est_xtre_gh_rule(&c), 0) << n;
        double m0 = 0, m2 = 0, m4 = 0;
        for (int t = 0; t < n; ++t) {
            const double x2 = c.nodes[t] * c.nodes[t];
            m0 += c.weights[t];
            m2 += c.weights[t] * x2;
            m4 += c.weights[t] * x2 * x2;
        }
        EXPECT_NEAR(m0, sp, 1e-12) << n;
        EXPECT_NEAR(m2, sp / 2, 1e-11) << n;
        EXPECT_NEAR(m4, 3 * sp / 4, 1e-10) << n;
        for (int t = 1; t < (n + 1) / 2; ++t) ASSERT_LT(c.nodes[t], c.nodes[t - 1]) << n << " " << t;
        EXPECT_NEAR(c.nodes[0], std::sqrt(2.0 * n + 1) - 1.85575 * std::pow(2.0 * n + 1, -1.0 / 6), 0.01) << n;
    }
}

TEST(XtreRule, UnsoundRulesAreRefused) {
    // Each fault of a rule that would spoil the fit: a root found twice,
    // roots out of order, a weight lost, a mirror that differs, a
    // non-finite weight, and for odd n a middle root that is not 0.
    XtreContext c;
    c.quad_n = 6;
    ASSERT_EQ(est_xtre_gh_rule(&c), 0);
    const std::vector<double> X = c.nodes, W = c.weights;
    EXPECT_TRUE(est_xtre_gh_sound(X.data(), W.data(), 6));
    struct Fault {
        const char* what;
        void (*apply)(std::vector<double>& x, std::vector<double>& w);
    };
    const Fault faults[] = {
        {"twice", [](std::vector<double>& x, std::vector<double>&) { x[1] = x[0], x[4] = x[5]; }},
        {"order", [](std::vector<double>& x, std::vector<double>&) { std::swap(x[0], x[1]), std::swap(x[4], x[5]); }},
        {"lost", [](std::vector<double>&, std::vector<double>& w) { w[2] = w[3] = 0; }},
        {"mirror", [](std::vector<double>& x, std::vector<double>&) { x[5] = -x[0] * (1 + 1e-9); }},
        {"nan", [](std::vector<double>&, std::vector<double>& w) { w[0] = w[5] = std::nan(""); }},
        {"negative", [](std::vector<double>& x, std::vector<double>&) { x[2] = -x[2], x[3] = -x[3]; }},
    };
    for (const Fault& f : faults) {
        std::vector<double> x = X, w = W;
        f.apply(x, w);
        EXPECT_FALSE(est_xtre_gh_sound(x.data(), w.data(), 6)) << f.what;
    }
    c.quad_n = 5;
    ASSERT_EQ(est_xtre_gh_rule(&c), 0);
    EXPECT_TRUE(est_xtre_gh_sound(c.nodes.data(), c.weights.data(), 5));
    c.nodes[2] = 1e-3;
    EXPECT_FALSE(est_xtre_gh_sound(c.nodes.data(), c.weights.data(), 5));
}

TEST(XtreMills, RatioAndItsAsymptoticSeries) {
    // Beyond the switch the series gives the ratio: phi(x) / Phi(x) ~ |x| (1 + 1/x^2 ...).
    EXPECT_NEAR(num_mills_ratio(1, -40), 40.025, 1e-3);
    EXPECT_NEAR(num_mills_ratio(-1, 40), -40.025, 1e-3);
    // Both sides of the switch agree.
    EXPECT_NEAR(num_mills_ratio(1, -29.999999), num_mills_ratio(1, -30.000001), 1e-5);
    // phi(0) / Phi(0) = 2 / sqrt(2 pi).
    EXPECT_NEAR(num_mills_ratio(1, 0), 2 / std::sqrt(2 * std::numbers::pi), 1e-15);
    EXPECT_NEAR(num_mills_ratio(-1, 0), -2 / std::sqrt(2 * std::numbers::pi), 1e-15);
}

TEST(XtreLnNormprob, LogarithmOfTheTailBeyondTheSmallestDouble) {
    // mpmath at 40 digits: log(ncdf(z)).
    struct Case {
        double z, ln;
    };
    const Case cases[] = {
        {-1, -1.8410216450092635058},   {-20, -203.91715537109726394},
        {-29.9, -451.32291245852863447}, {-30, -454.32124395634319711},
        {-38, -726.5572160188201301},    {-40, -804.60844201375378817},
        {-60, -1805.0135606805671387},   {-200, -20006.217280898190402},
        {-1e5, -5000000012.4318639983},  {3, -0.0013508099647481937988},
        {10, -7.6198530241605260704e-24},
    };
    for (const Case& cs : cases)
        EXPECT_NEAR(num_lnnormprob(cs.z), cs.ln, 2e-15 * std::fabs(cs.ln)) << cs.z;
    EXPECT_EQ(num_lnnormprob(40), 0.0);
}

// A log-form model whose observation gives ln f = -707 + 2 eta: a panel of
// one observation at xb 0 and scale 1 has node products e^-707 e^(2 X_t),
// some above and some below the floor 1e-307 (e^-706.9), and the quadrature
// sum (1/sqrt(pi)) sum W_t e^(2 X_t) e^-707, which is e^-706 for the
// integral: ln L = -706.
struct StraddleModel {
    static constexpr bool log_form = true;
    double scale = 1;
    double lik(int, double eta) const { return -707 + 2 * eta; }
};

TEST(XtreNodeProducts, NodesStraddlingTheFloorAreSummedAsTheyAre) {
    XtreContext c;
    c.quad_n = 12;
    c.n_obs = 1;
    c.xb.assign(1, 0);
    ASSERT_EQ(est_xtre_gh_rule(&c), 0);
    std::vector<double> wp(12);
    XtrePanelSum sum;
    ASSERT_EQ(xtre_node_products(c, StraddleModel{}, 0, 0, wp.data(), &sum), 0);
    // The 12-point rule's error for e^(2x) is below 2e-8 of the integral.
    EXPECT_NEAR(sum.log_term(), -706, 1e-7);
}

TEST(XtreNormprobApprox, CloseToTheExactFunctionAndFloored) {
    for (double x : {-2.9, -1.0, 0.0, 0.5, 2.5})
        EXPECT_NEAR(num_normprob_approx(x), 0.5 * std::erfc(-x / std::sqrt(2.0)), 1e-7) << x;
    EXPECT_EQ(num_normprob_approx(-50), XTRE_FLOOR);
}

// ---------------------------------------------------------------- derivatives

// A panel data set held in the context's arrays: rows of (panel, y, y2,
// code, x1, x2).
struct Row {
    double panel, y, y2;
    int code;
    double x1, x2;
};

const std::vector<Row> ROWS = {
    {1, 1, 1, 1, 0.5, 1},  {1, 0, 2, 4, -1.2, 0}, {1, 2, 2, 2, 0.3, 1},
    {2, 0, 0, 3, 1.5, 0},  {2, 1, 2.5, 0, 0.1, 1},
    {3, 3, 3, 1, -0.4, 0},                                     // a panel of one
    {4, 1, 1, 1, 2.0, 1},  {4, 0, 0.5, 5, -0.7, 1}, {4, 2, 4, 2, 0.9, 0}, {4, 1, 3, 3, 0.2, 0},
};

class XtreDerivs : public DataTest {
protected:
    void build(int model, bool constant, int quad) {
        c_ = XtreContext{};
        c_.model = model;
        c_.quad_n = quad;
        c_.constant = constant ? 1 : 0;
        c_.n_cov = 2;
        c_.n_eq = model >= XTRE_REGRESS ? 3 : 2;
        const int anc = c_.n_eq - 1;
        c_.anc_index = c_.n_cov + c_.constant;
        k_ = c_.anc_index + anc;
        c_.n_obs = static_cast<int>(ROWS.size());
        const XtrePanelLl lls[] = {nullptr, est_xtre_probit_ll, est_xtre_logit_ll,
                                   est_xtre_cloglog_ll, est_xtre_poisson_ll,
                                   est_xtre_regress_ll, est_xtre_intreg_ll};
        c_.panel_ll = lls[model];
        std::vector<double> panels;
        for (const Row& r : ROWS) {
            panels.push_back(r.panel);
            c_.y.push_back(r.y);
            c_.y2.push_back(model == XTRE_POISSON ? std::lgamma(r.y + 1) : r.y2);
            c_.code.push_back(r.code);
            c_.sign.push_back(r.y == 0 ? -1 : 1);
            c_.x.push_back(r.x1);
            c_.x.push_back(r.x2);
            if (constant) c_.x.push_back(1);
            // Panel weights differ between panels.
            c_.weight.push_back(r.panel == 2 ? 2 : 1);
        }
        est_xtre_panels(&c_, panels);
        c_.xb.assign(ROWS.size(), 0);
        ASSERT_EQ(est_xtre_gh_rule(&c_), 0);
        c_.node_prod.assign(static_cast<size_t>(quad), 0);
        c_.cross.assign(static_cast<size_t>((quad + 1 + k_) * k_ + 2 * quad), 0);
        c_.xb_current = 1;
        g_xtre = &c_;
        ml_ = MlContext{};
        ml_.k = k_;
    }
    void TearDown() override {
        g_xtre = nullptr;
        DataTest::TearDown();
    }
    double objective(std::vector<double> b) {
        double f = 0;
        std::vector<double> g(40), H(40 * 40);
        EXPECT_EQ(est_xtre_eval(&ml_, b.data(), &f, g.data(), H.data(), 0), 0);
        return f;
    }
    // Compares the analytic gradient with central differences of the
    // objective, and the analytic Hessian with central differences of the
    // analytic gradient.
    void check(const std::vector<double>& b0) {
        const int ms = mat_matsize();
        std::vector<double> b = b0, g(static_cast<size_t>(ms)), H(static_cast<size_t>(ms * ms));
        double f = 0;
        ASSERT_EQ(est_xtre_eval(&ml_, b.data(), &f, g.data(), H.data(), 1), 0);
        EXPECT_NEAR(f, objective(b0), 1e-12 * std::fabs(f));
        for (int i = 0; i < k_; ++i) {
            const double h = 1e-5 * std::max(1.0, std::fabs(b0[i]));
            std::vector<double> bp = b0, bm = b0;
            bp[i] += h;
            bm[i] -= h;
            const double num = (objective(bp) - objective(bm)) / (2 * h);
            EXPECT_NEAR(g[i], num, 1e-6 * std::max(1.0, std::fabs(num))) << "g " << i;
            std::vector<double> gp(static_cast<size_t>(ms)), gm(static_cast<size_t>(ms)),
                Hx(static_cast<size_t>(ms * ms));
            double fx = 0;
            ASSERT_EQ(est_xtre_eval(&ml_, bp.data(), &fx, gp.data(), Hx.data(), 1), 0);
            ASSERT_EQ(est_xtre_eval(&ml_, bm.data(), &fx, gm.data(), Hx.data(), 1), 0);
            for (int j = 0; j < k_; ++j) {
                const double hn = (gp[j] - gm[j]) / (2 * h);
                EXPECT_NEAR(H[static_cast<size_t>(j * ms + i)], hn, 1e-5 * std::max(1.0, std::fabs(hn)))
                    << "H " << j << "," << i;
                EXPECT_EQ(H[static_cast<size_t>(j * ms + i)], H[static_cast<size_t>(i * ms + j)]);
            }
        }
    }

    XtreContext c_;
    MlContext ml_{};
    int k_ = 0;
};

TEST_F(XtreDerivs, OneParameterModelsMatchNumericalDerivatives) {
    struct Case {
        int model;
        bool constant;
        std::vector<double> b;
    };
    const std::vector<Case> cases = {
        {XTRE_PROBIT, true, {0.4, -0.3, 0.2, 0.5}},
        {XTRE_PROBIT, false, {0.4, -0.3, -1.0}},
        {XTRE_PROBIT, true, {2.5, 1.5, 1.0, 2.0}},   // far into the tails
        {XTRE_LOGIT, true, {0.7, -0.5, 0.1, -0.8}},
        {XTRE_LOGIT, true, {3.0, 2.0, 4.0, 1.5}},
        {XTRE_CLOGLOG, true, {0.3, 0.2, -0.4, 0.0}},
        {XTRE_CLOGLOG, true, {1.0, -1.5, 0.5, 1.2}},
        {XTRE_POISSON, true, {0.2, 0.1, -0.1, -0.5}},
        {XTRE_POISSON, false, {0.5, 0.3, 0.8}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(testing::Message() << "model " << cs.model << " constant " << cs.constant);
        build(cs.model, cs.constant, 12);
        check(cs.b);
    }
}

TEST_F(XtreDerivs, NormalModelsMatchNumericalDerivatives) {
    struct Case {
        int model;
        bool constant;
        std::vector<double> b;
    };
    // Negative deviations count by their absolute values.
    const std::vector<Case> cases = {
        {XTRE_REGRESS, true, {0.4, -0.3, 0.8, 0.9, 1.1}},
        {XTRE_REGRESS, false, {0.4, -0.3, -0.7, 1.3}},
        {XTRE_REGRESS, true, {0.1, 0.2, 0.3, 1.5, -0.6}},
        {XTRE_INTREG, true, {0.4, -0.3, 0.8, 0.9, 1.1}},
        {XTRE_INTREG, false, {0.2, 0.5, -0.6, -1.4}},
        {XTRE_INTREG, true, {1.5, -1.0, 0.3, 2.0, 0.4}},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(testing::Message() << "model " << cs.model << " constant " << cs.constant);
        build(cs.model, cs.constant, 12);
        check(cs.b);
    }
}

TEST_F(XtreDerivs, ClampedCoefficientStaysFinite) {
    // At the clamp rho is within (0, 1) and s stays finite; a coefficient
    // beyond it is evaluated at the clamp and left there.
    // The derivatives are compared just inside the lower clamp, where the
    // central differences stay on one side. At the upper one (s = 1550)
    // the panels' log likelihoods are near -1e6, where differences of the
    // objective are rounding.
    build(XTRE_PROBIT, true, 8);
    check({0.4, -0.3, 0.2, -14 * (1 - 1e-4)});
    for (double a : {-14.0, 14.0}) {
        std::vector<double> b = {0.4, -0.3, 0.2, a}, g(40), H(40 * 40);
        double f = 0;
        ASSERT_EQ(est_xtre_eval(&ml_, b.data(), &f, g.data(), H.data(), 1), 0);
        EXPECT_TRUE(std::isfinite(f));
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(g[static_cast<size_t>(i)])) << i;
    }
    build(XTRE_LOGIT, true, 8);
    std::vector<double> b = {0.4, -0.3, 0.2, -20}, g(40), H(40 * 40);
    double f = 0, f14 = objective({0.4, -0.3, 0.2, -14});
    ASSERT_EQ(est_xtre_eval(&ml_, b.data(), &f, g.data(), H.data(), 1), 0);
    EXPECT_EQ(b[3], -14);
    EXPECT_EQ(f, f14);
}

TEST_F(XtreDerivs, PanelOfOneIsTheNormalDensityWithTotalVariance) {
    build(XTRE_REGRESS, true, 8);
    // Only the one-observation panel 3 (y = 3, x = (-0.4, 0)) weighs in
    // when the others carry weight 0.
    for (size_t i = 0; i < ROWS.size(); ++i) c_.weight[i] = ROWS[i].panel == 3 ? 1 : 0;
    const double bu = 0.8, be = -1.1, xb = 0.4 * -0.4 + 0.5;
    const double v = bu * bu + be * be, r = 3 - xb;
    EXPECT_NEAR(-objective({0.4, -0.3, 0.5, bu, be}),
                -0.5 * (r * r / v + std::log(2 * std::numbers::pi * v)), 1e-13);
}

TEST_F(XtreDerivs, FarPanelsKeepTheirLikelihood) {
    // Probit panels whose outcomes the linear predictor puts beyond the
    // smallest double at every node (normprob(-60) is e^-1805): their
    // likelihood is kept in logarithms, never raised to a floor that would
    // score above the model. mpmath at 50 digits over numpy's 4-point
    // hermgauss rule, a = -14, xb = -60 for every observation:
    //   sum over panels of w ln(sum_t W_t prod_i ncdf(q_i (-60 + s X_t)) / sqrt(pi))
    build(XTRE_PROBIT, true, 4);
    EXPECT_NEAR(-objective({0, 0, -60, -14}), -14440.084527491323568, 1e-12 * 14440);
    EXPECT_EQ(c_.n_floored, 0);
    check({0, 0, -60, -13});
}

TEST_F(XtreDerivs, ZeroObservationDeviationIsAnInvalidPoint) {
    build(XTRE_REGRESS, true, 8);
    EXPECT_GE(objective({0.4, -0.3, 0.5, 0.8, 0}), 1e300);
}

// ---------------------------------------------------------------- rho search

TEST_F(XtreDerivs, RhoSearchStopsAtTheLastRiseOrAtZero) {
    // Panels whose outcomes agree: the likelihood keeps rising with rho, so
    // the search runs to 0.8 and starts from 0.7.
    build(XTRE_LOGIT, true, 12);
    for (size_t i = 0; i < ROWS.size(); ++i) c_.sign[i] = static_cast<signed char>(ROWS[i].panel == 2 ? -1 : 1);
    ml_.log = 1;
    double rho = -1;
    ASSERT_EQ(est_xtre_rho_search(&ml_, &rho, MISSING), 0);
    EXPECT_NEAR(rho, 0.7, 1e-12);
    const std::string log = take();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 9) << log;
    EXPECT_TRUE(matches(log, "(rho =  0\\.[0-9]     log likelihood = [ 0-9.-]{10}\n){9}")) << log;
    EXPECT_EQ(log.substr(0, 20), "rho =  0.0     log l");

    // Outcomes that alternate within every panel: the likelihood falls from
    // rho = 0 at once, and the search gives exactly 0; without the log it
    // prints nothing.
    for (size_t i = 0; i < ROWS.size(); ++i) c_.sign[i] = static_cast<signed char>(i % 2 ? 1 : -1);
    ml_.log = 0;
    ASSERT_EQ(est_xtre_rho_search(&ml_, &rho, MISSING), 0);
    EXPECT_EQ(rho, 0);
    EXPECT_EQ(take(), "");
}

// ---------------------------------------------------------------- command texts

class XtreCommand : public DataTest {};

TEST_F(XtreCommand, IterationLimitNoteAndRefusalMessages) {
    ASSERT_EQ(run("set obs 6"), 0);
    ASSERT_EQ(run("gen id = int((_n + 1) / 2)"), 0);
    ASSERT_EQ(run("gen y = mod(_n, 3) > 0"), 0);
    ASSERT_EQ(run("gen one = 1"), 0);
    ASSERT_EQ(run("matrix b0 = (0, 0)"), 0);
    take();
    // The search log comes before the iteration log; at the iteration
    // limit the note follows and the results are posted all the same.
    EXPECT_EQ(run("_XTRENORM y, i(id) w(one) b(b0) logit iterate(0)"), 0);
    const std::string log = take();
    EXPECT_TRUE(matches(log, "(rho = [ 0-9.]{4}     log likelihood = [^\n]*\n)+"
                             "Iteration 0:   log likelihood = [^\n]*\n"
                             "convergence not achieved\n")) << log;
    EXPECT_EQ(res_get_e_scalar("N"), 6);

    struct Case {
        const char* line;
        int rc;
        const char* text;
    };
    const Case cases[] = {
        {"_XTRENORM y, i(id) w(one) b(b0) logit quad(0)", 198, "quad() must be between 1 and 1000\n"},
        {"_XTRENORM y id in 1/1, i(id) w(one) b(b0) logit", 2000, "insufficient observations\n"},
        {"_XTRENORM y, i(id) w(one) b(b0) logit probit", 198, ""},
        {"_XTRENORM y, i(id) w(one) b(b0)", 197, ""},
        {"_XTRENORM y, i(id) w(one) b(b0) regress nolog", 198, "invalid syntax\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.line), c.rc) << c.line;
        EXPECT_EQ(take(), std::string(c.text) + "r(" + std::to_string(c.rc) + ");\n") << c.line;
    }
}

TEST_F(XtreCommand, StartWithEveryProbabilityAtZeroOrOne) {
    // Three panels of two; the offset puts every index at 1e8, so that a
    // zero outcome's probability is far below the smallest double. Its
    // logarithm is kept (no panel is lost to a floor), and the unrefined
    // start runs the panel variance to its bound: no maximum, and the fit
    // says so with the results posted.
    ASSERT_EQ(run("set obs 6"), 0);
    ASSERT_EQ(run("gen id = int((_n + 1) / 2)"), 0);
    ASSERT_EQ(run("gen y = mod(_n, 3) > 0"), 0);
    ASSERT_EQ(run("gen one = 1"), 0);
    ASSERT_EQ(run("gen double o = 1e8"), 0);
    ASSERT_EQ(run("matrix b0 = (0, .5)"), 0);
    take();
    for (const char* model : {"probit", "logit"}) {
        const std::string line = std::string("_XTRENORM y, i(id) w(one) b(b0) offset(o) norefine ") + model;
        EXPECT_EQ(run(line), 430) << line;
        const std::string log = take();
        EXPECT_TRUE(matches(log, "Iteration 0:   log likelihood = [^\n]*\n"
                                 "(Iteration [0-9]+: +log likelihood = [^\n]*\n)*"
                                 "convergence not achieved\n"
                                 "r\\(430\\);\n")) << log;
        EXPECT_TRUE(is_missing(res_get_e_scalar("N_cd"))) << line;
        EXPECT_EQ(res_get_e_scalar("N"), 6) << line;
    }
}

TEST_F(XtreCommand, FitEndingAtTheLowerBoundConverges) {
    // 100 panels of 10 without a panel effect, without a constant but with
    // a column of ones, and an offset of mean 2: _atanrho goes to its lower
    // bound -14, held there by the evaluator, and the fit stops as soon as
    // the other coefficients have converged. The 12-point likelihood in
    // Python (numpy's hermgauss, scipy's norm.logcdf, each panel's log sum
    // by logsumexp), maximized by BFGS (gtol 1e-10) with _atanrho held at -14:
    //   n = 1..1000; id = (n - 1)//10 + 1; x1 = (n*7 % 11)/5 - 1; x2 = (n*3 % 13)/6 - 1
    //   off = (n*29 % 31 + .5)/31 - .5; v = (n*41 % 103 + .5)/103
    //   yb = v < norm.cdf(.2 + .5*x1 - .3*x2 + off); offset off + 2
    // ll -626.1182674515583 at (.5042415209, -.3123501996, -1.8217302926)
    for (const char* line : {"set obs 1000", "gen long id = int((_n - 1)/10) + 1", "gen one = 1",
                             "gen double x1 = mod(_n*7, 11)/5 - 1", "gen double x2 = mod(_n*3, 13)/6 - 1",
                             "gen double off = (mod(_n*29, 31) + .5)/31 - .5",
                             "gen double v = (mod(_n*41, 103) + .5)/103",
                             "gen double yb = v < normprob(.2 + .5*x1 - .3*x2 + off)", "gen double o2 = off + 2",
                             "matrix b0 = (0, 0, 0, .5)"})
        ASSERT_EQ(run(line), 0) << line;
    take();
    ASSERT_EQ(run("_XTRENORM yb x1 x2 one, i(id) w(one) b(b0) probit quad(12) offset(o2) noconstant nolog "
                  "iterate(100)"),
              0);
    EXPECT_EQ(take(), "");
    EXPECT_NEAR(res_get_e_scalar("ll"), -626.1182674515583, 1e-6);
    for (const char* line : {"assert abs(_b[x1] - .5042415209) < 1e-5", "assert abs(_b[x2] + .3123501996) < 1e-5",
                             "assert abs(_b[one] + 1.8217302926) < 1e-5", "assert _b[_atanrho] == -14"})
        EXPECT_EQ(run(line), 0) << line;
}

}  // namespace
