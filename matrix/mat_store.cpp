// Named matrix store: the payload of matrix objects, handles and copies to work arrays.
#include "matrix/mat_store.h"

#include <climits>
#include <cstring>
#include <vector>

#include "engine/interp_state.h"
#include "engine/messages.h"

namespace {

// Values move in and out of the payload by memcpy because they may lie at addresses unfit for a
// direct double access: with 12-byte sparse records, the second one starts at payload byte 8 + 12
// = 20.
double get_d(const unsigned char* p) {
    double v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void put_d(unsigned char* p, double v) { std::memcpy(p, &v, sizeof v); }

// The pointer leads straight into the heap object, so it goes stale with the next creation or
// freeing, just as a MatHandle does.
unsigned char* elems(HeapObject* obj) { return mem_obj_payload(obj) + MAT_HEADER; }

// Payload bytes of a matrix of that kind and shape, or -1 when it cannot be
// held (the allocator then reports the heap full).
int payload_bytes(int kind, int rows, int cols, int count) {
    // The shape is refused before any size is computed, which is also what lets write_header
    // narrow rows and cols to 16 bits without loss.
    if (rows < 0 || cols < 0 || rows > MAT_DIM_MAX || cols > MAT_DIM_MAX) return -1;
    int64_t n;
    // Only the lower triangle with its diagonal is counted, so 3 columns need 3 * 4 / 2 = 6
    // doubles, 48 bytes before the header. The shape is taken as square: rows plays no part.
    if (kind == MAT_SYM) n = static_cast<int64_t>(cols) * (cols + 1) / 2 * 8;
    else if (kind == MAT_SPARSE) n = static_cast<int64_t>(count) * MAT_SPARSE_RECORD;
    else n = static_cast<int64_t>(rows) * cols * 8;
    n += MAT_HEADER;
    // The sum is kept in 64 bits since a full 32767 by 32767 matrix would need about 8.6 billion
    // bytes, far beyond an int; the 64 bytes leave some room below INT_MAX.
    return n > INT_MAX - 64 ? -1 : static_cast<int>(n);
}

// Writes the three header fields at bytes 0, 4 and 6, the same offsets mat_handle_of reads; a
// change to one must be made in the other. The count is 0 for full and symmetric matrices.
void write_header(HeapObject* obj, int count, int rows, int cols) {
    int32_t c = count;
    int16_t r = static_cast<int16_t>(rows), k = static_cast<int16_t>(cols);
    unsigned char* p = mem_obj_payload(obj);
    std::memcpy(p, &c, 4);
    std::memcpy(p + 4, &r, 2);
    std::memcpy(p + 6, &k, 2);
}

// Position of (i, j) in the packed lower triangle, with row i starting after the i * (i + 1) / 2
// values above it. An upper cell is swapped to its mirror: (1, 2) becomes (2, 1) and gives 2 * 3 /
// 2 + 1 = 4.
int64_t sym_index(int i, int j) {
    if (i < j) std::swap(i, j);
    return static_cast<int64_t>(i) * (i + 1) / 2 + j;
}

// The object of that name in the current type, freed unless its shape,
// kind and entry count are the ones wanted; then a new one allocated.
HeapObject* reuse_or_alloc(const char* name, int kind, int rows, int cols, int count) {
    MatHandle old;
    mat_find(name, &old);
    // Shape and kind fix the payload size except for sparse matrices, where the number of entries
    // does, so the count is compared only there.
    if (old.obj && old.kind == kind && old.rows == rows && old.cols == cols &&
        (kind != MAT_SPARSE || old.count == count))
        return old.obj;
    // The old object goes before the new one is requested, so when the allocation fails the name
    // is left without a matrix.
    if (old.obj) mem_obj_free(old.obj);
    return mem_obj_alloc(name, mat_current_type, kind, payload_bytes(kind, rows, cols, count));
}

}  // namespace

int mat_matsize() { return g_interp.matsize; }
int mat_break_code() { return g_interp.break_flag ? 1 : 0; }

// Null gives the default handle, 0 by 0 and MAT_FULL, which callers use as the sign that no matrix
// was found.
void mat_handle_of(HeapObject* obj, MatHandle* h) {
    *h = MatHandle{};
    if (!obj) return;
    const unsigned char* p = mem_obj_payload(obj);
    int32_t c;
    int16_t r, k;
    std::memcpy(&c, p, 4);
    std::memcpy(&r, p + 4, 2);
    std::memcpy(&k, p + 6, 2);
    h->obj = obj;
    h->kind = mem_obj_value(obj);
    h->count = c;
    h->rows = r;
    h->cols = k;
}

// Only the header is set here. A matrix of the same kind and shape is handed back with its old
// elements still in it, so the caller must write every element it relies on.
HeapObject* mat_create(MatHandle* h, const char* name, int kind, int rows, int cols) {
    // A sparse payload is sized by its entry count, which is not known at creation, and
    // mat_set_elem cannot add entries, so a sparse request gets full storage.
    if (kind == MAT_SPARSE) kind = MAT_FULL;
    MatHandle old;
    mat_find(name, &old);
    if (old.obj && old.kind == kind && old.rows == rows && old.cols == cols) {
        *h = old;
        return old.obj;
    }
    if (old.obj) mem_obj_free(old.obj);
    *h = MatHandle{};
    HeapObject* obj =
        mem_obj_alloc(name, mat_current_type, kind, payload_bytes(kind, rows, cols, 0));
    if (!obj) return nullptr;
    write_header(obj, 0, rows, cols);
    mat_handle_of(obj, h);
    return obj;
}

// Stores rows r0 to r1 and columns c0 to c1, both ends included, of an array whose rows are stride
// doubles apart. The other mat_store_ functions end here. An r1 one below r0 gives no rows.
HeapObject* mat_store_strided(const char* name, int kind, const double* a, int stride, int r0,
                              int r1, int c0, int c1) {
    const int rows = r1 - r0 + 1, cols = c1 - c0 + 1;
    int count = 0;
    if (kind == MAT_SPARSE) {
        int64_t z = 0;
        for (int i = r0; i <= r1; ++i)
            for (int j = c0; j <= c1; ++j)
                if (a[static_cast<int64_t>(i) * stride + j] != 0.0) ++z;
        // Sparse storage is kept only when it is strictly smaller than full storage. For 3 by 3
        // (72 bytes), 5 nonzero values take 60 bytes and stay sparse; 6 take 72 and the matrix is
        // stored full, with count left at 0.
        if (12 * z < 8 * static_cast<int64_t>(rows) * cols) count = static_cast<int>(z);
        else kind = MAT_FULL;
    }
    HeapObject* obj = reuse_or_alloc(name, kind, rows, cols, count);
    if (!obj) return nullptr;
    write_header(obj, count, rows, cols);
    unsigned char* p = elems(obj);
    for (int i = 0; i < rows; ++i) {
        const double* row = a + static_cast<int64_t>(r0 + i) * stride + c0;
        if (kind == MAT_FULL) {
            std::memcpy(p, row, sizeof(double) * cols);
            p += sizeof(double) * cols;
        } else if (kind == MAT_SYM) {
            // Row i contributes its first i + 1 values, so the upper triangle of the source is
            // never read and must agree with the lower one if the caller means a symmetric matrix.
            if (i >= cols) break;
            std::memcpy(p, row, sizeof(double) * (i + 1));
            p += sizeof(double) * (i + 1);
        } else {
            // Records are written by row, then by column, with positions counted from the block's
            // corner and not from the array's. mat_get_elem needs that order to stop early. The
            // zero test matches the counting pass, so exactly count records are written.
            for (int j = 0; j < cols; ++j) {
                if (row[j] == 0.0) continue;
                int16_t ri = static_cast<int16_t>(i), cj = static_cast<int16_t>(j);
                put_d(p, row[j]);
                std::memcpy(p + 8, &ri, 2);
                std::memcpy(p + 10, &cj, 2);
                p += MAT_SPARSE_RECORD;
            }
        }
    }
    return obj;
}

// Stores v[a] to v[b] as one row. With a single row the stride has no effect, so 0 is passed; a =
// 1 and b = 3 give columns 0 to 2 starting at v + 1.
HeapObject* mat_store_row(const char* name, const double* v, int a, int b) {
    return mat_store_strided(name, MAT_FULL, v + a, 0, 0, 0, 0, b - a);
}

HeapObject* mat_store_sym(const char* name, const double* a, int first, int last) {
    return mat_store_strided(name, MAT_SYM, a, mat_matsize(), first, last, first, last);
}

HeapObject* mat_store_block(const char* name, int kind, const double* a, int r0, int r1, int c0,
                            int c1) {
    return mat_store_strided(name, kind, a, mat_matsize(), r0, r1, c0, c1);
}

HeapObject* mat_store_full(const char* name, const double* a, int rows, int cols) {
    return mat_store_strided(name, MAT_FULL, a, mat_matsize(), 0, rows - 1, 0, cols - 1);
}

// A 1 by 1 matrix has the same payload in both kinds, one double after the header, so changing the
// kind in the object and in the handle is enough.
void mat_normalize_1x1(MatHandle* h) {
    if (!h->obj || h->kind != MAT_SYM || h->rows != 1 || h->cols != 1) return;
    h->kind = MAT_FULL;
    mem_obj_set_value(h->obj, MAT_FULL);
}

// Returns the column count, 0 when no matrix of that name exists in the current type; the handle
// is then the empty one.
int mat_find(const char* name, MatHandle* h) {
    mat_handle_of(mem_obj_find(name, mat_current_type), h);
    return h->cols;
}

HeapObject* mat_find_block(const char* name, int* kind) {
    int value = 0;
    HeapObject* obj = mem_obj_find(name, mat_current_type, &value);
    *kind = obj ? value : 0;
    return obj;
}

double mat_get_elem(const MatHandle* h, int i, int j) {
    unsigned char* p = elems(h->obj);
    if (h->kind == MAT_FULL) return get_d(p + 8 * (static_cast<int64_t>(i) * h->cols + j));
    if (h->kind == MAT_SYM) return get_d(p + 8 * sym_index(i, j));
    // The scan relies on records sorted by row and column: once one lies past (i, j), the cell has
    // no record and its value is 0.
    for (int k = 0; k < h->count; ++k, p += MAT_SPARSE_RECORD) {
        int16_t r, c;
        std::memcpy(&r, p + 8, 2);
        std::memcpy(&c, p + 10, 2);
        if (r > i || (r == i && c > j)) break;
        if (r == i && c == j) return get_d(p);
    }
    return 0.0;
}

// Symmetric storage has one slot for (i, j) and (j, i), so setting one sets both. A sparse matrix
// is left unchanged; put_block converts to full storage before it writes.
void mat_set_elem(const MatHandle* h, int i, int j, double v) {
    unsigned char* p = elems(h->obj);
    if (h->kind == MAT_FULL) put_d(p + 8 * (static_cast<int64_t>(i) * h->cols + j), v);
    else if (h->kind == MAT_SYM) put_d(p + 8 * sym_index(i, j), v);
}

double mat_elem(const char* name, int i, int j) {
    MatHandle h;
    mat_find(name, &h);
    return mat_get_elem(&h, i, j);
}

char* mat_name_at(HeapObject* list, int i, char* buffer) {
    // Names sit in the list 9 bytes apart, so name 2 starts at byte 18. The buffer must hold 9
    // bytes, the last of which is set to the terminator here.
    mem_obj_read(list, 9 * i, buffer, 9);
    buffer[8] = '\0';
    return buffer;
}

int mat_read_contig(const char* name, double* dst) {
    MatHandle h;
    mat_find(name, &h);
    // The limit is on the number of elements, not on each dimension, as dst is taken to hold
    // matsize doubles. An absent matrix passes as 0 by 0, and dst is left as it was.
    if (h.kind != MAT_FULL || static_cast<int64_t>(h.rows) * h.cols > mat_matsize()) return 1;
    if (h.obj) std::memcpy(dst, elems(h.obj), sizeof(double) * h.rows * h.cols);
    return 0;
}

void mat_read_row(const MatHandle* h, int i, double* dst) {
    unsigned char* p = elems(h->obj);
    if (h->kind == MAT_FULL) {
        std::memcpy(dst, p + 8 * static_cast<int64_t>(i) * h->cols, sizeof(double) * h->cols);
    } else if (h->kind == MAT_SYM) {
        // The row's stored part runs up to the diagonal. The rest is fetched from column i of the
        // rows below, since (i, j) and (j, i) share a slot.
        std::memcpy(dst, p + 8 * sym_index(i, 0), sizeof(double) * (i + 1));
        for (int j = i + 1; j < h->cols; ++j) dst[j] = get_d(p + 8 * sym_index(j, i));
    } else {
        for (int j = 0; j < h->cols; ++j) dst[j] = mat_get_elem(h, i, j);
    }
}

// Fills dst as rows by cols without gaps, so it needs rows * cols doubles. Without an object
// nothing is written.
void mat_read_all(const MatHandle* h, double* dst) {
    if (!h->obj) return;
    if (h->kind == MAT_FULL) {
        std::memcpy(dst, elems(h->obj), sizeof(double) * h->rows * h->cols);
        return;
    }
    if (h->kind == MAT_SYM) {
        for (int i = 0; i < h->rows; ++i) mat_read_row(h, i, dst + static_cast<int64_t>(i) * h->cols);
        return;
    }
    std::fill(dst, dst + static_cast<int64_t>(h->rows) * h->cols, 0.0);
    unsigned char* p = elems(h->obj);
    for (int k = 0; k < h->count; ++k, p += MAT_SPARSE_RECORD) {
        int16_t r, c;
        std::memcpy(&r, p + 8, 2);
        std::memcpy(&c, p + 10, 2);
        dst[static_cast<int64_t>(r) * h->cols + c] = get_d(p);
    }
}

int mat_load(const char* name, double* dst) { return mat_load_strided(name, dst, mat_matsize()); }

int mat_load_strided(const char* name, double* dst, int stride) {
    MatHandle h;
    mat_find(name, &h);
    // An absent matrix counts as success and leaves dst untouched; 1 is returned only for a matrix
    // that exceeds the stride in either dimension.
    if (!h.obj) return 0;
    if (h.rows > stride || h.cols > stride) return 1;
    unsigned char* p = elems(h.obj);
    if (h.kind == MAT_FULL) {
        for (int i = 0; i < h.rows; ++i)
            std::memcpy(dst + static_cast<int64_t>(i) * stride, p + 8 * static_cast<int64_t>(i) * h.cols,
                        sizeof(double) * h.cols);
    } else if (h.kind == MAT_SYM) {
        for (int i = 0; i < h.rows; ++i)
            std::memcpy(dst + static_cast<int64_t>(i) * stride, p + 8 * sym_index(i, 0),
                        sizeof(double) * (i + 1));
        // The upper triangle is mirrored from the lower rows just copied, so it has to come after
        // them.
        for (int i = 0; i < h.rows; ++i)
            for (int j = 0; j < i; ++j)
                dst[static_cast<int64_t>(j) * stride + i] = dst[static_cast<int64_t>(i) * stride + j];
    } else {
        // Records exist only for nonzero values, so the matrix's own cells are cleared first;
        // cells of dst outside its shape keep what they held.
        for (int i = 0; i < h.rows; ++i)
            std::fill(dst + static_cast<int64_t>(i) * stride, dst + static_cast<int64_t>(i) * stride + h.cols, 0.0);
        for (int k = 0; k < h.count; ++k, p += MAT_SPARSE_RECORD) {
            int16_t r, c;
            std::memcpy(&r, p + 8, 2);
            std::memcpy(&c, p + 10, 2);
            dst[static_cast<int64_t>(r) * stride + c] = get_d(p);
        }
    }
    return 0;
}

// Swaps contents without a second matrix: the block of a from first to last goes into the store,
// and the former stored values come back in full at the top left corner of a, not at first.
// scratch needs n doubles.
int mat_exchange_sym(const char* name, double* a, int stride, int first, int last,
                     double* scratch) {
    MatHandle h;
    mat_find(name, &h);
    const int n = h.cols;
    if (!h.obj || h.kind != MAT_SYM || n != last - first + 1 || n > stride) return 1;
    unsigned char* p = elems(h.obj);
    for (int i = 0; i < n; ++i) {
        unsigned char* stored = p + 8 * sym_index(i, 0);
        // The stored row is saved before it is overwritten, and goes into a only after a's own row
        // has been read; with first = 0 both are the same row of a. As i never exceeds first + i,
        // no row still to be read is overwritten.
        std::memcpy(scratch, stored, sizeof(double) * (i + 1));
        std::memcpy(stored, a + static_cast<int64_t>(first + i) * stride + first, sizeof(double) * (i + 1));
        std::memcpy(a + static_cast<int64_t>(i) * stride, scratch, sizeof(double) * (i + 1));
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j)
            a[static_cast<int64_t>(j) * stride + i] = a[static_cast<int64_t>(i) * stride + j];
    return 0;
}

int mat_copy_typed(const char* dst_name, int dst_type, const char* src_name, int src_type,
                   bool diagonal_only) {
    // Source and destination may live under different heap types, while lookup and storing both
    // use the current one. The guard sets the caller's type back on return.
    MatTypeGuard type(src_type);
    MatHandle s;
    mat_find(src_name, &s);
    // The values are copied out first because storing may free or create objects, after which the
    // handle s no longer holds. The copy is stored full whatever the source's kind.
    std::vector<double> values(static_cast<size_t>(s.rows) * s.cols);
    mat_read_all(&s, values.data());
    if (diagonal_only)
        for (int i = 0; i < s.rows; ++i)
            for (int j = 0; j < s.cols; ++j)
                if (i != j) values[static_cast<size_t>(i) * s.cols + j] = 0.0;
    mat_current_type = dst_type;
    // An absent or empty source becomes a 0 by 0 matrix: the bounds 0 to -1 give -1 - 0 + 1 = 0
    // rows and columns.
    HeapObject* obj = s.rows > 0 && s.cols > 0
                          ? mat_store_strided(dst_name, MAT_FULL, values.data(), s.cols, 0,
                                              s.rows - 1, 0, s.cols - 1)
                          : mat_store_strided(dst_name, MAT_FULL, values.data(), 0, 0, -1, 0, -1);
    return obj ? mat_break_code() : ERR_HEAP_FULL;
}
