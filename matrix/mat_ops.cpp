// Matrix-language operations on named matrices.
//
// Each operation loads its operands out of the store first, computes into
// the work array and stores the result last, so the result may carry the
// name of an operand. Missing values in operands give missing results and
// any result that is not finite is stored as missing.
#include "matrix/mat_ops.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "data/missing.h"
#include "data/numeric.h"
#include "engine/messages.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "estimation/est_results.h"
#include "matrix/mat_family.h"
#include "matrix/num_decomp.h"
#include "matrix/num_sweep.h"

namespace {

// An operand copied out of the store, both triangles and zeros included.
struct Operand {
    int rows = 0, cols = 0;
    int kind = MAT_FULL;
    std::vector<double> v;
    MatStripe row_names, col_names;
    // Elements are packed row by row with a stride of cols, not of matsize as in Work::at. In a 2
    // x 3 operand, element (1,2) is v[5].
    double at(int i, int j) const { return v[static_cast<size_t>(i) * cols + j]; }
    bool has_missing() const {
        for (double x : v)
            if (is_missing(x)) return true;
        return false;
    }
};

int matsize_error() { return err_report(ERR_MATSIZE); }

// Takes 64-bit sizes so that a caller can pass a sum or product of two dimensions that would
// overflow an int.
bool fits(int64_t rows, int64_t cols) {
    const int64_t ms = mat_matsize();
    return rows <= ms && cols <= ms;
}

// Fetches (111 when absent), checks against matsize (908) and copies.
int load(const char* internal, Operand* o) {
    MatHandle h;
    if (int rc = mat_fetch(internal, &h)) return rc;
    // Checked before anything is copied. The work array is matsize x matsize, so an operand that
    // passes here also fits there.
    if (!fits(h.rows, h.cols)) return matsize_error();
    o->rows = h.rows;
    o->cols = h.cols;
    o->kind = h.kind;
    o->v.resize(static_cast<size_t>(h.rows) * h.cols);
    mat_read_all(&h, o->v.data());
    o->row_names = mat_read_stripe(internal, 1, h.rows);
    o->col_names = mat_read_stripe(internal, 2, h.cols);
    return 0;
}

// An empty operand: absent, or without rows or columns.
bool is_empty(const char* internal) {
    // Selecting takes the whole internal name, while the lookup takes it without its kind letter,
    // hence internal + 1. A failed lookup shows as a null h.obj and is no error here.
    MatHandle h;
    mat_select(internal);
    mat_find(internal + 1, &h);
    return !h.obj || h.rows == 0 || h.cols == 0;
}

// The evaluation's work array, or one of our own when none was given.
class Work {
public:
    // A failed allocation leaves get() null instead of throwing. Callers test get() before they
    // touch an element and return ERR_WORK_ALLOC.
    explicit Work(double* w) : w_(w) {
        if (!w_) {
            const size_t n = static_cast<size_t>(mat_matsize()) * mat_matsize();
            own_.reset(new (std::nothrow) double[n > 0 ? n : 1]);
            w_ = own_.get();
        }
    }
    double* get() const { return w_; }
    // Rows lie matsize apart whatever the size of the matrix held. With a matsize of 40, element
    // (2,3) is w_[83]. Code that receives the bare pointer must use the same stride.
    double& at(int i, int j) const { return w_[static_cast<int64_t>(i) * mat_matsize() + j]; }

private:
    double* w_;
    // Stays null when the caller lent an array, so a borrowed array is not freed here.
    std::unique_ptr<double[]> own_;
};

// Stores the result as the last step. Unless f is set, the old matrix r is dropped first, which
// may be an operand, so values and names must have been copied out by then.
int finish(const char* r, int kind, const Work& w, int rows, int cols, const MatStripe& rn,
           const MatStripe& cn, bool f) {
    if (!f) mat_drop_internal(r);
    return mat_store_named(r, kind, w.get(), mat_matsize(), rows, cols, rn, cn);
}

// Missing values are tested for because they compare and multiply like ordinary numbers. A missing
// factor wins even over a zero one.
double mul_m(double a, double b) { return is_missing(a) || is_missing(b) ? MISSING : a * b; }

// The result keeps the names of a. The caller picks the kind: mat_op_scale keeps that of its
// operand, mat_op_mul asks for a full matrix.
int store_scaled(const char* r, const Operand& a, double s, bool f, const Work& w, int kind) {
    for (int i = 0; i < a.rows; ++i)
        for (int j = 0; j < a.cols; ++j) w.at(i, j) = mul_m(s, a.at(i, j));
    return finish(r, kind, w, a.rows, a.cols, a.row_names, a.col_names, f);
}

int square_required(const Operand& a) { return a.rows == a.cols ? 0 : err_report(ERR_CONFORMABILITY); }

// The decompositions have no meaning for a matrix with missing values.
int no_missing(const Operand& a) { return a.has_missing() ? err_report(ERR_MATRIX_MISSING) : 0; }

// A matrix stored as symmetric is accepted by its kind alone. Another one is compared element by
// element through the store, so internal must still name the matrix that a was loaded from.
int symmetric_required(const char* internal, const Operand& a) {
    if (int rc = square_required(a)) return rc;
    return a.kind == MAT_SYM || mat_is_symmetric(internal) ? 0 : err_report(ERR_NOT_SYMMETRIC);
}

// Copies row by row because the strides differ: cols in the operand, matsize in the work array.
void load_into(const Operand& a, const Work& w) {
    for (int i = 0; i < a.rows; ++i)
        std::memcpy(&w.at(i, 0), &a.v[static_cast<size_t>(i) * a.cols], sizeof(double) * a.cols);
}

// A row or column name of the left Kronecker operand as an equation: a
// placeholder counts as r<i> or c<j>.
void kron_names(const MatStripe& outer, const MatStripe& inner, char letter, MatStripe* out) {
    // The order matches the row and column numbering in mat_op_kron, with the outer index slowest.
    // Outer names x, | and inner names a, b with letter r give x:a, x:b, r2:a, r2:b. The equations
    // of both operands are lost.
    out->clear();
    for (size_t i = 0; i < outer.size(); ++i) {
        char eq[MATNAME_EQ + 1];
        if (outer[i].name[0] == '|') mat_numbered_name(eq, letter, static_cast<int>(i) + 1);
        else tok_copy_bounded(eq, outer[i].name, sizeof eq);
        for (const MatName& n : inner) {
            MatName m = n;
            std::memcpy(m.eq, eq, sizeof m.eq);
            out->push_back(m);
        }
    }
}

// Either operand may be empty (absent or 0 x 0): the result is the other.
int join_empty(const char* r, const char* a, const char* b, bool f, const Work& w, bool* done) {
    *done = false;
    // Must run before the operands are loaded, since load treats an absent matrix as an error.
    // From here on done is set even when the copy fails, so callers return on either rc or done.
    const bool ea = is_empty(a), eb = is_empty(b);
    if (!ea && !eb) return 0;
    *done = true;
    Operand o;
    // With both operands empty this loads b, so an absent b ends in the error of load.
    if (int rc = load(ea ? b : a, &o)) return rc;
    load_into(o, w);
    return finish(r, o.kind == MAT_SYM ? MAT_SYM : MAT_FULL, w, o.rows, o.cols, o.row_names,
                  o.col_names, f);
}

}  // namespace

// The value itself serves as a 1 x 1 array with stride 1, so no work array is needed. A missing
// value is refused before r is dropped.
int mat_from_scalar(const char* r, bool placeholder, double value, bool drop_first) {
    if (is_missing(value)) return err_report(ERR_MATRIX_MISSING);
    if (drop_first) mat_drop_internal(r);
    MatStripe rn(1), cn(1);
    // The placeholder "|" is the mark that kron_names replaces by a numbered name.
    std::strcpy(rn[0].name, placeholder ? "|" : "r1");
    std::strcpy(cn[0].name, placeholder ? "|" : "c1");
    return mat_store_named(r, MAT_FULL, &value, 1, 1, 1, rn, cn);
}

// The size is rounded to an integer first, and missing is tested before the rounding. The result
// goes to finish with f set, so an existing r is not dropped beforehand.
int mat_op_identity(const char* r, double* w, double n) {
    if (is_missing(n) || num_round_int(n) < 1) return err_report(ERR_SYNTAX);
    const int k = num_round_int(n);
    if (!fits(k, k)) return matsize_error();
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) work.at(i, j) = i == j ? 1.0 : 0.0;
    return finish(r, MAT_SYM, work, k, k, mat_default_stripe('r', k), mat_default_stripe('c', k),
                  true);
}

int mat_op_constant(const char* r, double rows, double cols, double z, double* w) {
    if (is_missing(rows) || is_missing(cols)) return err_report(ERR_SYNTAX);
    const int nr = num_round_int(rows), nc = num_round_int(cols);
    if (nr < 1 || nc < 1) return err_report(ERR_SYNTAX);
    if (!fits(nr, nc)) return matsize_error();
    if (is_missing(z)) return err_report(ERR_CONFORMABILITY);
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    for (int i = 0; i < nr; ++i)
        for (int j = 0; j < nc; ++j) work.at(i, j) = z;
    // A square matrix of one repeated value is symmetric and is stored as such.
    return finish(r, nr == nc ? MAT_SYM : MAT_FULL, work, nr, nc, mat_default_stripe('r', nr),
                  mat_default_stripe('c', nc), true);
}

// Sizes must agree exactly; there is no scalar case as in mat_op_mul. Row and column names come
// from b, and the result is symmetric only when both operands are stored so.
int mat_op_add(const char* r, const char* a, const char* b, bool f, double* w) {
    Operand A, B;
    if (int rc = load(a, &A)) return rc;
    if (int rc = load(b, &B)) return rc;
    if (A.rows != B.rows || A.cols != B.cols) return err_report(ERR_CONFORMABILITY);
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j) {
            const double x = A.at(i, j), y = B.at(i, j);
            work.at(i, j) = is_missing(x) || is_missing(y) ? MISSING : x + y;
        }
    const int kind = A.kind == MAT_SYM && B.kind == MAT_SYM ? MAT_SYM : MAT_FULL;
    return finish(r, kind, work, A.rows, A.cols, B.row_names, B.col_names, f);
}

int mat_op_scale(const char* r, const char* a, double s, bool f, double* w) {
    // A missing factor is an error, whereas missing elements of the matrix pass through as
    // missing.
    if (is_missing(s)) return err_report(ERR_MATRIX_MISSING);
    Operand A;
    if (int rc = load(a, &A)) return rc;
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    return store_scaled(r, A, s, f, work, A.kind);
}

int mat_op_transpose(const char* r, const char* a, bool f, double* w) {
    Operand A;
    if (int rc = load(a, &A)) return rc;
    // The values of a symmetric matrix do not change, so transposing it onto itself stores nothing
    // and leaves its names as they are. Under another name it is stored as full with the names
    // exchanged.
    if (std::strcmp(r, a) == 0 && A.kind == MAT_SYM) return 0;
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    for (int i = 0; i < A.cols; ++i)
        for (int j = 0; j < A.rows; ++j) work.at(i, j) = A.at(j, i);
    return finish(r, MAT_FULL, work, A.cols, A.rows, A.col_names, A.row_names, f);
}

int mat_op_mul(const char* r, const char* a, const char* b, bool f, double* w) {
    Operand A, B;
    if (int rc = load(a, &A)) return rc;
    if (int rc = load(b, &B)) return rc;
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    // A 1 x 1 operand acts as a scalar only when the sizes do not conform. 1 x 1 times 3 x 4
    // scales the second matrix and keeps its names, while 1 x 1 times 1 x 4 goes through the
    // ordinary product.
    if (A.cols != B.rows) {
        if (A.rows == 1 && A.cols == 1) return store_scaled(r, B, A.v[0], f, work, MAT_FULL);
        if (B.rows == 1 && B.cols == 1) return store_scaled(r, A, B.v[0], f, work, MAT_FULL);
        return err_report(ERR_CONFORMABILITY);
    }
    const int n = A.rows, m = B.cols, inner = A.cols;
    // Missing values are taken as 0 in the sums and their rows and columns
    // marked missing afterwards.
    std::vector<char> row_miss(static_cast<size_t>(n), 0), col_miss(static_cast<size_t>(m), 0);
    // Changes the loaded copies, not the stored operands. One missing element in row i of a makes
    // the whole of result row i missing, and one in column j of b does the same to column j, even
    // where the other factor is 0.
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < inner; ++k)
            if (is_missing(A.v[static_cast<size_t>(i) * inner + k])) {
                row_miss[i] = 1;
                A.v[static_cast<size_t>(i) * inner + k] = 0;
            }
    for (int k = 0; k < inner; ++k)
        for (int j = 0; j < m; ++j)
            if (is_missing(B.v[static_cast<size_t>(k) * m + j])) {
                col_miss[j] = 1;
                B.v[static_cast<size_t>(k) * m + j] = 0;
            }
    // Row i of the result accumulates a(i,k) times row k of B, k in order,
    // so each element is summed from k = 0 up.
    for (int i = 0; i < n; ++i) {
        // Writing through a bare row pointer works because the elements of one row are adjacent in
        // the work array; only the step between rows is matsize.
        double* out = &work.at(i, 0);
        std::fill(out, out + m, 0.0);
        const double* arow = &A.v[static_cast<size_t>(i) * inner];
        for (int k = 0; k < inner; ++k) {
            const double aik = arow[k];
            const double* brow = &B.v[static_cast<size_t>(k) * m];
            for (int j = 0; j < m; ++j) out[j] += aik * brow[j];
        }
        // Has to follow the sums, as a marker set earlier would take part in the additions.
        for (int j = 0; j < m; ++j)
            if (row_miss[i] || col_miss[j]) out[j] = MISSING;
    }
    return finish(r, MAT_FULL, work, n, m, A.row_names, B.col_names, f);
}

int mat_op_join_cols(const char* r, const char* a, const char* b, bool f, double* w) {
    // Comes before the operands are loaded because join_empty already needs the work array for its
    // copy.
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    bool done = false;
    if (int rc = join_empty(r, a, b, f, work, &done); rc || done) return rc;
    Operand A, B;
    if (int rc = load(a, &A)) return rc;
    if (int rc = load(b, &B)) return rc;
    if (A.rows != B.rows) return err_report(ERR_CONFORMABILITY);
    // Each width alone fits after load, but their sum may not, and writing past matsize would run
    // into the next row of the work array.
    if (!fits(A.rows, static_cast<int64_t>(A.cols) + B.cols)) return matsize_error();
    for (int i = 0; i < A.rows; ++i) {
        for (int j = 0; j < A.cols; ++j) work.at(i, j) = A.at(i, j);
        for (int j = 0; j < B.cols; ++j) work.at(i, A.cols + j) = B.at(i, j);
    }
    // Row names are taken from a alone; those of b are dropped without comparing them. The column
    // names follow the order of the blocks.
    MatStripe cn = A.col_names;
    cn.insert(cn.end(), B.col_names.begin(), B.col_names.end());
    return finish(r, MAT_FULL, work, A.rows, A.cols + B.cols, A.row_names, cn, f);
}

// The counterpart of mat_op_join_cols: b goes below a, the column counts must agree, and the
// column names come from a alone.
int mat_op_join_rows(const char* r, const char* a, const char* b, bool f, double* w) {
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    bool done = false;
    if (int rc = join_empty(r, a, b, f, work, &done); rc || done) return rc;
    Operand A, B;
    if (int rc = load(a, &A)) return rc;
    if (int rc = load(b, &B)) return rc;
    if (A.cols != B.cols) return err_report(ERR_CONFORMABILITY);
    if (!fits(static_cast<int64_t>(A.rows) + B.rows, A.cols)) return matsize_error();
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j) work.at(i, j) = A.at(i, j);
    for (int i = 0; i < B.rows; ++i)
        for (int j = 0; j < B.cols; ++j) work.at(A.rows + i, j) = B.at(i, j);
    MatStripe rn = A.row_names;
    rn.insert(rn.end(), B.row_names.begin(), B.row_names.end());
    return finish(r, MAT_FULL, work, A.rows + B.rows, A.cols, rn, A.col_names, f);
}

int mat_op_kron(const char* r, const char* a, const char* b, bool f, double* w) {
    Operand A, B;
    if (int rc = load(a, &A)) return rc;
    if (int rc = load(b, &B)) return rc;
    // Computed in 64 bits and checked before use, so the later casts to int lose nothing.
    const int64_t rows = static_cast<int64_t>(A.rows) * B.rows;
    const int64_t cols = static_cast<int64_t>(A.cols) * B.cols;
    if (!fits(rows, cols)) return matsize_error();
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    // Block (i,j) of the result is a(i,j) times b. With b of size 2 x 3, a(1,0) times b(1,2) lands
    // in row 1*2+1 = 3 and column 0*3+2 = 2.
    for (int i = 0; i < A.rows; ++i)
        for (int j = 0; j < A.cols; ++j)
            for (int k = 0; k < B.rows; ++k)
                for (int l = 0; l < B.cols; ++l)
                    work.at(i * B.rows + k, j * B.cols + l) = mul_m(A.at(i, j), B.at(k, l));
    MatStripe rn, cn;
    kron_names(A.row_names, B.row_names, 'r', &rn);
    kron_names(A.col_names, B.col_names, 'c', &cn);
    return finish(r, MAT_FULL, work, static_cast<int>(rows), static_cast<int>(cols), rn, cn, f);
}

int mat_op_syminv(const char* r, const char* a, double* w) {
    Operand A;
    if (int rc = load(a, &A)) return rc;
    if (int rc = symmetric_required(a, A)) return rc;
    if (int rc = no_missing(A)) return rc;
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    // The sweep inverts in place over rows 0 to n-1, so it works on this copy and a failure leaves
    // the stored matrices untouched.
    load_into(A, work);
    if (int rc = num_sweep_inv(work.get(), 0, A.rows - 1, -1)) return rc;
    // The inverse maps the other way round, so its rows take the column names of a and its columns
    // the row names.
    return finish(r, MAT_SYM, work, A.rows, A.rows, A.col_names, A.row_names, true);
}

int mat_op_corr(const char* r, const char* a, bool f, double* w) {
    Operand A;
    if (int rc = load(a, &A)) return rc;
    if (int rc = symmetric_required(a, A)) return rc;
    const int n = A.rows;
    std::vector<double> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Zero and negative variances are refused, and written this way the test refuses NaN too.
        // A missing variance compares as positive and is dealt with on the next line.
        if (!(A.at(i, i) > 0)) return err_report(ERR_MATRIX_MISSING);
        s[i] = is_missing(A.at(i, i)) ? MISSING : std::sqrt(A.at(i, i));
    }
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = A.at(i, j);
            // A missing variance blanks its whole row and column. Otherwise variances 4 and 9 with
            // covariance 3 give 3 / (2 * 3) = 0.5. The diagonal is set to 1 directly so that
            // rounding cannot disturb it.
            if (is_missing(x) || is_missing(s[i]) || is_missing(s[j])) work.at(i, j) = MISSING;
            else work.at(i, j) = i == j ? 1.0 : x / (s[i] * s[j]);
        }
    return finish(r, MAT_SYM, work, n, n, A.row_names, A.col_names, f);
}

int mat_op_diag(const char* r, const char* v, bool f, double* w) {
    Operand V;
    if (int rc = load(v, &V)) return rc;
    if (V.rows != 1 && V.cols != 1) return err_report(ERR_CONFORMABILITY);
    // A 1 x 1 operand counts as a row and so gives its column name to both sides of the result.
    const bool row = V.rows == 1;
    const int n = row ? V.cols : V.rows;
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    // V.v[i] is the i-th element in both orientations, because a single row or column is packed
    // without gaps.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) work.at(i, j) = i == j ? V.v[i] : 0.0;
    const MatStripe& names = row ? V.col_names : V.row_names;
    return finish(r, MAT_SYM, work, n, n, names, names, f);
}

int mat_op_vecdiag(const char* r, const char* a, bool f, double* w) {
    Operand A;
    if (int rc = load(a, &A)) return rc;
    if (int rc = square_required(A)) return rc;
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    for (int j = 0; j < A.cols; ++j) work.at(0, j) = A.at(j, j);
    return finish(r, MAT_FULL, work, 1, A.cols, mat_default_stripe('r', 1), A.col_names, f);
}

int mat_op_cholesky(const char* r, const char* a, bool f, double* w) {
    Operand A;
    if (int rc = load(a, &A)) return rc;
    if (int rc = symmetric_required(a, A)) return rc;
    if (int rc = no_missing(A)) return rc;
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    // Reads the packed operand with stride A.cols and writes with stride matsize. The routine
    // returns a bare code, and the message is issued here.
    if (int rc = num_cholesky(A.v.data(), A.cols, work.get(), mat_matsize(), A.rows)) return err_report(rc);
    // The factor comes from the lower triangle; the upper one is zero.
    return finish(r, MAT_FULL, work, A.rows, A.rows, A.row_names, A.col_names, f);
}

// Unlike the mat_op_ functions, this writes element by element into r, which must exist with the
// right size, and leaves names to the caller. The checks for a square matrix without missing
// values are also the caller's, as in mat_op_inv.
int mat_lu_invert(const char* r, const char* a, double* w) {
    Operand A;
    if (int rc = load(a, &A)) return rc;
    const int n = A.rows, ms = mat_matsize();
    std::unique_ptr<int[]> index(new (std::nothrow) int[ms > 0 ? ms : 1]);
    std::unique_ptr<double[]> column(new (std::nothrow) double[ms > 0 ? ms : 1]);
    std::unique_ptr<double[]> scale(new (std::nothrow) double[ms > 0 ? ms : 1]);
    if (!index || !column || !scale) return ERR_WORK_ALLOC;
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    load_into(A, work);
    int parity = 1;
    if (int rc = num_lu_decompose(work.get(), n, index.get(), &parity, scale.get()))
        return err_report(rc);
    MatHandle h;
    mat_select(r);
    mat_find(r + 1, &h);
    // Solving for the j-th unit vector gives column j of the inverse. The factors and the row
    // order in index are reused for all n solutions.
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) column[i] = i == j ? 1.0 : 0.0;
        num_lu_solve(work.get(), n, index.get(), column.get());
        for (int i = 0; i < n; ++i) {
            const double x = column[i];
            // A finite value at or above MISSING would be read as a missing one, so it is stored
            // as MISSING just like an infinity or NaN.
            mat_set_elem(&h, i, j, std::isfinite(x) && x < MISSING ? x : MISSING);
        }
    }
    return 0;
}

int mat_op_inv(const char* r, const char* a, bool f, double* w) {
    Operand A;
    if (int rc = load(a, &A)) return rc;
    if (int rc = square_required(A)) return rc;
    if (int rc = no_missing(A)) return rc;
    // Built under the scratch name and moved into place only when it worked.
    char scratch[MAT_INTERNAL_BUF];
    mat_internal_name(scratch, "1<>2", 'm');
    MatHandle h;
    if (int rc = mat_create_named(&h, scratch, MAT_FULL, A.rows, A.rows)) return rc;
    // On failure only the scratch matrix goes; r keeps its old contents because it has not been
    // touched yet.
    if (int rc = mat_lu_invert(scratch, a, w)) {
        mat_drop_internal(scratch);
        return rc;
    }
    // Rows and columns exchange names as in mat_op_syminv.
    if (int rc = mat_write_stripe(scratch, 1, A.col_names)) return rc;
    if (int rc = mat_write_stripe(scratch, 2, A.row_names)) return rc;
    if (!f) mat_drop_internal(r);
    return mat_move(r, scratch, true);
}

int mat_op_sweep(const char* r, const char* a, double k, bool f, double* w) {
    Operand A;
    if (int rc = load(a, &A)) return rc;
    if (int rc = square_required(A)) return rc;
    if (is_missing(k)) return err_report(ERR_MATRIX_MISSING);
    // k counts from 1 and is rounded, so 1.8 sweeps on the second row and column, p = 1.
    const int p = num_round_int(k) - 1;
    if (p < 0 || p >= A.rows) return err_report(ERR_CONFORMABILITY);
    const double piv = A.at(p, p);
    if (piv == 0 || is_missing(piv)) return err_report(ERR_MATRIX_MISSING);
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    const int n = A.rows;
    // All terms are read from the loaded copy, so the order of the loops does not matter. Sweeping
    // the rows (2,4) and (6,5) on k = 1 gives (0.5,2) and (-3,-7), the last from 5 - 6*4/2.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = A.at(i, j);
            double v;
            if (i == p && j == p) v = 1.0 / piv;
            else if (i == p) v = is_missing(x) ? MISSING : x / piv;
            else if (j == p) v = is_missing(x) ? MISSING : -x / piv;
            else if (is_missing(x) || is_missing(A.at(i, p)) || is_missing(A.at(p, j))) v = MISSING;
            else v = x - A.at(i, p) * A.at(p, j) / piv;
            work.at(i, j) = v;
        }
    MatStripe rn = A.row_names, cn = A.col_names;
    // The swept row and column change roles, so they exchange their names.
    std::swap(rn[p], cn[p]);
    return finish(r, MAT_FULL, work, n, n, rn, cn, f);
}

int mat_get_result(const char* name, double* w) {
    if (g_est_kind == 0) return err_report(ERR_NO_ESTIMATES);
    MatTypeGuard est_type(OBJ_EST);
    MatHandle h;
    mat_find(name, &h);
    // The estimation type is needed only for the lookup. It is put back before the error return
    // and before the result is stored as a user matrix.
    est_type.restore();
    char target[MAT_INTERNAL_BUF];
    mat_internal_name(target, MAT_WORK1, 'm');
    if (!h.obj) return err_name(5, name);
    const bool is_b = std::strcmp(name, "_b") == 0, is_v = std::strcmp(name, "VCE") == 0;
    int rows = h.rows, cols = h.cols;
    // These coefficients are laid out as one row, so a 2 x 3 matrix becomes 1 x 6. The size check
    // must follow, since it is the flattened width that has to fit.
    if (is_b && g_est_kind == EST_MLOGIT) {
        if (h.kind != MAT_FULL) return err_report(ERR_NO_ESTIMATES);
        cols = rows * cols;
        rows = 1;
    }
    if (!fits(rows, cols)) return matsize_error();
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    // The variance matrix is not copied through the handle but loaded by est_variance_load
    // straight into the work array.
    if (is_v) {
        int k = 0;
        if (int rc = est_variance_load(work.get(), &k)) return err_report(rc);
    } else {
        std::vector<double> all(static_cast<size_t>(h.rows) * h.cols);
        mat_read_all(&h, all.data());
        // Walks the source row by row and splits k by the new width. Flattened from 2 x 3, element
        // (1,2) has k = 5 and lands in column 5 of the single row.
        for (int64_t k = 0; k < static_cast<int64_t>(rows) * cols; ++k)
            work.at(static_cast<int>(k / cols), static_cast<int>(k % cols)) = all[static_cast<size_t>(k)];
    }
    MatStripe names = est_result_stripe();
    MatStripe rn = mat_default_stripe('r', rows), cn = mat_default_stripe('c', cols);
    // The list may hold more names than needed and is then cut to size. When it holds too few, the
    // numbered default names stay.
    if (is_v && static_cast<int>(names.size()) >= rows) {
        names.resize(static_cast<size_t>(rows));
        rn = cn = names;
    } else if (is_b && !names.empty() && static_cast<int>(names.size()) >= cols) {
        names.resize(static_cast<size_t>(cols));
        cn = names;
        rn = mat_default_stripe('y', rows);
    }
    return mat_store_replacing(target, is_v ? MAT_SYM : MAT_FULL, work.get(), mat_matsize(), rows, cols,
                           rn, cn);
}

int mat_op_get(const char* r, const char* name, double* w) {
    char work_name[MAT_INTERNAL_BUF];
    mat_internal_name(work_name, MAT_WORK1, 'm');
    // The copy is first built under the work name and then moved to r. After a failure the work
    // matrix is dropped and r is left alone.
    if (int rc = mat_get_result(name, w)) {
        mat_drop_internal(work_name);
        return rc;
    }
    return mat_move(r, work_name, true);
}

// The bounds are 1-based and inclusive, in the order first row, first column, last row, last
// column. They are checked against the stored size before the matrix is copied.
int mat_extract_block(const char* r, const char* a, int r1, int c1, int r2, int c2, double* w) {
    Operand A;
    MatHandle h;
    if (int rc = mat_fetch(a, &h)) return rc;
    if (r1 < 1 || r1 > r2 || r2 > h.rows || c1 < 1 || c1 > c2 || c2 > h.cols)
        return err_report(ERR_CONFORMABILITY);
    if (int rc = load(a, &A)) return rc;
    const int rows = r2 - r1 + 1, cols = c2 - c1 + 1;
    Work work(w);
    if (!work.get()) return ERR_WORK_ALLOC;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) work.at(i, j) = A.at(r1 - 1 + i, c1 - 1 + j);
    // Iterator ranges exclude their end, so rows 2 to 3 are begin()+1 up to begin()+3.
    MatStripe rn(A.row_names.begin() + (r1 - 1), A.row_names.begin() + r2);
    MatStripe cn(A.col_names.begin() + (c1 - 1), A.col_names.begin() + c2);
    return finish(r, MAT_FULL, work, rows, cols, rn, cn, std::strcmp(r, a) == 0);
}

int mat_op_submatrix(const char* r, const char* a, double r1, double r2, double c1, double c2,
                     double* w) {
    MatHandle h;
    if (int rc = mat_fetch(a, &h)) return rc;
    int bounds[4];
    const double given[4] = {r1, r2, c1, c2};
    const int last[2] = {h.rows, h.cols};
    for (int side = 0; side < 2; ++side) {
        const double lo = given[2 * side], hi = given[2 * side + 1];
        // An omitted upper bound means the last row or column, and an omitted lower one then means
        // 1: for 5 rows, (2, missing) gives 2 to 5. A given upper bound without a lower one is an
        // error.
        if (is_missing(hi)) {
            bounds[2 * side + 1] = last[side];
            bounds[2 * side] = is_missing(lo) ? 1 : num_round_int(lo);
        } else {
            if (is_missing(lo)) return err_report(ERR_CONFORMABILITY);
            bounds[2 * side] = num_round_int(lo);
            bounds[2 * side + 1] = num_round_int(hi);
        }
    }
    // The order changes here from row pair and column pair to first corner and last corner.
    // mat_extract_block does the range checks.
    return mat_extract_block(r, a, bounds[0], bounds[2], bounds[1], bounds[3], w);
}

// ---------------------------------------------------------------- functions of expressions

namespace {

// The matrix of an internal name, or false when absent or empty.
bool peek(const char* internal, MatHandle* h) {
    MatTypeGuard type;
    mat_select(internal);
    mat_find(internal + 1, h);
    return h->obj && h->rows > 0 && h->cols > 0;
}

double finite_or_missing(double v) { return std::isfinite(v) && v < MISSING ? v : MISSING; }

}  // namespace

double mat_fn_trace(const char* a) {
    MatHandle h;
    if (!peek(a, &h) || h.rows != h.cols) return MISSING;
    double s = 0;
    for (int i = 0; i < h.rows; ++i) {
        const double x = mat_get_elem(&h, i, i);
        if (is_missing(x)) return MISSING;
        s += x;
    }
    return finite_or_missing(s);
}

double mat_fn_diag0cnt(const char* a) {
    MatHandle h;
    if (!peek(a, &h) || h.rows != h.cols) return MISSING;
    int n = 0;
    // Counts exact zeros; tiny values and missing ones do not count.
    for (int i = 0; i < h.rows; ++i)
        if (mat_get_elem(&h, i, i) == 0.0) ++n;
    return n;
}

// Gaussian elimination on a copy: the determinant is the product of the pivots, with its sign
// turned at each row exchange. The rows (0,2) and (3,4) are exchanged and give -(3*2) = -6.
double mat_fn_det(const char* a) {
    MatHandle h;
    if (!peek(a, &h) || h.rows != h.cols) return MISSING;
    const int n = h.rows;
    std::vector<double> m(static_cast<size_t>(n) * n);
    mat_read_all(&h, m.data());
    for (double x : m)
        if (is_missing(x)) return MISSING;
    auto M = [&m, n](int i, int j) -> double& { return m[static_cast<size_t>(i) * n + j]; };
    double det = 1.0;
    for (int k = 0; k < n; ++k) {
        // Rows are exchanged only when the pivot is exactly zero, and the first nonzero element
        // below is taken, not the largest. If there is none, the determinant is 0.
        if (M(k, k) == 0.0) {
            int i = k + 1;
            while (i < n && M(i, k) == 0.0) ++i;
            if (i == n) return 0.0;
            for (int j = 0; j < n; ++j) std::swap(M(i, j), M(k, j));
            det = -det;
        }
        det *= M(k, k);
        for (int i = k + 1; i < n; ++i) {
            const double t = M(i, k) / M(k, k);
            for (int j = k; j < n; ++j) M(i, j) -= t * M(k, j);
        }
    }
    return finite_or_missing(det);
}

// The largest |x-y| / (|y|+1), so the order of the arguments matters: x = 5 and y = 3 give 2/4 =
// 0.5, the reverse 2/6.
double mat_fn_mreldif(const char* a, const char* b) {
    MatHandle ha, hb;
    if (!peek(a, &ha) || !peek(b, &hb) || ha.rows != hb.rows || ha.cols != hb.cols) return MISSING;
    double worst = 0;
    for (int i = 0; i < ha.rows; ++i)
        for (int j = 0; j < ha.cols; ++j) {
            const double x = mat_get_elem(&ha, i, j), y = mat_get_elem(&hb, i, j);
            if (is_missing(x) || is_missing(y)) {
                // Equal missing values count as no difference. A missing value against a number,
                // or two different missing values, makes the whole result missing.
                if (x != y) return MISSING;
                continue;
            }
            worst = std::max(worst, std::fabs(x - y) / (std::fabs(y) + 1));
        }
    return finite_or_missing(worst);
}

// Does not use peek, which also turns away a matrix without rows or columns; here such a matrix
// has an answer, 0.
double mat_fn_rowscols(bool columns, const char* a) {
    MatHandle h;
    MatTypeGuard type;
    mat_select(a);
    mat_find(a + 1, &h);
    type.restore();
    if (!h.obj) return MISSING;
    return columns ? h.cols : h.rows;
}

double mat_fn_el(const char* a, double i, double j) {
    MatHandle h;
    if (!peek(a, &h) || is_missing(i) || is_missing(j)) return MISSING;
    // Subscripts are cut down, not rounded: 2.9 means 2. The range is tested on the doubles,
    // before a huge value could reach the casts to int.
    const double fi = std::floor(i), fj = std::floor(j);
    if (fi < 1 || fj < 1 || fi > h.rows || fj > h.cols) return MISSING;
    return mat_get_elem(&h, static_cast<int>(fi) - 1, static_cast<int>(fj) - 1);
}
