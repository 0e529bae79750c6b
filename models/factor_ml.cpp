// Maximum-likelihood factoring: the evaluator of the uniquenesses, its step control, restarts and the fitted loadings.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "data/missing.h"
#include "data/sort.h"
#include "engine/interp_state.h"
#include "engine/format.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "estimation/est_context.h"
#include "estimation/est_post.h"
#include "matrix/mat_store.h"
#include "estimation/ml_maximize.h"
#include "matrix/num_decomp.h"
#include "matrix/num_sweep.h"
#include "models/factor.h"

namespace {

// A uniqueness this close to 0 or 1 with a step pointing out of (0, 1) is
// held at its bound: its row and column leave the curvature matrix.
constexpr double BOUND_MARGIN = 2e-5;
// A Newton step longer than this in one uniqueness is not trusted.
constexpr double NEWTON_STEP_MAX = 2;
// A Newton step cut by the bounds to less than this fraction gives way to
// steepest descent.
constexpr double STEP_FRACTION_MIN = 0.01;
// Steps cut by a bound stop this much short of it.
constexpr double BOUND_SHORTFALL = 1e-5;
// Without factors() a run gets this many iterations before the fit tries
// one factor fewer.
constexpr int FREE_ITERATIONS = 25;
// Iteration limit of each restart of protect().
constexpr int RESTART_ITERATIONS = 1000;
// Starting uniquenesses are kept at least this far from 0 (a zero
// uniqueness cannot scale the correlation matrix).
constexpr double START_FLOOR = 0.0005;
// Maxima closer than this count as the same.
constexpr double SAME_MAXIMUM = 1e-4;
// Random starts are k / 4096 for k drawn from 1 to 4095.
constexpr int RANDOM_STEPS = 4096;
// A correlation matrix whose smallest eigenvalue is at most this fraction of
// its largest is singular to working precision: a variable whose part
// outside the others' span is 1e-7 of its length (where a fit sets a column
// aside) leaves an eigenvalue of about 1e-14 times the largest, while
// rounding alone leaves about 1e-16. No uniquenesses scale such a matrix
// to one with a likelihood, even where rounding leaves it barely positive.
constexpr double SINGULAR_EIGEN_RATIO = 1e-14;

// What the evaluator works with: the record (the number of factors and
// the bookkeeping of the run), the correlation matrix and scratch arrays,
// all matsize-strided.
struct MlState {
    FactorResults* r = nullptr;
    int ms = 0;
    std::unique_ptr<double[]> co, w, e, acur, tmp, d;
    int allocate(int matsize) {
        ms = matsize;
        const size_t cells = static_cast<size_t>(ms) * ms;
        // Zeroed, so that nothing a previous command left in the memory
        // can reach a result.
        co.reset(new (std::nothrow) double[cells]());
        w.reset(new (std::nothrow) double[cells]());
        acur.reset(new (std::nothrow) double[cells]());
        tmp.reset(new (std::nothrow) double[cells]());
        e.reset(new (std::nothrow) double[ms]());
        d.reset(new (std::nothrow) double[ms]());
        return co && w && acur && tmp && e && d ? 0 : ERR_WORK_ALLOC;
    }
    double& at(double* a, int i, int j) const { return a[static_cast<size_t>(i) * ms + j]; }
};

MlState* state_of(MlContext* ctx) { return static_cast<MlState*>(ctx->extension); }

void copy_block(const MlState& s, double* dst, const double* src, int n) {
    for (int i = 0; i < n; ++i)
        std::memcpy(dst + static_cast<size_t>(i) * s.ms, src + static_cast<size_t>(i) * s.ms,
                    sizeof(double) * n);
}

// d = A^-1 g over the n x n block of a; a pivot the sweep drops gives 0.
int solve(MlState& s, const double* a, const double* g, int n) {
    copy_block(s, s.tmp.get(), a, n);
    if (int rc = num_sweep_inv(s.tmp.get(), 0, n - 1, -1)) return rc;
    for (int i = 0; i < n; ++i) {
        double v = 0;
        for (int j = 0; j < n; ++j) v += s.at(s.tmp.get(), i, j) * g[j];
        s.d[i] = v;
    }
    return 0;
}

// The second half of the evaluator: a direction that keeps every
// uniqueness inside (0, 1). H receives the matrix the maximizer inverts;
// g is shortened so that the maximizer's step stops before the nearest
// bound.
int ml_direction(MlContext* ctx, const double* psi, double* g, double* H) {
    MlState& s = *state_of(ctx);
    FactorResults& r = *s.r;
    const int n = ctx->k;
    double* a = s.acur.get();
    int mode = 1;  // 1 Newton, 2 Newton with a long step, 3 steepest descent
    double t = 1;
    for (;;) {
        if (int rc = solve(s, a, g, n)) return rc;
        const double* d = s.d.get();
        bool changed = false;
        for (int i = 0; i < n; ++i) {
            if ((psi[i] < BOUND_MARGIN && d[i] > 0) || (1 - psi[i] < BOUND_MARGIN && d[i] < 0)) {
                r.at_bound = 1;
                if (s.at(a, i, i) > 0) {
                    for (int j = 0; j < n; ++j) s.at(a, i, j) = s.at(a, j, i) = 0;
                    changed = true;
                }
            }
        }
        if (changed) continue;
        if (mode == 1)
            for (int i = 0; i < n; ++i)
                if (std::fabs(d[i]) > NEWTON_STEP_MAX) mode = 2;
        t = 1;
        double slope = 0;
        for (int i = 0; i < n; ++i) {
            if (!(s.at(a, i, i) > 0)) continue;
            if (d[i] > 0 && psi[i] / d[i] < t) t = psi[i] / d[i];
            if (d[i] < 0 && (1 - psi[i]) / -d[i] < t) t = (1 - psi[i]) / -d[i];
            slope += g[i] * t * d[i];
        }
        const bool switch_mode = mode == 2 || (mode == 1 && (slope <= 0 || t < STEP_FRACTION_MIN));
        if (!switch_mode) break;
        // Steepest descent, scaled by the curvature along the gradient.
        double gag = 0, gg = 0;
        for (int i = 0; i < n; ++i) {
            gg += g[i] * g[i];
            for (int j = 0; j < n; ++j) gag += g[i] * s.at(a, i, j) * g[j];
        }
        if (!(gg > 0)) break;
        const double ratio = gag / gg;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) s.at(a, i, j) = i == j ? ratio : 0.0;
        mode = 3;
    }
    if (t < 1)
        for (int i = 0; i < n; ++i) g[i] *= (1 - BOUND_SHORTFALL) * t;
    copy_block(s, H, a, n);
    if (!mat_store_block("A", MAT_FULL, H, 0, n - 1, 0, n - 1)) return ERR_HEAP_FULL;
    return sys_poll_step();
}

// One maximization from psi. 0, a return code, or -1 when the number of
// factors was lowered and the caller must start again.
int ml_fit(int log, FactorResults* r, MlContext* ctx, double* psi, double* H, double* g) {
    const bool limited = r->factors_free && r->n_factors > 1;
    const int saved_iterate = ctx->iterate;
    const unsigned char saved_log = ctx->log;
    if (limited) ctx->iterate = FREE_ITERATIONS;
    ctx->log = static_cast<unsigned char>(log);
    ctx->zero_ll_converges = 0;
    const int rc = ml_maximize(1, ctx, est_factor_ml_eval, psi, g, H);
    ctx->iterate = saved_iterate;
    ctx->log = saved_log;
    if (rc) return rc;
    if (ctx->convergence != EST_CONV_ITERATE) return 0;
    if (limited) {
        out_newline();
        --r->n_factors;
        est_factor_note_adjusted(r->n_factors);
        if (log) out_newline();
        return -1;
    }
    if (!log) {
        OutStyleGuard e(STYLE_ERROR);
        out_text(", ");
    }
    est_factor_note_not_converged();
    return 0;
}

int random_start(const char* name, double* psi, int n) {
    dat_rand_range(1, RANDOM_STEPS - 1);
    for (int i = 0; i < n; ++i) psi[i] = static_cast<double>(dat_rand_index()) / RANDOM_STEPS;
    if (!mat_store_row(name, psi, 0, n - 1)) {
        est_clear(false);
        return ERR_HEAP_FULL;
    }
    return 0;
}

int load_start(const char* name, double* psi, int n) {
    if (mat_load_strided(name, psi, n)) return ERR_HEAP_FULL;
    for (int i = 0; i < n; ++i)
        if (psi[i] < START_FLOOR) psi[i] = START_FLOOR;
    return 0;
}

// Runs a fit from the start stored under name until it no longer lowers
// the number of factors.
int fit_from(const char* name, int log, FactorResults* r, MlContext* ctx, double* psi, double* H,
             double* g) {
    for (;;) {
        r->eval_count = 0;
        if (int rc = load_start(name, psi, ctx->k)) return rc;
        const int rc = ml_fit(log, r, ctx, psi, H, g);
        if (rc > 0) {
            est_clear(false);
            return rc;
        }
        if (rc == 0) return 0;
    }
}

// protect(#): a fit from the given start and from P random starts; the
// start of the best maximum is left in "Psibest". Counts the maxima that
// differ from the best so far.
int verify(FactorResults* r, MlContext* ctx, double* psi, double* H, double* g, int* differing) {
    double best = -MISSING;
    *differing = 0;
    const int n = ctx->k;
    for (int t = 0; t <= r->protect; ++t) {
        if (g_interp.break_flag) return 1;
        {
            OutStyleGuard s(STYLE_TEXT);
            out_text("Likelihood verification ");
        }
        {
            OutStyleGuard s(STYLE_RESULT);
            out_printf("%d", t);
        }
        if (ctx->trace) out_newline();
        out_flush();
        if (t == 0) {
            if (int rc = load_start("Psibest", psi, n)) return rc;
            if (!mat_store_row("Psitry", psi, 0, n - 1)) return ERR_HEAP_FULL;
        } else {
            if (int rc = random_start("Psitry", psi, n)) return rc;
            r->factors_free = 0;
        }
        const int saved_iterate = ctx->iterate;
        ctx->iterate = RESTART_ITERATIONS;
        const int rc = fit_from("Psitry", ctx->trace, r, ctx, psi, H, g);
        ctx->iterate = saved_iterate;
        if (rc) return rc;
        if (!ctx->trace && ctx->convergence == EST_CONV_ITERATE) continue;
        // A run that ended where the likelihood is not finite found no maximum.
        const bool found = !is_missing(ctx->ll);
        {
            OutStyleGuard s(STYLE_TEXT);
            out_text(", maximum = ");
        }
        {
            OutStyleGuard s(STYLE_RESULT);
            out_print_num("%9.4f", ctx->ll);
        }
        out_newline();
        out_flush();
        if (!found) continue;
        if (ctx->ll > best + SAME_MAXIMUM) {
            ++*differing;
            MatHandle h;
            mat_find("Psitry", &h);
            double* row = psi;
            for (int i = 0; i < n; ++i) row[i] = mat_get_elem(&h, 0, i);
            if (!mat_store_row("Psibest", row, 0, n - 1)) return ERR_HEAP_FULL;
            best = ctx->ll;
        } else if (best > ctx->ll + SAME_MAXIMUM) {
            ++*differing;
        }
    }
    return 0;
}

// The loadings Psi^(1/2) W_m (E_m - I)^(1/2) from the evaluation at the
// final uniquenesses, the variances they explain, and "Psi".
int store_loadings(MlState& s, FactorWork* w, const double* psi, int n, int m) {
    double* ld = w->a.get();
    for (int j = 0; j < m; ++j) {
        const double scale = std::sqrt(std::fmax(s.e[j] - 1, 0.0));
        double ss = 0;
        for (int i = 0; i < n; ++i) {
            const double v = std::sqrt(psi[i]) * s.at(s.w.get(), i, j) * scale;
            ld[static_cast<size_t>(i) * w->ms + j] = v;
            ss += v * v;
        }
        w->ev2[j] = ss;
    }
    for (int j = m; j < n; ++j) w->ev2[j] = MISSING;
    if (m > 0 && !mat_store_block("Ld", MAT_FULL, ld, 0, n - 1, 0, m - 1)) return ERR_HEAP_FULL;
    if (m == 0) mem_obj_free_named("Ld", OBJ_EST);
    if (!mat_store_row("Ev", w->ev2.get(), 0, n - 1)) return ERR_HEAP_FULL;
    if (!mat_store_row("Psi", psi, 0, n - 1)) return ERR_HEAP_FULL;
    return 0;
}

// An evaluation at uniquenesses where the likelihood is not defined: an
// objective that the maximizer's step halving rejects (twice the best met
// so far, or missing before any, or when the best is a perfect fit that
// twice would equal), and no gradient or curvature, so that no step is
// taken from it.
int infeasible(const MlState& s, int n, double* objective, double* g, double* H) {
    const double best = s.r->work;
    *objective = !is_missing(best) && best > 0 ? 2 * best : MISSING;
    for (int i = 0; i < n; ++i) {
        g[i] = 0;
        for (int j = 0; j < n; ++j) s.at(H, i, j) = 0;
    }
    return 0;
}

}  // namespace

int est_factor_ml_eval(MlContext* ctx, const double* b, double* objective, double* g, double* H,
                       int) {
    MlState& s = *state_of(ctx);
    FactorResults& r = *s.r;
    const int n = ctx->k;
    const int m = r.n_factors;
    // The best objective of the run is set by its first feasible
    // evaluation; the bound flag describes this evaluation alone.
    if (++r.eval_count == 1) r.work = MISSING;
    r.at_bound = 0;
    for (int i = 0; i < n; ++i) {
        if (int brk = sys_poll_step()) return brk;
        if (b[i] < 0 || b[i] > 1) return infeasible(s, n, objective, g, H);
    }
    double* w = s.w.get();
    double* e = s.e.get();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            s.at(w, i, j) = s.at(s.co.get(), i, j) / (std::sqrt(b[i]) * std::sqrt(b[j]));
    if (int rc = num_symeigen(n, w, e)) return rc == 1 ? 9802 : rc;
    if (!mat_store_row("M2", e, 0, n - 1) || !mat_store_block("W", MAT_FULL, w, 0, n - 1, 0, n - 1))
        return ERR_HEAP_FULL;
    double f = 0;
    for (int j = m; j < n; ++j) {
        if (!(e[j] > 0)) return infeasible(s, n, objective, g, H);
        f += e[j] - std::log(e[j]) - 1;
    }
    f *= r.n_obs / 2.0;
    *objective = f;
    if (is_missing(r.work) || f < r.work) r.work = f;
    for (int i = 0; i < n; ++i) {
        double v = 0;
        for (int j = m; j < n; ++j) v += (1 - e[j]) * s.at(w, i, j) * s.at(w, i, j);
        g[i] = v / b[i];
    }
    if (!mat_store_row("L", g, 0, n - 1)) return ERR_HEAP_FULL;
    // Curvature: the squares of (I - W_m W_m') scaled by the uniquenesses.
    double* a = s.acur.get();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            double p = 0;
            for (int k = 0; k < m; ++k) p += s.at(w, i, k) * s.at(w, j, k);
            const double v = ((i == j ? 1.0 : 0.0) - p) / (std::sqrt(b[i]) * std::sqrt(b[j]));
            s.at(a, i, j) = s.at(a, j, i) = v * v;
        }
    return ml_direction(ctx, b, g, H);
}

namespace {

// True when the n x n correlation matrix of s is singular to
// working precision; scratch and ev receive its eigenvectors and values.
bool singular_correlation(const MlState& s, int n, double* scratch, double* ev, int* rc) {
    copy_block(s, scratch, s.co.get(), n);
    *rc = num_symeigen(n, scratch, ev);
    if (*rc) return false;
    return !(ev[n - 1] > SINGULAR_EIGEN_RATIO * ev[0]);
}

}  // namespace

int est_factor_ml(FactorResults* r, MlContext* ctx, FactorWork* w, int* m) {
    const int n = r->n_vars;
    MlState s;
    if (s.allocate(w->ms)) return ERR_WORK_ALLOC;
    s.r = r;
    std::unique_ptr<double[]> H(new (std::nothrow) double[static_cast<size_t>(w->ms) * w->ms]());
    if (!H) return ERR_WORK_ALLOC;
    if (mat_load_strided("Co", s.co.get(), s.ms)) return ERR_HEAP_FULL;
    int rc_eigen = 0;
    if (singular_correlation(s, n, H.get(), w->ev.get(), &rc_eigen)) {
        est_clear(false);
        return err_report(ERR_NOT_POSDEF);
    }
    if (rc_eigen) return rc_eigen;
    ctx->k = n;
    ctx->n_ancillary = 0;
    ctx->extension = &s;
    // The data bound the number of factors that can be identified.
    const int span = g_parsed.last - g_parsed.first;
    const int p = n < span ? n : span;
    const int bound = static_cast<int>((p + 0.5) - std::sqrt(2.0 * p + 0.25));
    r->n_factors = *m;
    if (bound < r->n_factors) {
        r->n_factors = bound;
        est_factor_note_adjusted(bound);
        out_newline();
    }
    double* psi = w->psi.get();
    double* g = w->ev.get();
    int differing = 0;
    if (r->protect == -1) {
        if (int rc = random_start("Psibest", psi, n)) return rc;
    } else if (r->protect >= 1) {
        if (int rc = verify(r, ctx, psi, H.get(), g, &differing)) return rc;
    }
    if (g_interp.break_flag) return 1;
    if (differing > 1) {
        OutStyleGuard st(STYLE_INPUT);
        out_newline();
        out_text("Differing maxima obtained.\n");
        out_newline();
    }
    if (int rc = fit_from("Psibest", ctx->log, r, ctx, psi, H.get(), g)) return rc;
    // A likelihood that is not finite where the fit ended (none is where the
    // correlation matrix is singular: the scaled matrix then has eigenvalues
    // 0 whatever the uniquenesses) leaves no fit to report.
    if (is_missing(ctx->ll)) {
        est_clear(false);
        return err_report(ERR_NOT_POSDEF);
    }
    *m = r->n_factors;
    return store_loadings(s, w, psi, n, *m);
}
