// Operated varlist elements turned into work variables for commands that read them many times.
#include "data/ts_materialize.h"

#include "data/dataset.h"
#include "data/ts_values.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/parser.h"
#include "engine/varlist.h"

namespace {

int materialize(int element) {
    const TsOps* rec = ts_ops_of(element);
    if (!rec) return 0;
    const int base = ts_base_var(element);
    // Every element gets its own work variable, so the remembered one is
    // forgotten first.
    var_add_scratch(0, 0);
    const int v = var_add_scratch(ts_promoted_type(var_type(base), rec), 1);
    if (v < 0) return -v;
    var_set_format(v, var_format(base));
    const int first = g_parsed.first, last = g_parsed.last;
    for (int i = 1; i <= g_ds.nobs; ++i)
        dat_put_num(v, i, i >= first && i <= last ? ts_value_ops(rec, base, i) : MISSING);
    g_parsed.vars[element] = v;
    g_parsed.ops[element] = {0, v};
    return 0;
}

}  // namespace

int ts_materialize_element(int element) {
    if (g_ts_nops == 0) return 0;
    if (int rc = materialize(element)) return rc;
    return sys_poll_step();
}

int ts_materialize_varlist() {
    if (g_ts_nops == 0) return 0;
    for (int k = 0; k < g_parsed.nvars; ++k) {
        if (int rc = materialize(k)) return rc;
        if (int brk = sys_poll_step()) return brk;
    }
    return 0;
}
