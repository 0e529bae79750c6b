// Columns: a numeric variable's cells over a run of observations, read and written a block at a time.
#include "data/columns.h"

#include <cstring>

namespace {

// Reads the cells of type T at byte offset off of the run's records. The
// type is a template argument so that each loop is straight conversion code.
template <StorageType T>
void read_cells(const DatRun& run, int off, double* out) {
    const int64_t width = g_mem.width;
    if (run.records != nullptr) {
        const unsigned char* p = run.records + off;
        for (int t = 0; t < run.count; ++t) out[t] = dat_read_num(p + t * width, T);
        return;
    }
    const unsigned char* base = g_mem.data_base + off;
    for (int t = 0; t < run.count; ++t) out[t] = dat_read_num(base + run.slot[t] * width, T);
}

// Calls put(cell, t) for the cell at byte offset off of observation
// first + t, for each t that store selects (every t when store is null).
template <class Put>
void write_cells(const DatRun& run, int off, const unsigned char* store, Put put) {
    const int64_t width = g_mem.width;
    if (run.records != nullptr) {
        unsigned char* p = run.records + off;
        if (store == nullptr) {
            for (int t = 0; t < run.count; ++t) put(p + t * width, t);
        } else {
            for (int t = 0; t < run.count; ++t)
                if (store[t]) put(p + t * width, t);
        }
        return;
    }
    unsigned char* base = g_mem.data_base + off;
    for (int t = 0; t < run.count; ++t)
        if (store == nullptr || store[t]) put(base + run.slot[t] * width, t);
}

}  // namespace

DatRun dat_run(int first, int count) {
    DatRun run;
    run.first = first;
    run.count = count;
    run.slot = g_mem.slot + (first - 1);
    // In order when every slot entry is one more than the one before: a
    // branch-free scan the compiler vectorizes.
    const int32_t s0 = run.slot[0];
    int stray = 0;
    for (int t = 1; t < count; ++t) stray |= run.slot[t] ^ (s0 + t);
    if (count > 0 && stray == 0) run.records = g_mem.data_base + static_cast<int64_t>(s0) * g_mem.width;
    return run;
}

void dat_read_column(const DatRun& run, int v, double* out) {
    const int off = g_ds.offset[v - 1];
    switch (g_ds.type[v - 1]) {
    case ST_BYTE: read_cells<ST_BYTE>(run, off, out); break;
    case ST_INT: read_cells<ST_INT>(run, off, out); break;
    case ST_LONG: read_cells<ST_LONG>(run, off, out); break;
    case ST_FLOAT: read_cells<ST_FLOAT>(run, off, out); break;
    case ST_DOUBLE: read_cells<ST_DOUBLE>(run, off, out); break;
    default:
        for (int t = 0; t < run.count; ++t) out[t] = MISSING;
        break;
    }
}

void dat_write_column(const DatRun& run, int v, const double* x, const unsigned char* store) {
    const StorageType type = g_ds.type[v - 1];
    if (var_type_is_string(type)) return;
    const int off = g_ds.offset[v - 1];
    if (type == ST_DOUBLE) {
        // A double is stored as it is: no conversion, only the copy.
        write_cells(run, off, store, [x](unsigned char* p, int t) { std::memcpy(p, &x[t], sizeof(double)); });
        return;
    }
    write_cells(run, off, store, [x, type](unsigned char* p, int t) { dat_write_num(p, type, x[t]); });
}
