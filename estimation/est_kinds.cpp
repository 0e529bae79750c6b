// The table of kinds of estimation results: each kind's class, whether its stored variance is scaled, and whether its outcome is coded 0 and 1.
#include "estimation/est_kinds.h"

#include "engine/results.h"

namespace {

// One row per kind that has results; a code without a row reads as none.
constexpr EstKindInfo k_kinds[] = {
    {EST_NONE, EST_CLASS_NONE, false, false},
    {EST_REGRESS, EST_CLASS_LINEAR, true, false},
    {EST_HUBER, EST_CLASS_LINEAR, true, false},
    {EST_ANOVA, EST_CLASS_ANOVA, true, false},
    {EST_PROBIT, EST_CLASS_LIKELIHOOD, false, true},
    {EST_LOGIT, EST_CLASS_LIKELIHOOD, false, true},
    {EST_COX, EST_CLASS_LIKELIHOOD, false, false},
    {EST_CLOGIT, EST_CLASS_LIKELIHOOD, false, false},
    {EST_TOBIT, EST_CLASS_LIKELIHOOD, false, false},
    {EST_CNREG, EST_CLASS_LIKELIHOOD, false, false},
    {EST_OPROBIT, EST_CLASS_LIKELIHOOD, false, false},
    {EST_OLOGIT, EST_CLASS_LIKELIHOOD, false, false},
    {EST_XTRENORM, EST_CLASS_LIKELIHOOD, false, false},
    {EST_MLOGIT, EST_CLASS_MULTINOMIAL, false, false},
    {EST_QREG, EST_CLASS_QUANTILE, false, false},
    {EST_POSTED, EST_CLASS_POSTED, false, false},
    {EST_POSTED_EQ, EST_CLASS_POSTED_EQ, false, false},
    // The robust variance is stored whole.
    {EST_REGRESS_ROBUST, EST_CLASS_ROBUST, false, false},
    {EST_FACTOR, EST_CLASS_NONE, false, false},
    // Logit and probit without the outcome checks, inside a fit only.
    {EST_PROBIT_ASIS, EST_CLASS_NONE, false, true},
    {EST_LOGIT_ASIS, EST_CLASS_NONE, false, true},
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
