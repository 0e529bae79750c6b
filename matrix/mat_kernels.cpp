// Kernels on named matrices of the current matrix type: products, inverses, maps and blocks.
#include "matrix/mat_kernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/messages.h"
#include "matrix/mat_store.h"
#include "matrix/num_decomp.h"
#include "matrix/num_sweep.h"

namespace {

std::unique_ptr<double[]> alloc_work(size_t n) {
    // A failed allocation comes back as null rather than an exception, and every caller tests for
    // it. A request for zero elements still allocates one, so null only ever means failure.
    return std::unique_ptr<double[]>(new (std::nothrow) double[n > 0 ? n : 1]);
}

// The cast comes before the multiplication, so the product is formed in size_t and cannot overflow
// int.
size_t square() { return static_cast<size_t>(mat_matsize()) * mat_matsize(); }

// A matrix read whole into a dense array, any storage kind.
struct Dense {
    int rows = 0, cols = 0;
    std::vector<double> v;
    double at(int i, int j) const { return v[static_cast<size_t>(i) * cols + j]; }
};

// The elements are copied out of the heap, so a caller such as mat_product can store its result
// under the name of one of its operands.
Dense dense(const char* name) {
    Dense d;
    MatHandle h;
    mat_find(name, &h);
    d.rows = h.rows;
    d.cols = h.cols;
    d.v.resize(static_cast<size_t>(h.rows) * h.cols);
    mat_read_all(&h, d.v.data());
    return d;
}

// Element (i, j) of op(M).
double op_at(const Dense& m, bool transposed, int i, int j) {
    return transposed ? m.at(j, i) : m.at(i, j);
}

}  // namespace

int mat_product(const char* result, const char* a, const char* b, int flags, double* w) {
    const Dense A = dense(a), B = dense(b);
    const bool ta = flags & MAT_TRANSPOSE_A, tb = flags & MAT_TRANSPOSE_B;
    // Bits 2-3 give the mode and bits 0-1 stay independent of it: flags 6 is MAT_SCALE_COLS with
    // MAT_TRANSPOSE_A, so (6 >> 2) % 4 = 1 and ta is set.
    const int mode = (flags >> 2) % 4;
    const int ar = ta ? A.cols : A.rows, ac = ta ? A.rows : A.cols;
    const int br = tb ? B.cols : B.rows, bc = tb ? B.rows : B.cols;
    // The result is op(A)'s rows by op(B)'s columns unless one operand is only a row of scale
    // factors. A 3 x 2 A scaled by a 1 x 2 B in mode 1 keeps A's shape, 3 x 2; mode 2 takes the
    // shape of op(B) in the same way.
    int p = ar, q = bc;
    if (mode == 1) q = ac;
    if (mode == 2) p = br;
    const int ms = mat_matsize();
    if (p > ms || q > ms) return err_report(ERR_MATSIZE);
    // The sum runs over the shorter of the two inner lengths, which keeps both reads inside their
    // arrays; 3 columns against 2 rows sum 2 terms. Different lengths raise no error here.
    const int inner = ac < br ? ac : br;
    for (int i = 0; i < p; ++i)
        for (int j = 0; j < q; ++j) {
            double s;
            switch (mode) {
            case 1: s = op_at(A, ta, i, j) * B.at(0, j); break;
            case 2: s = A.at(0, i) * op_at(B, tb, i, j); break;
            // With B's first row (2, 3), element (0, 1) is multiplied by 3 * 2 = 6 and element (1,
            // 1) by 3 * 3 = 9.
            case 3: s = op_at(A, ta, i, j) * B.at(0, j) * B.at(0, i); break;
            default:
                s = 0;
                for (int k = 0; k < inner; ++k) s += op_at(A, ta, i, k) * op_at(B, tb, k, j);
                break;
            }
            // Rows in w lie matsize apart whatever the width of the result, and mat_store_strided
            // below is given the same stride.
            w[static_cast<int64_t>(i) * ms + j] = s;
        }
    if (!mat_store_strided(result, MAT_FULL, w, ms, 0, p - 1, 0, q - 1)) return ERR_HEAP_FULL;
    return mat_break_code();
}

int mat_product_alloc(const char* result, const char* a, const char* b, int flags) {
    auto w = alloc_work(square());
    if (!w) return ERR_WORK_ALLOC;
    return mat_product(result, a, b, flags, w.get());
}

int mat_scaled_identity(const char* name, int n, double v) {
    MatHandle h;
    if (!mat_create(&h, name, MAT_FULL, n, n)) return ERR_HEAP_FULL;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) mat_set_elem(&h, i, j, i == j ? v : 0.0);
    return mat_break_code();
}

int mat_diag_from_vec_work(const char* result, const char* vec, double* w) {
    MatHandle h;
    mat_find(vec, &h);
    // Either orientation is accepted, and a 1 x 1 matrix counts as a row.
    if (h.rows != 1 && h.cols != 1) return err_report(ERR_CONFORMABILITY);
    const int n = h.rows == 1 ? h.cols : h.rows;
    const int ms = mat_matsize();
    // w has room for matsize rows and columns only, so a longer vector has to be refused before
    // the fill below.
    if (h.kind != MAT_FULL || n > ms) return err_report(ERR_MATSIZE);
    std::vector<double> v(static_cast<size_t>(n));
    // An n x 1 and a 1 x n matrix read row by row give the same run of n values, so v[i] is
    // element i in both cases.
    mat_read_all(&h, v.data());
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) w[static_cast<int64_t>(i) * ms + j] = i == j ? v[i] : 0.0;
    if (!mat_store_strided(result, MAT_SYM, w, ms, 0, n - 1, 0, n - 1)) return ERR_HEAP_FULL;
    return mat_break_code();
}

int mat_diag_from_vec(const char* result, const char* vec) {
    auto w = alloc_work(square());
    if (!w) return ERR_WORK_ALLOC;
    return mat_diag_from_vec_work(result, vec, w.get());
}

int mat_syminv(const char* result, const char* src, double* w) {
    if (mat_load(src, w)) return err_report(ERR_MATSIZE);
    MatHandle h;
    mat_find(src, &h);
    // Only the row count is taken, so src has to be square.
    const int n = h.rows;
    // The inverse is formed in place in w. A nonzero code leaves before the store, so result is
    // untouched when the inversion fails.
    if (int rc = num_sweep_inv(w, 0, n - 1, -1)) return rc;
    // An empty matrix would give the range 0 to -1; the store is skipped and the call still
    // succeeds.
    if (n > 0 && !mat_store_strided(result, MAT_SYM, w, mat_matsize(), 0, n - 1, 0, n - 1)) return ERR_HEAP_FULL;
    return mat_break_code();
}

int mat_syminv_alloc(const char* result, const char* src) {
    auto w = alloc_work(square());
    if (!w) return ERR_WORK_ALLOC;
    return mat_syminv(result, src, w.get());
}

int mat_symeigen_work(const char* name, const char* values, double* w, double* v) {
    if (mat_load(name, w)) return err_report(ERR_MATSIZE);
    MatHandle h;
    mat_find(name, &h);
    const int n = h.rows;
    // The eigenvectors replace the matrix in w and the eigenvalues go to v. Nothing has been
    // stored yet, so a failure here leaves the named matrix as it was.
    if (num_symeigen(n, w, v) != 0) return 9802;
    if (!mat_store_full(name, w, n, n)) return ERR_HEAP_FULL;
    // The eigenvalues go out as one row of n. The eigenvectors are already stored under name at
    // this point, so a full heap here returns with name changed.
    if (!mat_store_strided(values, MAT_FULL, v, n, 0, 0, 0, n - 1)) return ERR_HEAP_FULL;
    return mat_break_code();
}

int mat_symeigen(const char* name, const char* values) {
    auto w = alloc_work(square());
    auto v = alloc_work(static_cast<size_t>(mat_matsize()));
    // A failed allocation is reported with the code of a failed decomposition, not with
    // ERR_WORK_ALLOC.
    if (!w || !v) return 9802;
    return mat_symeigen_work(name, values, w.get(), v.get());
}

int mat_map(const char* result, const char* src, double (*fn)(double)) {
    MatHandle s;
    mat_find(src, &s);
    if (std::strcmp(result, src) == 0) {
        if (s.kind == MAT_SPARSE || !s.obj) return mat_break_code();
        const bool sym = s.kind == MAT_SYM;
        // For symmetric storage only j <= i is visited, because (i, j) and (j, i) share one stored
        // value. Visiting both would apply fn twice: a doubling fn would turn 3 into 12.
        for (int i = 0; i < s.rows; ++i)
            for (int j = 0; j < (sym ? i + 1 : s.cols); ++j)
                mat_set_elem(&s, i, j, fn(mat_get_elem(&s, i, j)));
        return mat_break_code();
    }
    const Dense d = dense(src);
    MatHandle r;
    if (!mat_create(&r, result, MAT_FULL, d.rows, d.cols)) return ERR_HEAP_FULL;
    for (int i = 0; i < d.rows; ++i)
        for (int j = 0; j < d.cols; ++j) mat_set_elem(&r, i, j, fn(d.at(i, j)));
    return mat_break_code();
}

int mat_map2(const char* result, const char* a, const char* b, double (*fn)(double, double)) {
    const Dense A = dense(a);
    MatHandle r;
    if (std::strcmp(result, a) == 0) mat_find(a, &r);
    else if (!mat_create(&r, result, MAT_FULL, A.rows, A.cols)) return ERR_HEAP_FULL;
    const Dense B = dense(b);
    if (B.rows != A.rows || B.cols != A.cols) return err_report(ERR_CONFORMABILITY);
    mat_find(result, &r);
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j) mat_set_elem(&r, i, j, fn(A.at(i, j), B.at(i, j)));
    return mat_break_code();
}

// r0 and c0 are 0-based and the store takes inclusive bounds: r0 = 2 with nrows = 3 copies rows 2
// to 4. The block is not checked against the size of src, so the caller must keep it inside.
int mat_sub_block(const char* result, int nrows, int ncols, const char* src, int r0, int c0, double* w) {
    if (mat_load(src, w)) return err_report(ERR_MATSIZE);
    const int ms = mat_matsize();
    if (!mat_store_strided(result, MAT_FULL, w, ms, r0, r0 + nrows - 1, c0, c0 + ncols - 1)) return ERR_HEAP_FULL;
    return mat_break_code();
}

int mat_sub_block_alloc(const char* result, int nrows, int ncols, const char* src, int r0, int c0) {
    auto w = alloc_work(square());
    if (!w) return ERR_WORK_ALLOC;
    return mat_sub_block(result, nrows, ncols, src, r0, c0, w.get());
}

double mat_trace(const char* name, int type) {
    MatTypeGuard guard(type);
    MatHandle h;
    mat_find(name, &h);
    double s = 0.0;
    if (h.obj)
        for (int i = 0; i < h.rows && i < h.cols; ++i) s += mat_get_elem(&h, i, i);
    return s;
}

// Relative length below which an orthogonalized row has vanished.
constexpr double GS_RESIDUE = 1e-10;

// Both matrices are changed in place. Every step on A is repeated on B, so a B that starts as the
// identity ends as the matrix that turns the old A into the new one. When a row r is rejected, the
// changes already made to both matrices stay.
int mat_gram_schmidt_rows(const char* a, const char* b) {
    MatHandle ha, hb;
    mat_find(a, &ha);
    mat_find(b, &hb);
    if (ha.rows != hb.rows) return 9999;
    // A row whose length falls to a rounding residue of what it was is a
    // combination of the rows before it: it counts as of zero length.
    std::vector<double> start(static_cast<size_t>(ha.rows), 0.0);
    // The squared lengths are taken before any row changes; the test below needs them to tell a
    // row that was always short from one that has cancelled out.
    for (int r = 0; r < ha.rows; ++r)
        for (int j = 0; j < ha.cols; ++j) start[r] += mat_get_elem(&ha, r, j) * mat_get_elem(&ha, r, j);
    for (int r = 0; r < ha.rows; ++r) {
        double s = 0.0;
        for (int j = 0; j < ha.cols; ++j) s += mat_get_elem(&ha, r, j) * mat_get_elem(&ha, r, j);
        // s is a squared length, so the tolerance is squared too: a row that started with squared
        // length 4 is rejected once s is at most 4e-20. The first row gives 2, the second 3.
        if (s == 0.0 || s <= GS_RESIDUE * GS_RESIDUE * start[r]) return r + 2;
        const double root = std::sqrt(s);
        for (int j = 0; j < ha.cols; ++j) mat_set_elem(&ha, r, j, mat_get_elem(&ha, r, j) / root);
        for (int j = 0; j < hb.cols; ++j) mat_set_elem(&hb, r, j, mat_get_elem(&hb, r, j) / root);
        // The new unit row is removed from all later rows at once, so later projections use rows
        // already reduced. Rows (3, 4) and (1, 0): the first becomes (0.6, 0.8), q is 0.6, and the
        // second becomes (0.64, -0.48), which is scaled to (0.8, -0.6) on its own turn.
        for (int i = r + 1; i < ha.rows; ++i) {
            // q must be complete before row i is changed, and the same q then serves the row of B.
            double q = 0.0;
            for (int j = 0; j < ha.cols; ++j) q += mat_get_elem(&ha, r, j) * mat_get_elem(&ha, i, j);
            for (int j = 0; j < ha.cols; ++j)
                mat_set_elem(&ha, i, j, mat_get_elem(&ha, i, j) - q * mat_get_elem(&ha, r, j));
            for (int j = 0; j < hb.cols; ++j)
                mat_set_elem(&hb, i, j, mat_get_elem(&hb, i, j) - q * mat_get_elem(&hb, r, j));
        }
    }
    return mat_break_code();
}
