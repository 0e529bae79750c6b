// _GEERC: fills the GEE working-correlation matrix of a structure from its parameters.
#include <cstring>
#include <vector>

#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/small_cmds.h"
#include "matrix/mat_family.h"
#include "matrix/mat_outputs.h"
#include "matrix/mat_store.h"
#include "models/gee_corr.h"
#include "models/gee_panels.h"
#include "models/models_cmds.h"

namespace {

// Fills the leading n x n block of r() with the correlations that a structure implies. The command
// resolves r() and the structure code, then loads a() as a dense matrix or as one scalar,
// depending on the structure. Shapes are checked before element() is called for each cell above
// the diagonal, and each value is mirrored below it. The result goes out through a staged copy, so
// an error on the way returns before the commit.
double clamp_unit(double v) { return v > 1 ? 1 : v < -1 ? -1 : v; }

// The parameter matrix a() as a dense copy, 111 when it does not exist.
int read_parameters(const char* name, MatHandle* h, std::vector<double>* a) {
    char internal[MAT_INTERNAL_BUF];
    if (int rc = mat_fetch(mat_internal_name(internal, name, 'm'), h)) return rc;
    a->assign(static_cast<size_t>(h->rows) * h->cols, 0.0);
    mat_read_all(h, a->data());
    return 0;
}

// The off-diagonal element (i < j) of the structure.
double element(int code, int i, int j, int b, double rho, const std::vector<double>& a, int acols) {
    const int lag = j - i;
    switch (code) {
    case GEE_CORR_EXCHAN: return rho;
    // The index is the lag itself, so a[0] belongs to lag 0 and is not read here. With b = 2 only
    // lag 1 takes a parameter; lag 2 and beyond are 0.
    case GEE_CORR_STATM: return lag < b ? a[static_cast<size_t>(lag)] : 0;
    case GEE_CORR_ARM: return a[static_cast<size_t>(lag)];
    case GEE_CORR_NONST: return lag < b ? clamp_unit(a[static_cast<size_t>(i) * acols + j]) : 0;
    case GEE_CORR_UNSTR: return clamp_unit(a[static_cast<size_t>(i) * acols + j]);
    default: return 0;
    }
}

}  // namespace

int cmd__geerc(int) {
    syn_accept_options_only();
    if (int rc = syn_parse_std()) return rc;
    char ctext[16], aname[16], rname[16];
    syn_opt_text("c", 1, ctext, sizeof ctext, 1);
    syn_opt_text("a", 1, aname, sizeof aname, 1);
    syn_opt_text("r", 1, rname, sizeof rname, 1);
    const int n = syn_opt_int("n", 1, -1);
    const int b = syn_opt_int("b", 1, -1);
    if (int rc = syn_opts_check()) return rc;
    if (!ctext[0]) return gee_option_required("c()");
    if (!aname[0]) return gee_option_required("a()");
    if (!rname[0]) return gee_option_required("r()");
    // The structure names are at most 8 characters, as are matrix names.
    ctext[8] = aname[8] = rname[8] = '\0';

    mat_current_type = OBJ_MATRIX;
    MatHandle rh;
    mat_find(rname, &rh);
    if (!rh.obj) return err_name(5, rname);
    const int code = gee_corr_code(ctext);
    // For these two structures r() stays as the caller left it, and the command succeeds.
    if (code == GEE_CORR_FIXED || code == GEE_CORR_OTHER) return 0;

    MatHandle ah;
    std::vector<double> a;
    double rho = 0;
    // The range test relies on the numeric order of the codes: a structure placed between these
    // two is treated as one that reads a matrix.
    const bool uses_matrix = code >= GEE_CORR_STATM && code <= GEE_CORR_UNSTR;
    if (uses_matrix) {
        if (int rc = read_parameters(aname, &ah, &a)) return rc;
    } else if (code == GEE_CORR_EXCHAN && exp_scalar_get(aname, &rho, 0) != 0) {
        // A scalar that cannot be read counts as 0, which gives zeros off the diagonal.
        rho = 0;
    }
    // An omitted n() arrives as -1 and ends here without writing, but after a missing a() matrix
    // has been reported.
    if (n < 1) return 0;

    // Shapes are checked before anything is written: the structure reads
    // a() up to lag n - 1 or cell (n - 1, n - 1) and writes r() up to it.
    const bool row_params = code == GEE_CORR_STATM || code == GEE_CORR_ARM;
    if (rh.rows < n || rh.cols < n) return err_report(ERR_CONFORMABILITY);
    // Lag structures read only the first row of a(), so its columns alone must reach n.
    if (uses_matrix && (row_params ? ah.cols < n : ah.rows < n || ah.cols < n))
        return err_report(ERR_CONFORMABILITY);
    if (code == GEE_CORR_NONST && b < 0) return err_report(ERR_CONFORMABILITY);

    mat_find(rname, &rh);
    std::vector<double> r(static_cast<size_t>(rh.rows) * rh.cols);
    mat_read_all(&rh, r.data());
    // Cells outside the block keep their values: with n = 3 and a 4 x 4 r(), row 4 and column 4
    // are stored back unchanged.
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const double v = element(code, i, j, b, rho, a, ah.cols);
            r[static_cast<size_t>(i) * rh.cols + j] = v;
            r[static_cast<size_t>(j) * rh.cols + i] = v;
        }
        r[static_cast<size_t>(i) * rh.cols + i] = 1.0;
    }
    MatOutputs outs;
    int rc = 0;
    const char* staged = outs.stage(rname, true, &rc);
    if (rc) return rc;
    if (!mat_store_strided(staged, rh.kind, r.data(), rh.cols, 0, rh.rows - 1, 0, rh.cols - 1))
        return ERR_HEAP_FULL;
    return outs.commit();
}
