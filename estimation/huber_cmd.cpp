// The _huber command: the Huber/White sandwich variance of the current linear-regression results.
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
#include "data/num_weights.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "estimation/est_context.h"
#include "estimation/est_fit_units.h"
#include "estimation/est_post.h"
#include "estimation/est_regress.h"
#include "estimation/est_results.h"
#include "estimation/est_table.h"
#include "estimation/estimation_cmds.h"
#include "matrix/mat_store.h"
#include "matrix/num_dd.h"
#include "matrix/num_rank.h"
#include "matrix/num_sweep.h"

namespace {

constexpr int NAME_BUF = 9;      // group() and depname(): one name
constexpr int EFORM_BUF = 10;    // eform(): the column title, at most 9 characters
constexpr int EFORM_WORDS = 10;
// Coefficient variable codes besides variable numbers.
constexpr int COEF_CONSTANT = -1;
constexpr int COEF_DROPPED = 0;

std::unique_ptr<double[]> alloc_doubles(size_t n) {
    return std::unique_ptr<double[]>(new (std::nothrow) double[n > 0 ? n : 1]);
}

// The work space of one _huber: the group sums S, the regressor values x,
// the totals T, the shift of each regressor, and one matsize-strided array
// for the bread's sweep.
// The pass sums M and B to about twice a double's precision, as high and
// low parts of k x k arrays (num_dd_add_outer), with y and ey the
// terms' second factors and those factors' rounding errors.
struct HuberWork {
    int stride = 0;
    std::unique_ptr<double[]> vectors, array;
    double *S = nullptr, *x = nullptr, *T = nullptr, *shift = nullptr, *W = nullptr;
    std::vector<int> coef_var;
    std::vector<double> m_hi, m_lo, b_hi, b_lo, y, ey, zeros;
    double& at(int i, int j) const { return W[static_cast<size_t>(i) * stride + j]; }
};

// What the accumulation needs and gives.
struct HuberPass {
    int score = 0, cvar = 0, group = 0, depvar = 0, k = 0;
    bool fweights = false;
    int cons = -1;         // the constant's position, -1 without one
    // Without a constant, when the fit's columns make up the constant: that
    // combination (k values; empty otherwise), which takes up the shifts as
    // the constant does.
    std::vector<double> absorb;
    std::vector<double> absorb_low;   // its low parts, or empty (FitUnits::absorb_low)
    // The fit's coefficients in its own terms, where it kept them: the
    // sandwich keeps them beside its variance, moved to its shifts, for
    // the linear prediction.
    FitUnits prior;
    double n = 0;          // sum of the weights of the used observations, in their units
    double dep_total = 0;  // weighted total of the dependent variable
    // The sums of M and B held to twice a double's precision (their low
    // parts summed too), for a bread whose inverse the plain sums would
    // leave short of digits.
    bool precise = false;
};

double group_value(const HuberPass& p, int i) {
    if (i > g_parsed.last) return MISSING;
    return p.group ? dat_get_num(p.group, i) : static_cast<double>(i);
}

// The pass over the data: the middle sum, the bread, the regressor totals
// and the dependent total.
// With a constant, or columns that make it up, the sums are of the
// regressors outside it less their values in the first observation used,
// so that a regressor of large mean loses no precision; unshift() turns the
// results back.
int est_huber_accum(HuberWork& w, HuberPass& p) {
    const int k = p.k;
    double D = 0, prev = MISSING;
    bool first = true, shifted = p.cons < 0 && p.absorb.empty();
    // Other than frequency weights (counts, which scale the variance), the
    // weights enter in units of the first one: the sandwich does not
    // change, and its sums of squared weighted scores stay in range.
    NumWeightUnit unit;
    std::fill(w.S, w.S + k, 0.0);
    std::fill(w.shift, w.shift + k, 0.0);
    for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
        if (int b = sys_poll_step()) return b;
        double a = dat_get_num(p.score, i), c = dat_get_num(p.cvar, i);
        const double g = group_value(p, i), next = group_value(p, i + 1);
        const double y = dat_get_num(p.depvar, i);
        const double wt = g_parsed.weight_given ? exp_eval_num(&g_exp_eq, i) : 1.0;
        bool used = !is_missing(y) && !is_missing(wt) && !is_missing(a) && !is_missing(c) &&
                    !is_missing(g) && wt > 0 && exp_eval_if(i);
        for (int j = 0; j < k && used; ++j) {
            const int v = w.coef_var[j];
            w.x[j] = v == COEF_CONSTANT ? 1.0 : v == COEF_DROPPED ? 0.0 : dat_get_num(v, i);
            if (is_missing(w.x[j])) used = false;
        }
        if (first || g != prev) {
            std::fill(w.S, w.S + k, 0.0);
            D = 0;
        }
        first = false;
        if (used) {
            const double wu = p.fweights ? wt : unit(wt);
            a *= wu;
            c *= wu;
            if (!shifted) {
                for (int j = 0; j < k; ++j)
                    if (p.absorb.empty() ? j != p.cons : p.absorb[static_cast<size_t>(j)] == 0.0)
                        w.shift[j] = w.x[j];
                shifted = true;
            }
            for (int j = 0; j < k; ++j) {
                w.T[j] += wu * w.x[j];
                w.x[j] -= w.shift[j];
                w.S[j] += a * w.x[j];
            }
            p.n += wu;
            D += wt;
            p.dep_total += wt * y;
        }
        const bool ends = next != g;
        if (ends && !(p.fweights && !p.group)) D = 1;
        if (!p.precise) {
            if (ends && D != 0)
                for (int j = 0; j < k; ++j)
                    for (int l = 0; l <= j; ++l) w.m_hi[static_cast<size_t>(j) * k + l] += w.S[l] * w.S[j] / D;
            if (used)
                for (int j = 0; j < k; ++j)
                    for (int l = 0; l <= j; ++l) w.b_hi[static_cast<size_t>(j) * k + l] += w.x[l] * w.x[j] * c;
            prev = g;
            continue;
        }
        // M += S S' / D and B += c x x', each element from the exact term:
        // S / D (or c x) and its rounding error are the second factor.
        if (ends && D != 0) {
            if (D == 1) {
                num_dd_add_outer(w.m_hi.data(), w.m_lo.data(), w.S, w.S, w.zeros.data(), k);
            } else {
                for (int j = 0; j < k; ++j) {
                    const double q = w.S[j] / D, qd = q * D;
                    w.y[j] = q;
                    w.ey[j] = ((w.S[j] - qd) - num_dd_product_error(q, D, qd)) / D;
                }
                num_dd_add_outer(w.m_hi.data(), w.m_lo.data(), w.S, w.y.data(), w.ey.data(), k);
            }
        }
        if (used) {
            if (c == 1) {
                num_dd_add_outer(w.b_hi.data(), w.b_lo.data(), w.x, w.x, w.zeros.data(), k);
            } else {
                for (int j = 0; j < k; ++j) {
                    w.y[j] = w.x[j] * c;
                    w.ey[j] = num_dd_product_error(w.x[j], c, w.y[j]);
                }
                num_dd_add_outer(w.b_hi.data(), w.b_lo.data(), w.x, w.y.data(), w.ey.data(), k);
            }
        }
        prev = g;
    }
    return g_interp.break_flag;
}

int print_table(const RegressResults& rec, const char* depname, const char* eform, int group) {
    if (group) {
        OutStyleGuard guard(STYLE_TEXT);
        out_text("Grouping variable: ");
        out_text(var_name(group));
        if (int b = out_newline()) return b;
    }
    if (g_interp.break_flag) return 1;
    est_table_set_level(g_parsed.level);
    est_table_begin_rule();
    est_table_label(depname);
    est_table_header_df(rec.df_r, *eform ? eform : "Coef.");
    est_table_eq_header(nullptr);
    if (est_table_body_df(*eform != 0, 0, rec.df_r, 0)) return 1;
    return est_table_end_rule();
}

int store_or_clear(HeapObject* obj) { return obj ? 0 : est_clear(false); }

// The coefficients' variables from "varname": the constant, a dropped
// coefficient (zero variance), or the variable the name resolves to.
int map_coefficients(HuberWork& w, int k) {
    HeapObject* names = mem_obj_find("varname", OBJ_EST);
    w.coef_var.assign(k, COEF_DROPPED);
    for (int j = 0; j < k; ++j) {
        char name[EST_NAME_SIZE];
        mat_name_at(names, j, name);
        if (w.at(j, j) == 0) continue;
        if (std::strcmp(name, "_cons") == 0) {
            w.coef_var[j] = COEF_CONSTANT;
            continue;
        }
        const int v = var_lookup(name, VAR_LOOKUP_FIND);
        if (v < 0) return -v;
        w.coef_var[j] = v;
    }
    return 0;
}

// Turns a k x k matrix (row stride st) of the shifted regressors into that
// of the regressors themselves. The shifted regressors are x - shift *
// (the constant), the constant being column cons or, with absorb given,
// that combination of columns: x = A x~ with A = I + shift a', a the
// constant's column (or absorb). A variance (inverse side) becomes
// A'^-1 S A^-1 = (I - a shift') S (I - shift a'); a sum of products
// (moment side) becomes A S A'. On the inverse side, lo (null, or the low
// parts of S at the same stride) holds S to twice a double's precision, and
// the sums of the map are taken so: the constant's variance is what is left
// of terms of the size of the slopes' variances times the shifts squared.
void unshift(double* S, int64_t st, int k, int cons, const double* shift, bool inverse,
             const std::vector<double>& absorb, double* lo = nullptr) {
    if (cons < 0 && absorb.empty()) return;
    auto at = [&](int i, int j) -> double& { return S[i * st + j]; };
    auto share = [&](int c) { return absorb.empty() ? (c == cons ? 1.0 : 0.0) : absorb[static_cast<size_t>(c)]; };
    // S(i, j) -= f (s + se), kept to twice a double's precision with lo.
    auto take = [&](int i, int j, double f, double s, double se) {
        if (!lo) {
            at(i, j) -= f * (s + se);
            return;
        }
        double& l = lo[i * st + j];
        num_dd_add_product(&at(i, j), &l, -f, s);
        l -= f * se;
    };
    // shift' S(., j) (by_row false) or S(i, .) shift (by_row true).
    auto shifted_sum = [&](int i, bool by_row, double* se) {
        double s = 0;
        *se = 0;
        for (int l = 0; l < k; ++l) {
            const int64_t ij = by_row ? i * st + l : l * st + i;
            num_dd_add_product(&s, se, shift[l], S[ij]);
            if (lo) *se += shift[l] * lo[ij];
        }
        return s;
    };
    // Each pass reads only the constant's columns (or rows), which it leaves
    // alone: their shifts are 0.
    if (inverse) {
        for (int j = 0; j < k; ++j) {
            double se = 0;
            const double s = shifted_sum(j, false, &se);
            for (int c = 0; c < k; ++c)
                if (share(c) != 0.0) take(c, j, share(c), s, se);
        }
        for (int i = 0; i < k; ++i) {
            double se = 0;
            const double s = shifted_sum(i, true, &se);
            for (int c = 0; c < k; ++c)
                if (share(c) != 0.0) take(i, c, share(c), s, se);
        }
        if (lo)
            for (int i = 0; i < k; ++i)
                for (int j = 0; j < k; ++j) {
                    at(i, j) += lo[i * st + j];
                    lo[i * st + j] = 0;
                }
    } else {
        for (int i = 0; i < k; ++i) {
            double s = 0;
            for (int c = 0; c < k; ++c)
                if (share(c) != 0.0) s += share(c) * at(i, c);
            for (int j = 0; j < k; ++j) at(i, j) += shift[j] * s;
        }
        for (int j = 0; j < k; ++j) {
            double s = 0;
            for (int c = 0; c < k; ++c)
                if (share(c) != 0.0) s += share(c) * at(c, j);
            for (int i = 0; i < k; ++i) at(i, j) += shift[i] * s;
        }
    }
}

// The lower triangle of a k x k sum made symmetric.
std::vector<double> symmetric(const std::vector<double>& lower, int k) {
    std::vector<double> a(lower);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < i; ++j) a[static_cast<size_t>(j) * k + i] = a[static_cast<size_t>(i) * k + j];
    return a;
}

// The work array takes the bread (its high part) and sweeps it. The
// bread's columns are those the regression kept: a pivot the sweep drops is
// judged again at tol^2 of its diagonal, as the fit's was.
int sweep_bread(HuberWork& w, int k, const RegressResults& rec, const std::vector<double>& b_hi) {
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) w.at(i, j) = b_hi[static_cast<size_t>(i) * k + j];
    const double tol = num_rank_tol();
    return num_sweep_inv_decided(w.W, 0, k - 1, rec.hascons ? k - 1 : -1, tol * tol);
}

// Whether the plain pass's bread is too near singular for its sums.
int needs_precise(HuberWork& w, int k, const RegressResults& rec, bool* precise) {
    const std::vector<double> b_hi = symmetric(w.b_hi, k);
    if (int rc = sweep_bread(w, k, rec, b_hi)) return rc;
    *precise = false;
    for (int j = 0; j < k; ++j)
        if (b_hi[static_cast<size_t>(j) * k + j] * w.at(j, j) > NUM_DD_PRECISE_ABOVE) *precise = true;
    return 0;
}

// Steps after the pass: r1, ir2, the new "VCE", the record, "mns" and e().
int post_huber(HuberWork& w, const HuberPass& p, RegressResults& rec, const char* depname) {
    const int k = p.k, stride = w.stride;
    // The sums as symmetric k x k arrays; r1 is M's high part.
    const auto kk = static_cast<size_t>(k) * k;
    std::vector<double> r1 = symmetric(w.m_hi, k);
    const std::vector<double> m_lo = symmetric(w.m_lo, k), b_hi = symmetric(w.b_hi, k),
                              b_lo = symmetric(w.b_lo, k);
    if (int rc = sweep_bread(w, k, rec, b_hi)) return rc;

    // The sweep's inverse keeps cond(B) times the unit roundoff of its
    // digits, and the plain product B^-1 M B^-1 loses as many more where
    // M's terms cancel along the bread's near-dependent directions; both
    // are taken from the sums' low parts.
    std::vector<double> inv(kk), prod(kk), vce(static_cast<size_t>(k) * stride);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) inv[static_cast<size_t>(i) * k + j] = w.at(i, j);
    num_dd_refine_inverse(b_hi.data(), b_lo.data(), k, inv.data());
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) w.at(i, j) = inv[static_cast<size_t>(i) * k + j];
    std::vector<double> prod_lo(kk), vce_lo(static_cast<size_t>(k) * stride);
    num_dd_sandwich(inv.data(), r1.data(), m_lo.data(), k, prod.data(), prod_lo.data());
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            vce[static_cast<size_t>(i) * stride + j] = prod[static_cast<size_t>(i) * k + j];
            vce_lo[static_cast<size_t>(i) * stride + j] = prod_lo[static_cast<size_t>(i) * k + j];
        }
    // The variance about the shifts, each absorbed by the constant, is kept
    // for the predictions' errors: in those terms a prediction's variance
    // has no term of a regressor's mean.
    FitUnits kept;
    if (p.cons >= 0 || !p.absorb.empty()) {
        kept.k = k;
        kept.shift.assign(w.shift, w.shift + k);
        if (p.cons >= 0) {
            kept.intercept.assign(static_cast<size_t>(k), p.cons);
            kept.intercept[static_cast<size_t>(p.cons)] = -1;
        } else {
            int first = 0;
            while (p.absorb[static_cast<size_t>(first)] == 0.0) ++first;
            kept.absorb = p.absorb;
            kept.absorb_low = p.absorb_low;
            kept.intercept.assign(static_cast<size_t>(k), -1);
            for (int j = 0; j < k; ++j)
                if (p.absorb[static_cast<size_t>(j)] == 0.0) kept.intercept[static_cast<size_t>(j)] = first;
        }
        for (int i = 0; i < k; ++i)
            kept.V.insert(kept.V.end(), vce.begin() + static_cast<long>(i) * stride, vce.begin() + static_cast<long>(i) * stride + k);
        est_fit_units_move_coefs(p.prior, &kept);
    }
    unshift(r1.data(), k, k, p.cons, w.shift, false, p.absorb);
    unshift(w.W, stride, k, p.cons, w.shift, true, p.absorb);
    unshift(vce.data(), stride, k, p.cons, w.shift, true, p.absorb, vce_lo.data());
    if (int rc = store_or_clear(mat_store_strided("r1", MAT_FULL, r1.data(), k, 0, k - 1, 0, k - 1))) return rc;
    if (int rc = store_or_clear(mat_store_sym("ir2", w.W, 0, k - 1))) return rc;
    if (int rc = store_or_clear(mat_store_strided("r2ir1r2i", MAT_FULL, vce.data(), stride, 0, k - 1, 0, k - 1)))
        return rc;
    if (int rc = store_or_clear(mat_store_sym("VCE", vce.data(), 0, k - 1))) return rc;
    if (kept.k > 0) {
        if (est_fit_units_store(kept)) return store_or_clear(nullptr);
    } else {
        est_fit_units_drop();
    }

    // Later tests scale the new variance by the record's mse: 1.
    rec.sum_y = p.dep_total;
    rec.rss = rec.sum_w - rec.n_kept;
    rec.mse = 1;
    HeapObject* obj = mem_obj_find("regress", OBJ_EST);
    if (obj) std::memcpy(mem_obj_payload(obj), &rec, std::min<size_t>(sizeof rec, mem_obj_payload_len(obj)));

    std::vector<double> means(k);
    for (int j = 0; j < k; ++j) means[j] = p.n != 0 ? w.T[j] / p.n : MISSING;
    if (int rc = store_or_clear(mat_store_strided("mns", MAT_FULL, means.data(), k, 0, 0, 0, k - 1))) return rc;

    res_drop_e_scalars_macros();
    mac_drop("S_E_depv");
    mac_drop("S_E_cmd");
    if (int rc = est_set_cmd_depvar_text("_huber", depname)) return rc;
    g_est_kind = EST_HUBER;
    g_est_ts_names = 0;
    return 0;
}

int huber_run(HuberWork& w) {
    res_clear_r_result();
    RegressResults rec;
    const bool has_record = est_regress_read(&rec);
    if (g_est_ts_names || !has_record || (g_est_kind != EST_REGRESS && g_est_kind != EST_HUBER) ||
        rec.depts[0])
        return err_report(ERR_NO_ESTIMATES);

    g_accept.varlist = ACCEPT_OPTIONAL;
    g_accept.weights = ACCEPT_OPTIONAL;
    g_accept.weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT | WGT_PWEIGHT | WGT_IWEIGHT;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    syn_weight_default(WGT_PWEIGHT);
    if (int rc = syn_opt_level(1)) return rc;
    char eform[EFORM_BUF], text[NAME_BUF];
    syn_opt_text("eform", 2, eform, sizeof eform, EFORM_WORDS);
    HuberPass p;
    syn_opt_text("group", 1, text, sizeof text, 1);
    if (*text) {
        const int v = var_lookup(text, VAR_LOOKUP_FIND);
        if (v < 0) return -v;
        if (var_type_is_string(var_type(v))) return err_report(ERR_TYPE_MISMATCH);
        p.group = v;
    }
    const bool fit = g_parsed.varlist_given != 0;
    std::string depname = rec.depname;
    if (fit) {
        syn_opt_text("depname", 3, text, sizeof text, 1);
        if (*text) depname = text;
        const int v = var_lookup(depname.c_str(), VAR_LOOKUP_FIND);
        if (v < 0) return -v;
        p.depvar = v;
        if (g_parsed.nvars < 2) return err_report(ERR_TOO_FEW_VARS);
        if (g_parsed.nvars > 2) return err_report(ERR_TOO_MANY_VARS);
    }
    if (int rc = syn_opts_check()) return rc;

    if (!fit) {
        // Replay: only results this command made; other linear results
        // end it quietly with 950.
        if (g_est_kind != EST_HUBER) return ERR_HEAP_FULL;
        char dep[RES_PAIR_BUF];
        res_get_e_macro("depvar", dep, sizeof dep);
        return print_table(rec, dep, eform, p.group);
    }

    int k = 0;
    if (!mem_obj_find("varname", OBJ_EST, &k)) return ERR_HEAP_FULL;
    if (k > w.stride) return err_report(ERR_MATSIZE);
    int kv = 0;
    if (est_vce_load_stored(w.W, &kv) == 908) return ERR_HEAP_FULL;
    p.k = k;
    p.score = g_parsed.vars[0];
    p.cvar = g_parsed.vars[1];
    p.fweights = g_parsed.weight_given && g_parsed.wkind == WGT_FWEIGHT;
    if (int rc = map_coefficients(w, k)) return rc;
    for (int j = 0; j < k; ++j)
        if (w.coef_var[j] == COEF_CONSTANT) p.cons = j;
    if (p.cons < 0) {
        // The combination of columns that makes up the constant, kept by a
        // fit without one that read its columns about shifts.
        FitUnits u;
        if (est_fit_units_load(k, w.W, w.stride, &u) && static_cast<int>(u.absorb.size()) == k) {
            p.prior = u;
            p.absorb = u.absorb;
            for (int j = 0; j < k; ++j)
                if (w.coef_var[j] == COEF_DROPPED) p.absorb[static_cast<size_t>(j)] = 0.0;
            if (u.absorb_low.size() == u.absorb.size()) p.absorb_low = u.absorb_low;
            for (int j = 0; j < k && !p.absorb_low.empty(); ++j)
                if (w.coef_var[j] == COEF_DROPPED) p.absorb_low[static_cast<size_t>(j)] = 0.0;
            if (std::all_of(p.absorb.begin(), p.absorb.end(), [](double a) { return a == 0.0; })) {
                p.absorb.clear();
                p.absorb_low.clear();
            }
        }
    }
    if (p.cons == k - 1 && !est_fit_units_load(k, w.W, w.stride, &p.prior)) {
        // A regression about its means keeps its coefficients there, the
        // constant last; a sandwich before this one kept its own.
        MatHandle hb;
        std::vector<double> b(static_cast<size_t>(k));
        if (mat_find("_b", &hb) && hb.rows * hb.cols == k) {
            mat_read_all(&hb, b.data());
            est_regress_fit_units(k - 1, false, nullptr, w.stride, &p.prior, b.data());
        }
    }
    for (std::vector<double>* a : {&w.y, &w.ey, &w.zeros}) a->assign(static_cast<size_t>(k), 0.0);
    // The plain pass, and where its bread is near singular the precise one.
    for (;;) {
        std::fill(w.T, w.T + k, 0.0);
        for (std::vector<double>* a : {&w.m_hi, &w.m_lo, &w.b_hi, &w.b_lo}) a->assign(static_cast<size_t>(k) * k, 0.0);
        p.n = 0;
        p.dep_total = 0;
        if (int rc = est_huber_accum(w, p)) return rc;
        bool precise = false;
        if (p.precise) break;
        if (int rc = needs_precise(w, k, rec, &precise)) return rc;
        if (!precise) break;
        p.precise = true;
    }
    if (int rc = post_huber(w, p, rec, depname.c_str())) return rc;
    if (int rc = print_table(rec, depname.c_str(), eform, p.group)) return rc;
    return g_interp.break_flag;
}

}  // namespace

int cmd__huber(int) {
    HuberWork w;
    w.stride = mat_matsize();
    const size_t m = static_cast<size_t>(w.stride);
    w.vectors = alloc_doubles(4 * m);
    w.array = alloc_doubles(m * m);
    if (!w.vectors || !w.array) return ERR_WORK_ALLOC;
    w.S = w.vectors.get();
    w.x = w.S + m;
    w.T = w.x + m;
    w.shift = w.T + m;
    w.W = w.array.get();
    const int rc = huber_run(w);
    est_table_set_level(0);
    return rc;
}
