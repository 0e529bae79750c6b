// The changed-since-saved mark of the dataset, and dropping variables by number.
#include "data/changed.h"

#include <algorithm>
#include <vector>

#include "data/characteristics.h"
#include "data/dataset.h"
#include "engine/interp_state.h"
#include "engine/invariant.h"
#include "engine/memory.h"
#include "engine/messages.h"

void dat_mark_changed(int v) {
    if (v < 1 || v > g_ds.nvar) return;
    // Variables named with a leading "_" are the system's and the
    // programs' own work; they do not count as a change of the data.
    if (g_ds.name[v - 1][0] != '_') g_ds.changed = 1;
}

void dat_mark_added_changed(int n) {
    ORVEX_INVARIANT(n >= 0 && n <= g_ds.nvar);
    if (!g_ds.changed)
        for (int v = g_committed_vars + 1; v <= n; ++v) dat_mark_changed(v);
    dat_set_committed(n);
}

void dat_set_flag_cell(int v, int i, int flag) {
    if (var_type_is_string(g_ds.type[v - 1])) dat_put_str(v, i, flag ? "1" : "0");
    else dat_put_num(v, i, flag ? 1.0 : 0.0);
}

namespace {

// Drops the variables when they are exactly the last ones of the table (as
// a variable just made is): nothing of the others moves, so the table is
// cut at the first of them, without a flag observation, and the cost is
// that of the variables dropped. False, with nothing done, for any other
// list, and where the e(sample) marker would be dropped with them.
bool drop_last_variables(const int* vars, int count) {
    const int nvar = g_ds.nvar;
    std::vector<int> list;
    for (int k = 0; k < count; ++k)
        if (vars[k] >= 1 && vars[k] <= nvar) list.push_back(vars[k]);
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    if (list.empty() || list.back() != nvar || list.front() != nvar - static_cast<int>(list.size()) + 1)
        return false;
    const int first = list.front();
    const int e = var_find_exact("(e)");
    if (e && e < first && static_cast<int>(list.size()) == nvar - 1) return false;
    for (int v = first; v <= nvar; ++v) {
        dat_mark_changed(v);
        var_drop_attributes(g_ds.name[v - 1]);
    }
    // This also ends the sort key at its first dropped variable.
    dat_set_nvar(first - 1);
    dat_set_committed(g_ds.nvar);
    if (g_ds.nvar == 0) dat_clear(0);
    return true;
}

}  // namespace

int dat_drop_var_numbers(const int* vars, int count) {
    if (drop_last_variables(vars, count)) return 0;
    const int nvar = g_ds.nvar;
    std::vector<unsigned char> drop(static_cast<size_t>(nvar) + 1, 0);
    int ndrop = 0;
    for (int k = 0; k < count; ++k) {
        int v = vars[k];
        if (v >= 1 && v <= nvar && !drop[v]) {
            drop[v] = 1;
            ++ndrop;
        }
    }
    if (ndrop == 0) return 0;
    // The e(sample) marker goes when nothing else would be left.
    int e = var_find_exact("(e)");
    if (e && !drop[e] && ndrop == nvar - 1) {
        drop[e] = 1;
        ++ndrop;
    }
    // The flag observation needs one record beyond the observations.
    if (g_ds.nobs >= g_mem.capacity) {
        int rc = mem_make_room_obs(1);
        if (rc) return err_report(rc);
        if (g_ds.nobs >= g_mem.capacity) return err_report(ERR_NO_ROOM_OBS);
    }
    // The sort key ends at its first dropped variable; the rest is renumbered.
    std::vector<int> renumber(static_cast<size_t>(nvar) + 1, 0);
    for (int v = 1, k = 0; v <= nvar; ++v)
        if (!drop[v]) renumber[v] = ++k;
    for (int i = 0; i < SORT_KEY_SLOTS && g_ds.sort_key[i]; ++i) {
        int v = g_ds.sort_key[i];
        if (v < 1 || v > nvar || drop[v]) {
            g_ds.sort_key[i] = 0;
            break;
        }
        g_ds.sort_key[i] = static_cast<int16_t>(renumber[v]);
    }
    const int flag_obs = g_ds.nobs + 1;
    for (int v = 1; v <= nvar; ++v) {
        if (drop[v]) {
            dat_mark_changed(v);
            var_drop_attributes(g_ds.name[v - 1]);
        }
        dat_set_flag_cell(v, flag_obs, drop[v]);
    }
    ++g_ds.nobs;
    var_drop_flagged();
    dat_set_committed(g_ds.nvar);
    if (g_ds.nvar == 0) dat_clear(0);
    return 0;
}
