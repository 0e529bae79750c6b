// Posting the common e() statistics of likelihood estimators.
#pragma once

// Posts e(N), e(ll_0) (unless missing), e(ll), e(df_m); with df_r other
// than -1 also e(df_r) and, when stat is given, e(F); otherwise e(chi2):
// stat for a Wald test, 2(ll - ll_0) for a likelihood-ratio test (0 when
// df_m is 0: the fit is then the model it is tested against). Then
// e(chi2type), e(r2_p) (1 - ll/ll_0, 0 when df_m is 0) and e(offset).
// 0 or 950.
int est_post_ml_stats(bool wald, int n, double ll_0, double ll, int df_m, int df_r, double stat,
                      int offset_var);
// Replaces e(df_m), e(chi2) and e(chi2type).
int est_post_chi2(bool wald, int df, double chi2);
struct EstModel;
// e(wtype) and e(wexp) of the model's weights, when it has any.
int est_post_weight(const EstModel& model);
