// The Newton-Raphson maximizer of the likelihood estimators and the helpers their evaluators call.
#include "estimation/ml_maximize.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/num_sums.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"
#include "matrix/num_rank.h"
#include "matrix/num_sweep.h"

namespace {

// The coefficient tolerance is relative to |b| + this share of the
// coefficient's own scale, so that a coefficient near 0 is judged on that
// scale.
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

// The results posted are those of the coefficients posted. A step within
// the tolerance ends the iterations before the point it reaches is
// evaluated: it is evaluated there, so that the log likelihood, gradient
// and Hessian (and what the evaluator keeps of its last call) are those of
// b. Where rounding makes that point lower than b_old, where the step
// started (objective f_old), b goes back to b_old and is evaluated there.
int land(MlContext* ctx, MlEvaluator eval, double* b, const double* b_old, double f_old, double* f,
         double* g, double* H) {
    if (int rc = evaluate(ctx, eval, b, f, g, H)) return rc;
    if (!(objective_gap(*f, f_old) > DECREASE_SLACK * std::fabs(f_old))) return 0;
    std::copy(b_old, b_old + ctx->k, b);
    return evaluate(ctx, eval, b, f, g, H);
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

// A dropped coefficient's curvature below minus this share of its diagonal
// is of the wrong sign (the objective curves down along it), not the
// rounding left where the coefficient is collinear with the others.
constexpr double WRONG_CURVATURE = 1e-7;

// Scratch of the inversions: the Hessian before the sweep (k x k) and a
// direction (k doubles); the coefficients' scales at the point an
// iteration starts from (k doubles); and the size of the likelihood's
// weights those scales are read in (ml_weight_unit).
struct StepScratch {
    std::unique_ptr<double[]> h0;
    std::unique_ptr<double[]> v;
    std::unique_ptr<double[]> scale;
    double unit = 1;
};

// What an inversion found at the pivots the plain sweep dropped.
struct Inversion {
    bool loaded = false;   // the diagonal was loaded
    bool saddle = false;   // the objective curves down along a dropped coefficient
    bool escape = false;   // v holds a move off that point: the Newton step stays put along it
};

// The pivots that the plain sweep dropped from Hinv (h0 the Hessian before
// it, g the gradient at b). A dropped coefficient keeps its value in the
// Newton step; r, the gradient it is left with after the step in the others
// (what the quadratic model predicts), is 0 where the drop comes from
// collinearity, and a step of it over the coefficient's diagonal must be
// within the coefficient tolerance, else *short_of is set. Its curvature
// with the others at their best, c = h0_ii - h0_i' Hinv h0_i, is along the
// direction v (1 in it, -Hinv h0_i in the others), and r is the slope g'v:
// where c is below 0 the point is no minimum of the objective, whatever r.
// Returns the coefficient whose c is lowest relative to its diagonal among
// those (v then holds its direction and *slope its r), or -1.
int examine_dropped(const MlContext* ctx, const double* Hinv, int ms, const double* h0, const double* g,
                    const double* b, double unit, double* v, double* slope, bool* short_of) {
    const int k = ctx->k;
    std::vector<double> d, u(static_cast<size_t>(k));
    int worst = -1;
    double worst_c = 0;
    *short_of = false;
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
        double scale = 0;
        ml_coef_scales(&hii, 1, 1, &scale, unit);
        if (!ml_coef_within(r / hii, b[i], scale, ctx->tolerance)) *short_of = true;
        for (int j = 0; j < k; ++j) {
            double s = 0;
            for (int l = 0; l < k; ++l) s += Hinv[j * ms + l] * h0[l * k + i];
            u[j] = j == i ? 1 : -s;
        }
        double c = 0;
        for (int j = 0; j < k; ++j) c += h0[i * k + j] * u[j];
        c /= std::fabs(hii);
        if (c < -WRONG_CURVATURE && c < worst_c) {
            worst = i;
            worst_c = c;
            std::copy(u.begin(), u.end(), v);
            *slope = r;
        }
    }
    return worst;
}

// The constant as a combination of the coefficients of a one-equation fit
// (regressors, then the constant or none, then any ancillary parameters):
// the constant's own coefficient, or, without a constant, the combination
// of the regressors that makes it up, which the sample preparation left.
// Empty when the fit has neither.
std::vector<double> constant_direction(const MlContext* ctx) {
    const int k = ctx->k, nreg = ctx->n_regressors;
    std::vector<double> v;
    if (nreg + ctx->has_constant + ctx->n_ancillary != k) return v;
    if (ctx->has_constant) {
        v.assign(static_cast<size_t>(k), 0.0);
        v[static_cast<size_t>(nreg)] = 1;
        return v;
    }
    MatHandle h;
    MatTypeGuard type;
    if (!(mat_find(EST_CONSTANT_COMBINATION, &h) && h.obj && h.rows == 1 && h.cols == nreg)) return v;
    v.assign(static_cast<size_t>(k), 0.0);
    for (int j = 0; j < nreg; ++j) v[static_cast<size_t>(j)] = mat_get_elem(&h, 0, j);
    return v;
}

// Inverts the Hessian h0 (k x k) into H about the constant, given as the
// combination cv of the coefficients: in coordinates where one coefficient
// c is the constant's (T maps them to the fit's: T e_c = cv, T e_i = e_i
// otherwise), the others' block less the constant's part, their curvature
// about the constant, is swept with each pivot judged against its own size
// there, as the sample preparation judged the columns about their means;
// the inverse is assembled from it and taken back, T M T'. A column of
// large mean, nearly the constant in the Hessian as it stands, thus keeps
// its pivot where its spread about its mean is not the others' over again.
int invert_about_constant(double* H, int k, int ms, const std::vector<double>& cv, const double* h0) {
    int c = -1;
    double largest = 0;
    for (int i = 0; i < k; ++i) {
        const double share = std::fabs(cv[static_cast<size_t>(i)]) * std::sqrt(std::fabs(h0[i * k + i]));
        if (share > largest) largest = share, c = i;
    }
    if (c < 0) return -1;
    const auto kk = static_cast<size_t>(k);
    // The constant's column of the Hessian in the new coordinates.
    std::vector<double> hc(kk);
    for (int i = 0; i < k; ++i) {
        NumLongSum s;
        for (int l = 0; l < k; ++l) s.add(h0[i * k + l] * cv[static_cast<size_t>(l)]);
        hc[static_cast<size_t>(i)] = s.total();
    }
    NumLongSum cc_sum;
    for (int l = 0; l < k; ++l) cc_sum.add(cv[static_cast<size_t>(l)] * hc[static_cast<size_t>(l)]);
    const double hcc = cc_sum.total();
    if (!(hcc > 0)) return -1;
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            H[i * ms + j] = i == c || j == c ? 0.0 : h0[i * k + j] - hc[static_cast<size_t>(i)] * (hc[static_cast<size_t>(j)] / hcc);
    H[c * ms + c] = 1;
    // The diagonal about the constant, to tell a pivot the sweep drops.
    std::vector<double> about(kk);
    for (int i = 0; i < k; ++i) about[static_cast<size_t>(i)] = H[i * ms + i];
    if (int rc = num_sweep_inv(H, 0, k - 1, -1)) return rc;
    // A pivot dropped about the constant (the objective curving down, or
    // flat, along a direction the constant leaves) is hidden by the map
    // back, which fills its row from the constant's: the step would then
    // hold that direction fixed. The caller treats the Hessian as one that
    // drops a pivot.
    for (int i = 0; i < k; ++i)
        if (i != c && H[i * ms + i] == 0 && about[static_cast<size_t>(i)] != 0) return -1;
    // M, the inverse in the new coordinates, from the swept block.
    std::vector<double> m(kk * kk, 0.0), u(kk, 0.0);
    NumLongSum mcc;
    mcc.add(1 / hcc);
    for (int i = 0; i < k; ++i) {
        if (i == c) continue;
        NumLongSum s;
        for (int j = 0; j < k; ++j)
            if (j != c) s.add(H[i * ms + j] * (hc[static_cast<size_t>(j)] / hcc));
        u[static_cast<size_t>(i)] = s.total();
        mcc.add(hc[static_cast<size_t>(i)] / hcc * u[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            m[i * kk + j] = i == c ? (j == c ? mcc.total() : -u[static_cast<size_t>(j)])
                                   : (j == c ? -u[static_cast<size_t>(i)] : H[i * ms + j]);
    // T M T': row i of T M is M's row i (i other than c) plus cv_i times M's row c.
    std::vector<double> tm(kk * kk);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            tm[i * kk + j] = (i == c ? 0.0 : m[i * kk + j]) + cv[static_cast<size_t>(i)] * m[c * kk + j];
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            H[i * ms + j] = (j == c ? 0.0 : tm[i * kk + j]) + tm[i * kk + c] * cv[static_cast<size_t>(j)];
    return 0;
}

bool pivot_dropped(const double* H, int k, int ms, const double* h0) {
    for (int i = 0; i < k; ++i)
        if (H[i * ms + i] == 0 && h0[i * k + i] != 0) return true;
    return false;
}

// Inverts H for the step from b with gradient g. The plain sweep is tried
// first. Where it keeps every pivot, that is the inverse. Where it drops
// one, the diagonal is loaded until every pivot is kept: always without
// plain, and with plain where the dropped coefficient is left with a
// gradient (the plain step would stop short of a minimum along it). Where
// the objective curves down along a dropped coefficient whose gradient
// the step leaves at 0 (a saddle, as at a symmetric point), loading cannot
// move it either: v then holds a move off the point, along that curvature,
// downhill, of the coefficient's size and at least 1 (the step halving
// shortens it).
int invert_for_step(int plain, const MlContext* ctx, double* H, const double* g, const double* b,
                    StepScratch& w, Inversion* out) {
    const int k = ctx->k;
    const int ms = mat_matsize();
    double* h0 = w.h0.get();
    *out = Inversion{};
    save_block(H, k, ms, h0);
    // Where the sample preparation decided every column, a pivot the sweep
    // drops is judged again at tol^2 of its diagonal, as the decision kept
    // its column.
    const double tol = num_rank_tol();
    if (int rc = ctx->columns_decided ? num_sweep_inv_decided(H, 0, k - 1, -1, tol * tol)
                                      : num_sweep_inv(H, 0, k - 1, -1))
        return rc;
    if (!pivot_dropped(H, k, ms, h0)) return 0;
    // A pivot lost to the constant's part of a column the preparation kept
    // about its mean is kept about the constant.
    if (const std::vector<double> cv = constant_direction(ctx); !cv.empty()) {
        const int rc = invert_about_constant(H, k, ms, cv, h0);
        if (rc > 0) return rc;
        if (rc == 0 && !pivot_dropped(H, k, ms, h0)) return 0;
        restore_block(h0, k, ms, H);
        if (int rc2 = num_sweep_inv(H, 0, k - 1, -1)) return rc2;
    }
    double slope = 0;
    bool short_of = false;
    const int i = examine_dropped(ctx, H, ms, h0, g, b, w.unit, w.v.get(), &slope, &short_of);
    out->saddle = i >= 0;
    if (out->saddle && !short_of) {
        out->escape = true;
        const double size = std::max(std::fabs(b[i]), 1.0);
        // The step is subtracted from b: its sign sends the objective down
        // the slope, or off 0 outwards where there is none.
        const double dir = slope != 0 ? (slope > 0 ? 1 : -1) : (b[i] < 0 ? 1 : -1);
        for (int j = 0; j < k; ++j) w.v[j] *= dir * size;
    }
    if (plain && !short_of) return 0;
    restore_block(h0, k, ms, H);
    const int rc = ml_hessian_invert_loaded(H, 0, k - 1, -1);
    out->loaded = ml_hessian_loaded;
    return rc;
}

}  // namespace

int ml_invert_hessian(int plain, double* H, int k) {
    if (plain) return num_sweep_inv(H, 0, k - 1, -1);
    return ml_hessian_invert_loaded(H, 0, k - 1, -1);
}

bool ml_coef_within(double step, double b, double scale, double tol) {
    return std::fabs(step) <= tol * (std::fabs(b) + COEF_FLOOR * scale);
}

void ml_coef_scales(const double* H, int k, int ms, double* scale, double unit) {
    const double root = unit == 1 ? 1 : std::sqrt(unit);
    for (int i = 0; i < k; ++i) {
        const double h = std::fabs(H[static_cast<size_t>(i) * ms + i]);
        scale[i] = h > 0 ? root / std::sqrt(h) : 0;
    }
}

double ml_weight_unit(const MlContext* ctx) {
    const int wv = ctx->sample.weight;
    const int marker = ctx->sample.marker;
    // Frequency weights are counts: a fit with them curves as the fit of
    // the expanded data does, and its scales are those of that fit. Every
    // other kind carries a size of its own, which is read off here for
    // every estimator alike, whatever else it keeps about its weights.
    const EstModel* m = ctx->model;
    if (!ctx->weighted || !m || !m->weight_given || m->wkind == WGT_FWEIGHT || !wv || !marker) return 1;
    // The mean is taken in units of the first weight, so that weights of
    // any size add up in range.
    double first = 0;
    double sum = 0;
    int n = 0;
    for (int i = 1; i <= g_ds.nobs; ++i) {
        if (dat_get_num(marker, i) == 0) continue;
        const double w = dat_get_num(wv, i);
        if (!(w > 0) || !std::isfinite(w)) continue;
        if (first == 0) first = w;
        sum += w / first;
        ++n;
    }
    if (n == 0) return 1;
    const double mean = first * (sum / n);
    // Weights the estimator already holds at a mean of 1 leave the scales
    // exactly as without weights.
    if (!(mean > 0) || !std::isfinite(mean) || std::fabs(mean - 1) <= 1e-9) return 1;
    return mean;
}

bool ml_coef_converged(const MlContext* ctx, const double* d, const double* b, double factor,
                       const double* scale) {
    for (int i = 0; i < ctx->k; ++i)
        if (!ml_coef_within(factor * d[i], b[i], scale[i], ctx->tolerance)) return false;
    return true;
}

int ml_converged(const MlContext* ctx, const MlProgress& p, double f_old, double f_new,
                 const double* d, const double* b, const double* scale) {
    if (ctx->zero_ll_converges && f_new == 0.0) return EST_CONV_LL;
    if (f_new <= f_old && f_old - f_new <= ctx->ltolerance * std::fabs(f_old)) return EST_CONV_LL;
    if (p.iteration >= ctx->iterate) return EST_CONV_ITERATE;
    if (p.halvings >= ML_MAX_HALVINGS) return EST_CONV_LL;
    if (ml_coef_converged(ctx, d, b, 1, scale)) return EST_CONV_COEFS;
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
    const size_t kk = static_cast<size_t>(k > 0 ? k : 1);
    StepScratch w;
    w.h0.reset(new (std::nothrow) double[kk * kk]);
    w.v.reset(new (std::nothrow) double[kk]);
    w.scale.reset(new (std::nothrow) double[kk]);
    if (!w.h0 || !w.v || !w.scale) return ERR_WORK_ALLOC;
    w.unit = ml_weight_unit(ctx);
    double f = MISSING;
    if (int rc = evaluate(ctx, eval, b, &f, g, H)) return rc;
    ctx->ll_start = is_missing(f) ? MISSING : -f;
    MlProgress p;
    bool inverted = false;
    Inversion inv;
    bool no_maximum = false;
    // Whether f, g and H are those of b, and the objective where the last
    // step started.
    bool landed = true;
    double f_old = f;
    int code = EST_CONV_NONE;
    for (;; ++p.iteration) {
        f_old = f;
        p.halvings = 0;
        if (ctx->log)
            if (int rc = print_iteration(ctx, p.iteration, f, b)) return rc;
        if (int rc = invert_for_step(plain, ctx, H, g, b, w, &inv)) return rc;
        inverted = true;
        // The steps of this iteration are judged on the scales at its start.
        ml_coef_scales(w.h0.get(), k, k, w.scale.get(), w.unit);
        // A move off a saddle is no Newton step and reaches no maximum by
        // itself: when the limit leaves no iteration after it, the point
        // where the iteration started is the one given, flagged below.
        if (inv.escape && p.iteration >= ctx->iterate) {
            code = EST_CONV_ITERATE;
            break;
        }
        for (int i = 0; i < k; ++i) {
            double s = 0;
            const double* row = H + static_cast<size_t>(i) * ms;
            for (int j = 0; j < k; ++j) s += row[j] * g[j];
            d[i] = s;
        }
        if (inv.escape)
            for (int i = 0; i < k; ++i) d[i] += w.v[i];
        for (int i = 0; i < k; ++i) {
            b_old[i] = b[i];
            b[i] -= d[i];
        }
        if (ml_coef_converged(ctx, d, b, 1, w.scale.get())) {
            code = EST_CONV_COEFS;
            landed = false;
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
            if (ml_coef_converged(ctx, d, b, factor, w.scale.get())) {
                // The full step lowered the likelihood and its halves are
                // within the tolerance: no step short enough to read the
                // likelihood's curvature finds it higher, as where a scale
                // parameter goes to 0 and the likelihood is rounding.
                if (ctx->halving_stop_unconverged) no_maximum = true;
                landed = false;
                break;
            }
            if (int rc = evaluate(ctx, eval, b, &f, g, H)) return rc;
        }
        // The step judged is the move made: after halvings, and where the
        // evaluator held a coefficient at a bound of its own (it writes the
        // value it evaluated back into b), the Newton step is not the move,
        // and a coefficient pressed against its bound would otherwise never
        // be judged converged.
        for (int i = 0; i < k; ++i)
            if (p.halvings > 0 || b[i] != b_old[i] - d[i]) d[i] = b[i] - b_old[i];
        code = ml_converged(ctx, p, f_old, f, d, b, w.scale.get());
        // A halved step found within the tolerance ends the iterations
        // whatever the rounding of its difference from b_old.
        if (!landed && !code) code = EST_CONV_COEFS;
        if (code) break;
    }
    bool questionable = inv.loaded || inv.saddle || no_maximum;
    if (!landed && !ctx->refit_follows) {
        if (int rc = land(ctx, eval, b, b_old, f_old, &f, g, H)) return rc;
        inverted = false;
    }
    if (!inverted) {
        if (int rc = invert_for_step(plain, ctx, H, g, b, w, &inv)) return rc;
        questionable = questionable || inv.loaded || inv.saddle;
    }
    // Estimates reached through a loaded Hessian, or at a point where the
    // likelihood curves up along a coefficient (no maximum), are
    // questionable: their variance is given as zero (what inverting a
    // Hessian with a zeroed diagonal gives, every pivot being dropped),
    // never as a matrix with a zero diagonal and nonzero covariances. With
    // the plain sweep the Hessian is loaded only where the fit had not
    // reached a maximum.
    // Nor is a point where the likelihood is not defined a maximum, however
    // small the last step.
    if (is_missing(f)) questionable = true;
    if (questionable) {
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
