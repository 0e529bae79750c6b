// Sweep inverse of a symmetric block of a work array.
#pragma once

// Inverts the symmetric block a..b (absolute indices) of a matsize-strided
// array in place. Pivots listed in order (ended by -1) are swept first;
// last (or -1) is swept at the final step. A pivot whose diagonal falls
// below its tolerance is dropped: its row and column become 0. Returns 0,
// or 9801 (nothing changed) when the tolerance vector cannot be allocated.
int num_sweep_inv(double* a, int first, int last_index, int last);
int num_sweep_inv_order(double* a, int first, int last_index, const int* order, int last);
