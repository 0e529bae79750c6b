// The model record of a fit: building it from a parsed command, reading and editing its elements.
#include "estimation/est_model.h"

#include "data/dataset.h"
#include "data/ts_values.h"
#include "engine/varlist.h"

EstModel est_model_of(const ParsedCommand& cmd) {
    EstModel m;
    m.nvars = cmd.nvars;
    // The arrays are copied, so a later drop() edits the record and leaves cmd as parsed.
    m.vars.assign(cmd.vars, cmd.vars + cmd.nvars);
    m.ops.assign(cmd.ops, cmd.ops + cmd.nvars);
    m.varlist_given = cmd.varlist_given != 0;
    m.first = cmd.first;
    m.last = cmd.last;
    m.weight_given = cmd.weight_given != 0;
    m.wkind = cmd.wkind;
    m.wkind_parsed = cmd.wkind_parsed;
    if (m.weight_given) m.weight_exp = cmd.exp_text;
    m.level = cmd.level;
    return m;
}

double EstModel::value(int k, int obs) const {
    const VarElemOps& e = ops[k];
    // Operator numbers start at 1, with 0 for a plain variable: ops 3 reads g_ts_ops[2].
    if (e.ops > 0 && e.ops <= g_ts_nops) return ts_value_ops(&g_ts_ops[e.ops - 1], e.base, obs);
    return dat_get_num(e.ops ? e.base : vars[k], obs);
}

void EstModel::drop(int k) {
    // Both vectors lose the same position, keeping ops[k] paired with vars[k]; after drop(1) the
    // old element 2 sits at 1.
    vars.erase(vars.begin() + k);
    ops.erase(ops.begin() + k);
    --nvars;
}
