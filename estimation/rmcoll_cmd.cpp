// _rmcoll: the variables of a list that are not collinear with the ones before them.
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/ts_materialize.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/varlist.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "estimation/est_post.h"
#include "estimation/est_results.h"
#include "estimation/est_sample.h"
#include "estimation/estimation_cmds.h"

namespace {

// The name of varlist element k as the user wrote it, operators included.
std::string display_name(int k) {
    const VarElemOps& e = g_parsed.ops[k];
    if (e.ops > 0 && e.base > 0)
        return std::string(ts_format_ops(&g_ts_ops[e.ops - 1], true)) + var_name(e.base);
    return var_name(g_parsed.vars[k]);
}

}  // namespace

int cmd__rmcoll(int) {
    res_clear_r();
    res_clear_r_result();
    mac_drop("S_1");
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_PWEIGHT | WGT_IWEIGHT;
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.tsops = 0;
    if (int rc = syn_parse_std()) return rc;
    const bool constant = syn_opt_present("constant", 4, 1) == 1;
    if (int rc = syn_opts_check()) return rc;
    syn_weight_default(WGT_FWEIGHT);
    if (!g_parsed.varlist_given || g_parsed.nvars == 0) return 0;
    if (g_parsed.nvars + 1 >= VARLIST_MAX) return err_report(ERR_TOO_MANY_VARS);

    // The names shown are those written; the work variables stand in for
    // operated elements from here on.
    std::vector<std::string> shown;
    for (int k = 0; k < g_parsed.nvars; ++k) shown.push_back(display_name(k));
    if (int rc = ts_materialize_varlist()) return rc;
    // A copy of the first variable plays the dependent variable, so that
    // every listed variable is a regressor.
    for (int k = g_parsed.nvars; k > 0; --k) {
        g_parsed.vars[k] = g_parsed.vars[k - 1];
        g_parsed.ops[k] = g_parsed.ops[k - 1];
    }
    g_parsed.ops[0] = VarElemOps{0, 0};
    ++g_parsed.nvars;
    // Shown names follow the varlist through the removals: keep the
    // variable of each so that the survivors can be found again.
    std::vector<int> vars(g_parsed.vars + 1, g_parsed.vars + g_parsed.nvars);

    EstModel model = est_model_from_command();
    MlContext ctx{};
    ctx.model = &model;
    if (int rc = est_mark_sample(model, &ctx.sample, 0, 0, 0, 0)) return rc;
    ctx.kind = EST_REGRESS;
    ctx.has_constant = constant ? 1 : 0;
    ctx.log = 1;
    int rc = est_prepare_sample(&ctx, 0);
    est_clear(false);
    if (rc > 0) return rc;
    if (rc < 0) return 0;

    std::string list;
    size_t next = 0;
    for (int k = 1; k < model.nvars; ++k) {
        while (next < vars.size() && vars[next] != model.vars[k]) ++next;
        if (next >= vars.size()) break;
        if (!list.empty()) list += ' ';
        list += shown[next++];
    }
    if (list.empty()) return 0;
    if (static_cast<int>(list.size()) > MACRO_MAX) return err_report(ERR_TOO_MANY_VARS);
    if (int rc2 = mac_put("S_1", list.c_str())) return rc2;
    return res_post_r_macro("varlist", list.c_str());
}
