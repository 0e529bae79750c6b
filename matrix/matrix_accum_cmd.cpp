// matrix accum and vecaccum: cross-product matrices and vectors built from the data, and the parts glsaccum shares.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/num_sums.h"
#include "data/ts_materialize.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"
#include "estimation/est_model.h"
#include "estimation/est_moments.h"
#include "estimation/est_sample.h"
#include "matrix/mat_family.h"
#include "matrix/mat_store.h"
#include "matrix/matrix_cmd_internal.h"

namespace {

int syntax() { return err_report(ERR_SYNTAX); }

}  // namespace

// Both commands take this copy before ts_materialize_varlist runs, so that the names are made from
// the variables and operators as they were typed.
void MatAccumElements::save() {
    vars.assign(g_parsed.vars, g_parsed.vars + g_parsed.nvars);
    ops.assign(g_parsed.ops, g_parsed.ops + g_parsed.nvars);
}

// Names elements from first onward, with _cons last when constant is set. vecaccum passes 1 to
// leave out its first variable, which names the row instead.
MatStripe mat_accum_names(const MatAccumElements& e, int first, bool constant) {
    MatStripe names;
    for (size_t k = static_cast<size_t>(first); k < e.vars.size(); ++k) {
        MatName m;
        // An element with time-series operators is named after its base variable, and the
        // operators go separately into ts. ops counts from 1, with 0 for none, hence the - 1 into
        // g_ts_ops.
        const int base = e.ops[k].ops ? e.ops[k].base : e.vars[k];
        if (base > 0) std::snprintf(m.name, sizeof m.name, "%s", var_name(base));
        if (e.ops[k].ops > 0)
            std::snprintf(m.ts, sizeof m.ts, "%s", ts_format_ops(&g_ts_ops[e.ops[k].ops - 1], false));
        names.push_back(m);
    }
    if (constant) {
        MatName m;
        std::strcpy(m.name, "_cons");
        names.push_back(m);
    }
    return names;
}

// Reads "name = varlist [weight], options" and leaves the varlist, weight and options in g_parsed.
// The name and the equals sign are taken by hand, as syn_parse_std starts after them. Callers
// still have to query their options and then call syn_opts_check.
int mat_accum_parse(char* internal) {
    std::string name;
    if (int rc = mat_read_new_name(&name)) return rc;
    if (*tok_next(TOK_STD) != '=') return syntax();
    mat_internal_name(internal, name.c_str(), 'm');
    g_accept.varlist = ACCEPT_OPTIONAL;
    g_accept.tsops = ACCEPT_OPTIONAL;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_PWEIGHT | WGT_IWEIGHT;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    syn_weight_default(WGT_AWEIGHT);
    return 0;
}

// Clears the earlier r() results before posting, so it is called once the new matrix has been
// stored under its work name. When with_sum_w is false, sum_w is ignored.
void mat_accum_post_counts(double n, double sum_w, bool with_sum_w) {
    res_clear_r_result();
    g_result[1] = n;
    res_post_r_scalar("N", n);
    if (with_sum_w) {
        g_result[2] = sum_w;
        res_post_r_scalar("sum_w", sum_w);
    }
}

// The moments come back in w with the count at (0, 0), the column sums along row 0 and the cross
// products from (1, 1). The constant's row and column are built from row 0, and the results are
// stored under work names before they are moved to their own.
int cmd_matrix_accum() {
    char target[MAT_INTERNAL_BUF];
    if (int rc = mat_accum_parse(target)) return rc;
    const bool constant = syn_opt_present("constant", 1, 1) == 1;
    const unsigned char deviations = syn_opt_present("deviations", 1, 0) == 1 ? 1 : 0;
    char means[VAR_NAME_SIZE + 8] = "";
    syn_opt_text("means", 1, means, sizeof means, 1);
    if (int rc = syn_opts_check()) return rc;
    if (means[0] && (var_check_name(means, 1) || var_check_reserved(means))) return 198;
    // An empty varlist is accepted with the constant: k is 0, kk becomes 1, and the result is a 1
    // by 1 matrix holding the count.
    if (g_parsed.nvars == 0 && !constant) return syntax();
    MatAccumElements e;
    e.save();
    if (int rc = ts_materialize_varlist()) return rc;

    const int ms = mat_matsize();
    const int k = g_parsed.nvars;
    // Row and column 0 of the work array are taken by the count and the sums, so one less than
    // matsize is left: with matsize 40, at most 39 variables including the constant.
    if (k + (constant ? 1 : 0) > ms - 1) return err_report(ERR_MATSIZE);
    std::unique_ptr<double[]> w(new (std::nothrow) double[static_cast<size_t>(ms) * ms]);
    if (!w) return ERR_WORK_ALLOC;
    auto at = [&](int i, int j) -> double& { return w[static_cast<size_t>(i) * ms + j]; };
    // Importance weights may sum to anything here.
    const EstModel model = est_model_from_command();
    EstSampleVars sample;
    const int rc = mat_accum_moments(model, &sample, 0, w.get(), 1, 0, 0, &deviations, 0, true);
    if (rc) return rc;
    const double n = at(0, 0);
    int kk = k;
    if (constant) {
        kk = k + 1;
        // The constant's own sum is the count, and it must be in place before the loop copies row
        // 0 into the last row and column. With n = 10 and a sum of 25 for x, the last row becomes
        // 25, 10.
        at(0, kk) = n;
        for (int c = 1; c <= kk; ++c) at(kk, c) = at(c, kk) = at(0, c);
    }
    const MatStripe names = mat_accum_names(e, 0, constant);
    char work1[MAT_INTERNAL_BUF], work2[MAT_INTERNAL_BUF];
    mat_internal_name(work1, MAT_WORK1, 'm');
    mat_internal_name(work2, MAT_WORK2, 'm');
    // Starting at (1, 1) with stride ms leaves out the count and the sums. The target keeps its
    // old contents until mat_move, and a work matrix left by an error is dropped in cmd_matrix.
    if (int rc2 = mat_store_named(work1, MAT_SYM, &at(1, 1), ms, kk, kk, names, names)) return rc2;
    mat_accum_post_counts(n, 0, false);
    if (means[0]) {
        std::vector<double> row(static_cast<size_t>(kk));
        // Means are row 0 divided by the count, so 25 / 10 gives 2.5 and the constant's own mean
        // is 1; with a count of 0 they are all set to 0.
        for (int c = 1; c <= kk; ++c) row[static_cast<size_t>(c - 1)] = n != 0 ? at(0, c) / n : 0;
        MatStripe rn(1);
        std::strcpy(rn[0].name, "_cons");
        if (int rc2 = mat_store_named(work2, MAT_FULL, row.data(), kk, 1, kk, rn, names)) return rc2;
    }
    if (int rc2 = mat_move(target, work1, true)) return rc2;
    if (means[0]) {
        char m[MAT_INTERNAL_BUF];
        mat_internal_name(m, means, 'm');
        if (int rc2 = mat_move(m, work2, true)) return rc2;
    }
    return sys_poll_step();
}

// Computes one row of products: the first variable against each of the others and the constant. It
// reads the observations itself, as only a vector of sums is needed.
int cmd_matrix_vecaccum() {
    char target[MAT_INTERNAL_BUF];
    if (int rc = mat_accum_parse(target)) return rc;
    const bool constant = syn_opt_present("constant", 1, 1) == 1;
    if (int rc = syn_opts_check()) return rc;
    const int ms = mat_matsize();
    if (g_parsed.nvars > ms) return err_report(ERR_MATSIZE);
    if (g_parsed.nvars == 0) return syntax();
    // The first variable is only the row, so without a second one or the constant there would be
    // no columns.
    if (g_parsed.nvars == 1 && !constant) return syntax();
    MatAccumElements e;
    e.save();
    if (int rc = ts_materialize_varlist()) return rc;
    const EstModel model = est_model_from_command();
    EstSampleVars sample;
    if (int rc = est_mark_sample(model, &sample, 0, 0, 0, 0)) return rc;
    // Past this point a Break or a failed store leaves r() empty, since the counts are posted only
    // after the matrix has been stored.
    res_clear_r_result();

    // Element j - 1 for x_j (j = 1 .. k-1 in the row buffer's positions 2 ..
    // k), the constant last.
    const int k = g_parsed.nvars;
    const int cols = k - 1 + (constant ? 1 : 0);
    std::vector<double> sums(static_cast<size_t>(cols), 0.0), row(static_cast<size_t>(k) + 1);
    double s = 0;
    long count = 0;
    const bool weighted = g_parsed.weight_given != 0;
    // Observations count from 1, and the range asked for is cut to those the dataset has.
    for (int obs = std::max(g_parsed.first, 1); obs <= std::min(g_parsed.last, g_ds.nobs); ++obs) {
        if (int b = sys_poll_step()) return b;
        if (!mat_sample_row(model, sample, obs, row.data(), 1)) continue;
        const double wt = weighted ? row[0] : 1;
        // The weight is applied once to the first variable and carries into every product. With y
        // = 2, x = 3 and weight 4, v is 8: x's sum grows by 24 and the constant's by 8.
        const double v = row[1] * wt;
        for (int j = 2; j <= k; ++j) sums[static_cast<size_t>(j - 2)] += v * row[static_cast<size_t>(j)];
        if (constant) sums[static_cast<size_t>(cols - 1)] += v;
        s += wt;
        ++count;
    }
    double n = static_cast<double>(count);
    const bool aweights = weighted && g_parsed.wkind == WGT_AWEIGHT;
    // For weights other than analytic ones the count is the sum of the weights: frequency weights
    // 2 and 3 give N = 5. As analytic weights they leave N = 2, while sum_w is 5 in both cases.
    if (weighted && !aweights) n = s;
    // Analytic weights sum to the count: the sums move there once.
    if (aweights && s > 0)
        for (double& x : sums) x = num_sum_to_count(NumLongSum{x, 0}, static_cast<double>(count), NumLongSum{s, 0});
    const MatStripe colnames = mat_accum_names(e, 1, constant);
    MatStripe rownames = mat_accum_names(e, 0, false);
    // The names of all the elements are built, and only the first, the row variable, is kept.
    rownames.resize(1);
    char work1[MAT_INTERNAL_BUF];
    mat_internal_name(work1, MAT_WORK1, 'm');
    if (int rc = mat_store_named(work1, MAT_FULL, sums.data(), cols, 1, cols, rownames, colnames)) return rc;
    mat_accum_post_counts(n, weighted ? s : static_cast<double>(count), true);
    return mat_move(target, work1, true);
}
