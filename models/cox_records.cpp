// Cox regression's sample: marking it, copying it into arrays, the implied entry times of id() and the sorted entry and exit records.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "data/sort.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "estimation/est_model.h"
#include "estimation/est_sample.h"
#include "models/cox.h"
#include "models/ml_fit.h"

CoxContext* cox_ctx = nullptr;

namespace {

// Missing for a number; empty for a string variable.
bool cell_missing(int v, int i) {
    if (!var_type_is_string(g_ds.type[v - 1])) return is_missing(dat_get_num(v, i));
    char text[STR_MAX + 1];
    return dat_get_str(v, i, text)[0] == '\0';
}

void put_zero(int first, int count, int i) {
    if (first)
        for (int j = 0; j < count; ++j) dat_put_num(first + j, i, 0.0);
}

// Dense ranks of the sample's values of the variables (numbers by value,
// strings by their bytes), so that later comparisons are of integers.
// With no variables every rank is 0.
int value_ranks(const CoxContext& c, const int* vars, int nv, std::vector<int>* rank) {
    rank->assign(static_cast<size_t>(c.n), 0);
    if (nv == 0 || c.n == 0) return 0;
    // Per variable the sample's values: numbers, or the texts for strings.
    std::vector<std::vector<double>> num(static_cast<size_t>(nv));
    std::vector<std::vector<std::string>> str(static_cast<size_t>(nv));
    std::vector<bool> is_str(static_cast<size_t>(nv));
    for (int j = 0; j < nv; ++j) {
        const int v = vars[j];
        is_str[j] = var_type_is_string(g_ds.type[v - 1]);
        if (is_str[j]) str[j].resize(static_cast<size_t>(c.n));
        else num[j].resize(static_cast<size_t>(c.n));
        for (int s = 0; s < c.n; ++s) {
            if (int b = sys_poll_step()) return b;
            const int i = c.obs[static_cast<size_t>(s)];
            if (is_str[j]) {
                char text[STR_MAX + 1];
                str[j][static_cast<size_t>(s)] = dat_get_str(v, i, text);
            } else {
                num[j][static_cast<size_t>(s)] = dat_get_num(v, i);
            }
        }
    }
    auto cmp = [&](int a, int b) {
        for (int j = 0; j < nv; ++j) {
            if (is_str[j]) {
                const int r = std::strcmp(str[j][a].c_str(), str[j][b].c_str());
                if (r) return r;
            } else {
                const double x = num[j][static_cast<size_t>(a)], y = num[j][static_cast<size_t>(b)];
                if (x != y) return x < y ? -1 : 1;
            }
        }
        return 0;
    };
    std::vector<int> order(static_cast<size_t>(c.n));
    for (int s = 0; s < c.n; ++s) order[static_cast<size_t>(s)] = s;
    std::sort(order.begin(), order.end(), [&](int a, int b) { return cmp(a, b) < 0; });
    int r = 0;
    for (size_t t = 0; t < order.size(); ++t) {
        if (t > 0 && cmp(order[t - 1], order[t]) != 0) ++r;
        (*rank)[static_cast<size_t>(order[t])] = r;
    }
    return 0;
}

// Swaps (b - a + 1) / 2 pairs of positions a .. b drawn from the shared
// random stream, so records with equal keys end in an order that set seed
// (sortseed) repeats.
void shuffle(std::vector<int>& v, int a, int b) {
    if (b <= a) return;
    dat_rand_range(a, b);
    for (int m = (b - a + 1) / 2; m > 0; --m) {
        const int i = dat_rand_index(), j = dat_rand_index();
        std::swap(v[static_cast<size_t>(i)], v[static_cast<size_t>(j)]);
    }
}

// The implied entry times of id(): within a stratum and an id, records in
// time order enter when the previous one ended; the first enters at 0.
int implied_entry(CoxContext* c) {
    std::vector<int> sr, ir;
    if (int rc = value_ranks(*c, c->strata, c->n_strata, &sr)) return rc;
    if (int rc = value_ranks(*c, &c->id_var, 1, &ir)) return rc;
    std::vector<int> order(static_cast<size_t>(c->n));
    for (int s = 0; s < c->n; ++s) order[static_cast<size_t>(s)] = s;
    shuffle(order, 0, c->n - 1);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (sr[a] != sr[b]) return sr[a] < sr[b];
        if (ir[a] != ir[b]) return ir[a] < ir[b];
        return c->time[static_cast<size_t>(a)] < c->time[static_cast<size_t>(b)];
    });
    for (size_t j = 0; j < order.size(); ++j) {
        const int s = order[j];
        const bool first = j == 0 || sr[order[j - 1]] != sr[s] || ir[order[j - 1]] != ir[s];
        const double t0 = first ? 0.0 : c->time[static_cast<size_t>(order[j - 1])];
        if (!(t0 < c->time[static_cast<size_t>(s)])) {
            const std::string msg = std::string("implied t0() >= ") + var_name(c->time_var) + "\n";
            out_styled(STYLE_ERROR, msg.c_str());
            return 498;
        }
        c->entry[static_cast<size_t>(s)] = t0;
    }
    return 0;
}

// Centres column v[s * stride] (s = 0 .. n-1) about the mean of each
// stratum, the means into mean[g * mstride]: a pass for the means and one
// for the correction that the rounding of the first leaves.
void centre_by_stratum(const CoxContext& c, double* v, int stride, double* mean, int mstride) {
    const size_t G = static_cast<size_t>(c.n_str);
    std::vector<double> sum(G, 0.0), fix(G, 0.0), cnt(G, 0.0);
    auto at = [&](int s) -> double& { return v[static_cast<size_t>(s) * stride]; };
    for (int s = 0; s < c.n; ++s) {
        const size_t g = static_cast<size_t>(c.stratum[static_cast<size_t>(s)]);
        sum[g] += at(s);
        cnt[g] += 1;
    }
    for (size_t g = 0; g < G; ++g) sum[g] = cnt[g] > 0 ? sum[g] / cnt[g] : 0;
    for (int s = 0; s < c.n; ++s) {
        const size_t g = static_cast<size_t>(c.stratum[static_cast<size_t>(s)]);
        fix[g] += at(s) - sum[g];
    }
    for (size_t g = 0; g < G; ++g) {
        if (cnt[g] > 0) sum[g] += fix[g] / cnt[g];
        mean[g * static_cast<size_t>(mstride)] = sum[g];
    }
    for (int s = 0; s < c.n; ++s) at(s) -= sum[static_cast<size_t>(c.stratum[static_cast<size_t>(s)])];
}

// The partial likelihood of a stratum is unchanged when a constant is added
// to a covariate there, so the covariates are held less their stratum's
// means: the risk sets' moments S2/S0 - (S1/S0)^2 are then formed from
// numbers of the covariates' spread within the stratum, where a covariate of
// large mean would lose its variation to cancellation, and a covariate that
// differs much more between the strata than within them puts no term
// b (difference between strata) into the linear predictors, whose risk
// scores would leave double range.
void centre_covariates(CoxContext* c) {
    c->xmean.assign(static_cast<size_t>(c->n_str) * c->k, 0.0);
    for (int j = 0; j < c->k; ++j) centre_by_stratum(*c, c->x.data() + j, c->k, c->xmean.data() + j, c->k);
}

}  // namespace

void cox_stratum_tops(CoxContext& c) {
    c.top.assign(static_cast<size_t>(c.n_str), -HUGE_VAL);
    for (int s = 0; s < c.n; ++s) {
        double& t = c.top[static_cast<size_t>(c.stratum[static_cast<size_t>(s)])];
        const double e = c.eta[static_cast<size_t>(s)];
        if (e > t) t = e;
    }
    for (double& t : c.top)
        if (!std::isfinite(t)) t = 0;
}

int cox_fail_group_end(const CoxContext& c, int p) {
    const int n_rec = static_cast<int>(c.rec.size());
    const double t = cox_rec_time(c, c.rec[static_cast<size_t>(p)]);
    int q = p + 1;
    while (q < n_rec && !c.stratum_start[static_cast<size_t>(q)]) {
        const int r = c.rec[static_cast<size_t>(q)];
        if (cox_rec_code(c, r) != COX_FAIL || cox_rec_time(c, r) != t) break;
        ++q;
    }
    return q;
}

int cox_fail_group_start(const CoxContext& c, int e) {
    const double t = cox_rec_time(c, c.rec[static_cast<size_t>(e)]);
    int p = e;
    while (p > 0 && !c.stratum_start[static_cast<size_t>(p)]) {
        const int r = c.rec[static_cast<size_t>(p - 1)];
        if (cox_rec_code(c, r) != COX_FAIL || cox_rec_time(c, r) != t) break;
        --p;
    }
    return p;
}

int est_cox_mark_sample(CoxContext* c, const EstModel& model, const EstSampleVars& sample) {
    const int marker = sample.marker;
    const int wv = sample.weight;
    const bool weighted = model.weight_given != 0;
    const int k_typed = model.nvars - 1;
    // Times, covariates, the failure indicator and the offset are numbers;
    // only strata and clusters may be strings.
    for (int j = 0; j < model.nvars; ++j)
        if (var_type_is_string(g_ds.type[model.vars[j] - 1])) return err_report(ERR_TYPE_MISMATCH);
    for (int v : {c->offset_var, c->dead_var, c->t0_var})
        if (v && var_type_is_string(g_ds.type[v - 1])) return err_report(ERR_TYPE_MISMATCH);
    c->n_obs = 0;
    c->sum_w = 0;
    if (c->mgale_var)
        for (int i = 1; i <= g_ds.nobs; ++i) dat_put_num(c->mgale_var, i, MISSING);
    const int code = sample.code;
    for (int i = 1; i <= g_ds.nobs; ++i) {
        dat_put_num(wv, i, 0);
        dat_set_long(code, i, 0);
    }
    int extras[COX_MAX_STRATA + 5], n_extra = 0;
    for (int j = 0; j < c->n_strata; ++j) extras[n_extra++] = c->strata[j];
    for (int v : {c->offset_var, c->ro.cluster_var, c->dead_var, c->id_var, c->t0_var})
        if (v) extras[n_extra++] = v;
    for (int i = model.first; i <= model.last; ++i) {
        if (int b = sys_poll_step()) return b;
        if (!exp_eval_true(model.cond.get(), i)) continue;
        dat_set_byte(marker, i, 0);
        bool keep = true;
        for (int j = 0; j < model.nvars && keep; ++j)
            if (cell_missing(model.vars[j], i)) keep = false;
        for (int j = 0; j < n_extra && keep; ++j)
            if (cell_missing(extras[j], i)) keep = false;
        if (!keep) continue;
        if (c->t0_var && !(dat_get_num(c->t0_var, i) < dat_get_num(c->time_var, i))) {
            const std::string msg = std::string("t0(") + var_name(c->t0_var) + ") >= " +
                                    var_name(c->time_var) + " in some obs.\n";
            out_styled(STYLE_ERROR, msg.c_str());
            return 498;
        }
        double w = 1;
        if (weighted) {
            w = exp_eval_num(model.weight_code.get(), i);
            if (is_missing(w) || w == 0) continue;
            if (w < 0 && model.wkind != WGT_IWEIGHT) return err_report(ERR_NEGATIVE_WEIGHTS);
            if (model.wkind == WGT_FWEIGHT && w != std::floor(w)) return err_report(ERR_NONINT_FWEIGHTS);
            dat_put_num(wv, i, w);
            c->sum_w += w;
        }
        dat_set_byte(marker, i, 1);
        // The shared preparation's sample code: nonzero in the sample.
        dat_set_long(code, i, 2);
        ++c->n_obs;
        if (c->mgale_var) dat_put_num(c->mgale_var, i, 0.0);
        put_zero(c->esr_first, k_typed, i);
        put_zero(c->sch_first, k_typed, i);
        put_zero(c->scaled_first, k_typed, i);
    }
    if (!weighted) c->sum_w = c->n_obs;
    // Analytic weights count relative to one another: they are rescaled to
    // sum to the number of observations, so that equal weights of any value
    // give the unweighted fit. Sampling weights stay as given.
    if (weighted && model.wkind_parsed == WGT_AWEIGHT && c->sum_w > 0) {
        ml_weights_normalize(model, sample, false);
        c->sum_w = c->n_obs;
    }
    if (c->n_obs >= 2) return 0;
    if (c->n_obs == 0) err_report(ERR_NO_OBS_NOTE);
    else err_report(ERR_INSUFFICIENT_OBS);
    return 2000;
}

int est_cox_records(CoxContext* c, const EstModel& model, const EstSampleVars& sample) {
    const int marker = sample.marker;
    const int k = model.nvars - 1;
    c->k = k;
    c->obs.clear();
    for (int i = model.first; i <= model.last; ++i)
        if (dat_get_byte(marker, i) == 1) c->obs.push_back(i);
    const int n = static_cast<int>(c->obs.size());
    c->n = n;
    const size_t nn = static_cast<size_t>(n);
    c->x.assign(nn * static_cast<size_t>(k), 0.0);
    c->time.assign(nn, 0.0);
    c->entry.assign(nn, 0.0);
    c->w.assign(nn, 1.0);
    c->off.assign(nn, 0.0);
    c->dead.assign(nn, 1);
    for (int s = 0; s < n; ++s) {
        if (int b = sys_poll_step()) return b;
        const int i = c->obs[static_cast<size_t>(s)];
        double* xs = c->x.data() + static_cast<size_t>(s) * k;
        for (int j = 0; j < k; ++j) xs[j] = dat_get_num(model.vars[j + 1], i);
        c->time[s] = dat_get_num(c->time_var, i);
        if (c->t0_var) c->entry[s] = dat_get_num(c->t0_var, i);
        if (c->weighted) c->w[s] = dat_get_num(sample.weight, i);
        if (c->offset_var) c->off[s] = dat_get_num(c->offset_var, i);
        if (c->dead_var) c->dead[s] = dat_get_num(c->dead_var, i) != 0 ? 1 : 0;
    }
    if (int rc = value_ranks(*c, c->strata, c->n_strata, &c->stratum)) return rc;
    c->n_str = 1;
    for (int g : c->stratum) c->n_str = std::max(c->n_str, g + 1);
    centre_covariates(c);
    // The offset about its stratum's mean as well: the partial likelihood
    // does not change when every linear predictor of a stratum moves by one
    // amount, and an offset of large mean would otherwise leave the
    // covariates' terms only the digits that a linear predictor of its size
    // has.
    c->off_mean.assign(static_cast<size_t>(c->n_str), 0.0);
    if (c->offset_var) {
        bool finite = true;
        for (double o : c->off) finite = finite && std::isfinite(o);
        if (finite) centre_by_stratum(*c, c->off.data(), 1, c->off_mean.data(), 1);
    }
    if (c->id_var && !c->t0_var)
        if (int rc = implied_entry(c)) return rc;

    // Entry records at positions 0 .. n-1, exit records n .. 2n-1. Without
    // entry times or strata every entry is at time 0 and stays first, and
    // only the exits are sorted.
    c->rec.resize(2 * nn);
    for (int s = 0; s < n; ++s) {
        c->rec[static_cast<size_t>(s)] = 2 * s;
        c->rec[nn + static_cast<size_t>(s)] = 2 * s + 1;
    }
    const bool all = c->t0_var || c->id_var || c->n_strata;
    const int a = all ? 0 : n;
    shuffle(c->rec, a, 2 * n - 1);
    // The keys are gathered beside the records so that the sort compares
    // adjacent memory, not three arrays indexed through the record.
    struct Key {
        int stratum;
        unsigned char code;
        double time;
        int rec;
    };
    // Entries at 0 that no t0() or id() gave are the start of the study: a
    // subject is at risk for a failure at time 0, so those entries sort
    // before every exit of their stratum.
    const bool entry_first = !c->t0_var && !c->id_var;
    std::vector<Key> keys(2 * nn - static_cast<size_t>(a));
    for (size_t p = 0; p < keys.size(); ++p) {
        const int r = c->rec[static_cast<size_t>(a) + p];
        const double t = entry_first && !cox_rec_exit(r) ? -HUGE_VAL : cox_rec_time(*c, r);
        keys[p] = {c->stratum[static_cast<size_t>(cox_rec_obs(r))], cox_rec_code(*c, r), t, r};
    }
    std::sort(keys.begin(), keys.end(), [](const Key& k1, const Key& k2) {
        if (k1.stratum != k2.stratum) return k1.stratum < k2.stratum;
        if (k1.time != k2.time) return k1.time < k2.time;
        return k1.code < k2.code;
    });
    for (size_t p = 0; p < keys.size(); ++p) c->rec[static_cast<size_t>(a) + p] = keys[p].rec;
    c->stratum_start.assign(2 * nn, 0);
    for (size_t p = 0; p < 2 * nn; ++p)
        c->stratum_start[p] = p == 0 || c->stratum[static_cast<size_t>(cox_rec_obs(c->rec[p]))] !=
                                            c->stratum[static_cast<size_t>(cox_rec_obs(c->rec[p - 1]))];
    c->ties_seen = false;
    for (size_t p = 0; p < 2 * nn;) {
        const int r = c->rec[p];
        if (cox_rec_code(*c, r) != COX_FAIL) {
            ++p;
            continue;
        }
        const size_t e = static_cast<size_t>(cox_fail_group_end(*c, static_cast<int>(p)));
        if (e - p > 1) c->ties_seen = true;
        p = e;
    }
    return sys_poll_step();
}
