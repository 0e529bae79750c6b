// Named matrix store: the payload of matrix objects, handles and copies to work arrays.
#pragma once
#include <cstdint>

#include "engine/interp_state.h"
#include "engine/memory.h"

// Storage kinds: the object's value word.
enum MatStorage : int { MAT_FULL = 1, MAT_SYM = 2, MAT_SPARSE = 3 };

// The payload of a matrix object: int32 sparse-entry count, int16 rows,
// int16 cols, then the elements from byte 8 on (full row-major, the packed
// lower triangle, or 12-byte sparse records of value, row and column).
constexpr int MAT_HEADER = 8;
constexpr int MAT_SPARSE_RECORD = 12;
// The largest matsize: rows and columns of every work array stay below it.
constexpr int MATSIZE_MAX = 800;
// The heap kind under which matrices are found and created by name
// (mat_current_type, engine/interp_state.h): every command starts in 5 (the
// current estimation results), the matrix command works in 9 (user
// matrices). Code that changes it holds a MatTypeGuard to set it back.

// Rows and columns are stored in 16 bits.
constexpr int MAT_DIM_MAX = 32767;

// What a lookup or a creation fills. Valid until the next creation or
// freeing of any heap object.
struct MatHandle {
    HeapObject* obj = nullptr;
    int kind = MAT_FULL;
    int count = 0;     // sparse entries
    int rows = 0;
    int cols = 0;
};

// Creation and storing, in the current matrix type; null when the heap is
// full (the allocator has printed its message).
HeapObject* mat_create(MatHandle* h, const char* name, int kind, int rows, int cols);
HeapObject* mat_store_strided(const char* name, int kind, const double* a, int stride, int r0,
                              int r1, int c0, int c1);
HeapObject* mat_store_row(const char* name, const double* v, int a, int b);
HeapObject* mat_store_sym(const char* name, const double* a, int first, int last);
HeapObject* mat_store_block(const char* name, int kind, const double* a, int r0, int r1, int c0,
                            int c1);
HeapObject* mat_store_full(const char* name, const double* a, int rows, int cols);
void mat_normalize_1x1(MatHandle* h);

// Lookup and element access (0-based, unchecked indices).
int mat_find(const char* name, MatHandle* h);
HeapObject* mat_find_block(const char* name, int* kind);
double mat_get_elem(const MatHandle* h, int i, int j);
void mat_set_elem(const MatHandle* h, int i, int j, double v);
double mat_elem(const char* name, int i, int j);
char* mat_name_at(HeapObject* list, int i, char* buffer);
// Fills the handle from an object already found.
void mat_handle_of(HeapObject* obj, MatHandle* h);

// Copies between the store and arrays.
int mat_read_contig(const char* name, double* dst);
void mat_read_all(const MatHandle* h, double* dst);
// Row i of the matrix into dst (cols doubles).
void mat_read_row(const MatHandle* h, int i, double* dst);
int mat_load(const char* name, double* dst);
int mat_load_strided(const char* name, double* dst, int stride);
int mat_exchange_sym(const char* name, double* a, int stride, int first, int last,
                     double* scratch);
int mat_copy_typed(const char* dst_name, int dst_type, const char* src_name, int src_type,
                   bool diagonal_only);

// The current matsize and the pending Break code.
int mat_matsize();
int mat_break_code();
