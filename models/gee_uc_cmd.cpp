// _GEEUC: the working-correlation parameters of a GEE fit from the current residuals, panel by panel.
#include <cmath>
#include <cstring>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/small_cmds.h"
#include "engine/tokenizer.h"
#include "matrix/mat_family.h"
#include "matrix/mat_outputs.h"
#include "matrix/mat_store.h"
#include "matrix/num_finite.h"
#include "models/gee_corr.h"
#include "models/gee_panels.h"
#include "models/models_cmds.h"

namespace {

// Accumulation modes: one scalar, a row of lag sums, or a full matrix.
enum GeeUcMode { UC_NONE = -1, UC_SCALAR = 0, UC_LAGS = 1, UC_MATRIX = 2 };
// A position of t() outside 1..n: the caller gets this code without a
// message and no result is written.
constexpr int GEE_UC_BAD_POSITION = 9651;

// Carries one request and its running sums through the whole command. read_job() fills in the
// options, the mode decides which vectors get a size, and each panel from the walk goes to one of
// the three add functions. finish() then checks the sums and stores the result, so an error during
// the walk leaves nothing stored. The vectors a mode does not use stay empty.
struct GeeCorrJob {
    int resid = 0;
    int weight = 0;
    int by = 0;
    int t = 0;
    int b = 0;
    int n = 0;
    int mode = UC_NONE;
    bool fixsing = false;
    char result[9] = {};
    double scalar = 0;            // the sum of pairs, or the total weight (matrix mode)
    std::vector<double> lags;     // lag sums
    std::vector<double> acc;      // n x n products by position pair (lower triangle used)
    std::vector<double> count;    // n x n weight of each position pair
    std::vector<double> at_pos;   // the panel's residual at each position
};

// UC_NONE makes the command return success without storing a result.
int mode_of(int code) {
    switch (code) {
    case GEE_CORR_EXCHAN: return UC_SCALAR;
    case GEE_CORR_STATM:
    case GEE_CORR_ARM: return UC_LAGS;
    case GEE_CORR_NONST:
    case GEE_CORR_UNSTR: return UC_MATRIX;
    default: return UC_NONE;
    }
}

double e_at(const GeeCorrJob& j, int obs) { return dat_get_num(j.resid, obs); }

// Sums the products of all distinct residual pairs in one panel. Residuals 1, 2, 3 give 2 + 3 + 6
// = 11; without fixsing the panel adds its mean product, 11 * 2 / (3 * 2) = 3.67, and with fixsing
// it adds w * 11.
void add_pairs(GeeCorrJob& j, int r, int s, double w) {
    const int ni = s - r + 1;
    // A single observation forms no pair, and the mean below would divide by zero.
    if (ni < 2) return;
    double sum = 0;
    for (int i = r + 1; i <= s; ++i) {
        const double ei = e_at(j, i);
        for (int k = r; k < i; ++k) sum += ei * e_at(j, k);
    }
    j.scalar += j.fixsing ? w * sum : sum * 2.0 / (static_cast<double>(ni) * (ni - 1));
}

// Adds one panel's products at each lag from 0 to b(). With w = 1 and no fixsing, residuals 1, 2,
// 3 add 14 / 3 at lag 0, 8 / 2 at lag 1 and 3 / 1 at lag 2.
void add_lags(GeeCorrJob& j, int r, int s, double w) {
    const int ni = s - r + 1;
    // A lag as long as the panel has no pairs in it and adds nothing.
    for (int k = 0; k <= j.b && k < ni; ++k) {
        double sum = 0;
        for (int i = r + k; i <= s; ++i) sum += e_at(j, i) * e_at(j, i - k);
        j.lags[static_cast<size_t>(k)] += j.fixsing ? w * sum : sum / (w * (ni - k));
    }
}

// Turns a value of t() into a zero-based position, or -1 when it is missing or out of range.
// Fractions round down: with n = 4, 4.7 becomes position 3 and 5 is refused. The range test comes
// before the cast, so the value fits an int.
int position_of(const GeeCorrJob& j, int obs) {
    const double t = dat_get_num(j.t, obs);
    if (t == MISSING || !(t >= 1) || t >= j.n + 1) return -1;
    return static_cast<int>(std::floor(t)) - 1;
}

// Places one panel's residuals by position and adds their weighted outer product to acc, while
// count collects the weight behind each pair of positions.
int add_matrix(GeeCorrJob& j, int r, int s, double w) {
    const size_t n = static_cast<size_t>(j.n);
    j.scalar += w;
    // The buffer is shared by all panels. Without the reset, a position this panel lacks would
    // keep the previous panel's residual.
    std::fill(j.at_pos.begin(), j.at_pos.end(), 0.0);
    std::vector<int> pos(static_cast<size_t>(s - r + 1));
    for (int u = r; u <= s; ++u) {
        const int q = position_of(j, u);
        if (q < 0) return GEE_UC_BAD_POSITION;
        pos[static_cast<size_t>(u - r)] = q;
        j.at_pos[static_cast<size_t>(q)] = e_at(j, u);
        for (int m = r; m <= u; ++m) {
            const int p = pos[static_cast<size_t>(m - r)];
            // Observations need not come in position order, so each pair is put in the lower
            // triangle, the half that acc also uses.
            const size_t hi = static_cast<size_t>(std::max(p, q)), lo = static_cast<size_t>(std::min(p, q));
            j.count[hi * n + lo] += w;
        }
    }
    for (size_t q = 0; q < n; ++q)
        for (size_t p = 0; p <= q; ++p) j.acc[q * n + p] += w * j.at_pos[q] * j.at_pos[p];
    return 0;
}

int finish(GeeCorrJob& j) {
    if (int rc = num_require_finite(&j.scalar, 1, 1, 1)) return rc;
    // Vectors of the other modes have length 0, so these checks can run for every mode.
    if (int rc = num_require_finite(j.lags.data(), 1, static_cast<int>(j.lags.size()), 0)) return rc;
    if (int rc = num_require_finite(j.acc.data(), 1, static_cast<int>(j.acc.size()), 0)) return rc;
    mat_current_type = OBJ_MATRIX;
    const int n = j.n;
    // Setting the scalar drops a matrix of its name only once it is made.
    if (j.mode == UC_SCALAR) return exp_scalar_set(j.result, j.scalar);
    MatOutputs outs;
    int rc = 0;
    const char* result = outs.stage(j.result, false, &rc);
    MatHandle h;
    if (j.mode == UC_LAGS) {
        if ((rc = mat_create_user(&h, result, MAT_FULL, 1, n)) != 0) return rc;
        // Exactly n sums are stored. With b = 1 and n = 4 these are two lag sums followed by two
        // zeros; sums past lag n - 1 are dropped.
        if (!mat_store_strided(result, MAT_FULL, j.lags.data(), n, 0, 0, 0, n - 1)) return ERR_HEAP_FULL;
        return outs.commit();
    }
    std::vector<double> out(static_cast<size_t>(n) * n, 0.0);
    const double total = j.scalar;
    for (int q = 0; q < n; ++q)
        for (int p = 0; p <= q; ++p) {
            double v = j.acc[static_cast<size_t>(q) * n + p];
            if (total != 0) {
                const double c = j.count[static_cast<size_t>(q) * n + p];
                // Scales each sum up for the panels that lack the pair: with total weight 10 and
                // weight 4 behind the pair, the factor is 2.5. A pair that never occurred has a
                // zero sum, and the divisor 1 keeps it at zero instead of dividing by zero.
                v *= total / (c == 0 ? 1 : c);
            }
            out[static_cast<size_t>(q) * n + p] = out[static_cast<size_t>(p) * n + q] = v;
        }
    if ((rc = mat_create_user(&h, result, MAT_SYM, n, n)) != 0) return rc;
    if (!mat_store_strided(result, MAT_SYM, out.data(), n, 0, n - 1, 0, n - 1)) return ERR_HEAP_FULL;
    return outs.commit();
}

int read_job(GeeCorrJob* j, int* code) {
    char aname[16], ty[16], tname[TOKEN_SIZE];
    syn_opt_text("a", 1, aname, sizeof aname, 1);
    syn_opt_text("ty", 2, ty, sizeof ty, 1);
    syn_opt_text("t", 1, tname, sizeof tname, 1);
    if (!aname[0]) return gee_option_required("a()");
    if (!ty[0]) return gee_option_required("ty()");
    aname[8] = ty[8] = '\0';
    tok_copy_bounded(j->result, aname, sizeof j->result);
    if (tname[0]) {
        const int v = var_lookup(tname, VAR_LOOKUP_FIND + VAR_LOOKUP_QUIET);
        // A t() that cannot be resolved is only recorded as 0 here, since the scalar and lag modes
        // do not need it; the command rejects it for the matrix mode.
        j->t = v >= 1 && v <= g_ds.nvar ? v : 0;
    }
    int one = 0;
    if (syn_opt_varlist("l", 1, &one, 1) != 1) return gee_option_required("l()");
    if (syn_opt_varlist("by", 2, &j->by, 1) != 1) return gee_option_required("by()");
    j->b = syn_opt_int("b", 1, -1);
    // An omitted b() arrives as -1, below the lower limit given here; n() works the same way with
    // a lower limit of 1.
    if (int rc = syn_check_range("b()", j->b, 0, mat_matsize())) return rc;
    j->n = syn_opt_int("n", 1, -1);
    if (int rc = syn_check_range("n()", j->n, 1, mat_matsize())) return rc;
    j->fixsing = syn_opt_present("fixsing", 7, 0) == 1;
    if (int rc = syn_opts_check()) return rc;
    *code = gee_corr_code(ty);
    return 0;
}

}  // namespace

int cmd__geeuc(int) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    if (g_parsed.nvars < 2) return err_report(ERR_TOO_FEW_VARS);
    if (g_parsed.nvars > 2) return err_report(ERR_TOO_MANY_VARS);
    GeeCorrJob j;
    j.resid = g_parsed.vars[0];
    j.weight = g_parsed.vars[1];
    int code = 0;
    if (int rc = read_job(&j, &code)) return rc;
    mat_current_type = OBJ_MATRIX;
    j.mode = mode_of(code);
    if (j.mode == UC_NONE) return 0;
    if (j.mode == UC_MATRIX && !j.t) return err_report(ERR_SYNTAX);
    const size_t n = static_cast<size_t>(j.n);
    // add_lags() may write up to index b and finish() reads n elements, so the vector must cover
    // the longer of the two.
    if (j.mode == UC_LAGS) j.lags.assign(std::max(n, static_cast<size_t>(j.b) + 1), 0.0);
    if (j.mode == UC_MATRIX) {
        j.acc.assign(n * n, 0.0);
        j.count.assign(n * n, 0.0);
        j.at_pos.assign(n, 0.0);
    }
    GeePanelWalk walk(j.by);
    int r = 0, s = 0;
    while (walk.next(&r, &s)) {
        if (int rc = sys_poll_step()) return rc;
        // The panel's weight is read from its first observation only, so weights are expected to
        // be constant within a panel.
        const double w = dat_get_num(j.weight, r);
        if (j.mode == UC_SCALAR) add_pairs(j, r, s, w);
        else if (j.mode == UC_LAGS) add_lags(j, r, s, w);
        else if (int rc = add_matrix(j, r, s, w)) return rc;
    }
    return finish(j);
}
