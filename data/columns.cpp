// Columns: a numeric variable's cells over a run of observations, read and written a block at a time.
#include "data/columns.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Reads the cells of type T at byte offset off of the run's records. The
// type is a template argument so that each loop is straight conversion code.
//
// Records in order are read with the same cell of the next run's records
// asked for ahead: the caller's work on this run's values then overlaps the
// fetch of the next run's, which lie a cache line or more apart each and
// would otherwise come only once the next run is read. (A prefetch past the
// data area is harmless: it never faults.)
template <StorageType T>
void read_cells(const DatRun& run, int off, double* out) {
    const int64_t width = g_mem.width;
    if (run.records != nullptr) {
        const unsigned char* p = run.records + off;
        const uintptr_t ahead = reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(run.count * width);
        for (int t = 0; t < run.count; ++t) {
            __builtin_prefetch(reinterpret_cast<const void*>(ahead + static_cast<uintptr_t>(t * width)));
            out[t] = dat_read_num(p + t * width, T);
        }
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
            // The next run's cells are asked for ahead, for writing, as
            // read_cells does for reading.
            const uintptr_t ahead = reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(run.count * width);
            for (int t = 0; t < run.count; ++t) {
                __builtin_prefetch(reinterpret_cast<const void*>(ahead + static_cast<uintptr_t>(t * width)), 1);
                put(p + t * width, t);
            }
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

// The record of the run's observation at position t.
inline const unsigned char* run_record(const DatRun& run, int t, int64_t width) {
    return run.records != nullptr ? run.records + t * width : g_mem.data_base + run.slot[t] * width;
}

// Records up to this wide are read one after another, every cell wanted
// from each in turn: the records of a block then stream through the cache
// once. Wider records lie far enough apart that the cells are read a
// variable at a time, a constant stride the processor fetches ahead by
// itself (cell by cell in record order, the wide records' lines come one
// miss at a time; measured: 1,000,000 records, 10 doubles each, record
// order 17 ms at 200 bytes against 33 ms variable by variable, and 11 ms
// against 6 ms on 227,000 records of 880 bytes).
constexpr int64_t RECORD_ORDER_WIDTH = 256;

// The part of the run from position k, count long.
DatRun sub_run(const DatRun& run, int k, int count) {
    DatRun sub = run;
    sub.first += k;
    sub.count = count;
    sub.slot += k;
    if (sub.records != nullptr) sub.records += static_cast<int64_t>(k) * g_mem.width;
    return sub;
}

// dat_read_columns over the positions at[m] (or m itself when at is null)
// for variables given by offset and type, in record order. The doubles
// (the first nd) are copied as they are; the others go through the type's
// conversion.
void read_records(const DatRun& run, int nd, int n, const int* off, const StorageType* type,
                  double* const* out, const int* at, int count) {
    const int64_t width = g_mem.width;
    for (int m = 0; m < count; ++m) {
        const unsigned char* rec = run_record(run, at != nullptr ? at[m] : m, width);
        for (int j = 0; j < nd; ++j) std::memcpy(&out[j][m], rec + off[j], sizeof(double));
        for (int j = nd; j < n; ++j) out[j][m] = dat_read_num(rec + off[j], type[j]);
    }
}

// The variables' offsets and types with the doubles first, for up to
// RECORD_CHUNK variables from vars; the number of doubles.
constexpr int RECORD_CHUNK = 64;
int record_layout(const int* vars, int m, int* off, StorageType* type, double* const* out, double** to) {
    int placed = 0, nd = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int j = 0; j < m; ++j) {
            const int v = vars[j];
            if ((g_ds.type[v - 1] == ST_DOUBLE) != (pass == 0)) continue;
            off[placed] = g_ds.offset[v - 1];
            type[placed] = g_ds.type[v - 1];
            if (out != nullptr) to[placed] = out[j];
            ++placed;
        }
        if (pass == 0) nd = placed;
    }
    return nd;
}

}  // namespace

void dat_keep_nonmissing(const DatRun& run, const int* vars, int n, unsigned char* keep) {
    const int64_t width = g_mem.width;
    if (width > RECORD_ORDER_WIDTH) {
        // Wide records: a variable at a time, a part of the run at a time.
        constexpr int PART = 256;
        double cells[PART];
        for (int k = 0; k < run.count; k += PART) {
            const DatRun part = sub_run(run, k, run.count - k < PART ? run.count - k : PART);
            for (int j = 0; j < n; ++j) {
                dat_read_column(part, vars[j], cells);
                for (int t = 0; t < part.count; ++t) keep[k + t] &= static_cast<unsigned char>(!is_missing(cells[t]));
            }
        }
        return;
    }
    int off[RECORD_CHUNK];
    StorageType type[RECORD_CHUNK];
    for (int j0 = 0; j0 < n; j0 += RECORD_CHUNK) {
        const int m = n - j0 < RECORD_CHUNK ? n - j0 : RECORD_CHUNK;
        const int nd = record_layout(vars + j0, m, off, type, nullptr, nullptr);
        for (int t = 0; t < run.count; ++t) {
            const unsigned char* rec = run_record(run, t, width);
            bool missing = false;
            for (int j = 0; j < nd; ++j) {
                double x;
                std::memcpy(&x, rec + off[j], sizeof x);
                missing |= is_missing(x);
            }
            for (int j = nd; j < m; ++j) missing |= is_missing(dat_read_num(rec + off[j], type[j]));
            keep[t] &= static_cast<unsigned char>(!missing);
        }
    }
}

void dat_read_columns(const DatRun& run, const int* vars, int n, double* const* out, const int* at,
                      int count) {
    if (at == nullptr) count = run.count;
    if (n <= 0 || count <= 0) return;
    if (g_mem.width > RECORD_ORDER_WIDTH) {
        // Wide records: a variable at a time; at chosen positions, the
        // whole run's cells are read and the chosen ones kept.
        if (at == nullptr) {
            for (int j = 0; j < n; ++j) dat_read_column(run, vars[j], out[j]);
            return;
        }
        thread_local std::vector<double> cells;
        cells.resize(static_cast<size_t>(run.count));
        for (int j = 0; j < n; ++j) {
            dat_read_column(run, vars[j], cells.data());
            for (int m = 0; m < count; ++m) out[j][m] = cells[static_cast<size_t>(at[m])];
        }
        return;
    }
    // A chunk of variables at a time, so that their tables stay on the stack.
    int off[RECORD_CHUNK];
    StorageType type[RECORD_CHUNK];
    double* to[RECORD_CHUNK];
    for (int j0 = 0; j0 < n; j0 += RECORD_CHUNK) {
        const int m = n - j0 < RECORD_CHUNK ? n - j0 : RECORD_CHUNK;
        const int nd = record_layout(vars + j0, m, off, type, out + j0, to);
        read_records(run, nd, m, off, type, to, at, count);
    }
}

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
    // Each type's loop has its conversion inline; a double is only copied.
    switch (type) {
    case ST_DOUBLE: write_cells(run, off, store, [x](unsigned char* p, int t) { dat_write_num_as<ST_DOUBLE>(p, x[t]); }); break;
    case ST_FLOAT: write_cells(run, off, store, [x](unsigned char* p, int t) { dat_write_num_as<ST_FLOAT>(p, x[t]); }); break;
    case ST_LONG: write_cells(run, off, store, [x](unsigned char* p, int t) { dat_write_num_as<ST_LONG>(p, x[t]); }); break;
    case ST_INT: write_cells(run, off, store, [x](unsigned char* p, int t) { dat_write_num_as<ST_INT>(p, x[t]); }); break;
    case ST_BYTE: write_cells(run, off, store, [x](unsigned char* p, int t) { dat_write_num_as<ST_BYTE>(p, x[t]); }); break;
    default: break;
    }
}
