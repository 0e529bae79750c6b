// The robust options and the single-equation sandwich variance, against R's sandwich package.
#include <cmath>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "estimation/est_post.h"
#include "estimation/est_rbst.h"
#include "estimation/est_robust.h"
#include "estimation/est_sample.h"
#include "estimation/est_table.h"
#include "matrix/mat_store.h"
#include "matrix/num_sweep.h"
#include "test_support.h"

namespace {

// What the stand-in estimator left behind.
struct FitOutcome {
    int rc = 0;
    RobustOptions options;
    RobustRequest request;
    std::vector<double> V;   // k' x k', row-major
};
FitOutcome g_fit;
// The record of the last stand-in fit: its model and marked sample.
EstFit g_est;

// A least-squares stand-in for a linear estimator with robust, cluster()
// and score(): fits y on x and a constant, fills the scores with the
// (weighted) residuals and asks for the sandwich. With the option "keep"
// it leaves one missing score inside the sample.
int fake_ols(int) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_PWEIGHT;
    g_accept.options = ACCEPT_OPTIONAL;
    g_fit = FitOutcome{};
    if (int rc = syn_parse_std()) return rc;
    syn_weight_default(WGT_AWEIGHT);
    if (int rc = est_robust_options(&g_fit.options, 2, 1, 5, nullptr)) return rc;
    const bool hole = syn_opt_present("hole", 4, 0);
    const bool empty = syn_opt_present("empty", 5, 0);
    const bool multi = syn_opt_present("multi", 5, 0);
    if (int rc = syn_opts_check()) return rc;
    est_clear(false);
    g_est = EstFit{};
    if (int rc = est_esample_reset(&g_est.sample)) return rc;
    g_est.model = est_model_from_command();
    est_robust_weights(g_fit.options, &g_est.model);
    if (int rc = est_mark_sample(g_est.model, &g_est.sample, 1, 0, 0, 0)) return rc;
    if (int rc = est_robust_score_var(&g_fit.options, 1)) return rc;

    const int ms = mat_matsize();
    const int k = g_parsed.nvars - 1, kp = k + 1;
    const int w = g_est.sample.weight, code = g_est.sample.code;
    std::vector<double> xtx(static_cast<size_t>(ms) * ms, 0.0), xty(kp, 0.0), x(kp);
    auto row = [&](int i) {
        for (int j = 0; j < k; ++j) x[j] = dat_get_num(g_parsed.vars[1 + j], i);
        x[k] = 1;
    };
    double n = 0;
    for (int i = 1; i <= g_ds.nobs; ++i) {
        if (dat_get_long(code, i) == 0) continue;
        row(i);
        const double wi = dat_get_num(w, i), y = dat_get_num(g_parsed.vars[0], i);
        for (int a = 0; a < kp; ++a) {
            xty[a] += wi * x[a] * y;
            for (int b = 0; b < kp; ++b) xtx[static_cast<size_t>(a) * ms + b] += wi * x[a] * x[b];
        }
        n += g_parsed.wkind == WGT_FWEIGHT ? wi : 1;
    }
    num_sweep_inv(xtx.data(), 0, kp - 1, -1);
    std::vector<double> b(kp, 0.0);
    for (int a = 0; a < kp; ++a)
        for (int c = 0; c < kp; ++c) b[a] += xtx[static_cast<size_t>(a) * ms + c] * xty[c];
    bool first = true;
    for (int i = 1; i <= g_ds.nobs; ++i) {
        if (dat_get_long(code, i) == 0) continue;
        row(i);
        double e = dat_get_num(g_parsed.vars[0], i);
        for (int a = 0; a < kp; ++a) e -= b[a] * x[a];
        if (g_parsed.weight_given && !multi) e *= dat_get_num(w, i);
        dat_put_num(g_fit.options.score_var, i, hole && first ? MISSING : e);
        first = false;
    }
    if (empty)
        for (int i = 1; i <= g_ds.nobs; ++i) dat_set_long(code, i, 0);
    if (multi) {
        // The multi-equation entry of ordered and multinomial models, with
        // one equation: unweighted scores, the sample marker as the list.
        RobustMultiRequest m;
        est_robust_multi_init(&m, g_est.model);
        m.k = kp;
        m.covariates = {g_parsed.vars[1], 0};
        m.score_vars = {g_fit.options.score_var};
        m.list_var = code;
        m.n = n;
        m.sum_w = n;
        m.psu_var = g_fit.options.cluster_var;
        m.psu_word = 0;
        g_fit.rc = est_robust_vce_multi(&m, xtx.data());
        for (int a = 0; a < kp; ++a)
            for (int c = 0; c < kp; ++c) g_fit.V.push_back(xtx[static_cast<size_t>(a) * ms + c]);
        g_fit.request.n = m.n_clust;
        return g_fit.rc;
    }
    RobustRequest& r = g_fit.request;
    r.options = g_fit.options;
    est_robust_init(&r, g_est.model, g_est.sample);
    r.n = n;
    r.m = kp;
    r.cluster_adjust = 1;
    g_fit.rc = est_robust_vce(&r, xtx.data());
    for (int a = 0; a < kp; ++a)
        for (int c = 0; c < kp; ++c) g_fit.V.push_back(xtx[static_cast<size_t>(a) * ms + c]);
    return g_fit.rc;
}

class EstRobustTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        mat_current_type = OBJ_EST;
    }
    void TearDown() override {
        est_clear(false);
        DataTest::TearDown();
    }
    // Columns of equal length, one variable each.
    void data(const std::vector<std::pair<std::string, std::vector<double>>>& cols) {
        fresh_data();
        ASSERT_EQ(run("set obs " + std::to_string(cols[0].second.size())), 0);
        for (const auto& [name, values] : cols) {
            ASSERT_EQ(run("gen double " + name + " = 0"), 0);
            for (size_t i = 0; i < values.size(); ++i)
                dat_put_num(var_find_exact(name.c_str()), static_cast<int>(i) + 1, values[i]);
        }
        take();
    }
    void ten() {
        data({{"y", {3, 5, 4, 8, 7, 10, 9, 12, 11, 15}},
              {"x", {1, 2, 2, 4, 3, 5, 5, 6, 6, 8}},
              {"id", {1, 1, 2, 2, 2, 3, 3, 4, 5, 5}},
              {"w", {1, 2, 1, 3, 1, 2, 2, 1, 3, 1}}});
    }
    static void expect_v(const std::vector<double>& want) {
        ASSERT_EQ(g_fit.V.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(g_fit.V[i], want[i], 1e-9 * (1 + std::fabs(want[i]))) << "element " << i;
    }
    MatTypeGuard type_;  // the matrix type before the test, put back after it
};

// The values come from R 4.2 on the data of ten(), by the closed form of
// the clustered and unclustered HC1 sandwich:
//   d <- data.frame(y=c(3,5,4,8,7,10,9,12,11,15), x=c(1,2,2,4,3,5,5,6,6,8),
//                   id=c(1,1,2,2,2,3,3,4,5,5), w=c(1,2,1,3,1,2,2,1,3,1))
//   X <- cbind(d$x, 1)
//   sw <- function(wt, cl) {
//     W <- diag(wt); B <- solve(t(X) %*% W %*% X); b <- B %*% t(X) %*% W %*% d$y
//     u <- as.vector(wt * (d$y - X %*% b)); n <- nrow(X); k <- 2
//     if (is.null(cl)) { M <- t(X * u) %*% (X * u); q <- n/(n-k) }
//     else { S <- rowsum(X * u, cl); G <- nrow(S); M <- t(S) %*% S
//            q <- G/(G-1)*(n-1)/(n-k) }
//     q * B %*% M %*% B }
//   sw(rep(1,10), NULL); sw(rep(1,10), d$id); sw(d$w, NULL); sw(d$w, d$id)
// and, for frequency weights, the same on the expanded data d[rep(1:10, d$w), ].
// sandwich 3.0-2 gives the same matrices (to 1e-13) in the order of the cases:
//   library(sandwich); f <- lm(y ~ x, d); fw <- lm(y ~ x, d, weights = w)
//   fe <- lm(y ~ x, d[rep(1:10, d$w), ])
//   vcovHC(f, type="HC1"); vcovCL(f, cluster=~id, type="HC1"); vcovHC(fw, type="HC1")
//   vcovCL(fw, cluster=~id, type="HC1"); vcovHC(fe, type="HC1")
// Each matrix is listed as V[x,x], V[x,cons], V[cons,x], V[cons,cons].
TEST_F(EstRobustTest, SandwichAgainstR) {
    struct Case {
        const char* args;
        std::vector<double> v;
        int df;
    };
    const std::vector<Case> cases = {
        {"y x, robust",
         {0.0036578949108723368, -0.016016546503464228, -0.016016546503464256, 0.096561889538926263}, 8},
        {"y x, cluster(id)",
         {0.0018502662115387541, -0.006341824564920032, -0.0063418245649200233, 0.032276418249384244}, 4},
        {"y x [pw=w]",
         {0.0048111292577558366, -0.018854987546136015, -0.018854987546135977, 0.094532020349751278}, 8},
        {"y x [pw=w], cl(id)",
         {0.0016887903699326955, -0.0068327513263402783, -0.0068327513263402835, 0.034893260205185329}, 4},
        {"y x [fw=w], robust",
         {0.0032390685611068041, -0.013693545030174208, -0.013693545030174201, 0.070009453757782655}, 15},
    };
    ten();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run(fake_ols, c.args), 0);
        expect_v(c.v);
        EXPECT_EQ(g_fit.request.df_r, c.df);
    }
}

// The multi-equation entry has the factor G/(G-1) with clusters and
// n/(n-1) without (minus 1), as R 4.2 with sandwich 3.0-2 gives on the data
// of ten():
//   vcovCL(f, cluster = ~id, type = "HC0"); vcovHC(f, type = "HC0") * 10/9
TEST_F(EstRobustTest, MultiEquationEntry) {
    ten();
    EXPECT_EQ(run(fake_ols, "y x, cluster(id) multi"), 0);
    expect_v({0.0016446810769233594, -0.0056371773910401423, -0.0056371773910401492, 0.028690149555008922});
    EXPECT_EQ(g_fit.request.n, 5);
    EXPECT_EQ(res_get_e_scalar("N_clust"), 5);
    char buf[RES_PAIR_BUF];
    EXPECT_STREQ(res_get_vcetype(buf), "Robust");
    EXPECT_EQ(run(fake_ols, "y x, robust multi"), 0);
    expect_v({0.0032514621429976551, -0.014236930225301671, -0.014236930225301659, 0.085832790701268424});
    EXPECT_STREQ(res_get_clustvar(buf), "");
    // The temporary input matrix is gone after the request.
    mat_current_type = OBJ_TEMP_MATRIX;
    MatHandle h;
    EXPECT_EQ(mat_find("rbstvin", &h), 0);
    mat_current_type = OBJ_EST;
    // A missing score, an empty sample, a single cluster.
    take();
    EXPECT_EQ(run(fake_ols, "y x, robust multi hole"), 416);
    EXPECT_EQ(run(fake_ols, "y x, robust multi empty"), 2000);
    EXPECT_EQ(take(), "missing values encountered in the scores or covariates of the sample\nno observations\n");
    ASSERT_EQ(run("replace id = 1"), 0);
    take();
    EXPECT_EQ(run(fake_ols, "y x, cluster(id) multi"), 460);
    EXPECT_EQ(take(), "only one cluster detected\n");
}

TEST_F(EstRobustTest, OptionRules) {
    ten();
    // pweights imply robust and the model is fitted with aweights, the
    // parse and the posted kind keeping pweights; norobust is refused.
    EXPECT_EQ(run(fake_ols, "y x [pw=w]"), 0);
    EXPECT_TRUE(g_fit.options.robust && g_fit.options.pweights);
    EXPECT_EQ(g_est.model.wkind, WGT_AWEIGHT);
    EXPECT_EQ(g_est.model.wkind_parsed, WGT_PWEIGHT);
    EXPECT_EQ(g_parsed.wkind, WGT_PWEIGHT);
    take();
    EXPECT_EQ(run(fake_ols, "y x [pw=w], norobust"), 403);
    EXPECT_EQ(take(), "may not specify norobust with pweights\n");
    // cluster() alone switches robust on and posts the cluster results.
    EXPECT_EQ(run(fake_ols, "y x, cluster(id)"), 0);
    EXPECT_TRUE(g_fit.options.robust);
    EXPECT_EQ(res_get_e_scalar("N_clust"), 5);
    char buf[RES_PAIR_BUF];
    EXPECT_STREQ(res_get_clustvar(buf), "id");
    EXPECT_STREQ(res_get_vcetype(buf), "Robust");
    // The clustered path leaves the sample as an observation list.
    EXPECT_EQ(g_fit.request.obs_count, 10);
    EXPECT_EQ(g_fit.request.n, 5);
    // score() names a new variable; a taken name is refused.
    EXPECT_EQ(run(fake_ols, "y x, score(sc)"), 0);
    EXPECT_TRUE(g_fit.options.score_given && g_fit.options.robust == 0);
    take();
    EXPECT_EQ(run(fake_ols, "y x, score(x)"), 110);
    EXPECT_EQ(run(fake_ols, "y x, cluster(nosuch)"), 111);
    take();
}

TEST_F(EstRobustTest, ClusterDisplay) {
    ten();
    EXPECT_EQ(run(fake_ols, "y x, cluster(id)"), 0);
    take();
    est_cluster_footnote();
    // The line ends in column 78: 31 blanks before the text for "id".
    EXPECT_EQ(take(), std::string(31, ' ') + "(standard errors adjusted for clustering on id)\n");
    est_clusters_line(30);
    EXPECT_EQ(take(), "Number of clusters (id) = 5   ");
    res_clear_e();
    est_clusters_line(4);
    EXPECT_EQ(take(), "    ");
}

TEST_F(EstRobustTest, ClustersByTextAndMissing) {
    // The same clusters as id, given by a string variable, and the
    // missing cluster value of the last two observations as one cluster.
    ten();
    ASSERT_EQ(run("gen str2 s = \"c\" + string(id)"), 0);
    ASSERT_EQ(run("replace s = \"c10\" if id == 1"), 0);
    EXPECT_EQ(run(fake_ols, "y x, cluster(id)"), 0);
    const std::vector<double> by_number = g_fit.V;
    EXPECT_EQ(run(fake_ols, "y x, cluster(s)"), 0);
    for (size_t i = 0; i < by_number.size(); ++i) EXPECT_NEAR(g_fit.V[i], by_number[i], 1e-12);
    ASSERT_EQ(run("replace id = . if id == 5"), 0);
    ASSERT_EQ(run("replace s = \"\" if id == ."), 0);
    EXPECT_EQ(run(fake_ols, "y x, cluster(s)"), 0);
    const std::vector<double> by_empty = g_fit.V;
    EXPECT_EQ(run(fake_ols, "y x, cluster(id)"), 0);
    EXPECT_EQ(g_fit.request.n, 5);
    for (size_t i = 0; i < by_empty.size(); ++i) EXPECT_NEAR(g_fit.V[i], by_empty[i], 1e-12);
    take();
}

TEST_F(EstRobustTest, Failures) {
    ten();
    // A missing score inside the sample is an error, not a number in the sums.
    EXPECT_EQ(run(fake_ols, "y x, robust hole"), 416);
    EXPECT_EQ(take(), "missing values encountered in the scores or covariates of the sample\n");
    // An empty sample ends the request with 2000 after its message.
    EXPECT_EQ(run(fake_ols, "y x, robust empty"), 2000);
    EXPECT_EQ(take(), "no observations\n");
    // One cluster: the variance is missing, with a note, and df_r is 0.
    ASSERT_EQ(run("replace id = 1"), 0);
    take();
    EXPECT_EQ(run(fake_ols, "y x, cluster(id)"), 0);
    EXPECT_EQ(take(), "(only one cluster in the sample: robust standard errors not available)\n");
    for (double v : g_fit.V) EXPECT_TRUE(is_missing(v));
    EXPECT_EQ(g_fit.request.df_r, 0);
    // Without clusters and N <= m the factor is 0.
    EXPECT_EQ(run(fake_ols, "y x in 1/2, robust"), 0);
    for (double v : g_fit.V) EXPECT_EQ(v, 0);
}

// A stand-in for a two-equation estimator with score(): makes the score
// variables, fills them inside the sample and keeps the named ones.
int g_first_score = 0;
int fake_two_eq(int) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    char text[64];
    syn_opt_text("score", 2, text, sizeof text, 0);
    const bool robust = syn_opt_present("robust", 1, 0);
    if (int rc = syn_opts_check()) return rc;
    g_est = EstFit{};
    if (int rc = est_esample_reset(&g_est.sample)) return rc;
    g_est.model = est_model_from_command();
    if (int rc = est_mark_sample(g_est.model, &g_est.sample, 1, 0, 0, 0)) return rc;
    if (int rc = est_score_vars_new(g_est.model, &g_est.sample, &g_first_score, robust, text, 2, 1)) return rc;
    if (g_first_score)
        for (int i = 1; i <= g_ds.nobs; ++i)
            if (dat_get_byte(g_est.sample.marker, i))
                for (int j = 0; j < 2; ++j) dat_put_num(g_first_score + j, i, 10 * j + i);
    est_score_vars_reserve(2, text);
    return 0;
}

TEST_F(EstRobustTest, ScoreVariablesOfSeveralEquations) {
    ten();
    ASSERT_EQ(run("replace x = . in 3"), 0);
    // A stub: sc1 and sc2 are the last variables and survive the command,
    // missing outside the sample.
    EXPECT_EQ(run(fake_two_eq, "y x in 1/5, score(sc*)"), 0);
    const int s1 = var_find_exact("sc1");
    EXPECT_EQ(g_first_score, s1);
    EXPECT_EQ(var_find_exact("sc2"), s1 + 1);
    ASSERT_EQ(g_ds.nvar, s1 + 1);
    EXPECT_EQ(dat_get_num(s1 + 1, 2), 12);
    EXPECT_TRUE(is_missing(dat_get_num(s1, 3)));   // x missing
    EXPECT_TRUE(is_missing(dat_get_num(s1, 6)));   // outside in
    // Named one by one; robust alone makes scratch variables that go.
    EXPECT_EQ(run(fake_two_eq, "y x, score(a b)"), 0);
    EXPECT_EQ(var_find_exact("a"), s1 + 2);
    EXPECT_EQ(var_find_exact("b"), s1 + 3);
    const int before = g_ds.nvar;
    EXPECT_EQ(run(fake_two_eq, "y x, robust"), 0);
    EXPECT_EQ(g_ds.nvar, before);
    // A stub longer than 7 characters, a name missing, a taken name.
    take();
    EXPECT_EQ(run(fake_two_eq, "y x, score(abcdefgh*)"), 198);
    EXPECT_EQ(run(fake_two_eq, "y x, score(c)"), 198);
    EXPECT_EQ(take(), "invalid score()\ninvalid score()\n");
    EXPECT_EQ(run(fake_two_eq, "y x, score(a d)"), 110);
    EXPECT_EQ(g_ds.nvar, before);
    take();
}

}  // namespace
