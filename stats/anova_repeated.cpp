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

}  // namespace

int est_anova_repeated(AnovaContext* ctx, const AnovaOptions& opt, const AnovaSample& sample) {
    const int q = opt.nrepeated;
    std::vector<int> rep(opt.repeated, opt.repeated + q);

    // The between-subjects error term.
    int bse = -1;
    if (opt.bse_term >= 0) {
        bse = est_anova_term_at(ctx, opt.bse_term);
    } else {
        std::vector<int> want;
        for (int s = 0; s < ctx->nvars; ++s)
            if (ctx->kinds[s] == ANOVA_CATEGORICAL && !has(rep, ctx->vars[s])) want.push_back(ctx->vars[s]);
        want = sorted_unique(want);
        if (static_cast<int>(want.size()) <= ANOVA_TERM_MAX_VARS)
            for (int p = est_anova_term_next(ctx, -1); p >= 0 && bse < 0; p = est_anova_term_next(ctx, p))
                if (sorted_unique(term_vars(ctx, p)) == want) bse = p;
    }
    if (bse < 0) return err_report(ERR_NO_BSE);
    int df_bse = 0;
    if (int rc = est_anova_term_df(ctx, bse, &df_bse)) return rc;
    const int n_bse = AnovaTermRef{ctx, bse}.ncells();
    const std::vector<int> bvars = term_vars(ctx, bse);
    const int unit = opt.bseunit > 0 ? opt.bseunit : bvars[0];
    std::vector<int> others;
    for (int v : bvars)
        if (v != unit) others.push_back(v);

    std::vector<Obs> list;
    for (size_t k = 0; k < sample.obs.size(); ++k) list.push_back({sample.obs[k], sample.weight[k], 0, 0});
    auto val = [](int v, int i) { return dat_get_num(v, i); };
    // Groups of units.
    const std::vector<int> gvars = opt.grouping > 0 ? std::vector<int>{opt.grouping} : others;
    std::stable_sort(list.begin(), list.end(), [&](const Obs& a, const Obs& b) {
        for (int v : gvars)
            if (val(v, a.i) != val(v, b.i)) return val(v, a.i) < val(v, b.i);
        return val(unit, a.i) < val(unit, b.i);
    });
    long group = 0;
    for (size_t k = 0; k < list.size(); ++k) {
        bool change = k == 0;
        for (int v : gvars) change = change || val(v, list[k].i) != val(v, list[k - 1].i);
        if (change) ++group;
        list[k].group = group;
    }
    // Subjects: a group and a unit.
    std::stable_sort(list.begin(), list.end(), [&](const Obs& a, const Obs& b) {
        if (a.group != b.group) return a.group < b.group;
        if (val(unit, a.i) != val(unit, b.i)) return val(unit, a.i) < val(unit, b.i);
        for (int v : rep)
            if (val(v, a.i) != val(v, b.i)) return val(v, a.i) < val(v, b.i);
        return false;
    });
    long subject = 0;
    int m = 0, run = 0;
    for (size_t k = 0; k < list.size(); ++k) {
        const bool change = k == 0 || list[k].group != list[k - 1].group || val(unit, list[k].i) != val(unit, list[k - 1].i);
        if (change) {
            ++subject;
            run = 0;
        }
        ++run;
        list[k].subject = subject;
        if (run >= 3) {
            bool same = true;
            for (int v : rep) same = same && val(v, list[k].i) == val(v, list[k - 1].i);
            if (same) return err_report(ERR_NO_BSEUNIT);
        }
        m = std::max(m, run);
    }
    const int ms = mat_matsize();
    if (m >= ms) return 9131;

    // Pooled covariance of the repeated measurements within groups.
    std::vector<double> s(static_cast<size_t>(m) * m, 0.0), sum(static_cast<size_t>(m), 0.0), u(static_cast<size_t>(m));
    double wsum = 0, pooled_df = 0;
    size_t first_full = list.size();
    for (size_t k = 0; k < list.size();) {
        size_t e = k;
        while (e < list.size() && list[e].subject == list[k].subject) ++e;
        if (static_cast<int>(e - k) == m) {
            if (first_full == list.size()) first_full = k;
            const double w = list[k].w;
            for (size_t j = k; j < e; ++j)
                if (list[j].w != w) {
                    out_styled(STYLE_ERROR, "weights not constant for same observation across repeated variables\n");
                    return 407;
                }
            for (int j = 0; j < m; ++j) u[j] = w * val(ctx->depvar, list[k + j].i);
            for (int a = 0; a < m; ++a) {
                sum[a] += u[a];
                for (int b = 0; b < m; ++b) s[static_cast<size_t>(a) * m + b] += u[a] * u[b];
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
    const bool available = pooled_df > 0;
    if (available)
        for (double& x : s) x /= pooled_df;
    {
        char internal[MAT_INTERNAL_BUF];
        mat_internal_name(internal, "Srep", 'e');
        MatHandle h;
        MatTypeGuard type;
        const int rc = mat_create_named(&h, internal, MAT_FULL, m, m);
        if (!rc)
            for (int a = 0; a < m; ++a)
                for (int b = 0; b < m; ++b) mat_set_elem(&h, a, b, available ? s[static_cast<size_t>(a) * m + b] : MISSING);
        if (rc) return rc;
    }

    // The combinations of repeated variables.
    const int ncombo = (1 << q) - 1;
    std::vector<double> gg(MAX_COMBOS, -1.0), hf(MAX_COMBOS, -1.0), box(MAX_COMBOS, -1.0);
    int posted = 0;
    std::string repvars;
    for (int v : rep) repvars += (repvars.empty() ? "" : " ") + std::string(var_name(v));
    for (int c = 1; c <= ncombo; ++c) {
        std::vector<int> in, out;
        for (int b = 0; b < q; ++b) (c & (1 << b) ? in : out).push_back(rep[b]);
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
        if (!involved || own < 0) continue;
        int df_c = 0;
        if (int rc = est_anova_term_df(ctx, own, &df_c)) return rc;
        double bx = df_c >= 1 ? 1.0 / df_c : MISSING, g = MISSING, h = MISSING;
        if (available && first_full < list.size()) {
            // Contrasts over the positions of the first complete subject.
            std::vector<std::vector<double>> rows;
            for (size_t b = 0; b < in.size(); ++b) {
                std::vector<double> values;
                for (int j = 0; j < m; ++j) values.push_back(val(in[b], list[first_full + j].i));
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
            const int p = static_cast<int>(rows.size());
            if (p > 0) {
                std::vector<double> a(static_cast<size_t>(p) * p, 0.0);
                for (int i = 0; i < p; ++i)
                    for (int j = 0; j < p; ++j) {
                        double t = 0;
                        for (int x = 0; x < m; ++x)
                            for (int y = 0; y < m; ++y) t += rows[i][x] * s[static_cast<size_t>(x) * m + y] * rows[j][y];
                        a[static_cast<size_t>(i) * p + j] = t;
                    }
                double tr = 0, sq = 0;
                for (int i = 0; i < p; ++i) tr += a[static_cast<size_t>(i) * p + i];
                for (double x : a) sq += x * x;
                g = sq > 0 ? tr * tr / (p * sq) : MISSING;
                if (!is_missing(g) && (g > 1 || (!is_missing(bx) && g < bx))) g = MISSING;
                if (!is_missing(g)) {
                    const double den = p * (df_bse - p * g);
                    h = den != 0 ? (n_bse * p * g - 2) / den : MISSING;
                    if (!is_missing(h) && h <= 0) h = MISSING;
                }
            }
        }
        gg[c - 1] = g;
        hf[c - 1] = h;
        box[c - 1] = bx;
        ++posted;
        std::string names;
        for (int v : in) names += (names.empty() ? "" : " ") + std::string(var_name(v));
        const std::string n = std::to_string(posted);
        if (int rc = res_post_e_macro(("repvar" + n).c_str(), names.c_str())) return rc;
        if (int rc = res_post_e_scalar(("box" + n).c_str(), bx)) return rc;
        if (int rc = res_post_e_scalar(("gg" + n).c_str(), g)) return rc;
        if (int rc = res_post_e_scalar(("hf" + n).c_str(), h)) return rc;
    }

    std::vector<int16_t> repv(rep.begin(), rep.end());
    const int32_t beto = bse;
    const std::string subv = var_name(unit);
    if (!mem_obj_create("repeated", OBJ_EST, 2 * q, repv.data(), 2 * q) ||
        !mem_obj_create("gg", OBJ_EST, ncombo, gg.data(), 8 * MAX_COMBOS) ||
        !mem_obj_create("hf", OBJ_EST, ncombo, hf.data(), 8 * MAX_COMBOS) ||
        !mem_obj_create("box", OBJ_EST, ncombo, box.data(), 8 * MAX_COMBOS) ||
        !mem_obj_create("subv", OBJ_EST, 0, subv.c_str(), static_cast<int>(subv.size()) + 1) ||
        !mem_obj_create("beto", OBJ_EST, 0, &beto, 4))
        return ERR_HEAP_FULL;
    if (opt.grouping > 0) {
        const std::string g = var_name(opt.grouping);
        if (!mem_obj_create("gpvnm", OBJ_EST, 0, g.c_str(), static_cast<int>(g.size()) + 1)) return ERR_HEAP_FULL;
    }
    if (int rc = res_post_e_macro("repvars", repvars.c_str())) return rc;
    if (int rc = res_post_e_scalar("N_bse", n_bse)) return rc;
    return res_post_e_scalar("df_bse", df_bse);
}

namespace {

struct RepState {
    std::vector<int> rep;
    std::vector<double> gg, hf, box;
    int ncombo = 0;
};

bool read_doubles(const char* name, std::vector<double>* out, int* count) {
    HeapObject* o = mem_obj_find(name, OBJ_EST, count);
    if (!o || mem_obj_payload_len(o) < 8 * MAX_COMBOS) return false;
    out->assign(MAX_COMBOS, 0.0);
    mem_obj_read(o, 0, out->data(), 8 * MAX_COMBOS);
    return true;
}

void eps_line(const char* title, double v) {
    OutStyleGuard style(STYLE_TEXT);
    out_spaces(42);
    out_text(title);
    if (is_missing(v)) out_text("   .");
    else out_styled(STYLE_RESULT, out_format_num("%7.4f", v));
    out_newline();
}

int rep_row(const std::vector<std::string>& label, int df, double f, int df_e, double hf, double gg, double bx) {
    bool first = true;
    for (const std::string& l : label) {
        if (l.empty()) continue;
        if (!first) out_newline();
        first = false;
        out_styled_printf(STYLE_TEXT, "%24s | ", l.c_str());
    }
    out_styled_printf(STYLE_RESULT, "%6ld", static_cast<long>(df));
    if (df != 0 && !is_missing(f) && f < 99999999) {
        OutStyleGuard style(STYLE_RESULT);
        out_text(" ");
        out_text(out_format_num("%8.2f", f));
        const double eps[4] = {1, hf, gg, bx};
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

}  // namespace

int est_anova_repeated_output(AnovaContext* ctx, int w) {
    RepState st;
    int word = 0;
    HeapObject* ro = mem_obj_find("repeated", OBJ_EST, &word);
    if (!ro) return 9120;
    const int q = word / 2;
    for (int i = 0; i < q; ++i) {
        int16_t v;
        mem_obj_read(ro, 2 * i, &v, 2);
        st.rep.push_back(v);
    }
    if (!read_doubles("gg", &st.gg, &st.ncombo) || !read_doubles("hf", &st.hf, &word) ||
        !read_doubles("box", &st.box, &word))
        return 9121;
    if (st.ncombo > MAX_COMBOS) return 9122;
    HeapObject* so = mem_obj_find("subv", OBJ_EST, nullptr);
    HeapObject* bo = mem_obj_find("beto", OBJ_EST, nullptr);
    if (!so || !bo) return 9123;
    char subv[16] = {};
    mem_obj_read(so, 0, subv, std::min(15, mem_obj_payload_len(so)));
    int32_t beto = 0;
    mem_obj_read(bo, 0, &beto, 4);
    HeapObject* vn = est_anova_names();
    RegressResults r;
    if (!est_regress_read(&r)) return err_report(ERR_NO_ESTIMATES);
    const double ms_res = r.df_r != 0 ? r.rss / r.df_r : 0;

    OutStyleGuard style(STYLE_TEXT);
    out_newline();
    out_newline();
    out_text("Between-subjects error term:  ");
    out_text(joined(ctx, beto, vn).c_str());
    out_newline();
    const std::string nb = std::to_string(static_cast<long>(res_get_e_scalar("N_bse")));
    out_spaces(21);
    out_text("Levels:  ");
    out_text(nb.c_str());
    out_spaces(10 - static_cast<int>(nb.size()));
    out_printf("(%ld df)\n", static_cast<long>(res_get_e_scalar("df_bse")));
    out_spaces(5);
    out_text("Lowest b.s.e. variable:  ");
    out_text(subv);
    out_newline();
    std::string pooled;
    if (HeapObject* go = mem_obj_find("gpvnm", OBJ_EST, nullptr)) {
        char g[16] = {};
        mem_obj_read(go, 0, g, std::min(15, mem_obj_payload_len(go)));
        pooled = g;
    } else {
        pooled = joined(ctx, beto, vn, var_find_exact(subv));
    }
    if (!pooled.empty()) {
        out_spaces(5);
        out_text("Covariance pooled over:  ");
        out_text(pooled.c_str());
        out_spaces(pooled.size() >= 9 ? 2 : 10 - static_cast<int>(pooled.size()));
        out_text(q > 1 ? "(for repeated variables)\n" : "(for repeated variable)\n");
    }

    for (int c = 1; c <= st.ncombo; ++c) {
        double g = st.gg[c - 1], h = st.hf[c - 1], bx = st.box[c - 1];
        auto positive = [](double x) { return is_missing(x) || x > 0; };
        if (!positive(g) || !positive(h) || !positive(bx)) continue;
        std::vector<int> in;
        std::string names;
        for (int b = 0; b < q; ++b)
            if (c & (1 << b)) {
                in.push_back(st.rep[b]);
                names += (names.empty() ? "" : "*") + std::string(var_name(st.rep[b]));
            }
        out_newline();
        out_text(in.size() == 1 ? "Repeated variable: " : "Repeated variables: ");
        out_text(names.c_str());
        out_newline();
        eps_line("Huynh-Feldt epsilon        = ", h);
        if (!is_missing(h) && h > 1) {
            out_spaces(42);
            out_text("*Huynh-Feldt epsilon reset to 1.0000\n");
            h = 1;
        }
        eps_line("Greenhouse-Geisser epsilon = ", g);
        eps_line("Box's conservative epsilon = ", bx);
        out_newline();
        out_spaces(44);
        out_repeat_char('-', 12);
        out_text(" Prob > F ");
        out_repeat_char('-', 12);
        out_newline();
        out_text("                  Source |     df      F    Regular    H-F      G-G      Box\n");
        est_anova_rule(w);

        bool open = false, next_is_error = false;
        AnovaSeqState seq;
        std::vector<double> own_ss(static_cast<size_t>(ctx->nterms), MISSING);
        std::vector<int> own_df(static_cast<size_t>(ctx->nterms), 0);
        int ord = 0, last_link = 0;
        std::vector<std::vector<std::string>> labels;
        std::vector<double> ss_of, f_of;
        std::vector<int> df_of;
        // Every term's SS and df first, so that error terms are known.
        for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p)) {
            double ss, f;
            int df;
            if (ctx->ss_type != 2) {
                if (int rc = est_anova_partial_ss(ctx, p, ms_res, &ss, &f, &df)) return rc;
            } else {
                double after;
                int after_df;
                if (int rc = est_anova_after_ss(ctx, p, &after, &after_df)) return rc;
                const double cc = r.mss - after;
                const int d = r.df_m - after_df;
                ss = cc - seq.cum_ss;
                df = d - seq.cum_df;
                seq.cum_ss = cc;
                seq.cum_df = d;
                f = df > 0 && ms_res > 0 ? (ss / df) / ms_res : MISSING;
            }
            ss_of.push_back(ss);
            df_of.push_back(df);
            f_of.push_back(f);
            labels.push_back(est_anova_term_label(ctx, p, 24));
        }
        for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p), ++ord) {
            const AnovaTermRef t{ctx, p};
            const int link = t.error_link();
            last_link = link;
            if (link == ANOVA_LINK_ERROR_ONLY) {
                if (open) {
                    if (int rc = rep_row(labels[ord], df_of[ord], MISSING, 0, h, g, bx)) return rc;
                    est_anova_rule(w);
                    open = false;
                }
                next_is_error = false;
                continue;
            }
            if (next_is_error && open) {
                if (int rc = rep_row(labels[ord], df_of[ord], MISSING, 0, h, g, bx)) return rc;
                est_anova_rule(w);
                open = false;
            }
            const std::vector<int> tv = sorted_unique(term_vars(ctx, p));
            bool involves = true;
            for (int b = 0; b < q; ++b) {
                const bool inside = has(tv, st.rep[b]);
                involves = involves && ((c & (1 << b)) ? inside : !inside);
            }
            if (involves) {
                double f = f_of[ord];
                int df_e = r.df_r;
                if (link >= 0) {
                    df_e = df_of[link];
                    const double ss_e = ss_of[link];
                    f = df_of[ord] == 0 || df_e == 0 || ss_e == 0 || is_missing(ss_e)
                            ? MISSING
                            : (ss_of[ord] / df_of[ord]) / (ss_e / df_e);
                }
                if (int rc = rep_row(labels[ord], df_of[ord], f, df_e, h, g, bx)) return rc;
                open = true;
            }
            next_is_error = link >= 0 && link == ord + 1;
        }
        if (open && last_link == ANOVA_LINK_RESIDUAL) {
            if (int rc = rep_row({"Residual"}, r.df_r, MISSING, 0, h, g, bx)) return rc;
            est_anova_rule(w);
        }
    }
    return 0;
}
