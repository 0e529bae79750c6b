// Prediction after anova: the design row of each observation from the saved model's cells.
#include <memory>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/messages.h"
#include "estimation/est_anova_record.h"
#include "estimation/est_predict.h"
#include "stats/anova.h"

namespace {

int steps(EstPredict* p) {
    p->anova = std::make_unique<AnovaContext>();
    HeapObject* vn = est_anova_names();
    if (!est_anova_load(p->anova.get()) || !vn) return err_report(ERR_NO_ESTIMATES);
    for (int s = 0; s < p->anova->nvars; ++s) {
        const int v = var_lookup(est_anova_slot_name(vn, s).c_str(), VAR_LOOKUP_FIND);
        if (v < 0) return -v;
        p->slot_var.push_back(v);
    }
    return 0;
}

// The design row of observation i after anova: in each term, the design
// value (the product of its continuous variables) in the column of the
// cell that holds the observation's levels.
bool anova_row(EstPredict* p, int i) {
    AnovaContext* ctx = p->anova.get();
    std::fill(p->x.begin(), p->x.end(), 0.0);
    const int base = ctx->has_cons ? 1 : 2;
    if (ctx->has_cons) {
        const double c = p->constant ? dat_get_num(p->constant, i) : 1;
        if (is_missing(c)) return false;
        p->x[0] = c;
    }
    float level[ANOVA_TERM_MAX_VARS];
    for (int pos = est_anova_term_next(ctx, -1); pos >= 0; pos = est_anova_term_next(ctx, pos)) {
        const AnovaTermRef t{ctx, pos};
        double product = 1;
        for (int v = 0; v < t.nvars(); ++v) {
            const double x = dat_get_num(p->slot_var[static_cast<size_t>(t.slot(v))], i);
            if (is_missing(x)) return false;
            if (ctx->kinds[t.slot(v)] == ANOVA_CONTINUOUS) product *= x;
            level[v] = static_cast<float>(x);
        }
        int found = -1;
        for (int c = 0; c < t.ncells() && found < 0; ++c) {
            bool match = true;
            for (int v = 0; v < t.nvars() && match; ++v) {
                const float cv = t.cell_value(c, v);
                match = cv == level[v] || cv == 1.7014118346046923e38f;
            }
            if (match) found = c;
        }
        if (found < 0) return false;
        const int j = t.cell_column(found) - base;
        if (j >= 0 && j < p->k) p->x[static_cast<size_t>(j)] = product;
    }
    return true;
}

// The design row of observation i and, when the statistic needs it, its
// outcome.
bool row(EstPredict* p, int i, double* y) {
    if (!anova_row(p, i)) return false;
    if (p->need_dep) {
        *y = dat_get_num(p->depvar, i);
        if (is_missing(*y)) return false;
    }
    return true;
}

}  // namespace

const EstPredictHooks est_anova_predict = {steps, row, nullptr, nullptr, nullptr, nullptr};
