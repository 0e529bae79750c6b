// graph, histogram: options, by-groups, the sample, the bin counts and the
// saved results.
#include <cmath>
#include <cstring>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "data/value_labels.h"
#include "engine/format.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "graphics/gph_ops.h"
#include "graphics/gph_stream.h"
#include "graphics/graph.h"
#include "graphics/graph_cmd_opts.h"
#include "graphics/graph_cmd_util.h"
#include "graphics/graph_families.h"
#include "graphics/graph_groups.h"
#include "graphics/graph_helpers.h"
#include "graphics/graph_hist.h"
#include "graphics/plot_options.h"
#include "graphics/plot_scatter.h"
#include "graphics/twoway.h"
#include "graphics/weight_sums.h"

namespace {

int read_by(HistogramSpec* s) {
    const int by = gph_by_option();
    if (by < 0) return -by;
    s->byvar = by;
    if (!by) return 0;
    s->rescale = static_cast<unsigned char>(syn_opt_present("rescale", 1, 0) |
                                            syn_opt_present("Rescale", 1, 0));
    const char* lname = g_ds.vlabel[by - 1];
    s->by_labels = *lname ? lab_find_set(lname) : nullptr;
    s->totals = syn_opt_present("totals", 2, 0);
    s->accumulate = syn_opt_present("accumulate", 2, 0);
    return gph_size_option(&s->caption_pct, 'b', 2, 70);
}

// normal, or normal(mean, sd) with sd above 0; 0 or 198.
int read_normal(HistogramSpec* s) {
    if (syn_opt_present("normal", 4, 0)) {
        s->normal = 1;
        return 0;
    }
    double v[3] = {0, 0, 0};
    const int n = syn_opt_numbers("normal", 4, v, 3, 0);
    if (n == 0) {
        // Present with an argument that is not a number list: refused here,
        // not left for the options check.
        if (syn_opt_find("normal", 4, true)) return err_invalid("normal");
        return 0;
    }
    if (n != 2 || !(v[1] > 0)) return err_invalid("normal");
    s->normal = 2;
    s->mean = v[0];
    s->sd = v[1];
    if (s->log) {
        // On the log scale: the log of the mean, the sd relative to it.
        if (!(v[0] > 0)) return err_invalid("normal");
        s->mean = std::log(v[0]);
        s->sd = v[1] / v[0];
    }
    return 0;
}

int read_options(HistogramSpec* s) {
    s->quarter_ticks = static_cast<unsigned char>(syn_opt_present("junk", 2, 1));
    s->log = syn_opt_present("log", 2, 0);
    s->freq = syn_opt_present("freq", 1, 0);
    if (int rc = gph_twoway_option_range(&s->bins, "bin", 1, 5, 2, HIST_MAX_BINS)) return rc;
    if (int rc = read_by(s)) return rc;
    if (int rc = gph_twoway_option_range(&s->gap, "gap", 1, s->byvar ? 5 : 8, 1, 10)) return rc;
    if (int rc = gph_title_options(&s->titles)) return rc;
    static const char letters[4] = {'t', 'y', 'x', 'r'};
    for (int a = 0; a < 4; ++a)
        if (int rc = gph_axis_options(letters[a], &s->axes[a])) return rc;
    const int axis = syn_opt_present("axis", 2, -1);
    if (axis >= 0) {
        s->axis_style = static_cast<unsigned char>(axis);
    } else {
        const int dflt = s->axes[HIST_AXIS_T].active || s->axes[HIST_AXIS_R].active;
        s->axis_style = syn_opt_present("border", 2, dflt) ? 2 : 1;
    }
    s->axes[HIST_AXIS_Y].active = s->axes[HIST_AXIS_X].active = 1;
    if (int rc = read_normal(s)) return rc;
    if (s->normal)
        if (int rc = gph_twoway_option_range(&s->density, "density", 1, 100, 1, 300)) return rc;
    if (int rc = gph_pen_option(2, 2, s->pens)) return rc;
    if (int rc = gph_shading_option(2, 1, &s->shade)) return rc;
    return syn_opts_check();
}

// Marks the observations of first..last that enter the histogram in the
// scratch column and finds their range. 0, the Break flag's value, 411
// after its message, or -1 when none qualifies.
int mark_sample(HistogramSpec* s, int first, int last) {
    const int mark = g_gph_scratch;
    double lo = MISSING, hi = -MISSING;
    ExpWalk walk(first, last, false);
    for (int i = first; i <= last; ++i) {
        if (sys_poll_step()) return g_interp.break_flag;
        bool ok = walk.next(i, nullptr);
        const double v = ok ? dat_get_num(s->var, i) : MISSING;
        double w = 1;
        ok = ok && !is_missing(v) && gph_obs_weight(i, &w);
        dat_set_long(mark, i, ok ? 1 : 0);
        if (!ok) continue;
        if (s->log && !(v > 0)) return err_report(ERR_NONPOSITIVE);
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
    if (lo == MISSING) return -1;
    s->xmin = lo;
    s->xmax = hi;
    return 0;
}

// The x range over the marked observations of the current group.
int group_range(HistogramSpec* s) {
    const int mark = g_gph_scratch;
    s->xmin = MISSING;
    s->xmax = -MISSING;
    for (int i = s->first; i <= s->last; ++i) {
        if (sys_poll_step()) return g_interp.break_flag;
        if (dat_get_long(mark, i) != 1) continue;
        const double v = dat_get_num(s->var, i);
        if (v < s->xmin) s->xmin = v;
        if (v > s->xmax) s->xmax = v;
    }
    // A group without a usable value gets the range the axis set-up gives
    // a missing value (1 to 2), never an inverted one.
    if (s->xmin == MISSING) s->xmax = MISSING;
    return 0;
}

void setup_x(HistogramSpec* s) {
    gph_axis_setup_pair(&s->axes[HIST_AXIS_X], &s->axes[HIST_AXIS_T], &s->xmin, &s->xmax, s->log,
                        s->quarter_ticks);
}

void setup_y(HistogramSpec* s) {
    gph_axis_setup_pair(&s->axes[HIST_AXIS_Y], &s->axes[HIST_AXIS_R], &s->ymin, &s->ymax, 0,
                        s->quarter_ticks);
}

void select_group(HistogramSpec* s, const GraphGroups& g, int k) {
    s->group = k;
    s->first = s->accumulate ? g_parsed.first : g.starts[k];
    s->last = g.ends[k];
    s->caption_obs = g.starts[k];
}

// With freq, the bars are the groups' sums of weights: 0 when every
// group's sum fits a double, else 1400 after its message. The sums are
// the frequencies' totals, and no bin holds more than its group's total.
int freq_fits(HistogramSpec* s, const GraphGroups& g) {
    if (!s->freq || !gph_has_weights()) return 0;
    for (int k = 0; k < g.n; ++k) {
        select_group(s, g, k);
        double total = 0;
        GphSums sum(&total, 1);
        for (int i = s->first; i <= s->last; ++i) {
            if (sys_poll_step()) return g_interp.break_flag;
            double w = 1;
            if (dat_get_long(g_gph_scratch, i) == 1 && gph_obs_weight(i, &w)) sum.add(0, w);
        }
        if (!std::isfinite(sum.plain(0))) return err_report(ERR_OVERFLOW);
    }
    return 0;
}

// Counts and draws every group; 0 or the Break flag's value.
int draw_groups(HistogramSpec* s, const GraphGroups& g, const GraphBox* data, const GraphMargins* m) {
    if (s->rescale) {
        for (int k = 0; k < g.n; ++k) {
            select_group(s, g, k);
            if (int rc = group_range(s)) return rc;
            setup_x(s);
            s->ymax = 0;
            if (int rc = gph_hist_count(s)) return rc;
            setup_y(s);
            if (int rc = gph_hist_draw_group(s, data, m)) return rc;
        }
        return 0;
    }
    // Every group shares the bins and the y range of the largest count.
    s->ymax = 0;
    for (int k = 0; k < g.n; ++k) {
        select_group(s, g, k);
        if (int rc = gph_hist_count(s)) return rc;
    }
    setup_y(s);
    for (int k = 0; k < g.n; ++k) {
        select_group(s, g, k);
        if (g.n > 1) {
            // Counting again must not undo the y axis's set-up.
            const double ymin = s->ymin, ymax = s->ymax;
            if (int rc = gph_hist_count(s)) return rc;
            s->ymin = ymin;
            s->ymax = ymax;
        }
        if (int rc = gph_hist_draw_group(s, data, m)) return rc;
    }
    return 0;
}

void post_results(const HistogramSpec& s, const GraphBox& gbox, const GraphBox& dbox) {
    res_clear_r_result();
    gph_save_gbox(&gbox);
    gph_save_dbox(&dbox);
    const double ay = (dbox.top - dbox.bottom) / (s.ymax - s.ymin);
    const double ax = (dbox.right - dbox.left) / (s.xmax - s.xmin);
    const struct {
        const char* name;
        double value;
    } r[8] = {{"ymin", s.ymin},
              {"ymax", s.ymax},
              {"xmin", s.xmin},
              {"xmax", s.xmax},
              {"ay", ay},
              {"by", dbox.bottom - ay * s.ymin},
              {"ax", ax},
              {"bx", dbox.left - ax * s.xmin}};
    for (int k = 0; k < 8; ++k) {
        res_post_r_scalar(r[k].name, r[k].value);
        g_result[k + 1] = r[k].value;
    }
}

}  // namespace

int gph_hist_count(HistogramSpec* s) {
    const int mark = g_gph_scratch;
    const int bins = s->bins;
    const double lo = gph_log_value(s->log, s->xmin), hi = gph_log_value(s->log, s->xmax);
    const double factor = bins / (hi - lo);
    const bool estimate = s->normal == 1;
    // The bins' sums of weights under one scale, and the weight, w v and
    // w v v sums of the normal curve's estimate under another.
    GphSums counts(s->counts, bins);
    double moment[3];
    GphSums moments(moment, 3);
    double n = 0;
    for (int i = s->first; i <= s->last; ++i) {
        if (sys_poll_step()) return g_interp.break_flag;
        if (dat_get_long(mark, i) != 1) continue;
        const double x = dat_get_num(s->var, i);
        const double v = s->log ? std::log(x) : x;
        const double pos = gph_axis_pos(factor, lo, 0, v);
        // The largest value (and rounding just past it) goes into the last bin.
        const int k = pos >= bins ? bins - 1 : pos > 0 ? static_cast<int>(pos) : 0;
        double w = 1;
        gph_obs_weight(i, &w);
        counts.add(k, w);
        if (estimate) {
            n += 1;
            moments.add(1, w, v);
            moments.add(2, w, v, v);
        }
    }
    double total = 0;
    for (int k = 0; k < bins; ++k) total += s->counts[k];
    s->total = total;
    if (estimate) {
        // The total in the moments' scale (a power of two apart).
        const double wsum = std::ldexp(total, counts.scale() - moments.scale());
        double var = 0;
        s->mean = 0;
        if (n > 1) {
            s->mean = moment[1] / wsum;
            var = (moment[2] / wsum - s->mean * s->mean) * n / (n - 1);
        }
        s->sd = var > 0 ? std::sqrt(var) : 0;
    }
    if (!s->freq && total > 0) {
        for (int k = 0; k < bins; ++k) s->counts[k] /= total;
        s->total = 1;
    } else if (counts.scale() != 0) {
        // Frequencies are the sums themselves, which freq_fits has found
        // to fit a double.
        for (int k = 0; k < bins; ++k) s->counts[k] = counts.plain(k);
        s->total = std::ldexp(total, counts.scale());
    }
    s->ymin = 0;
    for (int k = 0; k < bins; ++k)
        if (s->counts[k] > s->ymax) s->ymax = s->counts[k];
    s->bin_width = 1 / factor;
    s->bin_origin = lo;
    return 0;
}

int gph_graph_histogram() {
    GraphBox gbox, caption;
    int bbox_values[7], bbox_given = 0;
    if (int rc = gph_bbox_option(&gbox, &caption, bbox_values, &bbox_given)) return rc;
    HistogramSpec s;
    if (int rc = read_options(&s)) return rc;
    if (g_parsed.nvars < 1) return err_report(ERR_TOO_FEW_VARS);
    if (g_parsed.nvars > 1) return err_report(ERR_TOO_MANY_VARS);
    s.var = g_parsed.vars[0];

    GraphGroups groups;
    const int n = gph_groups_with_total(s.byvar, GPH_MAX_GROUPS, &s.totals, &groups);
    if (n < 0) return -n;
    // With no qualifying observation the histogram ends quietly, drawing
    // nothing.
    if (n == 0) return 0;
    if (n == 1) s.byvar = 0;
    if (!s.byvar) s.rescale = 0;
    s.ngroups = n;
    if (int rc = mark_sample(&s, g_parsed.first, g_parsed.last)) return rc < 0 ? 0 : rc;
    if (int rc = freq_fits(&s, groups)) return rc;

    // The x axis is set up before the graph begins: on a log scale a given
    // value of 0 or below is refused before anything is drawn.
    setup_x(&s);
    if (s.log && !(s.xmin > 0)) return err_report(ERR_NONPOSITIVE);
    out_format_combine_date("%8.0g", g_ds.format[s.var - 1], s.xfmt);
    out_format_combine("%8.0g", g_ds.format[s.var - 1], s.yfmt);
    const char* vl = g_ds.vlabel[s.var - 1];
    s.xlabels = *vl ? lab_find_set(vl) : nullptr;

    if (!bbox_given) gph_region_init(&gbox, &caption, GPH_ROWS, GPH_COLS);
    int was_open = 0;
    gph_begin(GPH_ROWS, GPH_COLS, &was_open);
    gph_pen(1);
    GraphMargins m;
    gph_hist_margins(&s, &gbox, &m);
    if (g_interp.break_flag) return gph_end(g_interp.break_flag, was_open);
    const GraphBox data = m.data;
    if (int rc = draw_groups(&s, groups, &data, &m)) return gph_end(rc, was_open);
    gph_end(0, was_open);
    post_results(s, gbox, data);
    return g_interp.break_flag;
}
