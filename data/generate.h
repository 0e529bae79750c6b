// generate, replace and compress, the notes they print, and the recasting of
// a variable to another storage type that they share.
#pragma once

#include "data/dataset.h"

// Binary exponents from which a value no longer fits byte, int and long.
// The largest values below them, 127, 32767 and 2147483647, are the types'
// missing codes, so they do not fit either.
constexpr int EXP_OVER_BYTE = 7;
constexpr int EXP_OVER_INT = 15;
constexpr int EXP_OVER_LONG = 31;


// "(%d missing value[s] generated)" in the input style, with a line end when
// newline is set; nothing for a count of 0. Returns the break flag.
int out_missing_generated(int count, int newline);
// "s" unless the count is 1, then always a blank: "(1 value changed" and
// "(2 values changed". Returns the break flag.
int out_plural_s(int count);
// "<name> was <old type> now <new type>" and a line end. Returns the break flag.
int out_type_change_note(const char* name, StorageType old_type, StorageType new_type);

// Stores the missing value (numbers) or the empty text (strings) in cell (v, i).
void dat_set_missing(int v, int i);

// Recasting variable v to another storage type, in three steps:
//   var_recast_add(v, name, type)  appends the replacement, a variable of the
//                                  same name and the new type (v's label is
//                                  kept), and makes sure one record beyond the
//                                  observations is free; 0 or a return code
//                                  after its message
//   the caller copies every value of v into the new last variable
//   var_recast_finish(v)           the replacement takes over v's value
//                                  label, format and sort-key entries, and v
//                                  is removed; the replacement is then last
// after which the caller moves the replacement to v's position with
// syn_move_var(g_ds.nvar, v).
int var_recast_add(int v, const char* name, StorageType type);
void var_recast_finish(int v);

// Promotes the integer variable v when x does not fit its current type *type
// (byte to int to long to double; float, or double for a long, when x is not
// an integer). On a promotion *type holds the new type and the replacement is
// the last variable, still to be moved back to v's position. 0 or a return
// code after its message (*type unchanged).
int var_promote_num(double x, int v, StorageType* type);
// Widens the string variable v to strn (str80 at most, for a longer n); the
// replacement is then the last variable. 0, -1 when the width was capped at
// 80, or a return code after its message.
int var_promote_str(int v, int n);
