// Statistics of two-way tables: chi-squared tests, Cramér's V, gamma, tau-b and Fisher's exact test.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The integer counts of a two-way table in display order (rows and columns
// ascending by value), with their margins.
struct TabIntTable {
    int nrows = 0;
    int ncols = 0;
    std::vector<int32_t> cells;   // nrows x ncols, row-major
    std::vector<int64_t> row_tot;
    std::vector<int64_t> col_tot;
    int64_t total = 0;

    int32_t at(int i, int j) const { return cells[static_cast<size_t>(i) * ncols + j]; }
    // Sets the size and the cells (row-major) and computes the margins.
    void assign(int rows, int cols, const std::vector<int32_t>& counts);
    // Removes the rows and then the columns whose counts are all 0.
    void drop_empty();
};

// A statistic with its asymptotic standard error.
struct TabEstimate {
    double value;
    double ase;
};

// Pearson's X (lr false) or the likelihood-ratio G (lr true); G is missing
// when a cell is 0, X when an expected count is 0.
double tab_chi2_stat(const TabIntTable& t, bool lr);
// Cramér's V from Pearson's X: signed for a 2 x 2 table; missing when a
// denominator is 0.
double tab_cramers_v(const TabIntTable& t, double pearson);
// Goodman and Kruskal's gamma and Kendall's tau-b with their asymptotic
// standard errors; missing when a denominator is 0.
TabEstimate tab_gamma(const TabIntTable& t);
TabEstimate tab_taub(const TabIntTable& t);
// Fisher's exact test by enumeration of every table with the observed
// margins: the two-sided p and, for a 2 x 2 table, the one-sided p (missing
// otherwise). Each table counts one poll step; 1 when Break stopped it,
// else 0.
int tab_fisher_exact(const TabIntTable& t, double* p, double* p1);

// Which statistics the command asked for.
struct TabStatRequest {
    bool chi2, lrchi2, v, gamma, taub, exact;
};
// Computes, posts in r() and the numbered results, and prints the requested
// statistics in their fixed order; returns the break flag.
int tab_statistics(const TabIntTable& t, const TabStatRequest& req);
// One statistic line: the label ending in column 25 (with "(df)" when df is
// not -1), " = ", then the value and the second value as the mode says
// (0 ASE, 1 Pr, 3 exact p).
int tab_stat_line(const char* label, int df, double value, double second, int mode);
