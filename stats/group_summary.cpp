// Group summaries: options, the tally of a response into cells, and the statistics of cells.
#include "stats/group_summary.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/expr.h"
#include "data/num_sums.h"
#include "data/num_weights.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "stats/oneway.h"
#include "stats/summ_sample.h"

namespace {

constexpr int RC_TOO_MANY_VALUES = 134;
constexpr int RC_NONINTEGER_FWEIGHT = 401;

// One observation's values of the grouping variables.
struct GroupValues {
    double num[2] = {};
    char str[2][STR_MAX + 1] = {};
};

// The order of cells: by the first grouping variable, then the second;
// numbers by the sign of their difference (missing equals missing and
// sorts last), strings byte-wise.
[[gnu::always_inline]] inline int compare(const SummarizeTally& t, const SummarizeCell& c, const GroupValues& g) {
    for (int k = 0; k < t.ngroups(); ++k) {
        int r;
        if (t.group_str[k]) {
            r = std::strcmp(c.skey[k].c_str(), g.str[k]);
        } else {
            const double d = c.key[k] - g.num[k];
            r = (d > 0) - (d < 0);
        }
        if (r) return r < 0 ? -1 : 1;
    }
    return 0;
}

// Reads observation i's grouping values; false when one is missing (or an
// empty string) and missing values do not form cells. This and the cell
// search run for every observation of both passes: they are inlined there.
[[gnu::always_inline]] inline bool group_values(const SummarizeTally& t, int i, GroupValues* g) {
    for (int k = 0; k < t.ngroups(); ++k) {
        if (t.group_str[k]) {
            dat_get_str(t.group[k], i, g->str[k]);
            if (!g->str[k][0] && !t.missing) return false;
        } else {
            g->num[k] = dat_get_num(t.group[k], i);
            if (g->num[k] >= MISSING && !t.missing) return false;
        }
    }
    return true;
}

// The place of the values among the cells: where their cell is, or where
// it would be inserted, with *found telling which.
[[gnu::always_inline]] inline size_t cell_place(const SummarizeTally& t, const GroupValues& g, bool* found) {
    const auto& cells = t.cells;
    size_t lo = 0, hi = cells.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const int c = compare(t, cells[mid], g);
        if (c == 0) {
            *found = true;
            return mid;
        }
        if (c < 0) lo = mid + 1;
        else hi = mid;
    }
    *found = false;
    return lo;
}

// The cell of the values, inserted in its place when new; null beyond
// the cell limit.
SummarizeCell* cell_find_add(SummarizeTally* t, const GroupValues& g, int obs) {
    auto& cells = t->cells;
    bool found;
    const size_t lo = cell_place(*t, g, &found);
    if (found) return &cells[lo];
    if (static_cast<int>(cells.size()) >= SUM_MAX_CELLS) return nullptr;
    SummarizeCell cell;
    cell.first_obs = obs;
    for (int k = 0; k < t->ngroups(); ++k) {
        if (t->group_str[k]) cell.skey[k] = g.str[k];
        else cell.key[k] = g.num[k];
    }
    return &*cells.insert(cells.begin() + static_cast<long>(lo), std::move(cell));
}

// Calls f(obs, w, y, g) for every observation the tally takes, in order,
// with its raw weight (1 unweighted), response and grouping values; f
// returns 0 or a code that ends the walk. Returns 0, that code or the Break
// code.
template <class F>
int walk_obs(const SummarizeTally& t, F f) {
    ExpWalk walk(g_parsed.first, g_parsed.last, t.weighted);
    GroupValues g;
    for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
        if (int brk = sys_poll_step()) return brk;
        double w = 1;
        if (!walk.next(i, &w)) continue;
        if (t.weighted && !(w > 0 && w < MISSING)) continue;
        const double y = dat_get_num(t.response, i);
        if (y >= MISSING || !group_values(t, i, &g)) continue;
        if (int rc = f(i, w, y, g)) return rc;
    }
    return 0;
}

// The running mean of values whose mean swamps their spread holds the
// deviations only to the mean's last digits. Such cells are summed again
// about that mean, where the deviations are exact, and their mean, its
// rest and their corrected sum of squares are taken from those sums by the
// rule summarize's moments follow. Other cells keep their sums as they are.
// unit is the weight unit of the first pass. Returns 0 or the Break code.
int recentre_swamped(SummarizeTally* t, NumWeightUnit unit) {
    auto& cells = t->cells;
    std::vector<unsigned char> swamped(cells.size());
    bool any = false;
    for (size_t k = 0; k < cells.size(); ++k) {
        const SummarizeCell& c = cells[k];
        // A cell of equal values (no spread) has its mean exactly already.
        swamped[k] = c.ss > 0 && num_mean_swamps(c.ss, c.ss + c.sw * c.mean * c.mean);
        any = any || swamped[k];
    }
    if (!any) return 0;
    // Sums of w d and w d^2, d the deviation from the first pass's mean.
    struct Sums {
        NumLongSum d, d2;
    };
    std::vector<Sums> sums(cells.size());
    const bool weighted = t->weighted;
    const int rc = walk_obs(*t, [&](int, double w, double y, const GroupValues& g) {
        bool found;
        const size_t k = cell_place(*t, g, &found);
        if (!found || !swamped[k]) return 0;
        const double wu = weighted ? unit(w) : w;
        const double d = y - cells[k].mean;
        sums[k].d.add(wu * d);
        sums[k].d2.add(wu * d * d);
        return 0;
    });
    if (rc) return rc;
    for (size_t k = 0; k < cells.size(); ++k) {
        if (!swamped[k]) continue;
        SummarizeCell& c = cells[k];
        const double s1 = sums[k].d.total(), s2 = sums[k].d2.total();
        // The moments per unit of weight (so that no sum of values near the
        // top of the range overflows): the mean is m0 + s1 / sum_w for the
        // first pass's mean m0; about the rounded mean the deviations sum
        // to s1 + sum_w e and their squares to s2 + 2 e s1 + sum_w e^2,
        // e = m0 - mean.
        const double t1 = s1 / c.sw;
        SummMoments m;
        m.count = c.count;
        m.sum_w = 1;
        m.sum = c.mean + t1;
        const double e = c.mean - m.sum;
        const double ss = s2 + 2 * e * s1 + c.sw * e * e;
        m.dev = t1 + e;
        m.m2 = ss / c.sw;
        const SummCentre centre = summ_moment_centre(m);
        c.mean = centre.mean;
        c.rest = centre.rest;
        // About the mean with its rest the squares lose sum_w rest^2.
        c.ss = ss - c.sw * centre.rest * m.dev;
    }
    return 0;
}

// Adds one observation of weight w about the cell's running mean.
void cell_add(SummarizeCell* c, double w, double y) {
    c->sw += w;
    const double delta = y - c->mean;
    c->mean += delta * w / c->sw;
    c->ss += w * delta * (y - c->mean);
    ++c->count;
}

// The three-way choice of an option that may be given, turned off with the
// prefix no, or left out.
enum { OPT_UNSET = -1 };

}  // namespace

int sum_options(SummarizeOptions* opt, bool oneway, int ngroups) {
    *opt = SummarizeOptions{};
    if (ngroups == 1) {
        opt->anova = syn_opt_present("anova", 1, oneway);
        opt->bonferroni = syn_opt_present("bonferroni", 1, 0);
        opt->scheffe = syn_opt_present("scheffe", 3, 0);
        opt->sidak = syn_opt_present("sidak", 2, 0);
        opt->any_compare = opt->bonferroni || opt->scheffe || opt->sidak;
        opt->want_anova = opt->anova || opt->any_compare;
    }
    const bool tabulate = syn_opt_present("tabulate", 1, !oneway);
    int means = syn_opt_present("means", 2, OPT_UNSET);
    int sd = syn_opt_present("standard", 2, OPT_UNSET);
    int freq = syn_opt_present("freq", 1, OPT_UNSET);
    const int obs = syn_opt_present("obs", 1, OPT_UNSET);
    if (means == OPT_UNSET && sd == OPT_UNSET && freq == OPT_UNSET) {
        means = sd = freq = tabulate;
    } else {
        // One statistic turned on shows that statistic alone; turning some
        // off keeps the others.
        const int fill = means == 1 || sd == 1 || freq == 1 ? 0 : 1;
        for (int* s : {&means, &sd, &freq})
            if (*s == OPT_UNSET) *s = fill;
    }
    opt->means = means;
    opt->sd = sd;
    opt->freq = freq;
    opt->table = means || sd || freq || obs == 1;
    opt->wrap = syn_opt_present("wrap", 1, 0);
    opt->missing = syn_opt_present("missing", 2, 0);
    opt->label = syn_opt_present("label", 1, 1);
    if (g_parsed.weight_given) opt->analytic = syn_weight_analytic(WGT_AWEIGHT, 3);
    opt->obs = obs == OPT_UNSET ? opt->table && g_parsed.weight_given : obs == 1;
    return syn_opts_check();
}

int sum_tally(SummarizeTally* t, const SummarizeOptions& opt) {
    t->missing = opt.missing;
    t->weighted = g_parsed.weight_given;
    t->analytic = opt.analytic;
    t->cells.clear();
    const bool weighted = t->weighted;
    // The weights are summed in units of the first one: weighted squared
    // deviations stay in range, and the normalisation below removes the unit.
    NumWeightUnit unit;
    double unit_total = 0;
    int included = 0;
    int rc = walk_obs(*t, [&](int i, double w, double y, const GroupValues& g) {
        if (weighted && !t->analytic && w != std::floor(w)) return err_report(RC_NONINTEGER_FWEIGHT);
        SummarizeCell* c = cell_find_add(t, g, i);
        if (!c) return err_report(RC_TOO_MANY_VALUES);
        const double wu = weighted ? unit(w) : w;
        cell_add(c, wu, y);
        unit_total += wu;
        ++included;
        return 0;
    });
    if (rc) return rc;
    t->n = included;
    if (t->cells.empty()) {
        err_report(ERR_NO_OBS_NOTE);
        return -1;
    }
    if ((rc = recentre_swamped(t, unit))) return rc;
    // Weights are normalised to a mean of 1 over the sample: the means stay,
    // the weighted counts and sums of squares scale with them.
    t->total_weight = weighted ? unit_total * unit.scale() : included;
    if (weighted) {
        const double scale = included / unit_total;
        for (SummarizeCell& c : t->cells) {
            c.sw *= scale;
            c.ss *= scale;
        }
    }
    return 0;
}

void sum_cell_accumulate(SummarizeCell* a, const SummarizeCell& b) {
    const double sw = a->sw + b.sw;
    if (a->sw <= 0 && b.rest != 0) {
        a->mean = b.mean;
        a->rest = b.rest;
        a->ss = b.ss;
    } else if (a->rest != 0 || b.rest != 0) {
        // The means differ by the difference of their rounded parts (exact,
        // the two being close) and that of their rests; the pooled mean keeps
        // what its own rounding leaves as its rest.
        const double delta = (b.mean - a->mean) + (b.rest - a->rest);
        a->ss += b.ss + delta * delta * a->sw * b.sw / sw;
        double mean = a->mean, rest = 0;
        num_two_sum_step(mean, rest, a->rest + delta * b.sw / sw);
        a->mean = mean;
        a->rest = rest;
    } else if (sw > 0) {
        const double delta = b.mean - a->mean;
        a->ss += b.ss + delta * delta * a->sw * b.sw / sw;
        a->mean += delta * b.sw / sw;
    }
    a->sw = sw;
    a->count += b.count;
}

CellStats sum_cell_stats(const SummarizeTally& t, const SummarizeCell& c) {
    CellStats s;
    if (c.sw <= 0) return s;
    s.mean = c.mean;
    double v = c.ss / c.sw;   // the variance about the mean, weighted
    s.ss = c.ss;
    double divisor;
    if (t.weighted) {
        s.freq = c.sw / t.n * t.total_weight;
        if (t.analytic) {
            s.count = c.count;
            divisor = c.count;
        } else {
            s.count = std::round(s.freq);
            divisor = s.freq;
            s.ss *= s.freq / c.sw;
        }
    } else {
        s.freq = s.count = c.count;
        divisor = c.count;
    }
    if (divisor >= 2) v *= divisor / (divisor - 1);
    s.sd = v < 0 ? MISSING : std::sqrt(v);
    return s;
}

CellStats sum_total_stats(const SummarizeTally& t) {
    SummarizeCell all;
    for (const SummarizeCell& c : t.cells) sum_cell_accumulate(&all, c);
    all.sw = t.n;   // the normalised weights sum to the number of observations
    return sum_cell_stats(t, all);
}

int tab_summarize(const char* response, bool* r_clear_pending) {
    SummarizeTally t;
    const bool oneway = !response || !*response;
    if (oneway) {
        t.response = g_parsed.vars[0];
        t.group[0] = g_parsed.vars[1];
    } else {
        const int v = var_lookup(response, VAR_LOOKUP_FIND);
        if (v < 0) return -v;
        t.response = v;
        t.group[0] = g_parsed.vars[0];
        if (g_parsed.nvars > 1) t.group[1] = g_parsed.vars[1];
    }
    for (int k = 0; k < t.ngroups(); ++k) t.group_str[k] = var_type_is_string(var_type(t.group[k]));

    SummarizeOptions opt;
    if (int rc = sum_options(&opt, oneway, t.ngroups())) return rc;
    const int rc = sum_tally(&t, opt);
    if (rc < 0) return 0;   // no observations: a note
    if (rc) return rc;
    res_clear_r_result();
    *r_clear_pending = false;

    CellStats total;
    double rss = 0;
    if (int r = sum_tables(&t, opt, &total, &rss)) return r;
    if (t.ngroups() != 1 || !opt.want_anova) return 0;
    std::vector<OnewayCell> cells;
    cells.reserve(t.cells.size());
    for (const SummarizeCell& c : t.cells) cells.push_back(OnewayCell{c.mean, c.ss, c.sw, c.first_obs, c.rest});
    OnewayRequest req{};
    req.response = t.response;
    req.group = t.group[0];
    req.cells = cells.data();
    req.k = static_cast<int>(cells.size());
    req.tss = total.ss;
    req.n_total = total.count;
    req.rss = rss;
    req.anova = opt.anova;
    req.bonferroni = opt.bonferroni;
    req.scheffe = opt.scheffe;
    req.sidak = opt.sidak;
    req.wrap = opt.wrap;
    req.label = opt.label;
    return oneway_anova(req);
}
