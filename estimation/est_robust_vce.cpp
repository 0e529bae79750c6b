// The single-equation sandwich variance of estimators and the clustering line of results headers.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/sort.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/results.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "estimation/est_rbst.h"
#include "estimation/est_robust.h"
#include "estimation/est_sample.h"
#include "estimation/mat_store.h"

namespace {

// Reads one observation's covariate vector (and the score) for the sandwich.
class CovariateReader {
public:
    CovariateReader(const RobustRequest& r, double* x, double* t, const double* p, int p_cols)
        : r_(r), x_(x), t_(t), p_(p), p_cols_(p_cols) {}

    // Fills x (k' values) and *u for observation i; false when one of them
    // is missing.
    bool read(int i, double* u) const {
        *u = r_.options.score_var ? dat_get_num(r_.options.score_var, i) : 1.0;
        if (is_missing(*u)) return false;
        if (r_.matrix_mode) return read_projected(i);
        for (int j = 0; j < r_.k; ++j) {
            const int v = r_.first_cov ? r_.first_cov + j : g_est_model.vars[1 + j];
            x_[j] = dat_get_num(v, i);
            if (is_missing(x_[j])) return false;
        }
        if (r_.has_constant) x_[r_.k] = 1.0;
        return true;
    }

private:
    // x_j = sum_l P(j, l) t_l, t the instruments' values and 1 for the
    // constant.
    bool read_projected(int i) const {
        int l = 0;
        for (int e = r_.inst_first; e < r_.inst_end; ++e, ++l) {
            t_[l] = dat_get_num(g_est_model.vars[e], i);
            if (is_missing(t_[l])) return false;
        }
        if (r_.has_constant) t_[l++] = 1.0;
        for (int j = 0; j < r_.k; ++j) {
            const double* row = p_ + static_cast<size_t>(j) * p_cols_;
            double s = 0;
            for (int a = 0; a < l; ++a) s += row[a] * t_[a];
            x_[j] = s;
        }
        if (r_.has_constant) x_[r_.k] = 1.0;
        return true;
    }

    const RobustRequest& r_;
    double* x_;
    double* t_;
    const double* p_;
    int p_cols_;
};

// M += c x x' over the lower triangle (diagonal included) of V.
inline void add_outer(double* V, int stride, const double* x, int kp, double c) {
    for (int a = 0; a < kp; ++a) {
        double* row = V + static_cast<size_t>(a) * stride;
        const double ca = c * x[a];
        for (int b = 0; b <= a; ++b) row[b] += ca * x[b];
    }
}

// The clustered meat: the outer products of the clusters' score sums.
// Returns a code; *groups receives the number of clusters.
int meat_clustered(RobustRequest* r, double* V, int stride, const CovariateReader& reader,
                   double* x, double* s, int kp, int* groups) {
    if (r->obs_count == 0)
        if (int rc = est_rbst_marker_to_list(&r->sample_var, &r->obs_count, g_est_model.first, g_est_model.last)) return rc;
    const int n = r->obs_count;
    *groups = 0;
    if (n == 0) return 0;
    const int cv = r->options.cluster_var;
    if (int b = dat_sort_index_by_var(cv, r->sample_var, 1, n)) return b;
    for (int row = 1; row <= n; ++row) {
        if (int b = sys_poll_step()) return b;
        const int i = dat_get_long(r->sample_var, row);
        double u = 0;
        if (!reader.read(i, &u)) return est_rbst_missing_in_sample();
        const bool starts = row == 1 || !est_svy_same_group(cv, dat_get_long(r->sample_var, row - 1), i);
        for (int j = 0; j < kp; ++j) s[j] = starts ? u * x[j] : s[j] + u * x[j];
        const bool ends = row == n || !est_svy_same_group(cv, i, dat_get_long(r->sample_var, row + 1));
        if (ends) {
            add_outer(V, stride, s, kp, 1.0);
            ++*groups;
        }
    }
    return 0;
}

// The meat of independent observations: the sum of u^2 / f x x', f the
// frequency weight. *count receives the number of observations.
int meat_plain(const RobustRequest* r, double* V, int stride, const CovariateReader& reader,
               const double* x, int* count) {
    const bool fweights = g_est_model.weighted_as(WGT_FWEIGHT) && r->weight_var;
    *count = 0;
    auto add = [&](int i) -> int {
        double u = 0;
        if (!reader.read(i, &u)) return est_rbst_missing_in_sample();
        const double f = fweights ? dat_get_num(r->weight_var, i) : 1.0;
        add_outer(V, stride, x, r->k + r->has_constant, u * u / f);
        ++*count;
        return 0;
    };
    if (r->obs_count > 0) {
        for (int row = 1; row <= r->obs_count; ++row) {
            if (int b = sys_poll_step()) return b;
            if (int rc = add(dat_get_long(r->sample_var, row))) return rc;
        }
        return 0;
    }
    for (int i = g_est_model.first; i <= g_est_model.last; ++i) {
        if (int b = sys_poll_step()) return b;
        if (dat_get_num(r->sample_var, i) == 0) continue;
        if (int rc = add(i)) return rc;
    }
    return 0;
}

// The small-sample factor; sets the request's residual degrees of freedom.
double small_sample_factor(RobustRequest* r, double n_entry, int groups) {
    const bool clustered = r->options.cluster_var != 0;
    const double n = clustered ? groups : r->n;
    const double c = clustered ? 1.0 : r->m;
    double q = n > c ? n / (n - c) : 0.0;
    const double df = n - c;
    r->df_r = df > 0 ? static_cast<int32_t>(df) : 0;
    if (clustered && r->cluster_adjust) q = n_entry > r->m ? q * (n_entry - 1) / (n_entry - r->m) : 0.0;
    if (r->zero_scale) q = 0;
    else if (r->unit_scale) q = 1;
    if (clustered) r->n = groups;
    return q;
}

int post_results(const RobustRequest* r, int groups) {
    if (r->options.cluster_var) {
        if (int rc = res_post_clustvar(var_name(r->options.cluster_var))) return rc;
        if (int rc = res_post_nclust(groups)) return rc;
    }
    return res_post_vcetype("Robust");
}

}  // namespace

void est_robust_init(RobustRequest* r) {
    const RobustOptions options = r->options;
    *r = RobustRequest{};
    r->options = options;
    r->sample_var = g_est_sample.code ? g_est_sample.code : g_est_sample.marker;
    r->weight_var = g_est_sample.weight;
    r->k = g_est_model.nvars - 1;
}

int est_robust_vce(RobustRequest* r, double* V, double* x) {
    const int stride = mat_matsize();
    const int kp = r->k + r->has_constant;
    if (kp > stride) return err_report(908);
    const size_t kk = static_cast<size_t>(kp) * kp;

    // Matrix mode reads the instruments' map once, before the store moves.
    std::unique_ptr<double[]> p;
    int p_cols = 0;
    const int n_inst = r->inst_end - r->inst_first + r->has_constant;
    if (r->matrix_mode) {
        MatHandle h;
        if (!mat_find(r->matrix_name, &h)) return err_not_found(r->matrix_name);
        if (h.rows < r->k || h.cols != n_inst || n_inst < 1) return err_report(503);
        p = est_rbst_alloc(static_cast<size_t>(h.rows) * h.cols);
        if (!p) return 9801;
        mat_read_all(&h, p.get());
        p_cols = h.cols;
    }
    // bread, meat as a full matrix, their product, and the cluster sums
    std::unique_ptr<double[]> work = est_rbst_alloc(3 * kk + static_cast<size_t>(kp + n_inst));
    if (!work) return 9801;
    double* bread = work.get();
    double* meat = bread + kk;
    double* prod = meat + kk;
    double* sums = prod + kk;
    double* inst = sums + kp;

    if (!mat_store_sym("VCE", V, 0, kp - 1)) return est_clear(false);
    for (int a = 0; a < kp; ++a)
        for (int b = 0; b < kp; ++b) {
            const double v = a >= b ? V[static_cast<size_t>(a) * stride + b] : V[static_cast<size_t>(b) * stride + a];
            bread[static_cast<size_t>(a) * kp + b] = v;
        }
    for (int a = 0; a < kp; ++a)
        for (int b = 0; b <= a; ++b) V[static_cast<size_t>(a) * stride + b] = 0;

    const double n_entry = r->n;
    const CovariateReader reader(*r, x, inst, p.get(), p_cols);
    int groups = 0, count = 0;
    int rc = r->options.cluster_var ? meat_clustered(r, V, stride, reader, x, sums, kp, &groups)
                                    : meat_plain(r, V, stride, reader, x, &count);
    if (rc) return rc;
    if (r->options.cluster_var) count = r->obs_count;
    if (count == 0) {
        err_report(ERR_NO_OBS_NOTE);
        return 2000;
    }

    const double q = small_sample_factor(r, n_entry, groups);
    for (int a = 0; a < kp; ++a)
        for (int b = 0; b <= a; ++b) {
            const double v = q * V[static_cast<size_t>(a) * stride + b];
            meat[static_cast<size_t>(a) * kp + b] = v;
            meat[static_cast<size_t>(b) * kp + a] = v;
        }
    // prod = bread meat, then V = prod bread
    for (int a = 0; a < kp; ++a)
        for (int b = 0; b < kp; ++b) {
            double s = 0;
            for (int l = 0; l < kp; ++l) s += bread[static_cast<size_t>(a) * kp + l] * meat[static_cast<size_t>(l) * kp + b];
            prod[static_cast<size_t>(a) * kp + b] = s;
        }
    const bool one_cluster = r->options.cluster_var && groups == 1;
    for (int a = 0; a < kp; ++a)
        for (int b = 0; b < kp; ++b) {
            double s = 0;
            for (int l = 0; l < kp; ++l) s += prod[static_cast<size_t>(a) * kp + l] * bread[static_cast<size_t>(l) * kp + b];
            V[static_cast<size_t>(a) * stride + b] = one_cluster ? MISSING : s;
        }
    if (one_cluster)
        out_styled(STYLE_INPUT, "(only one cluster in the sample: robust standard errors not available)\n");
    if ((rc = post_results(r, groups)) != 0) return rc;
    return g_interp.break_flag;
}

int est_clusters_line(int width) {
    char var[RES_PAIR_BUF];
    res_get_clustvar(var);
    OutStyleGuard guard;
    if (!*var) {
        g_out.style = STYLE_TEXT;
        return out_spaces(width);
    }
    char n[RES_PAIR_BUF];
    res_get_nclust(n);
    const std::string head = std::string("Number of clusters (") + var + ") = ";
    g_out.style = STYLE_TEXT;
    out_text(head.c_str());
    g_out.style = STYLE_RESULT;
    out_text(n);
    g_out.style = STYLE_TEXT;
    const int used = static_cast<int>(head.size() + std::strlen(n));
    return used < width ? out_spaces(width - used) : g_interp.break_flag;
}
