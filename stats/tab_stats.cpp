// Statistics of two-way tables: chi-squared tests, Cramér's V, gamma, tau-b and Fisher's exact test.
#include "stats/tab_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/missing.h"
#include "data/numeric.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/output.h"
#include "engine/results.h"

// ---------------------------------------------------------------- the table

void TabIntTable::assign(int rows, int cols, const std::vector<int32_t>& counts) {
    // The size and cells must be in place before the loops, because at() uses ncols to find a
    // cell.
    nrows = rows;
    ncols = cols;
    cells = counts;
    row_tot.assign(static_cast<size_t>(rows), 0);
    col_tot.assign(static_cast<size_t>(cols), 0);
    total = 0;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            row_tot[i] += at(i, j);
            col_tot[j] += at(i, j);
        }
    for (int i = 0; i < rows; ++i) total += row_tot[i];
}

// Dropping an empty row leaves the column totals unchanged, so both lists can be taken from the
// margins as they stand. The kept cells are copied out before assign changes ncols, on which at()
// depends. A table of zeros ends up 0 x 0.
void TabIntTable::drop_empty() {
    std::vector<int> rows, cols;
    for (int i = 0; i < nrows; ++i)
        if (row_tot[i] != 0) rows.push_back(i);
    for (int j = 0; j < ncols; ++j)
        if (col_tot[j] != 0) cols.push_back(j);
    std::vector<int32_t> kept;
    kept.reserve(rows.size() * cols.size());
    for (int i : rows)
        for (int j : cols) kept.push_back(at(i, j));
    assign(static_cast<int>(rows.size()), static_cast<int>(cols.size()), kept);
}

// ---------------------------------------------------------------- statistics

namespace {

double expected(const TabIntTable& t, int i, int j) {
    // The margins are converted before multiplying, which avoids integer overflow and integer
    // division. The total must not be 0; callers check that first.
    return static_cast<double>(t.row_tot[i]) * static_cast<double>(t.col_tot[j]) / static_cast<double>(t.total);
}

// The counts of the cells that form concordant (a) and discordant (d) pairs
// with cell (i, j): below-right plus above-left, and below-left plus
// above-right.
void concordance(const TabIntTable& t, int i, int j, double* a, double* d) {
    double ca = 0, cd = 0;
    for (int k = 0; k < t.nrows; ++k) {
        // Cells in the same row or column are ties and count for neither side.
        if (k == i) continue;
        for (int l = 0; l < t.ncols; ++l) {
            if (l == j) continue;
            if ((k > i) == (l > j))
                ca += t.at(k, l);
            else
                cd += t.at(k, l);
        }
    }
    *a = ca;
    *d = cd;
}

// a and d hold the pair counts per cell, row-major. p and q are their sums weighted by the cell
// counts, so each pair is counted twice, once from either end. For rows (3, 1) and (2, 4), p = 3*4
// + 4*3 = 24 and q = 1*2 + 2*1 = 4.
struct Concord {
    std::vector<double> a, d;
    double p = 0, q = 0;
};

// Every cell scans the whole table, so the work grows with the square of the number of cells.
Concord concord_totals(const TabIntTable& t) {
    Concord c;
    const size_t n = static_cast<size_t>(t.nrows) * t.ncols;
    c.a.resize(n);
    c.d.resize(n);
    for (int i = 0; i < t.nrows; ++i)
        for (int j = 0; j < t.ncols; ++j) {
            const size_t k = static_cast<size_t>(i) * t.ncols + j;
            concordance(t, i, j, &c.a[k], &c.d[k]);
            c.p += t.at(i, j) * c.a[k];
            c.q += t.at(i, j) * c.d[k];
        }
    return c;
}

}  // namespace

double tab_chi2_stat(const TabIntTable& t, bool lr) {
    // Guards the division by the total in expected().
    if (t.total <= 0) return MISSING;
    double x = 0;
    for (int i = 0; i < t.nrows; ++i)
        for (int j = 0; j < t.ncols; ++j) {
            const double e = expected(t, i, j), n = t.at(i, j);
            if (lr) {
                // The logarithm of 0 is not finite, so a single empty cell makes G missing as a
                // whole.
                if (n <= 0 || e <= 0) return MISSING;
                x += n * std::log(n / e);
            } else {
                if (e <= 0) return MISSING;
                x += (n - e) * (n - e) / e;
            }
        }
    return lr ? 2 * x : x;
}

double tab_cramers_v(const TabIntTable& t, double pearson) {
    // The 2 x 2 case works from the cells and ignores pearson, which keeps the sign of the
    // association. Rows (3, 1) and (2, 4) give (12 - 2) / sqrt(4*6*5*5) = 0.408.
    if (t.nrows == 2 && t.ncols == 2) {
        const double den = std::sqrt(static_cast<double>(t.row_tot[0]) * static_cast<double>(t.row_tot[1]) *
                                     static_cast<double>(t.col_tot[0]) * static_cast<double>(t.col_tot[1]));
        if (den <= 0) return MISSING;
        return (static_cast<double>(t.at(0, 0)) * t.at(1, 1) - static_cast<double>(t.at(0, 1)) * t.at(1, 0)) / den;
    }
    // A table with a single row or column has m = 0 and returns missing before the division.
    const int m = std::min(t.nrows, t.ncols) - 1;
    if (is_missing(pearson) || t.total <= 0 || m <= 0) return MISSING;
    return std::sqrt(pearson / static_cast<double>(t.total) / m);
}

TabEstimate tab_gamma(const TabIntTable& t) {
    const Concord c = concord_totals(t);
    const double s = c.p + c.q;
    // No concordant or discordant pairs at all, as in a one-row table, leaves gamma undefined.
    if (s <= 0) return {MISSING, MISSING};
    double sum = 0;
    for (int i = 0; i < t.nrows; ++i)
        for (int j = 0; j < t.ncols; ++j) {
            const size_t k = static_cast<size_t>(i) * t.ncols + j;
            const double u = c.q * c.a[k] - c.p * c.d[k];
            sum += t.at(i, j) * u * u;
        }
    // With p = 24 and q = 4, gamma is 20/28 = 0.714. The doubled pair counts cancel in the ratio.
    return {(c.p - c.q) / s, 4 * std::sqrt(sum) / (s * s)};
}

TabEstimate tab_taub(const TabIntTable& t) {
    const Concord c = concord_totals(t);
    const double n = static_cast<double>(t.total);
    // dr and dc count the ordered pairs that are not tied on the row and on the column. For row
    // totals 4 and 6, dr = 100 - 16 - 36 = 48. One nonempty row or column gives 0, hence the
    // missing result.
    double dr = n * n, dc = n * n;
    for (int i = 0; i < t.nrows; ++i) dr -= static_cast<double>(t.row_tot[i]) * t.row_tot[i];
    for (int j = 0; j < t.ncols; ++j) dc -= static_cast<double>(t.col_tot[j]) * t.col_tot[j];
    if (dr <= 0 || dc <= 0) return {MISSING, MISSING};
    const double w = std::sqrt(dr * dc);
    const double tau = (c.p - c.q) / w;
    double sum = 0;
    for (int i = 0; i < t.nrows; ++i)
        for (int j = 0; j < t.ncols; ++j) {
            const size_t k = static_cast<size_t>(i) * t.ncols + j;
            const double d = 2 * w * (c.a[k] - c.d[k]) + tau * (t.row_tot[i] * dc + t.col_tot[j] * dr);
            sum += t.at(i, j) * d * d;
        }
    const double v = sum - n * n * n * tau * tau * (dr + dc) * (dr + dc);
    // Rounding can push a variance of about 0 below it; it is set to 0 so that the square root
    // stays defined.
    return {tau, v < 0 ? 0 : std::sqrt(v) / (dr * dc)};
}

// ---------------------------------------------------------------- Fisher's exact test

namespace {

// Enumerates every table with the margins of t, column by column and within
// a column row by row, each cell running over the counts that still allow
// the remaining rows to take the rest of the column. The score of a table
// is sum over columns of ln c_j! - sum of ln n_ij!; its probability is
// exp(score - K) with K = ln N! - sum of ln r_i!.
class FisherWalk {
public:
    explicit FisherWalk(const TabIntTable& t) : t_(t) {
        // Log factorials up to the total are tabulated once, because every cell of every
        // enumerated table needs one.
        lnfact_.resize(static_cast<size_t>(t.total) + 1);
        lnfact_[0] = 0;
        for (int64_t k = 1; k <= t.total; ++k) lnfact_[k] = lnfact_[k - 1] + std::log(static_cast<double>(k));
        rows_left_.assign(t.row_tot.begin(), t.row_tot.end());
        cur_.assign(static_cast<size_t>(t.nrows) * t.ncols, 0);
        double k = lnfact_[t.total];
        for (int i = 0; i < t.nrows; ++i) k -= lnfact_[t.row_tot[i]];
        konst_ = k;
        double s = 0;
        for (int j = 0; j < t.ncols; ++j) {
            s += lnfact_[t.col_tot[j]];
            for (int i = 0; i < t.nrows; ++i) s -= lnfact_[t.at(i, j)];
        }
        // Tables whose probability ties with the observed one count despite
        // rounding of the scores.
        threshold_ = s * (1 + std::ldexp(1.0, -47));
        observed_n11_ = t.at(0, 0);
        is_2x2_ = t.nrows == 2 && t.ncols == 2;
    }

    // 0 when every table was visited, 1 when Break stopped the walk.
    int run() {
        // The column terms are the same for every table, so they are added once here and the cells
        // only subtract from them.
        double base = 0;
        for (int j = 0; j < t_.ncols; ++j) base += lnfact_[t_.col_tot[j]];
        return column(0, base);
    }

    double p() const { return p_; }
    double left() const { return left_; }
    double right() const { return right_; }

private:
    int column(int j, double score) {
        // The rows' remainders add up to the last column's total because both margins share one
        // total, so there is nothing left to choose. cur_ is not filled for this column; only its
        // first cell is passed on, and that matters only for a 2 x 2 table.
        if (j == t_.ncols - 1) {
            // The last column takes what every row has left.
            double s = score;
            for (int i = 0; i < t_.nrows; ++i) s -= lnfact_[rows_left_[i]];
            return visit(s, cur_[0]);
        }
        int64_t below = 0;
        for (int i = 0; i < t_.nrows; ++i) below += rows_left_[i];
        return cell(0, j, t_.col_tot[j], below, score);
    }

    // Fills cell (i, j) with the column's remaining count col_left; below is
    // the sum of what rows i.. have left.
    int cell(int i, int j, int64_t col_left, int64_t below, double score) {
        // The last row has no choice either. The lower bound applied in the rows above guarantees
        // that the rest fits into what this row has left.
        if (i == t_.nrows - 1) {
            const int64_t n = col_left;
            rows_left_[i] -= n;
            cur_[static_cast<size_t>(i) * t_.ncols + j] = static_cast<int32_t>(n);
            int rc = column(j + 1, score - lnfact_[n]);
            rows_left_[i] += n;
            return rc;
        }
        const int64_t after = below - rows_left_[i];
        // The rows below can absorb at most after, so this cell must take the excess. With row
        // totals 4, 6 and a first column of 5, the first cell runs from max(0, 5 - 6) = 0 to
        // min(4, 5) = 4, giving five tables.
        const int64_t lo = std::max<int64_t>(0, col_left - after);
        const int64_t hi = std::min<int64_t>(rows_left_[i], col_left);
        for (int64_t n = lo; n <= hi; ++n) {
            rows_left_[i] -= n;
            cur_[static_cast<size_t>(i) * t_.ncols + j] = static_cast<int32_t>(n);
            int rc = cell(i + 1, j, col_left - n, after, score - lnfact_[n]);
            // The count is given back before rc is tested, so rows_left_ is restored on a Break as
            // well. cur_ needs no reset, as each cell is written again before the next table is
            // visited.
            rows_left_[i] += n;
            if (rc) return rc;
        }
        return 0;
    }

    int visit(double score, int64_t n11) {
        if (sys_poll_step()) return 1;
        // Tables more probable than the observed one enter none of the sums, the one-sided ones
        // included. That loses nothing in the tail pointing away from the expected count, where
        // the probabilities only fall.
        if (score > threshold_) return 0;
        const double prob = std::exp(score - konst_);
        p_ += prob;
        if (is_2x2_) {
            if (n11 <= observed_n11_) left_ += prob;
            if (n11 >= observed_n11_) right_ += prob;
        }
        return 0;
    }

    // Held by reference, so the table must outlive the walk.
    const TabIntTable& t_;
    std::vector<double> lnfact_;
    std::vector<int64_t> rows_left_;
    std::vector<int32_t> cur_;
    double konst_ = 0;
    double threshold_ = 0;
    int64_t observed_n11_ = 0;
    bool is_2x2_ = false;
    double p_ = 0, left_ = 0, right_ = 0;
};

}  // namespace

int tab_fisher_exact(const TabIntTable& t, double* p, double* p1) {
    *p = *p1 = MISSING;
    // An empty table is not an error: both p-values stay missing and the return is 0. A Break
    // leaves them missing too.
    if (t.total <= 0 || t.nrows < 1 || t.ncols < 1) return 0;
    FisherWalk walk(t);
    if (walk.run()) return 1;
    *p = std::min(1.0, walk.p());
    if (t.nrows == 2 && t.ncols == 2) {
        const double e = expected(t, 0, 0), n11 = t.at(0, 0);
        // The tail is taken on the side where the observed count lies. For rows (3, 1) and (2, 4),
        // 3 exceeds the expected 2, so the right tail applies: (60 + 6)/252 = 0.262, against
        // 132/252 = 0.524 two-sided.
        const double one = n11 < e ? walk.left() : n11 > e ? walk.right() : std::min(walk.left(), walk.right());
        *p1 = std::min(1.0, one);
    }
    return 0;
}

// ---------------------------------------------------------------- printing and posting

int tab_stat_line(const char* label, int df, double value, double second, int mode) {
    const int len = static_cast<int>(std::strlen(label));
    g_out.style = STYLE_TEXT;
    if (df == -1) {
        out_spaces(25 - len);
        out_text(label);
    } else {
        char dft[16];
        std::snprintf(dft, sizeof dft, "%d", df);
        // The 2 stands for the parentheses. "Pearson chi2" with df 4 gets 25 - 12 - 1 - 2 = 10
        // spaces.
        out_spaces(25 - len - static_cast<int>(std::strlen(dft)) - 2);
        out_text(label);
        out_char('(');
        out_styled(STYLE_RESULT, dft);
        out_char(')');
    }
    out_text(" = ");
    g_out.style = STYLE_RESULT;
    // Mode 3 ignores value and prints only the p-value, after 16 spaces.
    if (mode == 3) {
        out_spaces(16);
        out_print_num("%5.3f", second);
    } else {
        out_print_num("%8.4f", value);
        // A missing second value drops the whole Pr or ASE part; Cramer's V relies on this.
        if (!is_missing(second)) {
            {
                OutStyleGuard text(STYLE_TEXT);
                out_spaces(2);
                out_text(mode == 1 ? " Pr = " : "ASE = ");
            }
            out_print_num("%5.3f", second);
        }
    }
    return out_newline();
}

namespace {

// Keeps r() and the numbered result in step; the slot numbers are fixed per statistic, whichever
// ones are requested.
void post(const char* name, int slot, double value) {
    res_post_r_scalar(name, value);
    g_result[slot] = value;
}

}  // namespace

int tab_statistics(const TabIntTable& t, const TabStatRequest& req) {
    const int df = (t.nrows - 1) * (t.ncols - 1);
    // Computed even without a chi2 request, because Cramer's V is derived from it.
    const double x = tab_chi2_stat(t, false);
    if (req.chi2) {
        const double p = is_missing(x) ? MISSING : num_chiprob(x, df);
        // Results are posted before their line is printed, so a Break during output does not lose
        // them.
        post("chi2", 4, x);
        post("p", 5, p);
        if (tab_stat_line("Pearson chi2", df, x, p, 1)) return 1;
    }
    if (req.lrchi2) {
        const double g = tab_chi2_stat(t, true);
        const double p = is_missing(g) ? MISSING : num_chiprob(g, df);
        post("chi2_lr", 6, g);
        post("p_lr", 7, p);
        if (tab_stat_line("likelihood-ratio chi2", df, g, p, 1)) return 1;
    }
    if (req.v) {
        const double v = tab_cramers_v(t, x);
        post("CramersV", 9, v);
        if (tab_stat_line("Cramer's V", -1, v, MISSING, 0)) return 1;
    }
    if (req.gamma) {
        const TabEstimate g = tab_gamma(t);
        post("gamma", 10, g.value);
        post("ase_gam", 11, g.ase);
        if (tab_stat_line("gamma", -1, g.value, g.ase, 0)) return 1;
    }
    if (req.taub) {
        const TabEstimate k = tab_taub(t);
        post("taub", 12, k.value);
        post("ase_taub", 13, k.ase);
        if (tab_stat_line("Kendall's tau-b", -1, k.value, k.ase, 0)) return 1;
    }
    if (req.exact) {
        double p = MISSING, p1 = MISSING;
        // A Break inside the enumeration returns before anything is posted for the exact test,
        // while the statistics above keep their posted values.
        if (tab_fisher_exact(t, &p, &p1)) return 1;
        post("p_exact", 8, p);
        if (tab_stat_line("Fisher's exact", -1, MISSING, p, 3)) return 1;
        // The one-sided value is posted and printed only for a 2 x 2 table; for other sizes slot
        // 14 is left untouched.
        if (t.nrows == 2 && t.ncols == 2) {
            post("p1_exact", 14, p1);
            if (tab_stat_line("1-sided Fisher's exact", -1, MISSING, p1, 3)) return 1;
        }
    }
    g_out.style = STYLE_RESULT;
    return g_interp.break_flag;
}
