// Sorting the observations and sorting index variables.
#pragma once
#include <cstdint>


// Sorts the observations lo .. hi by the list of variables (count n) and
// records the sort key when the whole data were sorted; 0, or 1 on Break.
int dat_sort_obs(const int* vars, int n, int lo, int hi);

// The recorded sort key is always true of the data. After a command added or
// changed observations lo .. hi (the others were in order before and are
// untouched), this keeps of the key its longest leading part that the data
// are still in order by, comparing only those observations and their
// neighbours lo - 1 and hi + 1; the rest of the key goes. With v nonzero
// only v's cells changed, and a key that does not name v is left alone.
void dat_sort_key_recheck(int lo, int hi, int v = 0);

// Moves the records of the observations into memory order when they fill
// one run of records (as after a sort, which only reorders the slot array):
// observation i gets the run's i-th record, so that a column is read by
// stepping through the records rather than through the slot array. Nothing
// when they are in order already, when they lie elsewhere, or when no
// scratch memory can be had: the slot array serves then as it did.
void dat_records_in_order();

// Reorders rows a .. b of the long index variable x (which hold observation
// numbers) so that the observations they name come in ascending order of v;
// the result is the break flag.
int dat_sort_index_by_var(int v, int x, int a, int b);
// The same over a list of variables ending with 0; with shortcut set nothing
// is done when the list leads the sort key.
int dat_sort_index_by_varlist(const int* list, int x, int a, int b, int shortcut);

// Random positions for the shuffles (and for estimators that draw rows).
void dat_rand_range(int a, int b);
int dat_rand_index();
int32_t dat_sortseed_get();
void dat_sortseed_set(int32_t seed);
