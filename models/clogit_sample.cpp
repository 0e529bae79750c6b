// The group rules of conditional logistic regression: groups without information, regressors without within-group variation, and their notes.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/ts_values.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "estimation/est_model.h"
#include "estimation/est_rbst.h"
#include "estimation/est_sample.h"
#include "models/clogit.h"

namespace {

// The observation whose group est_clogit_group_change remembers.
int s_group_obs = 0;

double regressor(const EstModel& m, int j, int obs) {
    return m.ops[j].ops ? m.value(j, obs) : dat_get_num(m.vars[j], obs);
}

// Where the walk over the sorted list stands.
struct ClogitGroupState {
    int start = 0;                   // list position where the group starts
    std::vector<double> first;       // its first observation's regressor values
    double first_offset = 0;
    double weight = 1;
    int positives = 0;
    // Running totals.
    double dropped_groups = 0;       // count, or the sum of frequency weights
};

// The name of element j as the results carry it: the variable behind an
// operator, else the variable itself.
const char* element_name(const EstModel& m, int j) {
    return var_name(m.base_var(j));
}

int note(const std::string& text) {
    OutStyleGuard style(STYLE_INPUT);
    return out_text(("Note: " + text + "\n").c_str());
}

// The notes of the walk, in their order; regressors and an offset that
// never varied inside a kept group leave the fit.
int print_notes(EstModel* model, const ClogitSampleResult& r, const ClogitGroupState& st, bool fweights,
                double dropped_obs, const std::vector<int>& flags, int* offset_var, int offset_flag) {
    if (r.multiple) note("multiple positive outcomes within groups encountered.");
    if (st.dropped_groups > 0) {
        std::string t = st.dropped_groups == 1
                            ? std::string("1 group (")
                            : std::to_string(static_cast<long>(st.dropped_groups)) + " groups (";
        if (fweights) {
            const char* num = out_format_num("%12.0g", dropped_obs);
            while (*num == ' ') ++num;
            t += num;
        } else {
            t += std::to_string(static_cast<long>(dropped_obs));
        }
        note(t + " obs) dropped due to all positive or negative outcomes.");
    }
    for (int j = static_cast<int>(flags.size()) - 1; j >= 0; --j) {
        if (flags[static_cast<size_t>(j)]) continue;
        note(std::string(element_name(*model, j + 1)) + " omitted due to no within-group variance.");
        model->drop(j + 1);
    }
    if (*offset_var && !offset_flag) {
        note(std::string("offset ") + var_name(*offset_var) + " omitted due to no within-group variance.");
        *offset_var = 0;
    }
    return g_interp.break_flag;
}

}  // namespace

bool est_clogit_group_change(int group_var, int obs) {
    if (obs < 0) {
        s_group_obs = -obs;
        return false;
    }
    const bool changed = !est_svy_same_group(group_var, s_group_obs, obs);
    s_group_obs = obs;
    return changed;
}

double est_clogit_ln_choose(int n, int d) {
    const int m = d < n - d ? d : n - d;
    double s = 0;
    for (int j = 1; j <= m; ++j) s += std::log(static_cast<double>(n - m + j) / j);
    return s;
}

int est_clogit_sample(EstModel* model, const EstSampleVars& sample, int list_var, int group_var, int y_var, int n,
                      double weighted_total, int* offset_var, std::vector<int>* kept, ClogitSampleResult* out) {
    const EstModel& mdl = *model;
    const int nreg = mdl.nvars - 1;
    const bool weighted = mdl.weight_given != 0;
    const bool fweights = weighted && mdl.wkind == WGT_FWEIGHT;
    const int wvar = sample.weight;
    // Per regressor (and offset): 0 while it has not varied inside a group,
    // else the list position where the group it first varied in starts.
    std::vector<int> flags(static_cast<size_t>(nreg), 0);
    int offset_flag = 0;
    ClogitGroupState st;
    st.first.assign(static_cast<size_t>(nreg), 0.0);
    ClogitSampleResult r;
    kept->clear();
    kept->reserve(static_cast<size_t>(n));
    bool weight_mismatch = false;
    est_clogit_group_change(group_var, -dat_get_long(list_var, 1));
    for (int p = 1; p <= n && !weight_mismatch; ++p) {
        if (int b = sys_poll_step()) return b;
        const int obs = dat_get_long(list_var, p);
        if (p == 1 || est_clogit_group_change(group_var, obs)) {
            st.start = p;
            for (int j = 0; j < nreg; ++j)
                if (!flags[static_cast<size_t>(j)]) st.first[static_cast<size_t>(j)] = regressor(mdl, j + 1, obs);
            if (*offset_var && !offset_flag) st.first_offset = dat_get_num(*offset_var, obs);
            if (weighted) st.weight = dat_get_num(wvar, obs);
            st.positives = 0;
        } else {
            if (weighted && dat_get_num(wvar, obs) != st.weight) {
                weight_mismatch = true;
                break;
            }
            for (int j = 0; j < nreg; ++j)
                if (!flags[static_cast<size_t>(j)] && regressor(mdl, j + 1, obs) != st.first[static_cast<size_t>(j)])
                    flags[static_cast<size_t>(j)] = st.start;
            if (*offset_var && !offset_flag && dat_get_num(*offset_var, obs) != st.first_offset)
                offset_flag = st.start;
        }
        if (dat_get_num(y_var, obs) != 0) ++st.positives;
        const bool ends = p == n || !est_svy_same_group(group_var, obs, dat_get_long(list_var, p + 1));
        if (!ends) continue;
        const int ng = p - st.start + 1, d = st.positives;
        if (d >= 2) r.multiple = true;
        const double w = weighted ? st.weight : 1.0;
        if (d > 0 && d < ng) {
            if (weighted) r.kept_total += ng * w;
            r.kept_groups += fweights ? w : 1;
            r.ll_0 -= w * (d == 1 || d == ng - 1 ? std::log(static_cast<double>(ng)) : est_clogit_ln_choose(ng, d));
            for (int m = st.start; m <= p; ++m) kept->push_back(dat_get_long(list_var, m));
            kept->back() = -kept->back();
            r.kept += ng;
        } else {
            for (int m = st.start; m <= p; ++m) dat_set_byte(sample.marker, dat_get_long(list_var, m), 0);
            st.dropped_groups += fweights ? w : 1;
            // A variation seen only inside this group no longer counts.
            for (int& f : flags)
                if (f == st.start) f = 0;
            if (offset_flag == st.start) offset_flag = 0;
        }
    }
    if (weight_mismatch) return err_report(ERR_GROUP_WEIGHTS);
    if (r.kept == 0) {
        OutStyleGuard style(STYLE_INPUT);
        out_text("outcome does not vary in any group\n");
        return -2000;
    }
    const double dropped_obs = fweights ? weighted_total - r.kept_total : n - r.kept;
    if (!fweights) r.kept_total = weighted ? r.kept_total : r.kept;
    *out = r;
    return print_notes(model, r, st, fweights, dropped_obs, flags, offset_var, offset_flag);
}
