// The robust and survey variance engine: the sample, the design passes and the finished D M D.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "data/sort.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/results.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "estimation/est_post.h"
#include "estimation/est_fit_units.h"
#include "estimation/est_rbst.h"
#include "estimation/est_results.h"
#include "matrix/mat_family.h"
#include "matrix/mat_outputs.h"
#include "matrix/mat_store.h"
#include "matrix/num_collinear.h"

namespace {

// A score or covariate missing inside a sample the caller marked: the sums
// would take the missing value's number and corrupt the variance silently.
constexpr int RC_ONE_PSU = 460;
constexpr int RC_TOO_FEW = 461;
constexpr int RC_SUM_W_ZERO = 463;
constexpr int RC_NO_OBS = 2000;

int no_observations() {
    err_report(ERR_NO_OBS_NOTE);
    return RC_NO_OBS;
}

int too_few_obs(int m) {
    out_styled_printf(STYLE_ERROR, "number of obs must be greater than %d for robust variance computation\n", m);
    return RC_TOO_FEW;
}

// "only one PSU detected", "stratum with only one cluster detected", ...
int one_unit(bool stratum, const char* unit) {
    std::string s = stratum ? "stratum with only one " : "only one ";
    s += unit;
    s += " detected\n";
    out_styled(STYLE_ERROR, s.c_str());
    return RC_ONE_PSU;
}

class Engine {
public:
    Engine(RobustMultiRequest& r, double* V)
        : r_(r), V_(V), caller_V_(V), k_(r.k), weighted_(r.score_form == RBST_SCORES_WEIGHTED) {
        // The weighted form's meat is summed in a compact k x k array that
        // stays in the first cache level, and copied out at the end.
        stride_ = weighted_ ? k_ : mat_matsize();
        wkind_ = r.model->weight_kind();
        fweights_ = wkind_ == WGT_FWEIGHT;
    }

    int run();

private:
    // ---- observations
    // The weight the engine applies to observation i's scores (1 when they
    // carry it already).
    double weight(int i) const { return r_.weight_var && !weighted_ ? dat_get_num(r_.weight_var, i) : 1.0; }
    bool in_subpop(int i) const { return !r_.subpop_var || dat_get_num(r_.subpop_var, i) != 0; }
    int listed(int row) const { return dat_get_long(r_.list_var, row); }
    // Equation e's score at observation i (1 without a score variable);
    // false when missing.
    bool score(int e, int i, double* s) const {
        const int v = r_.score_vars[e];
        *s = v ? dat_get_num(v, i) : 1.0;
        return !is_missing(*s);
    }
    // The value of covariate v at observation i (1 for the constant, v 0).
    static double covariate(int v, int i) { return v ? dat_get_num(v, i) : 1.0; }
    // z of observation i, the scores times the covariates about their
    // shifts (unweighted form); false when a score or covariate is missing.
    bool scores(int i, double* z);
    // The covariates are read less their shifts, which are 0 until the
    // first complete observation read sets them: that observation's values
    // x (k of them, as read) become the shifts and x is taken less them.
    // With a bread given, the shifts fix the terms the meat is summed in
    // (RobustFactor).
    // With base (projected covariates about their instruments' centres),
    // x is already read about the shifts base gives.
    void set_shifts(double* x, const double* base = nullptr) {
        shift_ready_ = true;
        if (centring_) {
            double* shift = r_.shift.data();
            for (int j = 0; j < k_; ++j)
                if (centred_[j] && base) {
                    shift[j] = base[j];
                } else if (centred_[j]) {
                    shift[j] = x[j];
                    x[j] = 0;
                }
        }
        const double* bread = weighted_ ? r_.bread : (bread_.empty() ? nullptr : bread_.data());
        if (bread) est_rbst_factor(r_, bread, &r_.factor);
    }
    // The equations whose covariates are read about shifts: the caller's,
    // and every other one that holds a constant.
    void plan_centring();
    // Posted results of one equation without a constant (the _robust
    // command): when the covariates make up the constant over the sample,
    // that combination, found from their cross-products about their means,
    // takes up the shifts the meat is read about, as a constant would.
    int plan_combination();
    // The weighted form's score *u and covariates x of observation i (1 for
    // the constant, projected ones through P); false when one is missing.
    bool weighted_scores(int i, double* u, double* x);
    // z of observation i in either form: its scores times its covariates.
    bool products(int i, double* z) {
        if (!weighted_) return scores(i, z);
        double u = 0;
        if (!weighted_scores(i, &u, z)) return false;
        for (int j = 0; j < k_; ++j) z[j] = u * z[j];
        return true;
    }
    // Reads observation i and adds its meat and, with vsrs, its SRS sums;
    // false when a score or covariate is missing.
    bool add_observation(int i, double w);
    int check_fpc(int i, bool first) {
        return r_.fpc_var ? est_svy_check_fpc(&fpc_, dat_get_num(r_.fpc_var, i), first) : 0;
    }
    int fpc_factor(int i, double units, double* factor) {
        return r_.fpc_var ? est_svy_fpc_factor(&fpc_, dat_get_num(r_.fpc_var, i), units, factor) : 0;
    }
    const char* unit_word() const { return r_.psu_word ? "PSU" : "cluster"; }

    // ---- sample
    int mark_sample();
    int marker_to_list();
    int sort_list();

    // ---- passes
    int marker_pass();
    int list_pass();
    int psu_pass();
    int strata_psu_pass();
    int strata_pass();
    // rows a.. of the list up to the end of the stratum that starts at a
    int stratum_end(int a) const;

    // ---- finishing
    int finish();
    int fit_terms_sandwich(const double* meat) const;
    int srs_variance(const double* D, MatOutputs& outs);
    int store_result(const double* D, MatOutputs& outs);

    RobustMultiRequest& r_;
    double* V_;                // the meat, row stride stride_
    double* caller_V_;         // the caller's V, row stride matsize
    const int k_;
    int stride_ = 0;
    const bool weighted_;      // the scores carry their weights; the caller scales
    int wkind_ = WGT_NONE;
    bool fweights_ = false;
    FpcState fpc_;
    std::unique_ptr<double[]> buf_;
    std::unique_ptr<double[]> compact_;
    double* z_ = nullptr;      // an observation's scores
    double* t_ = nullptr;      // a PSU's or a stratum's totals
    double* d_ = nullptr;      // deviations
    double* srs_ = nullptr;    // the SRS diagonal
    double* inst_ = nullptr;   // the instruments' values of projected covariates
    std::vector<double> eq_score_;     // each equation's score at one observation
    std::vector<unsigned char> centred_;  // per position: read about its shift
    std::vector<double> bread_;           // the unweighted form's D, k x k
    bool centring_ = false;
    bool shift_ready_ = false;
};

void Engine::plan_centring() {
    r_.shift.assign(static_cast<size_t>(k_), 0.0);
    centred_.assign(static_cast<size_t>(k_), 0);
    std::vector<unsigned char> planned(static_cast<size_t>(r_.n_eq), 0);
    for (const RobustCentring& c : r_.centring)
        if (c.eq >= 0 && c.eq < r_.n_eq) planned[static_cast<size_t>(c.eq)] = 1;
    for (int e = 0; e < r_.n_eq; ++e) {
        if (planned[static_cast<size_t>(e)]) continue;
        const auto [first, last] = r_.eq_ranges[static_cast<size_t>(e)];
        for (int j = first; j <= last; ++j)
            if (r_.covariates[static_cast<size_t>(j)] == 0) {
                r_.centring.push_back(RobustCentring{e, j, 1, 1.0});
                break;
            }
    }
    for (const RobustCentring& c : r_.centring) {
        const bool spread = static_cast<int>(c.absorb.size()) == k_;
        if (c.eq < 0 || c.eq >= r_.n_eq || (c.n_intercepts < 1 && !spread)) continue;
        const auto [first, last] = r_.eq_ranges[static_cast<size_t>(c.eq)];
        for (int j = first; j <= last; ++j)
            if (r_.covariates[static_cast<size_t>(j)] != 0 && !(spread && c.absorb[static_cast<size_t>(j)] != 0))
                centred_[static_cast<size_t>(j)] = 1;
    }
    for (unsigned char f : centred_) centring_ = centring_ || f;
}

int Engine::plan_combination() {
    if (r_.in_type == RBST_IN_TEMP || weighted_ || r_.n_eq != 1 || !r_.centring.empty() || !r_.instruments.empty())
        return 0;
    for (int v : r_.covariates)
        if (v == 0) return 0;
    const auto ms = static_cast<size_t>(mat_matsize());
    const auto k = static_cast<size_t>(k_);
    // Sums about the first observation's values, moved to the means.
    std::vector<double> first(k), sum(k, 0.0), cp(k * k, 0.0), d(k);
    // Whether each covariate takes one value: every deviation from the
    // first observation's value is 0.
    std::vector<unsigned char> one(k, 1);
    double n = 0;
    for (int row = 1; row <= r_.obs_count; ++row) {
        if (int b = sys_poll_step()) return b;
        const int i = listed(row);
        bool ok = true;
        for (size_t j = 0; j < k && ok; ++j) {
            d[j] = dat_get_num(r_.covariates[j], i);
            ok = !is_missing(d[j]);
        }
        if (!ok) continue;
        if (n == 0) first = d;
        for (size_t j = 0; j < k; ++j) {
            d[j] -= first[j];
            if (d[j] != 0) one[j] = 0;
            sum[j] += d[j];
            for (size_t l = 0; l <= j; ++l) cp[j * k + l] += d[j] * d[l];
        }
        n += 1;
    }
    if (n == 0) return 0;
    std::vector<double> a(static_cast<size_t>(ms) * ms, 0.0), means(k), cy(k, 0.0), coef(k), cons(k, 0.0);
    for (size_t j = 0; j < k; ++j) {
        means[j] = first[j] + sum[j] / n;
        for (size_t l = 0; l <= j; ++l)
            a[j * ms + l] = a[l * ms + j] = cp[j * k + l] - sum[j] * (sum[l] / n);
    }
    NumOneValueFlags values(one.data());
    NumRankSource source;
    source.values = &values;
    if (int rc = num_collinear_sweep_raw(a.data(), 0, k_ - 1, means.data(), n, cy.data(), 0.0, coef.data(),
                                         cons.data(), source))
        return rc;
    if (std::all_of(cons.begin(), cons.end(), [](double c) { return c == 0.0; })) return 0;
    RobustCentring c;
    c.n_intercepts = 0;
    c.absorb = cons;
    r_.centring.push_back(std::move(c));
    plan_centring();
    shift_ready_ = false;
    return 0;
}

bool Engine::scores(int i, double* z) {
    const double* shift = r_.shift.data();
    for (int e = 0; e < r_.n_eq; ++e) {
        if (!score(e, i, &eq_score_[static_cast<size_t>(e)])) return false;
        for (int j = r_.eq_ranges[e].first; j <= r_.eq_ranges[e].second; ++j) {
            const double x = covariate(r_.covariates[j], i);
            if (is_missing(x)) return false;
            z[j] = x - shift[j];
        }
    }
    if (!shift_ready_) set_shifts(z);
    for (int e = 0; e < r_.n_eq; ++e) {
        const double s = eq_score_[static_cast<size_t>(e)];
        for (int j = r_.eq_ranges[e].first; j <= r_.eq_ranges[e].second; ++j) z[j] *= s;
    }
    if (r_.factor.ready()) est_rbst_factor_apply(r_.factor, z, k_);
    return true;
}

bool Engine::weighted_scores(int i, double* u, double* x) {
    if (!score(0, i, u)) return false;
    const double* shift = r_.shift.data();
    if (r_.instruments.empty()) {
        for (int j = 0; j < k_; ++j) {
            const double value = covariate(r_.covariates[j], i);
            if (is_missing(value)) return false;
            x[j] = value - shift[j];
        }
        if (!shift_ready_) set_shifts(x);
        if (r_.factor.ready()) est_rbst_factor_apply(r_.factor, x, k_);
        return true;
    }
    const bool about = !r_.inst_centre.empty();
    int l = 0;
    for (int v : r_.instruments) {
        inst_[l] = dat_get_num(v, i);
        if (is_missing(inst_[l])) return false;
        if (about) inst_[l] -= r_.inst_centre[static_cast<size_t>(l)];
        ++l;
    }
    if (l < r_.proj_cols) inst_[l] = 1.0;
    for (int j = 0; j < k_; ++j) {
        if (!r_.covariates[j]) {
            x[j] = 1.0;
            continue;
        }
        const double* row = r_.projection.data() + static_cast<size_t>(j) * r_.proj_cols;
        double sum = 0;
        for (int c = 0; c < r_.proj_cols; ++c) sum += row[c] * inst_[c];
        if (!about) {
            x[j] = sum - shift[j];
            continue;
        }
        // Read about its shift, the covariate is the sum (its shift the
        // value at the centres); else the value.
        const auto ju = static_cast<size_t>(j);
        if (!r_.proj_low.empty()) sum += r_.proj_low[ju];
        x[j] = centred_[ju] ? sum : sum + r_.proj_offset[ju];
    }
    if (!shift_ready_) set_shifts(x, about ? r_.proj_offset.data() : nullptr);
    if (r_.factor.ready()) est_rbst_factor_apply(r_.factor, x, k_);
    return true;
}

bool Engine::add_observation(int i, double w) {
    if (weighted_) {
        // (u^2 / f) x x': the weight is in u once per copy of a frequency-
        // weighted observation.
        double u = 0;
        if (!weighted_scores(i, &u, z_)) return false;
        const double f = fweights_ && r_.weight_var ? dat_get_num(r_.weight_var, i) : 1.0;
        est_rbst_accum_dev(V_, stride_, z_, k_, u * u / f);
        return true;
    }
    if (!scores(i, z_)) return false;
    if (r_.vsrs) est_rbst_accum_outer(V_, srs_, z_, k_, w);
    if (fweights_) {
        est_rbst_accum_dev(V_, stride_, z_, k_, w);
        return true;
    }
    for (int j = 0; j < k_; ++j) z_[j] *= w;
    est_rbst_accum_dev(V_, stride_, z_, k_, 1.0);
    return true;
}

// ---- sample -------------------------------------------------------------------

int Engine::mark_sample() {
    const int list = var_add_scratch(ST_LONG, 1);
    if (list < 0) return -list;
    r_.list_var = list;
    const EstModel& m = *r_.model;
    const bool weighted = m.weight_given;
    if (weighted) {
        const int w = var_add_scratch(ST_DOUBLE, 1);
        if (w < 0) return -w;
        r_.weight_var = w;
    }
    int count = 0;
    double sum_w = 0, sum_wsub = 0;
    r_.n_sub = 0;
    for (int i = m.first; i <= m.last; ++i) {
        if (int b = sys_poll_step()) return b;
        if (!exp_eval_true(m.cond.get(), i) || !scores(i, z_)) continue;
        bool keep = true;
        for (int v : {r_.strata_var, r_.psu_var, r_.fpc_var, r_.subpop_var})
            if (v && !est_rbst_nomiss(v, i)) keep = false;
        if (!keep) continue;
        double w = 1;
        if (weighted) {
            w = exp_eval_num(m.weight_code.get(), i);
            if (is_missing(w)) continue;
            if (w < 0 && wkind_ != WGT_IWEIGHT) return err_report(ERR_NEGATIVE_WEIGHTS);
            if (fweights_ && w != std::floor(w)) return err_report(ERR_NONINT_FWEIGHTS);
            if (w == 0 && (fweights_ || !r_.zeroweight)) continue;
            sum_w += w;
            dat_put_num(r_.weight_var, i, w);
        }
        dat_set_long(list, ++count, i);
        if (r_.subpop_var && dat_get_num(r_.subpop_var, i) != 0) {
            ++r_.n_sub;
            sum_wsub += w;
        }
    }
    r_.obs_count = count;
    r_.list_in_order = 1;
    r_.n = count;
    r_.sum_w = weighted ? sum_w : count;
    r_.sum_wsub = r_.subpop_var ? (weighted ? sum_wsub : r_.n_sub) : 0;
    if (fweights_) {
        r_.sum_w = std::round(r_.sum_w);
        r_.sum_wsub = std::round(r_.sum_wsub);
        r_.n = r_.sum_w;
    }
    return 0;
}

// The marker becomes the list of the sample, in observation order.
int Engine::marker_to_list() {
    if (int rc = est_rbst_marker_to_list(&r_.list_var, &r_.obs_count, r_.model->first, r_.model->last)) return rc;
    r_.list_in_order = 1;
    return 0;
}

int Engine::sort_list() {
    if (weighted_) return dat_sort_index_by_var(r_.psu_var, r_.list_var, 1, r_.obs_count);
    int keys[3] = {0, 0, 0}, n = 0;
    if (r_.strata_var) keys[n++] = r_.strata_var;
    if (r_.psu_var) keys[n++] = r_.psu_var;
    return dat_sort_index_by_varlist(keys, r_.list_var, 1, r_.obs_count, r_.list_in_order);
}

// ---- passes --------------------------------------------------------------------

int Engine::marker_pass() {
    int count = 0, n_sub = 0;
    double W = 0, w_sub = 0;
    bool first = true;
    int fpc_obs = 0;
    for (int i = r_.model->first; i <= r_.model->last; ++i) {
        if (int b = sys_poll_step()) return b;
        if (dat_get_num(r_.list_var, i) == 0) continue;
        ++count;
        if (weighted_) {
            // no design and no weight to count: the meat alone
            if (!add_observation(i, 1.0)) return est_rbst_missing_in_sample();
            continue;
        }
        const double w = weight(i);
        W += w;
        if (int rc = check_fpc(i, first)) return rc;
        if (first) fpc_obs = i;
        first = false;
        if (!in_subpop(i)) {
            if (!scores(i, z_)) return est_rbst_missing_in_sample();
            continue;
        }
        ++n_sub;
        w_sub += w;
        if (!add_observation(i, w)) return est_rbst_missing_in_sample();
    }
    if (weighted_) return count == 0 ? no_observations() : 0;
    const double n = fweights_ ? W : count;
    if (n == 0) return no_observations();
    double factor = 0;
    if (n <= r_.minus) {
        if (r_.fatal) return too_few_obs(r_.minus);
    } else {
        factor = n / (n - r_.minus);
    }
    if (int rc = fpc_factor(fpc_obs, n, &factor)) return rc;
    est_rbst_scale_lower(V_, k_, factor);
    r_.n_strata = 1;
    r_.obs_count = 0;
    r_.n = n;
    r_.sum_w = W;
    r_.n_sub = r_.subpop_var ? n_sub : count;
    r_.sum_wsub = r_.subpop_var ? w_sub : W;
    r_.n_clust = n;
    return 0;
}

int Engine::list_pass() {
    const double n = r_.n;
    double factor = 0;
    if (n <= r_.minus) {
        if (r_.fatal && !weighted_) return too_few_obs(r_.minus);
    } else {
        factor = n / (n - r_.minus);
    }
    for (int row = 1; row <= r_.obs_count; ++row) {
        if (int b = sys_poll_step()) return b;
        const int i = listed(row);
        if (int rc = check_fpc(i, row == 1)) return rc;
        if (!in_subpop(i)) continue;
        if (!add_observation(i, weight(i))) return est_rbst_missing_in_sample();
    }
    if (weighted_) return 0;
    if (int rc = fpc_factor(listed(1), n, &factor)) return rc;
    est_rbst_scale_lower(V_, k_, factor);
    r_.n_strata = 1;
    r_.n_clust = n;
    return 0;
}

int Engine::psu_pass() {
    const int p = r_.psu_var;
    int groups = 0;
    for (int row = 1; row <= r_.obs_count; ++row) {
        if (int b = sys_poll_step()) return b;
        const int i = listed(row);
        if (row == 1 || !est_svy_same_group(p, listed(row - 1), i)) std::fill(t_, t_ + k_, 0.0);
        if (int rc = check_fpc(i, row == 1)) return rc;
        if (in_subpop(i)) {
            if (!products(i, z_)) return est_rbst_missing_in_sample();
            const double w = weight(i);
            if (r_.vsrs) est_rbst_accum_outer(V_, srs_, z_, k_, w);
            for (int j = 0; j < k_; ++j) t_[j] += w * z_[j];
        }
        if (row == r_.obs_count || !est_svy_same_group(p, i, listed(row + 1))) {
            est_rbst_accum_dev(V_, stride_, t_, k_, 1.0);
            ++groups;
        }
    }
    r_.n_clust = groups;
    if (weighted_) return 0;
    const double n = r_.n, G = groups;
    const int m = r_.minus;
    double factor = 0;
    if (m == 0) {
        factor = 1;
    } else if (n <= m) {
        if (r_.fatal) return too_few_obs(m);
    } else if (G <= 1) {
        if (r_.fatal) return one_unit(false, unit_word());
    } else {
        factor = m == 1 ? G / (G - 1) : G * (n - 1) / ((n - m) * (G - 1));
    }
    if (int rc = fpc_factor(listed(1), G, &factor)) return rc;
    est_rbst_scale_lower(V_, k_, factor);
    r_.n_strata = 1;
    r_.n_clust = G;
    return 0;
}

int Engine::stratum_end(int a) const {
    int b = a;
    while (b < r_.obs_count && est_svy_same_group(r_.strata_var, listed(b), listed(b + 1))) ++b;
    return b;
}

int Engine::strata_psu_pass() {
    const int p = r_.psu_var, m = r_.minus;
    const double n = r_.n;
    double g = m <= 1 ? 1.0 : (n - 1) / (n - m);
    if (n <= m) {
        if (r_.fatal) return too_few_obs(m);
        g = 0;
    }
    int strata = 0;
    double psus = 0;
    for (int a = 1; a <= r_.obs_count;) {
        const int b = stratum_end(a);
        ++strata;
        // first walk: the stratum's total and its PSUs
        std::fill(d_, d_ + k_, 0.0);
        int n_h = 0;
        for (int row = a; row <= b; ++row) {
            if (int bk = sys_poll_step()) return bk;
            const int i = listed(row);
            if (row == a || !est_svy_same_group(p, listed(row - 1), i)) ++n_h;
            if (int rc = check_fpc(i, row == a)) return rc;
            if (!in_subpop(i)) continue;
            if (!scores(i, z_)) return est_rbst_missing_in_sample();
            const double w = weight(i);
            for (int j = 0; j < k_; ++j) d_[j] += w * z_[j];
        }
        double f = 0;
        if (m == 0) {
            f = 1.0 / (static_cast<double>(n_h) * n_h);
        } else if (n_h <= 1) {
            if (r_.fatal) return one_unit(true, unit_word());
            g = 0;
        } else {
            f = g / (static_cast<double>(n_h) * (n_h - 1));
        }
        if (int rc = fpc_factor(listed(a), n_h, &f)) return rc;
        psus += n_h;
        // second walk: each PSU's deviation from the stratum's mean total
        for (int row = a; row <= b; ++row) {
            if (int bk = sys_poll_step()) return bk;
            const int i = listed(row);
            if (row == a || !est_svy_same_group(p, listed(row - 1), i)) std::fill(t_, t_ + k_, 0.0);
            if (in_subpop(i)) {
                scores(i, z_);
                const double w = weight(i);
                if (r_.vsrs) est_rbst_accum_outer(V_, srs_, z_, k_, w);
                for (int j = 0; j < k_; ++j) t_[j] += w * z_[j];
            }
            if (row == b || !est_svy_same_group(p, i, listed(row + 1))) {
                for (int j = 0; j < k_; ++j) z_[j] = n_h * t_[j] - d_[j];
                est_rbst_accum_dev(V_, stride_, z_, k_, f);
            }
        }
        a = b + 1;
    }
    if (g == 0) est_rbst_scale_lower(V_, k_, 0.0);
    r_.n_strata = strata;
    r_.n_clust = psus;
    return 0;
}

int Engine::strata_pass() {
    const int m = r_.minus;
    const double n = r_.n;
    double g = m <= 1 ? 1.0 : (n - 1) / (n - m);
    if (n <= m) {
        if (r_.fatal) return too_few_obs(m);
        g = 0;
    }
    int strata = 0;
    double units = 0;
    for (int a = 1; a <= r_.obs_count;) {
        const int b = stratum_end(a);
        ++strata;
        std::fill(d_, d_ + k_, 0.0);
        double n_h = 0;
        for (int row = a; row <= b; ++row) {
            if (int bk = sys_poll_step()) return bk;
            const int i = listed(row);
            const double w = weight(i);
            n_h += fweights_ ? w : 1;
            if (int rc = check_fpc(i, row == a)) return rc;
            if (!in_subpop(i)) continue;
            if (!scores(i, z_)) return est_rbst_missing_in_sample();
            for (int j = 0; j < k_; ++j) d_[j] += w * z_[j];
        }
        double f = 0;
        if (m == 0) {
            f = 1.0 / (n_h * n_h);
        } else if (n_h <= 1) {
            if (r_.fatal) return one_unit(true, "observation");
            g = 0;
        } else {
            f = g / (n_h * (n_h - 1));
        }
        if (int rc = fpc_factor(listed(a), n_h, &f)) return rc;
        units += n_h;
        for (int row = a; row <= b; ++row) {
            if (int bk = sys_poll_step()) return bk;
            const int i = listed(row);
            const double w = weight(i);
            const double c = fweights_ ? f * w : f;
            if (!in_subpop(i)) {
                est_rbst_accum_dev(V_, stride_, d_, k_, c);
                continue;
            }
            scores(i, z_);
            if (r_.vsrs) est_rbst_accum_outer(V_, srs_, z_, k_, w);
            const double scale = fweights_ ? n_h : n_h * w;
            for (int j = 0; j < k_; ++j) t_[j] = scale * z_[j] - d_[j];
            est_rbst_accum_dev(V_, stride_, t_, k_, c);
        }
        a = b + 1;
    }
    if (g == 0) est_rbst_scale_lower(V_, k_, 0.0);
    r_.n_strata = strata;
    r_.n_clust = units;
    return 0;
}

// ---- finishing -----------------------------------------------------------------

// Loads D (k x k) from its store, in the matrix type of the input.
bool load_input(const RobustMultiRequest& r, double* D) {
    MatTypeGuard input_type(r.in_type);
    MatHandle h;
    const bool ok = mat_find(r.in_name.c_str(), &h) && h.rows == r.k && h.cols == r.k;
    if (ok)
        for (int a = 0; a < r.k; ++a)
            for (int b = 0; b < r.k; ++b) D[static_cast<size_t>(a) * r.k + b] = mat_get_elem(&h, a, b);
    return ok;
}

// Stores the SRS variance (stride matsize) as the user matrix of the vsrs
// name, named like e(b) after results and like D after a user matrix.
int store_vsrs(const RobustMultiRequest& r, double* v, MatOutputs& outs) {
    MatStripe rows, cols;
    if (r.in_type == RBST_IN_RESULTS) {
        rows = cols = est_coef_stripe();
    } else {
        char src[MAT_INTERNAL_BUF];
        mat_internal_name(src, r.in_name.c_str(), 'm');
        rows = mat_read_stripe(src, 1, r.k);
        cols = mat_read_stripe(src, 2, r.k);
    }
    if (static_cast<int>(rows.size()) != r.k || static_cast<int>(cols.size()) != r.k) {
        rows = mat_default_stripe('r', r.k);
        cols = mat_default_stripe('c', r.k);
    }
    int rc = 0;
    const char* staged = outs.stage(r.vsrs_name.c_str(), false, &rc);
    char dst[MAT_INTERNAL_BUF];
    mat_internal_name(dst, staged, 'm');
    MatTypeGuard type;
    return mat_store_named(dst, MAT_SYM, v, mat_matsize(), r.k, r.k, rows, cols);
}

int Engine::srs_variance(const double* D, MatOutputs& outs) {
    const bool weighted = wkind_ != WGT_NONE;
    const double c = r_.minus != 0 ? 1 : 0;
    double n_s, W_s;
    if (r_.subpop_var && r_.srssubpop) {
        n_s = fweights_ ? r_.sum_wsub : r_.n_sub;
        W_s = weighted ? r_.sum_wsub : n_s;
    } else {
        n_s = r_.n;
        W_s = weighted ? r_.sum_w : r_.n;
    }
    double q = W_s == 0 || n_s <= c ? 0 : W_s / (n_s - c);
    if (r_.fpc_var && q != 0) q *= 1 - n_s / W_s;
    if (wkind_ == WGT_AWEIGHT) q *= r_.n * r_.n / (r_.sum_w * r_.sum_w);
    // The SRS meat goes into a strided array of its own; the design meat
    // in V's lower triangle is kept for the variance proper.
    const size_t kk = static_cast<size_t>(k_) * k_;
    std::unique_ptr<double[]> srs = est_rbst_alloc(static_cast<size_t>(k_) * stride_);
    std::unique_ptr<double[]> work = est_rbst_alloc(kk);
    std::unique_ptr<double[]> out = est_rbst_alloc(static_cast<size_t>(k_) * stride_);
    if (!srs || !work || !out) return ERR_WORK_ALLOC;
    for (int a = 0; a < k_; ++a) {
        srs[static_cast<size_t>(a) * stride_ + a] = q * srs_[a];
        for (int b = 0; b < a; ++b)
            srs[static_cast<size_t>(a) * stride_ + b] = q * V_[static_cast<size_t>(b) * stride_ + a];
    }
    est_rbst_sandwich(D, srs.get(), k_, stride_, work.get(), out.get(), stride_);
    return store_vsrs(r_, out.get(), outs);
}

int Engine::store_result(const double* D, MatOutputs& outs) {
    std::unique_ptr<double[]> work = est_rbst_alloc(static_cast<size_t>(k_) * k_);
    if (!work) return ERR_WORK_ALLOC;
    // D M D, M from V's lower triangle; the result overwrites V.
    std::unique_ptr<double[]> meat = est_rbst_alloc(static_cast<size_t>(k_) * stride_);
    if (!meat) return ERR_WORK_ALLOC;
    for (int a = 0; a < k_; ++a)
        for (int b = 0; b <= a; ++b) meat[static_cast<size_t>(a) * stride_ + b] = V_[static_cast<size_t>(a) * stride_ + b];
    est_rbst_sandwich(D, meat.get(), k_, stride_, work.get(), V_, stride_);
    if (r_.fit_terms)
        if (int rc = fit_terms_sandwich(meat.get())) return rc;
    if (r_.in_type == RBST_IN_TEMP) return 0;
    if (r_.in_type == RBST_IN_USER) {
        // A user matrix is replaced, with its names, only with the SRS
        // variance beside it.
        int rc = 0;
        const char* staged = outs.stage(r_.in_name.c_str(), true, &rc);
        if (rc) return rc;
        MatTypeGuard input_type(RBST_IN_USER);
        HeapObject* obj = mat_store_sym(staged, V_, 0, k_ - 1);
        input_type.restore();
        if (!obj) return est_drop_temp_matrices();
        return outs.commit();
    }
    // The posted variance keeps its shape and is rewritten in place: the
    // SRS variance goes first, the one step here that can fail.
    if (int rc = outs.commit()) return rc;
    MatTypeGuard input_type(r_.in_type);
    HeapObject* obj = mat_store_sym(r_.in_name.c_str(), V_, 0, k_ - 1);
    input_type.restore();
    if (!obj) return est_clear(false);
    est_fit_units_drop();
    if (int rc = res_replace_vcetype("Robust")) return rc;
    res_drop_clustvar();
    res_drop_nclust();
    if (r_.psu_var) {
        if (int rc = res_post_clustvar(var_name(r_.psu_var))) return rc;
        if (int rc = res_post_nclust(static_cast<int>(r_.n_clust))) return rc;
    }
    return 0;
}

// The sandwich in the fit's own terms (est_fit_units.h), from the meat
// about the shifts the passes read the covariates about: each centred
// position's shift is absorbed by its equation's single intercept, with
// the equation's sign. The meat is C when the factor is ready.
int Engine::fit_terms_sandwich(const double* meat) const {
    std::vector<double> shift(static_cast<size_t>(k_), 0.0);
    std::vector<int> intercept(static_cast<size_t>(k_), -1);
    bool terms = static_cast<int>(r_.shift.size()) == k_;
    for (const RobustCentring& c : r_.centring) {
        if (!terms || c.eq < 0 || c.eq >= r_.n_eq) continue;
        const auto [first, last] = r_.eq_ranges[static_cast<size_t>(c.eq)];
        for (int j = first; j <= last; ++j) {
            if (!centred_[static_cast<size_t>(j)]) continue;
            terms = c.n_intercepts == 1;
            shift[static_cast<size_t>(j)] = c.sign * r_.shift[static_cast<size_t>(j)];
            intercept[static_cast<size_t>(j)] = c.intercept;
        }
    }
    return est_fit_units_sandwich(meat, stride_, shift.data(), intercept.data(), k_, terms, nullptr, &r_.factor);
}

int Engine::finish() {
    if (weighted_) {
        const size_t out_stride = static_cast<size_t>(mat_matsize());
        for (int a = 0; a < k_; ++a)
            std::copy(V_ + static_cast<size_t>(a) * stride_, V_ + static_cast<size_t>(a) * stride_ + a + 1,
                      caller_V_ + static_cast<size_t>(a) * out_stride);
        return 0;
    }
    if (wkind_ == WGT_AWEIGHT) {
        if (r_.sum_w == 0) return err_report(RC_SUM_W_ZERO);
        est_rbst_scale_lower(V_, k_, r_.n * r_.n / (r_.sum_w * r_.sum_w));
    }
    std::unique_ptr<double[]> D = est_rbst_alloc(static_cast<size_t>(k_) * k_);
    if (!D) return ERR_WORK_ALLOC;
    if (!load_input(r_, D.get())) return 9000;
    est_rbst_centre_bread(r_, D.get());
    // The meat was summed in the bread's factor: the sandwich is back' C back.
    if (r_.factor.ready()) std::copy(r_.factor.back.begin(), r_.factor.back.end(), D.get());
    // A Break pending here stops the command before anything is written;
    // once writing starts it goes through.
    if (int b = mat_break_code()) return b;
    MatOutputs outs;
    if (r_.vsrs && !r_.vsrs_name.empty())
        if (int rc = srs_variance(D.get(), outs)) return rc;
    return store_result(D.get(), outs);
}

int Engine::run() {
    const size_t k = static_cast<size_t>(k_);
    buf_ = est_rbst_alloc(4 * k + static_cast<size_t>(r_.proj_cols));
    if (!buf_) return ERR_WORK_ALLOC;
    z_ = buf_.get();
    t_ = z_ + k;
    d_ = t_ + k;
    srs_ = d_ + k;
    inst_ = srs_ + k;
    eq_score_.assign(static_cast<size_t>(r_.n_eq), 0.0);
    plan_centring();
    r_.factor = RobustFactor{};
    if (!weighted_) {
        bread_.resize(k * k);
        if (!load_input(r_, bread_.data())) bread_.clear();
    }
    if (weighted_) {
        compact_ = est_rbst_alloc(k * k);
        if (!compact_) return ERR_WORK_ALLOC;
        V_ = compact_.get();
    }
    for (int a = 0; a < k_; ++a) {
        std::fill(V_ + static_cast<size_t>(a) * stride_, V_ + static_cast<size_t>(a) * stride_ + k_, 0.0);
        srs_[a] = 0;
    }
    const bool design = r_.strata_var || r_.psu_var;
    int rc = 0;
    if (r_.list_var && r_.obs_count == 0) {
        if (!design) {
            if ((rc = marker_pass()) != 0) return rc;
            return finish();
        }
        rc = marker_to_list();
    } else if (!r_.list_var) {
        rc = mark_sample();
    }
    if (rc) return rc;
    if (r_.obs_count == 0) return no_observations();
    if ((rc = plan_combination()) != 0) return rc;
    if (design && (rc = sort_list()) != 0) return rc;
    if (r_.strata_var && r_.psu_var) rc = strata_psu_pass();
    else if (r_.psu_var) rc = psu_pass();
    else if (r_.strata_var) rc = strata_pass();
    else rc = list_pass();
    if (rc) return rc;
    return finish();
}

}  // namespace

int est_rbst_refuse(double n, int m, int groups) {
    if (n <= m) return too_few_obs(m);
    if (groups == 1) return one_unit(false, "PSU");
    return 0;
}

void est_rbst_centre_bread(const RobustMultiRequest& r, double* D) {
    const int k = r.k;
    if (static_cast<int>(r.shift.size()) != k) return;
    for (const RobustCentring& c : r.centring) {
        if (c.eq < 0 || c.eq >= static_cast<int>(r.eq_ranges.size())) continue;
        const auto [first, last] = r.eq_ranges[static_cast<size_t>(c.eq)];
        for (int col = 0; col < k; ++col) {
            double t = 0;
            for (int j = first; j <= last; ++j) t += r.shift[static_cast<size_t>(j)] * D[static_cast<size_t>(j) * k + col];
            if (static_cast<int>(c.absorb.size()) == k) {
                for (int a = 0; a < k; ++a) D[static_cast<size_t>(a) * k + col] += c.absorb[static_cast<size_t>(a)] * c.sign * t;
                continue;
            }
            for (int a = c.intercept; a < c.intercept + c.n_intercepts; ++a) D[static_cast<size_t>(a) * k + col] += c.sign * t;
        }
    }
}

void est_robust_multi_init(RobustMultiRequest* r, const EstModel& m) {
    *r = RobustMultiRequest{};
    r->model = &m;
    r->k = m.nvars;
    if (m.nvars > 1) r->covariates.assign(m.vars.begin() + 1, m.vars.begin() + m.nvars);
}

int est_rbst_engine(RobustMultiRequest* r, double* V) {
    Engine engine(*r, V);
    return engine.run();
}

int est_robust_vce_multi(RobustMultiRequest* r, double* V) {
    const int k = r->k;
    if (k > mat_matsize()) {
        est_fit_units_drop();
        return err_report(ERR_MATSIZE);
    }
    MatTypeGuard temp_type(RBST_IN_TEMP);
    HeapObject* obj = mat_store_sym("rbstvin", V, 0, k - 1);
    temp_type.restore();
    if (!obj) {
        est_fit_units_drop();
        return est_drop_temp_matrices();
    }
    r->in_name = "rbstvin";
    r->in_type = RBST_IN_TEMP;
    // A variance kept in the fit's own terms is replaced by the sandwich in
    // them, and dropped when the request fails: it describes the plain
    // variance this one replaces.
    r->fit_terms = 1;
    if (r->n_eq == 1) r->eq_ranges.assign(1, {0, k - 1});
    int rc = est_rbst_engine(r, V);
    // The weighted form leaves the sandwich to its caller.
    if (rc != 0 || r->score_form == RBST_SCORES_WEIGHTED) est_fit_units_drop();
    if (rc == 0) {
        rc = res_replace_vcetype("Robust");
        res_drop_clustvar();
        res_drop_nclust();
        if (rc == 0 && r->psu_var) {
            rc = res_post_clustvar(var_name(r->psu_var));
            if (rc == 0) rc = res_post_nclust(static_cast<int>(r->n_clust));
        }
    }
    mem_obj_free_named("rbstvin", OBJ_TEMP_MATRIX);
    return rc;
}
