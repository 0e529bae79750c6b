// The Wald test of the constraint rows "Rr" against the coefficients and variance of the current results.
#include <cmath>
#include <vector>

#include "data/missing.h"
#include "data/numeric.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/format.h"
#include "engine/results.h"
#include "estimation/est_fit_units.h"
#include "estimation/est_regress.h"
#include "estimation/est_results.h"
#include "estimation/est_test.h"
#include "matrix/mat_store.h"
#include "matrix/num_rank.h"
#include "matrix/num_rows_orth.h"
#include "matrix/num_sweep.h"

namespace {

// The scale of "VCE" and the residual degrees of freedom (-1: none).
struct WaldScale {
    double scale = 1;
    int df_r = -1;
};

int wald_scale(int cls, WaldScale* out) {
    if (est_class_linear(cls)) {
        RegressResults r;
        if (!est_regress_read(&r)) return err_report(ERR_NO_ESTIMATES);
        out->df_r = r.df_r;
        out->scale = est_vce_scale();
        return 0;
    }
    if (!est_class_testable(cls)) return err_report(ERR_NO_ESTIMATES);
    const double df_r = res_get_e_scalar("df_r");
    out->df_r = is_missing(df_r) ? -1 : num_round_int(df_r);
    out->scale = 1;
    return 0;
}

struct Loaded {
    int k = 0;
    int q = 0;
    std::vector<double> b, R, V;   // V matsize-strided
};

int load(Loaded* L) {
    const int ms = mat_matsize();
    MatHandle hb, hr;
    mat_find("_b", &hb);
    mat_find("Rr", &hr);
    if (!hb.obj) return err_report(ERR_NO_ESTIMATES);
    if (!hr.obj) return err_report(ERR_NO_TEST);
    L->k = hb.rows * hb.cols;
    if (L->k >= ms || hr.rows >= ms) return err_report(ERR_MATSIZE);
    if (hr.cols != L->k + 1) return err_report(ERR_NO_TEST);
    L->q = hr.rows;
    L->b.assign(static_cast<size_t>(L->k), 0);
    mat_read_all(&hb, L->b.data());
    L->R.assign(static_cast<size_t>(L->q) * (L->k + 1), 0);
    mat_read_all(&hr, L->R.data());
    L->V.assign(static_cast<size_t>(ms) * ms, 0);
    if (mat_load("VCE", L->V.data())) return err_report(ERR_MATSIZE);
    return 0;
}

// With minimum, the coefficients the constraints do not touch are swept
// first; those left with a nonzero diagonal are kept.
std::vector<char> kept_coefs(const Loaded& L, bool minimum) {
    std::vector<char> keep(static_cast<size_t>(L.k), 1);
    if (!minimum) return keep;
    const int ms = mat_matsize();
    std::vector<int> order;
    for (int j = 0; j < L.k; ++j) {
        bool zero = true;
        for (int i = 0; i < L.q && zero; ++i) zero = L.R[static_cast<size_t>(i) * (L.k + 1) + j] == 0;
        if (zero) order.push_back(j);
    }
    order.push_back(-1);
    std::vector<double> w = L.V;
    num_sweep_inv_order(w.data(), 0, L.k - 1, order.data(), -1);
    for (int j = 0; j < L.k; ++j) keep[j] = w[static_cast<size_t>(j) * ms + j] != 0;
    return keep;
}

// The coefficients a test reads: those kept (see kept_coefs) with a
// positive variance.
std::vector<int> tested_coefs(const Loaded& L, const std::vector<char>& keep) {
    const int ms = mat_matsize();
    std::vector<int> cols;
    for (int j = 0; j < L.k; ++j)
        if (keep[j] && L.V[static_cast<size_t>(j) * ms + j] > 0) cols.push_back(j);
    return cols;
}

void print_stat(const WaldScale& s, int df, double stat, double* p, double* shown) {
    out_newline();
    if (s.df_r < 0) {
        const double chi2 = is_missing(stat) ? MISSING : stat * df;
        out_styled_printf(STYLE_TEXT, "           chi2(%3d) =", df);
        out_styled(STYLE_RESULT, out_format_num("%8.2f", chi2));
        *p = is_missing(chi2) ? MISSING : num_chiprob(chi2, df);
        out_newline();
        out_styled(STYLE_TEXT, "         Prob > chi2 =");
        res_post_r_scalar("chi2", chi2);
        *shown = chi2;
    } else {
        out_styled_printf(STYLE_TEXT, "       F(%3d,%6ld) =", df, static_cast<long>(s.df_r));
        out_styled(STYLE_RESULT, out_format_num("%8.2f", stat));
        *p = is_missing(stat) ? MISSING : num_fprob(stat, df, s.df_r);
        out_newline();
        out_styled(STYLE_TEXT, "            Prob > F =");
        g_result[5] = s.df_r;
        res_post_r_scalar("df_r", s.df_r);
        res_post_r_scalar("F", stat);
        *shown = stat;
    }
    out_styled(STYLE_RESULT, out_format_num("%10.4f", *p));
}

}  // namespace

int est_wald(bool minimum) {
    WaldScale sc;
    if (int rc = wald_scale(est_kind_class(), &sc)) return rc;
    MatTypeGuard est_type(OBJ_EST);
    Loaded L;
    const int rc = load(&L);
    est_type.restore();
    if (rc) return rc;
    const int ms = mat_matsize();
    const int k = L.k, q = L.q;
    const std::vector<char> keep = kept_coefs(L, minimum);
    const std::vector<int> cols = tested_coefs(L, keep);
    const int kc = static_cast<int>(cols.size());
    auto R = [&](int i, int j) { return L.R[static_cast<size_t>(i) * (k + 1) + j]; };
    std::vector<double> d(static_cast<size_t>(q));
    for (int i = 0; i < q; ++i) {
        double s = 0;
        for (int j = 0; j < k; ++j) s += R(i, j) * L.b[j];
        d[i] = s - R(i, k);
    }
    // A constraint goes only when the constraints themselves are
    // dependent: their rows on the tested coefficients, judged by the rank
    // decision's QR, never by the condition of V.
    std::vector<double> rows(static_cast<size_t>(q) * kc);
    for (int i = 0; i < q; ++i)
        for (int t = 0; t < kc; ++t) rows[static_cast<size_t>(i) * kc + t] = R(i, cols[t]);
    std::vector<unsigned char> independent(static_cast<size_t>(q), 0);
    if (int src = num_rank_vectors(rows.data(), q, kc, kc, num_rank_tol(), independent.data())) return src;
    // The kept rows made orthogonal (Q = M^-1 R, d alike): the test of
    // R b = r is that of Q b = M^-1 r, and Q V Q' is as well conditioned as
    // V where rows near one another would leave R V R' nearly singular.
    std::vector<int> row_of;
    std::vector<double> qrows, qd;
    for (int i = 0; i < q; ++i) {
        if (!independent[static_cast<size_t>(i)]) continue;
        row_of.push_back(i);
        qrows.insert(qrows.end(), rows.begin() + static_cast<long>(i) * kc, rows.begin() + static_cast<long>(i + 1) * kc);
        qd.push_back(d[i]);
    }
    const int nq = static_cast<int>(row_of.size());
    // Where the fit kept its variance V~ in terms of its own (columns read
    // less their fit on the span they are near) with the map P back, the
    // rows are taken there: R V R' = (R P) V~ (R P)', V~ holding the digits
    // that V lost along the near-span direction.
    // The rows made orthogonal there, the differences are Q b~ less the
    // constraints' constants alike: R b - r taken in the data's terms and
    // carried over would cancel the coefficients' size along that direction.
    std::vector<double> P, Vt, bt;
    const bool mapped = est_fit_map_load(k, L.V.data(), ms, &P, &Vt, &bt);
    const int nc = mapped ? k : kc;
    const double* V = mapped ? Vt.data() : nullptr;
    if (mapped) {
        // V~ in correlation form, the rows and b~ in the same units: rows
        // made orthogonal across columns of unlike scales would otherwise
        // mix them.
        std::vector<double> sd(static_cast<size_t>(k), 0.0);
        for (int j = 0; j < k; ++j) {
            const double v = Vt[static_cast<size_t>(j) * k + j];
            sd[static_cast<size_t>(j)] = v > 0 ? std::sqrt(v) : 0.0;
        }
        for (int i = 0; i < k; ++i) {
            const double si = sd[static_cast<size_t>(i)];
            bt[static_cast<size_t>(i)] = si > 0 ? bt[static_cast<size_t>(i)] / si : 0.0;
            for (int j = 0; j < k; ++j) {
                const double sj = sd[static_cast<size_t>(j)];
                double& x = Vt[static_cast<size_t>(i) * k + j];
                x = si > 0 && sj > 0 ? x / si / sj : 0.0;
            }
        }
        std::vector<double> mrows(static_cast<size_t>(nq) * k, 0.0);
        for (int a = 0; a < nq; ++a) {
            for (int t = 0; t < kc; ++t) {
                const double r = qrows[static_cast<size_t>(a) * kc + t];
                if (r == 0) continue;
                const double* p = P.data() + static_cast<size_t>(cols[t]) * k;
                for (int j = 0; j < k; ++j) mrows[static_cast<size_t>(a) * k + j] += r * p[j] * sd[static_cast<size_t>(j)];
            }
            qd[static_cast<size_t>(a)] = R(row_of[static_cast<size_t>(a)], k);
        }
        qrows.swap(mrows);
        num_rows_orthogonal(qrows.data(), nq, k, k, qd.data());
        for (int a = 0; a < nq; ++a) {
            const double* qa = qrows.data() + static_cast<size_t>(a) * k;
            double s = 0;
            for (int j = 0; j < k; ++j) s += qa[j] * bt[static_cast<size_t>(j)];
            qd[static_cast<size_t>(a)] = s - qd[static_cast<size_t>(a)];
        }
    } else {
        num_rows_orthogonal(qrows.data(), nq, kc, kc, qd.data());
    }
    const auto v_at = [&](int u, int t) {
        return V ? V[static_cast<size_t>(u) * k + t] : L.V[static_cast<size_t>(cols[u]) * ms + cols[t]];
    };
    // W = Q V Q' over the tested coefficients, then its sweep inverse.
    std::vector<double> W(static_cast<size_t>(ms) * ms, 0);
    std::vector<double> QV(static_cast<size_t>(nc));
    for (int a = 0; a < nq; ++a) {
        const double* qa = qrows.data() + static_cast<size_t>(a) * nc;
        for (int t = 0; t < nc; ++t) {
            double s = 0;
            for (int u = 0; u < nc; ++u) s += qa[u] * v_at(u, t);
            QV[t] = s;
        }
        for (int c = a; c < nq; ++c) {
            const double* qc = qrows.data() + static_cast<size_t>(c) * nc;
            double s = 0;
            for (int t = 0; t < nc; ++t) s += QV[t] * qc[t];
            W[static_cast<size_t>(a) * ms + c] = W[static_cast<size_t>(c) * ms + a] = s;
        }
    }
    if (nq > 0)
        if (int src = num_sweep_inv_kept(W.data(), 0, nq - 1)) return src;
    std::vector<unsigned char> tested(static_cast<size_t>(q), 0);
    for (int a = 0; a < nq; ++a) tested[static_cast<size_t>(row_of[a])] = W[static_cast<size_t>(a) * ms + a] != 0;
    int df = 0;
    for (int i = 0; i < q; ++i) {
        if (!tested[static_cast<size_t>(i)]) {
            out_styled_printf(STYLE_INPUT, "       Constraint %d dropped\n", i + 1);
        } else {
            ++df;
        }
    }
    g_result[3] = df;
    res_post_r_scalar("df", df);
    if (df == 0) {
        if (sc.df_r >= 0) {
            g_result[5] = sc.df_r;
            res_post_r_scalar("df_r", sc.df_r);
            res_post_r_scalar("F", MISSING);
        } else {
            res_post_r_scalar("chi2", MISSING);
        }
        res_post_r_scalar("p", MISSING);
        return 0;
    }
    double Q = 0;
    for (int i = 0; i < nq; ++i) {
        Q += qd[i] * qd[i] * W[static_cast<size_t>(i) * ms + i];
        for (int j = i + 1; j < nq; ++j) Q += 2 * qd[i] * qd[j] * W[static_cast<size_t>(i) * ms + j];
    }
    const double denom = df * sc.scale;
    const double stat = denom > 0 && !is_missing(sc.scale) ? Q / denom : MISSING;
    double p = MISSING, shown = MISSING;
    print_stat(sc, df, stat, &p, &shown);
    res_post_r_scalar("p", p);
    g_result[6] = shown;
    out_newline();
    out_newline();
    return g_interp.break_flag ? 1 : 0;
}
