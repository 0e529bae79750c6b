// Columns: a numeric variable's cells over a run of observations, read and written a block at a time.
#include "data/columns.h"

#include <cstdint>
#include <cstring>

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

// Several variables are read a chunk of records at a time: the chunk's
// record addresses are found once, the next chunk's lines holding the
// wanted cells are asked for ahead, and then each variable's cells are
// taken from the chunk's records, which are in the cache by then, in a loop
// of its own. (Measured on 1,000,000 records with 11 doubles each: 8 ms at
// 88 bytes a record, against 21 ms for every cell of a record in turn and 10
// ms for each variable over the whole run without asking ahead; at 200 and
// 880 bytes, 23-26 ms against 23-24 and 26-47 ms.)
constexpr int CHUNK = 64;
constexpr int VAR_CHUNK = 64;

// The offsets and types of up to VAR_CHUNK variables, and the first and
// last byte of a record they occupy.
struct CellLayout {
    int off[VAR_CHUNK];
    StorageType type[VAR_CHUNK];
    int lo = 0, hi = 0;
    CellLayout(const int* vars, int n) {
        for (int j = 0; j < n; ++j) {
            off[j] = g_ds.offset[vars[j] - 1];
            type[j] = g_ds.type[vars[j] - 1];
            lo = j == 0 || off[j] < lo ? off[j] : lo;
            hi = j == 0 || off[j] > hi ? off[j] : hi;
        }
        hi += static_cast<int>(sizeof(double)) - 1;
    }
};

// Walks the positions 0 .. count-1 of the run (at[m] when at is given) a
// chunk at a time: body(rec, k, m0) with the records of positions m0 ..
// m0+k-1.
template <class Body>
void walk_chunks(const DatRun& run, const int* at, int count, const CellLayout& cells, Body body) {
    const int64_t width = g_mem.width;
    // Past the run's end only records in order are asked for: the next run
    // usually follows them, and a prefetch never faults.
    const int ahead_end = run.records != nullptr && at == nullptr ? count + CHUNK : count;
    const unsigned char* rec[CHUNK];
    for (int m0 = 0; m0 < count; m0 += CHUNK) {
        const int k = count - m0 < CHUNK ? count - m0 : CHUNK;
        for (int t = 0; t < k; ++t) rec[t] = run_record(run, at != nullptr ? at[m0 + t] : m0 + t, width);
        const int next_end = m0 + 2 * CHUNK < ahead_end ? m0 + 2 * CHUNK : ahead_end;
        for (int m = m0 + CHUNK; m < next_end; ++m) {
            const uintptr_t r = m < count
                ? reinterpret_cast<uintptr_t>(run_record(run, at != nullptr ? at[m] : m, width))
                : reinterpret_cast<uintptr_t>(run.records) + static_cast<uintptr_t>(m) * static_cast<uintptr_t>(width);
            for (int b = cells.lo; b < cells.hi + 64; b += 64) {
                const int at_byte = b < cells.hi ? b : cells.hi;
                __builtin_prefetch(reinterpret_cast<const void*>(r + static_cast<uintptr_t>(at_byte)));
            }
        }
        body(rec, k, m0);
    }
}

// out[t] = the cell of type T at byte off of rec[t], for t < k.
template <StorageType T>
void take_cells(const unsigned char* const* rec, int k, int off, double* __restrict out) {
    for (int t = 0; t < k; ++t) out[t] = dat_read_num(rec[t] + off, T);
}

void take_cells(const unsigned char* const* rec, int k, int off, StorageType type, double* out) {
    switch (type) {
    case ST_BYTE: take_cells<ST_BYTE>(rec, k, off, out); break;
    case ST_INT: take_cells<ST_INT>(rec, k, off, out); break;
    case ST_LONG: take_cells<ST_LONG>(rec, k, off, out); break;
    case ST_FLOAT: take_cells<ST_FLOAT>(rec, k, off, out); break;
    case ST_DOUBLE: take_cells<ST_DOUBLE>(rec, k, off, out); break;
    default:
        for (int t = 0; t < k; ++t) out[t] = MISSING;
        break;
    }
}

}  // namespace

void dat_keep_nonmissing(const DatRun& run, const int* vars, int n, unsigned char* keep) {
    double cells[CHUNK];
    for (int j0 = 0; j0 < n; j0 += VAR_CHUNK) {
        const int m = n - j0 < VAR_CHUNK ? n - j0 : VAR_CHUNK;
        const CellLayout layout(vars + j0, m);
        walk_chunks(run, nullptr, run.count, layout, [&](const unsigned char* const* rec, int k, int m0) {
            for (int j = 0; j < m; ++j) {
                take_cells(rec, k, layout.off[j], layout.type[j], cells);
                for (int t = 0; t < k; ++t) keep[m0 + t] &= static_cast<unsigned char>(!is_missing(cells[t]));
            }
        });
    }
}

void dat_read_columns(const DatRun& run, const int* vars, int n, double* const* out, const int* at,
                      int count) {
    if (at == nullptr) count = run.count;
    if (n <= 0 || count <= 0) return;
    for (int j0 = 0; j0 < n; j0 += VAR_CHUNK) {
        const int m = n - j0 < VAR_CHUNK ? n - j0 : VAR_CHUNK;
        const CellLayout layout(vars + j0, m);
        walk_chunks(run, at, count, layout, [&](const unsigned char* const* rec, int k, int m0) {
            for (int j = 0; j < m; ++j) take_cells(rec, k, layout.off[j], layout.type[j], out[j0 + j] + m0);
        });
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
    // The next run's slot entries are asked for ahead, as its records are.
    const uintptr_t next = reinterpret_cast<uintptr_t>(run.slot + count);
    for (int t = 0; t < count; t += 16)
        __builtin_prefetch(reinterpret_cast<const void*>(next + static_cast<uintptr_t>(t) * sizeof(int32_t)));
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
