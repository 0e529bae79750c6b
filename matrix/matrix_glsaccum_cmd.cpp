// matrix glsaccum: the sum over groups of observations of X_g' W_g X_g, with a weighting matrix per group.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "data/columns.h"
#include "data/dataset.h"
#include "data/num_sums.h"
#include "data/ts_materialize.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "estimation/est_model.h"
#include "estimation/est_rbst.h"
#include "estimation/est_sample.h"
#include "matrix/mat_family.h"
#include "matrix/mat_gls_group.h"
#include "matrix/mat_store.h"
#include "matrix/matrix_cmd_internal.h"

namespace {

// A string variable naming the groups' matrices may be at most this wide:
// matrix names have at most 8 characters.
constexpr int GLSMAT_STR_MAX = 8;
// Observations read from the data per block: enough to amortise the column
// reads, few enough that the block's columns stay in the cache.
int block_rows(int k) { return std::clamp(262144 / (k + 4), 64, 2048); }
// Rows of a group's kernel between two checks for a pending Break, so that
// one large group (whose cost is quadratic in its size) can be stopped.
constexpr int KERNEL_ROWS = 64;

// A weighting matrix copied out of the store, row-major; the symmetric
// matrices this command accepts are square.
struct Weighting {
    std::string internal;   // the matrix loaded; empty before the first
    int dim = 0;
    std::vector<double> a;
};

// Makes the user matrix of that internal name the weighting matrix, unless
// it already is. "not found" (111) or "matrix not symmetric" (505).
int load_weighting(const char* internal, Weighting* w) {
    if (!w->internal.empty() && w->internal == internal) return 0;
    MatHandle h;
    if (int rc = mat_fetch(internal, &h)) return rc;
    if (!mat_is_symmetric(internal)) return err_report(ERR_NOT_SYMMETRIC);
    try {
        w->a.resize(static_cast<size_t>(h.rows) * h.cols);
    } catch (const std::bad_alloc&) {
        return ERR_WORK_ALLOC;
    }
    for (int i = 0; i < h.rows; ++i)
        for (int j = 0; j < h.cols; ++j) w->a[static_cast<size_t>(i) * h.cols + j] = mat_get_elem(&h, i, j);
    w->dim = h.rows;
    w->internal = internal;
    return 0;
}

// The weighting matrix named by a group's value of the string variable.
int load_named_weighting(int svar, int obs, Weighting* w) {
    char text[STR_MAX + 1];
    dat_get_str(svar, obs, text);
    if (!var_name_valid(text)) return err_not_found(text);
    char internal[MAT_INTERNAL_BUF];
    mat_internal_name(internal, text, 'm');
    return load_weighting(internal, w);
}

// The 0-based row of W for a row value: its integer part, clamped to the
// rows 1 .. dim.
int weighting_row(double x, int dim) {
    if (!(x >= 1)) return 0;
    if (x >= dim) return dim - 1;
    return static_cast<int>(x) - 1;
}

// The observations of the current group, gathered for the kernel; the
// arrays grow to the largest group and are then reused.
class GroupRows {
public:
    explicit GroupRows(int kp) : kp_(kp) {}
    int size() const { return m_; }
    void clear() { m_ = 0; }
    // Room for one more observation; false when memory is short.
    bool reserve_one() {
        if (m_ < static_cast<int>(r_.size())) return true;
        try {
            const size_t n = std::max<size_t>(64, 2 * r_.size());
            x_.resize(n * static_cast<size_t>(kp_));
            r_.resize(n);
            sw_.resize(n);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    double* x_row() { return x_.data() + static_cast<size_t>(m_) * kp_; }
    void commit(int row, double sw) {
        r_[static_cast<size_t>(m_)] = row;
        sw_[static_cast<size_t>(m_)] = sw;
        ++m_;
    }
    const double* x() const { return x_.data(); }
    const int* r() const { return r_.data(); }
    const double* sw() const { return sw_.data(); }

private:
    int kp_;
    int m_ = 0;
    std::vector<double> x_;
    std::vector<int> r_;
    std::vector<double> sw_;
};

// The command's settings after parsing.
struct GlsRequest {
    int group_var = 0;
    int row_var = 0;
    int glsmat_var = 0;      // the string variable naming the matrices, or 0
    bool constant = true;
    bool weighted = false;
    int wkind = WGT_NONE;
};

// The accumulation: the lower triangle of kp x kp compensated sums, added a
// group at a time.
class Accumulation {
public:
    explicit Accumulation(int kp)
        : kp_(kp), group_(static_cast<size_t>(kp) * kp), v_(static_cast<size_t>(kp)),
          total_(static_cast<size_t>(kp) * (kp + 1) / 2) {}

    // Adds the group's X' Omega X; 0 or the Break code.
    int add_group(const GroupRows& g, const Weighting& w, bool weighted) {
        if (g.size() == 0) return 0;
        std::fill(group_.begin(), group_.end(), 0.0);
        for (int t0 = 0; t0 < g.size(); t0 += KERNEL_ROWS) {
            const int t1 = std::min(g.size(), t0 + KERNEL_ROWS);
            mat_gls_group_accum(kp_, g.x(), g.r(), weighted ? g.sw() : nullptr, w.a.data(), w.dim, t0,
                                t1, v_.data(), group_.data(), kp_);
            if (int b = mat_break_code()) return b;
        }
        for (int p = 0, k = 0; p < kp_; ++p)
            for (int q = 0; q <= p; ++q) total_[static_cast<size_t>(k++)].add(group_[static_cast<size_t>(p) * kp_ + q]);
        return 0;
    }
    // The result as a kp x kp array whose lower triangle is filled, each
    // element divided by scale.
    std::vector<double> lower(double scale) const {
        std::vector<double> a(static_cast<size_t>(kp_) * kp_, 0.0);
        for (int p = 0, k = 0; p < kp_; ++p)
            for (int q = 0; q <= p; ++q) a[static_cast<size_t>(p) * kp_ + q] = total_[static_cast<size_t>(k++)].total() / scale;
        return a;
    }

private:
    int kp_;
    std::vector<double> group_;
    std::vector<double> v_;
    std::vector<NumLongSum> total_;
};

// The number of sample observations and the sum of their weights.
struct WalkTotals {
    long count = 0;
    NumLongSum sum_w;
};

// The walk over the in-range observations of the sample marked into
// sample, a block at a time: consecutive sample observations with equal
// group values form a group, added to acc when the next one starts. 0, the
// Break code, or the code of a group's weighting matrix.
int walk(const GlsRequest& q, const EstSampleVars& sample, Weighting* w, Accumulation* acc, WalkTotals* tot) {
    const int k = g_parsed.nvars;
    const int kp = k + (q.constant ? 1 : 0);
    const bool string_groups = var_type_is_string(var_type(q.group_var));
    const int rows = block_rows(k);
    std::vector<double> code(rows), wt(rows), grp(rows), row(rows);
    std::vector<double> cols(static_cast<size_t>(k) * rows);
    GroupRows g(kp);
    bool have_prev = false;
    double prev_group = 0;
    int prev_obs = 0;
    const int first = std::max(g_parsed.first, 1), last = std::min(g_parsed.last, g_ds.nobs);
    for (int start = first; start <= last; start += rows) {
        const int count = std::min(rows, last - start + 1);
        const DatRun run = dat_run(start, count);
        dat_read_column(run, sample.code, code.data());
        if (q.weighted) dat_read_column(run, sample.weight, wt.data());
        if (!string_groups) dat_read_column(run, q.group_var, grp.data());
        dat_read_column(run, q.row_var, row.data());
        for (int i = 0; i < k; ++i) dat_read_column(run, g_parsed.vars[i], cols.data() + static_cast<size_t>(i) * rows);
        for (int t = 0; t < count; ++t) {
            if (code[static_cast<size_t>(t)] == 0) continue;
            const int obs = start + t;
            const bool starts = !have_prev || (string_groups ? !est_svy_same_group(q.group_var, prev_obs, obs)
                                                             : grp[static_cast<size_t>(t)] != prev_group);
            if (starts) {
                if (int rc = acc->add_group(g, *w, q.weighted)) return rc;
                g.clear();
                if (q.glsmat_var) {
                    if (int rc = load_named_weighting(q.glsmat_var, obs, w)) return rc;
                }
            }
            have_prev = true;
            prev_group = grp[static_cast<size_t>(t)];
            prev_obs = obs;
            if (!g.reserve_one()) return ERR_WORK_ALLOC;
            double* x = g.x_row();
            for (int i = 0; i < k; ++i) x[i] = cols[static_cast<size_t>(i) * rows + t];
            if (q.constant) x[k] = 1;
            const double wi = q.weighted ? wt[static_cast<size_t>(t)] : 1;
            g.commit(weighting_row(row[static_cast<size_t>(t)], w->dim), std::sqrt(wi));
            tot->sum_w.add(wi);
            ++tot->count;
        }
        if (int b = sys_poll_steps(count)) return b;
    }
    return acc->add_group(g, *w, q.weighted);
}

// Reads group(), glsmat() and row() after the other options: the checks in
// the order the user meets them. Loads a single named matrix into w.
int read_gls_options(GlsRequest* q, const char* glsmat, Weighting* w) {
    if (!q->group_var) return err_required("group");
    if (g_ds.sort_key[0] != q->group_var) return err_report(ERR_NOT_SORTED);
    if (!glsmat[0]) return err_required("glsmat");
    if (const int v = var_find_exact(glsmat)) {
        const StorageType t = var_type(v);
        if (!var_type_is_string(t) || var_type_str_len(t) > GLSMAT_STR_MAX) {
            OutStyleGuard style(STYLE_ERROR);
            out_printf("glsmat(): %s is not a string variable of type str%d or shorter\n", glsmat,
                       GLSMAT_STR_MAX);
            return 198;
        }
        q->glsmat_var = v;
    } else {
        if (!var_name_valid(glsmat)) return err_not_found(glsmat);
        char internal[MAT_INTERNAL_BUF];
        mat_internal_name(internal, glsmat, 'm');
        if (int rc = load_weighting(internal, w)) return rc;
    }
    if (!q->row_var) return err_required("row");
    if (var_type_is_string(var_type(q->row_var))) return err_report(ERR_TYPE_MISMATCH);
    return 0;
}

}  // namespace

int cmd_matrix_glsaccum() {
    char target[MAT_INTERNAL_BUF];
    if (int rc = mat_accum_parse(target)) return rc;
    GlsRequest q;
    q.constant = syn_opt_present("constant", 1, 1) == 1;
    syn_opt_varlist("group", 2, &q.group_var, 1);
    syn_opt_varlist("row", 1, &q.row_var, 1);
    char glsmat[TOKEN_SIZE];
    syn_opt_text("glsmat", 2, glsmat, sizeof glsmat, 1);
    if (int rc = syn_opts_check()) return rc;
    if (g_parsed.nvars == 0 && !q.constant) return err_report(ERR_SYNTAX);
    if (g_parsed.nvars + 1 > mat_matsize()) return err_report(ERR_MATSIZE);
    Weighting w;
    if (int rc = read_gls_options(&q, glsmat, &w)) return rc;

    MatAccumElements e;
    e.save();
    if (int rc = ts_materialize_varlist()) return rc;
    // An observation without a row value has no place in its group's
    // matrix: it is left out of the sample, like one with a missing variable.
    const EstModel model = est_model_from_command();
    EstSampleVars sample;
    if (int rc = est_mark_sample(model, &sample, 0, q.row_var, 0, 0)) return rc;
    q.weighted = g_parsed.weight_given != 0;
    q.wkind = q.weighted ? g_parsed.wkind : WGT_NONE;

    const int kp = g_parsed.nvars + (q.constant ? 1 : 0);
    Accumulation acc(kp);
    WalkTotals tot;
    if (int rc = walk(q, sample, &w, &acc, &tot)) return rc;

    // Analytic weights are scaled to sum to the number of observations; the
    // square roots of both weights of a pair enter each term, so the scaling
    // divides the whole sum by S/n.
    const double n = static_cast<double>(tot.count), s = tot.sum_w.total();
    const bool aweights = q.wkind == WGT_AWEIGHT;
    std::vector<double> a = acc.lower(aweights && s > 0 ? s / n : 1.0);
    const MatStripe names = mat_accum_names(e, 0, q.constant);
    char work1[MAT_INTERNAL_BUF];
    mat_internal_name(work1, MAT_WORK1, 'm');
    if (int rc = mat_store_named(work1, MAT_SYM, a.data(), kp, kp, kp, names, names)) return rc;
    const double N = q.weighted && !aweights ? s : n;
    mat_accum_post_counts(N, s, q.weighted);
    if (!q.weighted) g_result[2] = n;
    return mat_move(target, work1, true);
}
