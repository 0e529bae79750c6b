// Analysis of variance: the design's terms as a pass over the data reads them after the sums.
#include <cstddef>
#include <utility>
#include <vector>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "engine/parser.h"
#include "stats/anova.h"

// Lays out each design term for a row-by-row pass, as its variables, their shifts and a map from
// cell values to design column, and gives each observation's weight or its exclusion.
std::vector<AnovaPassTerm> est_anova_pass_terms(AnovaContext* ctx, const std::vector<std::vector<double>>& shift) {
    std::vector<AnovaPassTerm> terms;
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p)) {
        const AnovaTermRef t{ctx, p};
        AnovaPassTerm r;
        // The term's own number, not its place in the list, indexes shift; a variable that shift
        // does not cover gets 0.0.
        const auto number = static_cast<size_t>(t.number());
        for (int v = 0; v < t.nvars(); ++v) {
            const bool cont = ctx->kinds[t.slot(v)] == ANOVA_CONTINUOUS;
            r.vars.push_back(ctx->vars[t.slot(v)]);
            r.cont.push_back(cont ? 1 : 0);
            r.valued = r.valued || cont;
            const bool has = number < shift.size() && static_cast<size_t>(v) < shift[number].size();
            r.shift.push_back(has ? shift[number][static_cast<size_t>(v)] : 0.0);
        }
        // Places past the term's last variable keep the key's initial zeros, so a lookup must fill
        // its key the same way.
        for (int c = 0; c < t.ncells(); ++c) {
            AnovaCellKey key{};
            for (int v = 0; v < t.nvars(); ++v) key[static_cast<size_t>(v)] = anova_key_bits(t.cell_value(c, v));
            r.column.emplace(key, t.cell_column(c));
        }
        terms.push_back(std::move(r));
    }
    return terms;
}

// Returns 1 with the weight in w, 0 outside the sample with w untouched, or -1 when the weight
// expression is missing.
int est_anova_pass_weight(const AnovaOptions& opt, int i, double* w) {
    if (dat_get_num(opt.esample, i) == 0.0) return 0;
    *w = 1;
    if (opt.weighted) {
        *w = exp_eval_num(&g_exp_eq, i);
        if (is_missing(*w)) return -1;
    }
    return 1;
}
