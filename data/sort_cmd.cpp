// The sort command: sort varlist [in range].
#include "data/sort.h"
#include "engine/parser.h"

int cmd_sort(int) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_OPTIONAL;
    int rc = syn_parse_std();
    if (rc) return rc;
    rc = dat_sort_obs(g_parsed.vars, g_parsed.nvars, g_parsed.first, g_parsed.last);
    // The commands after a sort read the data in memory order, as before it.
    if (rc == 0) dat_records_in_order();
    return rc;
}
