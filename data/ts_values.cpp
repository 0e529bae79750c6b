// Time-series operated values: lags, leads and differences read through the declared time structure.
#include "data/ts_values.h"

#include <cmath>
#include <cstring>
#include <string>

#include "data/dataset.h"
#include "data/expr.h"
#include "engine/parser.h"

namespace {

// The panel of observation a compared with that of b: -1, 0 or 1 in the
// order the sort gives (strings byte by byte up to the first NUL).
int compare_panel(int pv, int a, int b) {
    if (pv == 0 || a == b) return 0;
    const StorageType t = g_ds.type[pv - 1];
    if (var_type_is_string(t)) {
        const unsigned char* pa = dat_cell_addr(pv, a);
        const unsigned char* pb = dat_cell_addr(pv, b);
        const int n = var_type_str_len(t);
        for (int k = 0; k < n; ++k) {
            if (pa[k] != pb[k]) return pa[k] < pb[k] ? -1 : 1;
            if (pa[k] == 0) break;
        }
        return 0;
    }
    const double x = dat_get_num(pv, a), y = dat_get_num(pv, b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Observation p's (panel, time) against the target (panel of o, time t).
int compare_key(int p, int o, double t) {
    if (int c = compare_panel(g_ts_panelvar, p, o)) return c;
    const double tp = dat_get_num(g_ts_timevar, p);
    return tp < t ? -1 : tp > t ? 1 : 0;
}

bool time_structure_valid() {
    return g_ts_timevar >= 1 && g_ts_timevar <= g_ds.nvar && g_ts_panelvar >= 0 &&
           g_ts_panelvar <= g_ds.nvar;
}

// The operated values at one observation, with the search bounds of the
// current group.
struct Evaluator {
    const TsOps* rec;
    int var;
    int first, last;

    // The d-th simple difference at p: the values at p and the d periods
    // before it are gathered, then differenced in place d times, which
    // gives the same numbers as differencing recursively at d + 1 reads.
    // No prefix carries more than TS_MAX_DIFF_TOTAL differences in all.
    double differenced(int p) const {
        const int d = rec->diffs;
        if (d == 0) return dat_get_num(var, p);
        double x[TS_MAX_DIFF_TOTAL + 1];
        for (int j = 0; j <= d; ++j) {
            if (j > 0 && (p = ts_find(p, 1, first, last)) == 0) return MISSING;
            x[j] = dat_get_num(var, p);
            if (is_missing(x[j])) return MISSING;
        }
        for (int n = 1; n <= d; ++n)
            for (int j = 0; j <= d - n; ++j) x[j] -= x[j + 1];
        return x[0];
    }

    // Seasonal level j at p: the value at level j + 1 less that of the
    // period s(j) earlier; below the last level, the simple differences.
    double seasonal(int p, int j) const {
        if (j == rec->nseas) return differenced(p);
        const double a = seasonal(p, j + 1);
        if (is_missing(a)) return MISSING;
        const int q = ts_find(p, rec->seas[j], first, last);
        if (q == 0) return MISSING;
        const double b = seasonal(q, j + 1);
        if (is_missing(b)) return MISSING;
        return a - b;
    }
};

// The observations the search may visit for obs: its by-group, or all.
void search_bounds(int obs, int* first, int* last) { exp_group_range(obs, first, last); }

}  // namespace

int ts_find(int obs, int64_t k, int first, int last) {
    if (k == 0) return obs;
    const double t0 = dat_get_num(g_ts_timevar, obs);
    if (is_missing(t0)) return 0;
    const double target = t0 - static_cast<double>(k);
    // Sorted by panel and time: the target lies before obs for a lag and
    // after it for a lead.
    int64_t lo = k > 0 ? first : obs + int64_t{1};
    int64_t hi = k > 0 ? obs - int64_t{1} : last;
    if (lo > hi) return 0;
    // With one observation a period the probe o - k is the answer itself.
    int64_t probe = obs - k;
    if (probe < lo) probe = lo;
    if (probe > hi) probe = hi;
    int c = compare_key(static_cast<int>(probe), obs, target);
    if (c == 0) return static_cast<int>(probe);
    if (c < 0) lo = probe + 1;
    else hi = probe - 1;
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        c = compare_key(static_cast<int>(mid), obs, target);
        if (c == 0) return static_cast<int>(mid);
        if (c < 0) lo = mid + 1;
        else hi = mid - 1;
    }
    return 0;
}

double ts_value_ops(const TsOps* rec, int var, int obs) {
    if (obs < 1 || obs > g_ds.nobs || !time_structure_valid()) return MISSING;
    Evaluator e{rec, var, 1, g_ds.nobs};
    search_bounds(obs, &e.first, &e.last);
    int p = obs;
    if (rec->lag != 0 && (p = ts_find(obs, rec->lag, e.first, e.last)) == 0) return MISSING;
    if (rec->diffs == 0 && rec->nseas == 0) return dat_get_num(var, p);
    const double v = e.seasonal(p, 0);
    return std::isfinite(v) && !is_missing(v) ? v : MISSING;
}

double ts_value_text(const char* ops, int var, int obs) {
    // The texts of one command are few; a small ring of parsed records
    // spares the parse at every observation.
    constexpr int SLOTS = 8;
    static char texts[SLOTS][TS_NORM_MAX + 1];
    static TsOps recs[SLOTS];
    static int used = 0, next = 0;
    for (int k = 0; k < used; ++k)
        if (std::strcmp(texts[k], ops) == 0) return ts_value_ops(&recs[k], var, obs);
    TsOps rec{};
    if (std::strlen(ops) > static_cast<size_t>(TS_NORM_MAX) || ts_parse_normalized(&rec, ops) != 0)
        return MISSING;
    std::strcpy(texts[next], ops);
    recs[next] = rec;
    next = (next + 1) % SLOTS;
    if (used < SLOTS) ++used;
    return ts_value_ops(&rec, var, obs);
}

double ts_value_at(int element, int obs) {
    if (const TsOps* rec = ts_ops_of(element)) return ts_value_ops(rec, ts_base_var(element), obs);
    return dat_get_num(ts_base_var(element), obs);
}

StorageType ts_promoted_type(StorageType t, const TsOps* rec) {
    if (!rec || (rec->diffs == 0 && rec->nseas == 0)) return t;
    if (t == ST_BYTE || t == ST_INT) return ST_FLOAT;
    if (t == ST_LONG) return ST_DOUBLE;
    return t;
}

const char* ts_op_var_name(const TsOps* rec, int var) {
    static std::string name;
    name = rec ? ts_format_ops(rec, true) : "";
    if (var >= 1 && var <= g_ds.nvar) name += var_name(var);
    return name.c_str();
}
