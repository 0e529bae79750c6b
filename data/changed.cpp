// The changed-since-saved mark of the dataset, and dropping variables by number.
#include "data/changed.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "data/characteristics.h"
#include "data/dataset.h"
#include "engine/interp_state.h"
#include "engine/invariant.h"
#include "engine/memory.h"
#include "engine/messages.h"

void dat_mark_name_changed(const char* name) {
    // Variables named with a leading "_" are the system's and the
    // programs' own work; they do not count as a change of the data.
    if (name[0] != '_') g_ds.changed = 1;
}

void dat_mark_changed(int v) {
    if (v >= 1 && v <= g_ds.nvar) dat_mark_name_changed(g_ds.name[v - 1]);
}

void dat_mark_added_changed(int n) {
    ORVEX_INVARIANT(n >= 0 && n <= g_ds.nvar);
    if (!g_ds.changed)
        for (int v = g_committed_vars + 1; v <= n; ++v) dat_mark_changed(v);
    dat_set_committed(n);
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
    // The dropped variables' names, for their labels and characteristics
    // once they are gone.
    std::vector<std::array<char, VAR_NAME_SIZE>> names;
    std::vector<VarPlace> kept;
    for (int v = 1; v <= nvar; ++v) {
        if (!drop[v]) {
            kept.push_back({v, g_ds.type[v - 1]});
            continue;
        }
        names.emplace_back();
        std::memcpy(names.back().data(), g_ds.name[v - 1], VAR_NAME_SIZE);
    }
    if (int rc = dat_relayout(kept.data(), static_cast<int>(kept.size()))) return err_report(rc);
    for (const auto& name : names) {
        dat_mark_name_changed(name.data());
        var_drop_attributes(name.data());
    }
    dat_set_committed(g_ds.nvar);
    if (g_ds.nvar == 0) dat_clear(0);
    return 0;
}
