// What the likelihood commands of models/ share: work arrays, the weights of the fit, and the tally of outcomes.
#include "estimation/est_model.h"
#include "models/ml_fit.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "data/dataset.h"
#include "data/missing.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"

// The arrays are sized by matsize rather than by the model's own coefficient count, so row i of H
// starts at i * matsize whatever the fit's size. Calling it again zeroes all three.
int MlWork::alloc() {
    const size_t ms = static_cast<size_t>(mat_matsize());
    try {
        b.assign(ms, 0.0);
        g.assign(ms, 0.0);
        H.assign(ms * ms, 0.0);
    } catch (const std::bad_alloc&) {
        return ERR_WORK_ALLOC;
    }
    return 0;
}

void ml_block_index(const MlBlock& blk, const double* b, double* out) {
    std::fill(out, out + blk.n, 0.0);
    for (int j = 0; j < blk.ncols; ++j) {
        const double bj = b[j];
        const double* x = blk.col(j);
        for (int t = 0; t < blk.n; ++t) out[t] += bj * x[t];
    }
}

void ml_weights_normalize(const EstModel& model, const EstSampleVars& sample, bool pweights_too) {
    if (!model.weight_given) return;
    if (model.wkind != WGT_AWEIGHT && model.wkind != WGT_PWEIGHT) return;
    // Either field saying pweight is enough to leave the weights alone, so a kind that was parsed
    // as pweight and now reads as aweight is also kept.
    if (!pweights_too && (model.wkind == WGT_PWEIGHT || model.wkind_parsed == WGT_PWEIGHT)) return;
    const int mark = sample.marker, wv = sample.weight;
    double sum = 0;
    int n = 0;
    for (int i = 1; i <= g_ds.nobs; ++i) {
        if (dat_get_byte(mark, i) != 1) continue;
        sum += dat_get_num(wv, i);
        ++n;
    }
    // Written as a negation so that a NaN sum also leaves the weights untouched, as does an empty
    // sample.
    if (!(sum > 0)) return;
    // Weights 1, 2 and 3 give n = 3 and sum = 6, so the scale is 0.5 and they become 0.5, 1 and
    // 1.5.
    const double scale = n / sum;
    for (int i = 1; i <= g_ds.nobs; ++i)
        if (dat_get_byte(mark, i) == 1) dat_put_num(wv, i, dat_get_num(wv, i) * scale);
}

// Keeps values sorted by inserting each new one at its place. Outcomes 3, 1, 3 with weights 2, 5,
// 1 end as values {1, 3}, weights {5, 3}, total 8 and three observations. On an error the three
// outputs are not set.
int ml_tally_outcomes(const MlContext& ctx, int y_var, double* values, double* weights, int max_values, int room,
                      int* count, double* total, int* n_obs) {
    int n_values = 0, n = 0;
    double sum = 0;
    for (int i = ctx.model->first; i <= ctx.model->last; ++i) {
        if (dat_get_long(ctx.sample.code, i) == 0) continue;
        const double y = dat_get_num(y_var, i);
        const double w = dat_get_num(ctx.sample.weight, i);
        double* end = values + n_values;
        double* p = std::lower_bound(values, end, y);
        const int at = static_cast<int>(p - values);
        if (p == end || *p != y) {
            // Both limits are tested before the shift below, which writes one entry past the
            // current end.
            if (n_values == max_values) return err_report(ERR_TOO_MANY_CATEGORIES);
            if (room >= 0 && n_values >= room) return err_report(ERR_MATSIZE);
            std::copy_backward(p, end, end + 1);
            // The weights shift in step with the values, so that weights[at] still belongs to
            // values[at].
            std::copy_backward(weights + at, weights + n_values, weights + n_values + 1);
            *p = y;
            weights[at] = 0;
            ++n_values;
        }
        weights[at] += w;
        sum += w;
        ++n;
    }
    *count = n_values;
    *total = sum;
    *n_obs = n;
    return 0;
}

double ml_centre_values(double* v, int n, int stride) {
    if (n <= 0) return 0;
    double s = 0;
    for (int p = 0; p < n; ++p) s += v[static_cast<size_t>(p) * stride];
    double m = s / n;
    s = 0;
    // In exact arithmetic this sum is zero; what remains is the rounding error of m, times n.
    for (int p = 0; p < n; ++p) s += v[static_cast<size_t>(p) * stride] - m;
    m += s / n;
    for (int p = 0; p < n; ++p) v[static_cast<size_t>(p) * stride] -= m;
    return m;
}

bool ml_likelihood_flat(MlContext* ctx, MlEvaluator eval, const double* b, const double* V, int k) {
    const size_t ms = static_cast<size_t>(mat_matsize());
    double f0 = MISSING;
    std::vector<double> bt, g, H;
    for (int j = 0; j < k; ++j) {
        const double vjj = V[static_cast<size_t>(j) * ms + j];
        // Skips a zero, negative or non-finite variance, which gives no usable step length.
        if (!(vjj > 0) || !std::isfinite(vjj)) continue;
        const double s = std::sqrt(vjj);
        // Along a direction without a maximum the coefficients drift while
        // the curvature dies away much faster: each of them ends far inside
        // its standard error. Others are not probed.
        if (!(std::fabs(b[j]) < 1e-3 * s)) continue;
        // The value at b is computed once, and only when some coefficient qualifies for probing.
        if (bt.empty()) {
            bt.assign(b, b + k);
            g.assign(ms, 0.0);
            H.assign(ms * ms, 0.0);
            if (eval(ctx, b, &f0, g.data(), H.data(), 0) || is_missing(f0)) return false;
        }
        for (double sign : {8.0, -8.0}) {
            // Dividing column j of V by s makes b_j itself move by 8 * s: with a variance of 4, s
            // is 2 and the step is 8 * 4 / 2 = 16. On a quadratic likelihood the fall is 8 * 8 / 2
            // = 32.
            for (int i = 0; i < k; ++i) bt[static_cast<size_t>(i)] = b[i] + sign * (V[static_cast<size_t>(i) * ms + j] / s);
            double f = MISSING;
            // A failing evaluation ends the search as not flat, while a missing f only passes on
            // to the next probe.
            if (eval(ctx, bt.data(), &f, g.data(), H.data(), 0)) return false;
            // f is minus the log likelihood: not above its value at b
            // beyond the rounding of its sum.
            if (!is_missing(f) && f - f0 <= 1e-10 * std::fabs(f0)) return true;
        }
    }
    return false;
}
