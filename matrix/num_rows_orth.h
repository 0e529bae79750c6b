// Linear restrictions rewritten on mutually orthogonal rows.
#pragma once

// Rows H (count rows of len entries, row stride ld) become Q = M^-1 H with
// Q's rows orthogonal and M unit lower triangular, and rhs (count entries,
// or null) becomes M^-1 rhs alike, so that H b = rhs holds exactly when
// Q b = M^-1 rhs does. Two rounds of projections keep each row orthogonal to
// those before it to rounding. A restriction on rows near one another keeps
// Q V Q' as well conditioned as V, where H V H' would lose the directions
// that the rows nearly share. A row of zero length is left as it is.
void num_rows_orthogonal(double* rows, int count, int len, int ld, double* rhs);
