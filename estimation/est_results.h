// Readers of the current estimation results: coefficient names, outcomes and the variance.
#pragma once
#include <string>

#include "estimation/est_kinds.h"
#include "matrix/mat_family.h"

// The equation index of the base (comparison) outcome, which has no row.
constexpr int EST_BASE_OUTCOME = 2048;
// Entries of the 9-byte name lists ("varname", "_bn") and of "recipes".
constexpr int EST_NAME_SIZE = 9;
constexpr int EST_RECIPE_SIZE = 20;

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

// The factor that turns the posted "VCE" into the variance: for the kinds
// whose row in the table of kinds says "VCE" is scaled (regress-type and
// anova results) it holds the unscaled inverse cross products and the factor
// is the residual mean square of the saved fit; for every other result it
// is 1. Missing when a linear result lacks its record.
// Every reader of the variance takes it from here.
double est_vce_scale();
// The variance of the current results, "VCE" times est_vce_scale(), into a
// matsize-strided work array; *k receives its order. 0, 908 when it does
// not fit, or 19 (not reported) when "VCE" or the scale is missing.
int est_variance_load(double* work, int* k);
// "VCE" as it is stored, without the scale, into a matsize-strided work
// array, for the readers that need the matrix itself: a linear fit's
// inverse cross products (its refits and hat values, which apply the
// scale on their own) and a fit's variance while it is being posted.
// *k receives its order. 0, 908 when it does not fit (nothing loaded), or
// 19 (not reported) when there is no "VCE" (nothing loaded).
int est_vce_load_stored(double* work, int* k);
// One element of the variance (0-based); missing when absent.
double est_variance_elem(int i, int j);
