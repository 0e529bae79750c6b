// The quadrature panel likelihood of the random-effects models: node products and their exact derivatives.
#pragma once
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/interp.h"
#include "matrix/mat_store.h"
#include "models/xtre.h"

// What one observation adds at one node, as derivatives of ln f: in the
// linear predictor eta (d, and c = minus the second derivative) and in the
// model's ancillary coefficients (first derivatives g, minus the mixed
// (eta, ancillary) second derivatives m, minus the ancillary second
// derivatives h in the order (0,0), (0,1), (1,1)).
struct XtreTerms {
    double d = 0, c = 0;
    double g[2] = {0, 0};
    double m[2] = {0, 0};
    double h[3] = {0, 0, 0};
};

// A model supplies:
//   n_anc                          1 or 2 ancillary coefficients
//   log_form                       lik gives ln f (the node product is the
//                                  exponential of their sum, floored)
//   double scale                   s: eta = xb + s X_t at node t
//   double lik(int i, double eta)  the observation likelihood (or its log)
//   void terms(int i, int t, double eta, XtreTerms*)
// and, optionally, ln of lik without underflow (see xtre_has_log_lik):
//   double log_lik(int i, double eta)
// and, where keeps_exp is set, the same of exp(eta) u given:
//   double lik_u(int i, double eta, double u)
//   void terms_u(int i, int t, double eta, double u, XtreTerms*)

template <class Model>
constexpr bool xtre_keeps_exp() {
    if constexpr (requires { Model::keeps_exp; }) return Model::keeps_exp;
    else return false;
}

// A model that gives ln of an observation's likelihood directly keeps a
// factor that underflows as a double (probit at an index of -40) in the
// panel's logarithm: without it such a factor is 0 and the panel lost.
template <class Model>
constexpr bool xtre_has_log_lik() {
    return requires(const Model& m) { m.log_lik(0, 0.0); };
}

// The sum of a panel's node products: L = sum of the products as they are
// held, and the panel's log likelihood sum is ln L, or log_scale + ln L when
// the products are held scaled by exp(-log_scale).
struct XtrePanelSum {
    double L = 0;
    double log_scale = 0;
    bool scaled = false;
    // ln of the panel's quadrature sum over sqrt(pi), the panel's term per
    // unit of weight. A sum held as it is keeps its one logarithm.
    double log_term() const {
        return scaled ? log_scale + std::log(L / std::sqrt(std::numbers::pi))
                      : std::log(L / std::sqrt(std::numbers::pi));
    }
};

// ln of the node product of observations first..last at the given shift,
// the product kept in range by powers of two as it is formed: the
// observations of a long panel take it below the smallest double although
// its logarithm is ordinary. A factor below the smallest normal double
// (0 where it underflowed) adds its own logarithm, log_lik(i), instead:
// multiplied in, it would lose its digits or the panel. -infinity where a
// factor's logarithm is.
template <class Model, class Lik, class LogLik>
double xtre_log_node_product(int first, int last, const Lik& lik, const LogLik& log_lik) {
    if constexpr (Model::log_form) {
        double s = 0;
        for (int i = first; i <= last; ++i) s += lik(i);
        return s;
    } else {
        constexpr double LOW = 0x1p-600, HIGH = 0x1p600;
        double p = 1, apart = 0;
        long e = 0;
        for (int i = first; i <= last; ++i) {
            const double f = lik(i);
            if (!(f >= std::numeric_limits<double>::min())) {
                apart += log_lik(i);
                continue;
            }
            p *= f;
            if (p < LOW) {
                p *= HIGH;
                e -= 600;
            } else if (p > HIGH) {
                p *= LOW;
                e += 600;
            }
        }
        return std::log(p) + static_cast<double>(e) * std::numbers::ln2 + apart;
    }
}

// The node products W_t P_t of the panel first..last into wp[0..n-1] and
// their sum into *sum. With eu given (a model that keeps_exp), exp(eta) of
// observation i at node t goes to eu[t * (last - first + 1) + i - first].
// Where the sum of the products so formed is at most the floor (every
// product lost below the smallest doubles), or a log-form product falls
// below the floor at any node, they are formed again as logarithms and held
// scaled by the largest, W_t exp(ln P_t - max ln P): the sum then holds the
// panel's likelihood whatever the panel's length, and no node is raised to
// a floor, which would put a kink in the likelihood. Only a panel whose
// every node product is 0 (a factor of 0 at each node) keeps a sum of 0.
// Returns the Break code.
template <class Model>
int xtre_node_products(const XtreContext& c, const Model& m, int first, int last, double* wp,
                       XtrePanelSum* sum, double* eu = nullptr) {
    const double* xb = c.xb.data();
    const size_t np = static_cast<size_t>(last - first + 1);
    const auto lik_at = [&](int t, double shift) {
        return [&, t, shift](int i) {
            if constexpr (xtre_keeps_exp<Model>()) {
                if (eu) {
                    const double eta = xb[i] + shift;
                    const double u = std::exp(eta);
                    eu[static_cast<size_t>(t) * np + static_cast<size_t>(i - first)] = u;
                    return m.lik_u(i, eta, u);
                }
            }
            return m.lik(i, xb[i] + shift);
        };
    };
    // The logarithms of the node products, kept by a log-form model as it
    // forms them.
    std::vector<double>& log_row = const_cast<XtreContext&>(c).node_log;
    if (log_row.size() < static_cast<size_t>(c.quad_n)) log_row.resize(static_cast<size_t>(c.quad_n));
    double* logs = log_row.data();
    double L = 0;
    bool any_floored = false;
    for (int t = 0; t < c.quad_n; ++t) {
        if (int b = sys_poll_step()) return b;
        const double shift = m.scale * c.nodes[static_cast<size_t>(t)];
        const auto lik = lik_at(t, shift);
        double p;
        if constexpr (Model::log_form) {
            double s = 0;
            for (int i = first; i <= last; ++i) s += lik(i);
            logs[t] = s;
            p = std::exp(s);
            if (p < XTRE_FLOOR) any_floored = true;
        } else {
            p = 1;
            for (int i = first; i <= last; ++i) p *= lik(i);
        }
        wp[t] = c.weights[static_cast<size_t>(t)] * p;
        L += wp[t];
    }
    *sum = XtrePanelSum{};
    const bool rescale = Model::log_form ? any_floored : !(L > XTRE_FLOOR);
    if (!rescale) {
        sum->L = L;
        return 0;
    }
    if constexpr (!Model::log_form)
        for (int t = 0; t < c.quad_n; ++t) {
            if (int b = sys_poll_step()) return b;
            const double shift = m.scale * c.nodes[static_cast<size_t>(t)];
            const auto log_lik = [&](int i) {
                if constexpr (xtre_has_log_lik<Model>()) return m.log_lik(i, xb[i] + shift);
                else return std::log(m.lik(i, xb[i] + shift));
            };
            logs[t] = xtre_log_node_product<Model>(first, last, lik_at(t, shift), log_lik);
        }
    double top = -HUGE_VAL;
    for (int t = 0; t < c.quad_n; ++t)
        if (logs[t] > top) top = logs[t];
    if (!std::isfinite(top)) {
        for (int t = 0; t < c.quad_n; ++t) wp[t] = 0;
        return 0;
    }
    double scaled = 0;
    for (int t = 0; t < c.quad_n; ++t) {
        wp[t] = c.weights[static_cast<size_t>(t)] * std::exp(logs[t] - top);
        scaled += wp[t];
    }
    sum->L = scaled;
    sum->log_scale = top;
    sum->scaled = true;
    return 0;
}

// The panel term w ln(L / sqrt(pi)) and, with want, its exact derivatives in
// (b_0 .. b_(K-1), ancillary coefficients). With P_t the node products and
// S_t the derivative of ln P_t, ln L has the gradient sum_t W_t P_t S_t / L
// and the Hessian sum_t W_t P_t (S_t S_t' + dS_t) / L - G G'; the second
// part is summed observation by observation and the first through the
// per-node cross sums S_t.
template <class Model>
int xtre_quad_panel(const Model& m, int first, int last, int want, double* ll, double* g,
                    double* H) {
    XtreContext& c = *g_xtre;
    const int n = c.quad_n;
    double* wp = c.node_prod.data();
    double L = 0;
    // The exponentials the likelihood takes are kept for the derivatives.
    const size_t np = static_cast<size_t>(last - first + 1);
    double* eu = nullptr;
    if constexpr (xtre_keeps_exp<Model>()) {
        if (want) {
            if (c.exp_eta.size() < np * static_cast<size_t>(n)) c.exp_eta.resize(np * static_cast<size_t>(n));
            eu = c.exp_eta.data();
        }
    }
    XtrePanelSum panel;
    if (int rc = xtre_node_products(c, m, first, last, wp, &panel, eu)) return rc;
    if (!panel.scaled && panel.L <= XTRE_FLOOR) {
        panel.L = XTRE_FLOOR;
        ++c.n_floored;
    }
    // The derivatives are ratios of the node products to their sum, the
    // same whether the products are held scaled or not.
    L = panel.L;
    const double w = c.weight[static_cast<size_t>(first)];
    *ll += w * panel.log_term();
    if (!want) return 0;

    const int K = c.anc_index;
    const int p = K + Model::n_anc;
    // Work rows: cross sums (n by p), gradient sums (p), Hessian sums (p by p).
    double* S = c.cross.data();
    double* grad = S + static_cast<size_t>(n) * p;
    double* nh = grad + p;
    for (size_t j = 0; j < static_cast<size_t>(n + 1 + p) * p; ++j) S[j] = 0;

    const double* xb = c.xb.data();
    for (int i = first; i <= last; ++i) {
        if (int b = sys_poll_step()) return b;
        const double* xi = c.x.data() + static_cast<size_t>(i) * K;
        XtreTerms sum;
        for (int t = 0; t < n; ++t) {
            XtreTerms o;
            const double eta = xb[i] + m.scale * c.nodes[static_cast<size_t>(t)];
            if constexpr (xtre_keeps_exp<Model>())
                m.terms_u(i, t, eta, eu[static_cast<size_t>(t) * np + static_cast<size_t>(i - first)], &o);
            else
                m.terms(i, t, eta, &o);
            const double f = wp[t];
            sum.d += f * o.d;
            sum.c += f * o.c;
            double* St = S + static_cast<size_t>(t) * p;
            for (int j = 0; j < K; ++j) St[j] += xi[j] * o.d;
            for (int k = 0; k < Model::n_anc; ++k) {
                sum.g[k] += f * o.g[k];
                sum.m[k] += f * o.m[k];
                St[K + k] += o.g[k];
            }
            for (int k = 0; k < 2 * Model::n_anc - 1; ++k) sum.h[k] += f * o.h[k];
        }
        for (int j = 0; j < K; ++j) {
            grad[j] += xi[j] * sum.d;
            const double xc = xi[j] * sum.c;
            double* row = nh + static_cast<size_t>(j) * p;
            for (int l = j; l < K; ++l) row[l] += xc * xi[l];
            for (int k = 0; k < Model::n_anc; ++k) row[K + k] += xi[j] * sum.m[k];
        }
        for (int k = 0; k < Model::n_anc; ++k) {
            grad[K + k] += sum.g[k];
            for (int l = k; l < Model::n_anc; ++l)
                nh[static_cast<size_t>(K + k) * p + K + l] += sum.h[k + l];
        }
    }

    const int ms = mat_matsize();
    for (int q = 0; q < p; ++q) grad[q] /= L;
    for (int q = 0; q < p; ++q) {
        if (int b = sys_poll_step()) return b;
        for (int r = q; r < p; ++r) {
            double cross = 0;
            for (int t = 0; t < n; ++t) {
                const double* St = S + static_cast<size_t>(t) * p;
                cross += wp[t] * St[q] * St[r];
            }
            const double v = nh[static_cast<size_t>(q) * p + r] / L + grad[q] * grad[r] - cross / L;
            H[static_cast<size_t>(q) * ms + r] += w * v;
        }
        g[q] -= w * grad[q];
    }
    return 0;
}
