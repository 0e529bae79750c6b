// Whether one covariate of cox orders every failure: each failure holds the largest (or every one the smallest) value of its risk set.
#include <set>
#include <vector>

#include "engine/interp.h"
#include "models/cox.h"
#include "models/fit_bound.h"

int est_cox_ordering_covariate(const CoxContext& c, int* which) {
    *which = -1;
    const int k = c.k;
    const int n_rec = 2 * c.n;
    // Without late entries the risk set only grows as the records are walked
    // from the latest time back, and its running range is enough; with them
    // the subjects leave again and their values are kept in a multiset.
    const bool leaves = c.t0_var || c.id_var;
    for (int j = 0; j < k; ++j) {
        FitOrdering ord;
        std::multiset<double> members;
        double lo = 0, hi = 0;
        bool empty = true;
        auto x = [&](int s) { return c.x[static_cast<size_t>(s) * k + j]; };
        auto add = [&](double v) {
            if (leaves) members.insert(v);
            lo = empty || v < lo ? v : lo;
            hi = empty || v > hi ? v : hi;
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
            double case_lo = x(cox_rec_obs(c.rec[static_cast<size_t>(p)])), case_hi = case_lo;
            for (int m = p; m <= q; ++m) {
                const double v = x(cox_rec_obs(c.rec[static_cast<size_t>(m)]));
                case_lo = v < case_lo ? v : case_lo;
                case_hi = v > case_hi ? v : case_hi;
                add(v);
            }
            ord.see(case_lo, case_hi, lo, hi);
            q = p - 1;
        }
        if (ord.orders()) {
            *which = j;
            return 0;
        }
    }
    return 0;
}
