// cox against closed forms and against R's survival::coxph: fits, baseline cumulative hazard and residuals.
#include <cmath>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/results.h"
#include "matrix/mat_store.h"
#include "test_support.h"

namespace {

// The fixture, in R:
//   t  <- c(1,2,2,3,3,3,4,5,5,6,7,8);  d <- c(1,1,1,1,0,1,1,0,1,1,0,1)
//   x1 <- c(0.5,1.2,-0.3,0.8,1.5,-1,0.2,0.9,-0.7,1.1,0.3,-0.4)
//   x2 <- c(1,0,1,0,1,1,0,0,1,0,1,0);  s <- c(1,1,1,1,2,2,1,2,1,2,1,2)
//   t0 <- c(0,0,0,1,0,0.5,2,0,1,3,0,2); w <- c(1,2,1,3,1,2,1,1,2,1,1,2)
//   cl <- c(1,1,2,2,3,3,4,4,5,5,6,6)
// Ties: two failures at 2 (both in stratum 1), a failure and a censoring
// at 3 in each ordering; late entries at a failure time (t0 = 2, 3).
const double kT[12] = {1, 2, 2, 3, 3, 3, 4, 5, 5, 6, 7, 8};
const double kD[12] = {1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1};
const double kX1[12] = {0.5, 1.2, -0.3, 0.8, 1.5, -1, 0.2, 0.9, -0.7, 1.1, 0.3, -0.4};
const double kX2[12] = {1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0};
const double kS[12] = {1, 1, 1, 1, 2, 2, 1, 2, 1, 2, 1, 2};
const double kT0[12] = {0, 0, 0, 1, 0, 0.5, 2, 0, 1, 3, 0, 2};
const double kW[12] = {1, 2, 1, 3, 1, 2, 1, 1, 2, 1, 1, 2};
const double kCl[12] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6};

// f <- coxph(<formula>, ties=<method>[, weights=w][, cluster=cl | robust=TRUE])
// coef(f); sqrt(diag(f$var)); f$loglik (ll_0, ll). R's robust variance has
// no small-sample factor: noadjust.
struct FitCase {
    const char* line;
    double b[2], se[2];
    double ll_0, ll;
};
const FitCase kFits[] = {
    // Surv(t,d) ~ x1 + x2, ties="breslow"
    {"cox t x1 x2, dead(d)", {-0.0636038850256471, 0.289592912029125},
     {0.500325186194381, 0.765265860870232}, -16.1749560203874, -16.0632599952577},
    // ties="efron"
    {"cox t x1 x2, dead(d) efron", {-0.0760920284725362, 0.29094436727008},
     {0.498415698978867, 0.759491619562365}, -15.9618628049267, -15.8427767871854},
    // ties="exact"
    {"cox t x1 x2, dead(d) exactp", {-0.0692617807748525, 0.306598286411222},
     {0.520400151266647, 0.787375485156954}, -14.5755684438068, -14.4567713079998},
    // ~ x1 + x2 + strata(s), ties="breslow" / "efron"
    {"cox t x1 x2, dead(d) strata(s)", {0.100193471298371, -0.0267194335516624},
     {0.613892721650127, 0.922785988899526}, -11.0100680108534, -10.9902202968739},
    {"cox t x1 x2, dead(d) strata(s) efron", {0.1165542235036, -0.0180581813812626},
     {0.614975590763009, 0.916754085196031}, -10.8277464540595, -10.8032487810208},
    // Surv(t0,t,d) ~ x1 + x2, ties="breslow"
    {"cox t x1 x2, dead(d) t0(t0)", {-0.138262003117668, -0.105740687800042},
     {0.507234694380075, 0.810873766668285}, -14.7634859861049, -14.7257763869292},
    // Surv(t0,t,d) ~ x1 + x2 + strata(s), ties="efron" / "exact"
    {"cox t x1 x2, dead(d) t0(t0) strata(s) efron", {-0.0239026275891017, -0.46815683888177},
     {0.627710345272146, 0.96014719909343}, -9.63952200670166, -9.49335898589973},
    {"cox t x1 x2, dead(d) t0(t0) strata(s) exactp", {-0.0283777310847892, -0.495236695347654},
     {0.638635230649185, 0.99090230565467}, -8.94637482614172, -8.79824793014011},
    // weights=w, ties="breslow"
    {"cox t x1 x2 [fw=w], dead(d)", {0.205954480117549, 0.358476818605491},
     {0.383381789828179, 0.609769472064089}, -33.3291490001713, -33.1106440076627},
    // weights=w, robust=TRUE, ties="breslow": sampling weights as given
    {"cox t x1 x2 [pw=w], dead(d) noadjust", {0.205954480117549, 0.358476818605491},
     {0.404233203718171, 0.703439273623037}, -33.3291490001713, -33.1106440076627},
    // cluster=cl; robust=TRUE (breslow, efron)
    {"cox t x1 x2, dead(d) cluster(cl) noadjust", {-0.0636038850256471, 0.289592912029125},
     {0.401102415293762, 0.23755003635758}, -16.1749560203874, -16.0632599952577},
    {"cox t x1 x2, dead(d) robust noadjust", {-0.0636038850256471, 0.289592912029125},
     {0.403664153509645, 0.746257146452195}, -16.1749560203874, -16.0632599952577},
    {"cox t x1 x2, dead(d) robust efron noadjust", {-0.0760920284725362, 0.29094436727008},
     {0.412450895426699, 0.751217940492398}, -15.9618628049267, -15.8427767871854},
};

void expect_close(double got, double want, const std::string& what, double tol) {
    EXPECT_NEAR(got, want, tol * (1 + std::fabs(want))) << what;
}

class CoxTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        fresh_data();
        take();
    }
    void TearDown() override {
        res_clear_e();
        DataTest::TearDown();
    }
    void load_fixture() {
        ASSERT_EQ(run("set obs 12"), 0);
        const std::vector<std::pair<const char*, const double*>> cols = {
            {"t", kT}, {"d", kD}, {"x1", kX1}, {"x2", kX2}, {"s", kS}, {"t0", kT0}, {"w", kW}, {"cl", kCl}};
        for (const auto& [name, values] : cols) {
            ASSERT_EQ(run(std::string("gen double ") + name + " = 0"), 0);
            for (int i = 0; i < 12; ++i) dat_put_num(var_find_exact(name), i + 1, values[i]);
        }
        take();
    }
    static double cell(const char* var, int obs) { return dat_get_num(var_find_exact(var), obs); }
    // Values of a variable over the observations; missing where R has none.
    void expect_column(const char* var, const std::vector<double>& want, const std::string& what) {
        for (size_t i = 0; i < want.size(); ++i) {
            const double got = cell(var, static_cast<int>(i) + 1);
            if (is_missing(want[i])) EXPECT_TRUE(is_missing(got)) << what << " " << var << "[" << i + 1 << "]";
            else expect_close(got, want[i], what + " " + var + "[" + std::to_string(i + 1) + "]", 2e-6);
        }
    }
};

// An offset of large mean moves every linear predictor by one amount, which
// the partial likelihood does not see: the fits at the offset
// base + s are those at the offset's values less s, which a double holds
// exactly. In R (200 observations):
//   n <- 1:200; t <- (n*7) %% 23 + 1; d <- n %% 5 > 0
//   x1 <- ((n*11) %% 17)/8 - 1; x2 <- ((n*5) %% 9)/4 - 1
//   base <- .4*x2 + (n %% 7)/10; o <- base + s; oc <- o - s
//   f <- coxph(Surv(t, d) ~ x1 + x2 + offset(oc), ties = T,
//              control = coxph.control(eps = 1e-12, toler.chol = 1e-14, iter.max = 100))
//   sprintf("%.15g", c(coef(f), f$loglik[2]))      T "efron" or "exact"
TEST_F(CoxTest, OffsetOfLargeMean) {
    for (const char* line : {"set obs 200", "gen double t = mod(_n*7, 23) + 1", "gen double d = mod(_n, 5) > 0",
                             "gen double x1 = mod(_n*11, 17)/8 - 1", "gen double x2 = mod(_n*5, 9)/4 - 1",
                             "gen double base = .4*x2 + mod(_n, 7)/10"})
        ASSERT_EQ(run(line), 0) << line;
    struct Case {
        const char* shift;
        const char* ties;
        double b[2], ll;
    };
    const Case cases[] = {
        {"0", "efron", {-0.00199863198336873, -0.436761913549979}, -695.051167080397},
        {"0", "exactp", {0.00158034263586496, -0.428827217979129}, -500.370327150031},
        {"1e9", "efron", {-0.00199862352851191, -0.436761908083061}, -695.051167024632},
        {"1e9", "exactp", {0.00158034908937334, -0.428827212906905}, -500.37032711808},
        {"3e9", "efron", {-0.00199866580279672, -0.436761935417653}, -695.051167303458},
        {"3e9", "exactp", {0.00158031682183016, -0.428827238268023}, -500.37032727784},
        {"1e10", "efron", {-0.00199849670567193, -0.43676182607931}, -695.051166188179},
        {"1e10", "exactp", {0.00158044589198705, -0.428827136823567}, -500.370326638823},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run("capture drop off"), 0);
        ASSERT_EQ(run(std::string("gen double off = base + ") + c.shift), 0);
        const std::string line = std::string("quietly cox t x1 x2, dead(d) offset(off) ") + c.ties;
        const std::string what = line + "  [shift " + c.shift + "]";
        ASSERT_EQ(run(line), 0) << what;
        for (int j = 0; j < 2; ++j) EXPECT_NEAR(est_matrix_elem("_b", 0, j), c.b[j], 1e-9) << what << " b" << j;
        EXPECT_NEAR(res_get_e_scalar("ll"), c.ll, 1e-9) << what;
    }
}

TEST_F(CoxTest, ClosedFormWithoutTies) {
    // t = 1 2 3, x = 1 0 1, all failing: the partial likelihood
    // e^b/(2e^b+1) * 1/(e^b+1) is largest at e^b = 1/sqrt(2).
    ASSERT_EQ(run("set obs 3"), 0);
    ASSERT_EQ(run("gen t = _n"), 0);
    ASSERT_EQ(run("gen x = mod(_n, 2)"), 0);
    ASSERT_EQ(run("quietly cox t x, basechazard(H) mgale(m)"), 0);
    EXPECT_NEAR(est_matrix_elem("_b", 0, 0), std::log(1 / std::sqrt(2.0)), 1e-7);
    EXPECT_NEAR(res_get_e_scalar("ll"), -1.7627472, 1e-7);
    // Cumulative hazard: running sums of 1/S0; residuals 1 - e^(xb) H.
    const double H[3] = {std::sqrt(2.0) - 1, 1, std::sqrt(2.0) + 1};
    const double m[3] = {1 / std::sqrt(2.0), 0, -1 / std::sqrt(2.0)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(cell("H", i + 1), H[i], 1e-6);
        EXPECT_NEAR(cell("m", i + 1), m[i], 1e-6);
    }
    char buf[RES_PAIR_BUF];
    EXPECT_STREQ(res_get_e_macro("ties", buf, sizeof buf), "none");
    EXPECT_STREQ(res_get_e_macro("method", buf, sizeof buf), "breslow");
    EXPECT_STREQ(res_get_e_macro("predict", buf, sizeof buf), "cox_p");
}

TEST_F(CoxTest, FitsMatchR) {
    load_fixture();
    for (const FitCase& c : kFits) {
        ASSERT_EQ(run(std::string("quietly ") + c.line), 0) << c.line;
        for (int j = 0; j < 2; ++j) {
            expect_close(est_matrix_elem("_b", 0, j), c.b[j], std::string(c.line) + " b" + std::to_string(j), 1e-6);
            expect_close(std::sqrt(est_matrix_elem("VCE", j, j)), c.se[j], std::string(c.line) + " se" + std::to_string(j),
                         1e-6);
        }
        expect_close(res_get_e_scalar("ll"), c.ll, c.line, 1e-9);
        expect_close(res_get_e_scalar("ll_0"), c.ll_0, c.line, 1e-9);
    }
}

TEST_F(CoxTest, ExactMarginalMatchesItsIntegral) {
    // t = 1 1 2 3, x = 1 0 1 0. At time 1 the tied pair with risk scores
    // e^b and 1 fails before the survivors (S = e^b + 1); with a = e^b/S and
    // c = 1/S the integral of e^-t (1 - e^-at)(1 - e^-ct) is
    // 1 - 1/(1+a) - 1/(1+c) + 1/(1+a+c); time 2 adds b - ln(e^b + 1). In R:
    //   ll <- function(b) { S <- exp(b)+1; a <- exp(b)/S; c <- 1/S
    //     log(1-1/(1+a)-1/(1+c)+1/(1+a+c)) + b - log(exp(b)+1) }
    //   optimize(ll, c(-5,5), maximum=TRUE, tol=1e-12); ll(0)
    // and the standard error from the numerical second derivative.
    ASSERT_EQ(run("set obs 4"), 0);
    ASSERT_EQ(run("gen t = _n - (_n > 1)"), 0);
    ASSERT_EQ(run("gen x = mod(_n, 2)"), 0);
    ASSERT_EQ(run("quietly cox t x, exactm"), 0);
    EXPECT_NEAR(est_matrix_elem("_b", 0, 0), 0.746258164062, 1e-6);
    EXPECT_NEAR(res_get_e_scalar("ll"), -2.30170209598, 1e-8);
    EXPECT_NEAR(res_get_e_scalar("ll_0"), -2.48490664979, 1e-8);
    EXPECT_NEAR(std::sqrt(est_matrix_elem("VCE", 0, 0)), 1.267017911, 1e-5);
}

// basehaz(f, centered=FALSE)$hazard at each observation's time (its
// stratum's); residuals(f, "martingale"), "score", "schoenfeld" and
// "scaledsch" (rows of the failures, censored missing); under breslow the
// baseline survivor function from
//   sf <- survfit(f, newdata=data.frame(x1=0,x2=0), stype=1, ctype=1)
//   sf$surv[match(t, sf$time)]
struct ResidCase {
    const char* line;
    std::vector<double> H, m, e1, e2, s1, s2, ss1, ss2, S;
};

TEST_F(CoxTest, BaselineAndResidualsMatchR) {
    load_fixture();
    const double M = MISSING;
    const ResidCase cases[] = {
        // coxph(Surv(t,d) ~ x1 + x2, ties="breslow")
        {"cox t x1 x2, dead(d)",
         {0.07263332359, 0.23297045558, 0.23297045558, 0.42932642122, 0.42932642122, 0.42932642122,
          0.58090453287, 0.75916086773, 0.75916086773, 1.06508071572, 1.06508071572, 2.03996007080},
         {0.9060075191, 0.784149296, 0.682783114, 0.5919725669, -0.5213411379, 0.3888060646, 0.4264382224,
          -0.7169242635, -0.06032350446, 0.006889843278, -1.395932055, -1.092525665},
         {0.216968782, 0.7578444967, -0.3632946802, 0.3488803671, -0.6607927135, -0.4662647417, 0.04487046249,
          -0.501135454, 0.0983375311, -0.07067323844, -0.09508810758, 0.6903472961},
         {0.3794935704, -0.4186986451, 0.3199605281, -0.3048057564, -0.2402670826, 0.1935347926, -0.1204162798,
          0.3585710554, -0.01260109488, 0.06745934478, -0.7375291798, 0.5152987473},
         {0.2394779043, 0.964322204, -0.535677796, 0.5804303169, M, -1.219569683, 0.03655945262, M, -0.857005969,
          0.7914635702, M, 0},
         {0.4188635992, -0.5376819834, 0.4623180166, -0.5247882533, M, 0.4752117467, -0.4103734286, M,
          0.5173995604, -0.4009492575, M, 0},
         {1.003787959, 1.431340022, -0.6878190714, 0.5827084791, M, -2.212328902, -0.4984039537, M, -1.342332647,
          1.214217034, M, -0.06360388503},
         {2.799089448, -1.329090246, 2.051247773, -1.74492441, M, 1.257343904, -1.82728339, M, 1.936617167,
          -0.8262569496, M, 0.289592912},
         {0.9265594949, 0.7761336046, 0.7761336046, 0.6206160591, 0.6206160591, 0.6206160591, 0.5266391697,
          0.4290291302, 0.4290291302, 0.2992766557, 0.2992766557, 0}},
        // coxph(Surv(t0,t,d) ~ x1 + x2 + strata(s), ties="efron")
        {"cox t x1 x2, dead(d) t0(t0) strata(s) efron",
         {0.3517678947, 0.9409359922, 0.9409359922, 1.2500844394, 0.3092404583, 0.3092404583, 1.6938125282,
          0.3092404583, 2.4884714524, 0.8133599560, 2.4884714524, 1.8038444665},
         {0.7823554091, 0.2454583302, 0.5102928264, 0.118697961, -0.1868130485, 0.80168336, 0.2507140203,
          -0.3026590098, -0.3604822714, 0.5089625253, -1.547036276, -0.8211738269},
         {-0.01412958426, 0.2615441281, -0.3016719442, 0.1463451494, -0.2373625072, -0.985598759, 0.1339779014,
          -0.2029596451, 0.5253074759, 0.3885642782, -0.2854053933, 0.5713889},
         {0.267425831, -0.07258678279, 0.2860625027, 0.02151177347, -0.1148657973, 0.4929312973, -0.1921019397,
          0.1165629702, -0.4302964403, 0, -0.4948852559, 0.1202418414},
         {-0.01806031389, 0.8376994573, -0.6623005427, 0.5759619422, M, -1.229411521, 0.2266918178, M,
          -0.4940246276, 0.7634437879, M, 0},
         {0.3418214125, -0.5046353725, 0.4953646275, -0.3890328766, M, 0.6148703115, -0.5583881024, M, 0, 0, M, 0},
         {0.838506813, 1.578995603, -1.029931232, 0.9641494758, M, -2.717108396, -0.7334375395, M, -1.775804116,
          2.683408371, M, -0.02390262759},
         {2.318966493, -2.384632025, 1.846791403, -2.134884079, M, 1.301255858, -4.486658072, M, -1.807134962,
          1.601040674, M, -0.4681568389},
         {}},
    };
    for (const ResidCase& c : cases) {
        const std::string line = std::string("quietly ") + c.line +
                                 " basechazard(H) basesurv(S) mgale(m) esr(e*) schoenfeld(s1 s2) scaledsch(ss*)";
        ASSERT_EQ(run(line), 0) << c.line;
        expect_column("H", c.H, c.line);
        expect_column("m", c.m, c.line);
        expect_column("e1", c.e1, c.line);
        expect_column("e2", c.e2, c.line);
        expect_column("s1", c.s1, c.line);
        expect_column("s2", c.s2, c.line);
        expect_column("ss1", c.ss1, c.line);
        expect_column("ss2", c.ss2, c.line);
        expect_column("S", c.S, c.line);
        ASSERT_EQ(run("drop H S m e1 e2 s1 s2 ss1 ss2"), 0);
    }
}

TEST_F(CoxTest, ImpliedEntryOfIdRecordsMatchesCountingProcess) {
    // Records of one subject follow each other: id() gives each record the
    // previous one's exit as its entry. In R, with start 0 2 0 1 3 0 0 2 0 0:
    //   id <- c(1,1,2,2,2,3,4,4,5,6); t <- c(2,5,1,3,6,4,2,7,3,5)
    //   d <- c(0,1,0,0,1,1,0,0,1,0); x <- c(0.1,0.6,1,1.4,-0.2,0.3,0.8,-0.5,1.2,0)
    //   f <- coxph(Surv(start,t,d) ~ x, ties="breslow"); coef(f); sqrt(diag(f$var)); f$loglik[2]
    const double kIdFit[3] = {3.38770649499733, 2.12335925548561, -3.13804099247871};
    const double id[10] = {1, 1, 2, 2, 2, 3, 4, 4, 5, 6}, t[10] = {2, 5, 1, 3, 6, 4, 2, 7, 3, 5};
    const double d[10] = {0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, x[10] = {0.1, 0.6, 1, 1.4, -0.2, 0.3, 0.8, -0.5, 1.2, 0};
    ASSERT_EQ(run("set obs 10"), 0);
    for (const char* v : {"id", "t", "d", "x"}) ASSERT_EQ(run(std::string("gen double ") + v + " = 0"), 0);
    for (int i = 0; i < 10; ++i) {
        dat_put_num(var_find_exact("id"), i + 1, id[i]);
        dat_put_num(var_find_exact("t"), i + 1, t[i]);
        dat_put_num(var_find_exact("d"), i + 1, d[i]);
        dat_put_num(var_find_exact("x"), i + 1, x[i]);
    }
    ASSERT_EQ(run("quietly cox t x, dead(d) id(id)"), 0);
    EXPECT_NEAR(est_matrix_elem("_b", 0, 0), kIdFit[0], 1e-6);
    EXPECT_NEAR(std::sqrt(est_matrix_elem("VCE", 0, 0)), kIdFit[1], 1e-6);
    EXPECT_NEAR(res_get_e_scalar("ll"), kIdFit[2], 1e-9);
    char buf[RES_PAIR_BUF];
    EXPECT_STREQ(res_get_e_macro("tvid", buf, sizeof buf), "id");
}

// A covariate s nearly constant within the strata: s = c g + 1e-3 z. The
// stratum part cancels from the partial likelihood, so the fit of x and s is
// that of x and z with b_s = 1000 b_z and se_s = 1000 se_z; its risk scores
// would leave double range once b_s times the spread between the strata
// passed about 709. In R:
//   i <- 1:120; g <- ceiling(i/40); t <- (i*37) %% 31 + 1; d <- as.numeric(i %% 4 > 0)
//   x <- ((i*13) %% 17)/8 - 1; z <- ((i*7) %% 11)/5 - 1
//   f <- coxph(Surv(t,d) ~ x + z + strata(g), ties=T,
//              control=coxph.control(eps=1e-12, toler.chol=1e-14, iter.max=200))
//   coef(f); sqrt(diag(f$var)); f$loglik[2]      T "breslow", "efron", "exact"
TEST_F(CoxTest, CovariateNearlyConstantWithinStrata) {
    for (const char* line : {"set obs 120", "gen double i = _n", "gen g = int((i - 1)/40) + 1",
                             "gen double t = mod(i*37, 31) + 1", "gen d = mod(i, 4) > 0",
                             "gen double x = mod(i*13, 17)/8 - 1", "gen double z = mod(i*7, 11)/5 - 1",
                             "gen double s3 = 10*g + 1e-3*z", "gen double s4 = 100*g + 1e-3*z"})
        ASSERT_EQ(run(line), 0) << line;
    struct Case {
        const char* ties;
        double b[2], se[2], ll;
    };
    const Case cases[] = {
        {"breslow", {-0.0690518919472831, -0.0862564859273719}, {0.1875409215305, 0.173881213660944},
         -250.764483203999},
        {"efron", {-0.0734783765555817, -0.092243225810819}, {0.188022825823947, 0.174070835003064},
         -249.783898561955},
        {"exactp", {-0.0700289959022947, -0.0879317842235737}, {0.189278928200034, 0.175786044424388},
         -241.484792999378},
    };
    for (const Case& c : cases)
        for (const char* s : {"z", "s3", "s4"}) {
            const std::string line = std::string("quietly cox t x ") + s + ", dead(d) strata(g) " + c.ties;
            ASSERT_EQ(run(line), 0) << line;
            const double scale = std::string(s) == "z" ? 1 : 1000;
            expect_close(est_matrix_elem("_b", 0, 0), c.b[0], line + " b_x", 1e-6);
            expect_close(est_matrix_elem("_b", 0, 1), scale * c.b[1], line + " b_s", 1e-6);
            expect_close(std::sqrt(est_matrix_elem("VCE", 0, 0)), c.se[0], line + " se_x", 1e-6);
            expect_close(std::sqrt(est_matrix_elem("VCE", 1, 1)), scale * c.se[1], line + " se_s", 1e-6);
            expect_close(res_get_e_scalar("ll"), c.ll, line + " ll", 1e-9);
        }
}

// Failures at time 0 in strata: every subject enters at 0 and is at risk
// for them. In R:
//   t <- c(0,0,1,3,4, 0,2,2,5,6); d <- c(1,1,1,0,1, 1,1,1,0,1)
//   x <- c(0.5,1.2,-0.3,0.8,0.1, -1,0.3,0.9,-0.7,0.6); g <- rep(1:2, each=5)
//   f <- coxph(Surv(t,d) ~ x + strata(g), ties=T, control=<as above>)
//   coef(f); sqrt(diag(f$var)); f$loglik
TEST_F(CoxTest, FailureAtTimeZeroInStrata) {
    const double t[10] = {0, 0, 1, 3, 4, 0, 2, 2, 5, 6}, d[10] = {1, 1, 1, 0, 1, 1, 1, 1, 0, 1};
    const double x[10] = {0.5, 1.2, -0.3, 0.8, 0.1, -1, 0.3, 0.9, -0.7, 0.6};
    ASSERT_EQ(run("set obs 10"), 0);
    for (const char* v : {"t", "d", "x"}) ASSERT_EQ(run(std::string("gen double ") + v + " = 0"), 0);
    ASSERT_EQ(run("gen g = 1 + (_n > 5)"), 0);
    for (int i = 0; i < 10; ++i) {
        dat_put_num(var_find_exact("t"), i + 1, t[i]);
        dat_put_num(var_find_exact("d"), i + 1, d[i]);
        dat_put_num(var_find_exact("x"), i + 1, x[i]);
    }
    struct Case {
        const char* ties;
        double b, se, ll_0, ll;
    };
    const Case cases[] = {
        {"breslow", -0.0441671129565073, 0.69906451928741, -8.69951474821019, -8.69752438867306},
        {"efron", 0.056438614021995, 0.69992701510485, -8.1886891244442, -8.18542614888437},
        {"exactp", -0.0544776552012367, 0.777742608417449, -6.80239476332431, -6.79994256524767},
    };
    for (const Case& c : cases) {
        const std::string line = std::string("quietly cox t x, dead(d) strata(g) ") + c.ties;
        ASSERT_EQ(run(line), 0) << line;
        expect_close(est_matrix_elem("_b", 0, 0), c.b, line + " b", 1e-6);
        expect_close(std::sqrt(est_matrix_elem("VCE", 0, 0)), c.se, line + " se", 1e-6);
        expect_close(res_get_e_scalar("ll_0"), c.ll_0, line + " ll_0", 1e-9);
        expect_close(res_get_e_scalar("ll"), c.ll, line + " ll", 1e-9);
    }
}

}  // namespace
