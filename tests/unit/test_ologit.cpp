// ologit, oprobit and mlogit against R: MASS::polr and nnet::multinom on one small data set.
#include <cmath>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/numeric.h"
#include "data/variables.h"
#include "engine/results.h"
#include "matrix/mat_store.h"
#include "models/ologit.h"
#include "test_support.h"

namespace {

// The fixture, in R:
//   y <- c(1,1,2,1,3,2,2,3,1,3,2,3,3,2,1,3,2,3,1,2); x1 <- (1:20)/4
//   x2 <- c(3,1,4,1,5,9,2,6,5,3,5,8,9,7,9,3,2,3,8,4)
//   w <- c(1,2,1,1,2,1,3,1,1,2,1,1,2,1,1,3,1,2,1,1)
const double kY[20] = {1, 1, 2, 1, 3, 2, 2, 3, 1, 3, 2, 3, 3, 2, 1, 3, 2, 3, 1, 2};
const double kX2[20] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4};
const double kW[20] = {1, 2, 1, 1, 2, 1, 3, 1, 1, 2, 1, 1, 2, 1, 1, 3, 1, 2, 1, 1};

// Coefficients in the order of e(b), standard errors, ll and ll_0.
struct FitCase {
    const char* line;
    int k, df_m;
    double b[6], se[6];
    double ll, ll_0;
};

// library(MASS)
// f <- polr(factor(y) ~ x1 + x2, method = M, weights = wt, Hess = TRUE,
//           control = list(reltol = 1e-14))
// c(coef(f), f$zeta); sqrt(diag(vcov(f))); logLik(f)
// logLik(polr(factor(y) ~ 1, method = M, weights = wt))
const FitCase kOrdered[] = {
    {"ologit y x1 x2", 4, 2,
     {0.282592466220484506, 0.067207532973541526, 0.174368772425078311, 1.718498914514509313},
     {0.29685095492490321, 0.16418133935008014, 1.08369386525057410, 1.15613963983885726},
     -21.300022747962270, -21.921346586774412},
    {"ologit y x1 x2 [fw=w]", 4, 2,
     {0.480452264442989108, 0.070757944248233326, 0.273633659172819899, 1.799554421497587819},
     {0.27520758460983080, 0.14436187290922389, 0.88214927200615090, 0.96008402822129713},
     -28.954867475352685, -30.910845183197409},
    {"oprobit y x1 x2", 4, 2,
     {0.169224560086477377, 0.030402689508705515, 0.054395629510365140, 0.997635893653804895},
     {0.18213409985146684, 0.10000549640472273, 0.65855069585812454, 0.67853254676833874},
     -21.334407640421468, -21.921346568992213},
    {"oprobit y x1 x2 [fw=w]", 4, 2,
     {0.276115466639259344, 0.023382603678482865, 0.075134496411839807, 0.977599358357386095},
     {0.161498211719520113, 0.086256767098327664, 0.535152523320710505, 0.552650669715960663},
     -29.118792800391333, -30.910845183217145},
};

// library(nnet)
// f <- multinom(relevel(factor(y), ref = B) ~ x1 + x2, weights = wt, Hess = TRUE,
//               reltol = 1e-14, maxit = 1000)
// coef(f) (the constant moved last); sqrt(diag(solve(f$Hessian))); logLik(f)
// The default base is the most frequent outcome, the smallest among equals:
// 2 unweighted (6, 7, 7 observations), 3 weighted (7, 9, 13).
const FitCase kMultinomial[] = {
    {"mlogit y x1 x2", 6, 4,
     {-0.367858997105448227, 0.032453450780966113, 0.58836362820004695,
      0.038978296985051938, 0.078875122637353579, -0.50567531098374829},
     {0.42998261820402844, 0.23074690603648648, 1.34075857792039743,
      0.39080260009143536, 0.21093574675969559, 1.45834095133880659},
     -21.212906449796971, -21.921346568937103},
    {"mlogit y x1 x2, basecategory(3)", 6, 4,
     {-0.406837285459366649, -0.046421670124527289, 1.09403891658376828,
      -0.038978292957289794, -0.078875124778634204, 0.50567529490220076},
     {0.43804521611632768, 0.22926053904403706, 1.42896250423063687,
      0.39080260053551441, 0.21093574735131421, 1.45834095077542791},
     -21.212906449796968, -21.921346568937107},
    {"mlogit y x1 x2 [fw=w]", 6, 4,
     {-0.68195265790517956, -0.022940273613248532, 1.15979885340616051,
      -0.24829677428584288, -0.083973839437748832, 0.70994519381421395},
     {0.41593638798257371, 0.20418027749180584, 1.19306504717265338,
      0.33208604733218144, 0.17789875734218352, 1.17065968247634511},
     -28.979688787488058, -30.910845183195946},
};

void expect_close(double got, double want, const std::string& what, double tol) {
    EXPECT_NEAR(got, want, tol * (1 + std::fabs(want))) << what;
}

class OrderedTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        fresh_data();
        ASSERT_EQ(run("set obs 20"), 0);
        for (const char* v : {"y", "x1", "x2", "w"}) ASSERT_EQ(run(std::string("gen double ") + v + " = 0"), 0);
        for (int i = 0; i < 20; ++i) {
            dat_put_num(var_find_exact("y"), i + 1, kY[i]);
            dat_put_num(var_find_exact("x1"), i + 1, (i + 1) / 4.0);
            dat_put_num(var_find_exact("x2"), i + 1, kX2[i]);
            dat_put_num(var_find_exact("w"), i + 1, kW[i]);
        }
        take();
    }
    void TearDown() override {
        res_clear_e();
        DataTest::TearDown();
    }
    // Element i of e(b) read as one row, and the variance's diagonal.
    static double coef(int i) {
        MatTypeGuard type(OBJ_EST);
        MatHandle h;
        mat_find("_b", &h);
        return h.obj ? mat_get_elem(&h, i / h.cols, i % h.cols) : MISSING;
    }
    static double var(int i) {
        MatTypeGuard type(OBJ_EST);
        MatHandle h;
        mat_find("VCE", &h);
        return h.obj ? mat_get_elem(&h, i, i) : MISSING;
    }
    void check(const FitCase& c) {
        ASSERT_EQ(run(std::string("quietly ") + c.line), 0) << c.line;
        for (int j = 0; j < c.k; ++j) {
            expect_close(coef(j), c.b[j], std::string(c.line) + " b" + std::to_string(j), 1e-5);
            expect_close(std::sqrt(var(j)), c.se[j], std::string(c.line) + " se" + std::to_string(j), 1e-4);
        }
        expect_close(res_get_e_scalar("ll"), c.ll, c.line, 1e-8);
        expect_close(res_get_e_scalar("ll_0"), c.ll_0, c.line, 1e-8);
        expect_close(res_get_e_scalar("chi2"), 2 * (c.ll - c.ll_0), c.line, 1e-6);
        EXPECT_EQ(res_get_e_scalar("df_m"), c.df_m) << c.line;
        EXPECT_EQ(res_get_e_scalar("k_cat"), 3) << c.line;
    }
};

TEST_F(OrderedTest, OrderedFitsMatchR) {
    for (const FitCase& c : kOrdered) check(c);
}

// An offset of any location: the cut points take it up, and the fit is the
// one of the offset off = mod(_n, 5)/4 - .5 with every cut point moved by the
// shift. Newton's method in mpmath at 40 digits on the same likelihood
// (F the logistic or normal distribution function, off as above):
//   ll = sum(log(F(c1 - xb)) if y == 1 else log(F(c2 - xb) - F(c1 - xb)) if y == 2
//            else log(1 - F(c2 - xb))), xb = b1*x1 + b2*x2 + off
//   se = sqrt(diag(-H^-1)) at the maximum, H by mp.diff
// In R: polr(factor(y) ~ x1 + x2 + offset(off + s), method = M, Hess = TRUE).
// One observation's probability and its derivative by the index where the
// index lies far from the cut points: each from the tail that keeps its
// digits (1 - F there would be 0), and from the logarithms of the tails
// where P itself underflows. mpmath at 40 digits:
//   top probit     ncdf(-10)                 npdf(10)/ncdf(-10)
//   bottom probit  ncdf(-13)                 -npdf(-13)/ncdf(-13)
//   top logit      1/(1+exp(40))             1 - 1/(1+exp(40)) (the logistic's f/(1-F) = F)
//   middle probit  ncdf(-7.5) - ncdf(-9)
//   bottom probit  log(ncdf(-40))            -npdf(-40)/ncdf(-40)
//   middle probit  log(ncdf(-38) - ncdf(-39))  -(npdf(39) - npdf(38))/P
//   top logit      -800 - log1p(exp(-800))   F(800) = 1 to the last digit
//   middle logit   log(F(-800) - F(-801))    -(f(-800) - f(-801))/P = -1
TEST(OrderedObs, ProbabilitiesFarInTheTails) {
    struct Case {
        const char* what;
        bool logistic;
        int j;
        double cut[2], xb, lnP, dxb;
    } cases[] = {
        {"top probit", false, 2, {-1, 0}, -10, std::log(7.6198530241605261e-24), 10.098093233962512},
        {"bottom probit", false, 0, {-1, 0}, 12, std::log(6.1171643995498797e-39), -13.076038560603979},
        {"top logit", true, 2, {-1, 0}, -40, std::log(4.248354255291589e-18), 1},
        {"middle probit", false, 1, {7.5, 9}, 0, std::log(3.1908803870268367e-14), MISSING},
        {"bottom probit, P underflows", false, 0, {-1, 0}, 39, -804.60844201375378817, -40.024968847207263723},
        {"middle probit, P underflows", false, 1, {38, 39}, 0, -726.55721601882013012, 38.026279466575868969},
        {"top logit, P underflows", true, 2, {-1, 0}, -800, -800, 1},
        {"middle logit, P underflows", true, 1, {-801, -800}, 0, -800.45867514538708189, -1},
    };
    for (const Case& c : cases) {
        OrderedObs o{};
        est_ologit_obs(c.logistic, c.j, 3, c.cut, c.xb, &o);
        EXPECT_NEAR(o.lnP, c.lnP, 1e-12 * std::fabs(c.lnP)) << c.what;
        EXPECT_NEAR(o.P, std::exp(c.lnP), 1e-11 * std::exp(c.lnP)) << c.what;
        if (c.dxb != MISSING) {
            EXPECT_NEAR(o.d[0], c.dxb, 1e-10 * std::fabs(c.dxb)) << c.what;
        }
    }
}

// ln Phi(z) where Phi(z) itself underflows, and on the upper side where
// Phi(z) rounds to 1. mpmath at 40 digits: log(ncdf(z)).
TEST(LnNormprob, FarTailsKeepTheirDigits) {
    const struct {
        double z, ln;
    } cases[] = {
        {-1, -1.8410216450092635058},       {-3, -6.6077262215103495433},
        {-10, -53.231285150512470578},      {-40, -804.60844201375378817},
        {-1000, -500007.82669481218431},    {5, -2.8665161296376359338e-7},
    };
    for (const auto& c : cases) EXPECT_NEAR(num_lnnormprob(c.z), c.ln, 1e-13 * std::fabs(c.ln)) << c.z;
}

TEST_F(OrderedTest, OffsetOfAnyLocation) {
    const FitCase fits[] = {
        {"ologit", 4, 2,
         {0.307809441887337207, 0.0647202413787682859, 0.226584727719058869, 1.75521895272225721},
         {0.29803395498617526, 0.16445363388724648, 1.0997079186755946, 1.1711691357822156},
         -22.4070292604402722, 0},
        {"oprobit", 4, 2,
         {0.174244051798903465, 0.0246282511559355987, 0.0597892200117937106, 0.95683252301318306},
         {0.18202867452130613, 0.10034575277885417, 0.65393210681845026, 0.67133577895934674},
         -23.6945963819100311, 0},
    };
    for (const double shift : {0.0, 20.0, 40.0, 1e8}) {
        ASSERT_EQ(run("capture drop o"), 0);
        ASSERT_EQ(run("gen double o = mod(_n, 5)/4 - .5 + " + std::to_string(shift)), 0);
        for (const FitCase& c : fits) {
            const std::string line = std::string(c.line) + " y x1 x2, offset(o)  [shift " + std::to_string(shift) + "]";
            ASSERT_EQ(run(std::string("quietly ") + c.line + " y x1 x2, offset(o)"), 0) << line;
            for (int j = 0; j < c.k; ++j) {
                // The cut points hold the shift; at 1e8 they keep it to the
                // last digit a double has there.
                const double at = j < 2 ? coef(j) : coef(j) - shift;
                expect_close(at, c.b[j], line + " b" + std::to_string(j), 1e-6);
                expect_close(std::sqrt(var(j)), c.se[j], line + " se" + std::to_string(j), 1e-5);
            }
            expect_close(res_get_e_scalar("ll"), c.ll, line, 1e-9);
        }
    }
}

TEST_F(OrderedTest, MultinomialFitsMatchR) {
    for (const FitCase& c : kMultinomial) check(c);
}

TEST_F(OrderedTest, TwoOutcomesGiveTheLogit) {
    // With outcomes 0 and 1 the equation of outcome 1 against the base 0 is
    // the logit of y on the same regressors.
    ASSERT_EQ(run("gen double z = y == 1"), 0);
    ASSERT_EQ(run("quietly logit z x1 x2"), 0);
    std::vector<double> b, se;
    for (int j = 0; j < 3; ++j) {
        b.push_back(coef(j));
        se.push_back(std::sqrt(var(j)));
    }
    ASSERT_EQ(run("quietly mlogit z x1 x2, base(0)"), 0);
    for (int j = 0; j < 3; ++j) {
        expect_close(coef(j), b[j], "b", 1e-6);
        expect_close(std::sqrt(var(j)), se[j], "se", 1e-5);
    }
}

TEST_F(OrderedTest, MultinomialConstraints) {
    // x1 equal in both equations leaves 5 free parameters; a second copy of
    // the same constraint is redundant.
    ASSERT_EQ(run("constraint define 1 [1]x1 = [3]x1"), 0);
    ASSERT_EQ(run("constraint define 2 [1]x1 - [3]x1 = 0"), 0);
    ASSERT_EQ(run("quietly mlogit y x1 x2, c(1)"), 0);
    EXPECT_NEAR(coef(0), coef(3), 1e-10);
    EXPECT_EQ(res_get_e_scalar("df_m"), 3);
    char text[RES_PAIR_BUF];
    EXPECT_STREQ(res_get_e_macro("cnslist", text, sizeof text), "1");
    // The variance respects the constraint: var(b1 - b4) = 0.
    MatTypeGuard type(OBJ_EST);
    MatHandle h;
    mat_find("VCE", &h);
    type.restore();
    const double vd = mat_get_elem(&h, 0, 0) + mat_get_elem(&h, 3, 3) - 2 * mat_get_elem(&h, 0, 3);
    EXPECT_NEAR(vd, 0, 1e-10);
    EXPECT_EQ(run("mlogit y x1 x2, c(1 2)"), 412);
    EXPECT_EQ(run("constraint drop _all"), 0);
}

TEST_F(OrderedTest, Refusals) {
    EXPECT_EQ(run("mlogit y x1, basecategory(5)"), 111);
    EXPECT_EQ(run("mlogit y x1 if y == 1"), 148);
    ASSERT_EQ(run("set obs 60"), 0);
    ASSERT_EQ(run("gen double many = _n"), 0);
    ASSERT_EQ(run("replace x1 = mod(_n, 7)"), 0);
    EXPECT_EQ(run("mlogit many x1"), 149);
    // The categories and the regressors must fit in matsize before the
    // 51st value is met.
    EXPECT_EQ(run("ologit many x1"), 908);
    ASSERT_EQ(run("set matsize 100"), 0);
    EXPECT_EQ(run("ologit many x1"), 149);
    ASSERT_EQ(run("set matsize 40"), 0);
    EXPECT_EQ(run("ologit"), 301);
    EXPECT_EQ(run("mlogit"), 301);
}

}  // namespace

namespace {

// _predict after mlogit, in R (f the unweighted fit with base 2 above):
//   fitted(f)[1:3, ]; V <- solve(f$Hessian); X <- cbind(1, x1, x2)[1:3, ]
//   D <- cbind(X, -X); sqrt(rowSums((D %*% V) * D))   # se of xb(1) - xb(3)
TEST_F(OrderedTest, PredictAfterMultinomial) {
    ASSERT_EQ(run("quietly mlogit y x1 x2"), 0);
    ASSERT_EQ(run("_predict p1, outcome(1)"), 0);
    ASSERT_EQ(run("_predict p2, outcome(2)"), 0);
    ASSERT_EQ(run("_predict p3"), 0);   // the first equation: outcome 1
    ASSERT_EQ(run("_predict x2b, xb outcome(2)"), 0);
    ASSERT_EQ(run("_predict d13, stddp outcome(1,3)"), 0);
    ASSERT_EQ(run("_predict d11, stddp outcome(1,1)"), 0);
    const double p1[3] = {0.50547059876778988, 0.48170814709539772, 0.45670179118165599};
    const double p2[3] = {0.27914479978292495, 0.31120468483230340, 0.29346179448945059};
    const double d13[3] = {1.106019637212339, 1.192857045119962, 0.927131361562056};
    for (int i = 0; i < 3; ++i) {
        const int obs = i + 1;
        EXPECT_NEAR(dat_get_num(var_find_exact("p1"), obs), p1[i], 1e-6);
        EXPECT_NEAR(dat_get_num(var_find_exact("p2"), obs), p2[i], 1e-6);
        EXPECT_EQ(dat_get_num(var_find_exact("p3"), obs), dat_get_num(var_find_exact("p1"), obs));
        // The base outcome's index is 0.
        EXPECT_EQ(dat_get_num(var_find_exact("x2b"), obs), 0);
        EXPECT_NEAR(dat_get_num(var_find_exact("d13"), obs), d13[i], 1e-4);
        EXPECT_EQ(dat_get_num(var_find_exact("d11"), obs), 0);
    }
    EXPECT_EQ(run("_predict bad, outcome(7)"), 303);
    EXPECT_EQ(run("_predict bad, stddp outcome(1)"), 198);
}

}  // namespace
