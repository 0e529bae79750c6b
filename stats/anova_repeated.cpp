// Analysis of variance: repeated measures, with the pooled covariance of the subjects and the Huynh-Feldt, Greenhouse-Geisser and Box epsilons.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/missing.h"
#include "data/numeric.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/results.h"
#include "estimation/est_regress.h"
#include "matrix/mat_family.h"
#include "matrix/mat_store.h"
#include "stats/anova.h"

namespace {

constexpr int MAX_COMBOS = 15;

std::vector<int> term_vars(AnovaContext* ctx, int pos) {
    const AnovaTermRef t{ctx, pos};
    std::vector<int> v;
    for (int i = 0; i < t.nvars(); ++i) v.push_back(ctx->vars[t.slot(i)]);
    return v;
}

std::vector<int> sorted_unique(std::vector<int> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

bool has(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// The names of a term's variables joined by their operators ("*", "|" or a
// blank after the last).
std::string joined(AnovaContext* ctx, int pos, HeapObject* vn, int skip_var = -1) {
    const AnovaTermRef t{ctx, pos};
    std::string s;
    int prev_op = ANOVA_OP_LAST;
    for (int i = 0; i < t.nvars(); ++i) {
        if (ctx->vars[t.slot(i)] == skip_var) continue;
        if (!s.empty()) s += prev_op == ANOVA_OP_BAR ? "|" : prev_op == ANOVA_OP_STAR ? "*" : " ";
        s += vn ? est_anova_slot_name(vn, t.slot(i)) : std::string(var_name(ctx->vars[t.slot(i)]));
        prev_op = t.op(i);
    }
    return s;
}

// Helmert contrasts of one variable's values at the m positions.
std::vector<std::vector<double>> helmert(const std::vector<double>& values) {
    std::vector<double> levels = values;
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    const size_t m = values.size();
    std::vector<std::vector<double>> rows;
    for (size_t l = 1; l < levels.size(); ++l) {
        double n_l = 0, below = 0;
        for (double v : values) {
            if (v == levels[l]) ++n_l;
            if (v < levels[l]) ++below;
        }
        std::vector<double> row(m, 0.0);
        for (size_t j = 0; j < m; ++j) {
            if (values[j] < levels[l]) row[j] = n_l;
            else if (values[j] == levels[l]) row[j] = -below;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

struct Obs {
    int i;          // observation number
    double w;       // weight after rescaling
    long group;
    long subject;
};

// The repeated-measures design of one fit: the repeated variables, the
// between-subjects error term and its lowest variable, and the sample's
// observations ordered by group, subject and the repeated variables.
struct RepDesign {
    std::vector<int> rep;
    int bse = -1;             // the error term's position
    int df_bse = 0;
    int n_bse = 0;            // its levels
    // The levels and degrees of freedom the Huynh-Feldt epsilon counts:
    // with frequency weights a level stands for as many subjects as its
    // largest weight, as in the data expanded with a subject for each copy.
    double hf_n = 0, hf_df = 0;
    int unit = 0;             // the lowest between-subjects variable
    std::vector<int> gvars;   // the variables whose values form the groups
    std::vector<Obs> list;
    int m = 0;                // the measurements of the largest subject
};

// The within-group covariance of the m measurements, pooled over groups.
struct RepCovariance {
    std::vector<double> s;   // m x m
    bool available = false;  // whether the pooled degrees of freedom are positive
    // The list position of the first subject measured m times; the list's
    // size when none is.
    size_t first_full = 0;
};

// The box, Greenhouse-Geisser and Huynh-Feldt epsilons of each combination
// of repeated variables (bit b of the combination number for variable b),
// -1 for a combination that no term involves.
struct RepEpsilons {
    std::vector<double> gg = std::vector<double>(MAX_COMBOS, -1.0);
    std::vector<double> hf = std::vector<double>(MAX_COMBOS, -1.0);
    std::vector<double> box = std::vector<double>(MAX_COMBOS, -1.0);
};

// The between-subjects error term: the one given by bse(), else the term
// of exactly the categorical variables that are not repeated; -1 when none.
int find_bse(AnovaContext* ctx, const AnovaOptions& opt, const std::vector<int>& rep) {
    if (opt.bse_term >= 0) return est_anova_term_at(ctx, opt.bse_term);
    std::vector<int> want;
    for (int s = 0; s < ctx->nvars; ++s)
        if (ctx->kinds[s] == ANOVA_CATEGORICAL && !has(rep, ctx->vars[s])) want.push_back(ctx->vars[s]);
    want = sorted_unique(want);
    int bse = -1;
    if (static_cast<int>(want.size()) <= ANOVA_TERM_MAX_VARS)
        for (int p = est_anova_term_next(ctx, -1); p >= 0 && bse < 0; p = est_anova_term_next(ctx, p))
            if (sorted_unique(term_vars(ctx, p)) == want) bse = p;
    return bse;
}

// Sorts the observations by group, then unit, and numbers the groups from 1.
void number_groups(RepDesign& d) {
    const int unit = d.unit;
    std::stable_sort(d.list.begin(), d.list.end(), [&](const Obs& a, const Obs& b) {
        for (int v : d.gvars)
            if (dat_get_num(v, a.i) != dat_get_num(v, b.i)) return dat_get_num(v, a.i) < dat_get_num(v, b.i);
        return dat_get_num(unit, a.i) < dat_get_num(unit, b.i);
    });
    long group = 0;
    for (size_t k = 0; k < d.list.size(); ++k) {
        bool change = k == 0;
        for (int v : d.gvars) change = change || dat_get_num(v, d.list[k].i) != dat_get_num(v, d.list[k - 1].i);
        if (change) ++group;
        d.list[k].group = group;
    }
}

// Sorts each group's observations by unit and the repeated variables,
// numbers the subjects (a group and a unit) from 1 and finds the largest
// subject. 0, or the error of a subject measured twice at the same values.
int number_subjects(RepDesign& d) {
    const int unit = d.unit;
    std::stable_sort(d.list.begin(), d.list.end(), [&](const Obs& a, const Obs& b) {
        if (a.group != b.group) return a.group < b.group;
        if (dat_get_num(unit, a.i) != dat_get_num(unit, b.i)) return dat_get_num(unit, a.i) < dat_get_num(unit, b.i);
        for (int v : d.rep)
            if (dat_get_num(v, a.i) != dat_get_num(v, b.i)) return dat_get_num(v, a.i) < dat_get_num(v, b.i);
        return false;
    });
    long subject = 0;
    int run = 0;
    for (size_t k = 0; k < d.list.size(); ++k) {
        Obs& o = d.list[k];
        const bool change =
            k == 0 || o.group != d.list[k - 1].group || dat_get_num(unit, o.i) != dat_get_num(unit, d.list[k - 1].i);
        if (change) {
            ++subject;
            run = 0;
        }
        ++run;
        o.subject = subject;
        if (run >= 3) {
            bool same = true;
            for (int v : d.rep) same = same && dat_get_num(v, o.i) == dat_get_num(v, d.list[k - 1].i);
            if (same) return err_report(ERR_NO_BSEUNIT);
        }
        d.m = std::max(d.m, run);
    }
    return 0;
}

// The subjects the observations stand for beyond one per level of the
// variables vars: for each level, its largest frequency weight less one.
double extra_copies(const std::vector<int>& vars, const std::vector<Obs>& list) {
    std::vector<const Obs*> order;
    order.reserve(list.size());
    for (const Obs& o : list) order.push_back(&o);
    auto less = [&](const Obs* a, const Obs* b) {
        for (int v : vars)
            if (dat_get_num(v, a->i) != dat_get_num(v, b->i)) return dat_get_num(v, a->i) < dat_get_num(v, b->i);
        return false;
    };
    std::sort(order.begin(), order.end(), less);
    double extra = 0, top = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && less(order[k - 1], order[k])) {
            extra += top - 1;
            top = 0;
        }
        top = std::max(top, order[k]->w);
    }
    if (!order.empty()) extra += top - 1;
    return extra;
}

// The design: the error term, its unit and the ordered observations. 0 or
// the error.
int rep_design(AnovaContext* ctx, const AnovaOptions& opt, const AnovaSample& sample, RepDesign* d) {
    d->rep.assign(opt.repeated, opt.repeated + opt.nrepeated);
    d->bse = find_bse(ctx, opt, d->rep);
    if (d->bse < 0) return err_report(ERR_NO_BSE);
    if (int rc = est_anova_term_df(ctx, d->bse, &d->df_bse)) return rc;
    d->n_bse = AnovaTermRef{ctx, d->bse}.ncells();
    const std::vector<int> bvars = term_vars(ctx, d->bse);
    d->unit = opt.bseunit > 0 ? opt.bseunit : bvars[0];
    if (opt.grouping > 0) {
        d->gvars = {opt.grouping};
    } else {
        for (int v : bvars)
            if (v != d->unit) d->gvars.push_back(v);
    }
    d->list.reserve(sample.obs.size());
    for (size_t k = 0; k < sample.obs.size(); ++k) d->list.push_back({sample.obs[k], sample.weight[k], 0, 0});
    // Each further copy of a level is one more level of the term and one
    // more degree of freedom of its hypothesis.
    const double extra = opt.fweights ? extra_copies(bvars, d->list) : 0;
    d->hf_n = d->n_bse + extra;
    d->hf_df = d->df_bse + extra;
    number_groups(*d);
    if (int rc = number_subjects(*d)) return rc;
    if (d->m >= mat_matsize()) return 9131;
    return 0;
}

// The within-group covariance of the subjects measured m times, pooled
// over the groups: a subject of frequency weight w counts as w subjects,
// S = sum of w d d' less s s' / W per group, d its m measurements less
// those of the group's first such subject, s the sum of w d and W of w,
// over the pooled degrees of freedom (W - 1 summed over the groups). The
// deviations keep the variation that raw sums of a dependent variable of
// large mean lose to cancellation, and any shift gives the same S. 0, or
// 407 when a subject's weights differ.
int pooled_covariance(int depvar, const RepDesign& d, RepCovariance* cov) {
    const int m = d.m;
    const std::vector<Obs>& list = d.list;
    std::vector<double>& s = cov->s;
    s.assign(static_cast<size_t>(m) * m, 0.0);
    std::vector<double> sum(static_cast<size_t>(m), 0.0), u(static_cast<size_t>(m)), shift(static_cast<size_t>(m));
    double wsum = 0, pooled_df = 0;
    cov->first_full = list.size();
    for (size_t k = 0; k < list.size();) {
        size_t e = k;
        while (e < list.size() && list[e].subject == list[k].subject) ++e;
        if (static_cast<int>(e - k) == m) {
            if (cov->first_full == list.size()) cov->first_full = k;
            const double w = list[k].w;
            for (size_t j = k; j < e; ++j)
                if (list[j].w != w) {
                    out_styled(STYLE_ERROR, "weights not constant for same observation across repeated variables\n");
                    return 407;
                }
            if (wsum == 0)
                for (int j = 0; j < m; ++j) shift[j] = dat_get_num(depvar, list[k + j].i);
            for (int j = 0; j < m; ++j) u[j] = dat_get_num(depvar, list[k + j].i) - shift[j];
            for (int a = 0; a < m; ++a) {
                sum[a] += w * u[a];
                for (int b = 0; b < m; ++b) s[static_cast<size_t>(a) * m + b] += w * u[a] * u[b];
            }
            wsum += w;
        }
        const bool group_end = e == list.size() || list[e].group != list[k].group;
        if (group_end) {
            if (wsum > 0) {
                for (int a = 0; a < m; ++a)
                    for (int b = 0; b < m; ++b) s[static_cast<size_t>(a) * m + b] -= sum[a] * sum[b] / wsum;
                pooled_df += wsum - 1;
            }
            std::fill(sum.begin(), sum.end(), 0.0);
            wsum = 0;
        }
        k = e;
    }
    cov->available = pooled_df > 0;
    if (cov->available)
        for (double& x : s) x /= pooled_df;
    return 0;
}

// Saves the pooled covariance as e(Srep), missing when not available.
int store_srep(const RepCovariance& cov, int m) {
    char internal[MAT_INTERNAL_BUF];
    mat_internal_name(internal, "Srep", 'e');
    MatHandle h;
    MatTypeGuard type;
    const int rc = mat_create_named(&h, internal, MAT_FULL, m, m);
    if (!rc)
        for (int a = 0; a < m; ++a)
            for (int b = 0; b < m; ++b)
                mat_set_elem(&h, a, b, cov.available ? cov.s[static_cast<size_t>(a) * m + b] : MISSING);
    return rc;
}

// The term made of exactly the variables in "in", provided that some term
// other than an error-only one holds all of "in" and none of "out"; -1
// otherwise.
int combo_term(AnovaContext* ctx, const std::vector<int>& in, const std::vector<int>& out) {
    const std::vector<int> in_sorted = sorted_unique(in);
    bool involved = false;
    int own = -1;
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p)) {
        const std::vector<int> tv = sorted_unique(term_vars(ctx, p));
        bool all = true, none = true;
        for (int v : in) all = all && has(tv, v);
        for (int v : out) none = none && !has(tv, v);
        if (all && none && AnovaTermRef{ctx, p}.error_link() != ANOVA_LINK_ERROR_ONLY) involved = true;
        if (tv == in_sorted && own < 0) own = p;
    }
    return involved ? own : -1;
}

// The orthonormal contrasts of a combination over the m positions of the
// first subject measured m times: the products of each variable's Helmert
// contrasts, each row scaled to length 1.
std::vector<std::vector<double>> combo_contrasts(const RepDesign& d, const std::vector<int>& in, size_t first) {
    const int m = d.m;
    std::vector<std::vector<double>> rows;
    for (size_t b = 0; b < in.size(); ++b) {
        std::vector<double> values;
        for (int j = 0; j < m; ++j) values.push_back(dat_get_num(in[b], d.list[first + j].i));
        const auto con = helmert(values);
        if (b == 0) {
            rows = con;
            continue;
        }
        std::vector<std::vector<double>> prod;
        for (const auto& r1 : rows)
            for (const auto& r2 : con) {
                std::vector<double> r(static_cast<size_t>(m));
                for (int j = 0; j < m; ++j) r[j] = r1[j] * r2[j];
                prod.push_back(std::move(r));
            }
        rows = std::move(prod);
    }
    for (auto& r : rows) {
        double len = 0;
        for (double x : r) len += x * x;
        len = std::sqrt(len);
        if (len > 0)
            for (double& x : r) x /= len;
    }
    return rows;
}

// The Greenhouse-Geisser and Huynh-Feldt epsilons from the contrasts'
// covariance C S C', given the box epsilon bx; missing when out of range.
void combo_epsilons(const RepDesign& d, const RepCovariance& cov, const std::vector<std::vector<double>>& rows,
                    double bx, double* gg, double* hf) {
    const int m = d.m;
    const int p = static_cast<int>(rows.size());
    if (p == 0) return;
    std::vector<double> a(static_cast<size_t>(p) * p, 0.0);
    for (int i = 0; i < p; ++i)
        for (int j = 0; j < p; ++j) {
            double t = 0;
            for (int x = 0; x < m; ++x)
                for (int y = 0; y < m; ++y) t += rows[i][x] * cov.s[static_cast<size_t>(x) * m + y] * rows[j][y];
            a[static_cast<size_t>(i) * p + j] = t;
        }
    double tr = 0, sq = 0;
    for (int i = 0; i < p; ++i) tr += a[static_cast<size_t>(i) * p + i];
    for (double x : a) sq += x * x;
    double g = sq > 0 ? tr * tr / (p * sq) : MISSING;
    if (!is_missing(g) && (g > 1 || (!is_missing(bx) && g < bx))) g = MISSING;
    double h = MISSING;
    if (!is_missing(g)) {
        const double den = p * (d.hf_df - p * g);
        h = den != 0 ? (d.hf_n * p * g - 2) / den : MISSING;
        if (!is_missing(h) && h <= 0) h = MISSING;
    }
    *gg = g;
    *hf = h;
}

// Posts e(repvar#), e(box#), e(gg#) and e(hf#) of the posted'th combination.
int post_combo(int posted, const std::vector<int>& in, double bx, double g, double h) {
    std::string names;
    for (int v : in) names += (names.empty() ? "" : " ") + std::string(var_name(v));
    const std::string n = std::to_string(posted);
    if (int rc = res_post_e_macro(("repvar" + n).c_str(), names.c_str())) return rc;
    if (int rc = res_post_e_scalar(("box" + n).c_str(), bx)) return rc;
    if (int rc = res_post_e_scalar(("gg" + n).c_str(), g)) return rc;
    return res_post_e_scalar(("hf" + n).c_str(), h);
}

// The epsilons of every combination of repeated variables that a term
// involves, each posted as it is found.
int all_epsilons(AnovaContext* ctx, const RepDesign& d, const RepCovariance& cov, RepEpsilons* eps) {
    const int q = static_cast<int>(d.rep.size());
    const int ncombo = (1 << q) - 1;
    int posted = 0;
    for (int c = 1; c <= ncombo; ++c) {
        std::vector<int> in, out;
        for (int b = 0; b < q; ++b) (c & (1 << b) ? in : out).push_back(d.rep[b]);
        const int own = combo_term(ctx, in, out);
        if (own < 0) continue;
        int df_c = 0;
        if (int rc = est_anova_term_df(ctx, own, &df_c)) return rc;
        const double bx = df_c >= 1 ? 1.0 / df_c : MISSING;
        double g = MISSING, h = MISSING;
        if (cov.available && cov.first_full < d.list.size())
            combo_epsilons(d, cov, combo_contrasts(d, in, cov.first_full), bx, &g, &h);
        eps->gg[c - 1] = g;
        eps->hf[c - 1] = h;
        eps->box[c - 1] = bx;
        ++posted;
        if (int rc = post_combo(posted, in, bx, g, h)) return rc;
    }
    return 0;
}

// Keeps what the replay reads (the repeated variables, the epsilons, the
// unit's name, the error term and the grouping variable's name) and posts
// e(repvars), e(N_bse) and e(df_bse).
int save_repeated(const RepDesign& d, const RepEpsilons& eps, const AnovaOptions& opt) {
    const int q = static_cast<int>(d.rep.size());
    const int ncombo = (1 << q) - 1;
    std::vector<int16_t> repv(d.rep.begin(), d.rep.end());
    const int32_t beto = d.bse;
    const std::string subv = var_name(d.unit);
    if (!mem_obj_create("repeated", OBJ_EST, 2 * q, repv.data(), 2 * q) ||
        !mem_obj_create("gg", OBJ_EST, ncombo, eps.gg.data(), 8 * MAX_COMBOS) ||
        !mem_obj_create("hf", OBJ_EST, ncombo, eps.hf.data(), 8 * MAX_COMBOS) ||
        !mem_obj_create("box", OBJ_EST, ncombo, eps.box.data(), 8 * MAX_COMBOS) ||
        !mem_obj_create("subv", OBJ_EST, 0, subv.c_str(), static_cast<int>(subv.size()) + 1) ||
        !mem_obj_create("beto", OBJ_EST, 0, &beto, 4))
        return ERR_HEAP_FULL;
    if (opt.grouping > 0) {
        const std::string g = var_name(opt.grouping);
        if (!mem_obj_create("gpvnm", OBJ_EST, 0, g.c_str(), static_cast<int>(g.size()) + 1)) return ERR_HEAP_FULL;
    }
    std::string repvars;
    for (int v : d.rep) repvars += (repvars.empty() ? "" : " ") + std::string(var_name(v));
    if (int rc = res_post_e_macro("repvars", repvars.c_str())) return rc;
    if (int rc = res_post_e_scalar("N_bse", d.n_bse)) return rc;
    return res_post_e_scalar("df_bse", d.df_bse);
}

}  // namespace

int est_anova_repeated(AnovaContext* ctx, const AnovaOptions& opt, const AnovaSample& sample) {
    RepDesign d;
    if (int rc = rep_design(ctx, opt, sample, &d)) return rc;
    RepCovariance cov;
    if (int rc = pooled_covariance(ctx->depvar, d, &cov)) return rc;
    if (int rc = store_srep(cov, d.m)) return rc;
    RepEpsilons eps;
    if (int rc = all_epsilons(ctx, d, cov, &eps)) return rc;
    return save_repeated(d, eps, opt);
}

namespace {

// What the replay reads back of the fit: the repeated variables, the
// epsilons of each combination, the name of the error term's lowest
// variable and the error term's position.
struct RepState {
    std::vector<int> rep;
    std::vector<double> gg, hf, box;
    int ncombo = 0;
    char subv[16] = {};
    int32_t beto = 0;
};

// The epsilons that one combination's table uses.
struct RepEps {
    double hf;
    double gg;
    double box;
};

// Every term's label, sum of squares, degrees of freedom and F, in the
// order of the terms.
struct TermSums {
    std::vector<std::vector<std::string>> labels;
    std::vector<double> ss, f;
    std::vector<int> df;
};

bool read_doubles(const char* name, std::vector<double>* out, int* count) {
    HeapObject* o = mem_obj_find(name, OBJ_EST, count);
    if (!o || mem_obj_payload_len(o) < 8 * MAX_COMBOS) return false;
    out->assign(MAX_COMBOS, 0.0);
    mem_obj_read(o, 0, out->data(), 8 * MAX_COMBOS);
    return true;
}

// Reads what the fit kept; 0, or 9120 to 9123 for a missing or damaged part.
int read_rep_state(RepState* st) {
    int word = 0;
    HeapObject* ro = mem_obj_find("repeated", OBJ_EST, &word);
    if (!ro) return 9120;
    const int q = word / 2;
    for (int i = 0; i < q; ++i) {
        int16_t v;
        mem_obj_read(ro, 2 * i, &v, 2);
        st->rep.push_back(v);
    }
    if (!read_doubles("gg", &st->gg, &st->ncombo) || !read_doubles("hf", &st->hf, &word) ||
        !read_doubles("box", &st->box, &word))
        return 9121;
    if (st->ncombo > MAX_COMBOS) return 9122;
    HeapObject* so = mem_obj_find("subv", OBJ_EST, nullptr);
    HeapObject* bo = mem_obj_find("beto", OBJ_EST, nullptr);
    if (!so || !bo) return 9123;
    mem_obj_read(so, 0, st->subv, std::min(15, mem_obj_payload_len(so)));
    mem_obj_read(bo, 0, &st->beto, 4);
    return 0;
}

// The error term, its levels and lowest variable, and what the covariance
// was pooled over.
void bse_header(AnovaContext* ctx, const RepState& st, HeapObject* vn) {
    OutStyleGuard style(STYLE_TEXT);
    out_newline();
    out_newline();
    out_text("Between-subjects error term:  ");
    out_text(joined(ctx, st.beto, vn).c_str());
    out_newline();
    const std::string nb = std::to_string(static_cast<long>(res_get_e_scalar("N_bse")));
    out_spaces(21);
    out_text("Levels:  ");
    out_text(nb.c_str());
    out_spaces(10 - static_cast<int>(nb.size()));
    out_printf("(%ld df)\n", static_cast<long>(res_get_e_scalar("df_bse")));
    out_spaces(5);
    out_text("Lowest b.s.e. variable:  ");
    out_text(st.subv);
    out_newline();
    std::string pooled;
    if (HeapObject* go = mem_obj_find("gpvnm", OBJ_EST, nullptr)) {
        char g[16] = {};
        mem_obj_read(go, 0, g, std::min(15, mem_obj_payload_len(go)));
        pooled = g;
    } else {
        pooled = joined(ctx, st.beto, vn, var_find_exact(st.subv));
    }
    if (!pooled.empty()) {
        out_spaces(5);
        out_text("Covariance pooled over:  ");
        out_text(pooled.c_str());
        out_spaces(pooled.size() >= 9 ? 2 : 10 - static_cast<int>(pooled.size()));
        out_text(st.rep.size() > 1 ? "(for repeated variables)\n" : "(for repeated variable)\n");
    }
}

void eps_line(const char* title, double v) {
    OutStyleGuard style(STYLE_TEXT);
    out_spaces(42);
    out_text(title);
    if (is_missing(v)) out_text("   .");
    else out_styled(STYLE_RESULT, out_format_num("%7.4f", v));
    out_newline();
}

// The combination's variables, its epsilons (a Huynh-Feldt epsilon above 1
// is reset to 1 for the table) and the table's heading.
void combo_heading(const RepState& st, int c, RepEps* e, int w) {
    OutStyleGuard style(STYLE_TEXT);
    int nin = 0;
    std::string names;
    for (size_t b = 0; b < st.rep.size(); ++b)
        if (c & (1 << b)) {
            ++nin;
            names += (names.empty() ? "" : "*") + std::string(var_name(st.rep[b]));
        }
    out_newline();
    out_text(nin == 1 ? "Repeated variable: " : "Repeated variables: ");
    out_text(names.c_str());
    out_newline();
    eps_line("Huynh-Feldt epsilon        = ", e->hf);
    if (!is_missing(e->hf) && e->hf > 1) {
        out_spaces(42);
        out_text("*Huynh-Feldt epsilon reset to 1.0000\n");
        e->hf = 1;
    }
    eps_line("Greenhouse-Geisser epsilon = ", e->gg);
    eps_line("Box's conservative epsilon = ", e->box);
    out_newline();
    out_spaces(44);
    out_repeat_char('-', 12);
    out_text(" Prob > F ");
    out_repeat_char('-', 12);
    out_newline();
    out_text("                  Source |     df      F    Regular    H-F      G-G      Box\n");
    est_anova_rule(w);
}

// Every term's sums, partial or sequential as the fit's table has them, so
// that error terms are known before the rows that use them.
int term_sums(AnovaContext* ctx, const RegressResults& r, double ms_res, TermSums* t) {
    AnovaSeqState seq;
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p)) {
        double ss, f;
        int df;
        if (int rc = est_anova_term_ss(ctx, r, p, ms_res, &seq, &ss, &f, &df)) return rc;
        t->ss.push_back(ss);
        t->df.push_back(df);
        t->f.push_back(f);
        t->labels.push_back(est_anova_term_label(ctx, p, 24));
    }
    return 0;
}

int rep_row(const std::vector<std::string>& label, int df, double f, int df_e, const RepEps& e) {
    est_anova_label_cell(label);
    out_styled_printf(STYLE_RESULT, "%6ld", static_cast<long>(df));
    if (df != 0 && !is_missing(f) && f < 99999999) {
        OutStyleGuard style(STYLE_RESULT);
        out_text(" ");
        out_text(out_format_num("%8.2f", f));
        const double eps[4] = {1, e.hf, e.gg, e.box};
        for (int i = 0; i < 4; ++i) {
            const double p = is_missing(eps[i]) ? MISSING : num_fprob(f, eps[i] * df, eps[i] * df_e);
            out_spaces(2);
            if (is_missing(p)) out_text(i == 3 ? "     ." : "     .   ");
            else out_text(out_format_num("%7.4f", p));
        }
    }
    out_newline();
    return sys_poll_step();
}

// Whether term p holds exactly the repeated variables of combination c.
bool term_involves(AnovaContext* ctx, int p, const RepState& st, int c) {
    const std::vector<int> tv = sorted_unique(term_vars(ctx, p));
    bool involves = true;
    for (size_t b = 0; b < st.rep.size(); ++b) {
        const bool inside = has(tv, st.rep[b]);
        involves = involves && ((c & (1 << b)) ? inside : !inside);
    }
    return involves;
}

// The rows of one combination's table: each term that involves it, with F
// against its own error term or the residual, and the error term that
// closes a block of such rows.
int combo_table(AnovaContext* ctx, const RepState& st, int c, const TermSums& t, const RegressResults& r,
                const RepEps& e, int w) {
    bool open = false, next_is_error = false;
    int last_link = 0;
    // Closes an open block with term ord as its error row.
    auto close_block = [&](int ord) {
        if (!open) return 0;
        if (int rc = rep_row(t.labels[ord], t.df[ord], MISSING, 0, e)) return rc;
        est_anova_rule(w);
        open = false;
        return 0;
    };
    int ord = 0;
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p), ++ord) {
        const int link = AnovaTermRef{ctx, p}.error_link();
        last_link = link;
        if (link == ANOVA_LINK_ERROR_ONLY) {
            if (int rc = close_block(ord)) return rc;
            next_is_error = false;
            continue;
        }
        if (next_is_error)
            if (int rc = close_block(ord)) return rc;
        if (term_involves(ctx, p, st, c)) {
            double f = t.f[ord];
            int df_e = r.df_r;
            if (link >= 0) {
                df_e = t.df[link];
                const double ss_e = t.ss[link];
                f = t.df[ord] == 0 || df_e == 0 || ss_e == 0 || is_missing(ss_e)
                        ? MISSING
                        : (t.ss[ord] / t.df[ord]) / (ss_e / df_e);
            }
            if (int rc = rep_row(t.labels[ord], t.df[ord], f, df_e, e)) return rc;
            open = true;
        }
        next_is_error = link >= 0 && link == ord + 1;
    }
    if (open && last_link == ANOVA_LINK_RESIDUAL) {
        if (int rc = rep_row({"Residual"}, r.df_r, MISSING, 0, e)) return rc;
        est_anova_rule(w);
    }
    return 0;
}

}  // namespace

int est_anova_repeated_output(AnovaContext* ctx, int w) {
    RepState st;
    if (int rc = read_rep_state(&st)) return rc;
    HeapObject* vn = est_anova_names();
    RegressResults r;
    if (!est_regress_read(&r)) return err_report(ERR_NO_ESTIMATES);
    const double ms_res = r.df_r != 0 ? r.rss / r.df_r : 0;

    OutStyleGuard style(STYLE_TEXT);
    bse_header(ctx, st, vn);
    for (int c = 1; c <= st.ncombo; ++c) {
        RepEps e{st.hf[c - 1], st.gg[c - 1], st.box[c - 1]};
        auto positive = [](double x) { return is_missing(x) || x > 0; };
        if (!positive(e.gg) || !positive(e.hf) || !positive(e.box)) continue;
        combo_heading(st, c, &e, w);
        TermSums t;
        if (int rc = term_sums(ctx, r, ms_res, &t)) return rc;
        if (int rc = combo_table(ctx, st, c, t, r, e, w)) return rc;
    }
    return 0;
}
