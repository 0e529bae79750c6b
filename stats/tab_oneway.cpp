// The one-way frequency table of tabulate, with its indicator variables and matrices.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/changed.h"
#include "data/dataset.h"
#include "data/label_format.h"
#include "data/value_labels.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "matrix/mat_family.h"
#include "stats/tab_tally.h"
#include "stats/tabulate.h"

namespace {

// Tabulates a single variable: counts or sums weights per distinct value, then stores, prints and
// exports the result. The table command reads its options, runs one pass over the observations
// that registers categories and adds to their frequencies, and only then sorts the categories.
// Frequencies stay indexed by category number, so every later step goes through display positions
// to reach them. Scalars are posted first, then the table is printed, then the matrices and new
// variables are made from the same sorted categories. The cell-printing and matrix-storing helpers
// at file level are callable from outside as well.
constexpr int VAR_LABEL_MAX = 80;
// The table spans 79 columns: the bar of plot fills what the stub leaves.
constexpr int PLOT_SPAN = 65;

// An empty name means that the option was not given. subpop holds a variable number, with 0 for
// none, so each field can be tested directly as a flag.
struct OnewayOptions {
    bool plot, label, missing, freq;
    char generate[VAR_NAME_SIZE];
    char cgen[VAR_NAME_SIZE];
    int subpop;
    char matcell[VAR_NAME_SIZE];
    char matrow[VAR_NAME_SIZE];
};

// Reads a name option: empty when absent; 198 after a message when the
// name is not valid.
int name_option(const char* name, int minimum, char* out) {
    syn_opt_text(name, minimum, out, VAR_NAME_SIZE, 1);
    // An empty name skips the check, since it means an absent option and not a bad name.
    if (*out && var_check_name(out, 1)) return 198;
    return 0;
}

int read_options(OnewayOptions* o, bool is_string) {
    o->plot = syn_opt_present("plot", 1, 0);
    o->label = syn_opt_present("label", 1, 1);
    o->missing = syn_opt_present("missing", 1, 0);
    o->freq = syn_opt_present("freq", 1, 1);
    int rc = name_option("generate", 1, o->generate);
    if (!rc) rc = name_option("cgen", 2, o->cgen);
    if (rc) return rc;
    int sub = 0;
    o->subpop = syn_opt_varlist("subpop", 3, &sub, 1) ? sub : 0;
    if ((rc = name_option("matcell", 7, o->matcell)) != 0) return rc;
    // matrow is cleared first because it is read only for a numeric variable; for a string
    // variable it stays empty, so no step later asks a string category for a numeric value.
    o->matrow[0] = 0;
    if (!is_string && (rc = name_option("matrow", 6, o->matrow)) != 0) return rc;
    if ((o->generate[0] || o->cgen[0]) && g_flags.by_state) return err_report(ERR_NOT_WITH_BY);
    return syn_opts_check();
}

// The variable label of indicator variable for one category.
void indicator_label(char* out, int v, const TabCategories& cats, int c, HeapObject* set) {
    // Builds for example "x==     3.0000" for the value 3 of an unlabelled x. A value label
    // replaces the number when the set has one.
    std::string text = var_name(v);
    text += "==";
    char buf[FMT_BUF_SIZE];
    if (cats.is_string()) {
        text += cats.text(c);
    } else {
        const double x = cats.value(c);
        if (set && lab_value_text(set, buf, x, VAR_LABEL_MAX + 1)) {
            text += buf;
        } else if (is_missing(x)) {
            text += "      .";
        } else {
            std::snprintf(buf, sizeof buf, "%11.4f", x);
            text += buf;
        }
    }
    // The text is cut to 80 characters here, which matters mostly for long string values.
    std::snprintf(out, VAR_LABEL_MAX + 1, "%s", text.c_str());
}

// The display position of each observation of the in-range in the sample
// that the new variables describe, or -1 outside it.
int sample_codes(TabCategories& cats, std::vector<int>* codes) {
    // The codes are display positions, so the categories must already be sorted. The vector is
    // indexed from the start of the in-range: observation i sits at i - first.
    const int first = g_parsed.first, last = g_parsed.last;
    codes->assign(static_cast<size_t>(last - first + 1), -1);
    ExpWalk walk(first, last, g_parsed.weight_given != 0);
    for (int i = first; i <= last; ++i) {
        if ((i - first) % 100 == 99 && sys_poll_steps(100)) return 1;
        double w = 1.0;
        if (!walk.next(i, &w)) continue;
        // Under weights, an observation with a missing, zero or negative weight keeps the code -1
        // and so gets missing in the new variables.
        if (g_parsed.weight_given && (is_missing(w) || w <= 0)) continue;
        if (cats.missing_at(i)) continue;
        const int c = cats.index(i);
        if (c >= 0) (*codes)[i - first] = cats.position(c);
    }
    return 0;
}

// Adds a variable, fills it from the codes (value(code), missing outside the
// sample and outside the in-range) and commits it, so that the variables
// made before a failing one stay.
template <class F>
int add_filled(const char* name, StorageType type, const std::vector<int>& codes, F value) {
    int rc = var_add(name, type);
    if (rc) return rc;
    // The new variable is the last one, so the variable count is also its number.
    const int v = g_ds.nvar;
    const int first = g_parsed.first, last = g_parsed.last;
    for (int i = 1; i <= g_ds.nobs; ++i) {
        // The range test comes before the lookup because codes covers first to last only, while
        // the loop runs over the whole dataset.
        const int code = i >= first && i <= last ? codes[i - first] : -1;
        dat_put_num(v, i, code < 0 ? MISSING : value(code));
    }
    dat_mark_added_changed(g_ds.nvar);
    return 0;
}

// Makes one 0/1 variable per category, numbered from 1 in display order (the stub d with three
// categories gives d1, d2 and d3), and then the single cgen variable that holds the position
// itself, 1 to k. Both share one set of codes, so the sample is walked once.
int make_variables(const OnewayOptions& o, TabCategories& cats, HeapObject* set) {
    const int k = cats.count();
    if (k == 0 || (!o.generate[0] && !o.cgen[0])) return 0;
    std::vector<int> codes;
    if (int brk = sample_codes(cats, &codes)) return brk;
    const int v = cats.var();
    if (o.generate[0]) {
        for (int p = 0; p < k; ++p) {
            char name[32];
            std::snprintf(name, sizeof name, "%s%d", o.generate, p + 1);
            int rc = add_filled(name, ST_BYTE, codes, [p](int code) { return code == p ? 1.0 : 0.0; });
            if (rc) return rc;
            char label[VAR_LABEL_MAX + 1];
            indicator_label(label, v, cats, cats.at(p), set);
            // The label goes to the variable that was just added, so it must be set before the
            // next one is made.
            if ((rc = var_label_set(g_ds.nvar, label)) != 0) return rc;
        }
    }
    if (o.cgen[0]) {
        int rc = add_filled(o.cgen, ST_INT, codes, [](int code) { return code + 1.0; });
        if (rc) return rc;
    }
    return 0;
}

int print_table(const OnewayOptions& o, const TabCategories& cats, const std::vector<double>& freq,
                double total, double largest, double n_obs) {
    const int v = cats.var();
    HeapObject* set = tab_label_set(v, o.label);
    int w;
    // The stub is one wider than the longest text it may hold, then kept between 12 and 40. The
    // lower limit also leaves room for the Total line, which needs w - 6 spaces.
    if (cats.is_string())
        w = var_type_str_len(var_type(v)) + 1;
    else
        w = (set ? lab_max_text_len(set) : 0) + 1;
    if (w < 12) w = 12;
    if (w > 40) w = 40;
    char fmt[FORMAT_TEXT_MAX + 1];
    out_format_combine_date("%9.0g", var_format(v), fmt);

    g_out.style = STYLE_TEXT;
    if (tab_header_lines(v, w, "", 0)) return 1;
    out_text("      Freq.");
    if (!o.plot) out_text("     Percent        Cum.");
    out_newline();
    // The rule has to match the rows: w dashes and a plus for the stub, then 35 dashes for three
    // 11-wide numbers with two blanks between them. With plot, 12 dashes cover the frequency and
    // its blank, and the bar gets the rest.
    auto rule = [&] {
        out_repeat_char('-', w);
        out_char('+');
        if (o.plot) {
            out_repeat_char('-', 12);
            out_char('+');
            out_repeat_char('-', PLOT_SPAN - w);
        } else {
            out_repeat_char('-', 35);
        }
        return out_newline();
    };
    if (rule()) return 1;
    const int span = PLOT_SPAN - w;
    double cum = 0;
    for (int p = 0; p < cats.count(); ++p) {
        const int c = cats.at(p);
        if (cats.is_string())
            tab_print_str_cell(v, cats.first_obs(c), w - 1);
        else
            out_print_labeled_width(fmt, set, cats.value(c), w - 1);
        out_text(" |");
        tab_print_result("%11.0g", freq[c]);
        out_blank();
        if (o.plot) {
            double len = freq[c];
            // Bars use one star per unit until the largest frequency exceeds the span; then all
            // are scaled and rounded. With w = 12 the span is 53, so if the largest is 106 a
            // frequency of 30 gets floor(15.5) = 15 stars.
            if (largest > span) len = std::floor(freq[c] * span / largest + 0.5);
            out_char('|');
            out_repeat_char('*', static_cast<int>(len));
        } else {
            cum += freq[c];
            // n_obs can be 0 although categories exist, when subpop excludes every observation;
            // the percentages are then missing and the division by a zero total is avoided.
            tab_print_result("%11.2f", n_obs > 0 ? 100 * freq[c] / total : MISSING);
            out_blank();
            tab_print_result("%11.2f", n_obs > 0 ? 100 * cum / total : MISSING);
        }
        if (out_newline()) return 1;
    }
    if (rule()) return 1;
    out_spaces(w - 6);
    out_text("Total |");
    tab_print_result("%11.0g", total);
    out_blank();
    if (!o.plot && n_obs > 0) tab_print_result("%11.2f", 100.0);
    return out_newline();
}

}  // namespace

// Leaves the style at text whatever it was before, so a caller that needs another style must set
// it again.
int tab_print_result(const char* fmt, double value) {
    g_out.style = STYLE_RESULT;
    int brk = out_print_num(fmt, value);
    g_out.style = STYLE_TEXT;
    return brk;
}

// The array a is read row by row, rows x cols values. Nothing is written when the matrix could not
// be created, and that return code is passed on.
int tab_store_matrix(const char* name, const double* a, int rows, int cols) {
    MatTypeGuard type;
    MatHandle h;
    int rc = mat_create_user(&h, name, MAT_FULL, rows, cols);
    if (rc == 0)
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) mat_set_elem(&h, i, j, a[i * cols + j]);
    return rc;
}

int tab_oneway_table(bool* r_clear_pending) {
    const int v = g_parsed.vars[0];
    OnewayOptions o{};
    if (int rc = read_options(&o, var_type_is_string(var_type(v)))) return rc;

    TabCategories cats;
    cats.init(v, TAB_ONEWAY_MAX);
    // Sized to the category limit from the start, so a new category number can index it without
    // any growth.
    std::vector<double> freq(TAB_ONEWAY_MAX, 0.0);
    double n_obs = 0;
    {
        TabSample sample(g_parsed.first, g_parsed.last, o.missing);
        const bool plain = sample.trivial();
        const bool numeric = !cats.is_string();
        const int first = g_parsed.first, last = g_parsed.last;
        // Observations go in blocks of 100 with a Break poll between blocks. A range of 1 to 250
        // runs as 1-100, 101-200 and 201-250.
        for (int b = first; b <= last; b += 100) {
            if (b > first && sys_poll_steps(100)) return 1;
            const int e = last - b < 99 ? last : b + 99;
            for (int i = b; i <= e; ++i) {
                double raw = 1.0, w = 1.0, x = 0;
                if (!plain && !sample.cond(i, &raw)) continue;
                // A numeric value is read once, for the missing test and its category.
                if (numeric) {
                    x = cats.dat_value(i);
                    if (!o.missing && is_missing(x)) continue;
                } else if (!o.missing && cats.missing_at(i)) {
                    continue;
                }
                // 0 means skip the observation, 1 means keep it, and anything else is a return
                // code that ends the command.
                const int in = sample.weigh(raw, &w);
                if (in == 0) continue;
                if (in != 1) return in;
                const int c = numeric ? cats.index_num(x, i) : cats.index(i);
                if (c < 0) return err_report(RC_TOO_MANY_VALUES);
                // This test follows the category lookup on purpose of order: a value found only
                // outside the subpopulation is still registered, and it shows in the table with
                // frequency 0.
                if (o.subpop && dat_get_num(o.subpop, i) == 0) continue;
                freq[c] += w;
                n_obs += 1;
            }
        }
    }

    // Stored results are cleared only after the pass succeeded, so an error or Break above leaves
    // the earlier ones in place. The zeros posted next are what remains if there are no
    // categories.
    res_clear_r_result();
    *r_clear_pending = false;
    g_result[1] = g_result[2] = 0;
    res_post_r_scalar("N", 0);
    res_post_r_scalar("r", 0);
    const int k = cats.count();
    if (k == 0) return err_report(ERR_NO_OBS_NOTE);
    if (o.freq) out_newline();

    // Sorting changes the display order, not the category numbers, so freq needs no rearranging.
    cats.sort();
    double total = 0, largest = 0;
    for (int c = 0; c < k; ++c) {
        total += freq[c];
        if (freq[c] > largest) largest = freq[c];
    }
    // Weights that sum to 8 over 3 observations give the factor 3/8, so a category of weight 4
    // shows 1.5. largest is scaled too because the plot bars are measured against it.
    if (g_parsed.wkind == WGT_AWEIGHT && n_obs > 0) {
        // Analytic weights rescale the frequencies to sum to the count.
        for (double& f : freq) f *= n_obs / total;
        largest *= n_obs / total;
        total = n_obs;
    }
    g_result[1] = total;
    g_result[2] = k;
    res_update_r_scalar("N", total);
    res_update_r_scalar("r", k);

    // Suppressing the display skips only the printing; the matrices and variables below are still
    // made.
    if (o.freq && g_out.level == LEVEL_ALL) {
        int brk = print_table(o, cats, freq, total, largest, n_obs);
        g_out.style = STYLE_RESULT;
        if (brk) return 1;
    }

    // One buffer serves both matrices, filled in display order each time, so row p of matcell and
    // row p of matrow describe the same category.
    std::vector<double> column(static_cast<size_t>(k));
    if (o.matcell[0]) {
        for (int p = 0; p < k; ++p) column[p] = freq[cats.at(p)];
        if (int rc = tab_store_matrix(o.matcell, column.data(), k, 1)) return rc;
    }
    if (o.matrow[0]) {
        for (int p = 0; p < k; ++p) column[p] = cats.value(cats.at(p));
        if (int rc = tab_store_matrix(o.matrow, column.data(), k, 1)) return rc;
    }
    return make_variables(o, cats, tab_label_set(v, o.label));
}
