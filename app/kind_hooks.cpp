// The table of kind hooks: what prediction, the outcome checks, replay and test do that is a result kind's own, naming the hooks where they live.
#include "estimation/est_kinds.h"
#include "estimation/est_sample.h"
#include "models/kind_hooks.h"
#include "stats/anova.h"

namespace {

// One row per kind with a hook of its own: the kind, its prediction hooks,
// outcome check, replay and test; a kind without a row has none.
constexpr EstKindHooks k_hooks[] = {
    {EST_NONE, nullptr, nullptr, nullptr, nullptr},
    {EST_ANOVA, &est_anova_predict, nullptr, nullptr, est_test_anova},
    {EST_PROBIT, &est_probit_predict, est_logit_perfect_check, est_rules_show, nullptr},
    {EST_LOGIT, &est_logit_predict, est_logit_perfect_check, est_rules_show, nullptr},
    {EST_COX, &est_cox_predict, nullptr, nullptr, nullptr},
    {EST_MLOGIT, &est_mlogit_predict, nullptr, nullptr, nullptr},
    {EST_QREG, &est_qreg_predict, nullptr, nullptr, nullptr},
};

}  // namespace

const EstKindHooks& est_kind_hooks(int kind) {
    for (const EstKindHooks& row : k_hooks)
        if (row.kind == kind) return row;
    return k_hooks[0];
}
