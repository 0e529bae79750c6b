// Which columns a fit keeps: the one decision every fit, test and model test reads.
#pragma once
#include <vector>

// The columns as the fit uses them, given by their sums: c holds the k x k
// cross-products about the means (row stride ld; weighted, and about the
// group means where the fit conditions on groups), mean the k means (null
// when the fit conditions on groups and has no constant to find), n the
// total weight. has_constant: the model has its own constant, or conditions
// on groups.
// The columns' values as the fit uses them, for the columns whose
// remainder the sums leave within their own rounding of tol: the decision
// then settles the column from the data. Implemented by the fits, which
// read the data.
struct NumRankData {
    virtual ~NumRankData() = default;
    // One pass over the sample for e = sum over t of a[t] (x_use[t] - m_use[t])
    // (m the columns' means, or 0 where mean is null; the weights as the
    // fit takes them): sums[0] = sum w e, sums[1] = sum w e^2, and
    // sums[2 + t] = sum w (x_use[t] - m_use[t]) e for t < nuse. Returns 0,
    // the Break code or 9801.
    virtual int residual_moments(const int* use, const double* a, int nuse, const double* mean, double* sums) = 0;
};

// Whether a column takes one value in the sample: every value of positive
// weight equal, as a double, to the first one read (within each group
// where the fit conditions on groups). The sums cannot tell that apart
// from a spread at the level of their rounding; the data can, exactly.
struct NumOneValue {
    virtual ~NumOneValue() = default;
    // *one receives whether column c of the sums is of one value. Returns
    // 0, the Break code or 9801.
    virtual int one_value(int c, bool* one) = 0;
};

// The answers from flags that a caller's own pass over the data set: one[c]
// is 1 for a column of one value.
struct NumOneValueFlags : NumOneValue {
    const unsigned char* one = nullptr;
    explicit NumOneValueFlags(const unsigned char* flags) : one(flags) {}
    int one_value(int c, bool* is_one) override {
        *is_one = one[c] != 0;
        return 0;
    }
};

// What the decision may read beyond the sums.
struct NumRankSource {
    // The relative rounding of the sums (of each cross-product against the
    // lengths of its two columns): a few units in the last place for
    // compensated sums, more for plain running totals over many
    // observations.
    double rounding = 0;
    // The data behind the sums (column c of the sums is the data's column
    // c), or null: a column the sums cannot settle is then taken as they
    // decide it.
    NumRankData* data = nullptr;
    // The data asked whether a column whose spread is within
    // NUM_ONE_VALUE_DOUBT of its mean takes one value, or null: such a
    // column is then taken as one value when its spread is within
    // NUM_ZERO_SPREAD of its mean (a guess from the sums' rounding).
    NumOneValue* values = nullptr;
    // Per column the relative rounding of its cross-products (that of
    // columns l and m the larger of the two), or null: every product
    // rounds as rounding says. Sums exact for some columns (whole numbers
    // of modest size) round less than plain totals of the others.
    const double* column_rounding = nullptr;
};

struct NumRankColumns {
    const double* c = nullptr;
    int ld = 0;
    int k = 0;
    const double* mean = nullptr;
    double n = 0;
    bool has_constant = true;
    NumRankSource source;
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

// A column whose spread (root mean square about its mean) exceeds this
// fraction of its mean's size is not of one value whatever the rounding of
// the sums: every fit forms them about centres within the data (or moves
// them to the means), where a column of one value has deviations all
// equal and a spread of rounding far below this, some units in the last
// place of its mean at most (NUM_ZERO_SPREAD). A column within it is asked
// of the data (NumRankSource::values); so a pass over a column costs only
// where a spread is that small.
inline constexpr double NUM_ONE_VALUE_DOUBT = 1e-9;

// The sum of squares about the mean within which the sums cannot tell a
// column of one value from one of a spread at their rounding: n times the
// square of NUM_ONE_VALUE_DOUBT of the mean's size (n the total weight).
double num_one_value_doubt(double n, double mean);

// Whether column c of the sums, of sum of squares d about its mean, is of
// one value: a column of no such length is; one whose d exceeds doubt
// (num_one_value_doubt, or a caller's bound on its sums' rounding) is not;
// one within it is asked of the data (values, which must be given). 0, the
// Break code or 9801.
int num_one_value(NumOneValue* values, int c, double d, double doubt, bool* one);

// Decides which columns are kept. Where the model has a constant or the
// columns span one (the column of ones within tol of their span, judged on
// the columns as they stand), each column is read about its mean, and a
// column of one value in the sample (as the data say, cols.source.values)
// is the constant's direction: with a constant of the model's own it goes,
// without one it may come back as the carrier; every other column is
// judged by its centred length. Otherwise the columns are judged as they
// stand. Each column is scaled to unit length, and a Householder QR in the caller's
// order sets aside each column whose remainder after the kept columns
// before it is at most tol of its length, the others keeping their order
// (limited pivoting). A column whose remainder from the sums lies within
// their rounding of tol (estimated from its coefficients on the kept
// columns) is settled from the data when cols.source.data is given: its residual
// on the kept columns before it, formed observation by observation from the
// sums' coefficients and refined by least-squares steps, each from a pass
// over the data, until a step moves its remainder by no more than rounding
// (a few steps at most). Returns 0, 9801
// when the work cannot be allocated, or the data pass's code.
int num_rank_decide(const NumRankColumns& cols, double tol, NumRank* out);

// The same QR on vectors given as they stand (constraint rows, hypothesis
// rows): vector j is a[j * ld .. j * ld + len - 1]. Each is scaled to unit
// length and a Householder QR in the caller's order sets aside each vector
// whose remainder after the vectors kept before it is at most tol of its
// length (a vector of zero length goes too), the others keeping their order.
// kept receives count flags, 1 for a kept vector. Returns 0.
int num_rank_vectors(const double* a, int count, int len, int ld, double tol, unsigned char* kept);
