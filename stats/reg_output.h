// Output of linear-model results: the analysis-of-variance header, the robust header and the coefficient table.
#pragma once
#include <string>

#include "estimation/est_regress.h"

// The label of coefficient i of anova results in up to three lines (unused
// lines left empty); anova hands its coefficient labeler to reg_display.
using RegAnovaLabel = void (*)(int i, std::string lines[3]);

// Prints the current regress or anova results (estimation kinds 1, 2 and
// 20): header unless header is false, then the coefficient table. With
// row_filter (k flags, may be null) only the flagged coefficients are
// shown; beta shows standardized coefficients; a non-empty eform_text shows
// exp(b) under that title. anova_label labels the rows of anova results
// (null: the coefficient names). 0, the Break code, 301, 908 or 9801.
int reg_display(const unsigned char* row_filter, bool beta, bool header, const char* eform_text,
                RegAnovaLabel anova_label);

// The pieces, for callers that print their own layout around them.
int reg_header_anova(const RegressResults& r, bool is_anova, bool not_iv);
int reg_header_robust(const RegressResults& r, bool not_iv);
int reg_table_head(const char* eform_text, const char* depname, const char* depts, bool is_anova,
                   bool beta);
// The numbers of one row: b and its variance element (unscaled for kinds
// 1 and 2), the critical value of the interval (unused with beta) and the
// standardized coefficient shown with beta.
int reg_row_numbers(const char* eform_text, const RegressResults& r, double b, double v,
                    double crit, double beta_value, bool beta);
