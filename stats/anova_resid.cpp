// Analysis of variance: the residuals' sum of squares by passes over the sample, each refining the coefficients.
//
// The sums the fit solves cannot give the residuals' sum of squares to
// more digits than they hold: where the columns are near a combination of
// one another, or the model leaves little of y, y'y - b'X'y cancels them.
// Then the residuals are formed observation by observation, as regress
// forms them.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "data/dataset.h"
#include "data/num_sums.h"
#include "engine/interp_state.h"
#include "engine/parser.h"
#include "stats/anova.h"

namespace {

// At most this many refinement passes; a step whose fall in the sum of
// squares is below this fraction of it leaves nothing for another.
constexpr int ANOVA_RESID_STEPS = 16;
constexpr double ANOVA_RESID_SETTLED = 1e-11;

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
    const std::vector<AnovaPassTerm> terms = est_anova_pass_terms(ctx, shift);
    const int cons = ctx->has_cons ? 1 - f : -1;
    const size_t nt = terms.size();
    std::vector<int> col(nt);
    std::vector<double> val(nt);
    std::vector<double> gr(static_cast<size_t>(k)), d(static_cast<size_t>(k));
    // Newton steps on the residuals, each from a pass: the sum of squares
    // at the new b is the pass's less d'g. A step whose fall is rounding
    // of the sum ends them; the inverse from the sums, a few digits short
    // where the columns are near a combination, may need several, each
    // taking off the share of the error that the inverse resolves.
    // Each pass measures the sum of squares at the b it starts from; the
    // last step's fall is only predicted. Where the steps do not settle (an
    // inverse too short of digits to converge on), one more pass measures
    // the last b, and the b of the least measured sum stands, never an
    // unmeasured prediction.
    std::vector<double> best_b(b, b + k);
    double best = -1;
    bool settled = false;
    for (int step = 0; step <= ANOVA_RESID_STEPS; ++step) {
        std::vector<NumLongSum> grad(static_cast<size_t>(k));
        NumLongSum see, sum_w;
        double count = 0;
        for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
            if (int brk = sys_poll_step()) return brk;
            double w = 1, e = 0;
            const int in = est_anova_pass_row(ctx, opt, terms, i, &w, &e, col.data(), val.data());
            if (in == 0) continue;
            if (in < 0) return 0;
            if (cons >= 0) e -= b[cons];
            for (size_t t = 0; t < nt; ++t) {
                // The block index of the term's cell.
                const int c = col[t] - f;
                if (c < 0 || c >= k) return 0;
                col[t] = c;
                e -= b[c] * val[t];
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
        const double measured = see.total() * scale;
        if (best < 0 || measured < best) {
            best = measured;
            std::copy(b, b + k, best_b.begin());
        }
        if (step == ANOVA_RESID_STEPS) break;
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
        if (!(std::fabs(drop.total()) > ANOVA_RESID_SETTLED * *rss)) {
            settled = true;
            break;
        }
    }
    if (!settled && best >= 0) {
        std::copy(best_b.begin(), best_b.end(), b);
        *rss = best;
    }
    *done = true;
    return 0;
}
