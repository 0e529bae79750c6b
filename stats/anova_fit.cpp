// Analysis of variance: the fit that turns the cross-products into the saved model, its generalized inverse and estimable functions.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "data/variables.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/results.h"
#include "estimation/est_context.h"
#include "estimation/est_fit_units.h"
#include "estimation/est_post.h"
#include "estimation/est_regress.h"
#include "estimation/est_results.h"
#include "data/num_sums.h"
#include "matrix/mat_store.h"
#include "matrix/num_rank.h"
#include "matrix/num_sweep.h"
#include "stats/anova.h"
#include "stats/reg_precise.h"

namespace {

// Near-integers of G X'X become integers and tiny values 0, so that the
// estimable-function basis has exact zeros where columns are dropped.
double round_near_integer(double m) {
    if (m == 0) return 0;
    const double a = std::fabs(m);
    if (a >= 32000) return m;
    const double r = std::floor(a + 0.5);
    if ((r != 0 && std::fabs(a - r) / r < 1e-7) || (r == 0 && a < 1e-7)) return m < 0 ? -r : r;
    return m;
}

int fail() { return est_clear(false); }

// One term of a raw column in the shifted ones: the raw column `column`
// is its shifted self plus, for every such entry, coef times the shifted
// column `base`. A base holds fewer shifted variables than its column and
// comes earlier in the column order, except for the cells of a factor term
// that stand for the constant in a model without one.
struct ShiftedColumn {
    int column;
    int base;
    double coef;
};

// Raw cross-products of row `row` with every column 0..n-1 from those
// about the shifts.
std::vector<double> raw_row(const double* a, int ms, int n, int row, const std::vector<ShiftedColumn>& shifted) {
    const double* r0 = a + static_cast<int64_t>(row) * ms;
    std::vector<double> r(r0, r0 + n);
    for (const ShiftedColumn& s : shifted) r[s.column] += s.coef * r0[s.base];
    return r;
}

// Rows of a unit upper-triangular matrix by their off-diagonal elements.
using UnitUpper = std::vector<std::vector<std::pair<int, double>>>;

// y := R^-1 y for the k rows of y (ncols each, row stride st), by back
// substitution.
void solve_upper(const UnitUpper& R, double* y, int64_t st, int ncols) {
    for (int j = static_cast<int>(R.size()) - 1; j >= 0; --j)
        for (const auto& [l, r] : R[j])
            for (int c = 0; c < ncols; ++c) y[j * st + c] -= r * y[l * st + c];
}

// The k x k matrices G (the generalized inverse, row stride ms) and M = G
// X'X and the coefficients b over columns f.. from the coordinates about
// the shifts to raw ones. The raw design is the shifted one times T (the
// identity plus the entries), and the shifted design is its kept columns
// times M's kept rows; so the raw kept columns are the shifted kept ones
// times R, the kept block of N = M T, which is unit upper triangular (the
// same columns are dropped in either design, since each column's span
// with the earlier ones is the same). Then, on the kept columns, b := R^-1
// b, G := R^-1 G R^-T and M := R^-1 N; dropped columns keep zero rows.
void unshift(double* g, int64_t ms, std::vector<double>* m, double* b, int f, int k,
             const std::vector<ShiftedColumn>& shifted) {
    std::vector<double> n(*m);
    for (const ShiftedColumn& s : shifted) {
        const int c = s.column - f, h = s.base - f;
        for (int q = 0; q < k; ++q) n[static_cast<size_t>(q) * k + c] += s.coef * (*m)[static_cast<size_t>(q) * k + h];
    }
    UnitUpper R(static_cast<size_t>(k));
    for (int j = 0; j < k; ++j) {
        if (g[j * ms + j] == 0) continue;
        for (int l = j + 1; l < k; ++l) {
            const double r = n[static_cast<size_t>(j) * k + l];
            if (r != 0 && g[l * ms + l] != 0) R[j].emplace_back(l, r);
        }
    }
    solve_upper(R, b, 1, 1);
    solve_upper(R, n.data(), k, k);
    *m = std::move(n);
    solve_upper(R, g, ms, k);
    for (int i = 0; i < k; ++i)
        for (int j = i + 1; j < k; ++j) std::swap(g[i * ms + j], g[j * ms + i]);
    solve_upper(R, g, ms, k);
    // Symmetric up to rounding: the mean of the two triangles.
    for (int i = 0; i < k; ++i)
        for (int j = i + 1; j < k; ++j) g[i * ms + j] = g[j * ms + i] = (g[i * ms + j] + g[j * ms + i]) / 2;
}

// x := T^-1 x for the k rows of x (ncols each, row stride st), T the
// identity plus the entries (T x)_base += coef x_column. A base has fewer
// shifted variables than its column, so x = y - (T - I) x settles in as
// many rounds as a term has shifted variables, whatever the column order.
void solve_unipotent(const std::vector<ShiftedColumn>& shifted, int f, int k, double* x, int64_t st, int ncols) {
    std::vector<double> y(static_cast<size_t>(k) * ncols), ex(y.size());
    for (int i = 0; i < k; ++i)
        for (int c = 0; c < ncols; ++c) y[static_cast<size_t>(i) * ncols + c] = x[i * st + c];
    for (int round = 0; round <= ANOVA_TERM_MAX_VARS; ++round) {
        std::fill(ex.begin(), ex.end(), 0.0);
        for (const ShiftedColumn& e : shifted)
            for (int c = 0; c < ncols; ++c)
                ex[static_cast<size_t>(e.base - f) * ncols + c] += e.coef * x[(e.column - f) * st + c];
        for (int i = 0; i < k; ++i)
            for (int c = 0; c < ncols; ++c)
                x[i * st + c] = y[static_cast<size_t>(i) * ncols + c] - ex[static_cast<size_t>(i) * ncols + c];
    }
}

// The raw cross-products T' A T of the k x k block of a from column f on
// (row stride ms), from those about the shifts.
void raw_block(double* a, int64_t ms, int f, int k, const std::vector<ShiftedColumn>& shifted) {
    std::vector<double> t(static_cast<size_t>(k) * k);
    auto A = [&](int i, int j) -> double& { return a[(f + i) * ms + f + j]; };
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) t[static_cast<size_t>(i) * k + j] = A(i, j);
    for (const ShiftedColumn& e : shifted)
        for (int i = 0; i < k; ++i) A(i, e.column - f) += e.coef * t[static_cast<size_t>(i) * k + e.base - f];
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) t[static_cast<size_t>(i) * k + j] = A(i, j);
    for (const ShiftedColumn& e : shifted)
        for (int j = 0; j < k; ++j) A(e.column - f, j) += e.coef * t[static_cast<size_t>(e.base - f) * k + j];
}

// The cell of the term at pos whose factor levels are those of cell c of
// term t on the variables t keeps (keep[k] for t's variable k); -1 when
// none.
int matching_cell(AnovaContext* ctx, const AnovaTermRef& t, int c, const std::vector<bool>& keep, int pos) {
    const AnovaTermRef b{ctx, pos};
    for (int e = 0; e < b.ncells(); ++e) {
        bool same = true;
        for (int i = 0; i < b.nvars() && same; ++i)
            for (int k = 0; k < t.nvars(); ++k)
                if (keep[k] && t.slot(k) == b.slot(i)) same = same && t.cell_level(c, k) == b.cell_level(e, i);
        if (same) return b.cell_column(e);
    }
    return -1;
}

// The entries of the raw columns of the term at pos in the shifted ones:
// a product of shifted variables expands into every term without some of
// them, times the product of their shifts (shifts by term number, then by
// the variable's place in the term).
void shifted_columns(AnovaContext* ctx, int pos, const std::vector<std::vector<double>>& shifts,
                     std::vector<ShiftedColumn>* out) {
    const AnovaTermRef t{ctx, pos};
    const size_t number = static_cast<size_t>(t.number());
    if (number >= shifts.size() || shifts[number].empty()) return;
    const std::vector<double>& shift = shifts[number];
    std::vector<int> occ;
    for (int k = 0; k < t.nvars(); ++k)
        if (shift[k] != 0) occ.push_back(k);
    for (unsigned u = 1; u < (1u << occ.size()); ++u) {
        double coef = 1;
        std::vector<bool> keep(static_cast<size_t>(t.nvars()), true);
        for (size_t o = 0; o < occ.size(); ++o)
            if (((u >> o) & 1u) != 0) {
                keep[occ[o]] = false;
                coef *= shift[occ[o]];
            }
        std::vector<int> rest;
        for (int k = 0; k < t.nvars(); ++k)
            if (keep[k]) rest.push_back(t.slot(k));
        for (int c = 0; c < t.ncells(); ++c) {
            const int col = t.cell_column(c);
            if (rest.empty() && ctx->has_cons) {
                out->push_back({col, 1, coef});
            } else if (rest.empty()) {
                // Without a constant, one is the sum of a factor term's cells.
                const AnovaTermRef unit{ctx, est_anova_unit_term(ctx, ANOVA_ANY_TERM)};
                for (int e = 0; e < unit.ncells(); ++e) out->push_back({col, unit.cell_column(e), coef});
            } else {
                const int base = matching_cell(ctx, t, c, keep, est_anova_factor_term(ctx, rest, t.number()));
                if (base >= 0) out->push_back({col, base, coef});
            }
        }
    }
}

// Zeroes the rows and columns of the columns 2..l of a that the rank
// decision sets aside, judged about their means with the constant when
// the block holds it (f is 1), as a fit without one otherwise. data reads
// the design's columns as the sums were formed (over e(sample), which the
// design pass marks), for the columns the sums leave within their rounding
// of the tolerance and for those they cannot tell from one value.
int decide_columns(double* a, int f, int l, AnovaRankData& data) {
    const int64_t ms = mat_matsize();
    const int k = l - 1;
    if (k <= 0) return 0;
    auto A = [&](int i, int j) -> double& { return a[static_cast<int64_t>(i) * ms + j]; };
    const double n = A(1, 1);
    const auto kk = static_cast<size_t>(k);
    std::vector<double> c(kk * kk), mean(kk);
    for (int i = 0; i < k; ++i) mean[static_cast<size_t>(i)] = A(1, i + 2) / n;
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            c[static_cast<size_t>(i) * kk + j] = A(i + 2, j + 2) - A(1, i + 2) * (A(1, j + 2) / n);
    // Centred from the sums, a column's spread is known to the rounding of
    // its sum of squares: within a few units in its last place of it, the
    // data say whether the column is of one value.
    // The sums are block totals added up compensated, about the shifts
    // (each covariate's centre near its mean, as regress's one-pass
    // moments take them; raw for a covariate that cannot be shifted),
    // moved to the means by their sums: each cross-product about the means
    // carries some units in the last place (32) of the columns' lengths
    // about the shifts, which exceed their centred lengths by the factor
    // amp (near 1 about a centre, large for a raw column far from zero). A
    // column the sums leave within that rounding of the tolerance is
    // settled from the data.
    double amp = 1;
    for (int i = 0; i < k; ++i) {
        const double d = c[static_cast<size_t>(i) * kk + i];
        bool one = false;
        if (int rc = num_one_value(&data, i, d, 16 * DBL_EPSILON * A(i + 2, i + 2), &one)) return rc;
        if (one) {
            for (int j = 0; j < k; ++j) c[static_cast<size_t>(i) * kk + j] = c[static_cast<size_t>(j) * kk + i] = 0.0;
            continue;
        }
        amp = std::max(amp, A(i + 2, i + 2) / d);
    }
    NumRankColumns cols;
    cols.c = c.data();
    cols.ld = k;
    cols.k = k;
    cols.mean = mean.data();
    cols.n = n;
    cols.has_constant = f == 1;
    data.set_sums(c.data(), k);
    cols.source = NumRankSource{32 * DBL_EPSILON * amp, &data, &data};
    NumRank rank;
    if (int rc = num_rank_decide(cols, num_rank_tol(), &rank)) return rc;
    for (int i = 0; i < k; ++i) {
        if (rank.kept[static_cast<size_t>(i)]) continue;
        for (int j = f; j <= l; ++j) A(i + 2, j) = A(j, i + 2) = 0.0;
    }
    return 0;
}

// Stores the block f..l of a as "L" (X'X), inverts it in place and forms
// M = G X'X (k x k, near-integers rounded); data as decide_columns takes
// it. 0 or the code after clearing the results.
int invert(double* a, int f, int l, std::vector<double>* m, AnovaRankData& data) {
    const int ms = mat_matsize();
    const int k = l - f + 1;
    if (!mat_store_sym("L", a, f, l)) return fail();
    // The rank decision on the design's columns about their means (index 1
    // is the constant, whose row holds the sums, in the block or not);
    // covariates are taken about their shifts, so the centring keeps its
    // digits.
    int rc = decide_columns(a, f, l, data);
    if (rc == 0) rc = num_sweep_inv_kept(a, f, l);
    if (rc) {
        est_clear(false);
        return rc;
    }
    // M = G X'X, G from the swept block and X'X from "L".
    std::vector<double> xtx(static_cast<size_t>(ms) * ms);
    if (mat_load("L", xtx.data())) return fail();
    for (int i = 0; i < k; ++i) {
        if (int brk = sys_poll_step()) {
            est_clear(false);
            return brk;
        }
        const double* g = a + static_cast<int64_t>(f + i) * ms + f;
        for (int j = 0; j < k; ++j) {
            double s = 0;
            for (int q = 0; q < k; ++q) s += g[q] * xtx[static_cast<size_t>(q) * ms + j];
            (*m)[static_cast<size_t>(i) * k + j] = round_near_integer(s);
        }
    }
    // On the kept columns G X'X is the identity: the product's rounding,
    // the conditioning of the kept columns times a double's precision, would
    // stand in the estimable functions (and the term hypotheses built on
    // them) as entries that are not there.
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            if (a[static_cast<int64_t>(f + i) * ms + f + i] != 0 && a[static_cast<int64_t>(f + j) * ms + f + j] != 0)
                (*m)[static_cast<size_t>(i) * k + j] = i == j ? 1.0 : 0.0;
    return 0;
}

// Where a shifted column's base is shifted itself (a product of shifted
// covariates: x*z less s times z less t times x plus s t), the shifted
// columns are the raw ones less their bases' shifted columns, each base
// coming earlier: expanded down to raw columns, every shifted column is its
// raw self plus multiples of earlier raw columns, kept as terms (weights in
// the inverse's terms are w_column less the sum of coef w_base). Empty when
// a column or base was dropped or a base comes after its column.
FitUnits chained_terms(const double* g, int64_t ms, int f, int k, const std::vector<ShiftedColumn>& shifted) {
    std::vector<std::vector<const ShiftedColumn*>> of(static_cast<size_t>(k));
    for (const ShiftedColumn& e : shifted) {
        const int c = e.column - f, h = e.base - f;
        if (h >= c || g[c * ms + c] == 0 || g[h * ms + h] == 0) return FitUnits{};
        of[static_cast<size_t>(c)].push_back(&e);
    }
    // expand[c]: the raw columns below c and their multiples in shifted c.
    std::vector<std::vector<std::pair<int, double>>> expand(static_cast<size_t>(k));
    std::vector<double> acc(static_cast<size_t>(k), 0.0);
    FitUnits u;
    u.k = k;
    u.shift.assign(static_cast<size_t>(k), 0.0);
    u.intercept.assign(static_cast<size_t>(k), -1);
    for (int c = 0; c < k; ++c) {
        if (of[static_cast<size_t>(c)].empty()) continue;
        std::vector<int> touched;
        auto add = [&](int j, double v) {
            if (acc[static_cast<size_t>(j)] == 0.0) touched.push_back(j);
            acc[static_cast<size_t>(j)] += v;
        };
        // shifted c = raw c - sum coef (shifted base).
        for (const ShiftedColumn* e : of[static_cast<size_t>(c)]) {
            const int h = e->base - f;
            add(h, -e->coef);
            for (const auto& [j, v] : expand[static_cast<size_t>(h)]) add(j, -e->coef * v);
        }
        for (int j : touched) {
            const double v = acc[static_cast<size_t>(j)];
            acc[static_cast<size_t>(j)] = 0.0;
            if (v == 0.0) continue;
            expand[static_cast<size_t>(c)].emplace_back(j, v);
            u.terms.push_back({c, j, -v});
        }
    }
    u.V.resize(static_cast<size_t>(k) * k);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) u.V[static_cast<size_t>(i) * k + j] = i >= j ? g[i * ms + j] : g[j * ms + i];
    return u;
}

// The generalized inverse about the shifts (row stride ms, the k columns
// from f on), kept for the predictions' errors and the tests when each raw
// column is its shifted self plus multiples of kept columns that are not
// shifted themselves: one column, or, without a constant, every cell of the
// factor that holds it, each with the same multiple; or, for a base that
// is dropped, the kept columns that determine it (its column of M = G X'X,
// k x k: the constant less the factor's other cells), each with its own.
// The raw kept columns are then the shifted ones times T on the kept
// columns, and weights in the inverse's terms are w_column less the sum of
// coef w_base (est_fit_units.h). A base that is shifted itself (products
// of shifted variables) is taken by chained_terms; empty otherwise: bases
// apart or determined by shifted columns.
FitUnits fit_terms(const double* g, int64_t ms, const std::vector<double>& m, int f, int k,
                   const std::vector<ShiftedColumn>& shifted) {
    FitUnits u;
    u.k = k;
    u.shift.assign(static_cast<size_t>(k), 0.0);
    u.intercept.assign(static_cast<size_t>(k), -1);
    u.n_intercepts.assign(static_cast<size_t>(k), 1);
    auto kept = [&](int j) { return g[j * ms + j] != 0; };
    std::vector<char> is_column(static_cast<size_t>(k), 0);
    for (const ShiftedColumn& e : shifted) is_column[static_cast<size_t>(e.column - f)] = 1;
    for (const ShiftedColumn& e : shifted) {
        const size_t c = static_cast<size_t>(e.column - f);
        const int h = e.base - f;
        if (!kept(e.column - f)) continue;
        if (is_column[static_cast<size_t>(h)]) return chained_terms(g, ms, f, k, shifted);
        if (!kept(h)) {
            for (int j = 0; j < k; ++j) {
                const double r = m[static_cast<size_t>(j) * k + h];
                if (r == 0) continue;
                if (is_column[static_cast<size_t>(j)]) return FitUnits{};
                u.terms.push_back({static_cast<int>(c), j, e.coef * r});
            }
            continue;
        }
        if (u.intercept[c] < 0) {
            u.shift[c] = e.coef;
            u.intercept[c] = h;
        } else if (e.coef == u.shift[c] && h == u.intercept[c] + u.n_intercepts[c]) {
            ++u.n_intercepts[c];
        } else {
            return FitUnits{};
        }
    }
    u.V.resize(static_cast<size_t>(k) * k);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) u.V[static_cast<size_t>(i) * k + j] = i >= j ? g[i * ms + j] : g[j * ms + i];
    return u;
}

// The coefficients G c on the block's cross-products A (k x k, row stride
// k) and c, G the swept block (row stride ms), refined on the normal
// equations until what they leave of c is rounding; the explained sum of
// squares b'c + b'(c - A b), which is y'y less the residuals' sum of
// squares at b whatever is left of c, and never more than at the minimum.
double refined_coefficients(const double* g, int64_t ms, const std::vector<double>& A, const double* c, int k,
                            std::vector<double>* b) {
    const auto kk = static_cast<size_t>(k);
    b->assign(kk, 0.0);
    std::vector<double> r(c, c + k);
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < k; ++i) {
            NumLongSum s;
            s.add((*b)[static_cast<size_t>(i)]);
            for (int j = 0; j < k; ++j) s.add(g[i * ms + j] * r[static_cast<size_t>(j)]);
            (*b)[static_cast<size_t>(i)] = s.total();
        }
        for (int i = 0; i < k; ++i) {
            NumLongSum s;
            s.add(c[i]);
            for (int j = 0; j < k; ++j) s.add(-A[static_cast<size_t>(i) * kk + j] * (*b)[static_cast<size_t>(j)]);
            r[static_cast<size_t>(i)] = s.total();
        }
    }
    NumLongSum e;
    for (size_t i = 0; i < kk; ++i) {
        e.add((*b)[i] * c[i]);
        e.add((*b)[i] * r[i]);
    }
    return e.total();
}

// What the leverages read where the fit took its kept columns from sums
// held to twice a double's precision (EST_REGRESS_CONS_FIRST_LEVERAGE):
// about their means the columns are the raw ones when every shifted
// column's base is the constant, each mean then moved by its shift (kept
// as a double and what that double drops). Nothing where a base is
// another column. 0 or ERR_HEAP_FULL.
int store_leverage(const RegPrecise& f, const std::vector<ShiftedColumn>& moved) {
    const auto n = static_cast<size_t>(f.kx), K = n + 1;
    std::vector<double> shift(n, 0.0);
    for (const ShiftedColumn& e : moved) {
        if (e.base != 1 || e.column < 2) return 0;
        shift[static_cast<size_t>(e.column) - 2] += e.coef;
    }
    std::vector<double> rows(f.inv_lo);
    for (const std::vector<double>* s : {&f.s_hi, &f.s_lo})
        for (size_t i = 1; i < K; ++i) rows.insert(rows.end(), s->begin() + static_cast<ptrdiff_t>(i * K + 1), s->begin() + static_cast<ptrdiff_t>((i + 1) * K));
    std::vector<double> mean(n), offset(n);
    for (size_t j = 0; j < n; ++j) {
        const double s = shift[j], c = f.centre[j + 1];
        mean[j] = s + c;
        const double bb = mean[j] - s;
        offset[j] = ((s - (mean[j] - bb)) + (c - bb)) + f.offset[j + 1];
    }
    rows.insert(rows.end(), mean.begin(), mean.end());
    rows.insert(rows.end(), offset.begin(), offset.end());
    const int kx = f.kx;
    return mat_store_strided(EST_REGRESS_CONS_FIRST_LEVERAGE, MAT_FULL, rows.data(), kx, 0, 3 * kx + 1, 0, kx - 1)
               ? 0
               : ERR_HEAP_FULL;
}

int save(AnovaContext* ctx, const AnovaOptions& opt, double* a, const std::vector<ShiftedColumn>& shifted,
         const std::vector<std::vector<double>>& shift, AnovaFitSums* out) {
    std::vector<double>* b = &out->b;
    const int ms = mat_matsize();
    res_clear_e();
    const int f = ctx->has_cons ? 1 : 2;
    const int l = ctx->ncols + 1;
    const int k = l - f + 1;

    std::vector<char> names(static_cast<size_t>(ctx->nvars) * EST_NAME_SIZE + 1, '\0');
    for (int s = 0; s < ctx->nvars; ++s)
        std::strncpy(&names[static_cast<size_t>(s) * EST_NAME_SIZE], var_name(ctx->vars[s]), EST_NAME_SIZE - 1);
    if (!mem_obj_create("vn", mat_current_type, ctx->nvars, names.data(), ctx->nvars * EST_NAME_SIZE)) return fail();
    if (!mem_obj_create("anova", OBJ_EST, k, ctx, sizeof(AnovaContext))) return fail();

    RegressResults r{};
    r.sum_y = a[1 * ms + 0];
    r.syy = a[0];
    r.sum_w = a[1 * ms + 1];
    r.n_kept = k;
    r.stepwise = -1;
    std::memcpy(r.depname, ctx->depname, sizeof r.depname - 1);
    r.has_constant = ctx->has_cons;
    r.aweighted = opt.weighted && !opt.fweights ? 1 : 0;
    if (!mem_obj_create("regress", OBJ_EST, k, &r, sizeof r)) return fail();

    const std::vector<double> sums = raw_row(a, ms, l + 1, 1, shifted);
    const std::vector<double> xty = raw_row(a, ms, l + 1, 0, shifted);
    const std::vector<double> xty_shifted(a, a + l + 1);
    if (!mat_store_row("mns", sums.data(), f, l) || !mat_store_row("xTy", xty.data(), f, l)) return fail();
    // Without a constant, the factor term that holds one may come after a
    // covariate's term: the raw columns are then not the shifted ones plus
    // earlier ones, and the same columns are dropped in both designs only
    // when none is. The block is kept for a raw fit in the other case.
    bool ordered = true;
    for (const ShiftedColumn& e : shifted) ordered = ordered && e.base < e.column;
    std::vector<double> block;
    if (!ordered)
        for (int i = f; i <= l; ++i) block.insert(block.end(), a + static_cast<int64_t>(i) * ms + f, a + static_cast<int64_t>(i) * ms + l + 1);
    std::vector<double> m(static_cast<size_t>(k) * k);
    // The block the last inversion reads, for the refinement of the
    // coefficients.
    std::vector<double> solved;
    auto keep_block = [&] {
        solved.clear();
        for (int i = f; i <= l; ++i) solved.insert(solved.end(), a + static_cast<int64_t>(i) * ms + f, a + static_cast<int64_t>(i) * ms + l + 1);
    };
    keep_block();
    // The design's columns as the sums hold them (about the shifts, then
    // raw), for the rank decision, over the sample the design pass marked.
    AnovaRankData data(ctx, opt, shift, a[1 * ms + 1]);
    if (int rc = invert(a, f, l, &m, data)) return rc;
    bool dropped = false;
    for (int i = f; i <= l; ++i) dropped = dropped || a[static_cast<int64_t>(i) * ms + i] == 0;
    std::vector<ShiftedColumn> moved = shifted;
    FitUnits kept;
    if (!ordered && dropped) {
        for (int i = f; i <= l; ++i)
            std::copy(block.begin() + static_cast<long>(i - f) * k, block.begin() + static_cast<long>(i - f + 1) * k,
                      a + static_cast<int64_t>(i) * ms + f);
        raw_block(a, ms, f, k, shifted);
        moved.clear();
        keep_block();
        AnovaRankData raw(ctx, opt, {}, a[1 * ms + 1]);
        if (int rc = invert(a, f, l, &m, raw)) return rc;
    }
    // The coefficients in the terms the block was inverted in (about the
    // shifts, then raw: those from the raw variance and X'y would lose the
    // digits the shift cancels), refined on the normal equations.
    double* g = a + static_cast<int64_t>(f) * ms + f;
    // Kept columns nearly collinear about their means: the inverse, the
    // coefficients and the residuals' sum of squares from sums held to
    // twice a double's precision, in the same terms.
    RegPrecise precise;
    {
        const std::vector<std::vector<double>> none;
        if (int rc = est_anova_precise(ctx, opt, moved.empty() ? none : shift, solved, xty_shifted[1], a, &precise)) {
            est_clear(false);
            return rc;
        }
    }
    if (precise.kx > 0) {
        b->assign(static_cast<size_t>(k), 0.0);
        (*b)[0] = reg_precise_intercept(precise);
        for (int j = 0; j < precise.kx; ++j) (*b)[static_cast<size_t>(j) + 1] = precise.beta[static_cast<size_t>(j)];
        out->rss = precise.rss;
        out->explained = r.syy - precise.rss;
    } else {
        out->explained = refined_coefficients(g, ms, solved, (moved.empty() ? xty : xty_shifted).data() + f, k, b);
    }
    if (precise.kx == 0 && !est_anova_sums_resolve(solved, b->data(), k, r.syy, r.sum_w, r.syy - out->explained)) {
        // The residuals from the data; the block was inverted in raw terms
        // where no shift was kept.
        const std::vector<std::vector<double>> none;
        double rss = 0;
        bool done = false;
        if (int rc = est_anova_rss_refine(ctx, opt, moved.empty() ? none : shift, f, k, g, ms, b->data(), &rss, &done)) {
            est_clear(false);
            return rc;
        }
        if (done) {
            out->explained = r.syy - rss;
            out->rss = rss;
        }
    }
    if (!moved.empty()) {
        kept = fit_terms(g, ms, m, f, k, moved);
        // The coefficients in those terms too, y's centre in the constant's:
        // a prediction formed from the raw ones, whose intercepts carry the
        // shifts times the slopes, loses the shifts' digits.
        if (kept.k > 0 && ctx->has_cons) {
            kept.b = *b;
            kept.b[0] += ctx->y_center;
        }
        if (ordered) {
            unshift(g, ms, &m, b->data(), f, k, moved);
        } else {
            // Every column kept: M stays the identity, b := T^-1 b and
            // G := T^-1 G T^-T.
            solve_unipotent(moved, f, k, b->data(), 1, 1);
            solve_unipotent(moved, f, k, g, ms, k);
            for (int i = 0; i < k; ++i)
                for (int j = i + 1; j < k; ++j) std::swap(g[i * ms + j], g[j * ms + i]);
            solve_unipotent(moved, f, k, g, ms, k);
        }
        for (double& x : m) x = round_near_integer(x);
    }
    if (!mat_store_sym("VCE", a, f, l)) return fail();
    if (kept.k > 0 && est_fit_units_store(kept)) return fail();
    if (precise.kx > 0 && store_leverage(precise, moved)) return fail();
    if (!mat_store_strided("L", MAT_SPARSE, m.data(), k, 0, k - 1, 0, k - 1)) return fail();
    if (g_interp.break_flag) return fail();
    return 0;
}

}  // namespace

int est_anova_fit(AnovaContext* ctx, const AnovaOptions& opt, AnovaFitSums* sums) {
    *sums = AnovaFitSums{};
    const int ms = mat_matsize();
    std::vector<double> a;
    try {
        a.assign(static_cast<size_t>(ms) * ms, 0.0);
    } catch (const std::bad_alloc&) {
        return ERR_WORK_ALLOC;
    }
    AnovaSample sample;
    if (int rc = est_anova_design(ctx, opt, a.data(), &sample)) {
        // Sums that overflowed leave no earlier results looking like this fit's.
        if (rc == 1400) est_clear(false);
        return rc;
    }
    est_anova_levels(ctx);
    if (opt.detail)
        if (est_anova_detail(ctx, false)) return 1;
    est_anova_permute(ctx, a.data());
    std::vector<ShiftedColumn> shifted;
    for (int p = est_anova_term_next(ctx, -1); p >= 0; p = est_anova_term_next(ctx, p))
        shifted_columns(ctx, p, sample.shift, &shifted);
    MatTypeGuard est_type(OBJ_EST);
    int rc = save(ctx, opt, a.data(), shifted, sample.shift, sums);
    if (!rc && opt.nrepeated) {
        rc = est_anova_repeated(ctx, opt, sample);
        if (rc) est_clear(false);
    }
    return rc;
}
