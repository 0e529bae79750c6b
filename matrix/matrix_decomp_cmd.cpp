// matrix svd and matrix symeigen.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/tokenizer.h"
#include "matrix/mat_family.h"
#include "matrix/mat_ops.h"
#include "matrix/mat_outputs.h"
#include "matrix/matrix_cmd_internal.h"
#include "matrix/num_decomp.h"
#include "data/missing.h"

namespace {

int syntax() { return err_report(ERR_SYNTAX); }

// "= A" and the end of the line; A an existing user matrix.
int read_source(char* internal, MatHandle* h) {
    // Each token is tested in order: "=", a nonempty name, then an empty token for the end of the
    // line.
    if (*tok_next(TOK_STD) != '=') return syntax();
    std::string a = tok_next(TOK_STD);
    if (a.empty()) return syntax();
    if (*tok_next(TOK_STD)) return syntax();
    mat_internal_name(internal, a.c_str(), 'm');
    return mat_fetch(internal, h);
}

// Stores a result under the name staged for its output.
int store_staged(const char* staged, double* a, int stride, int rows, int cols, const MatStripe& rn,
                 const MatStripe& cn) {
    char internal[MAT_INTERNAL_BUF];
    return mat_store_named(mat_internal_name(internal, staged, 'm'), MAT_FULL, a, stride, rows, cols, rn, cn);
}

// Missing values, and the infinities and NaNs that overflowing arithmetic
// leaves, which no decomposition can take.
bool not_usable(double x) { return is_missing(x) || !std::isfinite(x); }

// Scans the whole vector, so it suits only buffers filled entirely with matrix elements.
bool has_missing(const std::vector<double>& v) {
    for (double x : v)
        if (not_usable(x)) return true;
    return false;
}

}  // namespace

// Splits an m x n matrix A into U (m x n), W (1 x n) and V (n x n). The buffer uu holds A on entry
// to num_svd and U afterwards, so A's elements must be checked before the call.
int cmd_matrix_svd() {
    std::string u, w, v;
    for (std::string* n : {&u, &w, &v})
        if (int rc = mat_read_new_name(n)) return rc;
    char a[MAT_INTERNAL_BUF];
    MatHandle h;
    if (int rc = read_source(a, &h)) return rc;
    const int m = h.rows, n = h.cols;
    // A needs at least as many rows as columns: 3 x 2 passes, 2 x 3 is refused. The second test
    // catches 0 x 0, which the first lets through.
    if (m < n || m == 0) return err_report(ERR_CONFORMABILITY);
    if (n >= mat_matsize()) return err_report(ERR_MATSIZE);
    std::vector<double> uu(static_cast<size_t>(m) * n), ww(static_cast<size_t>(n)),
        vv(static_cast<size_t>(n) * n);
    mat_read_all(&h, uu.data());
    if (has_missing(uu)) return err_report(ERR_MATRIX_MISSING);
    const MatStripe rn = mat_read_stripe(a, 1, m), cn = mat_read_stripe(a, 2, n);
    int rc = num_svd(m, n, uu.data(), ww.data(), vv.data());
    // Only code 430 gets its message here; other codes are returned unchanged.
    if (rc == 430) return err_report(ERR_NO_CONVERGENCE);
    if (rc) return rc;
    MatOutputs outs;
    const char* su = outs.stage(u.c_str(), false, &rc);
    const char* sw = outs.stage(w.c_str(), false, &rc);
    const char* sv = outs.stage(v.c_str(), false, &rc);
    // The chain stops at the first store that fails, and commit is reached only when all three
    // succeed. W and V carry A's column names, U its row and column names.
    if ((rc = store_staged(su, uu.data(), n, m, n, rn, cn)) ||
        (rc = store_staged(sw, ww.data(), n, 1, n, mat_default_stripe('r', 1), cn)) ||
        (rc = store_staged(sv, vv.data(), n, n, n, cn, cn)))
        return rc;
    return outs.commit();
}

int cmd_matrix_symeigen() {
    std::string x, v;
    for (std::string* n : {&x, &v})
        if (int rc = mat_read_new_name(n)) return rc;
    char a[MAT_INTERNAL_BUF];
    MatHandle h;
    if (int rc = read_source(a, &h)) return rc;
    // Symmetry is tested first, so the row count alone gives the dimension below.
    if (!mat_is_symmetric(a)) return err_report(ERR_NOT_SYMMETRIC);
    const int n = h.rows, ms = mat_matsize();
    if (n > ms) return err_report(ERR_MATSIZE);
    // The work array is ms x ms, with A in its top left n x n corner: with ms = 400, element (2,
    // 3) counted from 0 sits at 2 * 400 + 3 = 803.
    std::vector<double> work(static_cast<size_t>(ms) * ms), values(static_cast<size_t>(ms));
    if (mat_load_strided(a + 1, work.data(), ms)) return err_report(ERR_MATSIZE);
    // Checks only the corner that holds A, which has_missing could not do.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (not_usable(work[static_cast<size_t>(i) * ms + j])) return err_report(ERR_MATRIX_MISSING);
    const MatStripe rn = mat_read_stripe(a, 1, n);
    if (num_symeigen(n, work.data(), values.data()) != 0) return 9802;
    const MatStripe en = mat_default_stripe('e', n);
    MatOutputs outs;
    int rc = 0;
    const char* sx = outs.stage(x.c_str(), false, &rc);
    const char* sv = outs.stage(v.c_str(), false, &rc);
    // The vectors are stored with stride ms, matching the work array. Both results share the
    // column stripe en, so column j of the first belongs to element j of the second.
    if ((rc = store_staged(sx, work.data(), ms, n, n, rn, en)) ||
        (rc = store_staged(sv, values.data(), n, 1, n, mat_default_stripe('r', 1), en)))
        return rc;
    return outs.commit();
}
