// The single-equation sandwich variance (the robust engine's one-equation form) and the clustering line of results headers.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/missing.h"
#include "data/num_sums.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/results.h"
#include "estimation/est_context.h"
#include "estimation/est_fit_units.h"
#include "estimation/est_model.h"
#include "estimation/est_post.h"
#include "estimation/est_rbst.h"
#include "estimation/est_regress.h"
#include "estimation/est_robust.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"

namespace {

// The sandwich's row of the prediction at the means (RobustRequest::
// at_mean) from the bread's slopes' block and the scaled meat M (lower
// triangle, row stride kp, the constant last) summed about the shifts s.
// About the means the meat's constant row is M_cb - (mean_b - s_b) M_cc,
// and with the bread block-diagonal there the row is that times V_xx over
// sum_w, the variance M_cc / sum_w^2.
void row_at_mean(const RobustRequest& r, const double* bread, const double* meat, const std::vector<double>& shift,
                 int kp) {
    const int kx = kp - 1;
    const double* mc = meat + static_cast<size_t>(kx) * kp;
    std::vector<double> about(static_cast<size_t>(kx));
    for (int b = 0; b < kx; ++b) {
        const double s = static_cast<int>(shift.size()) == kp ? shift[static_cast<size_t>(b)] : 0.0;
        const double off = r.mean_offset ? r.mean_offset[b] : 0.0;
        about[static_cast<size_t>(b)] = mc[b] - ((r.mean[b] - s) + off) * mc[kx];
    }
    const double w = r.mean_sum_w;
    for (int l = 0; l < kx; ++l) {
        NumLongSum t;
        for (int b = 0; b < kx; ++b) t.add(about[static_cast<size_t>(b)] * bread[static_cast<size_t>(b) * kp + l]);
        r.at_mean[l] = t.total() / w;
    }
    r.at_mean[kx] = mc[kx] / w / w;
}

// The meat's terms: each covariate's shift and the intercept that absorbs
// it (the constant, last); false when the meat was read about no shifts.
bool meat_terms(const RobustRequest& r, const std::vector<double>& meat_shift, int kp, std::vector<double>* shift,
                std::vector<int>* intercept) {
    const bool shifts = static_cast<int>(meat_shift.size()) == kp;
    *shift = shifts ? meat_shift : std::vector<double>(static_cast<size_t>(kp), 0.0);
    intercept->assign(static_cast<size_t>(kp), -1);
    if (r.has_constant) std::fill(intercept->begin(), intercept->end() - 1, kp - 1);
    return shifts;
}

// When the fit kept its variance in its own terms about its regressors'
// shifts (est_fit_units.h), the robust variance replaces it in those terms.
// The meat's covariates are read about their shifts, absorbed by the
// constant (last) or, without one, by the columns in absorb. The meat is
// C, summed in the factor's terms, when the factor is ready.
int fit_terms_sandwich(const RobustRequest& r, const double* absorb, const double* meat,
                       const std::vector<double>& meat_shift, int kp, bool available, const RobustFactor& factor) {
    std::vector<double> shift;
    std::vector<int> intercept;
    const bool shifts = meat_terms(r, meat_shift, kp, &shift, &intercept);
    return est_fit_units_sandwich(meat, kp, shift.data(), intercept.data(), kp, available && shifts, absorb,
                                  &factor);
}

// Without a constant, the variance in the data's terms is that in the
// fit's terms carried over (b = T b~ with T = I - absorb shift'): the
// shifted coefficients' block as it stands and the combination's rows and
// columns gaining their shares, with no cancellation of the shifts' size,
// which the bread of the data's terms would leave in every element.
void data_terms_from_fit(const double* absorb, double* V, int kp, int stride) {
    if (!absorb) return;
    FitUnits u;
    if (!est_fit_units_load(kp, nullptr, 0, &u) || u.k != kp || u.absorb.empty()) return;
    std::vector<double> back(u.shift.size());
    for (size_t p = 0; p < back.size(); ++p) back[p] = -u.shift[p];
    est_fit_units_move(back.data(), u.intercept.data(), kp, u.V.data(), kp, u.absorb.data());
    for (int a = 0; a < kp; ++a)
        for (int b = 0; b < kp; ++b) V[static_cast<size_t>(a) * stride + b] = u.V[static_cast<size_t>(a) * kp + b];
}

// The engine's request for this one equation: the weighted scores, the
// covariates (projected in matrix mode, whose map is checked here), the
// sample, the weights and the clusters.
int engine_request(const RobustRequest& r, const double* absorb, RobustMultiRequest* m) {
    const int kp = r.k + r.has_constant;
    m->score_form = RBST_SCORES_WEIGHTED;
    m->model = r.model;
    m->k = kp;
    m->eq_ranges.assign(1, {0, kp - 1});
    m->score_vars.assign(1, r.options.score_var);
    m->covariates.resize(static_cast<size_t>(kp));
    for (int j = 0; j < r.k; ++j) m->covariates[j] = r.first_cov ? r.first_cov + j : r.model->vars[1 + j];
    if (r.has_constant) m->covariates[r.k] = 0;
    m->list_var = r.sample_var;
    m->obs_count = r.obs_count;
    m->weight_var = r.weight_var;
    m->psu_var = r.options.cluster_var;
    if (absorb) {
        RobustCentring c;
        c.n_intercepts = 0;
        c.absorb.assign(absorb, absorb + kp);
        m->centring.push_back(std::move(c));
    }
    if (!r.matrix_mode) return 0;
    // Matrix mode reads the instruments' map once, before the store moves.
    const int n_inst = r.inst_end - r.inst_first + r.has_constant;
    MatHandle h;
    if (!mat_find(r.matrix_name, &h)) return err_not_found(r.matrix_name);
    if (h.rows < r.k || h.cols != n_inst || n_inst < 1) return err_report(ERR_CONFORMABILITY);
    m->projection.resize(static_cast<size_t>(h.rows) * h.cols);
    mat_read_all(&h, m->projection.data());
    m->proj_cols = h.cols;
    m->instruments.assign(r.model->vars.begin() + r.inst_first, r.model->vars.begin() + r.inst_end);
    if (r.inst_mean && r.mean) {
        const int l = r.inst_end - r.inst_first;
        m->inst_centre.assign(r.inst_mean, r.inst_mean + l);
        m->proj_offset.assign(static_cast<size_t>(kp), 0.0);
        m->proj_low.assign(static_cast<size_t>(kp), 0.0);
        std::copy(r.mean, r.mean + r.k, m->proj_offset.begin());
        // The projection at the centres less the means as stored: the
        // covariates' true means less theirs, less P times the
        // instruments' true means less their centres.
        for (int j = 0; j < r.k; ++j) {
            NumLongSum t;
            if (r.mean_offset) t.add(r.mean_offset[j]);
            for (int c = 0; c < l && r.inst_offset; ++c)
                t.add(-m->projection[static_cast<size_t>(j) * h.cols + c] * r.inst_offset[c]);
            m->proj_low[static_cast<size_t>(j)] = t.total();
        }
    }
    return 0;
}

}  // namespace

double est_robust_factor(RobustRequest* r, double n_entry, int groups) {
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

int est_robust_post(const RobustRequest* r, int groups) {
    if (r->options.cluster_var) {
        if (int rc = res_post_clustvar(var_name(r->options.cluster_var))) return rc;
        if (int rc = res_post_nclust(groups)) return rc;
    }
    return res_post_vcetype("Robust");
}

void est_robust_one_cluster(double* V, int kp, int stride) {
    for (int a = 0; a < kp; ++a) std::fill(V + static_cast<size_t>(a) * stride, V + static_cast<size_t>(a) * stride + kp, MISSING);
    out_styled(STYLE_INPUT, "(only one cluster in the sample: robust standard errors not available)\n");
}

void est_robust_init(RobustRequest* r, const EstModel& model, const EstSampleVars& sample) {
    const RobustOptions options = r->options;
    *r = RobustRequest{};
    r->options = options;
    r->model = &model;
    r->sample_var = sample.code ? sample.code : sample.marker;
    r->weight_var = sample.weight;
    r->k = model.nvars - 1;
}

int est_robust_vce(RobustRequest* r, double* V) {
    const int stride = mat_matsize();
    const int kp = r->k + r->has_constant;
    if (kp > stride) return err_report(ERR_MATSIZE);
    const size_t kk = static_cast<size_t>(kp) * kp;
    // A fit without a constant that kept its terms, with columns that make
    // up the constant, has the meat read in those terms.
    FitUnits kept;
    if (r->has_constant || !(est_fit_units_load(kp, nullptr, 0, &kept) && kept.k == kp)) kept = FitUnits{};
    const double* absorb = kept.absorb.empty() ? nullptr : kept.absorb.data();
    RobustMultiRequest m;
    if (int rc = engine_request(*r, absorb, &m)) return rc;
    // bread, the scaled meat and their product
    std::unique_ptr<double[]> work = est_rbst_alloc(3 * kk);
    if (!work) return ERR_WORK_ALLOC;
    double* bread = work.get();
    double* meat = bread + kk;
    double* prod = meat + kk;

    if (!mat_store_sym("VCE", V, 0, kp - 1)) return est_clear(false);
    for (int a = 0; a < kp; ++a)
        for (int b = 0; b < kp; ++b) {
            const double v = a >= b ? V[static_cast<size_t>(a) * stride + b] : V[static_cast<size_t>(b) * stride + a];
            bread[static_cast<size_t>(a) * kp + b] = v;
        }

    const double n_entry = r->n;
    // The bread the meat is summed in the factor of: the fit's own terms
    // where it kept them (a regression with a constant: its slopes' block
    // and the constant's row about the means), else the posted bread.
    FitUnits own;
    if (!est_fit_units_load(kp, nullptr, 0, &own) || own.k != kp) own = FitUnits{};
    if (own.k == 0 && r->mean && r->has_constant) est_regress_fit_units(r->k, false, V, stride, &own, nullptr, true);
    m.bread = bread;
    if (own.k == kp)
        m.bread_at = [&own, r, absorb, kp](const RobustMultiRequest& q, double* out, double* out_lo) {
            std::vector<double> shift;
            std::vector<int> intercept;
            return meat_terms(*r, q.shift, kp, &shift, &intercept) &&
                   est_fit_units_bread(own, shift.data(), intercept.data(), kp, absorb, out, out_lo);
        };
    int rc = est_rbst_engine(&m, V);
    r->sample_var = m.list_var;
    r->obs_count = m.obs_count;
    if (rc) return rc;
    const int groups = static_cast<int>(m.n_clust);

    // The meat was summed about the covariates' shifts: the bread follows.
    est_rbst_centre_bread(m, bread);
    const double q = est_robust_factor(r, n_entry, groups);
    r->factor = q;
    for (int a = 0; a < kp; ++a)
        for (int b = 0; b <= a; ++b) meat[static_cast<size_t>(a) * kp + b] = q * V[static_cast<size_t>(a) * stride + b];
    // The meat summed in the bread's factor gives the sandwich as back' C
    // back, and the one in the fit's own terms through the factor; the row
    // at the means reads the meat about the shifts.
    const bool one_cluster = r->options.cluster_var && groups == 1;
    if (int rc2 = fit_terms_sandwich(*r, absorb, meat, m.shift, kp, !one_cluster, m.factor)) return rc2;
    if (m.factor.ready()) {
        est_rbst_sandwich(m.factor.back.data(), meat, kp, kp, prod, V, stride);
        est_rbst_factor_unfold(m.factor, meat, kp, kp);
    }
    const bool at_mean = r->mean && r->at_mean && r->has_constant && !(r->mean_sum_w <= 0);
    if (at_mean) row_at_mean(*r, bread, meat, m.shift, kp);
    if (!m.factor.ready()) est_rbst_sandwich(bread, meat, kp, kp, prod, V, stride);
    if (!one_cluster) data_terms_from_fit(absorb, V, kp, stride);
    if (one_cluster) {
        if (at_mean) std::fill(r->at_mean, r->at_mean + kp, MISSING);
        est_robust_one_cluster(V, kp, stride);
    }
    if ((rc = est_robust_post(r, groups)) != 0) return rc;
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
