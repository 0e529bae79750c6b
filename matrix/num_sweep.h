// Sweep inverse of a symmetric block of a work array.
#pragma once

// Inverts the symmetric block a..b (absolute indices) of a matsize-strided
// array in place. Pivots listed in order (ended by -1) are swept first;
// last (or -1) is swept at the final step. A pivot whose diagonal falls
// below its tolerance is dropped: its row and column become 0. The
// tolerance is relative: the factor of set tol times the pivot's starting
// diagonal, or the floor of set tol times its size when that is larger.
// Returns 0, or 9801 (nothing changed) when the tolerance vector cannot be
// allocated.
int num_sweep_inv(double* a, int first, int last_index, int last);
int num_sweep_inv_order(double* a, int first, int last_index, const int* order, int last);
// As num_sweep_inv_order; size[k] (relative to first), when given, is the
// size pivot k is judged against in place of its diagonal, e.g. the sum of
// squares about zero of a variable whose cross-products are about its mean.
int num_sweep_inv_scaled(double* a, int first, int last_index, const int* order, int last, const double* size);
// Inverts the kept columns' block: every pivot of a positive diagonal is
// swept, a zero diagonal (a column set aside by num_rank_decide, its row
// and column zeroed) stays 0. Returns 0 or 9801.
int num_sweep_inv_kept(double* a, int first, int last_index);
// Inverts the block judging each pivot against rel times its own starting
// diagonal (in place of the sweep's factor), dropping it below that.
// Returns 0 or 9801.
int num_sweep_inv_rel(double* a, int first, int last_index, double rel);
// Inverts the block of columns a rank decision kept: num_sweep_inv (last as
// there), and where that drops a pivot whose starting diagonal was not 0,
// the block again with num_sweep_inv_rel at rel (a column kept at a
// distance tol from the others' span leaves tol^2 of its diagonal, which the
// sweep's own factor may drop); where that too drops one, the first result.
// Returns 0 or 9801.
int num_sweep_inv_decided(double* a, int first, int last_index, int last, double rel);
