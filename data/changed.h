// The changed-since-saved mark of the dataset, and dropping variables by number through a flag observation.
#pragma once

// Sets the dataset's changed flag unless variable v's name begins with "_".
void dat_mark_changed(int v);
// Unless the changed flag is set already, marks each variable numbered
// above the committed count up to n; then n becomes the committed count.
void dat_mark_added_changed(int n);
// Writes 1 ("1" for strings) or 0 ("0") into a cell of the flag observation.
void dat_set_flag_cell(int v, int i, int flag);
// Drops the listed variables (numbers from 1, any order, repeats allowed)
// together, with their labels and characteristics, keeping the sort key
// valid; the committed count becomes the new number of variables. 0, or a
// return code after its message.
int dat_drop_var_numbers(const int* vars, int count);
