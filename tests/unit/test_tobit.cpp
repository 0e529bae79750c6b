// tobit and cnreg against the censored normal likelihood maximized in R.
#include <cmath>
#include <string>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/results.h"
#include "matrix/mat_store.h"
#include "models/tobit.h"
#include "test_support.h"

namespace {

// The fixture, in R:
//   y <- c(0,0,1.5,0,2.7,1.1,0.4,3.9,4.4,2.2,5,5); x1 <- 1:12
//   x2 <- c(3,1,4,1,5,2,7,3,6,2,8,4); w <- c(1,2,1,3,1,2,1,2,1,1,3,1)
//   c <- c(-1,-1,0,-1,0,0,0,0,0,0,1,1)
const double kY[12] = {0, 0, 1.5, 0, 2.7, 1.1, 0.4, 3.9, 4.4, 2.2, 5, 5};
const double kX2[12] = {3, 1, 4, 1, 5, 2, 7, 3, 6, 2, 8, 4};
const double kW[12] = {1, 2, 1, 3, 1, 2, 1, 2, 1, 1, 3, 1};
const double kC[12] = {-1, -1, 0, -1, 0, 0, 0, 0, 0, 0, 1, 1};

// Maximized in R by optim (BFGS, then Nelder-Mead, then BFGS with the
// numerical Hessian; reltol 1e-16) on
//   nll <- function(p) { b <- p[1:k]; s <- p[k+1]; si <- s/sqrt(aw); xb <- X %*% b
//     -sum(fw * ifelse(y <= lo, pnorm((lo-xb)/si, log.p=TRUE),
//                ifelse(y >= hi, pnorm((xb-hi)/si, log.p=TRUE),
//                       dnorm((y-xb)/si, log=TRUE) - log(si)))) }
// with X = cbind(x1, x2, 1) (ll_0: X = cbind(rep(1, 12))), se =
// sqrt(diag(solve(hessian))); analytic weights aw = w*12/19, frequency
// weights fw = w. The numerical Hessian is good to about 1e-5.
struct TobitCase {
    const char* line;
    int k;
    double b[4], se[4];
    double ll, ll_0;
    double n_obs;
};
const TobitCase kCases[] = {
    {"tobit y x1 x2, ll(0) ul(5)", 4,
     {0.62915486266153442, 0.32267137864909679, -3.34634383817452008, 1.41446432786137222},
     {0.17900408417274005, 0.24496406706528567, 1.51218255210852193, 0.39311623874225748},
     -14.327538624418597, -22.684808025077999, 12},
    // Limits without numbers take the sample's smallest and largest values.
    {"tobit y x1 x2, ll ul", 4,
     {0.62915486266153442, 0.32267137864909679, -3.34634383817452008, 1.41446432786137222},
     {0.17900408417274005, 0.24496406706528567, 1.51218255210852193, 0.39311623874225748},
     -14.327538624418597, -22.684808025077999, 12},
    {"cnreg y x1 x2, censored(c)", 4,
     {0.62915486266153442, 0.32267137864909679, -3.34634383817452008, 1.41446432786137222},
     {0.17900408417274005, 0.24496406706528567, 1.51218255210852193, 0.39311623874225748},
     -14.327538624418597, -22.684808025077999, 12},
    {"tobit y x1 x2 [fw=w], ll(0)", 4,
     {0.54588378523574654, 0.23668569299330494, -2.66819086121854632, 1.08528993018468567},
     {0.11263823744807933, 0.13757071340705035, 0.76136050069855865, 0.21570923436928871},
     -22.029265993145074, -37.233422274711245, 19},
    {"tobit y x1 x2 [aw=w], ll(0)", 4,
     {0.53793146046132900, 0.21089949681693396, -2.44520228892387914, 1.02141577670976158},
     {0.13141838706414083, 0.16185016609051800, 0.87286854308528838, 0.24207495606454896},
     -14.986919861515892, -25.047334142720068, 12},
    {"tobit y x1 x2, ll(0) noconstant", 3,
     {0.333283111126793430, 0.037981566612325289, 1.378733451076860739, 0},
     {0.11322735861514401, 0.18945593868789051, 0.33878408534700455, 0},
     -18.454281599582302, MISSING, 12},
};

void expect_close(double got, double want, const std::string& what, double tol) {
    EXPECT_NEAR(got, want, tol * (1 + std::fabs(want))) << what;
}

class TobitTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        fresh_data();
        ASSERT_EQ(run("set obs 12"), 0);
        for (const char* v : {"y", "x1", "x2", "w", "c"})
            ASSERT_EQ(run(std::string("gen double ") + v + " = 0"), 0);
        for (int i = 0; i < 12; ++i) {
            dat_put_num(var_find_exact("y"), i + 1, kY[i]);
            dat_put_num(var_find_exact("x1"), i + 1, i + 1);
            dat_put_num(var_find_exact("x2"), i + 1, kX2[i]);
            dat_put_num(var_find_exact("w"), i + 1, kW[i]);
            dat_put_num(var_find_exact("c"), i + 1, kC[i]);
        }
        take();
    }
    void TearDown() override {
        res_clear_e();
        DataTest::TearDown();
    }
};

TEST_F(TobitTest, FitsMatchR) {
    for (const TobitCase& c : kCases) {
        ASSERT_EQ(run(std::string("quietly ") + c.line), 0) << c.line;
        for (int j = 0; j < c.k; ++j) {
            expect_close(est_matrix_elem("_b", 0, j), c.b[j], std::string(c.line) + " b" + std::to_string(j), 1e-6);
            expect_close(std::sqrt(est_matrix_elem("VCE", j, j)), c.se[j], std::string(c.line) + " se" + std::to_string(j),
                         1e-4);
        }
        expect_close(res_get_e_scalar("ll"), c.ll, c.line, 1e-8);
        EXPECT_EQ(res_get_e_scalar("N"), c.n_obs) << c.line;
        // The model has c.k - 2 regressors with a constant, c.k - 1 without.
        const double df_m = is_missing(c.ll_0) ? c.k - 1 : c.k - 2;
        EXPECT_EQ(res_get_e_scalar("df_m"), df_m) << c.line;
        EXPECT_EQ(res_get_e_scalar("df_r"), c.n_obs - df_m) << c.line;
        if (is_missing(c.ll_0)) {
            EXPECT_TRUE(is_missing(res_get_e_scalar("ll_0"))) << c.line;
            EXPECT_TRUE(is_missing(res_get_e_scalar("r2_p"))) << c.line;
        } else {
            expect_close(res_get_e_scalar("ll_0"), c.ll_0, c.line, 1e-8);
            expect_close(res_get_e_scalar("chi2"), 2 * (c.ll - c.ll_0), c.line, 1e-8);
        }
    }
}

// Fits with an offset of any location, with and without a constant (a
// column of ones, the dummies of every level), on data whose sigma is near
// 1e-3: the offset is read about its mean, the constant or the columns that
// make it up taking up its location, so the index keeps its digits. In R
// (survival's survreg, dist "gaussian", rel.tolerance 1e-14):
//   i <- 1:200; x1 <- ((i*7) %% 11)/5 - 1; x2 <- ((i*3) %% 13)/6 - 1
//   g <- i %% 3; d1 <- g == 0; d2 <- g == 1; d3 <- g == 2; one <- 1
//   e <- ((i*37) %% 17 - 8)/7; base <- .001*(.3*x2 + (i %% 4)/8 - .2)
//   ys <- .001*(.4 + x1 - .8*x2 + .3*d2 + e) + base
//   y <- pmin(pmax(ys, 0), .0015)   (63 left-, 33 right-censored)
//   S <- Surv(ifelse(y <= 0, NA, y), ifelse(y >= .0015, NA, y), type = "interval2")
//   survreg(S ~ x1 + x2 + offset(off)); survreg(S ~ 1 + offset(off)) for ll_0
//   survreg(S ~ 0 + d1 + d2 + d3 + x1 + offset(off))
// with off <- (base + s) - s, the values a double holds of the shifted
// offset: base at s = 0, and at s = 1e8 its own figures (the "8" rows).
// Analytic weights w <- 1 + (i %% 4), normalized to sum 200, scale sigma by
// 1/sqrt(w): that likelihood written out in R and maximized by optim (BFGS,
// Nelder-Mead, BFGS; reltol 1e-16).
TEST_F(TobitTest, OffsetOfAnyLocation) {
    fresh_data();
    for (const char* line :
         {"set obs 200", "gen double x1 = mod(_n*7, 11)/5 - 1", "gen double x2 = mod(_n*3, 13)/6 - 1",
          "gen double g = mod(_n, 3)", "gen double d1 = g == 0", "gen double d2 = g == 1", "gen double d3 = g == 2",
          "gen double one = 1", "gen double w = 1 + mod(_n, 4)", "gen double e = (mod(_n*37, 17) - 8)/7",
          "gen double base = .001*(.3*x2 + mod(_n, 4)/8 - .2)",
          "gen double ys = .001*(.4 + x1 - .8*x2 + .3*d2 + e) + base",
          "gen double y = cond(ys < 0, 0, cond(ys > .0015, .0015, ys))",
          "gen double c = cond(ys < 0, -1, cond(ys > .0015, 1, 0))"})
        ASSERT_EQ(run(line), 0) << line;
    struct Case {
        const char* line;
        int k;              // coefficients before _se
        unsigned shifted;   // bit j: coefficient j takes up the offset's location
        double b[4], sigma, ll, ll_0;
        double b8[4], sigma8, ll8, ll_08;
        double tol;         // relative, of b and sigma
    };
    const Case cases[] = {
        {"tobit y x1 x2, ll(0) ul(.0015)", 3, 4u,
         {0.000932807626875323, -0.000816413344845218, 0.000501150968916522}, 0.000737886322002649,
         532.456813822960, 467.134558272935,
         {0.00093280672861258, -0.000816412886958852, 0.000501151024904879}, 0.000737886169579817,
         532.456827723224, 467.134628314779, 1e-6},
        {"tobit y one x1 x2, noconstant ll(0) ul(.0015)", 3, 1u,
         {0.000501150968916522, 0.000932807626875323, -0.000816413344845218}, 0.000737886322002649,
         532.456813822960, MISSING,
         {0.000501151024904879, 0.00093280672861258, -0.000816412886958852}, 0.000737886169579817,
         532.456827723224, MISSING, 1e-6},
        {"tobit y d1 d2 d3 x1, noconstant ll(0) ul(.0015)", 4, 7u,
         {0.000393834820658497, 0.00064743970468574, 0.000358910180459076, 0.000993726041933944},
         0.000947262629120384, 501.494727087221, MISSING,
         {0.000393834861980436, 0.000647439304319139, 0.000358910889373762, 0.00099372503414604},
         0.000947262328163886, 501.494752445237, MISSING, 1e-6},
        {"cnreg y one x1 x2 [aw=w], noconstant censored(c)", 3, 1u,
         {0.000482961082151803, 0.00090336012889375, -0.000805603834265389}, 0.000744648678285563,
         524.709479765725, MISSING,
         {0.000482961221100721, 0.000903358982235006, -0.000805603411216563}, 0.000744648286570485,
         524.709524520041, MISSING, 1e-5},
    };
    ASSERT_EQ(run("gen double off = base"), 0);
    for (const char* shift : {"0", "20", "1e4", "1e8"}) {
        ASSERT_EQ(run(std::string("replace off = base + ") + shift), 0);
        const double s = std::stod(shift);
        const bool far = s == 1e8;
        for (const Case& c : cases) {
            const std::string line = std::string(c.line) + " offset(off)";
            const std::string what = line + "  [shift " + shift + "]";
            ASSERT_EQ(run("quietly " + line), 0) << what;
            const double* b = far ? c.b8 : c.b;
            for (int j = 0; j < c.k; ++j) {
                // A coefficient holding -s keeps its digits to those a
                // double has there.
                const bool moved = (c.shifted >> j) & 1u;
                const double at = est_matrix_elem("_b", 0, j) + (moved ? s : 0);
                EXPECT_NEAR(at, b[j], c.tol * std::fabs(b[j]) + (moved ? 4e-16 * s : 0))
                    << what << " b" << j;
            }
            EXPECT_NEAR(est_matrix_elem("_b", 0, c.k), far ? c.sigma8 : c.sigma, c.tol * c.sigma) << what << " _se";
            expect_close(res_get_e_scalar("ll"), far ? c.ll8 : c.ll, what, 1e-10);
            if (!is_missing(c.ll_0)) expect_close(res_get_e_scalar("ll_0"), far ? c.ll_08 : c.ll_0, what + " ll_0", 1e-10);
        }
    }
}

TEST_F(TobitTest, CensoredTailsStayFinite) {
    // Twelve standard deviations on the wrong side: the asymptotic form
    // -(ln(2 pi) + 144)/2 - ln(12 / L), L = 1 - 1/z^2 + 3/z^4 - 15/z^6 + 105/z^8.
    const double z2 = 144;
    const double L = 1 - 1 / z2 + 3 / (z2 * z2) - 15 / (z2 * z2 * z2) + 105 / (z2 * z2 * z2 * z2);
    const double want = -(std::log(2 * M_PI) + 144) / 2 - std::log(12 / L);
    double ll = 0, lambda = 0, mu = 0;
    ASSERT_TRUE(est_tobit_obs(0, -12, &ll, &lambda, &mu));
    EXPECT_DOUBLE_EQ(ll, want);
    ASSERT_TRUE(est_tobit_obs(2, 12, &ll, &lambda, &mu));
    EXPECT_DOUBLE_EQ(ll, want);
    EXPECT_LT(lambda, 0);
    // Inside its limit by more than 6 it contributes nothing.
    EXPECT_FALSE(est_tobit_obs(0, 6.5, &ll, &lambda, &mu));
    EXPECT_FALSE(est_tobit_obs(2, -6.5, &ll, &lambda, &mu));
    // Between the cut-offs: ln Phi(z) and the inverse Mills ratio (R:
    // pnorm(-3, log.p=TRUE); dnorm(-3)/pnorm(-3)).
    ASSERT_TRUE(est_tobit_obs(0, -3, &ll, &lambda, &mu));
    EXPECT_NEAR(ll, -6.6077262215103492, 1e-12);
    EXPECT_NEAR(lambda, 3.2830986549304368, 1e-12);
}

TEST_F(TobitTest, SavedResultsAndRefusals) {
    ASSERT_EQ(run("quietly tobit y x1 x2, ll ul(5)"), 0);
    char buf[RES_PAIR_BUF];
    EXPECT_EQ(res_get_e_scalar("llopt"), 0);
    EXPECT_EQ(res_get_e_scalar("ulopt"), 5);
    EXPECT_STREQ(res_get_e_macro("predict", buf, sizeof buf), "tobit_p");
    EXPECT_STREQ(res_get_e_macro("cmd", buf, sizeof buf), "tobit");
    EXPECT_EQ(run("cnreg"), 301);
    ASSERT_EQ(run("quietly cnreg y x1, censored(c)"), 0);
    EXPECT_STREQ(res_get_e_macro("censored", buf, sizeof buf), "c");
    EXPECT_EQ(run("tobit"), 301);
    EXPECT_EQ(run("tobit y x1"), 198);
    EXPECT_EQ(run("cnreg y x1"), 198);
    EXPECT_EQ(run("tobit y x1, ll(10)"), 2000);
    EXPECT_EQ(run("tobit y x1 in 1/3, ll(0)"), 2000);
}

}  // namespace
