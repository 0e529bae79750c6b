// The driver of the likelihood estimators: parsing, options, fit or replay, and the display at the line's level.
#include "estimation/est_driver.h"

#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "estimation/est_kinds.h"
#include "estimation/est_model.h"
#include "estimation/est_post.h"
#include "estimation/est_replay.h"
#include "estimation/est_robust.h"

namespace {

// Whether the command fits (a varlist was typed); under by, a replay is
// refused and the options are read again in every group.
int fit_or_replay(bool* fit) {
    *fit = g_parsed.varlist_given && g_parsed.nvars > 0;
    if (g_flags.by_state == 0) return 0;
    if (!*fit) return err_report(ERR_NOT_WITH_BY);
    syn_opts_reset();
    return 0;
}

}  // namespace

int est_drive(const EstDriver& d) {
    res_clear_r_result();
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = d.weight_kinds;
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.by = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    bool fit = false;
    if (int rc = fit_or_replay(&fit)) return rc;
    if (d.unconverged) d.unconverged->begin();
    MlContext ctx{};
    if (int rc = d.options(fit, ctx)) return rc;
    if (int rc = syn_opts_check()) return rc;
    syn_weight_default(d.default_weight);
    EstModel model;
    if (fit) {
        // The command's parse becomes the record the fit passes on, with
        // the weight kind the robust options fit.
        model = est_model_from_command();
        if (d.robust) est_robust_weights(*d.robust, &model);
        ctx.model = &model;
        if (int rc = d.fit(ctx)) return est_by_rc(rc);
    }
    const bool check = d.check == EstKindCheck::always || (d.check == EstKindCheck::replay && !fit);
    if (check && g_est_kind != d.kind) return err_report(ERR_NO_ESTIMATES);
    if (int (*replay)() = est_kind_hooks(d.kind).replay; !fit && replay)
        if (int rc = replay()) return rc;
    const int rc = est_display_at_level(g_parsed.level, d.display);
    return d.unconverged ? d.unconverged->rc(rc) : rc;
}
