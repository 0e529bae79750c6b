// Analysis of variance: the residuals' sum of squares by passes over the sample, each refining the coefficients.
//
// The sums the fit solves cannot give the residuals' sum of squares to
// more digits than they hold: where the columns are near a combination of
// one another, or the model leaves little of y, y'y - b'X'y cancels them.
// Then the residuals are formed observation by observation, as regress
// forms them.
#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "data/num_sums.h"
#include "engine/interp_state.h"
#include "engine/parser.h"
#include "stats/anova.h"

namespace {

// At most this many refinement passes; a step whose fall in the sum of
// squares is below this fraction of it leaves nothing for another.
constexpr int ANOVA_RESID_STEPS = 3;
constexpr double ANOVA_RESID_SETTLED = 1e-11;

// One term as the pass reads it: its variables, their shifts, and the
// block index of the cell of each key.
struct ResidTerm {
    std::vector<int> vars;
    std::vector<char> cont;
    std::vector<double> shift;
    std::unordered_map<AnovaCellKey, int, AnovaCellKeyHash> column;
};

}  // namespace

bool est_anova_sums_resolve(const std::vector<double>& A, const double* b, int k, double syy, double n, double rss) {
    // Sums over n observations carry a rounding of about sqrt(n) units in
    // the last place of each column's and y's length; y'y - 2b'X'y +
    // b'X'Xb moves by that times (sum |b_i| |x_i| + |y|)^2.
    double s = std::sqrt(std::max(syy, 0.0));
    for (int i = 0; i < k; ++i) {
        const double d = A[static_cast<size_t>(i) * k + i];
        if (d > 0) s += std::fabs(b[i]) * std::sqrt(d);
    }
    return std::sqrt(std::max(n, 1.0)) * DBL_EPSILON * s * s <= 1e-10 * rss;
}

int est_anova_rss_refine(AnovaContext* ctx, const AnovaOptions& opt, const std::vector<std::vector<double>>& shift,
                         int f, int k, const double* g, int64_t ms, double* b, double* rss, bool* done) {
    *done = false;
    if (opt.esample <= 0) return 0;
    std::vector<ResidTerm> terms;
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p)) {
        const AnovaTermRef t{ctx, p};
        ResidTerm r;
        const auto number = static_cast<size_t>(t.number());
        for (int v = 0; v < t.nvars(); ++v) {
            r.vars.push_back(ctx->vars[t.slot(v)]);
            r.cont.push_back(ctx->kinds[t.slot(v)] == ANOVA_CONTINUOUS ? 1 : 0);
            const bool has = number < shift.size() && static_cast<size_t>(v) < shift[number].size();
            r.shift.push_back(has ? shift[number][static_cast<size_t>(v)] : 0.0);
        }
        for (int c = 0; c < t.ncells(); ++c) {
            AnovaCellKey key{};
            for (int v = 0; v < t.nvars(); ++v) key[static_cast<size_t>(v)] = anova_key_bits(t.cell_value(c, v));
            r.column.emplace(key, t.cell_column(c) - f);
        }
        terms.push_back(std::move(r));
    }
    const int cons = ctx->has_cons ? 1 - f : -1;
    const size_t nt = terms.size();
    std::vector<int> col(nt);
    std::vector<double> val(nt);
    std::vector<double> gr(static_cast<size_t>(k)), d(static_cast<size_t>(k));
    // Newton steps on the residuals, each from a pass: the sum of squares
    // at the new b is the pass's less d'g. A step whose fall is rounding
    // of the sum ends them; the inverse from the sums, a few digits short
    // where the columns are near a combination, may need a second.
    for (int step = 0; step < ANOVA_RESID_STEPS; ++step) {
        std::vector<NumLongSum> grad(static_cast<size_t>(k));
        NumLongSum see, sum_w;
        double count = 0;
        for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
            if (int brk = sys_poll_step()) return brk;
            if (dat_get_num(opt.esample, i) == 0.0) continue;
            double w = 1;
            if (opt.weighted) {
                w = exp_eval_num(&g_exp_eq, i);
                if (is_missing(w)) return 0;
            }
            double e = dat_get_num(ctx->depvar, i) - ctx->y_center;
            if (cons >= 0) e -= b[cons];
            for (size_t t = 0; t < nt; ++t) {
                const ResidTerm& r = terms[t];
                AnovaCellKey key{};
                double v = 1;
                for (size_t q = 0; q < r.vars.size(); ++q) {
                    const double x = dat_get_num(r.vars[q], i);
                    if (r.cont[q]) {
                        v *= x - r.shift[q];
                        key[q] = anova_key_bits(ANOVA_CONT_KEY);
                    } else {
                        key[q] = anova_key_bits(static_cast<float>(x));
                    }
                }
                const auto hit = r.column.find(key);
                if (hit == r.column.end() || hit->second < 0 || hit->second >= k) return 0;
                col[t] = hit->second;
                val[t] = v;
                e -= b[hit->second] * v;
            }
            const double we = w * e;
            see.add(we * e);
            if (cons >= 0) grad[static_cast<size_t>(cons)].add(we);
            for (size_t t = 0; t < nt; ++t) grad[static_cast<size_t>(col[t])].add(we * val[t]);
            sum_w.add(w);
            count += 1;
        }
        // Analytic weights enter the sums rescaled to a mean of one.
        const double scale = opt.weighted && !opt.fweights && sum_w.total() > 0 ? count / sum_w.total() : 1.0;
        for (int j = 0; j < k; ++j) gr[static_cast<size_t>(j)] = grad[static_cast<size_t>(j)].total() * scale;
        NumLongSum drop;
        for (int i = 0; i < k; ++i) {
            NumLongSum s;
            for (int j = 0; j < k; ++j) s.add(g[i * ms + j] * gr[static_cast<size_t>(j)]);
            d[static_cast<size_t>(i)] = s.total();
            drop.add(d[static_cast<size_t>(i)] * gr[static_cast<size_t>(i)]);
        }
        for (int i = 0; i < k; ++i) b[i] += d[static_cast<size_t>(i)];
        NumLongSum r;
        r.add(see.total() * scale);
        r.add(-drop.total());
        *rss = std::max(0.0, r.total());
        if (!(std::fabs(drop.total()) > ANOVA_RESID_SETTLED * *rss)) break;
    }
    *done = true;
    return 0;
}
