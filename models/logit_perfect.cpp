// The outcome checks of logit and probit: an outcome that varies, and regressors that predict it perfectly.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/columns.h"
#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "estimation/est_rules.h"
#include "estimation/est_sample.h"

namespace {

// Extremes start beyond any float.
constexpr float RANGE_START = 1e30f;

// Observations read together by the perfect-prediction search.
constexpr int PERFECT_BLOCK = 512;

// The sample's observations of one block: their positions in the block and
// their outcomes (0 failure, 1 success).
struct SampleBlock {
    int n = 0;
    int pos[PERFECT_BLOCK];
    int y[PERFECT_BLOCK];
    double marker[PERFECT_BLOCK];
    double code[PERFECT_BLOCK];
    double x[PERFECT_BLOCK];
};

// Reads the marker and sample code of the run and lists its sample.
void sample_block(const DatRun& run, SampleBlock& b) {
    const int vars[2] = {g_est_sample.marker, g_est_sample.code};
    double* const out[2] = {b.marker, b.code};
    dat_read_columns(run, vars, 2, out);
    b.n = 0;
    for (int t = 0; t < run.count; ++t) {
        if (b.marker[t] != 1) continue;
        b.pos[b.n] = t;
        b.y[b.n] = b.code[t] != 1 ? 1 : 0;   // the code less 1, as 0 or 1
        ++b.n;
    }
}

// Calls body(run, block) for each block of the data; 0 or the Break code.
template <class Body>
int each_sample_block(Body body) {
    auto b = std::make_unique<SampleBlock>();
    for (int start = 1; start <= g_ds.nobs; start += PERFECT_BLOCK) {
        const DatRun run = dat_run(start, std::min(PERFECT_BLOCK, g_ds.nobs - start + 1));
        if (int brk = sys_poll_steps(run.count)) return brk;
        sample_block(run, *b);
        if (b->n > 0) body(run, *b);
    }
    return 0;
}

// Takes out of the sample every observation whose x, as a float, is not c;
// their number, or minus the Break code.
int drop_other_values(int v, float c) {
    int dropped = 0;
    double zero[PERFECT_BLOCK] = {};
    unsigned char drop[PERFECT_BLOCK];
    const int rc = each_sample_block([&](const DatRun& run, SampleBlock& b) {
        dat_read_column(run, v, b.x);
        std::fill_n(drop, run.count, 0);
        for (int i = 0; i < b.n; ++i) {
            const int t = b.pos[i];
            if (static_cast<float>(b.x[t]) == c) continue;
            drop[t] = 1;
            ++dropped;
        }
        dat_write_column(run, g_est_sample.marker, zero, drop);
        dat_write_column(run, g_est_sample.code, zero, drop);
    });
    return rc ? -rc : dropped;
}

// One pass of the perfect-prediction search: 0 when no rule applied, 1
// when one did (the search starts again), -2 after a message, or a code.
int perfect_check_run() {
    const int nreg = g_est_model.nvars - 1;
    std::vector<float> lo(static_cast<size_t>(2 * nreg), RANGE_START);
    std::vector<float> hi(static_cast<size_t>(2 * nreg), -RANGE_START);
    int count[2] = {0, 0};
    // The regressors of a block, read together at the sample's observations.
    std::vector<double> cells(static_cast<size_t>(nreg) * PERFECT_BLOCK);
    std::vector<double*> cols(static_cast<size_t>(nreg));
    for (int r = 0; r < nreg; ++r) cols[static_cast<size_t>(r)] = cells.data() + static_cast<size_t>(r) * PERFECT_BLOCK;
    const int brk = each_sample_block([&](const DatRun& run, SampleBlock& b) {
        for (int i = 0; i < b.n; ++i) ++count[b.y[i]];
        dat_read_columns(run, g_est_model.vars.data() + 1, nreg, cols.data(), b.pos, b.n);
        for (int r = 0; r < nreg; ++r) {
            const double* xr = cols[static_cast<size_t>(r)];
            float* l = &lo[static_cast<size_t>(2 * r)];
            float* h = &hi[static_cast<size_t>(2 * r)];
            // The extremes of failures (0) and successes (1) in registers,
            // each taken in observation order and without a branch.
            float l0 = l[0], h0 = h[0], l1 = l[1], h1 = h[1];
            for (int i = 0; i < b.n; ++i) {
                const float x = static_cast<float>(xr[i]);
                const bool success = b.y[i] != 0;
                l0 = !success && x < l0 ? x : l0;
                h0 = !success && x > h0 ? x : h0;
                l1 = success && x < l1 ? x : l1;
                h1 = success && x > h1 ? x : h1;
            }
            l[0] = l0, h[0] = h0, l[1] = l1, h[1] = h1;
        }
    });
    if (brk) return brk;
    if (count[0] + count[1] == 0) {
        err_report(ERR_NO_OBS_NOTE);
        return -2;
    }
    if (count[0] == 0 || count[1] == 0) {
        out_text("outcome does not vary; remember:\n");
        out_spaces(34);
        out_text("0 = negative outcome,\n");
        out_spaces(8);
        out_text("all other nonmissing values = positive outcome\n");
        return -2;
    }
    for (int r = 0; r < nreg; ++r) {
        const float lf = lo[2 * r], hf = hi[2 * r], ls = lo[2 * r + 1], hs = hi[2 * r + 1];
        if (lf == hf && hf == ls && ls == hs) continue;
        EstRule rule = est_rule_for_element(r + 1);
        float c = 0;
        if (lf == hf && (lf == ls || lf == hs)) {
            rule.type = RULE_OTHER, rule.which = 1, c = lf;
        } else if (ls == hs && (ls == lf || ls == hf)) {
            rule.type = RULE_OTHER, rule.which = 0, c = ls;
        } else if (hf == ls) {
            rule.type = RULE_ABOVE, rule.which = 1, c = hf;
        } else if (hs == lf) {
            rule.type = RULE_BELOW, rule.which = 0, c = hs;
        } else if (hf < ls || hs < lf) {
            rule.value = hf < ls ? hf : hs;
            out_text(("outcome = " + est_rule_condition(rule, hf < ls ? COND_GT : COND_LE2) +
                      " predicts data perfectly\n").c_str());
            return -2;
        } else {
            continue;
        }
        rule.value = c;
        const int dropped = drop_other_values(g_est_model.vars[r + 1], c);
        if (dropped < 0) return -dropped;
        rule.dropped = dropped;
        g_est_model.drop(r + 1);
        if (int rc = est_rule_store(rule)) return rc;
        est_rule_print(rule);
        return 1;
    }
    return 0;
}

}  // namespace

int est_logit_perfect_check() {
    for (;;) {
        if (g_est_model.nvars <= 1) return 0;
        const int rc = perfect_check_run();
        if (rc != 1) return rc;
        if (int b = sys_poll_step()) return b;
    }
}

