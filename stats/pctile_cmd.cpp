// The _pctile command: percentiles or quantiles of one variable, saved as r(r1), r(r2), ...
#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "stats/percentiles.h"
#include "stats/stats_cmds.h"
#include "stats/summ_sample.h"

namespace {

// Gathers the sample, computes the points and posts them.
int pct_sample(bool altdef, int count, double scale, double* points) {
    // points arrives holding the requested positions on a scale of 0 to scale and is overwritten
    // with the percentiles.
    const int v = g_parsed.vars[0];
    if (!g_parsed.weight_given) {
        // Only the values at the ranks the points read are kept.
        SummMoments m;
        if (int rc = summ_moments(v, &m, false)) return rc;
        res_clear_r_result();
        // An empty sample is reported but returns 0, with the old r() results already cleared.
        if (m.count == 0) {
            err_report(ERR_NO_OBS_NOTE);
            return 0;
        }
        // For 10 values and points 25 and 50 on scale 100, the standard definition needs ranks 3,
        // 5 and 6. pct_ranks works on a copy, so points still holds the requests for the next
        // step.
        const std::vector<long> ranks = pct_ranks(m.count, altdef, scale, count, points);
        std::vector<double> values;
        double m3 = 0, m4 = 0;
        if (int rc = summ_order_stats(v, m, ranks, &m3, &m4, &values)) {
            res_clear_r_result();
            return rc;
        }
        // The count, altdef and scale must match those given to pct_ranks: then each rank asked
        // for is in the list, and the search finds its exact place in values.
        pct_from_ranks(m.count, altdef, scale, count, points, [&](long r) {
            const auto it = std::lower_bound(ranks.begin(), ranks.end(), r);
            return values[static_cast<size_t>(it - ranks.begin())];
        });
    } else {
        SummSample s;
        if (int rc = summ_gather(v, false, &s)) return rc;
        res_clear_r_result();
        const long n = s.count();
        if (n == 0) {
            err_report(ERR_NO_OBS_NOTE);
            return 0;
        }
        // The total weight is formed by pct_compute; frequency weights are
        // whole, and so is their total, rounded or not.
        std::vector<double> xs, ws;
        summ_sort_weighted(s, &xs, &ws);
        pct_compute(xs.data(), ws.data(), n, false, scale, count, points);
    }
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "r%d", i + 1);
        res_post_r_scalar(name, points[i]);
        // The r() names cover every point, while the numbered slots stop at the array's end.
        if (i + 1 < RES_NUMBERED) g_result[i + 1] = points[i];
    }
    return 0;
}

}  // namespace

int cmd__pctile(int) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_PWEIGHT;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    if (g_parsed.nvars > 1) return err_report(ERR_TOO_MANY_VARS);
    syn_weight_default(WGT_AWEIGHT);
    double points[PCT_MAX_POINTS];
    double scale = 100;
    int count = syn_opt_numbers("percentiles", 1, points, PCT_MAX_POINTS, 0);
    if (count > 0) {
        if (int rc = pct_check_list(count, points)) return rc;
    } else {
        const int q = syn_opt_int("nquantiles", 1, 2);
        // The upper limit of 21 gives at most 20 cut points, which is all that points can hold.
        if (int rc = syn_check_range("nquantiles", q, 2, 21)) return rc;
        count = q - 1;
        // Cut points stay whole numbers on a scale of q: q = 3 asks for 1 and 2 out of 3, with no
        // rounded 33.33.
        scale = q;
        for (int i = 0; i < count; ++i) points[i] = i + 1;
    }
    // altdef is looked up only without weights, as the weighted definition has no alternative
    // form.
    const bool altdef = !g_parsed.weight_given && syn_opt_present("altdef", 3, 0) == 1;
    if (int rc = syn_opts_check()) return rc;
    return pct_sample(altdef, count, scale, points);
}
