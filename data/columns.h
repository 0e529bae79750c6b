// Columns: a numeric variable's cells over a run of observations, read and written a block at a time.
#pragma once
#include <cstdint>

#include "data/dataset.h"

// A run of observations first .. first+count-1 (all within the data), and
// where their records are. When the run's records lie one after another in
// observation order (as after reading a file or adding observations), the
// cells are reached by stepping through the records directly, without the
// slot array; otherwise through the slot array.
struct DatRun {
    int first = 1;
    int count = 0;
    const int32_t* slot = nullptr;     // slot entry of observation first
    unsigned char* records = nullptr;  // record of observation first when in order, else null
};
DatRun dat_run(int first, int count);

// The cells of numeric variable v over the run as doubles, as dat_get_num
// reads them (MISSING for a string variable).
void dat_read_column(const DatRun& run, int v, double* out);
// The cells of the numeric variables vars[0] .. vars[n-1] as dat_read_column
// reads each, out[j][m] for vars[j]: at every observation of the run when at
// is null (m = t), else at the run's observations at[0] .. at[count-1]
// (positions within the run, ascending; m counts them). The cells are read a
// chunk of records at a time, each record's lines fetched from memory once
// however many of its variables are read.
void dat_read_columns(const DatRun& run, const int* vars, int n, double* const* out,
                      const int* at = nullptr, int count = 0);
// Clears keep[t] where a cell of one of the numeric variables vars[0] ..
// vars[n-1] at observation first + t reads as missing (as dat_read_column
// reads it), for every t of the run; a chunk of records at a time, like
// dat_read_columns.
void dat_keep_nonmissing(const DatRun& run, const int* vars, int n, unsigned char* keep);
// Stores x[t] in v's cell of observation first + t, converted as
// dat_put_num converts, for each t where store is null or store[t] is
// nonzero. Nothing for a string variable.
void dat_write_column(const DatRun& run, int v, const double* x, const unsigned char* store);
