// Posting the common e() statistics of likelihood estimators.
#include "estimation/est_ml_stats.h"

#include <string>

#include "data/missing.h"
#include "data/variables.h"
#include "engine/results.h"
#include "estimation/est_model.h"

namespace {

const char* chi2_type(bool wald) { return wald ? "Wald" : "LR"; }

const char* weight_word(int kind) {
    switch (kind) {
    case WGT_AWEIGHT: return "aweight";
    case WGT_FWEIGHT: return "fweight";
    case WGT_PWEIGHT: return "pweight";
    case WGT_IWEIGHT: return "iweight";
    default: return nullptr;
    }
}

// The likelihood-ratio statistic of a fit against the model without its
// df_m tested parameters, whose log likelihood is ll_0. With none tested
// the two are one model, and ll and ll_0 one likelihood computed two ways:
// the statistic is 0, not their rounding difference.
double lr_chi2(double ll, double ll_0, int df_m) { return df_m == 0 ? 0 : 2 * (ll - ll_0); }

// The pseudo R2 of the same comparison, 0 for a fit against itself.
double pseudo_r2(double ll, double ll_0, int df_m) { return df_m == 0 ? 0 : 1 - ll / ll_0; }

}  // namespace

int est_post_ml_stats(bool wald, int n, double ll_0, double ll, int df_m, int df_r, double stat,
                      int offset_var) {
    const bool both_ll = !is_missing(ll) && !is_missing(ll_0);
    int rc = res_post_e_scalar("N", n);
    if (!rc && !is_missing(ll_0)) rc = res_post_e_scalar("ll_0", ll_0);
    if (!rc) rc = res_post_e_scalar("ll", ll);
    if (!rc) rc = res_post_e_scalar("df_m", df_m);
    if (rc) return rc;
    if (df_r != -1) {
        rc = res_post_e_scalar("df_r", df_r);
        // e(F) holds only an F statistic: a likelihood-ratio statistic goes
        // to e(chi2) whatever the degrees of freedom.
        if (!rc && !is_missing(stat)) rc = res_post_e_scalar("F", stat);
        else if (!rc && both_ll) rc = res_post_e_scalar("chi2", lr_chi2(ll, ll_0, df_m));
    } else if (wald) {
        rc = res_post_e_scalar("chi2", stat);
    } else if (both_ll) {
        rc = res_post_e_scalar("chi2", lr_chi2(ll, ll_0, df_m));
    }
    if (!rc) rc = res_post_e_macro("chi2type", chi2_type(wald));
    if (!rc && both_ll && ll_0 != 0) rc = res_post_e_scalar("r2_p", pseudo_r2(ll, ll_0, df_m));
    if (!rc && offset_var > 0) rc = res_post_e_macro("offset", var_name(offset_var));
    return rc;
}

int est_post_chi2(bool wald, int df, double chi2) {
    int rc = res_replace_e_scalar("df_m", df);
    if (!rc) rc = res_replace_e_scalar("chi2", chi2);
    if (!rc) rc = res_replace_e_macro("chi2type", chi2_type(wald));
    return rc;
}

int est_post_weight(const EstModel& m) {
    if (!m.weight_given) return 0;
    const char* word = weight_word(m.wkind_parsed ? m.wkind_parsed : m.wkind);
    if (!word) return 0;
    if (int rc = res_post_e_macro("wtype", word)) return rc;
    const std::string wexp = std::string("= ") + m.weight_exp;
    return res_post_e_macro("wexp", wexp.c_str());
}
