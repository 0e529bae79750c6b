// Analysis of variance: the fit from sums held to twice a double's precision where its kept columns are nearly collinear about their means.
#include <cstddef>
#include <vector>

#include "engine/interp_state.h"
#include "engine/parser.h"
#include "matrix/mat_store.h"
#include "stats/anova.h"
#include "stats/reg_precise.h"

int est_anova_precise(AnovaContext* ctx, const AnovaOptions& opt, const std::vector<std::vector<double>>& shift,
                      const std::vector<double>& block, double sum_y, double* a, RegPrecise* f) {
    *f = RegPrecise{};
    const int64_t ms = mat_matsize();
    const int l = ctx->ncols + 1;
    const int k = l;   // the constant, then the design's columns 2..l
    const int kx = k - 1;
    if (!ctx->has_cons || kx < 1 || opt.esample <= 0) return 0;
    const auto kk = static_cast<size_t>(k);
    const double n = block[0];
    // The columns' sums of squares about their means, before the sweep.
    std::vector<double> diag(static_cast<size_t>(kx));
    for (int j = 0; j < kx; ++j) {
        const double s = block[static_cast<size_t>(j) + 1];
        const double d = block[(static_cast<size_t>(j) + 1) * kk + j + 1] - s * (s / n);
        diag[static_cast<size_t>(j)] = d > 0 ? d : 0;
    }
    if (!reg_precise_needed(diag, a, static_cast<int>(ms), 2, kx)) return 0;
    // y about its centre, then the columns' sums, as the block holds them.
    std::vector<double> sums(kk);
    sums[0] = sum_y;
    for (int j = 0; j < kx; ++j) sums[static_cast<size_t>(j) + 1] = block[static_cast<size_t>(j) + 1];
    RegPrecise fit;
    RegPreciseAccum acc(kx, n, sums.data(), &fit);
    const std::vector<AnovaPassTerm> terms = est_anova_pass_terms(ctx, shift);
    std::vector<double> row(kk, 0.0);
    std::vector<int> col(terms.size());
    std::vector<double> val(terms.size());
    for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
        if (int brk = sys_poll_step()) return brk;
        double w = 1;
        const int in = est_anova_pass_row(ctx, opt, terms, i, &w, &row[0], col.data(), val.data());
        if (in == 0) continue;
        // An observation the design did not place: the plain fit stands.
        if (in < 0) return 0;
        for (size_t t = 0; t < terms.size(); ++t) {
            if (col[t] < 2 || col[t] > l) return 0;
            row[static_cast<size_t>(col[t]) - 1] = val[t];
        }
        acc.add(row.data(), w);
        for (int c : col) row[static_cast<size_t>(c) - 1] = 0.0;
    }
    acc.finish();
    reg_precise_solve(&fit, a, static_cast<int>(ms), 2);
    for (int i = 0; i < kx; ++i)
        for (int j = 0; j < kx; ++j) a[(2 + i) * ms + 2 + j] = fit.inv[static_cast<size_t>(i) * kx + j];
    reg_precise_constant_row(fit, a, static_cast<int>(ms), 2, 1);
    *f = std::move(fit);
    return 0;
}
