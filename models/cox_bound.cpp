// Whether a covariate of cox, or the fitted linear predictor, orders every failure: each failure holds the largest (or every one the smallest) value of its risk set.
#include <cmath>
#include <set>
#include <vector>

#include "engine/interp.h"
#include "models/cox.h"
#include "models/fit_bound.h"

namespace {

// Whether the values v[s * stride] (s the sample position) order every
// failure. 0 or the Break code.
int orders_failures(const CoxContext& c, const double* v, int stride, bool* orders) {
    const int n_rec = 2 * c.n;
    // Without late entries the risk set only grows as the records are walked
    // from the latest time back, and its running range is enough; with them
    // the subjects leave again and their values are kept in a multiset.
    const bool leaves = c.t0_var || c.id_var;
    const bool exact = c.ties == COX_EXACTP || c.ties == COX_EXACTM;
    FitOrdering ord;
    std::multiset<double> members;
    double lo = 0, hi = 0;
    bool empty = true;
    auto x = [&](int s) { return v[static_cast<size_t>(s) * stride]; };
    auto add = [&](double a) {
        if (leaves) members.insert(a);
        lo = empty || a < lo ? a : lo;
        hi = empty || a > hi ? a : hi;
        empty = false;
    };
    for (int q = n_rec - 1; q >= 0 && (ord.up || ord.down);) {
        if (int rc = sys_poll_step()) return rc;
        if (q == n_rec - 1 || c.stratum_start[static_cast<size_t>(q + 1)]) {
            members.clear();
            empty = true;
        }
        const int rq = c.rec[static_cast<size_t>(q)];
        const int s = cox_rec_obs(rq);
        const unsigned char code = cox_rec_code(c, rq);
        if (code == COX_CENSOR) {
            add(x(s));
            --q;
            continue;
        }
        if (code == COX_ENTRY) {
            if (leaves) {
                members.erase(members.find(x(s)));
                empty = members.empty();
                if (!empty) {
                    lo = *members.begin();
                    hi = *members.rbegin();
                }
            }
            --q;
            continue;
        }
        const int p = cox_fail_group_start(c, q);
        // The others at risk, before the group joins them.
        const double rest_lo = empty ? HUGE_VAL : lo, rest_hi = empty ? -HUGE_VAL : hi;
        double case_lo = x(cox_rec_obs(c.rec[static_cast<size_t>(p)])), case_hi = case_lo;
        for (int m = p; m <= q; ++m) {
            const double a = x(cox_rec_obs(c.rec[static_cast<size_t>(m)]));
            case_lo = a < case_lo ? a : case_lo;
            case_hi = a > case_hi ? a : case_hi;
            add(a);
        }
        // The exact methods condition on which of the risk set fail
        // together: tied failures holding its largest values, in any order
        // among themselves, let the likelihood rise without end.
        if (exact) ord.see_rest(case_lo, case_hi, rest_lo, rest_hi);
        else ord.see(case_lo, case_hi, lo, hi);
        q = p - 1;
    }
    *orders = ord.orders();
    return 0;
}

}  // namespace

int est_cox_ordering_covariate(const CoxContext& c, int* which) {
    *which = -1;
    for (int j = 0; j < c.k; ++j) {
        bool orders = false;
        if (int rc = orders_failures(c, c.x.data() + j, c.k, &orders)) return rc;
        if (orders) {
            *which = j;
            return 0;
        }
    }
    return 0;
}

int est_cox_fit_orders(const CoxContext& c, bool* orders) {
    *orders = false;
    if (c.k == 0) return 0;
    std::vector<double> xb(static_cast<size_t>(c.n));
    for (int s = 0; s < c.n; ++s) xb[static_cast<size_t>(s)] = c.eta[static_cast<size_t>(s)] - c.off[static_cast<size_t>(s)];
    return orders_failures(c, xb.data(), 1, orders);
}
