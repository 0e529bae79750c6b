// The covariates of the random-effects fit about their means and in units of their standard deviations, and the map of the coefficients and their variance between those units and the data's.
#include <cmath>

#include "data/missing.h"
#include "matrix/mat_store.h"
#include "models/xtre.h"

// The maximizer works on covariates about their means (with a constant) and
// in units of their standard deviations: a regressor of large mean is then
// not nearly collinear with the constant in the Hessian, and the step and
// convergence tests see coefficients of comparable size whatever the units
// of the data. The likelihood is unchanged: only the coordinates differ.
// A covariate with a missing value or no variation in the sample is left as
// it is.
void est_xtre_units(XtreContext* c) {
    const int K = c->anc_index;
    const size_t n = static_cast<size_t>(c->n_obs);
    c->x_shift.assign(static_cast<size_t>(c->n_cov), 0.0);
    c->x_scale.assign(static_cast<size_t>(c->n_cov), 1.0);
    if (n == 0) return;
    for (int j = 0; j < c->n_cov; ++j) {
        double* col = c->x.data() + j;
        double sum = 0;
        bool missing = false;
        for (size_t i = 0; i < n && !missing; ++i) {
            missing = is_missing(col[i * K]);
            sum += col[i * K];
        }
        if (missing) continue;
        const double mean = c->constant ? sum / static_cast<double>(n) : 0;
        double ss = 0;
        for (size_t i = 0; i < n; ++i) {
            const double d = col[i * K] - mean;
            ss += d * d;
        }
        const double scale = std::sqrt(ss / static_cast<double>(n));
        if (!(scale > 0) || !std::isfinite(scale)) continue;
        for (size_t i = 0; i < n; ++i) col[i * K] = (col[i * K] - mean) / scale;
        c->x_shift[static_cast<size_t>(j)] = mean;
        c->x_scale[static_cast<size_t>(j)] = scale;
    }
}

// In the fit's units b~_j = b_j s_j and b~_cons = b_cons + sum_j b_j m_j.
void est_xtre_coefs_to_fit(const XtreContext& c, double* b) {
    for (int j = 0; j < c.n_cov; ++j) {
        const size_t s = static_cast<size_t>(j);
        if (c.constant) b[c.n_cov] += b[j] * c.x_shift[s];
        b[j] *= c.x_scale[s];
    }
}

// b = A b~, with A_jj = 1 / s_j and A_cons,j = -m_j / s_j, and V = A V~ A'
// (H has row stride matsize).
void est_xtre_coefs_to_data(const XtreContext& c, int k, double* b, double* H) {
    const int ms = mat_matsize();
    const int cons = c.constant ? c.n_cov : -1;
    auto a = [&](int j) { return 1 / c.x_scale[static_cast<size_t>(j)]; };
    auto shift = [&](int j) { return -c.x_shift[static_cast<size_t>(j)] / c.x_scale[static_cast<size_t>(j)]; };
    // Rows then columns: H := A H, then H := H A'.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < k; ++i) {
            auto at = [&](int r) -> double& {
                return pass == 0 ? H[static_cast<size_t>(r) * ms + i] : H[static_cast<size_t>(i) * ms + r];
            };
            if (cons >= 0) {
                double add = 0;
                for (int j = 0; j < c.n_cov; ++j) add += shift(j) * at(j);
                at(cons) += add;
            }
            for (int j = 0; j < c.n_cov; ++j) at(j) *= a(j);
        }
    }
    if (cons >= 0)
        for (int j = 0; j < c.n_cov; ++j) b[cons] += shift(j) * b[j];
    for (int j = 0; j < c.n_cov; ++j) b[j] *= a(j);
}
