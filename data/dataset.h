// The dataset in memory.
#pragma once

constexpr int MAX_VARS = 2048;

struct Dataset {
    int nvar = 0;
    int nobs = 0;
    int changed = 0;        // changed since last saved
    char label[81] = {};
};
extern Dataset g_ds;

// The offset of the last variable plus its storage size; 0 without variables.
int var_used_width();
// Allocates the parallel arrays of the variable table; false on failure.
bool var_table_alloc();
// Clears the dataset (variables, observations, labels).
void dat_clear();
// Sets the number of variables back to n, dropping the uncommitted ones.
void dat_set_nvar(int n);
// 0 when the text is a valid name (at most 8 characters, a letter or "_"
// first, then letters, digits and "_", not a reserved word); otherwise
// prints "<name> invalid name" and returns 198.
int var_check_name(const char* name);
// The same test without a message.
bool var_name_valid(const char* name);
