// The Wald test of the constraint rows "Rr" against the coefficients and variance of the current results.
#include <cmath>
#include <vector>

#include "data/missing.h"
#include "data/num_sums.h"
#include "data/numeric.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/format.h"
#include "engine/results.h"
#include "estimation/est_fit_units.h"
#include "estimation/est_kinds.h"
#include "estimation/est_regress.h"
#include "estimation/est_results.h"
#include "estimation/est_test.h"
#include "matrix/mat_store.h"
#include "matrix/num_dd.h"
#include "matrix/num_dd_wald.h"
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

// The low parts of V (k x k, row-major) where the fit kept its unscaled
// inverse as a pair (a regression whose kept regressors are nearly
// collinear); empty otherwise.
std::vector<double> vce_low(const Loaded& L) {
    std::vector<double> lo;
    if (g_est_kind == EST_REGRESS) est_regress_inverse_low(L.k, &lo);
    return lo;
}

// Q V Q' (nq x nq, row stride ms into W) over the tested coefficients
// cols, Q the nq rows of qrows (row stride kc), or, where the fit's own
// terms give V (mapped, k x k, row-major), over all k of them. With V's low
// parts (vlo, k x k) each element is summed to twice a double's precision
// and its low part goes to W_lo (nq x nq, row-major).
void constraint_variance(const Loaded& L, const std::vector<int>& cols, const std::vector<double>& qrows, int nq,
                         const std::vector<double>& vlo, const double* mapped, double* W, std::vector<double>* W_lo) {
    const int ms = mat_matsize();
    const int kc = mapped ? L.k : static_cast<int>(cols.size());
    const bool pair = !vlo.empty() && !mapped;
    if (pair) W_lo->assign(static_cast<size_t>(nq) * nq, 0.0);
    auto v = [&](int u, int t) {
        return mapped ? mapped[static_cast<size_t>(u) * L.k + t] : L.V[static_cast<size_t>(cols[u]) * ms + cols[t]];
    };
    auto vl = [&](int u, int t) { return vlo[static_cast<size_t>(cols[u]) * L.k + cols[t]]; };
    std::vector<double> QV(static_cast<size_t>(kc)), QV_lo(static_cast<size_t>(kc));
    for (int a = 0; a < nq; ++a) {
        const double* qa = qrows.data() + static_cast<size_t>(a) * kc;
        for (int t = 0; t < kc; ++t) {
            double s = 0, e = 0;
            for (int u = 0; u < kc; ++u) {
                if (!pair) {
                    s += qa[u] * v(u, t);
                    continue;
                }
                num_dd_add_product(&s, &e, qa[u], v(u, t));
                e += qa[u] * vl(u, t);
            }
            QV[t] = s + e;
            QV_lo[t] = e - (QV[t] - s);
        }
        for (int c = a; c < nq; ++c) {
            const double* qc = qrows.data() + static_cast<size_t>(c) * kc;
            double s = 0, e = 0;
            for (int t = 0; t < kc; ++t) {
                if (!pair) {
                    s += QV[t] * qc[t];
                    continue;
                }
                num_dd_add_product(&s, &e, QV[t], qc[t]);
                e += QV_lo[t] * qc[t];
            }
            const double w = s + e;
            W[static_cast<size_t>(a) * ms + c] = W[static_cast<size_t>(c) * ms + a] = w;
            if (pair)
                (*W_lo)[static_cast<size_t>(a) * nq + c] = (*W_lo)[static_cast<size_t>(c) * nq + a] = e - (w - s);
        }
    }
}

// d' W^-1 d for the sweep's inverse of W (row stride ms, its upper
// triangle read). With W's low parts (W_hi the rows before the sweep,
// both nq x nq row-major) the inverse is refined to a pair first and the
// form summed to twice a double's precision: along nearly collinear slopes
// the double inverse of W holds cond(W) times the unit roundoff.
double wald_form(const std::vector<double>& d, const double* W, const std::vector<double>& W_hi,
                 const std::vector<double>& W_lo) {
    const int ms = mat_matsize();
    const auto nq = d.size();
    std::vector<double> x(nq * nq), x_lo(nq * nq, 0.0);
    for (size_t i = 0; i < nq; ++i)
        for (size_t j = 0; j < nq; ++j) x[i * nq + j] = i <= j ? W[i * ms + j] : W[j * ms + i];
    if (!W_lo.empty()) num_dd_refine_inverse(W_hi.data(), W_lo.data(), static_cast<int>(nq), x.data(), x_lo.data());
    double s = 0, e = 0;
    for (size_t i = 0; i < nq; ++i)
        for (size_t j = 0; j < nq; ++j) {
            const double p = d[i] * d[j];
            num_dd_add_product(&s, &e, p, x[i * nq + j]);
            e += std::fma(d[i], d[j], -p) * x[i * nq + j] + p * x_lo[i * nq + j];
        }
    return s + e;
}

// The form from the sums of products whose inverse V is (after a robust
// fit, with the meat: V is S^-1 M S^-1), where the fit kept them (a
// regression with a constant whose kept regressors are nearly collinear)
// and the nq rows (over the tested coefficients cols, row
// stride kc), all independent, leave the constant alone: about the means
// the slopes' variance is the inverse of those sums, and the form taken
// from them keeps the digits an inverse of V along the near-dependent
// direction would lose. False where it does not apply.
bool sums_form(const Loaded& L, const std::vector<int>& cols, const std::vector<double>& qrows, int nq,
               const std::vector<double>& qd, double* form) {
    int kx = L.k - 1;
    const int kc = static_cast<int>(cols.size());
    std::vector<double> hi, lo, m_hi, m_lo;
    const bool robust = g_est_kind == EST_REGRESS_ROBUST;
    if (nq < 1) return false;
    if (robust) {
        if (!est_regress_meat(kx, &hi, &lo, &m_hi, &m_lo)) {
            kx = L.k;
            if (!est_regress_meat(kx, &hi, &lo, &m_hi, &m_lo)) return false;
        }
    } else if (g_est_kind != EST_REGRESS) {
        return false;
    } else if (!est_regress_sums(kx, &hi, &lo)) {
        // Without a constant every coefficient is a slope.
        kx = L.k;
        if (!est_regress_sums(kx, &hi, &lo)) return false;
    }
    std::vector<int> slope;   // positions in cols of the tested slopes
    for (int t = 0; t < kc; ++t) {
        if (cols[static_cast<size_t>(t)] < kx) {
            slope.push_back(t);
            continue;
        }
        for (int a = 0; a < nq; ++a)
            if (qrows[static_cast<size_t>(a) * kc + t] != 0.0) return false;
    }
    const int m = static_cast<int>(slope.size());
    const auto M = static_cast<size_t>(m);
    std::vector<double> rows(static_cast<size_t>(nq) * M), a_hi(M * M), a_lo(M * M), b_hi(M * M), b_lo(M * M);
    for (int a = 0; a < nq; ++a)
        for (size_t u = 0; u < M; ++u) rows[static_cast<size_t>(a) * M + u] = qrows[static_cast<size_t>(a) * kc + slope[u]];
    for (size_t u = 0; u < M; ++u)
        for (size_t v = 0; v < M; ++v) {
            const size_t at = static_cast<size_t>(cols[static_cast<size_t>(slope[u])]) * kx + cols[static_cast<size_t>(slope[v])];
            a_hi[u * M + v] = hi[at];
            a_lo[u * M + v] = lo[at];
            if (!robust) continue;
            b_hi[u * M + v] = m_hi[at];
            b_lo[u * M + v] = m_lo[at];
        }
    if (robust)
        return num_dd_sandwich_wald_form(a_hi.data(), a_lo.data(), b_hi.data(), b_lo.data(), m, rows.data(), nq,
                                         qd.data(), form);
    return num_dd_wald_form(a_hi.data(), a_lo.data(), m, rows.data(), nq, qd.data(), form);
}

// After a robust regression without a constant whose columns make it up
// and are nearly collinear about their means, where the fit kept its
// cross-products and meat in its own terms as pairs: the form of the nq
// independent rows (over the tested coefficients cols, row stride kc;
// rhs their constants) taken there. Each row moves to those terms as a
// prediction's weights do (R b = R~ b~), the rows are made orthogonal
// there with their constants, and the differences are R~ b~ less them:
// the posted intercepts carry the shifts' size, and the posted V no
// longer holds the digits of its inverse along the near-span direction.
// False where it does not apply.
bool units_form(const Loaded& L, const std::vector<int>& cols, const std::vector<double>& rows, int nq,
                std::vector<double> rhs, double* form) {
    const int k = L.k;
    const int kc = static_cast<int>(cols.size());
    FitUnits u;
    std::vector<double> hi, lo, m_hi, m_lo;
    if (nq < 1 || g_est_kind != EST_REGRESS_ROBUST || !est_regress_units_meat(k, &hi, &lo, &m_hi, &m_lo) ||
        !est_fit_units_load(k, nullptr, 0, &u) || u.k != k || u.b.size() != static_cast<size_t>(k))
        return false;
    const auto K = static_cast<size_t>(k), M = static_cast<size_t>(kc);
    std::vector<char> tested(K, 0);
    for (int c : cols) tested[static_cast<size_t>(c)] = 1;
    std::vector<double> full(K), moved(static_cast<size_t>(nq) * K);
    for (int a = 0; a < nq; ++a) {
        std::fill(full.begin(), full.end(), 0.0);
        for (size_t t = 0; t < M; ++t) full[static_cast<size_t>(cols[t])] = rows[static_cast<size_t>(a) * M + t];
        double* out = moved.data() + static_cast<size_t>(a) * K;
        est_fit_units_weights(u, full.data(), k, out);
        // A row reaching a coefficient the test does not read is not one
        // these terms can take.
        for (size_t j = 0; j < K; ++j)
            if (!tested[j] && out[j] != 0.0) return false;
    }
    num_rows_orthogonal(moved.data(), nq, k, k, rhs.data());
    std::vector<double> sub(static_cast<size_t>(nq) * M), a_hi(M * M), a_lo(M * M), b_hi(M * M), b_lo(M * M), d(static_cast<size_t>(nq));
    for (int a = 0; a < nq; ++a) {
        NumLongSum s;
        for (size_t t = 0; t < M; ++t) {
            const double r = moved[static_cast<size_t>(a) * K + static_cast<size_t>(cols[t])];
            sub[static_cast<size_t>(a) * M + t] = r;
            s.add(r * u.b[static_cast<size_t>(cols[t])]);
            s.add(std::fma(r, u.b[static_cast<size_t>(cols[t])], -r * u.b[static_cast<size_t>(cols[t])]));
        }
        s.add(-rhs[static_cast<size_t>(a)]);
        d[static_cast<size_t>(a)] = s.total();
    }
    for (size_t x = 0; x < M; ++x)
        for (size_t y = 0; y < M; ++y) {
            const size_t at = static_cast<size_t>(cols[x]) * K + static_cast<size_t>(cols[y]);
            a_hi[x * M + y] = hi[at];
            a_lo[x * M + y] = lo[at];
            b_hi[x * M + y] = m_hi[at];
            b_lo[x * M + y] = m_lo[at];
        }
    return num_dd_sandwich_wald_form(a_hi.data(), a_lo.data(), b_hi.data(), b_lo.data(), kc, sub.data(), nq, d.data(),
                                     form);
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
    // In the fit's own terms where it kept them as pairs: every
    // independent constraint is tested there.
    std::vector<double> consts(static_cast<size_t>(nq));
    for (int a = 0; a < nq; ++a) consts[static_cast<size_t>(a)] = R(row_of[static_cast<size_t>(a)], k);
    double units_q = 0;
    const bool in_units = units_form(L, cols, qrows, nq, consts, &units_q);
    // Where the fit kept its variance V~ in terms of its own (columns read
    // less their fit on the span they are near) with the map P back, the
    // rows are taken there: R V R' = (R P) V~ (R P)', V~ holding the digits
    // that V lost along the near-span direction.
    // The rows made orthogonal there, the differences are Q b~ less the
    // constraints' constants alike: R b - r taken in the data's terms and
    // carried over would cancel the coefficients' size along that direction.
    std::vector<double> P, Vt, bt;
    const bool mapped = est_fit_map_load(k, L.V.data(), ms, &P, &Vt, &bt);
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
    // W = Q V Q' over the tested coefficients, then its sweep inverse.
    std::vector<double> W(static_cast<size_t>(ms) * ms, 0);
    std::vector<double> W_lo, W_hi;
    constraint_variance(L, cols, qrows, nq, vce_low(L), V, W.data(), &W_lo);
    if (!W_lo.empty()) {
        W_hi.resize(static_cast<size_t>(nq) * nq);
        for (int a = 0; a < nq; ++a)
            for (int c = 0; c < nq; ++c) W_hi[static_cast<size_t>(a) * nq + c] = W[static_cast<size_t>(a) * ms + c];
    }
    if (nq > 0)
        if (int src = num_sweep_inv_kept(W.data(), 0, nq - 1)) return src;
    std::vector<unsigned char> tested(static_cast<size_t>(q), 0);
    for (int a = 0; a < nq; ++a) tested[static_cast<size_t>(row_of[a])] = in_units || W[static_cast<size_t>(a) * ms + a] != 0;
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
    if (in_units) Q = units_q;
    else if (mapped || df != nq || !sums_form(L, cols, qrows, nq, qd, &Q)) Q = wald_form(qd, W.data(), W_hi, W_lo);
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
