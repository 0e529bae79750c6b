// Tests of factor, rotate and score against values recorded from R on a data set of six variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/memory.h"
#include "engine/results.h"
#include "estimation/est_context.h"
#include "estimation/est_post.h"
#include "estimation/est_results.h"
#include "matrix/mat_store.h"
#include "tests/unit/test_support.h"

// Fifty observations of x1-x6 with two factors, drawn in R by
//   set.seed(20261215); n <- 50; f1 <- rnorm(n); f2 <- rnorm(n)
//   L <- matrix(c(.8,.7,.6,.1,.2,.1, .1,.2,.1,.7,.8,.6), 6, 2)
//   X <- cbind(f1,f2) %*% t(L) + matrix(rnorm(n*6), n, 6) %*% diag(sqrt(1 - rowSums(L^2)))
//   X <- round(X * 10 + 50, 1)
// The reference values below come from R 4.x on this X with R <- cor(X),
// eigenvectors given the sign that makes their sum non-negative
// (fixsign <- function(V) { for (j in 1:ncol(V)) if (sum(V[,j]) < 0) V[,j] <- -V[,j]; V }).

namespace {

const double kData[50][6] = {
    {57.1, 47.3, 64.1, 29.5, 45.8, 20.8},
    {54.3, 58.6, 53.3, 34.5, 54.6, 44.4},
    {41, 41.1, 48.2, 50.5, 62.1, 59.1},
    {47.1, 38.8, 40.3, 42.2, 34.2, 36.7},
    {48.4, 48.3, 62.7, 46.8, 59.5, 47.2},
    {44.7, 45, 47.6, 36.3, 39.9, 44.5},
    {49.7, 53.5, 54, 59.4, 60.4, 42.2},
    {49.7, 50.5, 46.7, 42.8, 59, 53.8},
    {35.2, 41.4, 21.9, 45.6, 52, 44.1},
    {39.2, 56, 48.4, 51.5, 35.4, 35.9},
    {32.1, 38.7, 27.4, 42, 46.5, 50.9},
    {34.7, 34.9, 36.5, 53.2, 48, 60.5},
    {57.9, 51, 35.8, 45.8, 50.2, 56.6},
    {44.3, 48.9, 45.8, 47.1, 57.3, 64},
    {69.4, 72, 56.7, 42.1, 63.2, 50.7},
    {60.2, 53.7, 59.4, 51.8, 60.7, 56.5},
    {54.2, 65.8, 53.5, 52.4, 58, 54.3},
    {51.1, 42, 54.2, 42.6, 37.3, 46.1},
    {50, 50.4, 47, 46.8, 48.4, 60.1},
    {43.3, 47.6, 51.8, 40.1, 52.7, 43.6},
    {43.6, 42.2, 44.1, 36.5, 43.2, 47.4},
    {55.2, 45.3, 51.4, 41.6, 60.3, 52.1},
    {39.3, 56.3, 48.8, 51, 50.8, 49.2},
    {52.8, 55.7, 46.9, 37.6, 34.2, 36.6},
    {44.8, 45, 42.6, 35.3, 44.7, 47.7},
    {58, 50.5, 55.9, 66.6, 68.9, 57.4},
    {66.7, 55.1, 56.8, 74, 61.9, 50.9},
    {52.1, 51.1, 40.5, 40.7, 48.7, 39.8},
    {75, 72.3, 58.8, 60.2, 64.7, 45},
    {55.1, 44.1, 43.8, 43.7, 57.4, 49.2},
    {39, 38.7, 44.6, 38.8, 45.7, 49.7},
    {49.4, 47.4, 41.1, 36.7, 36.1, 23.4},
    {39.8, 53.9, 57.3, 47.8, 45.9, 50.1},
    {57.6, 42.7, 45.9, 40.6, 41.6, 37.4},
    {69.7, 62.6, 58.4, 52.8, 59.4, 55.3},
    {41.1, 54.6, 42.8, 31.5, 30.2, 48.8},
    {62.2, 58, 62.6, 60.2, 55.9, 54.6},
    {60, 56, 63.1, 61.6, 53.8, 54.4},
    {52.1, 49.3, 61.6, 51.2, 59.3, 60.4},
    {43.9, 48.4, 60.9, 39.7, 62.1, 44.4},
    {49.1, 56.3, 46.2, 60, 61.2, 59.5},
    {28.5, 50.9, 38.2, 63.2, 49.7, 55.6},
    {54.2, 54.2, 60.2, 39.6, 33.5, 23.3},
    {41.3, 47.6, 45.3, 46.5, 42.4, 57.7},
    {35.1, 32.1, 57, 52.4, 35, 21.4},
    {47.1, 49.2, 50.9, 65.7, 41.8, 58.6},
    {55.4, 43.4, 40.5, 53, 54.1, 59.8},
    {50, 50.1, 65.6, 61.5, 56.9, 60.1},
    {42.4, 48.5, 40.8, 51.9, 45, 48.3},
    {43.9, 42.7, 30.4, 64.1, 54.3, 68},
};

class FactorTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        est_clear(true);
        ASSERT_EQ(run("set obs 50"), 0);
        for (int j = 1; j <= 6; ++j) {
            const std::string v = "x" + std::to_string(j);
            ASSERT_EQ(run("generate double " + v + " = 0"), 0);
            const int var = var_find_exact(v.c_str());
            for (int i = 0; i < 50; ++i) dat_put_num(var, i + 1, kData[i][j - 1]);
        }
    }

    static int cols(const char* name) {
        MatTypeGuard type(OBJ_EST);
        MatHandle h;
        mat_find(name, &h);
        return h.cols;
    }
    // Checks an n x k matrix given row by row.
    static void expect_matrix(const char* name, const std::vector<double>& want, int k, double tol) {
        for (size_t t = 0; t < want.size(); ++t)
            EXPECT_NEAR(est_matrix_elem(name, static_cast<int>(t) / k, static_cast<int>(t) % k), want[t], tol)
                << name << " element " << t;
    }
    static void expect_row(const char* name, const std::vector<double>& want, double tol) {
        expect_matrix(name, want, static_cast<int>(want.size()), tol);
    }
};

}  // namespace

// e <- eigen(R, symmetric=TRUE); V <- fixsign(e$vectors); e$values; V[,1]; V[,2]
// pcf: Lpcf <- V[,1:2] %*% diag(sqrt(e$values[1:2])); 1 - rowSums(Lpcf^2)
TEST_F(FactorTest, PrincipalComponentsAndComponentFactorsAgreeWithR) {
    ASSERT_EQ(run("quietly factor x1-x6, pc"), 0);
    expect_row("Ev", {2.635630863954, 1.596082438021, 0.621992406101, 0.503134860149,
                      0.363694900338, 0.279464531437}, 1e-10);
    EXPECT_EQ(cols("Ld"), 6);
    const double v1[] = {0.461966773043, 0.451859624118, 0.374468879716, 0.365285001929,
                         0.485109083998, 0.270958821241};
    const double v2[] = {-0.348627814207, -0.280328787893, -0.419333755096, 0.409577992990,
                         0.260223342582, 0.623348457374};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(est_matrix_elem("Ld", i, 0), v1[i], 1e-10);
        EXPECT_NEAR(est_matrix_elem("Ld", i, 1), v2[i], 1e-10);
    }
    EXPECT_EQ(g_result[1], 50);
    EXPECT_EQ(g_result[2], 6);
    EXPECT_NEAR(g_result[7], 2.635630863954, 1e-10);   // r(lambda1)

    // Components with eigenvalues above 1: two of them.
    ASSERT_EQ(run("quietly factor x1-x6, pcf"), 0);
    EXPECT_EQ(g_result[2], 2);
    expect_matrix("Ld", {0.749985785642, -0.440442980145, 0.733577207214, -0.354156615532,
                         0.607936226890, -0.529770148116, 0.593026544638, 0.517445093258,
                         0.787556462315, 0.328756168726, 0.439891516627, 0.787514481193}, 2, 1e-10);
    expect_row("Psi", {0.243531302575, 0.336437572731, 0.349757134199, 0.380570092818,
                       0.271674200190, 0.186316395511}, 1e-10);
    // mineigen(2) keeps only the first.
    ASSERT_EQ(run("quietly factor x1-x6, pcf mineigen(2)"), 0);
    EXPECT_EQ(g_result[2], 1);
}

// psi0 <- 1/diag(solve(R)); Rr <- R; diag(Rr) <- 1 - psi0; er <- eigen(Rr, symmetric=TRUE)
// L <- fixsign(er$vectors)[,1:3] %*% diag(sqrt(er$values[1:3])); 1 - rowSums(L^2)
// ipf: repeat the same from psi with diag(Rr) <- 1 - psi (negative psi set to 0)
// until sum(((1 - psi) - h)^2) < 1e-8, two factors.
TEST_F(FactorTest, PrincipalAndIteratedFactorsAgreeWithR) {
    ASSERT_EQ(run("quietly factor x1-x6"), 0);
    expect_row("Psibest", {0.483738401659, 0.571020776202, 0.624781978886, 0.673827224462,
                           0.479524447288, 0.515316831384}, 1e-10);
    expect_row("Ev", {2.0900175096995, 1.0408471557463, 0.0100235137622, -0.0629982379347,
                      -0.1849766870352, -0.2411229141190}, 1e-10);
    // The three positive eigenvalues keep three factors.
    EXPECT_EQ(g_result[2], 3);
    expect_matrix("Ld", {0.687227320924649, -0.377110517872009, -0.031678215263727,
                         0.646272486318564, -0.284306410125330, -0.040962886462854,
                         0.520720920225076, -0.405402770101121, 0.064399082925750,
                         0.496566925151715, 0.375944872170386, 0.050749755112578,
                         0.723606084923084, 0.284208116035770, -0.000804180459093,
                         0.398413401443154, 0.656768202702296, -0.024872075520637}, 3, 1e-10);
    expect_row("Psi", {0.384502757363, 0.499823780522, 0.560351075353, 0.609511204290,
                       0.395619333935, 0.409303669329}, 1e-10);

    ASSERT_EQ(run("quietly factor x1-x6, ipf factors(2)"), 0);
    expect_row("Psi", {0.293317390596, 0.488542143754, 0.564225940770, 0.641460688289,
                       0.392484166532, 0.138967198589}, 1e-6);
}

// f <- factanal(covmat=R, factors=m, n.obs=50, rotation="none",
//               control=list(opt=list(factr=1, pgtol=0)))
// f$uniquenesses;
// chi2_1 = (50 - (2*6+5)/6 - 2*m/3) * objective; chi2_0 = -50 * objective - 50 * log(det(R))
TEST_F(FactorTest, MaximumLikelihoodAgreesWithFactanal) {
    struct Case {
        int m;
        std::vector<double> psi;
        double chi2_0, chi2_1;
        int df_0, df_1;
    };
    const Case cases[] = {
        {1, {0.337198112887, 0.445756719129, 0.634668910473, 0.895684448356, 0.688976003373,
             0.975709892846}, 58.7409151149, 38.8996330438, 6, 9},
        {2, {0.294263955753, 0.477296338182, 0.554132468979, 0.656383368326, 0.409416864445,
             0.118813219934}, 97.6657660236, 2.66081887857, 12, 4},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run("quietly factor x1-x6, ml factors(" + std::to_string(c.m) + ")"), 0);
        // factanal stops at about 1e-5 in the uniquenesses.
        expect_row("Psi", c.psi, 5e-5);
        EXPECT_NEAR(g_result[3], c.chi2_0, 1e-4);
        EXPECT_EQ(g_result[4], c.df_0);
        EXPECT_NEAR(g_result[5], c.chi2_1, 1e-4);
        EXPECT_EQ(g_result[6], c.df_1);
        EXPECT_EQ(g_result[2], c.m);
    }
    // Explained variances: the column sums of squares of the loadings.
    ASSERT_EQ(run("quietly factor x1-x6, ml factors(2)"), 0);
    for (int j = 0; j < 2; ++j) {
        double ss = 0;
        for (int i = 0; i < 6; ++i) ss += est_matrix_elem("Ld", i, j) * est_matrix_elem("Ld", i, j);
        EXPECT_NEAR(est_matrix_elem("Ev", 0, j), ss, 1e-12);
        double communality = 0;
        for (int k = 0; k < 2; ++k) communality += est_matrix_elem("Ld", j, k) * est_matrix_elem("Ld", j, k);
        EXPECT_NEAR(communality + est_matrix_elem("Psi", 0, j), 1, 1e-6);
    }
    EXPECT_TRUE(is_missing(est_matrix_elem("Ev", 0, 2)));
}

// The three principal factors L above rotated to convergence in R:
// vmx <- function(x, normalize, it) { nc <- ncol(x); p <- nrow(x)
//   if (normalize) { sc <- sqrt(rowSums(x^2)); x <- x/sc }
//   TT <- diag(nc); for (i in 1L:it) { z <- x %*% TT
//     B <- t(x) %*% (z^3 - z %*% diag(drop(rep(1, p) %*% z^2))/p)
//     sB <- La.svd(B); TT <- sB$u %*% sB$vt }
//   z <- x %*% TT; if (normalize) z <- z * sc; list(loadings=z, rotmat=TT) }
// (the iteration of stats::varimax without its stopping rule)
// v <- vmx(L, FALSE, 20000); vh <- vmx(L, TRUE, 20000); promax with power 3:
// x <- v$loadings; Q <- x * abs(x)^2; U <- lm.fit(x, Q)$coefficients
// d <- diag(solve(t(U) %*% U)); U <- U %*% diag(sqrt(d)); x %*% U
// Two factors (planar rotations): varimax(Lpcf, normalize=FALSE, eps=1e-14).
// The criterion is flat at the optimum and stops changing in double
// precision before the loadings do: they agree to about 1e-6.
TEST_F(FactorTest, RotationsAgreeWithR) {
    ASSERT_EQ(run("quietly factor x1-x6"), 0);
    struct Case {
        const char* options;
        std::vector<double> loadings;
    };
    const Case cases[] = {
        {"ltol(0)",
         {0.7765079330498608, 0.1117197306354398, -0.0071675891788981, 0.6883282221042558,
          0.1612890450904965, -0.0191395419665637, 0.6574922237344896, -0.0111284548626393,
          0.0850238664636966, 0.1691947325201031, 0.5988368624276312, 0.0570644407236526,
          0.4072812532023219, 0.6620666660784189, 0.0130528357945244, -0.0755573957989343,
          0.7644028289647277, -0.0259947241150267}},
        {"horst ltol(0)",
         {0.7728715285782455, 0.1315380535421684, -0.0294037994266729, 0.6831446152178041,
          0.1784601037858725, -0.0405172251487444, 0.6594110094164537, 0.0082372564365303,
          0.0689796557991060, 0.1545630843477996, 0.6043596180045397, 0.0367219388394004,
          0.3897595895986734, 0.6724933693113748, -0.0148592265153435, -0.0964249663815355,
          0.7611851306424020, -0.0446738560932673}},
        {"promax ltol(0)",
         {0.7679500310582698, 0.0023538097709396, 0.0181532869238502, 0.6959138917002391,
          0.0680246832566902, -0.0115943129879845, 0.4988151477665449, -0.1197481542075156,
          0.2073722158329288, -0.0125627690299562, 0.5841306087154309, 0.1175433083467021,
          0.2949192093143868, 0.6205880458403932, 0.0352796514992718, -0.1258408818643980,
          0.8022466336181150, -0.0695893427047796}},
    };
    std::vector<double> ld;
    for (int t = 0; t < 18; ++t) ld.push_back(est_matrix_elem("Ld", t / 3, t % 3));
    for (const Case& c : cases) {
        ASSERT_EQ(run(std::string("quietly rotate, ") + c.options), 0) << c.options;
        expect_matrix("L", c.loadings, 3, 1e-6);
        // The unrotated loadings are left exactly as they were.
        for (int t = 0; t < 18; ++t) EXPECT_EQ(est_matrix_elem("Ld", t / 3, t % 3), ld[t]) << c.options;
    }
    ASSERT_EQ(run("quietly factor x1-x6, pcf"), 0);
    ASSERT_EQ(run("quietly rotate"), 0);
    expect_matrix("L", {0.8634746463361, 0.1043083532582, 0.7981208538793, 0.1629893550871,
                        0.8046431354508, -0.0528421268757, 0.1580047509176, 0.7710151787540,
                        0.4270983881189, 0.7388590979856, -0.1274953529500, 0.8929885438601},
                  2, 1e-7);
    // factors(1) rotates nothing: the first column as it was.
    ASSERT_EQ(run("quietly rotate, factors(1)"), 0);
    EXPECT_EQ(cols("L"), 1);
    EXPECT_EQ(est_matrix_elem("L", 0, 0), est_matrix_elem("Ld", 0, 0));
}

// Z <- scale(X); regression: B <- solve(R) %*% L; Z %*% B
// Bartlett: d <- sqrt(1 - psi^2); B <- diag(1/d) %*% L %*% solve(t(L) %*% diag(1/d) %*% L);
// diag(t(B) %*% diag(d) %*% B)
// after promax (x and U of the rotation test): solve(R) %*% (x %*% U) %*% solve(t(U) %*% U)
TEST_F(FactorTest, ScoresAgreeWithR) {
    ASSERT_EQ(run("quietly factor x1-x6"), 0);
    ASSERT_EQ(run("quietly score double(f1 f2 f3)"), 0);
    expect_matrix("B", {0.29584134850309, -0.28729720751088, -0.06272298830281,
                        0.22466289745446, -0.16359263577246, -0.06341986185558,
                        0.16869330059519, -0.20738674800591, 0.10440497673437,
                        0.14974475560111, 0.17470353509140, 0.07661343746259,
                        0.31076018101282, 0.20154950720858, 0.00842561004026,
                        0.15277937118427, 0.45101478636719, -0.04662525084442}, 3, 1e-9);
    const double reg[2][3] = {{-0.400501065575, -2.069741654299, 0.103996401167},
                              {0.324644309985, -0.737271584923, -0.136183730173}};
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(dat_get_num(var_find_exact(("f" + std::to_string(c + 1)).c_str()), i + 1),
                        reg[i][c], 1e-9);

    ASSERT_EQ(run("quietly score double(b1 b2 b3), bartlett"), 0);
    expect_matrix("B", {0.321498636839, -0.342381911394, -3.025469124608, 0.325308662430,
                        -0.273912226998, -4.117247161333, 0.246449001879, -0.417002967875,
                        6.392071534785, 0.249363230264, 0.397163255233, 5.188658318226,
                        0.332494289278, 0.261809014533, -0.274694938763, 0.190926661328,
                        0.609401128392, -2.425073918218}, 3, 1e-8);
    EXPECT_NEAR(g_result[3], 0.421468838307, 1e-9);
    EXPECT_NEAR(g_result[4], 0.844064264298, 1e-9);
    EXPECT_NEAR(g_result[5], 83.751851832071, 1e-6);
    EXPECT_NEAR(dat_get_num(var_find_exact("b3"), 2), -9.361044800877, 1e-7);

    // The inverse correlation matrix is made once: a second run agrees.
    ASSERT_EQ(run("quietly rotate, promax ltol(0)"), 0);
    for (int twice = 0; twice < 2; ++twice) {
        ASSERT_EQ(run("quietly score"), 0);
        expect_matrix("B", {0.4007448145029502, 0.0046111799139484, 0.3237519367100830,
                            0.2787088746050748, 0.0422623728379372, 0.2182550345929544,
                            0.2423892456251199, -0.0284958803893488, 0.2619498515233814,
                            0.0422445467165115, 0.2293701854244734, 0.0891064476657377,
                            0.1733890686361045, 0.3619572168527823, 0.1808719409581883,
                            -0.0825615842085564, 0.4277909553301326, -0.0669313688956610}, 3, 1e-7);
    }
}

// Loadings print six columns a panel; the uniqueness column goes with the
// last panel, alone when the factors fill the panels exactly.
TEST_F(FactorTest, LoadingsPanelsOfSix) {
    ASSERT_EQ(run("generate x7 = x1 * x2 / 50"), 0);
    ASSERT_EQ(run("generate x8 = x3 ^ 2 / 50"), 0);
    const std::string six_heads = " Variable |      1          2          3          4          5          6    \n";
    take();
    ASSERT_EQ(run("factor x1-x8, pcf mineigen(0.00001)"), 0);
    std::string out = take();
    EXPECT_NE(out.find(six_heads + "----------+" + std::string(65, '-') + "\n"), std::string::npos);
    EXPECT_NE(out.find(" Variable |      7          8    Uniqueness\n----------+" +
                       std::string(32, '-') + "\n"),
              std::string::npos);
    ASSERT_EQ(run("factor x1-x8, pcf mineigen(0.00001) factors(6)"), 0);
    out = take();
    EXPECT_NE(out.find(six_heads), std::string::npos);
    EXPECT_NE(out.find(" Variable |Uniqueness\n----------+----------\n"), std::string::npos);
    // Principal components carry no uniqueness: six columns fit one panel.
    ASSERT_EQ(run("factor x1-x6, pc"), 0);
    out = take();
    EXPECT_NE(out.find("            Eigenvectors\n" + six_heads), std::string::npos);
    EXPECT_EQ(out.find("Uniqueness"), std::string::npos);
}

// The number of new names against the number of scores, and observations
// that get no score.
TEST_F(FactorTest, ScoreNamesAndMissingScores) {
    ASSERT_EQ(run("quietly factor x1-x6"), 0);   // three factors
    take();
    ASSERT_EQ(run("score a b c d"), 0);
    EXPECT_NE(take().find("            (based on unrotated factors)\n            "
                          "(excess variables dropped)\n"),
              std::string::npos);
    EXPECT_GT(var_find_exact("c"), 0);
    EXPECT_EQ(var_find_exact("d"), 0);
    ASSERT_EQ(run("score e"), 0);
    EXPECT_NE(take().find("(2 scorings not used)\n"), std::string::npos);
    ASSERT_EQ(run("score f, norotate"), 0);
    EXPECT_NE(take().find("(2 scorings not used)\n"), std::string::npos);
    ASSERT_EQ(run("quietly factor x1-x6, factors(2)"), 0);
    ASSERT_EQ(run("score g"), 0);
    EXPECT_NE(take().find("(1 scoring not used)\n"), std::string::npos);

    dat_put_num(var_find_exact("x4"), 5, MISSING);
    ASSERT_EQ(run("quietly score h1 h2 if x1 > 45 in 1/40"), 0);
    const int h1 = var_find_exact("h1"), h2 = var_find_exact("h2");
    for (int i = 1; i <= 50; ++i) {
        const bool used = i != 5 && i <= 40 && kData[i - 1][0] > 45;
        EXPECT_EQ(is_missing(dat_get_num(h1, i)), !used) << i;
        EXPECT_EQ(is_missing(dat_get_num(h2, i)), !used) << i;
    }
    // An analysed variable that has gone ends score with the lookup's code.
    ASSERT_EQ(run("drop x6"), 0);
    EXPECT_EQ(run("score z"), 111);
    EXPECT_EQ(var_find_exact("z"), 0);
}

// Refusals of factor, rotate and score, and the results a failure leaves.
TEST_F(FactorTest, Refusals) {
    struct Case {
        const char* line;
        int rc;
    };
    const Case cases[] = {
        {"factor", 301},                        // replay without results
        {"score a", 301},
        {"rotate", 301},
        {"factor x1", 102},
        {"factor x1 x2, ml", 102},
        {"factor x1 x2, constant", 198},        // pc's options only with pc
        {"factor x1 x2 x3, factors(0)", 198},
        {"factor x1 x2 x3, factors(4)", 198},
        {"factor x1 x2, pc iterate(5)", 198},   // iteration options only with ml
        {"factor x1-x6, ml iterate(16001)", 198},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.line), c.rc) << c.line;
    ASSERT_EQ(run("quietly factor x1-x6, pc"), 0);
    EXPECT_EQ(run("factor, pc"), 198);          // options on replay
    EXPECT_EQ(run("rotate"), 301);
    EXPECT_EQ(run("score a, bartlett"), 198);
    EXPECT_EQ(run("score a, rotate"), 301);     // nothing was rotated
    ASSERT_EQ(run("quietly factor x1-x6, pcf"), 0);
    EXPECT_EQ(run("rotate, factors(0)"), 198);
    EXPECT_EQ(run("quietly rotate, factors(5)"), 0);   // lowered to the two factors
    EXPECT_EQ(cols("L"), 2);
    // A fit that fails after the data were read leaves no factor results.
    ASSERT_EQ(run("generate c = 1"), 0);
    EXPECT_EQ(run("factor c c"), 102);
    EXPECT_EQ(g_est_kind, 0);
    EXPECT_EQ(run("factor"), 301);
}

// Two identical variables: both squared multiple correlations are 1.
TEST_F(FactorTest, CollinearVariablesStartWithZeroUniqueness) {
    ASSERT_EQ(run("generate y = x1"), 0);
    take();
    ASSERT_EQ(run("factor x1 y x2"), 0);
    EXPECT_NE(take().find("(obs=50)\n(collinear variables specified)\n"), std::string::npos);
    EXPECT_EQ(est_matrix_elem("Psibest", 0, 0), 0);
    EXPECT_EQ(est_matrix_elem("Psibest", 0, 1), 0);
    EXPECT_GT(est_matrix_elem("Psibest", 0, 2), 0);
}

namespace {

// Iterated principal factors on data where a communality reaches 1: the
// passes end with the uniqueness held at its bound 0 and a note for it.
// Five thousand observations as a user would make them; the second set
// adds an exact linear combination (a singular correlation matrix), on
// which the communality of y2 creeps to its bound over about 1200 passes.
class IteratedFactorsEnd : public DataTest {
protected:
    void make(int seed) {
        est_clear(true);
        for (const std::string& c :
             {std::string("set obs 5000"), "set seed " + std::to_string(seed),
              std::string("gen double x1 = 40+10*invnorm(uniform())"), std::string("gen double x2 = uniform()"),
              std::string("gen double inc = 30000+500*x1+8000*x2+9000*invnorm(uniform())"),
              std::string("gen double v4 = inc/1000 + 5*invnorm(uniform())"),
              std::string("gen double v5 = x1 + 20*x2 + 8*invnorm(uniform())"),
              std::string("gen double x3 = invnorm(uniform())"), std::string("gen double y2 = x1 + x3/2")})
            ASSERT_EQ(run(c), 0) << c;
        take();
    }
};

TEST_F(IteratedFactorsEnd, AtTheBoundWithItsNote) {
    struct Case {
        int seed;
        const char* varlist;
        std::vector<std::string> notes;
    } cases[] = {
        {3, "inc x1 x2 v4 v5",
         {"note:  uniqueness of inc held at its bound 0\n", "note:  uniqueness of v5 held at its bound 0\n"}},
        {1, "x1 x2 x3 inc y2", {"(collinear variables specified)\n", "note:  uniqueness of y2 held at its bound 0\n"}},
    };
    for (const Case& c : cases) {
        fresh_data();
        make(c.seed);
        ASSERT_EQ(run(std::string("factor ") + c.varlist + ", ipf factors(2)"), 0) << c.varlist;
        const std::string out = take();
        for (const std::string& note : c.notes) EXPECT_NE(out.find(note), std::string::npos) << c.varlist << "\n" << out;
        // The uniquenesses left are those the notes and the table report: a
        // noted one is its bound 0, none is below it.
        std::vector<std::string> names;
        for (std::string rest = c.varlist; !rest.empty();) {
            const size_t blank = rest.find(' ');
            names.push_back(rest.substr(0, blank));
            rest = blank == std::string::npos ? "" : rest.substr(blank + 1);
        }
        for (size_t i = 0; i < names.size(); ++i) {
            const double psi = est_matrix_elem("Psi", 0, static_cast<int>(i));
            EXPECT_GE(psi, 0) << c.varlist << " " << names[i];
            if (out.find("uniqueness of " + names[i] + " held") != std::string::npos) {
                EXPECT_EQ(psi, 0) << c.varlist << " " << names[i];
            }
        }
        EXPECT_EQ(out.find("convergence not achieved"), std::string::npos) << out;
        EXPECT_NE(out.find("(iterated principal factors; 2 factors retained)"), std::string::npos) << out;
    }
}

}  // namespace
