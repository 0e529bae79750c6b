// Twoway graphs: reading the options into the graph's record.
#include <cstring>

#include "data/dataset.h"
#include "data/value_labels.h"
#include "engine/format.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "graphics/graph_cmd_opts.h"
#include "graphics/plot_scatter.h"
#include "graphics/twoway.h"

// Turns the parsed twoway command into a filled TwowaySpec; each reader returns 0 or an error code
// that ends the reading at once. gph_twoway_options runs the steps in an order that matters: the
// series count bounds the per-series arrays, by() picks the default markers, and the number of
// scales decides which axis options are read. settle_axes then ties the four axes to range fields
// inside the same record, which gph_twoway_ranges fills later. syn_opts_check has to follow the
// last option read, since an option that was never asked for is refused there.
int gph_twoway_option_range(int* out, const char* name, int minimum, int dflt, int low, int high) {
    *out = syn_opt_int(name, minimum, dflt);
    return syn_check_range(name, *out, low, high);
}

namespace {

// connect(): one kind per series; "||" and "II" join a series to the next
// with spikes and leave the next unconnected. 0 or 198.
int read_connect(TwowaySpec* s) {
    char text[2 * TW_MAX_SERIES + 1];
    syn_opt_text("connect", 1, text, sizeof text, 1);
    int i = 0;
    for (const char* p = text; *p; ++p, ++i) {
        if (i >= s->n) return err_report(ERR_SYNTAX);
        switch (*p) {
        case '.': s->connect[i] = GPH_CONNECT_NONE; break;
        case 'l': s->connect[i] = GPH_CONNECT_LINE; break;
        case 'm': s->connect[i] = GPH_CONNECT_MEDIANS; break;
        case 's': s->connect[i] = GPH_CONNECT_SPLINE; break;
        case 'J': s->connect[i] = GPH_CONNECT_STEP; break;
        case 'L': s->connect[i] = GPH_CONNECT_FORWARD; break;
        case '|':
        case 'I':
            // A pair takes this series and the next; refused for the last.
            if (p[1] != p[0] || i + 1 >= s->n) return err_report(ERR_SYNTAX);
            s->connect[i] = *p == '|' ? GPH_CONNECT_SPIKE : GPH_CONNECT_SPIKE_CAP;
            // Both i and p move one extra place here, on top of the loop's own step, so that text
            // and series stay aligned: with four series, l||. gives line, spike, none, none.
            s->connect[++i] = GPH_CONNECT_NONE;
            ++p;
            break;
        default: return err_report(ERR_SYNTAX);
        }
    }
    return 0;
}

bool is_spike(int kind) { return kind == GPH_CONNECT_SPIKE || kind == GPH_CONNECT_SPIKE_CAP; }

// The symbols of the first three series: O T S, or o p d with by().
void default_markers(TwowaySpec* s) {
    static const int plain[3] = {1, 3, 2}, by[3] = {4, 6, 5};
    for (int i = 0; i < s->n; ++i) {
        s->marker[i] = GraphMarker{};
        // Series after the third keep the code of an empty GraphMarker. The second series gets 6
        // with by() and 3 without.
        if (i < 3) s->marker[i].code = s->byvar ? by[i] : plain[i];
    }
}

int read_by_options(TwowaySpec* s) {
    // A negative result is an error code with its sign turned, 0 means no by variable, and a
    // positive one is a variable number counted from 1, hence the by - 1 below.
    const int by = gph_by_option();
    if (by < 0) return -by;
    s->byvar = by;
    if (by) {
        const char* lname = g_ds.vlabel[by - 1];
        s->by_labels = *lname ? lab_find_set(lname) : nullptr;
    }
    // Read ahead of the early return because gap applies with or without by(); the options after
    // it are asked for only with by().
    if (int rc = gph_twoway_option_range(&s->gap, "gap", 1, by ? 5 : 8, 1, 10)) return rc;
    if (!by) return 0;
    s->Rescale = syn_opt_present("Rescale", 1, 0);
    s->totals = syn_opt_present("totals", 2, 0);
    s->accumulate = syn_opt_present("accumulate", 2, 0);
    return gph_size_option(&s->caption_pct, 'b', 2, 70);
}

// The axes' ranges, log flags and options after all four were read.
void settle_axes(TwowaySpec* s) {
    TwowayAxis* a = s->axis;
    a[TW_AXIS_X].has_options = 1;
    // A scale count of 2 on the r axis gives the graph two scales even without rescale, so this
    // has to come before the tests of nscales below.
    if (a[TW_AXIS_R].v.scale_count == 2) s->nscales = 2;
    if (s->nscales <= 2) a[TW_AXIS_Y].has_options = 1;
    a[TW_AXIS_T].log = a[TW_AXIS_X].log;
    if (s->nscales != 2) a[TW_AXIS_R].log = a[TW_AXIS_Y].log;
    if (s->nscales == 2 && s->rescale) a[TW_AXIS_R].has_options = 1;
    // t and x show the x range, y series 1's, r series 2's with two scales.
    const int r = s->nscales == 2 && s->n > 1 ? 1 : 0;
    // The axes hold pointers into this record, so ranges computed later show through them. A copy
    // of the record would still point at the ranges of the one it was copied from.
    a[TW_AXIS_T].v.min = a[TW_AXIS_X].v.min = &s->xmin;
    a[TW_AXIS_T].v.max = a[TW_AXIS_X].v.max = &s->xmax;
    a[TW_AXIS_Y].v.min = &s->ymin[0];
    a[TW_AXIS_Y].v.max = &s->ymax[0];
    a[TW_AXIS_R].v.min = &s->ymin[r];
    a[TW_AXIS_R].v.max = &s->ymax[r];
}

}  // namespace

int gph_twoway_axis_options(char letter, TwowayAxis* a) {
    char name[16] = {letter};
    tok_copy_bounded(name + 1, "reverse", sizeof name - 1);
    a->reverse = syn_opt_present(name, 2, 0);
    tok_copy_bounded(name + 1, "log", sizeof name - 1);
    a->log = syn_opt_present(name, 3, 0);
    if (int rc = gph_axis_options(letter, &a->v)) return rc;
    a->has_options = a->reverse || a->log || a->v.active;
    return 0;
}

int gph_twoway_options(TwowaySpec* s) {
    if (g_parsed.nvars < 2) return err_report(ERR_TOO_FEW_VARS);
    if (g_parsed.nvars > TW_MAX_SERIES + 1) return err_report(ERR_TOO_MANY_VARS);
    s->n = g_parsed.nvars - 1;
    // The last variable is x and those before it are the y series: three variables give n = 2 and
    // xvar = vars[2].
    s->xvar = g_parsed.vars[s->n];
    s->junk = syn_opt_present("junk", 2, 1);
    s->rescale = syn_opt_present("rescale", 1, 0);
    s->sort = syn_opt_present("sort", 2, 0);
    s->rbox = syn_opt_present("rbox", 1, 0);
    s->box = syn_opt_present("box", 3, 0);
    if (int rc = gph_twoway_option_range(&s->jitter, "jitter", 1, 0, 0, 30)) return rc;
    s->oneway = syn_opt_present("oneway", 1, 0);
    if (int rc = read_connect(s)) return rc;
    // These two kinds turn sorting on whatever the sort option said, so the loop must follow the
    // reading of both sort and connect().
    for (int i = 0; i < s->n; ++i)
        if (s->connect[i] == GPH_CONNECT_MEDIANS || s->connect[i] == GPH_CONNECT_SPLINE) s->sort = 1;
    if (int rc = gph_twoway_option_range(&s->bands, "bands", 2, 200, 3, 200)) return rc;
    if (int rc = gph_twoway_option_range(&s->density, "density", 1, 5, 1, 300)) return rc;
    if (int rc = read_by_options(s)) return rc;
    default_markers(s);
    if (int rc = gph_symbol_option(1, s->n, s->marker)) return rc;
    if (int rc = gph_size_option(&s->psize, 'p', 2, 100)) return rc;
    s->marker_text_pct = num_scale_round(48, s->psize, 100);
    if (int rc = gph_trim_option(&s->trim, 2)) return rc;
    if (int rc = gph_title_options(&s->titles)) return rc;

    s->nscales = s->rescale ? s->n : 1;
    static const char letters[4] = {'t', 'y', 'x', 'r'};
    // The index serves both letters and s->axis, so the order of the letters must match the
    // TW_AXIS_ constants.
    for (int a = 0; a < 4; ++a) {
        // With three or more scales y and r options are not read, so that
        // giving one is an invalid option.
        if ((a == TW_AXIS_Y || a == TW_AXIS_R) && s->nscales >= 3) continue;
        if (int rc = gph_twoway_axis_options(letters[a], &s->axis[a])) return rc;
    }
    settle_axes(s);

    // The default of -1 tells an option that was not given from one that was; only then does
    // border decide, itself defaulting to on when the t or r axis has options.
    const int axis = syn_opt_present("axis", 2, -1);
    if (axis >= 0) {
        s->axis_mode = axis;
    } else {
        const int dflt = s->axis[TW_AXIS_T].has_options || s->axis[TW_AXIS_R].has_options;
        s->axis_mode = syn_opt_present("border", 2, dflt) ? 2 : 1;
    }
    if (int rc = gph_pen_option(2, s->n, s->pen)) return rc;
    // The second series of a spike pair takes the pen and marker of the first, so this runs after
    // symbols and pens are both read. The extra step of i passes over the partner just filled.
    for (int i = 0; i + 1 < s->n; ++i) {
        if (!is_spike(s->connect[i])) continue;
        s->pen[i + 1] = s->pen[i];
        s->marker[i + 1] = s->marker[i];
        ++i;
    }
    if (int rc = syn_opts_check()) return rc;

    out_format_combine_date("%8.0g", g_ds.format[s->xvar - 1], s->xfmt);
    out_format_combine_date("%8.0g", g_ds.format[g_parsed.vars[0] - 1], s->yfmt);
    const char* xl = g_ds.vlabel[s->xvar - 1];
    const char* yl = g_ds.vlabel[g_parsed.vars[0] - 1];
    s->xlabels = *xl ? lab_find_set(xl) : nullptr;
    s->ylabels = *yl ? lab_find_set(yl) : nullptr;
    return 0;
}
