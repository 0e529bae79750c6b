// The rotate command: varimax and promax rotation of the factor loadings, with optional horst row normalisation.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "engine/interp_state.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "estimation/est_results.h"
#include "matrix/mat_store.h"
#include "matrix/num_decomp.h"
#include "matrix/num_sweep.h"
#include "models/factor.h"
#include "models/models_cmds.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double PROMAX_POWER = 3;
constexpr double LTOLERANCE_DEFAULT = 1e-4;
constexpr int ROTATE_ITERATIONS = 1000;
// The loop always makes this many passes before it tests the criterion.
constexpr int MIN_PASSES = 2;
constexpr int OPTION_ABSENT = -2147483647 - 1;
// The code of a rotation that cannot keep a single factor (no message of
// its own: "cannot rotate" has been printed).
constexpr int CANNOT_ROTATE = 8902;

// Matrices of one rotation, all matsize-strided: ld the unrotated loadings
// (n x m, horst-normalised while the rotation runs), l the rotated ones
// (n x k), mrot the rotation (k x k) and k x k scratch b, a.
struct Rotation {
    int ms = 0, n = 0, m = 0, k = 0;
    std::unique_ptr<double[]> ld, l, mrot, b, a, target;
    std::vector<double> norms, v;
    int allocate(int matsize, int rows) {
        ms = matsize;
        const size_t cells = static_cast<size_t>(ms) * ms;
        ld.reset(new (std::nothrow) double[cells]);
        l.reset(new (std::nothrow) double[cells]);
        mrot.reset(new (std::nothrow) double[cells]);
        b.reset(new (std::nothrow) double[cells]);
        a.reset(new (std::nothrow) double[cells]);
        target.reset(new (std::nothrow) double[cells]);
        if (!ld || !l || !mrot || !b || !a || !target) return ERR_WORK_ALLOC;
        norms.assign(rows, 1.0);
        v.assign(matsize, 0.0);
        return 0;
    }
    double& at(const std::unique_ptr<double[]>& x, int i, int j) const {
        return x[static_cast<size_t>(i) * ms + j];
    }
};

struct RotateOptions {
    bool promax = false;
    double power = PROMAX_POWER;
    bool horst = false;
    int factors = 0;
    double ltol = LTOLERANCE_DEFAULT;
    bool trace = false;
};

// L = Ld M over the first k columns.
void rotate_loadings(Rotation& R) {
    for (int i = 0; i < R.n; ++i)
        for (int r = 0; r < R.k; ++r) {
            double s = 0;
            for (int j = 0; j < R.k; ++j) s += R.at(R.ld, i, j) * R.at(R.mrot, j, r);
            R.at(R.l, i, r) = s;
        }
}

// One sweep of planar rotations over the adjacent pairs of columns.
void planar_sweep(Rotation& R) {
    const double n = R.n;
    for (int p = 0; p + 1 < R.k; ++p) {
        double su = 0, sv = 0, sq = 0, sx = 0;
        for (int i = 0; i < R.n; ++i) {
            const double x = R.at(R.l, i, p), y = R.at(R.l, i, p + 1);
            const double u = x * x - y * y, v = 2 * x * y;
            su += u;
            sv += v;
            sq += u * u - v * v;
            sx += u * v;
        }
        const double num = 2 * sx - 2 * su * sv / n;
        const double den = sq - (su * su - sv * sv) / n;
        double angle4;
        if (den == 0) angle4 = num >= 0 ? PI : -PI;
        else angle4 = std::atan(num / den) - (den < 0 ? PI : 0.0);
        const double s = std::sin(angle4 / 4);
        const double c = std::sqrt(1 - s * s);
        for (int i = 0; i < R.k; ++i) {
            const double a = R.at(R.mrot, i, p), b = R.at(R.mrot, i, p + 1);
            R.at(R.mrot, i, p) = c * a + s * b;
            R.at(R.mrot, i, p + 1) = c * b - s * a;
        }
        rotate_loadings(R);
    }
}

// The varimax criterion's gradient B (k x k) at the current loadings.
void criterion_gradient(Rotation& R) {
    const double c = 1.0 / R.n;
    std::vector<double> d(R.k, 0.0);
    for (int r = 0; r < R.k; ++r)
        for (int i = 0; i < R.n; ++i) d[r] += R.at(R.l, i, r) * R.at(R.l, i, r);
    for (int j = 0; j < R.k; ++j)
        for (int r = 0; r < R.k; ++r) {
            double s = 0;
            for (int i = 0; i < R.n; ++i) {
                const double x = R.at(R.l, i, r);
                s += R.at(R.ld, i, j) * x * (x * x - c * d[r]);
            }
            R.at(R.b, j, r) = s;
        }
}

// a = B'B, decomposed into eigenvectors (columns of a) and eigenvalues v.
int gradient_eigen(Rotation& R) {
    for (int i = 0; i < R.k; ++i)
        for (int j = 0; j < R.k; ++j) {
            double s = 0;
            for (int t = 0; t < R.k; ++t) s += R.at(R.b, t, i) * R.at(R.b, t, j);
            R.at(R.a, i, j) = s;
        }
    const int rc = num_symeigen(R.k, R.a.get(), R.v.data());
    return rc == 1 ? 9802 : rc;
}

// a diag(f(v)) a' into out (k x k).
void eigen_compose(Rotation& R, double (*f)(double), double* out) {
    for (int i = 0; i < R.k; ++i)
        for (int j = 0; j < R.k; ++j) {
            double s = 0;
            for (int t = 0; t < R.k; ++t) s += R.at(R.a, i, t) * f(R.v[t]) * R.at(R.a, j, t);
            out[static_cast<size_t>(i) * R.ms + j] = s;
        }
}

// The square root of an eigenvalue that may be negative by rounding: the
// rotation must not see a missing value there.
double root_or_zero(double x) { return x > 0 ? std::sqrt(x) : 0.0; }
double inverse_root(double x) { return 1.0 / std::sqrt(x); }

// Varimax by the iteration M = B (B'B)^(-1/2); fewer factors when B'B is
// singular. 0, the Break code, CANNOT_ROTATE or an error code.
int varimax(Rotation& R, const RotateOptions& o) {
    for (;;) {
        for (int i = 0; i < R.k; ++i)
            for (int j = 0; j < R.k; ++j) R.at(R.mrot, i, j) = i == j ? 1.0 : 0.0;
        rotate_loadings(R);
        if (R.k <= 1) return 0;
        double crit = 0, old = -1;
        bool restart = false;
        for (int count = 0; (count <= MIN_PASSES || crit - old >= o.ltol * crit) &&
                            count < ROTATE_ITERATIONS && !g_interp.break_flag;
             ++count) {
            sys_poll_step();
            criterion_gradient(R);
            if (int rc = gradient_eigen(R)) return rc;
            if (R.v[0] <= 0 || R.k <= 2) {
                planar_sweep(R);
                if (R.k == 2) crit = old = 1;
                continue;
            }
            old = crit;
            crit = 0;
            for (int t = 0; t < R.k; ++t) crit += root_or_zero(R.v[t]);
            if (o.trace) {
                {
                    OutStyleGuard g(STYLE_TEXT);
                    out_text("criterion = ");
                }
                OutStyleGuard g(STYLE_RESULT);
                out_printf("%12.7f\n", crit);
            }
            if (!(R.v[R.k - 1] > 0)) {
                if (--R.k == 0) {
                    OutStyleGuard g(STYLE_ERROR);
                    out_text("cannot rotate\n");
                    return CANNOT_ROTATE;
                }
                {
                    OutStyleGuard g(STYLE_INPUT);
                    out_text("cannot rotate; attempting fewer factors\n");
                }
                out_flush();
                restart = true;
                break;
            }
            // The new rotation B (B'B)^(-1/2).
            eigen_compose(R, inverse_root, R.target.get());
            for (int i = 0; i < R.k; ++i)
                for (int j = 0; j < R.k; ++j) {
                    double s = 0;
                    for (int t = 0; t < R.k; ++t) s += R.at(R.b, i, t) * R.at(R.target, t, j);
                    R.at(R.mrot, i, j) = s;
                }
            rotate_loadings(R);
        }
        if (!restart) return g_interp.break_flag ? 1 : 0;
    }
}

// Inverse of the k x k block of x in place; a singular pivot gives zeros.
int invert(Rotation& R, double* x) { return num_sweep_inv(x, 0, R.k - 1, -1); }

// Promax: the least-squares fit U of the target P on the varimax loadings
// L, its columns scaled by the roots of the diagonal of (U'U)^-1, and the
// loadings L U.
int promax(Rotation& R) {
    const int n = R.n, k = R.k;
    auto cross = [&](const std::unique_ptr<double[]>& x, const std::unique_ptr<double[]>& y,
                     double* out) {
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) {
                double s = 0;
                for (int t = 0; t < n; ++t) s += R.at(x, t, i) * R.at(y, t, j);
                out[static_cast<size_t>(i) * R.ms + j] = s;
            }
    };
    cross(R.l, R.target, R.b.get());   // L'P
    cross(R.l, R.l, R.a.get());        // L'L
    if (int rc = invert(R, R.a.get())) return rc;
    // U = (L'L)^-1 L'P, kept in mrot.
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            double s = 0;
            for (int t = 0; t < k; ++t) s += R.at(R.a, i, t) * R.at(R.b, t, j);
            R.at(R.mrot, i, j) = s;
        }
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            double s = 0;
            for (int t = 0; t < k; ++t) s += R.at(R.mrot, t, i) * R.at(R.mrot, t, j);
            R.at(R.a, i, j) = s;
        }
    if (int rc = invert(R, R.a.get())) return rc;
    for (int j = 0; j < k; ++j) {
        const double scale = std::sqrt(R.at(R.a, j, j));
        for (int i = 0; i < k; ++i) R.at(R.mrot, i, j) *= scale;
    }
    // L U, through the scratch b.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < k; ++j) {
            double s = 0;
            for (int t = 0; t < k; ++t) s += R.at(R.l, i, t) * R.at(R.mrot, t, j);
            R.at(R.b, i, j) = s;
        }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < k; ++j) R.at(R.l, i, j) = R.at(R.b, i, j);
    return 0;
}

// Divides each row of the loadings by its length; 198 when a variable has
// no loading at all, which has no direction to keep.
int horst_normalise(Rotation& R) {
    for (int i = 0; i < R.n; ++i) {
        double s = 0;
        for (int j = 0; j < R.m; ++j) s += R.at(R.ld, i, j) * R.at(R.ld, i, j);
        if (!(s > 0)) {
            char name[FACTOR_NAME_SIZE] = {};
            if (HeapObject* names = mem_obj_find_est(FACTOR_NAMES))
                mem_obj_read(names, i * FACTOR_NAME_SIZE, name, FACTOR_NAME_SIZE - 1);
            OutStyleGuard g(STYLE_ERROR);
            out_printf("%s has no nonzero loading; horst normalisation not possible\n", name);
            return 198;
        }
        R.norms[i] = std::sqrt(s);
        for (int j = 0; j < R.m; ++j) R.at(R.ld, i, j) /= R.norms[i];
    }
    return 0;
}

void unhorst(Rotation& R) {
    for (int i = 0; i < R.n; ++i)
        for (int j = 0; j < R.k; ++j) R.at(R.l, i, j) *= R.norms[i];
}

int read_options(const FactorResults& r, RotateOptions* o) {
    o->factors = r.n_factors;
    double v = 0;
    if (syn_opt_present("varimax", 1, 0) == 1) {
        o->promax = false;
    } else if (syn_opt_numbers("promax", 1, &v, 1, 0)) {
        o->promax = true;
        o->power = v < 1 ? 1 : v;
    } else if (syn_opt_present("promax", 1, 0) == 1) {
        o->promax = true;
    }
    o->horst = syn_opt_present("horst", 1, 0) == 1;
    const int f = syn_opt_int("factors", 1, OPTION_ABSENT);
    if (f != OPTION_ABSENT) {
        if (f < 1) return syn_check_range("factors", f, 1, r.n_factors);
        o->factors = f > r.n_factors ? r.n_factors : f;
    }
    if (syn_opt_numbers("ltolerance", 1, &v, 1, 0)) o->ltol = v;
    o->trace = syn_opt_present("trace", 1, 0) == 1;
    return syn_opts_check();
}

int rotate_fit(FactorResults* r, const RotateOptions& o) {
    Rotation R;
    if (R.allocate(mat_matsize(), r->n_vars)) return ERR_WORK_ALLOC;
    R.n = r->n_vars;
    R.m = r->n_factors;
    R.k = o.factors;
    if (R.m < 1) return err_report(ERR_NO_ESTIMATES);
    if (mat_load_strided("Ld", R.ld.get(), R.ms)) return ERR_HEAP_FULL;
    if (o.horst)
        if (int rc = horst_normalise(R)) return rc;
    if (int rc = varimax(R, o)) return rc;
    // "M" keeps the orthogonal rotation of the varimax step; it is stored,
    // with the rest, only once the whole rotation has succeeded.
    const std::vector<double> orthogonal(R.mrot.get(), R.mrot.get() + static_cast<size_t>(R.k) * R.ms);
    if (o.promax) {
        for (int i = 0; i < R.n; ++i)
            for (int j = 0; j < R.k; ++j) {
                const double x = R.at(R.l, i, j);
                R.at(R.target, i, j) = x * std::pow(std::fabs(x), o.power - 1);
            }
        unhorst(R);
        if (int rc = promax(R)) return rc;
    } else {
        unhorst(R);
    }
    if (int b = mat_break_code()) return b;
    if (!mat_store_strided("M", MAT_FULL, orthogonal.data(), R.ms, 0, R.k - 1, 0, R.k - 1)) return ERR_HEAP_FULL;
    if (o.promax && !mat_store_strided("M2", MAT_FULL, R.mrot.get(), R.ms, 0, R.k - 1, 0, R.k - 1))
        return ERR_HEAP_FULL;
    if (!mat_store_strided("L", MAT_FULL, R.l.get(), R.ms, 0, R.n - 1, 0, R.k - 1)) return ERR_HEAP_FULL;
    r->n_rotated = R.k;
    r->rotation = o.promax ? FACTOR_ROT_PROMAX : FACTOR_ROT_VARIMAX;
    r->rot_ltol = o.ltol;
    r->work = o.power;
    r->rot_trace = o.trace;
    r->horst = o.horst;
    r->rotated = 1;
    if (est_factor_write(*r)) return ERR_HEAP_FULL;
    {
        OutStyleGuard g(STYLE_TEXT);
        out_newline();
        out_spaces(12);
        out_text(o.promax ? "(promax rotation)" : "(varimax rotation)");
    }
    return est_factor_loadings(*r, 1);
}

}  // namespace

int cmd_rotate(int) {
    res_clear_r_result();
    syn_accept_options_only();
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    MatTypeGuard est_type(OBJ_EST);
    FactorResults r;
    int rc = est_factor_read(&r);
    if (!rc && r.method == FACTOR_PC) rc = err_report(ERR_NO_ESTIMATES);
    RotateOptions o;
    if (!rc) rc = read_options(r, &o);
    if (!rc) {
        r.rotated = 0;
        rc = rotate_fit(&r, o);
    }
    return rc < 0 ? 0 : rc;
}
