// The tabulate and oneway commands: route to the frequency tables or to the group summaries.
#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "stats/group_summary.h"
#include "stats/stats_cmds.h"
#include "stats/tabulate.h"

namespace {

constexpr int RC_TOO_FEW_VARS = 102;
constexpr int RC_TOO_MANY_VARS = 103;

int route(bool oneway, bool* r_clear_pending) {
    if (g_parsed.nvars < (oneway ? 2 : 1)) return err_report(RC_TOO_FEW_VARS);
    if (g_parsed.nvars > 2) return err_report(RC_TOO_MANY_VARS);
    if (oneway) return tab_summarize("", r_clear_pending);
    char response[VAR_NAME_SIZE];
    if (*syn_opt_text("summarize", 1, response, sizeof response, 1))
        return tab_summarize(response, r_clear_pending);
    syn_weight_default(WGT_FWEIGHT);
    return g_parsed.nvars == 1 ? tab_oneway_table(r_clear_pending) : tab_twoway_table(r_clear_pending);
}

}  // namespace

int cmd_tabulate(int mode) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_IWEIGHT;
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.by = ACCEPT_OPTIONAL;
    int rc = syn_parse_std();
    if (rc) return rc;
    if (g_flags.by_state) syn_opts_reset();
    // Every path that leaves results clears r() itself; a path that ends
    // before it (an error, no observations) leaves r() cleared as well.
    bool r_clear_pending = true;
    rc = route(mode == 1, &r_clear_pending);
    if (r_clear_pending) res_clear_r_result();
    return rc;
}
