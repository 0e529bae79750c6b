// The estimation sample: the e(sample) marker and the marking of the sample.
#include "estimation/est_sample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "data/changed.h"
#include "data/columns.h"
#include "data/dataset.h"
#include "data/var_index.h"
#include "data/expr.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"
#include "estimation/est_model.h"
#include "estimation/est_moments.h"

namespace {

// Adds a scratch variable of the type; its number, or minus a code.
int scratch(StorageType type) { return var_add_scratch(type, 1); }

// Missing for a number; empty for a string variable.
bool cell_missing(int v, int i) {
    if (!var_type_is_string(g_ds.type[v - 1])) return is_missing(dat_get_num(v, i));
    char text[STR_MAX + 1];
    return dat_get_str(v, i, text)[0] == '\0';
}

// Observations marked together: the block of the expression evaluator, so
// that the if-condition and the weights come a block at a time where they
// can, and the cells are read and written a column at a time.
constexpr int MARK_BLOCK = EXP_BLOCK;

// Sets numeric variable v to value in observations first .. last.
void fill_cells(int v, int first, int last, double value) {
    double cells[MARK_BLOCK];
    std::fill_n(cells, MARK_BLOCK, value);
    for (int start = first; start <= last; start += MARK_BLOCK)
        dat_write_column(dat_run(start, std::min(MARK_BLOCK, last - start + 1)), v, cells, nullptr);
}

// The marking of one block of observations: which are in the sample, and
// the cells then written to the marker, the sample code and the weight.
struct MarkBlock {
    int count = 0;
    unsigned char keep[MARK_BLOCK];
    double w[MARK_BLOCK];       // the evaluated weights
    double first[MARK_BLOCK];   // the first varlist variable, for the sample code
    double marker[MARK_BLOCK];
    double code[MARK_BLOCK];
};

// What the marking reads and writes, fixed for the command.
struct MarkPlan {
    int marker = 0, code = 0, weight = 0;
    bool weighted = false;
    int wkind = 0;
    CompiledExpr* cond = nullptr;         // the model's if-condition, null for none
    CompiledExpr* weight_code = nullptr;  // its weight expression
    int code_var = 0;             // the first varlist variable when numeric, else 0
    std::vector<int> numbers;     // numeric variables whose missing values exclude
    std::vector<int> strings;     // string variables whose empty values exclude
};

MarkPlan mark_plan(const EstModel& m, int marker, int code, int weight, int extra1, int extra2, int extra3) {
    MarkPlan p;
    p.marker = marker, p.code = code, p.weight = weight;
    p.cond = m.cond.get();
    p.weight_code = m.weight_code.get();
    p.weighted = m.weight_given;
    p.wkind = m.wkind;
    const auto exclude = [&p](int v) {
        if (v > 0) (var_type_is_string(g_ds.type[v - 1]) ? p.strings : p.numbers).push_back(v);
    };
    for (int k = 0; k < m.nvars; ++k) exclude(m.vars[k]);
    for (int x : {extra1, extra2, extra3}) exclude(x);
    const int first = m.depvar();
    if (first > 0 && !var_type_is_string(g_ds.type[first - 1])) p.code_var = first;
    return p;
}

// The if-condition and the weights of the block from obs: a block at a time
// through the walk when it can, else observation by observation in the
// order the evaluator has always seen them (the condition, then the
// weight). A non-integer frequency weight ends the block there: the number
// of observations evaluated before it, or count when none.
int mark_conditions(const MarkPlan& p, ExpWalk& walk, int obs, MarkBlock& b) {
    const int count = b.count;
    if (walk.by_blocks()) {
        walk.load(obs);
        std::copy_n(walk.keep(), count, b.keep);
        if (p.weighted) std::copy_n(walk.values(), count, b.w);
    } else {
        for (int t = 0; t < count; ++t) {
            b.keep[t] = exp_eval_true(p.cond, obs + t) ? 1 : 0;
            if (!p.weighted) continue;
            b.w[t] = exp_eval_num(p.weight_code, obs + t);
            if (p.wkind == WGT_FWEIGHT && !is_missing(b.w[t]) && b.w[t] != std::floor(b.w[t])) return t;
        }
    }
    if (p.weighted && p.wkind == WGT_FWEIGHT)
        for (int t = 0; t < count; ++t)
            if (!is_missing(b.w[t]) && b.w[t] != std::floor(b.w[t])) return t;
    return count;
}

// Drops the observations with a missing value (an empty string) in one of
// the excluding variables, and reads the sample code's variable into
// b.first. The numeric ones are checked together, a record at a time.
void mark_missing(const MarkPlan& p, const DatRun& run, MarkBlock& b) {
    if (std::find(b.keep, b.keep + run.count, 1) == b.keep + run.count) return;
    for (int v : p.strings)
        for (int t = 0; t < run.count; ++t)
            if (b.keep[t] && cell_missing(v, run.first + t)) b.keep[t] = 0;
    if (!p.numbers.empty()) dat_keep_nonmissing(run, p.numbers.data(), static_cast<int>(p.numbers.size()), b.keep);
    if (p.code_var) dat_read_column(run, p.code_var, b.first);
}

// Applies the weights' own exclusions and forms the cells to write: a
// missing weight, a zero importance weight or a weight not above 0 for the
// other kinds excludes, and an excluded observation weighs 0. Adds the
// observations kept to *in and their importance weights to *iweight_sum.
void mark_cells(const MarkPlan& p, MarkBlock& b, int* in, double* iweight_sum) {
    for (int t = 0; t < b.count; ++t) {
        bool keep = b.keep[t] != 0;
        double w = 1;
        if (p.weighted) {
            w = b.w[t];
            const bool bad = is_missing(w) || (p.wkind == WGT_IWEIGHT ? w == 0 : !(w > 0));
            if (bad) keep = false;
            if (keep && p.wkind == WGT_IWEIGHT) *iweight_sum += w;
        }
        b.w[t] = keep ? w : 0;
        b.marker[t] = keep ? 1 : 0;
        b.code[t] = !keep ? 0 : p.code_var && b.first[t] == 0 ? 1 : 2;
        *in += keep ? 1 : 0;
    }
}

// Writes the first count observations' cells of the block from obs.
void write_cells(const MarkPlan& p, int obs, int count, const MarkBlock& b) {
    if (count <= 0) return;
    const DatRun run = dat_run(obs, count);
    dat_write_column(run, p.marker, b.marker, nullptr);
    if (p.code) dat_write_column(run, p.code, b.code, nullptr);
    dat_write_column(run, p.weight, b.w, nullptr);
}

}  // namespace

void est_drop_var(int v) {
    if (v <= 0 || v > g_ds.nvar) return;
    mem_obj_free_named(g_ds.name[v - 1], OBJ_VAR_LABEL);
    const int last = g_ds.nvar;
    syn_move_var(v, last);
    dat_set_nvar(last - 1);
    if (v <= g_committed_vars) dat_set_committed(g_committed_vars - 1);
}

void est_set_var_name(int v, const char* name) {
    std::memset(g_ds.name[v - 1], 0, VAR_NAME_SIZE);
    tok_copy_bounded(g_ds.name[v - 1], name, VAR_NAME_SIZE);
    var_index_renamed(v);
    dat_mark_changed(v);
}

int est_esample_reset(EstSampleVars* sample) {
    int v = var_find_exact(EST_ESAMPLE_NAME);
    if (v <= 0) {
        g_var_internal_add = 1;
        const int rc = var_add(EST_ESAMPLE_NAME, ST_BYTE);
        g_var_internal_add = 0;
        if (rc) return rc;
        v = g_ds.nvar;
        // The marker survives the command: it joins the committed variables,
        // ahead of any scratch variable made before it.
        if (v != g_committed_vars + 1) syn_move_var(v, g_committed_vars + 1);
        dat_set_committed(g_committed_vars + 1);
        v = g_committed_vars;
    }
    fill_cells(v, 1, g_ds.nobs, 0);
    sample->marker = v;
    return 0;
}

int est_marker_select(EstSampleVars* sample, int use_e) {
    if (use_e) return 0;
    const int v = scratch(ST_BYTE);
    if (v < 0) return -v;
    sample->marker = v;
    return 0;
}

int est_mark_sample(const EstModel& m, EstSampleVars* sample, int use_e, int extra1, int extra2, int extra3,
                    bool iweights_any_sum) {
    // The varlist's variables enter sums: a string one is refused, as a
    // string weight is.
    for (int k = 0; k < m.nvars; ++k)
        if (m.vars[k] > 0 && var_type_is_string(g_ds.type[m.vars[k] - 1])) return err_report(ERR_TYPE_MISMATCH);
    if (int rc = est_marker_select(sample, use_e)) return rc;
    const int marker = sample->marker;
    const int code = scratch(ST_LONG);
    if (code < 0) return -code;
    const int weight = scratch(ST_DOUBLE);
    if (weight < 0) return -weight;
    sample->code = code;
    sample->weight = weight;
    const MarkPlan plan = mark_plan(m, marker, code, weight, extra1, extra2, extra3);
    const int first = std::max(m.first, 1), last = std::min(m.last, g_ds.nobs);
    for (int v : {marker, code, weight}) {
        if (v == 0) continue;
        fill_cells(v, 1, std::min(first - 1, g_ds.nobs), 0);
        fill_cells(v, std::max(last + 1, 1), g_ds.nobs, 0);
    }
    int in = 0;
    double iweight_sum = 0;
    ExpWalk walk(plan.cond, plan.weighted ? plan.weight_code : nullptr, first, last);
    auto b = std::make_unique<MarkBlock>();
    for (int start = first; start <= last; start += MARK_BLOCK) {
        b->count = std::min(MARK_BLOCK, last - start + 1);
        if (int brk = sys_poll_steps(b->count)) return brk;
        const int evaluated = mark_conditions(plan, walk, start, *b);
        b->count = evaluated;
        mark_missing(plan, dat_run(start, evaluated), *b);
        mark_cells(plan, *b, &in, &iweight_sum);
        write_cells(plan, start, evaluated, *b);
        if (evaluated < std::min(MARK_BLOCK, last - start + 1)) return err_report(ERR_NONINT_FWEIGHTS);
    }
    if (iweights_any_sum && in > 0) return 0;
    const bool enough = plan.weighted && plan.wkind == WGT_IWEIGHT ? iweight_sum > 0 : in > 1;
    if (enough) return 0;
    if (in == 0) err_report(ERR_NO_OBS_NOTE);
    else err_report(ERR_INSUFFICIENT_OBS);
    return 2000;
}
