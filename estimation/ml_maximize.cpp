// The Newton-Raphson maximizer of the likelihood estimators and the helpers their evaluators call.
#include "estimation/ml_maximize.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"
#include "matrix/num_sweep.h"

namespace {

// The coefficient tolerance is relative to |b| + this, so that a
// coefficient near 0 is judged on an absolute scale.
constexpr double COEF_FLOOR = 0.001;
// A step is taken back when it lowers the likelihood by more than this
// relative amount.
constexpr double DECREASE_SLACK = 1e-12;
// The iteration line's label is padded to this width.
constexpr int ITER_LABEL_WIDTH = 15;
constexpr int TRACE_PER_LINE = 5;

double finite_or_missing(double f) { return std::isfinite(f) ? f : MISSING; }

double objective_gap(double f, double f_old) { return f - f_old; }

// "Iteration %d:   log likelihood = -6.7301167", then the trace.
int print_iteration(const MlContext* ctx, int iteration, double f, const double* b) {
    char label[32];
    std::snprintf(label, sizeof label, "Iteration %d:", iteration);
    const int len = static_cast<int>(std::strlen(label));
    const int pad = len < ITER_LABEL_WIDTH ? ITER_LABEL_WIDTH - len : 1;
    {
        OutStyleGuard text(STYLE_TEXT);
        out_text(label);
        out_spaces(pad);
        out_text("log likelihood = ");
    }
    {
        OutStyleGuard result(STYLE_RESULT);
        out_text(out_format_num("%10.0g", is_missing(f) ? MISSING : -f));
    }
    out_newline();
    if (ctx->trace) {
        for (int i = 0; i < ctx->k; ++i) {
            out_spaces(i % TRACE_PER_LINE == 0 ? 12 : 2);
            out_text(out_format_num("%9.0g", b[i]));
            if (i % TRACE_PER_LINE == TRACE_PER_LINE - 1) out_newline();
        }
        if (int rc = out_newline()) return rc;
    }
    out_flush();
    return g_interp.break_flag ? 1 : 0;
}

// An evaluation with derivatives; a non-finite objective reads as missing.
int evaluate(MlContext* ctx, MlEvaluator eval, const double* b, double* f, double* g, double* H) {
    const int rc = eval(ctx, b, f, g, H, 1);
    *f = finite_or_missing(*f);
    return rc;
}

void zero_block(double* H, int k, int ms) {
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) H[i * ms + j] = 0;
}

// The upper triangle of the k x k block, mirrored, into h0 (k x k).
void save_block(const double* H, int k, int ms, double* h0) {
    for (int i = 0; i < k; ++i)
        for (int j = i; j < k; ++j) h0[i * k + j] = h0[j * k + i] = H[i * ms + j];
}

void restore_block(const double* h0, int k, int ms, double* H) {
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) H[i * ms + j] = h0[i * k + j];
}

// Whether the plain inverse Hinv of the Hessian h0 left the fit short of a
// minimum of the objective along a coefficient whose pivot it dropped (a
// Hessian that is not positive there). The dropped coefficient keeps its
// value in the Newton step; the gradient it is left with after the step in
// the others (what the quadratic model predicts) is 0 where the drop comes
// from collinearity, and a step of that gradient over the coefficient's
// curvature must be within the coefficient tolerance.
bool stops_short(const MlContext* ctx, const double* Hinv, int ms, const double* h0, const double* g,
                 const double* b) {
    const int k = ctx->k;
    std::vector<double> d;
    for (int i = 0; i < k; ++i) {
        const double hii = h0[i * k + i];
        if (hii == 0 || Hinv[i * ms + i] != 0) continue;
        if (d.empty()) {
            d.assign(static_cast<size_t>(k), 0);
            for (int j = 0; j < k; ++j)
                for (int l = 0; l < k; ++l) d[j] += Hinv[j * ms + l] * g[l];
        }
        double r = g[i];
        for (int j = 0; j < k; ++j) r -= h0[i * k + j] * d[j];
        if (!(std::fabs(r / hii) / (std::fabs(b[i]) + COEF_FLOOR) <= ctx->tolerance)) return true;
    }
    return false;
}

// Inverts H for the step from b with gradient g. The plain sweep is taken
// unless it stops the fit short of a minimum along a dropped coefficient;
// then, as without plain, the diagonal is loaded until every pivot is kept,
// so that the step moves that coefficient along its gradient. *loaded tells
// which. h0 holds k x k doubles of scratch.
int invert_for_step(int plain, const MlContext* ctx, double* H, const double* g, const double* b, double* h0,
                    bool* loaded) {
    const int k = ctx->k;
    const int ms = mat_matsize();
    if (plain) {
        save_block(H, k, ms, h0);
        if (int rc = num_sweep_inv(H, 0, k - 1, -1)) return rc;
        *loaded = false;
        if (!stops_short(ctx, H, ms, h0, g, b)) return 0;
        restore_block(h0, k, ms, H);
    }
    const int rc = ml_hessian_invert_loaded(H, 0, k - 1, -1);
    *loaded = ml_hessian_loaded;
    return rc;
}

}  // namespace

int ml_invert_hessian(int plain, double* H, int k) {
    if (plain) return num_sweep_inv(H, 0, k - 1, -1);
    return ml_hessian_invert_loaded(H, 0, k - 1, -1);
}

bool ml_coef_converged(const MlContext* ctx, const double* d, const double* b, double factor) {
    for (int i = 0; i < ctx->k; ++i)
        if (!(std::fabs(factor * d[i]) / (std::fabs(b[i]) + COEF_FLOOR) <= ctx->tolerance))
            return false;
    return true;
}

int ml_converged(const MlContext* ctx, const MlProgress& p, double f_old, double f_new,
                 const double* d, const double* b) {
    if (ctx->zero_ll_converges && f_new == 0.0) return EST_CONV_LL;
    if (f_new <= f_old && f_old - f_new <= ctx->ltolerance * std::fabs(f_old)) return EST_CONV_LL;
    if (p.iteration >= ctx->iterate) return EST_CONV_ITERATE;
    if (p.halvings >= ML_MAX_HALVINGS) return EST_CONV_LL;
    if (ml_coef_converged(ctx, d, b, 1)) return EST_CONV_COEFS;
    return EST_CONV_NONE;
}

int ml_maximize(int plain, MlContext* ctx, MlEvaluator eval, double* b, double* g, double* H) {
    const int ms = mat_matsize();
    std::unique_ptr<double[]> d(new (std::nothrow) double[ms]);
    std::unique_ptr<double[]> b_old(new (std::nothrow) double[ms]);
    if (!d || !b_old) return ERR_WORK_ALLOC;
    return ml_maximize_run(plain, ctx, eval, b, g, H, d.get(), b_old.get());
}

int ml_maximize_run(int plain, MlContext* ctx, MlEvaluator eval, double* b, double* g, double* H,
                    double* d, double* b_old) {
    const int k = ctx->k;
    const int ms = mat_matsize();
    std::unique_ptr<double[]> h0;
    if (plain) {
        h0.reset(new (std::nothrow) double[static_cast<size_t>(k > 0 ? k : 1) * (k > 0 ? k : 1)]);
        if (!h0) return ERR_WORK_ALLOC;
    }
    double f = MISSING;
    if (int rc = evaluate(ctx, eval, b, &f, g, H)) return rc;
    MlProgress p;
    bool inverted = false;
    bool loaded = false;
    int code = EST_CONV_NONE;
    for (;; ++p.iteration) {
        const double f_old = f;
        p.halvings = 0;
        if (ctx->log)
            if (int rc = print_iteration(ctx, p.iteration, f, b)) return rc;
        if (int rc = invert_for_step(plain, ctx, H, g, b, h0.get(), &loaded)) return rc;
        inverted = true;
        for (int i = 0; i < k; ++i) {
            double s = 0;
            const double* row = H + static_cast<size_t>(i) * ms;
            for (int j = 0; j < k; ++j) s += row[j] * g[j];
            d[i] = s;
        }
        for (int i = 0; i < k; ++i) {
            b_old[i] = b[i];
            b[i] -= d[i];
        }
        if (ml_coef_converged(ctx, d, b, 1)) {
            code = EST_CONV_COEFS;
            break;
        }
        if (int rc = evaluate(ctx, eval, b, &f, g, H)) return rc;
        inverted = false;
        // Missing exceeds every finite objective, so a step into a region
        // where the likelihood is not defined is halved too.
        double factor = 1;
        while (objective_gap(f, f_old) > DECREASE_SLACK * std::fabs(f_old)) {
            if (++p.halvings >= ML_MAX_HALVINGS) break;
            factor /= 2;
            for (int i = 0; i < k; ++i) b[i] = b_old[i] - factor * d[i];
            if (ml_coef_converged(ctx, d, b, factor)) {
                if (int rc = invert_for_step(plain, ctx, H, g, b, h0.get(), &loaded)) return rc;
                inverted = true;
                break;
            }
            if (int rc = evaluate(ctx, eval, b, &f, g, H)) return rc;
        }
        if (p.halvings > 0)
            for (int i = 0; i < k; ++i) d[i] = b[i] - b_old[i];
        code = ml_converged(ctx, p, f_old, f, d, b);
        if (code) break;
    }
    if (!inverted) {
        bool now = false;
        if (int rc = invert_for_step(plain, ctx, H, g, b, h0.get(), &now)) return rc;
        loaded = loaded || now;
    }
    // Estimates reached through a loaded Hessian are questionable: their
    // variance is given as zero (what inverting a Hessian with a zeroed
    // diagonal gives, every pivot being dropped), never as a matrix with a
    // zero diagonal and nonzero covariances. With the plain sweep the
    // Hessian is loaded only where the fit had not reached a maximum.
    if (loaded) {
        code = EST_CONV_QUESTIONABLE;
        zero_block(H, k, ms);
    }
    ctx->ll = is_missing(f) ? MISSING : -f;
    ctx->iterations = p.iteration;
    ctx->convergence = static_cast<unsigned char>(code);
    return sys_poll_step();
}

void ml_accum_clear(MlContext* ctx, double* objective, double* g, double* H, int mode) {
    *objective = 0;
    if (mode == 0) return;
    const int k = ctx->k;
    const int ms = mat_matsize();
    for (int i = 0; i < k; ++i) {
        g[i] = 0;
        for (int j = mode == 1 ? i : 0; j < k; ++j) H[i * ms + j] = 0;
    }
}

int ml_hessian_symmetrize(const MlContext* ctx, double* H, int flag) {
    if (flag) {
        const int ms = mat_matsize();
        for (int i = 0; i < ctx->k; ++i)
            for (int j = i + 1; j < ctx->k; ++j) H[j * ms + i] = H[i * ms + j];
    }
    return g_interp.break_flag ? 1 : 0;
}

bool ml_xb_obs(MlContext* ctx, MlClasses* cl, const double* b, int obs, double limit, int* outcome, double* x,
               double* xb, double* w) {
    const int32_t code = dat_get_long(ctx->sample.code, obs);
    if (code == 0) return false;
    const int y = code - 1;
    *outcome = y;
    const EstModel& m = *ctx->model;
    const int nreg = m.nvars - 1;
    double s = 0;
    for (int j = 0; j < nreg; ++j) {
        x[j] = m.ops[j + 1].ops ? m.value(j + 1, obs) : dat_get_num(m.vars[j + 1], obs);
        s += x[j] * b[j];
    }
    if (ctx->has_constant) {
        x[nreg] = 1;
        s += b[nreg];
    }
    if (ctx->offset_var) s += dat_get_num(ctx->offset_var, obs);
    *xb = s;
    *w = ctx->weighted ? dat_get_num(ctx->sample.weight, obs) : 1;
    return cl->classify(y, *w, xb, limit, ctx->weighted != 0);
}

void MlClasses::clear(bool weighted) {
    std::memset(n, 0, sizeof n);
    std::memset(det_n, 0, sizeof det_n);
    if (weighted) {
        std::memset(w, 0, sizeof w);
        std::memset(det_w, 0, sizeof det_w);
    }
}

bool ml_hessian_loaded = false;

int ml_hessian_invert_loaded(double* h, int first, int last, int last_swept) {
    ml_hessian_loaded = false;
    const int ms = mat_matsize();
    MatTypeGuard type;
    if (!mat_store_sym("matrin3", h, first, last)) return ERR_HEAP_FULL;
    const int n = last - first + 1;
    std::vector<double> diag(static_cast<size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) diag[i] = h[(first + i) * ms + first + i];
    double f = 1;
    int rc = 0;
    for (;;) {
        if ((rc = num_sweep_inv(h, first, last, last_swept)) != 0) break;
        bool lost = false;
        for (int i = 0; i < n && !lost; ++i)
            lost = h[(first + i) * ms + first + i] == 0 && diag[i] != 0;
        if (int b = sys_poll_step()) {
            rc = b;
            break;
        }
        if (!lost) break;
        // A factor that is no longer finite can never keep the pivots: the
        // retries would go on for ever.
        if (!std::isfinite(f)) {
            rc = 1400;
            break;
        }
        type.restore();
        mat_load_strided("matrin3", h + first * ms + first, ms);
        for (int i = 0; i < n; ++i) {
            double& hii = h[(first + i) * ms + first + i];
            hii += f * std::fabs(hii);
        }
        f *= 2;
        ml_hessian_loaded = true;
    }
    type.restore();
    mem_obj_free_named("matrin3", mat_current_type);
    if (rc == 1400) return err_report(ERR_OVERFLOW);
    return rc;
}
