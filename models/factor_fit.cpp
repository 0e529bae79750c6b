// Factor extraction by the eigen methods (pc, pcf, pf, ipf) and the common end of every fit: tables and saved results.
#include <cmath>
#include <cstring>

#include "data/missing.h"
#include "engine/interp_state.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/results.h"
#include "estimation/est_context.h"
#include "estimation/est_ml_record.h"
#include "estimation/est_results.h"
#include "matrix/mat_store.h"
#include "matrix/num_decomp.h"
#include "models/factor.h"

namespace {

// Iterated principal factors stop when the communalities put on the
// diagonal in two passes differ by less than this in sum of squares, or
// after IPF_MAX_PASSES passes with a note that they did not converge.
constexpr double IPF_TOLERANCE = 1e-8;
constexpr int IPF_MAX_PASSES = 5000;

// The eigen kernel reports a failed iteration as 1, which is also the
// Break code; the fit reports it as the matrix functions do.
constexpr int EIGEN_FAILED = 9802;

int eigen(FactorWork* w, int n) {
    const int rc = num_symeigen(n, w->a.get(), w->ev.get());
    return rc == 1 ? EIGEN_FAILED : rc;
}

// The number of eigenvalues above mineigen: counted from the smallest up
// to the first that exceeds it.
int count_above(const double* ev, int n, double mineigen) {
    int c = n;
    while (c > 0 && !(ev[c - 1] > mineigen)) --c;
    return c;
}

// The communality that goes on the diagonal for the next pass: one above
// 1 counts as 1 (its uniqueness is held at its bound 0).
double diagonal_communality(double h) { return h > 1.0 ? 1.0 : h; }

// Iterated principal factors hold a negative uniqueness at its bound 0;
// whether any was.
bool hold_at_bound(double* psi, int n) {
    bool held = false;
    for (int i = 0; i < n; ++i)
        if (psi[i] < 0) {
            psi[i] = 0;
            held = true;
        }
    return held;
}

// After iterated principal factors: a note for each variable whose
// uniqueness was held at its bound 0 in the last pass.
void note_bounds(const FactorWork& w, int n) {
    for (int i = 0; i < n; ++i) {
        if (!(w.psi[i] <= 0)) continue;
        char name[FACTOR_NAME_SIZE + 1] = {};
        std::memcpy(name, &w.names[static_cast<size_t>(i) * FACTOR_NAME_SIZE], FACTOR_NAME_SIZE);
        OutStyleGuard g(STYLE_INPUT);
        out_printf("note:  uniqueness of %s held at its bound 0\n", name);
    }
}

// One or more passes of the eigen methods; leaves the loadings (or the
// eigenvectors of pc) in the first m columns of a. Iterated principal
// factors compare the communalities as they go on the diagonal, so that
// one held at its bound counts as settled and the passes end.
int eigen_passes(FactorResults* r, FactorWork* w, int n, int requested, int* m_out) {
    const bool iterated = r->method == FACTOR_IPF;
    const bool reduced = r->method == FACTOR_PF || iterated;
    for (int pass = 1;; ++pass) {
        if (int b = sys_poll_step()) return b;
        if (int rc = eigen(w, n)) return rc;
        const int c = count_above(w->ev.get(), n, r->mineigen);
        const int m = c < requested ? c : requested;
        *m_out = m;
        if (r->method == FACTOR_PC) return 0;
        for (int j = 0; j < m; ++j) {
            const double s = std::sqrt(w->ev[j]);
            for (int i = 0; i < n; ++i) w->row(i)[j] *= s;
        }
        double delta = 0;
        for (int i = 0; i < n; ++i) {
            double h = 0;
            for (int j = 0; j < m; ++j) h += w->row(i)[j] * w->row(i)[j];
            if (reduced) {
                const double d = (1.0 - w->psi[i]) - (iterated ? diagonal_communality(h) : h);
                delta += d * d;
            }
            w->psi[i] = 1.0 - h;
        }
        if (!mat_store_row("Psi", w->psi.get(), 0, n - 1)) return ERR_HEAP_FULL;
        if (!iterated) return 0;
        if (delta < IPF_TOLERANCE || pass == IPF_MAX_PASSES) {
            if (!(delta < IPF_TOLERANCE)) est_factor_note_not_converged();
            // A uniqueness the passes held at its bound is 0 in the results,
            // as its note says, not the rounding or excess of the last pass.
            if (hold_at_bound(w->psi.get(), n) && !mat_store_row("Psi", w->psi.get(), 0, n - 1))
                return ERR_HEAP_FULL;
            note_bounds(*w, n);
            return 0;
        }
        // The next pass starts from the correlations with the communalities
        // of this one on the diagonal.
        mat_load_strided("Co", w->a.get(), w->ms);
        hold_at_bound(w->psi.get(), n);
        for (int i = 0; i < n; ++i) w->row(i)[i] = diagonal_communality(1.0 - w->psi[i]);
        if (!mat_store_row("Psi", w->psi.get(), 0, n - 1)) return ERR_HEAP_FULL;
    }
}

// Tables and saved results after the factors have been found.
int fit_tail(FactorResults* r, MlContext* ctx, FactorWork* w) {
    if (int rc = est_factor_eigen_table(*r)) return rc;
    if (r->method == FACTOR_ML) {
        double logdet = MISSING;
        if (int rc = est_factor_log_det(w, r->n_vars, &logdet)) return rc;
        r->ll_0 = is_missing(logdet) ? MISSING : r->n_obs * logdet / 2;
        if (ml_record_save(FACTOR_ML_CONTEXT, *ctx, nullptr, nullptr, 0)) return ERR_HEAP_FULL;
        if (int rc = est_factor_ml_tests(*r, ctx->ll)) return rc;
    }
    if (int rc = est_factor_loadings(*r, 0)) return rc;
    if (est_factor_write(*r)) return ERR_HEAP_FULL;
    g_est_kind = EST_FACTOR;
    g_est_ts_names = 0;
    return 0;
}

}  // namespace

int est_factor_log_det(FactorWork* w, int n, double* logdet) {
    if (mat_load_strided("Co", w->a.get(), w->ms)) return ERR_HEAP_FULL;
    if (int rc = eigen(w, n)) return rc;
    double s = 0;
    for (int i = 0; i < n; ++i) {
        if (!(w->ev[i] > 0)) {
            *logdet = MISSING;
            return 0;
        }
        s += std::log(w->ev[i]);
    }
    *logdet = s;
    return 0;
}

int est_factor_fit(FactorResults* r, MlContext* ctx, FactorWork* w, int requested) {
    const int n = r->n_vars;
    int m = 0;
    if (r->method == FACTOR_ML) {
        m = requested;
        if (int rc = est_factor_ml(r, ctx, w, &m)) return rc;
    } else {
        if (int rc = eigen_passes(r, w, n, requested, &m)) return rc;
        if (m > 0) {
            if (!mat_store_block("Ld", MAT_FULL, w->a.get(), 0, n - 1, 0, m - 1)) return ERR_HEAP_FULL;
        } else {
            mem_obj_free_named("Ld", OBJ_EST);
        }
        if (!mat_store_row("Ev", w->ev.get(), 0, n - 1)) return ERR_HEAP_FULL;
    }
    r->n_factors = r->n_rotated = m;
    return fit_tail(r, ctx, w);
}
