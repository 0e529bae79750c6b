// The index of variable names: an exact name is found by hashing, a prefix
// through the names in sorted order, so that neither lookup scans the table.
#pragma once
#include <vector>

// Keeping the index in step with the variable table. The table's writers
// call these: var_index_added once variable g_ds.nvar has its name,
// var_index_truncating before g_ds.nvar drops to n, var_index_renamed once
// variable v has its new name, var_index_moved once variable a has moved
// to place b (those between shifted by one towards a), and
// var_index_removed_run when variables a .. b are removed and the later ones
// move down (before g_ds.nvar drops). Each costs in proportion to the
// entries it changes. var_index_invalidate, after names were changed or
// renumbered in bulk, has the index built again at the next lookup; a count
// of variables that differs from the one indexed does the same.
void var_index_added(int v);
void var_index_truncating(int n);
void var_index_renamed(int v);
void var_index_moved(int a, int b);
void var_index_removed_run(int a, int b);
void var_index_invalidate();
// After the table was laid out anew (dat_relayout): moved[v] is the new
// number of variable v of the old_count indexed (0 when removed). Costs the
// entries whose number changed.
void var_index_relaid(const std::vector<int>& moved, int old_count);

// The lowest-numbered variable whose name is exactly name; 0 when none.
int var_index_exact(const char* name);
// Matches of a word as a name or an abbreviation: the variable with exactly
// that name when there is one; otherwise the one variable whose name begins
// with the word, -1 when several do, 0 when none does.
int var_index_abbrev(const char* word);

// Names compared by the lookups so far, for tests that count the work of a
// lookup: a hash probe counts one, a step of the sorted search one.
long long var_index_compares();
// Entries inserted, removed or renumbered so far (a rebuild visits every
// variable), for tests that count what a change of the table costs.
long long var_index_visits();
