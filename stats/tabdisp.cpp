// tabdisp: options, sample, axes of distinct values, cell lookup and the text of values.
#include "stats/tabdisp.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <cstring>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/value_labels.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "stats/stats_cmds.h"

namespace {

// Bounds of the width options and the widths the computed ones keep to.
constexpr int STUB_MIN = 4, STUB_MAX = 40, STUB_DEFAULT = 9;
// These bounds apply to cellwidth() and also to the data width worked out from the texts.
constexpr int CELL_MIN = 4, CELL_MAX = 20;
constexpr int SEP_MIN = 1, SEP_MAX = 10;
constexpr int RC_TOO_MANY_VARS = 103;
constexpr int RC_TOO_MANY_VALUES = 134;
constexpr int RC_NO_OBS = 2000;
// Outside the range of each width option, so an absent option cannot be confused with a value the
// user typed.
constexpr int NOT_GIVEN = INT_MIN;

bool is_date_format(const char* f) {
    // Steps over a minus sign after the percent sign, so "%d" and "%-d" are both recognised.
    const char* p = f[1] == '-' ? f + 2 : f + 1;
    return f[0] == '%' && (*p == 'd' || *p == 't');
}

int format_width(const char* f) {
    DisplayFormat d{};
    // A format that cannot be parsed counts as width 0, so tabd_value_format takes it as fitting
    // and keeps it.
    return var_parse_format(f, 0, &d) == 0 ? d.width : 0;
}

void axis_attach(TabdispAxis* axis, int v) {
    *axis = TabdispAxis{};
    axis->var = v;
    // An axis with var 0 is unused; the functions that build, measure and index axes skip it.
    if (v == 0) return;
    axis->str = var_type_is_string(var_type(v));
    // Labels stay unset for string variables, whose values are their own text.
    if (!axis->str && var_value_label(v)[0]) axis->labels = lab_find_set(var_value_label(v));
    std::snprintf(axis->fmt, sizeof axis->fmt, "%s", var_format(v));
}

// An observation's value on an axis, read once.
struct AxisValue {
    // One of the two is filled, depending on axis.str; the other keeps its initial value.
    double num = 0;
    char str[STR_MAX + 1] = {};
};

void read_value(const TabdispAxis& axis, int obs, AxisValue* v) {
    if (axis.str) dat_get_str(axis.var, obs, v->str);
    else v->num = dat_get_num(axis.var, obs);
}

// The order of the axis's i-th value against v, as tabd_value_compare.
int compare_key(const TabdispAxis& axis, int i, const AxisValue& v) {
    if (axis.str) {
        const std::string& k = axis.skeys[static_cast<size_t>(i)];
        // An empty string sorts after all others. With k empty and v "a" the result is 1 - 0 = 1;
        // two empty strings give 0.
        if (k.empty() || !v.str[0]) return static_cast<int>(k.empty()) - static_cast<int>(!v.str[0]);
        const int c = std::strcmp(k.c_str(), v.str);
        // Reduces the result of strcmp, whose size is not defined, to -1, 0 or 1.
        return (c > 0) - (c < 0);
    }
    const double k = axis.keys[static_cast<size_t>(i)];
    return (k > v.num) - (k < v.num);
}

// The first position whose value is not below v; found tells whether it
// holds v.
int search(const TabdispAxis& axis, const AxisValue& v, bool* found) {
    if (!axis.str) {
        // Without branches on the comparisons: grouping values in random
        // order would defeat the branch predictor at every step.
        const double* keys = axis.keys.data();
        // Has to return here, because the code below reads *base even when the loop does not run.
        if (axis.count == 0) {
            *found = false;
            return 0;
        }
        const double* base = keys;
        // Halves the range without leaving early. For keys 1, 3, 5, 7 and v = 5, base stays at 1
        // as 5 is not below 5, then moves to 3, and n reaches 1.
        for (int n = axis.count; n > 1;) {
            const int half = n / 2;
            base = base[half] < v.num ? base + half : base;
            n -= half;
        }
        // Base is now the last key below v, or the first key if none is. In the example that is
        // position 1 and 3 < 5 adds one, giving 2, where 5 is found. For v = 8 the result is 4,
        // one past the end, so the bound is tested before the key is read.
        const int pos = static_cast<int>(base - keys) + (*base < v.num);
        *found = pos < axis.count && keys[pos] == v.num;
        return pos;
    }
    // Strings use the ordinary search and stop at the first match, which is the sole one because
    // the values of an axis are distinct.
    int lo = 0, hi = axis.count;
    *found = false;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int c = compare_key(axis, mid, v);
        if (c == 0) {
            *found = true;
            return mid;
        }
        if (c < 0) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// Finds obs's value in the axis's sorted values; inserts it in its place
// when new, taking an entry of the shared store. 0 or 134.
int axis_add(TabdispContext* ctx, TabdispAxis* axis, int obs) {
    AxisValue v;
    read_value(*axis, obs, &v);
    bool found;
    const int lo = search(*axis, v, &found);
    if (found) return 0;
    // Only a new value needs an entry, so a full store still accepts repeated values. The message
    // is left to axis_build.
    if (ctx->store_used >= TABD_STORE_SIZE) return RC_TOO_MANY_VALUES;
    ++ctx->store_used;
    // Moves the larger values up by one. This axis must be the last one in the store, or the move
    // would overwrite the entries of the next.
    std::memmove(axis->values + lo + 1, axis->values + lo,
                 static_cast<size_t>(axis->count - lo) * sizeof(int));
    // The store keeps the observation and the key list its value, at the same position; both
    // insertions must use lo. Because the sample is walked in ascending order, it is the first
    // observation with that value.
    axis->values[lo] = obs;
    if (axis->str) axis->skeys.insert(axis->skeys.begin() + lo, std::string(v.str));
    else axis->keys.insert(axis->keys.begin() + lo, v.num);
    ++axis->count;
    return 0;
}

// The distinct values of an axis over the sample. Axes are built one after
// the other, so each takes the store entries that follow the previous one's.
int axis_build(TabdispContext* ctx, TabdispAxis* axis) {
    if (axis->var == 0) return 0;
    // Fixed at the start of the build, so the axes built before this one must already be complete.
    axis->values = ctx->store + ctx->store_used;
    axis->count = 0;
    axis->keys.clear();
    axis->skeys.clear();
    for (int obs : ctx->sample) {
        if (int brk = sys_poll_step()) return brk;
        if (int rc = axis_add(ctx, axis, obs)) return err_report(rc);
    }
    return 0;
}

// The index of obs's value among the axis's values (it is one of them).
int axis_index(const TabdispAxis& axis, int obs) {
    AxisValue v;
    read_value(axis, obs, &v);
    bool found;
    // found is not looked at. A value that is not on the axis would give its insertion point, so
    // this may be called just for sample observations and after the axis is built.
    return search(axis, v, &found);
}

// Numbers the combinations of values and notes the first sample observation
// of each, so that every cell of the table is found at once.
int index_combinations(TabdispContext* ctx, TabdispAxis* const* axes, int n) {
    uint64_t stride = 1;
    for (int k = 0; k < n; ++k) {
        // Works like the digits of a number with mixed bases. Counts 3, 4 and 2 give strides 1, 3
        // and 12, so positions 2, 1, 1 give 2 + 3 + 12 = 17, and no two combinations share a key.
        // The counts must be final before this point.
        axes[k]->stride = stride;
        stride *= static_cast<uint64_t>(axes[k]->count);
    }
    ctx->first_obs.clear();
    for (int obs : ctx->sample) {
        if (int brk = sys_poll_step()) return brk;
        uint64_t key = 0;
        for (int k = 0; k < n; ++k) key += static_cast<uint64_t>(axis_index(*axes[k], obs)) * axes[k]->stride;
        // emplace leaves an existing key alone, so the first observation of a combination supplies
        // its cell and later duplicates are ignored.
        ctx->first_obs.emplace(key, obs);
    }
    return 0;
}

int read_width(const char* name, int minimum, int low, int high, int* value, bool* given) {
    const int v = syn_opt_int(name, minimum, NOT_GIVEN);
    // An absent option leaves both *value and *given as they were, which keeps the default of the
    // context.
    if (v == NOT_GIVEN) return 0;
    *given = true;
    *value = v;
    // The value is already stored when the range is checked, so the caller must stop on a nonzero
    // code.
    return syn_check_range(name, v, low, high);
}

int read_options(TabdispContext* ctx, int* by, int* cells) {
    ctx->nby = syn_opt_varlist("by", 2, by, TABD_MAX_BY);
    ctx->ncell = syn_opt_varlist("cellvar", 1, cells, TABD_MAX_CELLVARS);
    if (int rc = read_width("stubwidth", 5, STUB_MIN, STUB_MAX, &ctx->stub_width, &ctx->stub_given)) return rc;
    if (int rc = read_width("cellwidth", 5, CELL_MIN, CELL_MAX, &ctx->cell_width, &ctx->cell_given)) return rc;
    if (int rc = read_width("csepwidth", 4, SEP_MIN, SEP_MAX, &ctx->csep, &ctx->csep_given)) return rc;
    if (int rc = read_width("scsepwidth", 5, SEP_MIN, SEP_MAX, &ctx->scsep, &ctx->scsep_given)) return rc;
    ctx->center = syn_opt_present("center", 3, 0);
    ctx->totals = syn_opt_present("totals", 1, 0);
    ctx->left = syn_opt_present("left", 1, 0);
    syn_opt_string("format", 1, ctx->format, sizeof ctx->format);
    if (ctx->format[0]) {
        DisplayFormat f{};
        if (var_parse_format(ctx->format, 1, &f) != 0) return err_report(ERR_FORMAT);
        // A wide format() widens the cells, up to 20 columns, unless the user fixed the width.
        // With cell_width at 9, a format of width 12 raises it to 12.
        if (!ctx->cell_given && f.width > ctx->cell_width) ctx->cell_width = std::min(f.width, CELL_MAX);
    }
    ctx->missing = syn_opt_present("missing", 1, 0);
    ctx->concise = syn_opt_present("concise", 3, 0);
    // Comes after all the options have been read, since it looks for what is left over.
    if (int rc = syn_opts_check()) return rc;
    // There is nothing to put into the table without a cell variable.
    if (ctx->ncell == 0) return err_required("cellvar()");
    return 0;
}

int build_sample(TabdispContext* ctx) {
    ctx->sample.clear();
    // An empty range would make the size negative, and the cast would turn that into a huge
    // reservation.
    if (g_parsed.last >= g_parsed.first) ctx->sample.reserve(static_cast<size_t>(g_parsed.last - g_parsed.first + 1));
    ExpWalk walk(g_parsed.first, g_parsed.last, false);
    for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
        if (int brk = sys_poll_step()) return brk;
        // The walk goes up through the range, so the sample is in ascending order. The first
        // observation of each value and of each combination depends on that.
        if (walk.next(i, nullptr)) ctx->sample.push_back(i);
    }
    if (ctx->sample.empty()) {
        // The note itself gives 0; tabdisp alone among the table commands
        // fails without observations.
        err_report(ERR_NO_OBS_NOTE);
        return RC_NO_OBS;
    }
    return 0;
}

// D0, D and E of the context, and the stub width when the user gave none.
int compute_widths(TabdispContext* ctx) {
    int d0 = 0;
    TabdispCellText t;
    for (int obs : ctx->sample) {
        if (int brk = sys_poll_step()) return brk;
        for (int k = 0; k < ctx->ncell; ++k) {
            tab_cell_text(ctx->cell[k], obs, &t);
            // A missing value has an empty text at this stage and adds nothing to the width.
            d0 = std::max(d0, static_cast<int>(std::strlen(t.text)));
        }
    }
    ctx->widest_cell = d0;
    const int cols = ctx->col.var ? tabd_axis_text_width(ctx->col, ctx->totals) : 0;
    // Column headings share the width of the cells below them. A longest text of 2 gives 4, one of
    // 27 gives 20.
    ctx->data_width = std::clamp(std::max(d0, cols), CELL_MIN, CELL_MAX);
    // Row values and by() values are printed in the same stub, so the widest of them counts.
    int e = tabd_axis_text_width(ctx->row, ctx->totals);
    for (int b = 0; b < ctx->nby; ++b) e = std::max(e, tabd_axis_text_width(ctx->by[b], ctx->totals));
    ctx->stub_data = std::clamp(e, STUB_MIN, STUB_MAX);
    // A width given by the user is kept even when the texts are longer; otherwise the stub has at
    // least 9 columns.
    if (!ctx->stub_given) ctx->stub_width = std::max(STUB_DEFAULT, ctx->stub_data);
    return 0;
}

}  // namespace

void tab_cell_text(const TabdispAxis& axis, int obs, TabdispCellText* out) {
    *out = TabdispCellText{};
    if (axis.str) {
        char buf[STR_MAX + 1];
        // A longer string is cut to the size of the text field.
        std::snprintf(out->text, sizeof out->text, "%s", dat_get_str(axis.var, obs, buf));
        out->is_text = true;
        out->missing = out->text[0] == 0;
        return;
    }
    const double x = dat_get_num(axis.var, obs);
    out->num = x;
    // The text stays empty on purpose: tabd_text_fill later turns it into "." or "Total",
    // depending on the totals option.
    if (x >= MISSING) {
        out->is_text = true;
        out->missing = true;
        return;
    }
    // A label takes precedence over the number; a value without one goes on to the numeric format
    // below.
    if (axis.labels && lab_value_text(axis.labels, out->text, x, sizeof out->text)) {
        out->is_text = true;
        return;
    }
    // Blanks are trimmed so that the length of the text is its real width, which compute_widths
    // relies on.
    char* s = tok_trim_blanks(out_format_num(axis.fmt, x));
    std::snprintf(out->text, sizeof out->text, "%s", s);
}

bool tabd_text_fill(TabdispCellText* t, bool totals) {
    // Numbers and texts with content are left alone, so just missing values and empty strings are
    // filled.
    if (!t->is_text || t->text[0]) return false;
    std::strcpy(t->text, totals ? "Total" : ".");
    // True tells the caller that the text now reads "Total"; writing "." gives false.
    return totals;
}

int tabd_value_compare(const TabdispAxis& axis, int a, int b) {
    if (axis.str) {
        char x[STR_MAX + 1], y[STR_MAX + 1];
        dat_get_str(axis.var, a, x);
        dat_get_str(axis.var, b, y);
        // Must agree with compare_key in placing empty strings last, so that both give the same
        // order.
        if (!x[0] || !y[0]) return (x[0] == 0) - (y[0] == 0);
        const int c = std::strcmp(x, y);
        return (c > 0) - (c < 0);
    }
    const double x = dat_get_num(axis.var, a), y = dat_get_num(axis.var, b);
    return (x > y) - (x < y);
}

void tabd_value_format(TabdispAxis* axis, const char* from, int width) {
    char base[FORMAT_TEXT_MAX + 1];   // from may be the axis's own format
    std::snprintf(base, sizeof base, "%s", from);
    std::strcpy(axis->fmt, base);
    // A format that already fits is kept as it is.
    if (format_width(base) <= width) return;
    // A date format is not narrowed by its digits but replaced by plain "%d".
    if (is_date_format(base)) {
        std::strcpy(axis->fmt, "%d");
        return;
    }
    const char* dot = std::strchr(base, '.');
    char fitted[FORMAT_TEXT_MAX + 8];
    // Keeps what follows from the dot and replaces what stands before it: "%12.2f" for width 8
    // becomes "%8.2f".
    std::snprintf(fitted, sizeof fitted, "%%%d%s", width, dot ? dot : "");
    DisplayFormat f{};
    // A candidate that is too long or does not parse gives way to a general format of 1 to 9
    // columns; for width 12 that is "%9.0g".
    if (std::strlen(fitted) <= FORMAT_TEXT_MAX && var_parse_format(fitted, 1, &f) == 0)
        std::strcpy(axis->fmt, fitted);
    else
        std::snprintf(axis->fmt, sizeof axis->fmt, "%%%d.0g", std::clamp(width, 1, 9));
}

char* tabd_var_title(int v, int width, char* buffer) {
    char label[TABD_TEXT_MAX + 1];
    var_label_get(v, label);
    // A label that does not fit is not cut; the variable name takes its place, and that is cut if
    // need be. The buffer must hold width + 1 bytes.
    const char* title = label[0] && static_cast<int>(std::strlen(label)) <= width ? label : var_name(v);
    std::snprintf(buffer, static_cast<size_t>(width) + 1, "%s", title);
    return buffer;
}

int tabd_axis_text_width(const TabdispAxis& axis, bool totals) {
    if (axis.var == 0) return 0;
    int width = 0;
    TabdispCellText t;
    for (int i = 0; i < axis.count; ++i) {
        tab_cell_text(axis, axis.values[i], &t);
        // Filled before measuring, because "Total" needs 5 columns where the missing value itself
        // has no text.
        tabd_text_fill(&t, totals);
        width = std::max(width, static_cast<int>(std::strlen(t.text)));
    }
    return width;
}

// Rebuilds the key of index_combinations from positions on the axes. The strides must therefore be
// set, and 0 means that no sample observation has this combination.
int tabd_find_obs(const TabdispContext& ctx, const int* cur, const int* by_cur) {
    uint64_t key = 0;
    const TabdispAxis* index[TABD_MAX_INDEX] = {&ctx.row, &ctx.col, &ctx.super};
    for (int k = 0; k < TABD_MAX_INDEX; ++k)
        if (index[k]->var) key += static_cast<uint64_t>(cur[k]) * index[k]->stride;
    for (int b = 0; b < ctx.nby; ++b) key += static_cast<uint64_t>(by_cur[b]) * ctx.by[b].stride;
    const auto it = ctx.first_obs.find(key);
    return it == ctx.first_obs.end() ? 0 : it->second;
}

int cmd_tabdisp(int) {
    // What the syntax accepts has to be set before syn_parse_std, which reads the command by it.
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.by = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    if (g_flags.by_state == 2) syn_opts_reset();
    if (g_parsed.nvars > TABD_MAX_INDEX) return err_report(RC_TOO_MANY_VARS);

    // Held by a unique_ptr, so each early return below releases the context.
    auto ctx = std::make_unique<TabdispContext>();
    int by[TABD_MAX_BY], cells[TABD_MAX_CELLVARS];
    if (int rc = read_options(ctx.get(), by, cells)) return rc;

    TabdispAxis* index[TABD_MAX_INDEX] = {&ctx->row, &ctx->col, &ctx->super};
    // The variables fill row, column and super column in that order; those not given are attached
    // as 0, which marks the axis unused.
    for (int k = 0; k < TABD_MAX_INDEX; ++k) axis_attach(index[k], k < g_parsed.nvars ? g_parsed.vars[k] : 0);
    for (int b = 0; b < ctx->nby; ++b) axis_attach(&ctx->by[b], by[b]);
    for (int k = 0; k < ctx->ncell; ++k) axis_attach(&ctx->cell[k], cells[k]);

    // Formats are fitted before anything is measured, because the widths are taken from the
    // formatted text. Column and row values are fitted to the cell width, by() values to the stub.
    for (int k = 0; k < TABD_MAX_INDEX; ++k)
        if (index[k]->var && !index[k]->str) tabd_value_format(index[k], index[k]->fmt, ctx->cell_width);
    for (int b = 0; b < ctx->nby; ++b)
        if (!ctx->by[b].str) tabd_value_format(&ctx->by[b], ctx->by[b].fmt, ctx->stub_width);
    for (int k = 0; k < ctx->ncell; ++k) {
        TabdispAxis& a = ctx->cell[k];
        if (a.str) continue;
        char base[FORMAT_TEXT_MAX + 1];
        // format() replaces the format of a cell variable except when that is a date format, since
        // dates shown as plain numbers could not be read.
        std::snprintf(base, sizeof base, "%s", ctx->format[0] && !is_date_format(a.fmt) ? ctx->format : a.fmt);
        tabd_value_format(&a, base, ctx->cell_width);
    }

    // The axes, the combinations and the widths all walk this sample, so it comes first.
    if (int rc = build_sample(ctx.get())) return rc;
    for (int k = 0; k < TABD_MAX_INDEX; ++k)
        if (int rc = axis_build(ctx.get(), index[k])) return rc;
    TabdispAxis* axes[TABD_MAX_INDEX + TABD_MAX_BY];
    int naxes = 0;
    // Gathers the axes in use; their order fixes the strides, but tabd_find_obs reads these from
    // the axes and does not depend on it.
    for (int k = 0; k < TABD_MAX_INDEX; ++k)
        if (index[k]->var) axes[naxes++] = index[k];
    for (int b = 0; b < ctx->nby; ++b) {
        if (int rc = axis_build(ctx.get(), &ctx->by[b])) return rc;
        axes[naxes++] = &ctx->by[b];
    }
    // Waits until the by() axes are complete too, as the strides are products of all the counts.
    if (int rc = index_combinations(ctx.get(), axes, naxes)) return rc;
    if (int rc = compute_widths(ctx.get())) return rc;
    return tabd_layout(ctx.get());
}
