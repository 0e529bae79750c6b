// The model Wald test: all coefficients (or all but a given set) equal to zero.
#pragma once

// The chi-squared statistic that the k coefficients b are zero, with V the
// matsize-strided k x k work array holding the posted "VCE" (the current
// results must hold it, since it is reloaded). The test reads the tested
// coefficients' own block of the variance, scaled to a unit diagonal, and
// tests every coefficient of a positive variance (the fit's kept ones),
// whatever the block's condition; the positions of exclude (0-based, ended
// by -1) are left out. On return b is 0 at every left-out position and V holds
// the inverse used. 0, or 9801 when the sweep cannot get its work vector.
int est_model_wald_except(int* df_out, double* chi2_out, int k, const int* exclude, double* b,
                          double* v);
// The same on the variance v as given (not reloaded from the results), e.g.
// a variance in the terms a fit was taken in: the test that every
// coefficient is zero is the same in any coordinates of the coefficients.
int est_model_wald_on(int* df_out, double* chi2_out, int k, const int* exclude, double* b, double* v);
// The same, leaving out the last coefficient (the constant, which the
// built-in estimators store last) when leave_constant is set.
int est_model_wald(int* df_out, double* chi2_out, int k, bool leave_constant, double* b,
                   double* v);
