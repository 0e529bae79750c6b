// Prediction after mlogit: the probability of an outcome, its index, and their standard errors.
#include <utility>
#include <vector>

#include "data/missing.h"
#include "data/numeric.h"
#include "estimation/est_predict.h"
#include "models/kind_hooks.h"

namespace {

int steps(EstPredict* p) {
    if (p->stat < 0) p->stat = ST_PROB;
    return est_predict_equations(p);
}

// The value of a multinomial statistic at observation i, whose covariates
// (one equation's columns) are in p->x: the probability of the first
// outcome, or the index, its standard error or that of the difference of
// two equations' indexes; the base outcome's index is 0.
double mlogit_value(const EstPredict& p, double offset_value) {
    const int k = p.cols;
    // Each equation's index in the fit's terms where it keeps them: the
    // posted constants carry the regressors' shifts times the slopes.
    auto index = [&](int e) {
        if (e < 0 || e >= p.neq) return 0.0;
        return est_fit_units_xb(p.eq_plans[static_cast<size_t>(e)], p.x.data(), k);
    };
    if (p.stat == ST_PROB) {
        double num = 1, den = 1;
        for (int e = 0; e < p.neq; ++e) {
            const double z = num_exp_m(index(e) + offset_value);
            if (is_missing(z)) return MISSING;
            if (e == p.eq1) num = z;
            den += z;
        }
        return den == 0 ? MISSING : num / den;
    }
    if (p.stat == ST_XB) return index(p.eq1) + offset_value;
    // The weights of the coefficients: +x in the first equation, -x in the
    // second (difference), nothing in the base outcome's.
    int e1 = p.eq1, e2 = p.stat == ST_STDDP ? p.eq2 : -1;
    if (e2 >= 0 && e2 < e1) std::swap(e1, e2);
    std::vector<double>& w = p.quad.w;
    w.assign(static_cast<size_t>(p.k), 0.0);
    auto put = [&](int e, double sign) {
        if (e < 0 || e >= p.neq) return;
        for (int a = 0; a < k; ++a) w[static_cast<size_t>(e * k + a)] = sign * p.x[static_cast<size_t>(a)];
    };
    put(e1, 1);
    if (e2 >= 0 && e2 != e1) put(e2, -1);
    const double r = num_sqrt_m(est_predict_quad(p, w.data()));
    return is_missing(r) ? MISSING : r;
}

}  // namespace

const EstPredictHooks est_mlogit_predict = {steps, nullptr, nullptr, nullptr, mlogit_value, nullptr};
