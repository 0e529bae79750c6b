// One-way analysis of variance: the table, Bartlett's test and the multiple comparisons of cell means.
#pragma once

// One cell of the grouping variable after the pass over the cells: its
// mean, corrected sum of squares, size n_i and first observation, and what
// the rounding of a mean that swamps the cell's spread left over (0
// elsewhere).
struct OnewayCell {
    double mean;
    double ss;
    double n;
    int first_obs;
    double rest = 0;
    // The difference of the means of this cell and another, rests included.
    double mean_less(const OnewayCell& o) const { return (mean - o.mean) + (rest - o.rest); }
};

// What the group-summary engine hands over: the cells in cell order, the
// pooled corrected sum of squares TSS, the total count N and the
// within-cell sum of squares RSS, with the options.
struct OnewayRequest {
    int response, group;            // variable numbers
    const OnewayCell* cells;
    int k;
    double tss, n_total, rss;
    bool anova, bonferroni, scheffe, sidak, wrap, label;
};

// Computes and posts r(N), r(mss), r(df_m), r(rss), r(df_r), r(F),
// r(chi2bart) and r(df_bart) (numbered results 1 to 6, 10 and 11), prints
// the table with anova and each comparison asked for; returns the return
// code.
int oneway_anova(const OnewayRequest& req);

// Bartlett's test over the cells with two or more observations and a
// positive variance: chi2 and its degrees of freedom (0 and missing chi2
// when fewer than two such cells remain), with the counts of the cells left
// out as single-observation or zero-variance cells.
struct OnewayBartlett {
    double chi2;
    int df;
    int single;
    int zero_var;
};
OnewayBartlett oneway_bartlett(const OnewayCell* cells, int k);

// The p-value of the comparison of two means differing by diff, with cell
// sizes n1 and n2, under method 1 Bonferroni, 2 Scheffé or 3 Šidák; missing
// when it cannot be computed, at most 1.
double oneway_adjusted_p(int method, int k, double diff, double n1, double n2, double ms_r, double df_r);
