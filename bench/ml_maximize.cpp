// Benchmark of the Newton-Raphson maximizer on a logit likelihood over records of ten mixed variables.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/bench_util.h"
#include "data/dataset.h"
#include "data/variables.h"
#include "engine/parser.h"
#include "estimation/est_context.h"
#include "estimation/est_iter_options.h"
#include "estimation/est_model.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"
#include "estimation/ml_block.h"
#include "estimation/ml_maximize.h"

namespace {

constexpr int DEFAULT_OBS = 1000000;
constexpr int64_t AREA_PER_OBS = 80;
constexpr int NREG = 10;

int g_evaluations = 0;

// What the evaluator reads: the sample a block at a time, as the logit
// evaluators read it, with its work columns.
struct LogitBench {
    MlBlockReader reader;
    MlBlock block;
    std::vector<double> xb, v, d;
    explicit LogitBench(const MlContext* ctx)
        : reader(ctx, false), xb(ML_BLOCK_OBS), v(ML_BLOCK_OBS), d(ML_BLOCK_OBS) {}
};

// A logit evaluator in one pass over the sample that forms the gradient
// and the Hessian together: the outcome comes from the sample code, the
// regressors are the varlist after it, the constant last.
int logit_eval(MlContext* ctx, const double* b, double* f, double* g, double* H, int want) {
    ++g_evaluations;
    LogitBench* lb = static_cast<LogitBench*>(ctx->extension);
    ml_accum_clear(ctx, f, g, H, want ? 1 : 0);
    double ll = 0;
    int rc = 0;
    lb->reader.rewind();
    while (lb->reader.next(&lb->block, &rc)) {
        const MlBlock& blk = lb->block;
        double* xb = lb->xb.data();
        double* v = lb->v.data();
        double* d = lb->d.data();
        ml_block_xb(blk, b, xb);
        for (int t = 0; t < blk.n; ++t) {
            const int y = blk.outcome[static_cast<size_t>(t)] != 0;
            const double p = 1 / (1 + std::exp(-xb[t]));
            ll += y ? std::log(p) : std::log1p(-p);
            v[t] = p - y;
            d[t] = p * (1 - p);
        }
        if (!want) continue;
        ml_block_xv(blk, v, g);
        ml_block_xdx(blk, d, H, mat_matsize(), 0, 0);
    }
    if (rc) return rc;
    *f = -ll;
    return 0;
}

// The run as a command over the varlist: the sample marked, then the
// maximizer timed from zero coefficients.
double g_seconds = 0;
MlContext g_ctx{};

int bench_fit(int) {
    g_accept.varlist = ACCEPT_REQUIRED;
    if (int rc = syn_parse_std()) return rc;
    EstModel model = est_model_from_command();
    g_ctx = MlContext{};
    g_ctx.model = &model;
    if (int rc = est_mark_sample(model, &g_ctx.sample, 0, 0, 0, 0)) return rc;
    g_ctx.k = NREG + 1;
    g_ctx.has_constant = 1;
    g_ctx.tolerance = EST_TOLERANCE_DEFAULT;
    g_ctx.iterate = EST_ITERATE_DEFAULT;
    g_ctx.zero_ll_converges = 1;
    LogitBench lb(&g_ctx);
    g_ctx.extension = &lb;
    const int ms = mat_matsize();
    std::vector<double> b(static_cast<size_t>(ms), 0.0), g(static_cast<size_t>(ms), 0.0);
    std::vector<double> H(static_cast<size_t>(ms) * ms, 0.0);
    int rc = 0;
    g_seconds = bench_seconds([&] { rc = ml_maximize(0, &g_ctx, logit_eval, b.data(), g.data(), H.data()); });
    g_ctx.extension = nullptr;
    g_ctx.model = nullptr;
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : DEFAULT_OBS;
    if (n < 2 || !bench_data(n, AREA_PER_OBS)) return 1;
    // An outcome and ten regressors of the types users' records hold.
    const char* names[] = {"y", "x1", "x2", "x3", "x4", "x5", "x6", "g", "age", "d", "w"};
    const StorageType types[] = {ST_BYTE, ST_DOUBLE, ST_DOUBLE, ST_FLOAT, ST_FLOAT, ST_DOUBLE,
                                 ST_DOUBLE, ST_INT, ST_INT, ST_BYTE, ST_FLOAT};
    for (int v = 0; v <= NREG; ++v)
        if (var_add(names[v], types[v])) return 1;
    std::mt19937_64 gen(2026);
    std::uniform_real_distribution<double> unif(0.0, 1.0);
    const double beta[NREG] = {0.5, -0.4, 0.3, -0.2, 0.1, 0.2, 0.01, -0.01, 0.3, -0.3};
    for (int i = 1; i <= n; ++i) {
        double xb = -0.2;
        for (int j = 0; j < NREG; ++j) {
            double v = unif(gen);
            if (types[j + 1] == ST_INT) v = static_cast<double>(gen() % 50);
            if (types[j + 1] == ST_BYTE) v = static_cast<double>(gen() % 2);
            dat_put_num(j + 2, i, v);
            xb += beta[j] * dat_get_num(j + 2, i);
        }
        dat_put_num(1, i, unif(gen) < 1 / (1 + std::exp(-xb)) ? 1 : 0);
    }
    mat_current_type = OBJ_EST;
    g_committed_vars = g_ds.nvar;
    const int rc = bench_run_line(bench_fit, "logit y x1 x2 x3 x4 x5 x6 g age d w");
    if (rc) {
        std::printf("ml_maximize: r(%d)\n", rc);
        return 1;
    }
    std::printf("logit, %d observations, %d regressors: %.3f s to convergence (code %d), "
                "%d iterations, %.4f s per iteration, %d evaluations, %.4f s per evaluation; "
                "ll = %.6f\n",
                n, NREG, g_seconds, g_ctx.convergence, g_ctx.iterations,
                g_seconds / std::max(g_ctx.iterations, 1), g_evaluations, g_seconds / g_evaluations,
                g_ctx.ll);
    return 0;
}
