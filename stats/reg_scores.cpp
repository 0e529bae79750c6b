// Robust variance of regress: the score variable (residuals, or HC2 and HC3 scores) and the sandwich step of the posting.
#include "stats/reg_scores.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/columns.h"
#include "data/num_sums.h"
#include "data/numeric.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/results.h"
#include "estimation/est_fit_units.h"
#include "estimation/est_model.h"
#include "estimation/est_regress.h"
#include "estimation/est_robust.h"
#include "matrix/mat_store.h"
#include "stats/reg_resid.h"
#include "stats/reg_robust_precise.h"

namespace {

// The centres the residuals are formed about where the fit kept its
// constant about the means (the constant there, then the means): the
// posted constant carries the means times the slopes. Without a constant,
// where the columns make it up and the fit kept its coefficients in its
// own terms (*bt gets them), the shifts those terms read the columns
// about, y's centre 0: the posted coefficients carry the shifts times
// the slopes. Where the fit kept those coefficients as a fit of y about
// its centre, that centre and they: an outcome far from zero then adds no
// rounding of its size. Empty otherwise.
std::vector<double> resid_centre(const double* b, int k, bool has_constant, std::vector<double>* bt) {
    std::vector<double> c;
    FitUnits u;
    if (!has_constant) {
        if (!est_fit_units_load(k, nullptr, 0, &u) || u.k != k || u.absorb.empty() ||
            u.b.size() != static_cast<size_t>(k))
            return c;
        double y_centre = 0;
        if (!est_regress_units_about_y(k, bt, &y_centre)) {
            *bt = u.b;
            y_centre = 0;
        }
        c.push_back(y_centre);
        c.insert(c.end(), u.shift.begin(), u.shift.end());
        return c;
    }
    if (!est_regress_fit_units(k - 1, false, nullptr, 0, &u, b) || u.b.empty()) return c;
    c.push_back(u.b[static_cast<size_t>(k - 1)]);
    c.insert(c.end(), u.shift.begin(), u.shift.begin() + (k - 1));
    return c;
}

// The means over the sample of the model's variables `vars` less their
// centres (weighted as the fit weights them), summed from the data: the
// digits that the centres, doubles near the means, drop. One pass over
// those variables alone.
int mean_offsets(const EstFit& est, const std::vector<int>& vars, const double* centre, std::vector<double>* off) {
    const auto q = vars.size();
    off->assign(q, 0.0);
    if (q == 0) return 0;
    // The pass reads its first variable as y and the others as x.
    EstFit part = est;
    part.model.vars = vars;
    part.model.nvars = static_cast<int>(q);
    const int nx = static_cast<int>(q) - 1;
    const std::vector<double> zero(q, 0.0);
    std::vector<NumLongSum> sx(q);
    NumLongSum sw;
    const int rc = reg_resid_pass(part, zero.data(), nx, false, true, [&](const RegResidBlock& blk) {
        for (int t = 0; t < blk.run.count; ++t) {
            if (!blk.in[t]) continue;
            sw.add(blk.w[t]);
            sx[0].add(blk.w[t] * (blk.y[t] - centre[0]));
            for (size_t j = 1; j < q; ++j) sx[j].add(blk.w[t] * (blk.x[(j - 1) * REG_BLOCK + t] - centre[j]));
        }
    });
    if (rc == 0 && sw.total() > 0)
        for (size_t j = 0; j < q; ++j) (*off)[j] = sx[j].total() / sw.total();
    return rc;
}

// Without a constant, for a fit of instrumental variables whose columns
// make up the constant, which kept its own terms and gave its projection
// about the instruments' means: the regressors' means
// from the fit's sums ("mns") and how far their true means lie from them,
// summed from the data. Both left empty otherwise. 0 or the Break code.
int iv_means_in_fit_terms(const EstFit& est, const RobustRequest& r, double sum_w, std::vector<double>* mean,
                          std::vector<double>* offset) {
    mean->clear();
    offset->clear();
    FitUnits u;
    if (!r.proj_about_means || !(sum_w > 0) || !est_fit_units_load(r.k, nullptr, 0, &u) || u.k != r.k ||
        u.absorb.empty())
        return 0;
    MatHandle h;
    if (!mat_find("mns", &h) || static_cast<int64_t>(h.rows) * h.cols < r.k) return 0;
    std::vector<double> mns(static_cast<size_t>(h.rows) * static_cast<size_t>(h.cols));
    mat_read_all(&h, mns.data());
    std::vector<int> vars;
    std::vector<double> centres;
    for (int j = 0; j < r.k; ++j) {
        vars.push_back(est.model.vars[static_cast<size_t>(j) + 1]);
        centres.push_back(mns[static_cast<size_t>(j)] / sum_w);
    }
    if (int rc = mean_offsets(est, vars, centres.data(), offset)) return rc;
    *mean = std::move(centres);
    return 0;
}

// Where the residuals are formed about the means with a constant and the
// fit kept its slopes' low parts, those (k - 1); else empty.
std::vector<double> slopes_low(const std::vector<double>& centre, int k, bool has_constant) {
    if (!has_constant || centre.empty()) return {};
    return est_regress_slopes_low(k - 1);
}

}  // namespace

int reg_score_resid(const EstFit& est, int score_var, const double* b, int k, bool has_constant) {
    const bool weighted = est.model.weight_given;
    std::vector<double> s(REG_BLOCK), bt;
    const std::vector<double> centre = resid_centre(b, k, has_constant, &bt);
    // About the means, the constant's low part, which its double drops.
    const double ebar = has_constant && !centre.empty() ? est_regress_constant_low(k - 1) : 0.0;
    const std::vector<double> b_lo = slopes_low(centre, k, has_constant);
    return reg_resid_pass(
        est, bt.empty() ? b : bt.data(), k, has_constant, false,
        [&](const RegResidBlock& blk) {
            for (int t = 0; t < blk.run.count; ++t) {
                const double e = blk.e[t] - ebar;
                s[t] = weighted ? blk.w[t] * e : e;
            }
            dat_write_column(blk.run, score_var, s.data(), blk.in.data());
        },
        centre.empty() ? nullptr : centre.data(), b_lo.empty() ? nullptr : b_lo.data());
}

int reg_score_hc(const EstFit& est, RobustRequest* r, const double* b, const double* v, int k,
                 bool has_constant) {
    const int64_t ms = mat_matsize();
    const int nx = k - (has_constant ? 1 : 0);
    const bool weighted = est.model.weight_given;
    const bool hc2 = r->options.hc2 != 0;
    std::vector<double> s(REG_BLOCK), x(static_cast<size_t>(k));
    // A fit about the means takes each leverage about them too; one without
    // a constant whose columns make up the constant, in its own terms.
    RegressCentre centre;
    const bool centred = has_constant && est_regress_centre(nx, false, &centre);
    // Nearly collinear regressors: the leverage from the inverse's pair.
    RegressLeverage precise;
    const bool paired = centred ? est_regress_leverage(nx, &precise) : est_regress_own_leverage(k, &precise);
    FitUnits units;
    const bool fit_terms = !has_constant && est_fit_units_load(k, v, static_cast<int>(ms), &units) && units.k == k;
    std::vector<double> bt;
    const std::vector<double> about = resid_centre(b, k, has_constant, &bt);
    const double ebar = has_constant && !about.empty() ? est_regress_constant_low(k - 1) : 0.0;
    const std::vector<double> b_lo = slopes_low(about, k, has_constant);
    return reg_resid_pass(est, bt.empty() ? b : bt.data(), k, has_constant, true, [&](const RegResidBlock& blk) {
        for (int t = 0; t < blk.run.count; ++t) {
            if (!blk.in[t]) continue;
            for (int j = 0; j < nx; ++j) x[j] = blk.x[static_cast<size_t>(j) * REG_BLOCK + t];
            if (has_constant) x[k - 1] = 1.0;
            double h = 0, size = 0;
            if (paired) {
                h = est_regress_leverage_quad(v, static_cast<int>(ms), x.data(), precise);
                size = std::fabs(h);
            } else if (centred) {
                h = est_regress_centred_quad(v, static_cast<int>(ms), x.data(), centre, &size);
            } else if (fit_terms) {
                h = est_fit_units_quad(units, x.data(), k);
                size = std::fabs(h);
            } else {
                for (int i = 0; i < k; ++i) {
                    const double d = x[i] * x[i] * v[i * ms + i];
                    h += d;
                    size += std::fabs(d);
                    for (int j = 0; j < i; ++j) {
                        const double o = 2 * x[i] * x[j] * v[i * ms + j];
                        h += o;
                        size += std::fabs(o);
                    }
                }
            }
            if (est_leverage_is_one(h, size)) {
                s[t] = 0.0;
                r->zero_scale = 1;
                continue;
            }
            const double d = hc2 ? std::sqrt(1 - h) : 1 - h;
            const double e = blk.e[t] - ebar;
            s[t] = (weighted ? blk.w[t] * e : e) / d;
        }
        dat_write_column(blk.run, r->options.score_var, s.data(), blk.in.data());
    }, about.empty() ? nullptr : about.data(), b_lo.empty() ? nullptr : b_lo.data());
}

int reg_robust_variance(const EstFit& est, RobustRequest* r, double* v, const double* b, int k,
                        const RegressResults& res, bool iv) {
    // The fit of instrumental variables set the matrix fields; the
    // defaults below would clear them.
    const int64_t ms = mat_matsize();
    if (res.hascons && res.has_constant && k > 0 && v[(k - 1) * ms + k - 1] == 0.0) {
        // hascons whose regressors span the constant: the fit is theirs
        // alone, the system's constant dropped.
        RegressResults alone = res;
        alone.has_constant = 0;
        alone.hascons = 0;
        if (int rc = reg_robust_variance(est, r, v, b, k - 1, alone, iv)) return rc;
        for (int i = 0; i < k; ++i) v[i * ms + k - 1] = v[(k - 1) * ms + i] = 0.0;
        return mat_store_sym("VCE", v, 0, k - 1) ? 0 : ERR_HEAP_FULL;
    }
    const RobustRequest fitted = *r;
    est_robust_init(r, est.model, est.sample);
    if (iv) {
        r->inst_first = fitted.inst_first;
        r->inst_end = fitted.inst_end;
        std::memcpy(r->matrix_name, fitted.matrix_name, sizeof r->matrix_name);
        r->matrix_mode = 1;
        r->proj_about_means = fitted.proj_about_means;
    }
    r->hc3 = fitted.hc3;
    const bool hc = r->options.hc2 || r->hc3;
    const bool cons = res.has_constant != 0;
    int rc = 0;
    if (hc) {
        r->unit_scale = 1;
        rc = reg_score_hc(est, r, b, v, k, cons);
    } else {
        rc = reg_score_resid(est, r->options.score_var, b, k, cons);
    }
    if (rc) return rc;
    r->cluster_adjust = 1;
    r->m = res.n_kept;
    r->n = num_round_to(res.sum_w, 1);
    r->has_constant = res.has_constant;
    r->k = k - (cons ? 1 : 0);
    // A fit about the means keeps the variance of its prediction at them
    // beside the posted variance, for prediction errors free of the means.
    std::vector<double> mean = cons ? est_regress_means(r->k) : std::vector<double>();
    std::vector<double> offset = cons ? est_regress_mean_offsets(r->k) : std::vector<double>();
    // Instruments without a constant, where the columns make it up and the
    // fit kept its terms: the projected regressors are read about their
    // means as with a constant (the projection keeps each column's mean,
    // the constant lying in the instruments' span), so a regressor far
    // from zero adds no rounding of its size to the meat.
    if (iv && !cons && (rc = iv_means_in_fit_terms(est, *r, res.sum_w, &mean, &offset)) != 0) return rc;
    std::vector<double> at_mean, inst_mean, inst_offset;
    if (iv && !mean.empty()) {
        // The instruments' means, from the sums of the regressors and
        // instruments the fit kept (index: the variable's less 1), and how
        // far the true means lie from them.
        // The exogenous regressors' come with the fit's (offset); the
        // excluded instruments' are summed.
        std::vector<double> mns(static_cast<size_t>(r->inst_end));
        if (mat_read_contig("mns", mns.data()) == 0) {
            std::vector<int> vars;
            std::vector<double> centres, summed;
            const auto known = [&](int j) { return j <= r->k && static_cast<int>(offset.size()) == r->k; };
            for (int j = r->inst_first; j < r->inst_end; ++j) {
                const double m = mns[static_cast<size_t>(j - 1)] / res.sum_w;
                inst_mean.push_back(m);
                inst_offset.push_back(known(j) ? offset[static_cast<size_t>(j - 1)] : 0.0);
                if (known(j)) continue;
                vars.push_back(est.model.vars[static_cast<size_t>(j)]);
                centres.push_back(m);
            }
            if ((rc = mean_offsets(est, vars, centres.data(), &summed)) != 0) return rc;
            size_t u = 0;
            for (int j = r->inst_first; j < r->inst_end; ++j)
                if (!known(j)) inst_offset[static_cast<size_t>(j - r->inst_first)] = summed[u++];
            r->inst_mean = inst_mean.data();
            r->inst_offset = inst_offset.data();
        }
    }
    if (!mean.empty()) {
        r->mean = mean.data();
        r->mean_sum_w = res.sum_w;
        if (offset.size() == mean.size()) r->mean_offset = offset.data();
    }
    if (!mean.empty() && cons) {
        at_mean.assign(static_cast<size_t>(k), 0.0);
        r->at_mean = at_mean.data();
    }
    rc = est_robust_vce(r, v);
    r->inst_mean = nullptr;
    r->inst_offset = nullptr;
    r->mean = nullptr;
    r->at_mean = nullptr;
    r->mean_offset = nullptr;
    if (rc) return rc;
    if (!iv && (rc = reg_robust_precise_meat(est, *r, r->k, cons)) != 0) return rc;
    if (!iv && !cons && (rc = reg_robust_units_variance(v, static_cast<int>(ms), k)) != 0) return rc;
    if (!at_mean.empty() && !mat_store_row(EST_REGRESS_AT_MEAN, at_mean.data(), 0, k - 1)) return ERR_HEAP_FULL;
    if (hc && (rc = res_replace_vcetype(r->options.hc2 ? "Robust HC2" : "Robust HC3")) != 0)
        return rc;
    if (iv) mem_obj_free_named(r->matrix_name, OBJ_EST);
    return mat_store_sym("VCE", v, 0, k - 1) ? 0 : ERR_HEAP_FULL;
}
