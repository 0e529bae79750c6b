// _qreg: the internal quantile-regression command, its options and saved results.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/num_sums.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "estimation/est_context.h"
#include "estimation/est_iter_options.h"
#include "estimation/est_model.h"
#include "estimation/est_post.h"
#include "estimation/est_regress.h"
#include "estimation/est_results.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"
#include "models/models_cmds.h"
#include "models/qreg.h"

namespace {

// Defaults of accuracy() and quantile().
constexpr double QREG_ACCURACY_DEFAULT = 1e-10;
constexpr double QREG_QUANTILE_DEFAULT = 0.5;

// Numbered result values of the saved results.
enum QregResultSlot {
    QR_N = 1, QR_SUM_W = 2, QR_DF_M = 3, QR_IC = 7, QR_SUM_ADEV = 9, QR_F_R = 10, QR_Q = 11,
    QR_Q_V = 12, QR_SUM_RDEV = 13, QR_CONVCODE = 14, QR_J1 = 15, QR_J2 = 16
};

void post(const char* name, QregResultSlot slot, double v) {
    res_post_r_scalar(name, v);
    g_result[slot] = v;
}

// The sample as the simplex reads it: kept regressors and the constant last.
QregSample read_sample(const MlContext& ctx) {
    QregSample s;
    s.K = ctx.k;
    const EstModel& m = *ctx.model;
    const int nreg = m.nvars - 1;
    for (int i = m.first; i <= m.last; ++i) {
        if (dat_get_byte(ctx.sample.marker, i) != 1) continue;
        s.obs.push_back(i);
        s.y.push_back(dat_get_num(m.vars[0], i));
        s.w.push_back(m.weight_given ? dat_get_num(ctx.sample.weight, i) : 1.0);
        for (int k = 0; k < nreg; ++k) s.x.push_back(dat_get_num(m.vars[k + 1], i));
        if (ctx.has_constant) s.x.push_back(1.0);
    }
    // The constant as a combination of the columns: its own column, or the
    // one the sample preparation found the regressors to make up.
    std::vector<double> cons;
    if (ctx.has_constant) {
        cons.assign(static_cast<size_t>(s.K), 0.0);
        cons.back() = 1;
    } else {
        MatHandle h;
        if (mat_find(EST_CONSTANT_COMBINATION, &h) && h.obj && h.rows == 1 && h.cols == s.K)
            for (int j = 0; j < h.cols; ++j) cons.push_back(mat_get_elem(&h, 0, j));
    }
    qreg_standardize(&s, cons.empty() ? nullptr : cons.data());
    return s;
}

// The first position p (1-based) at which the running weight w(1) + ... +
// w(p) divided by the total reaches q, n when none does; *cum takes that
// running weight. Both sums are compensated and their ratio rounded once,
// so that equal weights of any value reach q where weights of 1 do.
template <class Weight>
int share_reached(int n, Weight w, const NumLongSum& total, double q, double* cum) {
    NumLongSum run;
    for (int p = 1; p <= n; ++p) {
        run.add(w(p));
        if (num_sum_ratio(run, total) >= q || p == n) {
            *cum = run.total();
            return p;
        }
    }
    *cum = 0;
    return n;
}

// The q-th quantile of y: by the running weight share with weights, else
// the value at position (n + 1) q, truncated and kept within 1..n.
double quantile_of_y(const QregSample& s, bool weighted, double q, const NumLongSum& W, const std::vector<int>& by_y) {
    const int n = s.n();
    auto y = [&](int pos) { return s.y[static_cast<size_t>(by_y[static_cast<size_t>(pos - 1)])]; };
    if (!weighted) return y(std::clamp(static_cast<int>((n + 1) * q), 1, n));
    double cum = 0;
    return y(share_reached(n, [&](int pos) { return s.w[static_cast<size_t>(by_y[static_cast<size_t>(pos - 1)])]; },
                           W, q, &cum));
}

// The density of the residuals at the quantile, from the gap between the
// residuals about sqrt(W) weight below and above it. Weights are counted in
// units of unit: analytic weights in units of their mean, so that their
// scale does not change the answer; frequency weights (counts) as given.
struct Density {
    double f_r = 0;
    int j1 = 0, j2 = 0;   // 1-based positions in the residual order
};

Density density(const QregSample& s, const QregFit& fit, const NumLongSum& total, double unit) {
    const double W = total.total() * unit;
    const int n = s.n();
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return fit.resid[static_cast<size_t>(a)] < fit.resid[static_cast<size_t>(b)];
    });
    auto r = [&](int pos) { return fit.resid[static_cast<size_t>(order[static_cast<size_t>(pos - 1)])]; };
    auto given = [&](int pos) { return s.w[static_cast<size_t>(order[static_cast<size_t>(pos - 1)])]; };
    auto w = [&](int pos) { return given(pos) * unit; };
    const double q = fit.q;
    double cum = 0;
    const int j = share_reached(n, given, total, q, &cum);
    cum *= unit;
    double A = cum - q * W, B = w(j) - A;
    const double h = std::sqrt(W);
    int j1 = j, j2 = j;
    while (j1 < n && (r(j1) <= 0 || A < h)) {
        ++j1;
        A += w(j1);
    }
    A = std::min(A, h);
    while (j2 > 1 && (r(j2) >= 0 || B < h)) {
        --j2;
        B += w(j2);
    }
    B = std::min(B, h);
    const double d = r(j1) - r(j2);
    Density out;
    out.f_r = d > 0 ? ((A + B) - s.K) / W / d : d;
    out.j1 = j1;
    out.j2 = j2;
    return out;
}

// "varname": the 9-byte names of the coefficients' variables.
std::string coefficient_names(const MlContext& ctx) {
    std::string list;
    auto add = [&](const char* name) {
        char slot[EST_NAME_SIZE] = {};
        tok_copy_bounded(slot, name, EST_NAME_SIZE);
        list.append(slot, EST_NAME_SIZE);
    };
    for (int k = 1; k < ctx.model->nvars; ++k) add(var_name(ctx.model->vars[k]));
    if (ctx.has_constant) add("_cons");
    return list;
}

int store_objects(const MlContext& ctx, const QregSample& s, const QregFit& fit, double q_v,
                  bool constant_option) {
    const int K = s.K;
    RegressResults rr{};
    rr.sum_y = q_v;
    rr.mse = 1;
    rr.sum_w = ctx.n_obs;
    rr.df_r = ctx.n_obs - K;
    rr.n_kept = K;
    tok_copy_bounded(rr.depname, var_name(ctx.model->vars[0]), sizeof rr.depname);
    rr.has_constant = constant_option ? 1 : 0;
    rr.hascons = 1;
    rr.centred = 0;
    const std::string names = coefficient_names(ctx);
    mat_current_type = OBJ_EST;
    mem_obj_free_named("varname", OBJ_EST);
    mem_obj_free_named("regress", OBJ_EST);
    const bool ok = mat_store_row("mns", fit.g.data(), 0, K - 1) &&
                    mem_obj_create("varname", OBJ_EST, K, names.data(), static_cast<int>(names.size())) &&
                    mat_store_row("_b", fit.b.data(), 0, K - 1) &&
                    mem_obj_create("regress", OBJ_EST, K, &rr, sizeof rr) &&
                    (fit.terms.k == 0 || est_fit_units_store_index(fit.terms) == 0);
    if (!ok) {
        est_clear(false);
        return ERR_HEAP_FULL;
    }
    g_est_kind = EST_QREG;
    g_est_ts_names = 0;
    return 0;
}

int results(const MlContext& ctx, const QregSample& s, const QregFit& fit, bool constant_option) {
    est_clear(false);
    const int n = s.n();
    NumLongSum total;
    for (double w : s.w) total.add(w);
    const double W = total.total();
    std::vector<int> by_y(static_cast<size_t>(n));
    std::iota(by_y.begin(), by_y.end(), 0);
    std::stable_sort(by_y.begin(), by_y.end(),
                     [&](int a, int b) { return s.y[static_cast<size_t>(a)] < s.y[static_cast<size_t>(b)]; });
    if (g_interp.break_flag) return 1;
    const double q = fit.q;
    const double q_v = quantile_of_y(s, ctx.model->weight_given, q, total, by_y);
    double sum_rdev = 0;
    for (int i = 0; i < n; ++i) {
        const double e = s.y[static_cast<size_t>(i)] - q_v;
        sum_rdev += e * (e > 0 ? 2 * q : 2 * (q - 1)) * s.w[static_cast<size_t>(i)];
    }
    const double unit = ctx.model->weighted_as(WGT_AWEIGHT) && W > 0 ? n / W : 1.0;
    const Density d = density(s, fit, total, unit);
    post("f_r", QR_F_R, d.f_r);
    post("j1_r", QR_J1, d.j1);
    post("j2_r", QR_J2, d.j2);
    if (int rc = store_objects(ctx, s, fit, q_v, constant_option)) return rc;
    // N counts each observation as often as its frequency weight says (the
    // sample's count with other weights), as after expanding the data.
    post("N", QR_N, ctx.n_obs);
    post("sum_w", QR_SUM_W, W);
    post("df_m", QR_DF_M, s.K - 1);
    post("sum_adev", QR_SUM_ADEV, fit.objective);
    post("q", QR_Q, q);
    post("q_v", QR_Q_V, q_v);
    post("sum_rdev", QR_SUM_RDEV, sum_rdev);
    post("convcode", QR_CONVCODE, fit.convergence);
    return g_interp.break_flag ? 1 : 0;
}

int fit_and_post(MlContext& ctx, QregFit& fit, bool constant_option) {
    if (ctx.k > mat_matsize()) return err_report(ERR_LIMIT);
    const QregSample s = read_sample(ctx);
    if (int rc = est_qreg_iterate(ctx, s, &fit)) return rc;
    post("ic", QR_IC, fit.iterations);
    return results(ctx, s, fit, constant_option);
}

int qreg_main() {
    res_clear_r();
    res_clear_r_result();
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT;
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.by = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    MlContext ctx{};
    ctx.log = 1;
    if (int rc = est_iter_options(&ctx, EST_ITER_ABBREVS_NO_OFFSET)) return rc;
    QregFit fit;
    fit.accuracy = QREG_ACCURACY_DEFAULT;
    fit.q = QREG_QUANTILE_DEFAULT;
    syn_opt_numbers("accuracy", 2, &fit.accuracy, 1, 0);
    syn_opt_numbers("quantile", 2, &fit.q, 1, 0);
    if (int rc = syn_opt_level(1)) return rc;
    if (!g_parsed.varlist_given || g_parsed.nvars == 0) return syn_opts_check();
    ctx.kind = EST_QREG;
    const bool constant = syn_opt_present("constant", 1, 1) == 1;
    ctx.has_constant = constant ? 1 : 0;
    if (int rc = syn_opts_check()) return rc;
    // Outside (0, 1) the weighted deviations have no minimum to find.
    if (!(fit.q > 0 && fit.q < 1)) {
        OutStyleGuard style(STYLE_ERROR);
        out_text("quantile() must be strictly between 0 and 1\n");
        return 198;
    }
    if (g_parsed.nvars <= 1 && !constant) return err_report(ERR_TOO_FEW_VARS);
    syn_weight_default(WGT_AWEIGHT);
    if (int rc = est_esample_reset(&ctx.sample)) return rc;
    EstModel model = est_model_from_command();
    ctx.model = &model;
    if (int rc = est_mark_sample(model, &ctx.sample, 1, 0, 0, 0)) return est_by_rc(rc);
    if (int rc = est_prepare_sample(&ctx, 0)) return est_by_rc(rc);
    const int rc = fit_and_post(ctx, fit, constant);
    return rc > 0 ? rc : 0;
}

}  // namespace

int cmd__qreg(int) {
    MatTypeGuard est_type(OBJ_EST);
    return qreg_main();
}
