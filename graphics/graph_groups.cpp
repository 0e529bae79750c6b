// By-groups of a graph: the observation runs of a by() variable.
#include "graphics/graph_groups.h"

#include <cstring>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "engine/messages.h"
#include "engine/parser.h"

namespace {

// Compares the by-values of two observations, strings byte by byte within
// the cell's width (cells are padded with NULs), numbers numerically.
struct ByValue {
    int var;
    bool text;
    int width;

    bool usable(int obs) const {
        return text ? dat_cell_addr(var, obs)[0] != 0 : !is_missing(dat_get_num(var, obs));
    }
    int compare(int a, int b) const {
        if (text)
            return std::strncmp(reinterpret_cast<const char*>(dat_cell_addr(var, a)),
                                reinterpret_cast<const char*>(dat_cell_addr(var, b)),
                                static_cast<size_t>(width));
        const double x = dat_get_num(var, a), y = dat_get_num(var, b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
};

}  // namespace

int gph_by_groups(int var, int first, int last, int* starts, int* ends, int max) {
    if (var == 0) {
        if (max < 1) return -err_report(ERR_TOO_MANY_VALUES);
        starts[0] = first;
        ends[0] = last;
        return 1;
    }
    const StorageType t = g_ds.type[var - 1];
    const ByValue by{var, var_type_is_string(t), var_type_is_string(t) ? var_type_str_len(t) : 0};
    int f = first;
    while (f <= last && !(exp_eval_if(f) && by.usable(f))) ++f;
    if (f > last) return 0;
    if (max < 1) return -err_report(ERR_TOO_MANY_VALUES);
    starts[0] = f;
    int current = f, count = 1;
    for (int o = f + 1; o <= last; ++o) {
        if (!exp_eval_if(o)) continue;
        if (!by.text && !by.usable(o)) {
            // Missing values sort last: any usable value after one means the
            // data are not sorted; otherwise the rest falls out of the graph.
            // (An empty string sorts first, so it compares as unsorted below.)
            for (int p = o + 1; p <= last; ++p)
                if (by.usable(p)) return -err_report(ERR_NOT_SORTED);
            g_parsed.last = o - 1;
            ends[count - 1] = o - 1;
            return count;
        }
        const int c = by.compare(o, current);
        if (c < 0) return -err_report(ERR_NOT_SORTED);
        if (c == 0) continue;
        ends[count - 1] = o - 1;
        if (++count > max) return -err_report(ERR_TOO_MANY_VALUES);
        starts[count - 1] = o;
        current = o;
    }
    ends[count - 1] = last;
    return count;
}

int gph_groups_with_total(int var, int max, int* totals, GraphGroups* g) {
    g->starts.assign(static_cast<size_t>(max) + 1, 0);
    g->ends.assign(static_cast<size_t>(max) + 1, 0);
    g->n = gph_by_groups(var, g_parsed.first, g_parsed.last, g->starts.data(), g->ends.data(), max);
    if (g->n <= 0) return g->n;
    if (g->n == 1) *totals = 0;
    if (*totals) {
        if (g->n == max) return -err_report(ERR_TOO_MANY_VALUES);
        g->starts[g->n] = g_parsed.first;
        g->ends[g->n] = g_parsed.last;
        ++g->n;
    }
    return g->n;
}
