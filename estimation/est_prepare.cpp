// Preparing the estimation sample of a likelihood fit: the kind's outcome checks, collinear regressors and starting values.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/columns.h"
#include "data/dataset.h"
#include "data/missing.h"
#include "data/num_sums.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "estimation/est_moments.h"
#include "estimation/est_post.h"
#include "estimation/est_results.h"
#include "estimation/est_rules.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"
#include "matrix/num_collinear.h"
#include "matrix/num_combination.h"
#include "matrix/num_finite.h"

namespace {

// W (indices 0 .. k) from raw cross-products to cross-products about the
// means, for the dependent variable and the regressors; row and column 0 keep
// the count and the sums. Taken again over the sample when the subtraction
// would cancel too many digits (num_mean_swamps). Returns 0 or the
// accumulation's code.
int est_centre_cross(MlContext* ctx, const EstModel& model, double* w, int ms, int k, int mode, bool* again) {
    auto W = [&](int i, int j) -> double& { return w[static_cast<size_t>(i) * ms + j]; };
    const double n = W(0, 0);
    bool cancels = false;
    for (int i = 1; i <= k; ++i) {
        const double raw = W(i, i);
        for (int j = 1; j <= k; ++j) W(i, j) -= W(0, i) * (W(0, j) / n);
        if (num_mean_swamps(W(i, i), raw)) cancels = true;
    }
    *again = cancels;
    if (!cancels) return 0;
    return mat_accum_cross(model, ctx->sample, nullptr, w, nullptr, nullptr, 0, mode, 1, MAT_SCALE_TO_COUNT);
}

// The relative rounding of the centred products of regressor j (W index
// 2 .. k) whose raw sums are exact (MatPlainRows::exact): the centring's
// own, a few units in the last place of n m_i m_j, at most the ratio of the
// column's raw length to its length about the mean in units of the centred
// product.
double exact_column_rounding(const double* w, int ms, int j) {
    auto W = [&](int i, int l) { return w[static_cast<size_t>(i) * ms + l]; };
    const double n = W(0, 0), about = W(j, j), m = W(0, j) / n;
    return DBL_EPSILON * (about > 0 ? 1.0 + n * m * (m / about) : 1.0);
}

// The relative rounding of the centred sums of the regressors (W indices
// 2 .. k): that of plain running totals over n observations
// (num_running_total_rounding), multiplied, where the sums were centred by
// subtraction, by the ratio of a column's raw length to its length about
// the mean (the sums are taken about the means when that ratio passes
// num_mean_swamps').
double est_prepared_rounding(const double* w, int ms, int k) {
    auto W = [&](int i, int j) { return w[static_cast<size_t>(i) * ms + j]; };
    const double n = W(0, 0);
    double ratio = 1;
    for (int j = 2; j <= k; ++j) {
        const double about = W(j, j), m = W(0, j) / n;
        if (about > 0) ratio = std::max(ratio, 1.0 + n * m * (m / about));
    }
    if (ratio > 1024) ratio = 1;
    return num_running_total_rounding(n) * ratio;
}

// A kept regressor whose spread about its mean lies mostly in the span of
// the kept regressors before it (and the constant) leaves the Hessian of
// the raw columns with few digits in that direction. Such a column is read
// less its least-squares fit on those columns, which the coefficients then
// take up: the matrix EST_NEAR_SPAN (k x k, A) with the fit's columns X
// read as X A. Nothing is stored when no column needs it. c holds the
// cross products in the terms the fit reads its columns (about the means,
// or about zero without a constant or columns that make one up; row
// stride ms, regressors at 2 ..), kept the
// original indices of the kept regressors, mean their means, combination
// the constant as a combination of them (all 0 with a constant).
int near_span_store(std::vector<double> c, int ms, const std::vector<int>& kept, const std::vector<double>& mean,
                    const std::vector<double>& combination, int k, bool has_constant, double n) {
    auto C = [&](int i, int j) -> double& { return c[static_cast<size_t>(i) * ms + j]; };
    const int nk = static_cast<int>(kept.size());
    std::vector<double> a(static_cast<size_t>(k) * k, 0.0);
    auto A = [&](int i, int j) -> double& { return a[static_cast<size_t>(i) * k + j]; };
    for (int j = 0; j < k; ++j) A(j, j) = 1.0;
    std::vector<double> own(static_cast<size_t>(nk));
    for (int q = 0; q < nk; ++q) own[static_cast<size_t>(q)] = C(kept[static_cast<size_t>(q)], kept[static_cast<size_t>(q)]);
    std::vector<int> swept;
    std::vector<double> kappa(static_cast<size_t>(nk), 0.0);
    std::vector<char> combined(static_cast<size_t>(nk), 0);
    bool any = false;
    for (int q = 0; q < nk; ++q) {
        const int p = kept[static_cast<size_t>(q)];
        const double d = C(p, p), size = own[static_cast<size_t>(q)];
        // R-squared beyond 1 - 1e-4 on the columns before it. A column that
        // those make up to rounding about the means, or that makes up a
        // share of the constant, is the constant's direction and is read
        // as it stands.
        const bool constant_share = std::fabs(combination[static_cast<size_t>(q)] * mean[static_cast<size_t>(q)]) > 0.01;
        if (!constant_share && d > 1e-13 * size && d < 1e-4 * size && !swept.empty()) {
            // The fit reads the regressors that do not make up the constant
            // about their means and the others as they stand: what the
            // fitted part leaves at the means goes to the constant.
            const auto shifted = [&](int r) { return combination[static_cast<size_t>(r)] == 0.0; };
            double left = shifted(q) ? 0.0 : mean[static_cast<size_t>(q)];
            for (int r : swept) {
                const double coef = C(kept[static_cast<size_t>(r)], p);
                A(r, q) = -coef;
                if (!shifted(r)) left -= coef * mean[static_cast<size_t>(r)];
            }
            kappa[static_cast<size_t>(q)] = left;
            combined[static_cast<size_t>(q)] = 1;
            any = true;
        }
        // Columns the others make up to rounding are not pivots.
        if (!(d > 1e-13 * size)) continue;
        for (int i : kept)
            for (int l : kept)
                if (i != p && l != p) C(i, l) -= C(i, p) * (C(p, l) / d);
        for (int i : kept)
            if (i != p) {
                C(i, p) /= d;
                C(p, i) /= d;
            }
        C(p, p) = -1 / d;
        swept.push_back(q);
    }
    // Without a constant, the columns that make it up are read as they
    // stand; where several of them lie far from zero, their spreads are lost
    // beside their common level, and the Hessian keeps no digits for the
    // directions between them. The column with the largest share of the
    // constant carries it; every other such column of large mean is read
    // less its mean's worth of the carrier, which leaves its spread about
    // its mean and so takes the constant out of it.
    if (!has_constant) {
        int carrier = -1;
        double largest = 0;
        for (int q = 0; q < nk; ++q) {
            const double share = std::fabs(combination[static_cast<size_t>(q)] * mean[static_cast<size_t>(q)]);
            if (share > largest) largest = share, carrier = q;
        }
        for (int q = 0; carrier >= 0 && !combined[static_cast<size_t>(carrier)] && q < nk; ++q) {
            const double m = mean[static_cast<size_t>(q)], about = own[static_cast<size_t>(q)];
            if (q == carrier || combination[static_cast<size_t>(q)] == 0.0 || combined[static_cast<size_t>(q)] ||
                !num_mean_swamps(about, about + n * m * m))
                continue;
            A(carrier, q) = -m / mean[static_cast<size_t>(carrier)];
            combined[static_cast<size_t>(q)] = 1;
            any = true;
        }
    }
    // The constant that takes up what is left at the means: its own column,
    // or its combination over the columns read as they stand (a combined
    // column takes in only columns before it or columns read as they are).
    for (int q = 0; q < nk; ++q) {
        const double kq = kappa[static_cast<size_t>(q)];
        if (!combined[static_cast<size_t>(q)] || kq == 0.0) continue;
        if (has_constant) {
            A(k - 1, q) = -kq;
            continue;
        }
        for (int l = 0; l < nk; ++l)
            if (l != q && (l < q || !combined[static_cast<size_t>(l)]))
                A(l, q) -= kq * combination[static_cast<size_t>(l)];
    }
    if (!any) return 0;
    return mat_store_strided(EST_NEAR_SPAN, MAT_FULL, a.data(), k, 0, k - 1, 0, k - 1) ? 0 : ERR_HEAP_FULL;
}

// The constant as a combination of the kept columns (cons, relative to the
// first regressor) is found by regressing one column on the others about
// the means. Where a near-span column is among them, that regression is ill
// conditioned and rounding gives small shares to columns that hold none of
// the constant; on columns of large mean such a share is
// taken as part of the constant, and the fit must then read those columns
// as they stand, losing the digits their shift would keep. When the
// columns with a share whose means do not swamp their spreads span the
// constant by themselves, the combination is taken on them alone. c holds
// the centred cross products (row stride ms, regressors at 2 ..); values
// says which regressors are of one value.
int constant_on_unshifted(const std::vector<double>& c, int ms, int k, const std::vector<double>& means,
                          const std::vector<unsigned char>& swamped, double n, NumOneValue* values,
                          std::vector<double>* cons) {
    std::vector<int> use;
    bool any_swamped = false;
    for (int j = 0; j + 2 <= k; ++j) {
        if ((*cons)[static_cast<size_t>(j)] == 0.0) continue;
        if (swamped[static_cast<size_t>(j)]) any_swamped = true;
        else use.push_back(j);
    }
    if (!any_swamped || use.empty()) return 0;
    const size_t q = use.size();
    std::vector<double> sub(static_cast<size_t>(ms) * ms, 0.0), mu(q), got(q, 0.0);
    for (size_t r = 0; r < q; ++r) {
        const size_t cr = static_cast<size_t>(use[r]);
        mu[r] = means[cr];
        for (size_t t = 0; t < q; ++t) sub[r * ms + t] = c[(cr + 2) * ms + static_cast<size_t>(use[t]) + 2];
    }
    const int last = static_cast<int>(q) - 1;
    // The regressors in use, asked by their place among all of them.
    struct Subset : NumOneValue {
        NumOneValue* all;
        const std::vector<int>& use;
        Subset(NumOneValue* a, const std::vector<int>& u) : all(a), use(u) {}
        int one_value(int col, bool* one) override { return all->one_value(use[static_cast<size_t>(col)], one); }
    } subset(values, use);
    NumRankSource source;
    source.values = &subset;
    if (int rc = num_collinear_sweep_raw(sub.data(), 0, last, mu.data(), n, nullptr, 0, nullptr, got.data(), source))
        return rc;
    if (std::all_of(got.begin(), got.end(), [](double v) { return v == 0.0; })) return 0;
    std::fill(cons->begin(), cons->end(), 0.0);
    for (size_t r = 0; r < q; ++r) (*cons)[static_cast<size_t>(use[r])] = got[r];
    return 0;
}

int est_drop_collinear(MlContext* ctx, EstModel* model) {
    const int ms = mat_matsize();
    const int k = model->nvars;   // W indices 0 .. k: constant, dependent, regressors
    std::vector<double> w(static_cast<size_t>(ms) * ms, 0.0);
    const bool outcome_mode = est_kind_info(ctx->kind).binary_outcome;
    const int mode = outcome_mode ? 2 : 1;
    // Analytic and probability weights are taken as scaled to sum to the
    // number of observations, without changing the weight variable.
    // The outcome check may have formed the sums in its own pass over the
    // same sample.
    std::vector<unsigned char> exact;   // per variable: its products' sums exact
    if (!(outcome_mode && mat_prepared_take(w.data(), ms, k, &exact)))
        if (int rc = mat_accum_cross(*model, ctx->sample, nullptr, w.data(), nullptr, nullptr, 0, mode, 0,
                                     MAT_SCALE_TO_COUNT, &exact))
            return rc;
    auto W = [&](int i, int j) -> double& { return w[static_cast<size_t>(i) * ms + j]; };
    // No fit can start from sums that overflowed.
    if (int rc = num_require_finite(w.data(), k + 1, k + 1, ms)) return rc;
    const double w00 = W(0, 0);
    if (int rc = est_weight_count_check(w00)) return rc;
    ctx->y_mean = W(0, 1) / w00;
    ctx->y_sd = std::sqrt(W(1, 1) / w00 - ctx->y_mean * ctx->y_mean);
    ctx->y_sum = W(0, 1);
    ctx->y_sum0 = w00 - W(0, 1);
    ctx->n_obs = static_cast<int32_t>(std::lround(w00));
    // A regressor whose mean swamps its spread is nearly collinear with
    // the intercepts (a constant or cut points) in raw terms: the fits
    // that can read it about its mean do so (the shift "shf"); regressors
    // of ordinary location are read as they stand.
    std::vector<unsigned char> swamped;
    for (int j = 2; j <= k; ++j) {
        const double raw = W(j, j), about_mean = raw - W(0, j) * (W(0, j) / w00);
        swamped.push_back(num_mean_swamps(about_mean, raw));
    }
    // Collinearity is decided on cross-products about the means, where a
    // regressor's mean cannot make it look like the constant; without a
    // constant the constant's direction is kept for the columns that span it.
    bool again = false;
    // A fit without a constant reads its columns as they stand: the sums
    // about zero say which of them lies near the span of those before it.
    std::vector<double> raw_sums;
    if (!ctx->has_constant) raw_sums = w;
    if (int rc = est_centre_cross(ctx, *model, w.data(), ms, k, mode, &again)) return rc;
    // The centred cross products of the regressors, before the sweep
    // below turns them into its inverse.
    std::vector<double> centred(w);
    std::vector<double> means, cy, raw_coef;
    for (int j = 2; j <= k; ++j) {
        means.push_back(W(0, j) / W(0, 0));
        cy.push_back(W(j, 1));
    }
    raw_coef.assign(means.size(), 0.0);
    std::vector<double> cons_of(means.size(), 0.0), cons_low(means.size(), 0.0);
    if (k >= 2) {
        MatRankData data(*model, ctx->sample, mode, 1, w00);
        NumRankSource source{est_prepared_rounding(w.data(), ms, k), &data, &data};
        // Regressors whose raw sums are exact round only in the centring,
        // so an exact combination of them (dummies that make up the
        // constant) is told from a near one by the sums alone. Sums taken
        // again about the means are plain running totals throughout.
        std::vector<double> column_rounding;
        bool any_exact = false;
        for (int j = 2; j <= k && !again; ++j) {
            const bool e = static_cast<size_t>(j - 1) < exact.size() && exact[static_cast<size_t>(j - 1)];
            column_rounding.push_back(e ? exact_column_rounding(w.data(), ms, j) : source.rounding);
            any_exact = any_exact || e;
        }
        if (any_exact) source.column_rounding = column_rounding.data();
        const int rc = ctx->has_constant
                           ? num_collinear_sweep(w.data(), 2, k, means.data(), W(0, 0), source)
                           : num_collinear_sweep_raw(w.data(), 2, k, means.data(), W(0, 0), cy.data(),
                                                     W(0, 1) / W(0, 0), raw_coef.data(), cons_of.data(), source);
        if (rc) return rc;
        if (!ctx->has_constant) {
            if (int rc2 = constant_on_unshifted(centred, ms, k, means, swamped, W(0, 0), &data, &cons_of)) return rc2;
            // From the sums its shares are a few units in their last place
            // off, which a shift of 1e10 that it takes up would carry into
            // every prediction: refined to the pair, from whole sums
            // (dummies, counts under whole weights) without a pass, else
            // in the data.
            const bool flags = exact.size() >= static_cast<size_t>(k);
            if (int rc2 = num_combination_refine_shares(&data, raw_sums.data() + 2 * ms + 2, ms, raw_sums.data() + 2,
                                                        flags ? exact.data() + 1 : nullptr, cons_of.data(),
                                                        cons_low.data(), k - 1))
                return rc2;
        }
    }
    // The constant of the start: the dependent mean less the regressors'
    // part at their means.
    double cons = W(0, 1) / W(0, 0);
    // Least-squares coefficients of the dependent variable and the means.
    std::vector<double> coef, mean, shift, combination, combination_low;
    std::vector<std::string> names;
    int removed = 0;
    for (int j = 2; j <= k; ++j) {
        const int element = j - 1 - removed;
        if (W(j, j) == 0) {
            // A fit within groups keeps the column for its own decision;
            // it has no coefficient here.
            if (ctx->within_groups) continue;
            if (int rc = est_rule_drop_collinear(model, element)) return rc;
            ++removed;
            continue;
        }
        double c = raw_coef[static_cast<size_t>(j - 2)];
        if (ctx->has_constant) {
            c = 0;
            for (int i = 2; i <= k; ++i) c += W(j, i) * W(i, 1);
        }
        coef.push_back(c);
        mean.push_back(W(0, j) / w00);
        cons -= c * mean.back();
        combination.push_back(cons_of[static_cast<size_t>(j - 2)]);
        combination_low.push_back(cons_low[static_cast<size_t>(j - 2)]);
        // A column that makes up the constant takes up the others' shifts.
        const bool absorbs = combination.back() != 0.0;
        shift.push_back(swamped[static_cast<size_t>(j - 2)] && !absorbs ? mean.back() : 0.0);
        names.push_back(est_rule_for_element(*model, element).name);
    }
    if (ctx->has_constant) {
        coef.push_back(cons);
        mean.push_back(1.0);
        shift.push_back(0.0);
        names.push_back("_cons");
    }
    ctx->k = static_cast<int32_t>(coef.size());
    ctx->n_regressors = ctx->k - ctx->has_constant;
    std::string list;
    for (const std::string& n : names) {
        char slot[EST_NAME_SIZE] = {};
        tok_copy_bounded(slot, n.c_str(), EST_NAME_SIZE);
        list.append(slot, EST_NAME_SIZE);
    }
    mem_obj_free_named("varname", mat_current_type);
    const bool ok = mem_obj_create("varname", mat_current_type, ctx->k, list.data(),
                                   static_cast<int>(list.size())) &&
                    (coef.empty() || (mat_store_row("_b", coef.data(), 0, ctx->k - 1) &&
                                      mat_store_row("mns", mean.data(), 0, ctx->k - 1) &&
                                      mat_store_row("shf", shift.data(), 0, ctx->k - 1)));
    if (!ok) return ERR_HEAP_FULL;
    mem_obj_free_named(EST_CONSTANT_COMBINATION, mat_current_type);
    mem_obj_free_named(EST_CONSTANT_COMBINATION_LOW, mat_current_type);
    const auto nonzero = [](const std::vector<double>& v) {
        return std::any_of(v.begin(), v.end(), [](double c) { return c != 0.0; });
    };
    const bool spanned = nonzero(combination);
    if (spanned && !ctx->has_constant &&
        (!mat_store_row(EST_CONSTANT_COMBINATION, combination.data(), 0, ctx->k - 1) ||
         (nonzero(combination_low) &&
          !mat_store_row(EST_CONSTANT_COMBINATION_LOW, combination_low.data(), 0, ctx->k - 1))))
        return ERR_HEAP_FULL;
    mem_obj_free_named(EST_NEAR_SPAN, mat_current_type);
    {
        std::vector<int> kept;
        for (int j = 2; j <= k; ++j)
            if (W(j, j) != 0) kept.push_back(j);
        // Without a constant or columns that make it up, the fit reads
        // every column about zero, and so does the near-span transform.
        const bool about_means = ctx->has_constant || spanned;
        if (int rc = near_span_store(about_means ? std::move(centred) : std::move(raw_sums), ms, kept, mean,
                                     combination, ctx->k, ctx->has_constant != 0, w00))
            return rc;
    }
    tok_copy_bounded(ctx->depvar, var_name(model->vars[0]), sizeof ctx->depvar);
    return 0;
}

}  // namespace

int est_prepare_sample(MlContext* ctx, int newline) {
    EstModel* model = ctx->model;
    // The kind's own checks of the outcome; none for the "as is" kinds.
    const EstOutcomeCheck outcome_check = est_kind_hooks(ctx->kind).outcome_check;
    if (ctx->kind == EST_PROBIT_ASIS) ctx->kind = EST_PROBIT;
    if (ctx->kind == EST_LOGIT_ASIS) ctx->kind = EST_LOGIT;
    if (model->nvars > mat_matsize() - 2) return err_report(ERR_MATSIZE);
    if (newline && (g_flags.by_state != 0 || ctx->log)) out_newline();
    g_out.style = STYLE_INPUT;
    est_clear(false);
    int rc = 0;
    mat_prepared_clear();
    if (outcome_check) rc = outcome_check(model, ctx->sample, ctx->has_constant != 0);
    if (rc == 0) {
        if (model->nvars <= 1 && !ctx->has_constant) {
            rc = err_report(ERR_TOO_FEW_VARS);
        } else {
            rc = est_drop_collinear(ctx, model);
            // Nothing left to fit: refused before anything is printed.
            if (rc == 0 && ctx->k == 0) rc = err_report(ERR_TOO_FEW_VARS);
        }
    }
    mat_prepared_clear();
    ctx->n_ancillary = 0;
    ctx->zero_ll_converges = 1;
    // Every coefficient is now a column the decision kept; a fit that
    // recombines them (constraints) clears this.
    ctx->columns_decided = 1;
    ctx->weighted = model->weight_given ? 1 : 0;
    g_out.style = STYLE_TEXT;
    if (rc != 0 || g_interp.break_flag) {
        est_clear(false);
        if (g_interp.break_flag) return 1;
    }
    return rc;
}

