// Posting of linear-model results: fit statistics, the "regress" record, e() results and the numbered results.
#include "stats/reg_post.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "data/missing.h"
#include "data/num_weights.h"
#include "data/numeric.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/results.h"
#include "estimation/est_ml_stats.h"
#include "estimation/est_model.h"
#include "estimation/est_results.h"
#include "matrix/mat_store.h"

namespace {

// R-squared above this (the largest double below 1 less 90 units in its
// last place) is taken as a perfect fit: rounding in rss is all that is
// left of the residual.
const double R2_PERFECT = [] {
    const uint64_t bits = 0x3FEFFFFFFFFFFFA6ULL;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}();

constexpr double LOG_2PI = 1.8378770664093454836;

// The log likelihood of a normal linear model with residual sum of squares
// ss over n observations.
double normal_ll(double n, double ss) { return -0.5 * n * (LOG_2PI + std::log(ss / n) + 1); }

}  // namespace

int reg_zero_diagonals(const double* v, int k) {
    const int64_t ms = mat_matsize();
    int n = 0;
    for (int i = 0; i < k; ++i)
        if (v[i * ms + i] == 0.0) ++n;
    return n;
}

double reg_count(const RegressResults& r) { return num_trunc(num_weight_count(r.sum_w)); }

void reg_counts(RegressResults* r, int dof, bool mse1, bool tsscons) {
    const int n = static_cast<int>(reg_count(*r));
    r->df_r = dof >= 0 ? dof : mse1 ? n : n - r->n_kept;
    const int c = (r->has_constant || tsscons) ? 1 : 0;
    r->n_less_cons = n - c;
    r->df_m = r->n_kept - c;
}

double reg_mse(const RegressResults& r, bool mse1) {
    if (mse1) return 1.0;
    return r.df_r > 0 ? r.rss / r.df_r : 0.0;
}

void reg_ss_from_moments(RegressResults* r, const double* b, const double* xty, int kx, bool c,
                         bool mse1) {
    NumLongSum s;
    for (int i = 0; i < kx; ++i) s.add(b[i] * xty[i]);
    reg_ss_from_fitted(r, s.total(), c, mse1);
}

void reg_ss_from_fitted(RegressResults* r, double fitted, bool c, bool mse1) {
    if (c && !r->centred) {
        const double m = r->sum_y * r->sum_y / r->sum_w;
        r->tss = r->syy - m;
        r->rss = r->syy - fitted;
        if (r->rss < 0) {
            r->rss = 0;
            r->mss = r->tss;
        } else {
            r->mss = fitted - m;
        }
    } else {
        r->tss = r->syy;
        r->rss = r->syy - fitted;
        if (r->rss < 0) {
            r->rss = 0;
            r->mss = r->syy;
        } else {
            r->mss = fitted;
        }
    }
    if (r->mss < 0) r->mss = 0;
    r->mse = reg_mse(*r, mse1);
}

void reg_fit_stats(RegressResults* r, bool mse1, double y_spread) {
    if (r->tss > 0) {
        r->r2 = 1 - r->rss / r->tss;
        if (1 - r->rss / y_spread > R2_PERFECT) {
            r->r2 = 1;
            r->mss = r->tss;
            r->rss = 0;
            r->mse = mse1 ? 1 : 0;
        } else if (r->r2 < 0) {
            r->r2 = MISSING;
        }
    } else {
        r->r2 = MISSING;
    }
    r->f = r->mse > 0 && r->df_m > 0 ? (r->mss / r->df_m) / r->mse : MISSING;
    if (!is_missing(r->f) && r->f < 0) r->f = MISSING;
    r->r2_a = !is_missing(r->r2) && r->df_r > 0
                  ? 1 - (1 - r->r2) * r->n_less_cons / r->df_r
                  : MISSING;
}

void reg_stage_results(const RegressResults& r) {
    g_result[1] = reg_count(r);
    g_result[2] = r.mss;
    g_result[3] = r.df_m;
    g_result[4] = r.rss;
    g_result[5] = r.df_r;
    g_result[6] = r.f;
    g_result[7] = r.r2;
    g_result[8] = r.r2_a;
    g_result[9] = num_sqrt_m(r.mse);
}

int reg_post_results(const EstModel& fitted, const RegressResults& r, const double* b, int k, const char* model,
                     const char* predict) {
    MatTypeGuard est_type(OBJ_EST);
    HeapObject* stored = mat_store_row("_b", b, 0, k - 1);
    est_type.restore();
    if (!stored) return ERR_HEAP_FULL;
    HeapObject* rec = mem_obj_find("regress", OBJ_EST);
    if (!rec) rec = mem_obj_create("regress", OBJ_EST, k, &r, sizeof r);
    else mem_obj_write(rec, 0, &r, sizeof r);
    if (!rec) return ERR_HEAP_FULL;
    reg_stage_results(r);
    if (int rc = est_post_weight(fitted)) return rc;
    const double n = reg_count(r);
    const struct {
        const char* name;
        double value;
    } scalars[] = {{"N", n},        {"df_m", static_cast<double>(r.df_m)},
                   {"df_r", static_cast<double>(r.df_r)},
                   {"F", r.f},      {"r2", r.r2}, {"rmse", num_sqrt_m(r.mse)},
                   {"mss", r.mss},  {"rss", r.rss}, {"r2_a", r.r2_a}};
    for (const auto& s : scalars)
        if (int rc = res_post_e_scalar(s.name, s.value)) return rc;
    if (int rc = res_post_e_macro("model", model)) return rc;
    if (int rc = res_post_e_macro("predict", predict)) return rc;
    if (!std::strcmp(model, "iv")) return 0;
    if (!is_missing(r.rss) && r.rss > 0)
        if (int rc = res_post_e_scalar("ll", normal_ll(n, r.rss))) return rc;
    if (r.has_constant && !is_missing(r.rss) && !is_missing(r.mss) && r.rss + r.mss > 0)
        if (int rc = res_post_e_scalar("ll_0", normal_ll(n, r.rss + r.mss))) return rc;
    return 0;
}

int reg_post_anova(const EstModel& fitted, double y_center, const double* b_fit, const double* explained,
                   const std::vector<int>& holders, const double* rss) {
    RegressResults r;
    if (!est_regress_read(&r)) return err_report(ERR_NO_ESTIMATES);
    const int ms = mat_matsize();
    const size_t n = static_cast<size_t>(ms);
    std::unique_ptr<double[]> v(new (std::nothrow) double[n * n]);
    std::unique_ptr<double[]> xty(new (std::nothrow) double[n]);
    std::unique_ptr<double[]> b(new (std::nothrow) double[n]);
    if (!v || !xty || !b) return ERR_WORK_ALLOC;
    MatTypeGuard est_type(OBJ_EST);
    MatHandle xh;
    mat_find("xTy", &xh);
    const int k = xh.obj ? xh.cols : 0;
    if (xh.obj) mat_read_row(&xh, 0, xty.get());
    int kv = 0;
    const bool have_v = est_vce_load_stored(v.get(), &kv) == 0;
    est_type.restore();
    if (!xh.obj || !have_v || k > ms) return err_report(ERR_NO_ESTIMATES);

    r.n_kept = k - reg_zero_diagonals(v.get(), k);
    const int kx = r.centred ? k - 1 : k;
    for (int i = 0; i < kx; ++i) {
        if (b_fit) {
            b[i] = b_fit[i];
            continue;
        }
        NumLongSum s;
        for (int j = 0; j < k; ++j) s.add(v[static_cast<size_t>(i) * n + j] * xty[j]);
        b[i] = s.total();
    }
    for (int i = kx; i < k; ++i) b[i] = 0.0;
    reg_counts(&r, -1, false, false);
    if (explained) reg_ss_from_fitted(&r, *explained, r.has_constant != 0, false);
    else reg_ss_from_moments(&r, b.get(), xty.get(), kx, r.has_constant != 0, false);
    if (rss) {
        r.rss = *rss;
        r.mss = std::max(0.0, r.tss - r.rss);
        r.mse = reg_mse(r, false);
    }
    // anova sums the dependent variable about y_center, near its mean.
    const double spread = std::max(0.0, r.syy - r.sum_y * (r.sum_y / r.sum_w));
    if (!r.has_constant && y_center != 0) {
        // The residual is that of y; the totals about zero are y's.
        NumLongSum syy;
        syy.add(r.syy);
        syy.add(2 * y_center * r.sum_y);
        syy.add(r.sum_w * y_center * y_center);
        r.syy = syy.total();
        r.sum_y += r.sum_w * y_center;
        r.tss = r.syy;
        r.mss = std::max(0.0, r.tss - r.rss);
    }
    reg_fit_stats(&r, false, spread);
    if (r.has_constant) {
        if (k > 0) b[0] += y_center;
    } else {
        for (int i : holders)
            if (i >= 0 && i < k) b[i] += y_center;
    }
    return reg_post_results(fitted, r, b.get(), k, "ols", "regres_p");
}
