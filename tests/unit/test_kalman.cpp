// _kalman1: predictions, their mean squared errors and likelihood terms against R.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "matrix/mat_family.h"
#include "matrix/mat_store.h"
#include "test_support.h"

namespace {

class KalmanTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        fresh_data();
    }
    void TearDown() override {
        run("matrix drop _all");
        DataTest::TearDown();
    }
    // Observations with times t and values of y (MISSING allowed) and x.
    void data(const std::vector<double>& t, const std::vector<double>& y,
              const std::vector<double>& x = {}) {
        ASSERT_EQ(run("set obs " + std::to_string(t.size())), 0);
        for (const char* v : {"t", "y", "x", "yhat", "mse", "llf"})
            ASSERT_EQ(run(std::string("gen double ") + v + " = ."), 0);
        for (size_t i = 0; i < t.size(); ++i) {
            const int obs = static_cast<int>(i) + 1;
            dat_put_num(var_find_exact("t"), obs, t[i]);
            dat_put_num(var_find_exact("y"), obs, y[i]);
            if (!x.empty()) dat_put_num(var_find_exact("x"), obs, x[i]);
        }
        ASSERT_EQ(run("sort t"), 0);
        ASSERT_EQ(run("char _dta[_TStvar] t"), 0);
    }
    // The local-level model: F = H = 1, unit noise variances, state 0 with variance 1.
    void local_level() {
        for (const char* m : {"F = (1)", "Z = (0)", "Q = (1)", "b = (0)", "H = (1)", "xi = (0)",
                              "R = (1)", "P = (1)"})
            ASSERT_EQ(run(std::string("matrix ") + m), 0);
        ASSERT_EQ(run("matrix colnames b = _cons"), 0);
    }
    static double at(const char* v, int obs) { return dat_get_num(var_find_exact(v), obs); }
    static double mat(const char* name, int i, int j) {
        char internal[MAT_INTERNAL_BUF];
        MatHandle h;
        mat_fetch(mat_internal_name(internal, name, 'm'), &h);
        return mat_get_elem(&h, i, j);
    }
    static constexpr const char* kRun = "_kalman1 yhat mse llf : y F Z Q b H xi Z R P";
};

TEST_F(KalmanTest, LocalLevelTwoObservations) {
    data({1, 2}, {1, 2});
    local_level();
    ASSERT_EQ(run(kRun), 0);
    const double yhat[] = {0, 2.0 / 3}, mse[] = {3, 8.0 / 3}, llf[] = {-1.634911, -1.742686};
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(at("yhat", i + 1), yhat[i], 1e-12);
        EXPECT_NEAR(at("mse", i + 1), mse[i], 1e-12);
        EXPECT_NEAR(at("llf", i + 1), llf[i], 1e-6);
    }
    EXPECT_NEAR(mat("xi", 0, 0), 1.5, 1e-12);
    EXPECT_NEAR(mat("P", 0, 0), 0.625, 1e-12);
}

TEST_F(KalmanTest, LocalLevelInOtherUnits) {
    // y in other units, and the variances in their square: the predictions
    // and their mean squared errors follow the units, and each likelihood
    // term shifts by -ln(factor).
    const double yhat[] = {0, 2.0 / 3}, mse[] = {3, 8.0 / 3}, llf[] = {-1.634911, -1.742686};
    for (double f : {1e-12, 1e12}) {
        data({1, 2}, {f, 2 * f});
        char v[32];
        std::snprintf(v, sizeof v, "%.17g", f * f);
        for (const std::string m : {"F = (1)", "Z = (0)", "b = (0)", "H = (1)", "xi = (0)"})
            ASSERT_EQ(run("matrix " + m), 0);
        for (const char* m : {"Q", "R", "P"}) ASSERT_EQ(run(std::string("matrix ") + m + " = (" + v + ")"), 0) << m;
        ASSERT_EQ(run("matrix colnames b = _cons"), 0);
        ASSERT_EQ(run(kRun), 0) << f;
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(at("yhat", i + 1) / f, yhat[i], 1e-12) << f;
            EXPECT_NEAR(at("mse", i + 1) / (f * f), mse[i], 1e-12) << f;
            EXPECT_NEAR(at("llf", i + 1) + std::log(f), llf[i], 1e-6) << f;
        }
        ASSERT_EQ(run("drop _all"), 0);
        ASSERT_EQ(run("matrix drop _all"), 0);
    }
}

TEST_F(KalmanTest, StandardizedInnovationsMatchR) {
    // yl <- c(1,2,4,3,5); mod <- list(T=matrix(1), Z=1, h=1, V=matrix(1), a=0,
    //   P=matrix(1), Pn=matrix(2)); KalmanRun(yl, mod)$resid
    const double resid[] = {0.577350269189625842, 0.816496580927726145, 1.543033499620918958,
                            -0.029424494316824881, 1.224796416808223265};
    data({1, 2, 3, 4, 5}, {1, 2, 4, 3, 5});
    local_level();
    ASSERT_EQ(run(kRun), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR((at("y", i + 1) - at("yhat", i + 1)) / std::sqrt(at("mse", i + 1)), resid[i],
                    1e-12);
}

TEST_F(KalmanTest, TrendModelWithRegressorGapAndMissingMatchesR) {
    // A local linear trend with a regressor, a gap at t = 6 and y missing at
    // t = 8, filtered by the recursion written out in R:
    //   F <- matrix(c(1,0,1,1),2); H <- matrix(c(1,0),2); Q <- diag(c(.5,.1)); R <- 1.2
    //   xi <- c(0,0); P <- diag(c(10,10)); tau <- tt[1]-1
    //   for each i: while (tau < tt[i]) { xi <- F %*% xi; P <- F %*% P %*% t(F) + Q; tau <- tau+1 }
    //     yhat <- .7*x[i] + .3 + sum(H*xi); M <- c(t(H) %*% P %*% H + R)
    //     if y[i] missing: llf 0, no update; else e <- y[i]-yhat
    //     llf <- -(log(2*pi)+log(M)+e^2/M)/2; K <- P %*% H / M
    //     xi <- xi + K*e; P <- P - K %*% t(H) %*% P
    const std::vector<double> t = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12};
    const std::vector<double> y = {1.2, 2.3, 2.1, 3.9, 4.4, 6.8, MISSING, 8.1, 9.4, 9.0, 11.2};
    const std::vector<double> x = {0.5, 1.0, -0.3, 0.8, 0.1, 0.4, 0.9, -1.0, 0.2, 0.6, 0.3};
    const double want[11][3] = {
        {0.64999999999999991, 21.6999999999999993, -2.4645647095608290},
        {1.77304147465437789, 9.4313364055299527, -2.0556788535691530},
        {1.91414492328740349, 6.0030733900127027, -1.8179513534998291},
        {3.50102756088488443, 4.4417832977505087, -1.6823848699996393},
        {4.08577708640450865, 3.7858965839180447, -1.5976198827653711},
        {6.22079297610649373, 5.8908934212876547, -1.8341168928658411},
        {8.00638224290462119, 3.5192324935943917, 0},
        {7.65075141562884120, 5.7226497604901967, -1.8087883193554588},
        {9.90547028402285612, 3.4676244312334754, -1.5775142252133467},
        {10.82839008857670571, 3.2567160353016602, -2.0225468666514401},
        {10.11866298244253670, 3.2397652280821223, -1.6871479910911300}};
    data(t, y, x);
    for (const char* m : {"F = (1,1\\0,1)", "Z = (0)", "Q = (.5,0\\0,.1)", "b = (.7,.3)",
                          "H = (1\\0)", "xi = (0\\0)", "R = (1.2)", "P = (10,0\\0,10)"})
        ASSERT_EQ(run(std::string("matrix ") + m), 0);
    ASSERT_EQ(run("matrix colnames b = x _cons"), 0);
    ASSERT_EQ(run(kRun), 0);
    for (int i = 0; i < 11; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(at(c == 0 ? "yhat" : c == 1 ? "mse" : "llf", i + 1), want[i][c], 1e-10)
                << i << " " << c;
    const double xi[] = {10.28947578613987623, 0.84616925903045814};
    const double p[2][2] = {{0.75552334856916414, 0.21219504166297609},
                            {0.21219504166297609, 0.36253894846124862}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(mat("xi", i, 0), xi[i], 1e-10);
        for (int j = 0; j < 2; ++j) EXPECT_NEAR(mat("P", i, j), p[i][j], 1e-10);
    }
}

TEST_F(KalmanTest, PrimingStatesOnlyAndExcludedObservations) {
    // primeiter(3): four prediction steps before the first observation
    // (three with p0), each adding 1 to the state variance.
    data({1, 2, 3}, {1, 2, 4});
    local_level();
    ASSERT_EQ(run(std::string(kRun) + ", primeiter(3)"), 0);
    EXPECT_DOUBLE_EQ(at("mse", 1), 6);
    local_level();
    ASSERT_EQ(run(std::string(kRun) + ", prime(3) p0"), 0);
    EXPECT_DOUBLE_EQ(at("mse", 1), 5);
    // stateonly: prediction alone, so the variance grows by 1 a step and the
    // state stays 0.
    local_level();
    ASSERT_EQ(run(std::string(kRun) + ", stateonly"), 0);
    EXPECT_DOUBLE_EQ(at("mse", 3), 5);
    EXPECT_DOUBLE_EQ(mat("P", 0, 0), 4);
    EXPECT_DOUBLE_EQ(mat("xi", 0, 0), 0);
    // Observations outside if and in keep their values.
    ASSERT_EQ(run("replace llf = 99"), 0);
    local_level();
    ASSERT_EQ(run(std::string(kRun) + " if t != 2"), 0);
    EXPECT_EQ(at("llf", 2), 99);
    // Repeated time values: the second is updated from the same prediction.
    fresh_data();
    data({1, 1}, {1, 1});
    local_level();
    ASSERT_EQ(run(kRun), 0);
    EXPECT_NEAR(at("mse", 2), 2.0 / 3 + 1, 1e-12);
}

TEST_F(KalmanTest, RefusesUnsetTimeAndNonconformableMatrices) {
    data({1, 2}, {1, 2});
    local_level();
    take();
    ASSERT_EQ(run("char _dta[_TStvar]"), 0);
    EXPECT_EQ(run(kRun), 111);
    ASSERT_EQ(run("char _dta[_TStvar] t"), 0);
    take();
    struct Case {
        std::vector<const char*> matrices;
        const char* message;
    } cases[] = {
        {{"H = (1\\0)", "xi = (0\\0\\0)"}, "(H')(Xi)\nconformability error\n"},
        {{"xi = (0\\0)"}, "(H')(Xi)\nmatrix 1 wants to be a scalar\n"},
        {{"P = (1,0)"}, "(P)(H)\nmatrix 2 wants to be a scalar\n"},
        {{"R = (1,0\\0,1)"}, "H + R\n"},
        {{"Q = (1,0\\0,1)"}, "F + Q\n"},
    };
    for (const Case& c : cases) {
        local_level();
        for (const char* m : c.matrices) ASSERT_EQ(run(std::string("matrix ") + m), 0);
        take();
        EXPECT_EQ(run(kRun), 503) << c.matrices[0];
        EXPECT_NE(take().find(c.message), std::string::npos) << c.matrices[0];
    }
    local_level();
    EXPECT_EQ(run("_kalman1 yhat mse llf y F Z Q b H xi Z R P"), 198);
    EXPECT_EQ(run("_kalman1 yhat mse llf : y F Z Q b H xi Z R nosuch"), 111);
    // Matrices 6 and 9 are written only on success.
    EXPECT_DOUBLE_EQ(mat("xi", 0, 0), 0);
}

TEST_F(KalmanTest, FailureMidwayLeavesOutputsAsTheyWere) {
    // The missing time of the last observation stops the filter after two
    // observations were filtered: their predictions, the state and its
    // variance are not written.
    data({1, 2, MISSING}, {1, 2, 3});
    local_level();
    EXPECT_EQ(run(kRun), 451);
    for (int obs = 1; obs <= 3; ++obs)
        for (const char* v : {"yhat", "mse", "llf"}) EXPECT_EQ(at(v, obs), MISSING) << v << obs;
    EXPECT_DOUBLE_EQ(mat("xi", 0, 0), 0);
    EXPECT_DOUBLE_EQ(mat("P", 0, 0), 1);
}

}  // namespace
