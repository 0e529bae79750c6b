// Readers of the current estimation results: kinds and classes, coefficient names and outcomes.
#pragma once
#include <string>

#include "estimation/mat_family.h"

// Codes of the current estimation results (g_est_kind).
enum EstKind : int {
    EST_NONE = 0, EST_REGRESS = 1, EST_ANOVA = 2, EST_PROBIT = 3, EST_LOGIT = 4, EST_COX = 5,
    EST_CLOGIT = 6, EST_FACTOR = 7, EST_TOBIT = 8, EST_CNREG = 9, EST_MLOGIT = 10,
    EST_HUBER = 12, EST_OPROBIT = 13, EST_OLOGIT = 14, EST_QREG = 15,
    EST_POSTED = 18,        // posted by `estimates post` or `matrix post`
    EST_POSTED_EQ = 19,     // the same, with equation names on the coefficients
    EST_REGRESS_ROBUST = 20,
    // Only inside an MlContext: probit and logit without the outcome checks.
    EST_PROBIT_ASIS = 21, EST_LOGIT_ASIS = 22,
    EST_XTRENORM = 23
};

// The equation index of the base (comparison) outcome, which has no row.
constexpr int EST_BASE_OUTCOME = 2048;
// Entries of the 9-byte name lists ("varname", "_bn") and of "recipes".
constexpr int EST_NAME_SIZE = 9;
constexpr int EST_RECIPE_SIZE = 20;

// Classes by which post-estimation code tells results apart: 0 cannot be
// tested, 1 linear regression, 2 analysis of variance, 3 single-equation
// likelihood models, 4 multinomial, 5 quantile regression, 6 and 7 posted
// results, 8 regression with a robust variance.
int est_kind_class_of(int kind);
int est_kind_class();
// True for kinds 18 and 19.
bool est_kind_posted(int kind);

// The names object of the columns of "_b" ("colnames" for posted results,
// else "varname") and its count; null when missing.
HeapObject* est_coef_names(int* count);
// Equation, operator prefix and name of column i; any out may be null.
// Buffers: MATNAME_EQ + 1, MATNAME_TS + 1 and MATNAME_NAME + 1 bytes.
// prefixes is the "recipes" object of built-in results (may be null).
void est_coef_name(HeapObject* names, HeapObject* prefixes, int i, char* eq, char* prefix,
                   char* name);
// Every column name of the current results; empty without names.
MatStripe est_coef_stripe();
// The names of every coefficient of "_b" taken as one row: for multinomial
// results the name list once per outcome, with the outcome's name as the
// equation; otherwise est_coef_stripe().
MatStripe est_result_stripe();

// Outcomes of multi-outcome results ("_bv" values, "_bn" names).
std::string est_outcome_name(int i);
// The equation index an outcome text selects: 0-based, EST_BASE_OUTCOME for
// the base outcome, -1 when nothing matches.
int est_outcome_index(const char* text);
// The "_bn" index of a label, bare or in double quotes; -1 for a malformed
// quoted text, -2 when nothing matches.
int est_outcome_label_index(const char* text);
// Writes "_bn" from the value labels of the dependent variable for the
// values in "_bv"; nothing when it has no value label. 0 or 950.
int est_outcome_names_build(int depvar);

// The factor that turns the posted "VCE" into the variance: for regress-type
// and anova results (classes 1 and 2) "VCE" holds the unscaled inverse cross
// products and the factor is the residual mean square of the saved fit; for
// every other result it is 1. Missing when a linear result lacks its record.
// Every reader of the variance takes it from here.
double est_vce_scale();
// The variance of the current results, "VCE" times est_vce_scale(), into a
// matsize-strided work array; *k receives its order. 0, 908 when it does
// not fit, or 19 (not reported) when "VCE" or the scale is missing.
int est_variance_load(double* work, int* k);
// One element of the variance (0-based); missing when absent.
double est_variance_elem(int i, int j);
