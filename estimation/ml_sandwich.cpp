// The robust variance of a likelihood fit, summed and formed in the terms the fit read its columns in.
#include "estimation/ml_sandwich.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "estimation/est_rbst.h"
#include "estimation/est_robust.h"
#include "estimation/ml_block.h"
#include "matrix/mat_store.h"

namespace {

// Whether observation a's value of the string cluster variable v sorts
// before b's.
bool cluster_before(int v, int a, int b) {
    // The comparison is bounded by the variable's width, so a value that fills its cell needs no
    // terminating 0.
    const int len = var_type_str_len(var_type(v));
    const auto* pa = reinterpret_cast<const char*>(dat_cell_addr(v, a));
    const auto* pb = reinterpret_cast<const char*>(dat_cell_addr(v, b));
    return std::strncmp(pa, pb, static_cast<size_t>(len)) < 0;
}

}  // namespace

int MlMeat::init(const MlContext& ctx, int cluster_var, int k, int n_eq, int n_extra) {
    k_ = k;
    n_eq_ = n_eq;
    n_extra_ = n_extra;
    first_ = ctx.model->first;
    groups_ = 0;
    observations_ = 0;
    // Only frequency weights count observations; others weight the scores.
    fweights_ = ctx.weighted && ctx.model->wkind == WGT_FWEIGHT;
    try {
        meat_.assign(static_cast<size_t>(k) * k, 0.0);
        d_.assign(ML_BLOCK_OBS, 0.0);
        g_.assign(static_cast<size_t>(k), 0.0);
        group_.clear();
        sums_.clear();
        // An empty group_ is how add and sandwich recognise a fit without clusters, so it is
        // cleared above even when the object is reused.
        if (!cluster_var) return 0;
        std::vector<int> obs;
        for (int i = ctx.model->first; i <= ctx.model->last; ++i)
            if (dat_get_long(ctx.sample.code, i) != 0) obs.push_back(i);
        if (int b = g_interp.break_flag) return b;
        if (var_type_is_string(var_type(cluster_var))) {
            // Ties keep ascending observation order, since obs was filled in that order; the
            // numeric branch gets the same from the second member of its pairs.
            std::stable_sort(obs.begin(), obs.end(),
                             [cluster_var](int a, int b) { return cluster_before(cluster_var, a, b); });
        } else {
            // Numbers sorted with their observations, read once.
            std::vector<std::pair<double, int>> keyed(obs.size());
            for (size_t p = 0; p < obs.size(); ++p) keyed[p] = {dat_get_num(cluster_var, obs[p]), obs[p]};
            std::sort(keyed.begin(), keyed.end());
            for (size_t p = 0; p < obs.size(); ++p) obs[p] = keyed[p].second;
        }
        // Indexed by observation less first_. Observations outside the sample stay at -1, and add
        // uses the entry unchecked as a row of sums_, so its blocks must hold sample observations
        // only.
        group_.assign(static_cast<size_t>(ctx.model->last - first_ + 1), -1);
        for (size_t p = 0; p < obs.size(); ++p) {
            // Sorting has made equal values adjacent, so comparing neighbours is enough: values 3,
            // 3, 7 get clusters 0, 0, 1 and groups_ ends at 2.
            if (p == 0 || !est_svy_same_group(cluster_var, obs[p - 1], obs[p])) ++groups_;
            group_[static_cast<size_t>(obs[p] - first_)] = groups_ - 1;
        }
        sums_.assign(static_cast<size_t>(groups_) * k, 0.0);
    } catch (const std::bad_alloc&) {
        return ERR_WORK_ALLOC;
    }
    return 0;
}

void MlMeat::add(const MlBlock& blk, const double* u) {
    const int nc = blk.ncols, eq_cols = n_eq_ * nc;
    // Scores are spaced by the full block capacity, even when the block holds fewer observations.
    const auto score = [u](int e) { return u + static_cast<size_t>(e) * ML_BLOCK_OBS; };
    if (fweights_)
        for (int t = 0; t < blk.n; ++t) observations_ += blk.w[t];
    else
        observations_ += blk.n;
    if (group_.empty()) {
        // d_ = u_e u_f / f over the block.
        const auto products = [&](const double* ue, const double* uf) {
            // Each score already carries the weight, so the product carries it twice and one is
            // divided out. With frequency weight 3 and derivative 2, u is 6 and 36 / 3 = 12, the
            // same as three observations adding 4 each.
            for (int t = 0; t < blk.n; ++t)
                d_[static_cast<size_t>(t)] = fweights_ ? ue[t] * uf[t] / blk.w[t] : ue[t] * uf[t];
        };
        // Equation pairs with f < e are skipped, because sandwich mirrors the upper triangle
        // before using it.
        for (int e = 0; e < n_eq_ && nc > 0; ++e)
            for (int f = e; f < n_eq_; ++f) {
                products(score(e), score(f));
                ml_block_xdx(blk, d_.data(), meat_.data(), k_, e * nc, f * nc);
            }
        for (int c = 0; c < n_extra_; ++c) {
            const double* ac = score(n_eq_ + c);
            // Starts in row 0 at the extra parameter's column; steps of k_ then walk down that
            // column. With one equation of 3 columns, k_ = 5 and c = 1, the entry for j = 2 is 2 *
            // 5 + 4 = 14.
            double* row = meat_.data() + static_cast<size_t>(eq_cols + c);
            for (int e = 0; e < n_eq_ && nc > 0; ++e) {
                products(score(e), ac);
                std::fill(g_.begin(), g_.begin() + nc, 0.0);
                ml_block_xv(blk, d_.data(), g_.data());
                for (int j = 0; j < nc; ++j) row[static_cast<size_t>(e * nc + j) * k_] += g_[static_cast<size_t>(j)];
            }
            for (int c2 = c; c2 < n_extra_; ++c2) {
                products(ac, score(n_eq_ + c2));
                double s = 0;
                for (int t = 0; t < blk.n; ++t) s += d_[static_cast<size_t>(t)];
                meat_[static_cast<size_t>(eq_cols + c) * k_ + eq_cols + c2] += s;
            }
        }
        return;
    }
    // A cluster's observations may be spread over several blocks, so only its score sums are kept
    // here. Their products wait for sandwich, which must therefore run after the last add.
    for (int t = 0; t < blk.n; ++t) {
        double* s = sums_.data() + static_cast<size_t>(group_[static_cast<size_t>(blk.obs[t] - first_)]) * k_;
        for (int e = 0; e < n_eq_; ++e) {
            const double ue = score(e)[t];
            for (int j = 0; j < nc; ++j) s[e * nc + j] += ue * blk.col(j)[t];
        }
        for (int c = 0; c < n_extra_; ++c) s[eq_cols + c] += score(n_eq_ + c)[t];
    }
}

int MlMeat::refusing_sandwich(const RobustOptions& options, double* V, int* groups) {
    // Refusing comes first, so a refused fit leaves V and *groups untouched.
    if (int rc = est_rbst_refuse(observations_, 1, groups_)) return rc;
    RobustRequest rr;
    rr.options = options;
    rr.n = observations_;
    *groups = groups_;
    bool one_cluster = false;
    return sandwich(&rr, V, mat_matsize(), &one_cluster);
}

int MlMeat::sandwich(RobustRequest* r, double* V, int stride, bool* one_cluster) {
    const int k = k_;
    const size_t kk = static_cast<size_t>(k) * k;
    *one_cluster = r->options.cluster_var && groups_ == 1;
    // The clusters' sums s s' into the lower triangle; the observations'
    // upper triangle mirrored into it.
    if (!group_.empty()) {
        // The clustered meat is rebuilt from sums_ each time, so a repeated call does not count
        // clusters twice.
        std::fill(meat_.begin(), meat_.end(), 0.0);
        for (int g = 0; g < groups_; ++g)
            est_rbst_accum_dev(meat_.data(), static_cast<size_t>(k), sums_.data() + static_cast<size_t>(g) * k, k, 1.0);
    } else {
        for (int a = 0; a < k; ++a)
            for (int b = 0; b < a; ++b) meat_[static_cast<size_t>(a) * k + b] = meat_[static_cast<size_t>(b) * k + a];
    }
    const double q = est_robust_factor(r, r->n, groups_);
    if (*one_cluster) return 0;
    // One allocation serves two k x k matrices: for k = 3, bread takes elements 0 to 8 and prod
    // starts at 9. Failure returns before V is changed.
    std::unique_ptr<double[]> work = est_rbst_alloc(2 * kk);
    if (!work) return ERR_WORK_ALLOC;
    double* bread = work.get();
    double* prod = bread + kk;
    // V is both input and output, so its inverse Hessian is copied out first, packed from rows of
    // stride to rows of k.
    for (int a = 0; a < k; ++a)
        for (int b = 0; b < k; ++b) bread[static_cast<size_t>(a) * k + b] = V[static_cast<size_t>(a) * stride + b];
    est_rbst_sandwich(bread, meat_.data(), k, k, prod, V, stride);
    for (int a = 0; a < k; ++a)
        for (int b = 0; b < k; ++b) V[static_cast<size_t>(a) * stride + b] *= q;
    return 0;
}
