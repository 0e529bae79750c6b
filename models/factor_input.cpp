// Factor input: from the moment matrix of the variables to the analysed correlation or covariance matrix and the starting uniquenesses.
#include <cmath>
#include <cstring>
#include <new>

#include "data/missing.h"
#include "data/variables.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "estimation/est_results.h"
#include "matrix/mat_store.h"
#include "matrix/num_rank.h"
#include "matrix/num_sweep.h"
#include "models/factor.h"

namespace {

// A squared multiple correlation of 1 (collinear variables) is moved off
// the singular point by this ridge before the second inversion, and an
// inverse diagonal above the limit marks a variable as still collinear.
constexpr double COLLINEAR_RIDGE = 1e-5;
constexpr double COLLINEAR_INVERSE_LIMIT = 100;

void reload_co(FactorWork* w, int n) { mat_load_strided("Co", w->a.get(), w->ms); (void)n; }

// Uniquenesses of the squared multiple correlations: psi_i = 1 / (R^-1)_ii,
// 0 where the inverse diagonal is 0 (a dropped pivot). True when one was 0.
bool smc_uniqueness(FactorWork* w, int n, int* rc) {
    bool collinear = false;
    *rc = num_sweep_inv(w->a.get(), 0, n - 1, -1);
    for (int i = 0; i < n; ++i) {
        const double d = w->row(i)[i];
        w->psi[i] = d == 0.0 ? 0.0 : 1.0 / d;
        if (d == 0.0) collinear = true;
    }
    return collinear;
}

// The starting uniquenesses of the factor methods, with the communalities
// 1 - psi put on the diagonal of the reloaded correlation matrix.
int start_uniqueness(FactorWork* w, int n) {
    int rc = 0;
    const bool collinear = smc_uniqueness(w, n, &rc);
    if (rc) return rc;
    reload_co(w, n);
    if (collinear) {
        {
            OutStyleGuard g(STYLE_INPUT);
            out_text("(collinear variables specified)\n");
        }
        for (int i = 0; i < n; ++i)
            if (w->psi[i] == 0.0) w->row(i)[i] += COLLINEAR_RIDGE;
        if ((rc = num_sweep_inv(w->a.get(), 0, n - 1, -1))) return rc;
        for (int i = 0; i < n; ++i)
            if (w->row(i)[i] > COLLINEAR_INVERSE_LIMIT) w->psi[i] = 0.0;
        reload_co(w, n);
    }
    for (int i = 0; i < n; ++i) w->row(i)[i] = 1.0 - w->psi[i];
    if (!mat_store_row("Psi", w->psi.get(), 0, n - 1) ||
        !mat_store_row("Psibest", w->psi.get(), 0, n - 1))
        return ERR_HEAP_FULL;
    return 0;
}

}  // namespace

int FactorWork::allocate(int matsize) {
    ms = matsize;
    const size_t cells = static_cast<size_t>(ms) * ms;
    a.reset(new (std::nothrow) double[cells]);
    ev.reset(new (std::nothrow) double[ms]);
    ev2.reset(new (std::nothrow) double[ms]);
    psi.reset(new (std::nothrow) double[ms]);
    names.reset(new (std::nothrow) char[static_cast<size_t>(ms) * FACTOR_NAME_SIZE]);
    if (!a || !ev || !ev2 || !psi || !names) return ERR_WORK_ALLOC;
    std::memset(names.get(), 0, static_cast<size_t>(ms) * FACTOR_NAME_SIZE);
    return 0;
}

int mat_drop_rowcol(double* a, int ms, int k, int m) {
    for (int i = k; i < m; ++i) std::memcpy(a + static_cast<long>(i) * ms, a + static_cast<long>(i + 1) * ms,
                                            sizeof(double) * (m + 1));
    for (int i = 0; i < m; ++i) {
        double* row = a + static_cast<long>(i) * ms;
        std::memmove(row + k, row + k + 1, sizeof(double) * (m - k));
    }
    return m - 1;
}

int est_factor_store_names(const FactorWork& w, int n) {
    mem_obj_free_named(FACTOR_NAMES, OBJ_EST);
    return mem_obj_create(FACTOR_NAMES, OBJ_EST, n, w.names.get(), n * FACTOR_NAME_SIZE) ? 0 : ERR_HEAP_FULL;
}

// The moment matrix in a holds, at index 0, the sum of weights N and the
// weighted sums; below, the weighted sums of products, about the means when
// the data are centred (as the accumulation gives them then) and raw when
// they are not.
int est_factor_from_moments(FactorResults* r, FactorWork* w, const int* vars, int p, int* n_out,
                            NumOneValue* values) {
    const double N = w->row(0)[0];
    const double c = N / (N - 1);
    double* mean = w->row(0);
    for (int i = 1; i <= p; ++i) mean[i] = r->constant ? mean[i] / N : 0.0;
    for (int i = 1; i <= p; ++i) {
        // A variable of one value can come out with a variance of rounding
        // size beside its mean; one whose values differ, however little
        // beside its mean, has a variance. The data tell them apart.
        bool one = false;
        if (int rc = num_one_value(values, i - 1, w->row(i)[i], num_one_value_doubt(N, mean[i]), &one)) return rc;
        for (int j = 1; j <= i; ++j) {
            double v = w->row(i)[j];
            v = r->constant ? v / (N - 1) : v / N * c;
            w->row(i)[j] = w->row(j)[i] = v;
        }
        if (one) w->row(i)[i] = 0.0;
    }
    if (!r->covariance) {
        for (int i = 1; i <= p; ++i) w->row(i)[i] = std::sqrt(w->row(i)[i]);
        for (int i = 1; i <= p; ++i)
            for (int j = 1; j < i; ++j) {
                const double s = w->row(i)[i] * w->row(j)[j];
                const double v = s == 0.0 ? MISSING : w->row(i)[j] / s;
                w->row(i)[j] = w->row(j)[i] = v;
            }
    }
    // Zero-variance variables leave the matrix; the others keep their order.
    int n = p;
    int k = 1;
    for (int v = 0; v < p; ++v) {
        const char* name = var_name(vars[v]);
        if (w->row(k)[k] == 0.0) {
            n = mat_drop_rowcol(w->a.get(), w->ms, k, n);
            OutStyleGuard g(STYLE_INPUT);
            out_printf("note:  %s dropped due to zero variance\n", name);
            continue;
        }
        std::strncpy(&w->names[(k - 1) * FACTOR_NAME_SIZE], name, FACTOR_NAME_SIZE - 1);
        ++k;
    }
    *n_out = n;
    r->n_vars = n;
    if (n == 0) return 0;
    if (est_factor_store_names(*w, n)) return ERR_HEAP_FULL;
    if (!mat_store_row("Mean", w->row(0), 1, n)) return ERR_HEAP_FULL;
    for (int i = 1; i <= n; ++i) {
        double& d = w->row(i)[i];
        if (r->covariance) {
            w->ev[i] = std::sqrt(d);
        } else {
            w->ev[i] = d;
            d = 1.0;
        }
    }
    if (!mat_store_row("SD", w->ev.get(), 1, n)) return ERR_HEAP_FULL;
    w->row(0)[0] = 0;
    mat_drop_rowcol(w->a.get(), w->ms, 0, n);
    if (!mat_store_sym("Co", w->a.get(), 0, n - 1)) return ERR_HEAP_FULL;
    r->co_inverted = 0;
    if (r->method == FACTOR_PC || r->method == FACTOR_PCF) return 0;
    return start_uniqueness(w, n);
}
