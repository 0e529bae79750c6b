// The changed-since-saved mark of the dataset, and dropping variables by number.
#pragma once

// Sets the dataset's changed flag unless variable v's name begins with "_".
void dat_mark_changed(int v);
// The same for a variable of that name, for one that is gone already.
void dat_mark_name_changed(const char* name);
// Unless the changed flag is set already, marks each variable numbered
// above the committed count up to n; then n becomes the committed count.
void dat_mark_added_changed(int n);
// Drops the listed variables (numbers from 1, any order, repeats allowed)
// together, with their labels and characteristics, keeping the sort key
// valid; the committed count becomes the new number of variables. 0, or a
// return code after its message.
int dat_drop_var_numbers(const int* vars, int count);
