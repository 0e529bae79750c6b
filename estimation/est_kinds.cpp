// The table of kinds of estimation results: each kind's class, whether its stored variance is scaled, and its prediction, replay and test hooks.
#include "estimation/est_kinds.h"

#include "engine/results.h"

namespace {

// One row per kind that has results; a code without a row reads as none.
constexpr EstKindInfo k_kinds[] = {
    {EST_NONE, EST_CLASS_NONE, false, nullptr, false, nullptr, nullptr, nullptr},
    {EST_REGRESS, EST_CLASS_LINEAR, true, nullptr, false, nullptr, nullptr, nullptr},
    {EST_HUBER, EST_CLASS_LINEAR, true, nullptr, false, nullptr, nullptr, nullptr},
    {EST_ANOVA, EST_CLASS_ANOVA, true, &est_anova_predict, false, nullptr, nullptr, est_test_anova},
    {EST_PROBIT, EST_CLASS_LIKELIHOOD, false, &est_probit_predict, true, est_logit_perfect_check, est_rules_show, nullptr},
    {EST_LOGIT, EST_CLASS_LIKELIHOOD, false, &est_logit_predict, true, est_logit_perfect_check, est_rules_show, nullptr},
    {EST_COX, EST_CLASS_LIKELIHOOD, false, &est_cox_predict, false, nullptr, nullptr, nullptr},
    {EST_CLOGIT, EST_CLASS_LIKELIHOOD, false, nullptr, false, nullptr, nullptr, nullptr},
    {EST_TOBIT, EST_CLASS_LIKELIHOOD, false, nullptr, false, nullptr, nullptr, nullptr},
    {EST_CNREG, EST_CLASS_LIKELIHOOD, false, nullptr, false, nullptr, nullptr, nullptr},
    {EST_OPROBIT, EST_CLASS_LIKELIHOOD, false, nullptr, false, nullptr, nullptr, nullptr},
    {EST_OLOGIT, EST_CLASS_LIKELIHOOD, false, nullptr, false, nullptr, nullptr, nullptr},
    {EST_XTRENORM, EST_CLASS_LIKELIHOOD, false, nullptr, false, nullptr, nullptr, nullptr},
    {EST_MLOGIT, EST_CLASS_MULTINOMIAL, false, &est_mlogit_predict, false, nullptr, nullptr, nullptr},
    {EST_QREG, EST_CLASS_QUANTILE, false, &est_qreg_predict, false, nullptr, nullptr, nullptr},
    {EST_POSTED, EST_CLASS_POSTED, false, nullptr, false, nullptr, nullptr, nullptr},
    {EST_POSTED_EQ, EST_CLASS_POSTED_EQ, false, nullptr, false, nullptr, nullptr, nullptr},
    // The robust variance is stored whole.
    {EST_REGRESS_ROBUST, EST_CLASS_ROBUST, false, nullptr, false, nullptr, nullptr, nullptr},
    {EST_FACTOR, EST_CLASS_NONE, false, nullptr, false, nullptr, nullptr, nullptr},
    // Logit and probit without the outcome checks, inside a fit only.
    {EST_PROBIT_ASIS, EST_CLASS_NONE, false, nullptr, true, nullptr, nullptr, nullptr},
    {EST_LOGIT_ASIS, EST_CLASS_NONE, false, nullptr, true, nullptr, nullptr, nullptr},
};

}  // namespace

const EstKindInfo& est_kind_info(int kind) {
    for (const EstKindInfo& row : k_kinds)
        if (row.kind == kind) return row;
    return k_kinds[0];
}

EstClass est_kind_class_of(int kind) { return est_kind_info(kind).cls; }

EstClass est_kind_class() { return est_kind_class_of(g_est_kind); }

bool est_kind_posted(int kind) { return kind == EST_POSTED || kind == EST_POSTED_EQ; }

bool est_class_testable(int cls) {
    return cls > EST_CLASS_NONE && cls <= EST_CLASS_ROBUST && cls != EST_CLASS_QUANTILE;
}

bool est_class_linear(int cls) {
    return cls == EST_CLASS_LINEAR || cls == EST_CLASS_ANOVA || cls == EST_CLASS_ROBUST;
}
