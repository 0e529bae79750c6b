// Group summaries: the cells of one or two grouping variables and the statistics of a response in each.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "data/dataset.h"

// A tally holds at most this many cells.
constexpr int SUM_MAX_CELLS = 375;

// The options of tabulate ..., summarize() and of oneway.
struct SummarizeOptions {
    bool table = false;        // the table of means is shown
    bool means = false, sd = false, freq = false, obs = false;
    bool anova = false;        // the analysis-of-variance table is printed
    bool missing = false, wrap = false, label = true;
    bool analytic = true;      // aweights, or no weights
    bool bonferroni = false, sidak = false, scheffe = false;
    bool any_compare = false;
    bool want_anova = false;   // the analysis of variance or a comparison
    int shown() const { return means + sd + freq + obs; }
};

// One cell. The tally keeps the weighted count, mean and corrected sum of
// squares of the response (updated about the running mean, so that the
// spread of large values is not lost, and taken again about that mean where
// it swamps the spread); the means pass replaces them by the mean, the
// corrected sum of squares and the cell size n_i.
struct SummarizeCell {
    double sw = 0;       // sum of the normalised weights; the size after the pass
    double mean = 0;
    // What the rounding of a mean that swamps the spread leaves over: the
    // cell's mean is mean + rest (0 elsewhere).
    double rest = 0;
    double ss = 0;       // sum of w (y - mean)^2
    int32_t count = 0;   // observations
    int first_obs = 0;   // the cell's values are read back from it
    double key[2] = {};  // numeric values of the grouping variables
    std::string skey[2]; // string values of the grouping variables
};

struct SummarizeTally {
    double total_weight = 0;   // sum of the raw weights, N when unweighted
    int n = 0;                 // observations in all cells
    int group[2] = {};         // grouping variables (0 for none)
    bool group_str[2] = {};
    int response = 0;
    bool missing = false, weighted = false, analytic = true;
    std::vector<SummarizeCell> cells;   // in cell order
    int ngroups() const { return group[1] ? 2 : 1; }
};

// The statistics of one cell, or of cells pooled.
struct CellStats {
    double mean = MISSING, sd = MISSING, freq = 0, ss = 0;
    double count = 0;
};

// tabulate with summarize(response), or oneway with an empty response (the
// parsed varlist's first variable summarized by its second). Clears r()
// itself once the tally is made, and then sets *r_clear_pending to false.
// Returns the return code.
int tab_summarize(const char* response, bool* r_clear_pending);

// Reads the options; oneway gives the defaults of the oneway command.
int sum_options(SummarizeOptions* opt, bool oneway, int ngroups);
// The pass over the data into the tally's cells.
int sum_tally(SummarizeTally* tally, const SummarizeOptions& opt);
// The statistics of one cell's sums, and of all cells pooled.
CellStats sum_cell_stats(const SummarizeTally& tally, const SummarizeCell& cell);
CellStats sum_total_stats(const SummarizeTally& tally);
// Adds the sums of b into a, about their pooled mean (carrying the means'
// rests where either has one).
void sum_cell_accumulate(SummarizeCell* a, const SummarizeCell& b);

// The tables of means (means_tables.cpp): prints the table when asked for and,
// with one grouping variable, turns every cell into its mean, corrected sum
// of squares and size, and returns the pooled statistics and the within-cell
// sum of squares. Returns the return code.
int sum_tables(SummarizeTally* tally, const SummarizeOptions& opt, CellStats* total, double* rss);
