// The tabulate command: routes to the one-way and two-way frequency tables.
#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "stats/stats_cmds.h"
#include "stats/tabulate.h"

namespace {

constexpr int RC_TOO_FEW_VARS = 102;
constexpr int RC_TOO_MANY_VARS = 103;

}  // namespace

int cmd_tabulate(int) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_IWEIGHT;
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.by = ACCEPT_OPTIONAL;
    int rc = syn_parse_std();
    if (rc) return rc;
    if (g_flags.by_state) syn_opts_reset();
    if (g_parsed.nvars < 1) return err_report(RC_TOO_FEW_VARS);
    if (g_parsed.nvars > 2) return err_report(RC_TOO_MANY_VARS);
    syn_weight_default(WGT_FWEIGHT);
    rc = g_parsed.nvars == 1 ? tab_oneway_table() : tab_twoway_table();
    return rc;
}
