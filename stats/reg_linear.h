// Steps shared by the least-squares and instrumental-variables fits of regress: names, dependent name and the final posting.
#pragma once
#include <vector>

#include "estimation/est_regress.h"

struct EstFit;
struct RobustRequest;

// The name and operator prefix of each parsed varlist element, taken
// before operated elements are replaced by work variables.
struct RegElement {
    char name[9] = {};
    char ts[20] = {};
};
extern std::vector<RegElement> g_reg_elements;
// Fills g_reg_elements from the parsed varlist; true when any element
// carries operators.
bool reg_capture_elements();

// depname and depts of the record: from a depname() text (split at its
// operator prefix) or from the dependent variable. 0 or the split's code.
int reg_dep_names(const char* depname_text, RegressResults* rec);
// "varname" (k names, "_cons" last with a constant) and, when operators
// are in use, "recipes", from the varlist elements first.. in order. 0 or
// 950 (results cleared).
int reg_save_names(int k, bool has_constant, int first);

// Stores EST_REGRESS_CENTRE_COEFS of a fit about the means with kx
// regressors and a constant: the slopes b, then centre_terms as
// reg_rss_refine fills it (the regressors' means less their centres, then
// the constant about the centres and its low part). 0 or 950.
int reg_store_centre_coefs(const double* b, int kx, const double* centre_terms);

// The relative rounding of the one-pass sums about short centres of a
// fit's columns (n the sum of the weights), for the rank decision. Sums of
// deviations that are exact (exact[v] for the model's variable v, from the
// accumulation: whole values under no weights or frequency weights) round
// only where they are moved to the means (MAT_DEVIATION_ROUNDING). Others
// are block sums of inexact products, each block's in four plain running
// totals: where the values repeat (0 and 1e-5, prices on a grid) those lose
// the same bits at each addition. Rescaled analytic, probability and
// importance weights make every product inexact, a dummy's too, and their
// sums round as plain running totals over the sample do. per_column
// receives the rounding of the decision's columns 0 .. count - 1, the
// model's variables first .. first + count - 1; returns that of the
// inexact ones.
double reg_sums_rounding(const EstFit& est, double n, const std::vector<unsigned char>& exact, int first, int count,
                         std::vector<double>* per_column);

// The cluster variable of the robust request, 0 without one.
int reg_cluster_var(const RobustRequest* robust);

// The end of a fit's posting: the robust variance when asked for (then
// df_r and "VCE" are the robust ones), "_b", the robust model test, the
// record and the e() results. v is the matsize-strided array holding
// "VCE". 0 or a code; the results are cleared on failure.
int reg_finish_post(const EstFit& est, RobustRequest* robust, double* v, const double* b, int k,
                    RegressResults& r, bool iv);
