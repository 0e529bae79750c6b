// The outcome checks of logit and probit: an outcome that varies, and regressors that predict it perfectly.
#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "data/columns.h"
#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "estimation/est_moments.h"
#include "estimation/est_rules.h"
#include "estimation/est_sample.h"
#include "models/kind_hooks.h"

namespace {

// Extremes start beyond any value a variable holds.
constexpr double RANGE_START = std::numeric_limits<double>::infinity();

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

// Lists the sample's observations among count read from a run: their
// positions and outcomes (the code less 1, as 0 or 1); their number.
int list_sample(const double* marker, const double* code, int count, int* pos, int* y) {
    int n = 0;
    for (int t = 0; t < count; ++t) {
        if (marker[t] != 1) continue;
        pos[n] = t;
        y[n] = code[t] != 1 ? 1 : 0;
        ++n;
    }
    return n;
}

// Reads the marker and sample code of the run and lists its sample.
void sample_block(const EstSampleVars& sample, const DatRun& run, SampleBlock& b) {
    const int vars[2] = {sample.marker, sample.code};
    double* const out[2] = {b.marker, b.code};
    dat_read_columns(run, vars, 2, out);
    b.n = list_sample(b.marker, b.code, run.count, b.pos, b.y);
}

// Calls body(run, block) for each block of the data; 0 or the Break code.
template <class Body>
int each_sample_block(const EstSampleVars& sample, Body body) {
    auto b = std::make_unique<SampleBlock>();
    for (int start = 1; start <= g_ds.nobs; start += PERFECT_BLOCK) {
        const DatRun run = dat_run(start, std::min(PERFECT_BLOCK, g_ds.nobs - start + 1));
        if (int brk = sys_poll_steps(run.count)) return brk;
        sample_block(sample, run, *b);
        if (b->n > 0) body(run, *b);
    }
    return 0;
}

// Takes out of the sample every observation whose x is not c; their
// number, or minus the Break code.
int drop_other_values(const EstSampleVars& sample, int v, double c) {
    int dropped = 0;
    double zero[PERFECT_BLOCK] = {};
    unsigned char drop[PERFECT_BLOCK];
    const int rc = each_sample_block(sample, [&](const DatRun& run, SampleBlock& b) {
        dat_read_column(run, v, b.x);
        std::fill_n(drop, run.count, 0);
        for (int i = 0; i < b.n; ++i) {
            const int t = b.pos[i];
            if (b.x[t] == c) continue;
            drop[t] = 1;
            ++dropped;
        }
        dat_write_column(run, sample.marker, zero, drop);
        dat_write_column(run, sample.code, zero, drop);
    });
    return rc ? -rc : dropped;
}

// The preparation's sums (est_moments.h) are formed in the search's pass
// when the weights need no scaling before they are added: without weights
// and with frequency or importance weights.
bool sums_in_pass(const EstModel& model) {
    const int kind = model.weight_kind();
    return kind != WGT_AWEIGHT && kind != WGT_PWEIGHT;
}

// One pass of the perfect-prediction search: 0 when no rule applied, 1
// when one did (the search starts again), -2 after a message, or a code.
// A pass that applies no rule leaves the preparation's sums of its sample
// for the collinearity check, which then need not read the data again.
int perfect_check_run(EstModel* model, const EstSampleVars& sample, bool has_constant) {
    const int nreg = model->nvars - 1;
    const int k = model->nvars;
    // The regressors' extremes by outcome, as the data hold them: values
    // that a float would merge are different observations, and a value
    // that predicts nothing as a double is no rule.
    std::vector<double> lo(static_cast<size_t>(2 * nreg), RANGE_START);
    std::vector<double> hi(static_cast<size_t>(2 * nreg), -RANGE_START);
    int count[2] = {0, 0};
    // A block's cells, PERFECT_BLOCK apart: the sample code (then the
    // outcome, the code less 1, as the sums take it), the regressors, the
    // marker and the weight.
    constexpr size_t B = PERFECT_BLOCK;
    const bool weighted = model->weight_given;
    std::vector<double> cells(static_cast<size_t>(k + 2) * B);
    const auto col = [&](int j) { return cells.data() + static_cast<size_t>(j) * B; };
    std::vector<int> vars;
    std::vector<double*> outs;
    const auto want = [&](int v, double* to) {
        vars.push_back(v);
        outs.push_back(to);
    };
    want(sample.marker, col(k));
    want(sample.code, col(0));
    if (weighted) want(sample.weight, col(k + 1));
    for (int r = 0; r < nreg; ++r) want(model->vars[static_cast<size_t>(r) + 1], col(r + 1));
    const int nvars = static_cast<int>(vars.size());
    const int head = weighted ? 3 : 2;   // marker, code and weight come first
    std::vector<double> ones(B, 1.0);
    std::vector<int> pos(B), y(B);
    std::unique_ptr<MatPlainRows> sums;
    // Without the memory for the sums the collinearity check forms them
    // itself.
    if (sums_in_pass(*model)) {
        try {
            sums = std::make_unique<MatPlainRows>(k, PERFECT_BLOCK);
            sums->unit_weights = !weighted;
        } catch (const std::bad_alloc&) {
            sums.reset();
        }
    }
    bool summing = sums != nullptr;
    const int first = std::max(model->first, 1), last = std::min(model->last, g_ds.nobs);
    for (int start = 1; start <= g_ds.nobs; start += PERFECT_BLOCK) {
        const DatRun run = dat_run(start, std::min(PERFECT_BLOCK, g_ds.nobs - start + 1));
        if (int brk = sys_poll_steps(run.count)) return brk;
        const int end = start + run.count - 1;
        // Outside the in-range the sample is normally empty: the marker and
        // code first, the rest only when the marker holds an observation.
        const bool in_range = end >= first && start <= last;
        dat_read_columns(run, vars.data(), in_range ? nvars : head, outs.data());
        const double* marker = col(k);
        const double* code = col(0);
        const int n = list_sample(marker, code, run.count, pos.data(), y.data());
        // The sums hold only when this sample is the one the preparation
        // sums over: the observations of the in-range with a sample code.
        for (int t = 0; t < run.count && summing; ++t) {
            const int obs = start + t;
            const bool counted = obs >= first && obs <= last && code[t] != 0;
            if (counted != (marker[t] == 1)) summing = false;
        }
        if (n == 0) continue;
        if (!in_range)
            dat_read_columns(run, vars.data() + head, nvars - head, outs.data() + head);
        for (int i = 0; i < n; ++i) ++count[y[static_cast<size_t>(i)]];
        // The sample's observations packed to the front.
        if (n < run.count)
            for (int j = 0; j < k + 2; ++j) {
                double* c = col(j);
                for (int i = 0; i < n; ++i) c[i] = c[pos[static_cast<size_t>(i)]];
            }
        for (int r = 0; r < nreg; ++r) {
            const double* xr = col(r + 1);
            double* l = &lo[static_cast<size_t>(2 * r)];
            double* h = &hi[static_cast<size_t>(2 * r)];
            // The extremes of failures (0) and successes (1) in registers,
            // each taken in observation order and without a branch.
            double l0 = l[0], h0 = h[0], l1 = l[1], h1 = h[1];
            for (int i = 0; i < n; ++i) {
                const double x = xr[i];
                const bool success = y[static_cast<size_t>(i)] != 0;
                l0 = !success && x < l0 ? x : l0;
                h0 = !success && x > h0 ? x : h0;
                l1 = success && x < l1 ? x : l1;
                h1 = success && x > h1 ? x : h1;
            }
            l[0] = l0, h[0] = h0, l[1] = l1, h[1] = h1;
        }
        if (summing) {
            double* outcome = col(0);
            for (int i = 0; i < n; ++i) outcome[i] -= 1;
            sums->add_block(outcome, static_cast<long>(B), weighted ? col(k + 1) : ones.data(), n);
        }
    }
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
        const double lf = lo[2 * r], hf = hi[2 * r], ls = lo[2 * r + 1], hs = hi[2 * r + 1];
        if (lf == hf && hf == ls && ls == hs) continue;
        EstRule rule = est_rule_for_element(*model, r + 1);
        double c = 0;
        if (lf == hf && (lf == ls || lf == hs)) {
            rule.type = RULE_OTHER, rule.which = 1, c = lf;
        } else if (ls == hs && (ls == lf || ls == hf)) {
            rule.type = RULE_OTHER, rule.which = 0, c = ls;
        } else if (hf == ls) {
            rule.type = RULE_ABOVE, rule.which = 1, c = hf;
        } else if (hs == lf) {
            rule.type = RULE_BELOW, rule.which = 0, c = hs;
        } else if (hf < ls || hs < lf) {
            // Without a constant only a split at 0 sets the outcomes apart.
            if (!has_constant && (hf < ls ? !(hf <= 0 && 0 <= ls) : !(hs <= 0 && 0 <= lf))) continue;
            rule.value = hf < ls ? hf : hs;
            out_text(("outcome = " + est_rule_condition(rule, hf < ls ? COND_GT : COND_LE2) +
                      " predicts data perfectly\n").c_str());
            return -2;
        } else {
            continue;
        }
        // Without a constant a rule about a value other than 0 predicts
        // nothing: the index cannot take up c.
        if (!has_constant && c != 0) continue;
        rule.value = c;
        const int dropped = drop_other_values(sample, model->vars[r + 1], c);
        if (dropped < 0) return -dropped;
        rule.dropped = dropped;
        model->drop(r + 1);
        if (int rc = est_rule_store(rule)) return rc;
        est_rule_print(rule);
        return 1;
    }
    if (summing) mat_prepared_put(*sums);
    return 0;
}

}  // namespace

int est_logit_perfect_check(EstModel* model, const EstSampleVars& sample, bool has_constant) {
    for (;;) {
        if (model->nvars <= 1) return 0;
        const int rc = perfect_check_run(model, sample, has_constant);
        if (rc != 1) return rc;
        if (int b = sys_poll_step()) return b;
    }
}

