// Sample preparation of likelihood estimators, the loaded Hessian inverse and the iteration options.
#include <cmath>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "engine/interp.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "estimation/est_context.h"
#include "estimation/est_iter_options.h"
#include "estimation/est_model.h"
#include "estimation/est_results.h"
#include "estimation/est_sample.h"
#include "estimation/ml_block.h"
#include "matrix/mat_store.h"
#include "estimation/ml_maximize.h"
#include "test_support.h"

namespace {

MlContext g_ctx;
EstModel g_model;   // the model g_ctx carries
int g_prepare_rc = 0;

// A stand-in for a logit command: marks the sample and prepares it.
int fake_logit(int) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_FWEIGHT | WGT_AWEIGHT;
    if (int rc = syn_parse_std()) return rc;
    g_ctx = MlContext{};
    if (int rc = est_esample_reset(&g_ctx.sample)) return rc;
    g_model = est_model_from_command();
    g_ctx.model = &g_model;
    if (int rc = est_mark_sample(g_model, &g_ctx.sample, 1, 0, 0, 0)) return rc;
    g_ctx.kind = EST_LOGIT;
    g_ctx.has_constant = 1;
    g_prepare_rc = est_prepare_sample(&g_ctx, 0);
    return g_prepare_rc < 0 ? 2000 : g_prepare_rc;
}

// The iteration options of a command that takes an offset.
int fake_options(int) {
    g_accept.varlist = ACCEPT_NOT;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    g_ctx = MlContext{};
    g_ctx.log = 1;
    if (int rc = est_iter_options(&g_ctx, EST_ITER_ABBREVS)) return rc;
    return syn_opts_check();
}

// What a stand-in command marked: the marker, sample code and weight of
// every observation, read before the command's scratch variables go.
struct Marked {
    std::vector<double> marker, code, weight;
};
Marked g_marked;
int g_extra1 = 0, g_extra2 = 0;

int fake_mark(int) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_PWEIGHT | WGT_IWEIGHT;
    if (int rc = syn_parse_std()) return rc;
    g_model = est_model_from_command();
    EstSampleVars sample;
    const int rc = est_mark_sample(g_model, &sample, 0, g_extra1, g_extra2, 0);
    g_marked = Marked{};
    for (int i = 1; i <= g_ds.nobs && sample.weight > 0; ++i) {
        g_marked.marker.push_back(dat_get_byte(sample.marker, i));
        g_marked.code.push_back(dat_get_long(sample.code, i));
        g_marked.weight.push_back(dat_get_num(sample.weight, i));
    }
    return rc;
}

// A stand-in for an estimator that marks its own sample, without a sample
// code: the preparation then takes the marker's sample.
int fake_own_marking(int) {
    g_accept.varlist = ACCEPT_REQUIRED;
    if (int rc = syn_parse_std()) return rc;
    g_ctx = MlContext{};
    g_model = est_model_from_command();
    g_ctx.model = &g_model;
    if (int rc = est_mark_sample(g_model, &g_ctx.sample, 0, 0, 0, 0)) return rc;
    for (int i = 1; i <= g_ds.nobs; ++i) dat_set_long(g_ctx.sample.code, i, 0);
    g_ctx.sample.code = 0;
    dat_set_byte(g_ctx.sample.marker, 1, 0);   // its own rule leaves out observation 1
    g_ctx.kind = EST_REGRESS;
    g_ctx.has_constant = 1;
    g_prepare_rc = est_prepare_sample(&g_ctx, 0);
    return g_prepare_rc < 0 ? 2000 : g_prepare_rc;
}

class EstSampleTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        mat_current_type = OBJ_EST;
    }
    void TearDown() override {
        res_clear_e();
        DataTest::TearDown();
    }
    // y and x from the lists, one observation each.
    void data(const std::vector<int>& y, const std::vector<double>& x) {
        fresh_data();
        ASSERT_EQ(run("set obs " + std::to_string(y.size())), 0);
        ASSERT_EQ(run("gen y = 0"), 0);
        ASSERT_EQ(run("gen x = 0"), 0);
        for (size_t i = 0; i < y.size(); ++i) {
            dat_put_num(var_find_exact("y"), static_cast<int>(i) + 1, y[i]);
            dat_put_num(var_find_exact("x"), static_cast<int>(i) + 1, x[i]);
        }
        take();
    }
    int esample_count() {
        const int e = var_find_exact("(e)");
        int n = 0;
        for (int i = 1; i <= g_ds.nobs; ++i) n += dat_get_byte(e, i);
        return n;
    }
    MatTypeGuard type_;  // the matrix type before the test, put back after it
};

TEST_F(EstSampleTest, PerfectPredictionRules) {
    // x is 0 for every failure and 0 to 5 among the successes.
    data({0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 3, 5, 2});
    EXPECT_EQ(run(fake_logit, "y x"), 0);
    EXPECT_EQ(take(),
              "Note: x~=0 predicts success perfectly\n"
              "      x dropped and 3 obs not used\n\n");
    EXPECT_EQ(esample_count(), 4);
    EXPECT_EQ(g_ctx.k, 1);   // only the constant is left
    EXPECT_EQ(g_ctx.n_regressors, 0);
}

TEST_F(EstSampleTest, PerfectPredictionTouching) {
    // Failures 1 to 3, successes 3 to 6: only x == 3 remains.
    data({0, 0, 0, 1, 1, 1, 1}, {1, 2, 3, 3, 4, 5, 6});
    EXPECT_EQ(run(fake_logit, "y x"), 0);
    EXPECT_EQ(take(),
              "Note: outcome = x>3 predicts data perfectly except for\n"
              "      x==3 subsample:\n"
              "      x dropped and 5 obs not used\n\n");
    EXPECT_EQ(esample_count(), 2);
}

TEST_F(EstSampleTest, SeparationAndNoVariation) {
    data({0, 0, 0, 1, 1, 1}, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(run(fake_logit, "y x"), 2000);
    EXPECT_EQ(g_prepare_rc, -2);
    EXPECT_EQ(take(), "outcome = x>3 predicts data perfectly\n");
    // Successes below the failures: the condition is written with <=.
    data({1, 1, 1, 0, 0, 0}, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(run(fake_logit, "y x"), 2000);
    EXPECT_EQ(take(), "outcome = x<=3 predicts data perfectly\n");
    data({0, 0, 0}, {1, 2, 3});
    EXPECT_EQ(run(fake_logit, "y x"), 2000);
    EXPECT_EQ(take(),
              "outcome does not vary; remember:\n"
              "                                  0 = negative outcome,\n"
              "        all other nonmissing values = positive outcome\n");
}

TEST_F(EstSampleTest, SampleMarking) {
    data({0, 1, 0, 1}, {1, 2, 7, 4});
    // A non-integer frequency weight stops the marking, even on an
    // observation with a missing regressor.
    ASSERT_EQ(run("gen w = 1"), 0);
    ASSERT_EQ(run("replace w = 1.5 in 1"), 0);
    ASSERT_EQ(run("replace x = . in 1"), 0);
    take();
    EXPECT_EQ(run(fake_logit, "y x [fw=w]"), 401);
    // One observation left: insufficient observations, 2000.
    take();
    EXPECT_EQ(run(fake_logit, "y x in 2"), 2000);
    EXPECT_EQ(take(), "insufficient observations\n");
}

// The marking over several blocks of observations, against the rule applied
// cell by cell: in-range, if-condition (one the block evaluator takes and
// one it cannot, with a subscript), missing values of the varlist and of the
// extra variables (a string one among them), and each weight kind's
// exclusions. y is 0 in every third observation, which gives sample code 1.
TEST_F(EstSampleTest, MarkingOverBlocks) {
    constexpr int N = 700;
    fresh_data();
    ASSERT_EQ(run("set obs " + std::to_string(N)), 0);
    ASSERT_EQ(run("gen y = cond(mod(_n, 3) == 0, 0, _n)"), 0);
    ASSERT_EQ(run("gen x = cond(mod(_n, 7) == 0, ., mod(_n, 10))"), 0);
    ASSERT_EQ(run("gen w = mod(_n, 5)"), 0);
    ASSERT_EQ(run("gen z = cond(mod(_n, 13) == 0, ., 1)"), 0);
    ASSERT_EQ(run("gen str1 s = cond(mod(_n, 11) == 0, \"\", \"a\")"), 0);
    take();
    auto x = [](int i) { return i % 7 == 0 ? MISSING : i % 10; };
    auto y = [](int i) { return i % 3 == 0 ? 0 : i; };
    struct Case {
        const char* args;
        int first, last;
        bool (*cond)(int);
        double (*weight)(int);   // null: no weights
        int kind;
    };
    const Case cases[] = {
        {"y x in 5/650 if x > 3", 5, 650, [](int i) { return i % 7 == 0 || i % 10 > 3; }, nullptr, 0},
        {"y x [aw=w] if y[_n] != 10", 1, N, [](int i) { return i != 10; },
         [](int i) { return double(i % 5); }, WGT_AWEIGHT},
        {"y x [iw=w-2] in 100/700", 100, N, [](int) { return true; },
         [](int i) { return double(i % 5 - 2); }, WGT_IWEIGHT},
        {"y x [fw=w] if x != 2", 1, N, [](int i) { return i % 7 == 0 || i % 10 != 2; },
         [](int i) { return double(i % 5); }, WGT_FWEIGHT},
    };
    g_extra1 = var_find_exact("z");
    g_extra2 = var_find_exact("s");
    for (const Case& c : cases) {
        ASSERT_EQ(run(fake_mark, c.args), 0) << c.args;
        ASSERT_EQ(g_marked.marker.size(), size_t{N});
        for (int i = 1; i <= N; ++i) {
            const double w = c.weight ? c.weight(i) : 1;
            const bool w_ok = c.kind == WGT_IWEIGHT ? w != 0 : w > 0;
            const bool in = i >= c.first && i <= c.last && c.cond(i) && x(i) != MISSING &&
                            i % 13 != 0 && i % 11 != 0 && w_ok;
            const size_t t = static_cast<size_t>(i - 1);
            ASSERT_EQ(g_marked.marker[t], in ? 1 : 0) << c.args << " obs " << i;
            ASSERT_EQ(g_marked.code[t], !in ? 0 : y(i) == 0 ? 1 : 2) << c.args << " obs " << i;
            ASSERT_EQ(g_marked.weight[t], in ? w : 0) << c.args << " obs " << i;
        }
    }
    // A non-integer frequency weight in a later block stops the marking, by
    // blocks and observation by observation alike.
    ASSERT_EQ(run("replace w = 1.5 in 600"), 0);
    EXPECT_EQ(run(fake_mark, "y x [fw=w]"), 401);
    EXPECT_EQ(run(fake_mark, "y x [fw=w] if y[_n] != 10"), 401);
    g_extra1 = g_extra2 = 0;
}

TEST_F(EstSampleTest, PreparationOfAnOwnMarking) {
    data({0, 1, 0, 1, 1}, {9, 2, 3, 4, 2});
    EXPECT_EQ(run(fake_own_marking, "x y"), 0);
    EXPECT_EQ(g_ctx.n_obs, 4);
    EXPECT_DOUBLE_EQ(g_ctx.y_mean, 2.75);   // x over observations 2 to 5
}

TEST_F(EstSampleTest, StartingValuesAndMeans) {
    data({0, 1, 0, 1, 1}, {1, 2, 3, 4, 2});
    EXPECT_EQ(run(fake_logit, "y x"), 0);
    EXPECT_EQ(g_ctx.n_obs, 5);
    EXPECT_DOUBLE_EQ(g_ctx.y_mean, 0.6);
    EXPECT_DOUBLE_EQ(g_ctx.y_sum, 3);
    EXPECT_DOUBLE_EQ(g_ctx.y_sum0, 2);
    EXPECT_DOUBLE_EQ(g_ctx.y_sd, std::sqrt(0.6 - 0.36));
    // Least squares of the outcome on x, constant last. R:
    //   coef(lm(c(0,1,0,1,1) ~ c(1,2,3,4,2))) = 0.230769230769231 0.153846153846154
    MatHandle b, m;
    mat_find("_b", &b);
    mat_find("mns", &m);
    ASSERT_EQ(b.cols, 2);
    EXPECT_NEAR(mat_get_elem(&b, 0, 0), 0.153846153846154, 1e-12);
    EXPECT_NEAR(mat_get_elem(&b, 0, 1), 0.230769230769231, 1e-12);
    EXPECT_DOUBLE_EQ(mat_get_elem(&m, 0, 0), 2.4);
    EXPECT_DOUBLE_EQ(mat_get_elem(&m, 0, 1), 1);
}

TEST_F(EstSampleTest, IterationOptions) {
    struct Case {
        const char* args;
        int rc;
    };
    const Case cases[] = {
        {", tolerance(0)", 0},  {", tolerance(.1)", 0},      {", tol(-1e-9)", 198},
        {", tol(0.11)", 198},   {", iterate(0)", 0},        {", iter(16001)", 198},
        {", ltol(.2)", 198},    {", offset(nosuchvar)", 198},
    };
    for (const Case& c : cases) EXPECT_EQ(run(fake_options, c.args), c.rc) << c.args;
    take();
    EXPECT_EQ(run(fake_options, ", tol(0.11)"), 198);
    EXPECT_EQ(take(), "tolerance must be between 0 and .1\n");
    // trace with nolog still logs; the defaults when nothing is given.
    EXPECT_EQ(run(fake_options, ", trace nolog"), 0);
    EXPECT_EQ(g_ctx.log, 1);
    EXPECT_EQ(run(fake_options, ""), 0);
    EXPECT_EQ(g_ctx.iterate, 16000);
    EXPECT_EQ(g_ctx.tolerance, 1e-4);
    EXPECT_EQ(g_ctx.tol_given, 0);
    EXPECT_EQ(g_ctx.offset_var, 0);
}

TEST_F(EstSampleTest, HessianLoading) {
    const int ms = mat_matsize();
    std::vector<double> h(static_cast<size_t>(ms) * ms, 0.0);
    // A singular block: [[1, 1], [1, 1]]. The first retry loads it to
    // [[2, 1], [1, 2]], whose inverse is [[2, -1], [-1, 2]] / 3.
    h[0] = 1, h[1] = 1, h[ms] = 1, h[ms + 1] = 1;
    EXPECT_EQ(ml_hessian_invert_loaded(h.data(), 0, 1, -1), 0);
    EXPECT_TRUE(ml_hessian_loaded);
    EXPECT_NEAR(h[0], 2.0 / 3, 1e-12);
    EXPECT_NEAR(h[1], -1.0 / 3, 1e-12);
    EXPECT_NEAR(h[ms + 1], 2.0 / 3, 1e-12);
    // A regular block needs no loading.
    h[0] = 2, h[1] = 0, h[ms] = 0, h[ms + 1] = 4;
    EXPECT_EQ(ml_hessian_invert_loaded(h.data(), 0, 1, -1), 0);
    EXPECT_FALSE(ml_hessian_loaded);
    EXPECT_DOUBLE_EQ(h[ms + 1], 0.25);
    // A zero diagonal as passed never counts as a lost pivot.
    h[0] = 0, h[1] = 0, h[ms] = 0, h[ms + 1] = 4;
    EXPECT_EQ(ml_hessian_invert_loaded(h.data(), 0, 1, -1), 0);
    EXPECT_FALSE(ml_hessian_loaded);
    EXPECT_FALSE(mem_obj_find("matrin3", OBJ_EST));
}

TEST(EstKinds, Classes) {
    const int table[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {7, 0}, {10, 4}, {11, 0},
                            {12, 1}, {15, 5}, {18, 6}, {19, 7}, {20, 8}, {21, 0}, {23, 3}};
    for (const auto& row : table) EXPECT_EQ(est_kind_class_of(row[0]), row[1]) << row[0];
}

// What one pass of a block reader hands out: every block's observations,
// outcomes, weights, offsets, regressor columns and the gradient sums of its
// rows (which make the rows kept with the block).
struct ReaderPass {
    std::vector<double> values;
    bool operator==(const ReaderPass&) const = default;
};

ReaderPass read_pass(MlBlockReader* reader, MlBlock* blk, int stop_after = -1) {
    ReaderPass p;
    reader->rewind();
    int rc = 0, blocks = 0;
    while (reader->next(blk, &rc)) {
        for (int t = 0; t < blk->n; ++t) {
            p.values.push_back(blk->obs[static_cast<size_t>(t)]);
            p.values.push_back(blk->outcome[static_cast<size_t>(t)]);
            p.values.push_back(blk->w[static_cast<size_t>(t)]);
            p.values.push_back(blk->off[static_cast<size_t>(t)]);
            for (int j = 0; j < blk->ncols; ++j) p.values.push_back(blk->col(j)[t]);
        }
        std::vector<double> ones(static_cast<size_t>(blk->n), 1.0), g(static_cast<size_t>(blk->ncols), 0.0);
        ml_block_xv(*blk, ones.data(), g.data());
        p.values.insert(p.values.end(), g.begin(), g.end());
        if (++blocks == stop_after) break;
    }
    EXPECT_EQ(rc, 0);
    return p;
}

TEST_F(EstSampleTest, BlockReaderPassesAfterTheFirstReplayItsBlocks) {
    // Three blocks and a part, with observations out of the sample (x
    // missing) in the first block and the third.
    const int n = 3 * ML_BLOCK_OBS + 100;
    std::vector<int> y(static_cast<size_t>(n));
    std::vector<double> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        y[static_cast<size_t>(i)] = i % 3 == 0;
        x[static_cast<size_t>(i)] = i % 97 == 5 ? MISSING : 1000.5 + (i % 11);
    }
    data(y, x);
    ASSERT_EQ(run(fake_logit, "y x"), 0);
    MlBlockReader reader(&g_ctx, false);
    MlBlock blk;
    const ReaderPass first = read_pass(&reader, &blk);
    ASSERT_TRUE(reader.replaying());
    ASSERT_EQ(first.values.size(), static_cast<size_t>(g_ctx.n_obs) * 6 + 4 * 2);
    EXPECT_EQ(read_pass(&reader, &blk), first);
    // A pass broken off and begun again gives the same blocks.
    read_pass(&reader, &blk, 2);
    EXPECT_EQ(read_pass(&reader, &blk), first);
    // A shift read from then on: the kept blocks are read again.
    reader.set_shift({1000});
    EXPECT_FALSE(reader.replaying());
    const ReaderPass shifted = read_pass(&reader, &blk);
    EXPECT_NE(shifted, first);
    EXPECT_EQ(read_pass(&reader, &blk), shifted);
    MlBlockReader fresh(&g_ctx, false);
    fresh.set_shift({1000});
    MlBlock other;
    EXPECT_EQ(read_pass(&fresh, &other), shifted);
    // A pass broken off before its end is no whole pass: nothing is kept.
    MlBlockReader broken(&g_ctx, false);
    read_pass(&broken, &other, 1);
    EXPECT_FALSE(broken.replaying());
    EXPECT_EQ(read_pass(&broken, &other), first);
}

}  // namespace
