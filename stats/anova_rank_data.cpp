// Analysis of variance: the design's columns read again from the data, for the rank decision.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "data/num_sums.h"
#include "engine/interp_state.h"
#include "engine/parser.h"
#include "stats/anova.h"

AnovaRankData::AnovaRankData(AnovaContext* ctx, const AnovaOptions& opt, const std::vector<std::vector<double>>& shift,
                             double total)
    : opt_(opt), terms_(est_anova_pass_terms(ctx, shift)), total_(total) {}

AnovaRankData::~AnovaRankData() = default;

bool AnovaRankData::factor_combination(const int* use, const double* a, const std::vector<unsigned char>& valued) const {
    // The column asked about (the last in use) is a cell of factors, and
    // the columns of continuous variables carry less than tol of its length
    // into the combination: their sums' rounding cannot move its remainder
    // across tol.
    const size_t q = valued.size();
    if (q == 0 || valued[q - 1]) return false;
    double carried = 0;
    for (size_t u = 0; u + 1 < q; ++u)
        if (valued[u]) carried += std::fabs(a[u]) * std::sqrt(std::max(sum_at(use[u], use[u]), 0.0));
    return carried <= num_rank_tol() * std::sqrt(std::max(sum_at(use[q - 1], use[q - 1]), 0.0));
}

int AnovaRankData::residual_moments(const int* use, const double* a, int nuse, const double* mean, double* sums) {
    // The decision's column c is the design's column c + 2 (after y and the
    // constant); each term has one cell in an observation, so a column is
    // the term's value where its cell is the observation's, else 0.
    const auto q = static_cast<size_t>(nuse);
    std::unordered_map<int, int> place;   // design column -> its place in use
    for (size_t u = 0; u < q; ++u) place.emplace(use[u] + 2, static_cast<int>(u));
    std::vector<unsigned char> valued(q, 0);
    for (const AnovaPassTerm& t : terms_)
        for (const auto& [key, col] : t.column) {
            const auto hit = place.find(col);
            if (hit != place.end()) valued[static_cast<size_t>(hit->second)] = t.valued ? 1 : 0;
        }
    if (sums_ && factor_combination(use, a, valued)) {
        // Cells of factors have sums that hold them to their last place
        // (counts, or totals of weights): the moments of a combination of
        // them are read from the sums about the means.
        sums[0] = 0;
        NumLongSum ee;
        for (size_t u = 0; u < q; ++u) {
            NumLongSum cu;
            for (size_t v = 0; v < q; ++v) cu.add(sum_at(use[u], use[v]) * a[v]);
            sums[2 + u] = cu.total();
            ee.add(a[u] * sums[2 + u]);
        }
        sums[1] = ee.total();
        return 0;
    }
    // e = the sum of a_u x_u less the constant sum of a_u m_u; each term
    // adds to at most one column in an observation.
    NumLongSum centre;
    if (mean)
        for (size_t u = 0; u < q; ++u) centre.add(a[u] * mean[use[u]]);
    const double shift = centre.total();
    const size_t nt = terms_.size();
    std::vector<int> at(nt);
    std::vector<double> val(nt);
    NumLongSum weights, e1, e2;
    std::vector<NumLongSum> g(q);
    for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
        if (int brk = sys_poll_step()) return brk;
        double w = 1;
        if (est_anova_pass_weight(opt_, i, &w) <= 0) continue;
        double e = -shift;
        size_t active = 0;
        for (const AnovaPassTerm& r : terms_) {
            double v = 1;
            const auto hit = place.find(est_anova_pass_column(r, i, &v));
            if (hit == place.end()) continue;
            e += a[hit->second] * v;
            at[active] = hit->second;
            val[active++] = v;
        }
        const double we = w * e;
        weights.add(w);
        e1.add(we);
        e2.add(we * e);
        for (size_t k = 0; k < active; ++k) g[static_cast<size_t>(at[k])].add(val[k] * we);
    }
    // The weights scaled to the total the sums have; the products with the
    // columns about their means are those about zero less the mean times
    // the sum of w e.
    const double scale = weights.total() > 0 ? total_ / weights.total() : 1.0;
    sums[0] = e1.total() * scale;
    sums[1] = e2.total() * scale;
    for (size_t u = 0; u < q; ++u) {
        NumLongSum s;
        s.add(g[u].total());
        if (mean) s.add(-mean[use[u]] * e1.total());
        sums[2 + u] = s.total() * scale;
    }
    return 0;
}

int AnovaRankData::one_value(int c, bool* one) {
    // Column c is the design's column c + 2: its term's value where the
    // observation's cell is that column, else 0.
    const int col = c + 2;
    bool started = false;
    double first = 0;
    *one = true;
    for (int i = g_parsed.first; i <= g_parsed.last && *one; ++i) {
        if (int brk = sys_poll_step()) return brk;
        double w = 1;
        if (est_anova_pass_weight(opt_, i, &w) <= 0 || !(w > 0)) continue;
        double x = 0;
        for (const AnovaPassTerm& r : terms_) {
            double v = 1;
            if (est_anova_pass_column(r, i, &v) == col) x = v;
        }
        if (!started) {
            first = x;
            started = true;
        }
        *one = x == first;
    }
    return 0;
}
