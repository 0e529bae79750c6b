// Which columns a fit keeps: the one decision every fit, test and model test reads.
#pragma once
#include <vector>

// The columns as the fit uses them, given by their sums: c holds the k x k
// cross-products about the means (row stride ld; weighted, and about the
// group means where the fit conditions on groups), mean the k means (null
// when the fit conditions on groups and has no constant to find), n the
// total weight. has_constant: the model has its own constant, or conditions
// on groups.
struct NumRankColumns {
    const double* c = nullptr;
    int ld = 0;
    int k = 0;
    const double* mean = nullptr;
    double n = 0;
    bool has_constant = true;
};

struct NumRank {
    // 1 for a kept column, in the caller's order.
    std::vector<unsigned char> kept;
    // The model's constant is its own or lies in the columns' span; the
    // columns were then judged about their means.
    bool spans_constant = false;
    // Without a constant of its own, when the columns span it: the kept
    // column that brings the constant in (judged about the means, it is the
    // others and the constant), else -1.
    int carrier = -1;
    int n_kept() const;
};

// The tolerance of the decision: a column whose remainder after the kept
// columns before it is at most this fraction of its own length is set
// aside. The sweep's relative factor (set tol 1, a fraction of a squared
// pivot, 1e-9 by default) maps to it as 100 times that factor, 1e-7 by
// default.
double num_rank_tol();

// Decides which columns are kept. Where the model has a constant or the
// columns span one (the column of ones within tol of their span, judged on
// the columns as they stand), each column is read about its mean, and a
// column whose spread is rounding of its mean is the constant's direction:
// with a constant of the model's own it goes, without one it may come back
// as the carrier. Otherwise the columns are judged as they stand. Each
// column is scaled to unit length, and a Householder QR in the caller's
// order sets aside each column whose remainder after the kept columns
// before it is at most tol of its length, the others keeping their order
// (limited pivoting). Returns 0, or 9801 when the work cannot be allocated.
int num_rank_decide(const NumRankColumns& cols, double tol, NumRank* out);
