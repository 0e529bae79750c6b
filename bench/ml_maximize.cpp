// Benchmark of the Newton-Raphson maximizer on a logit likelihood over records of ten mixed variables.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench/bench_util.h"
#include "data/dataset.h"
#include "data/variables.h"
#include "estimation/est_context.h"
#include "estimation/mat_store.h"
#include "estimation/ml_maximize.h"

namespace {

constexpr int DEFAULT_OBS = 1000000;
constexpr int64_t AREA_PER_OBS = 80;
constexpr int NREG = 10;

int g_evaluations = 0;

// A logit evaluator in one pass over the data: the regressors are
// variables 2 to 11, the outcome variable 1, the constant last.
int logit_eval(MlContext* ctx, const double* b, double* f, double* g, double* H, int want) {
    ++g_evaluations;
    const int k = ctx->k, ms = mat_matsize();
    ml_accum_clear(ctx, f, g, H, want);
    double x[NREG + 1];
    x[NREG] = 1;
    double ll = 0;
    std::vector<double> h(static_cast<size_t>(k * k), 0.0);
    for (int i = 1; i <= g_ds.nobs; ++i) {
        double xb = b[NREG];
        for (int j = 0; j < NREG; ++j) {
            x[j] = dat_get_num(j + 2, i);
            xb += b[j] * x[j];
        }
        const int y = dat_get_num(1, i) != 0;
        const double p = 1 / (1 + std::exp(-xb));
        ll += y ? std::log(p) : std::log1p(-p);
        if (!want) continue;
        const double r = p - y, w = p * (1 - p);
        for (int a = 0; a < k; ++a) {
            g[a] += r * x[a];
            const double wa = w * x[a];
            double* row = h.data() + a * k;
            for (int c = a; c < k; ++c) row[c] += wa * x[c];
        }
    }
    *f = -ll;
    for (int a = 0; a < k && want; ++a)
        for (int c = a; c < k; ++c) H[a * ms + c] = h[static_cast<size_t>(a * k + c)];
    return 0;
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
    MlContext ctx{};
    ctx.k = NREG + 1;
    ctx.tolerance = EST_TOLERANCE_DEFAULT;
    ctx.iterate = EST_ITERATE_DEFAULT;
    ctx.zero_ll_converges = 1;
    const int ms = mat_matsize();
    std::vector<double> b(static_cast<size_t>(ms), 0.0), g(static_cast<size_t>(ms), 0.0);
    std::vector<double> H(static_cast<size_t>(ms) * ms, 0.0);
    int rc = 0;
    const double secs = bench_seconds([&] { rc = ml_maximize(0, &ctx, logit_eval, b.data(), g.data(), H.data()); });
    if (rc) {
        std::printf("ml_maximize: r(%d)\n", rc);
        return 1;
    }
    std::printf("logit, %d observations, %d regressors: %.3f s to convergence (code %d), "
                "%d iterations, %d evaluations, %.4f s per evaluation; ll = %.6f\n",
                n, NREG, secs, ctx.convergence, ctx.iterations, g_evaluations, secs / g_evaluations, ctx.ll);
    return 0;
}
