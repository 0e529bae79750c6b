// The estimation sample of a likelihood fit read a block of observations at a time, and the sums its evaluators form over a block.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

#include "estimation/est_fit_units.h"
#include "matrix/num_units.h"
#include "platform/large_pages.h"

struct EstModel;
struct EstSampleVars;
struct MlContext;

// Observations read per block: large enough that the per-block work is
// small beside the per-observation work, small enough that a block's
// columns stay in the cache.
constexpr int ML_BLOCK_OBS = 512;

// Where a column of a block lies: in the block's own storage, or in the
// blocks a reader keeps (MlBlockReader::next).
template <class T>
struct MlCol {
    T* p = nullptr;
    T& operator[](std::size_t i) const { return p[i]; }
    T* data() const { return p; }
};

// One block of sample observations. The regressor columns (the model's
// elements after the dependent variable, then a column of ones when the
// model has a constant) are stored one after another, ML_BLOCK_OBS apart:
// column j of observation t is x[j * ML_BLOCK_OBS + t].
struct MlBlock {
    int n = 0;                 // sample observations in the block
    int ncols = 0;             // regressor columns, the constant's included
    MlCol<int> obs;            // their observation numbers
    MlCol<int> outcome;        // the sample code less 1 (0 failure, 1 success)
    MlCol<double> w;           // weight, 1 without weights
    MlCol<double> off;         // offset, 0 without one
    MlCol<double> y;           // the dependent variable, when asked for
    MlCol<double> extra;       // a further variable of the estimator, when asked for
    MlCol<double> x;
    const double* col(int j) const { return x.data() + static_cast<std::size_t>(j) * ML_BLOCK_OBS; }
    // The same regressors observation by observation, made from x by the
    // first cross-product sum over the block: row t starts at
    // rows[t * stride], stride is ncols rounded up to a multiple of 4 and
    // the columns past ncols are 0. scaled and sums are the work areas of
    // those sums.
    MlCol<double> rows;
    mutable std::vector<double> scaled, sums;
    mutable int stride = 0;
    mutable bool rows_ready = false;
    // Points the columns at storage of the block's own, made for ncols
    // columns when it is not; the values are then undefined.
    void own(int ncols);
    // A copy would show the other block's storage; a move keeps its own.
    MlBlock() = default;
    MlBlock(const MlBlock&) = delete;
    MlBlock& operator=(const MlBlock&) = delete;
    MlBlock(MlBlock&&) = default;
    MlBlock& operator=(MlBlock&&) = default;

private:
    std::vector<double> store_;
    std::vector<int> istore_;
};

// The doubles and the ints a block of ncols columns takes.
std::size_t ml_block_doubles(int ncols);
std::size_t ml_block_ints();
// Points the columns of b (ncols of them) at d and i, of those sizes.
void ml_block_point(MlBlock* b, int ncols, double* d, int* i);

// Walks the sample of the current fit (the marker and weight of
// est_mark_sample, the model as the sample preparation left it)
// over the in-range, a block at a time.
class MlBlockReader {
public:
    // With want_y the dependent variable is read too, and with extra_var
    // above 0 that variable into the block's extra column.
    MlBlockReader(const MlContext* ctx, bool want_y, int extra_var = 0);
    // Fills the next block that holds sample observations; false at the
    // end, or with *rc set to the Break code when Break is pending.
    //
    // A pass over the whole sample from its start keeps its blocks (with
    // the rows their sums made) while they fit in ML_BLOCK_CACHE_BYTES; the
    // passes after it hand those out again instead of reading the data:
    // the columns of *b then show a kept block until the next call of
    // next() or rewind(). The values are those a reading gives.
    bool next(MlBlock* b, int* rc);
    // The next call of next() starts over at the sample's first block.
    void rewind();
    // From the next pass on, regressor j (the constant's column excluded)
    // is read less shift[j]; an empty shift reads the columns as they are.
    void set_shift(std::vector<double> shift);
    // From the next pass on, the columns (the constant's included), read
    // less their shifts, are read as X A: a (ncols x ncols, row-major) with
    // a unit diagonal, whose columns with entries off the diagonal refer
    // only to columns before them or to columns left as they are. An empty
    // a reads the columns as they are.
    void set_combination(std::vector<double> a);
    // The shifts the sample's preparation chose for the regressors (the
    // matrix "shf", with the constant's 0 last): a regressor's mean where
    // it swamps the regressor's spread, 0 elsewhere. Empty when there are
    // none to apply.
    // With every, each regressor's sample mean (the matrix "mns") instead.
    std::vector<double> regressor_shifts(bool every = false) const;
    int n_regressors() const { return nreg_; }
    bool has_offset() const { return offset_var_ > 0; }
    // From the next pass on, the offset is read less shift.
    void set_offset_shift(double shift);
    // Whether the passes now replay kept blocks (for the tests).
    bool replaying() const { return kept_whole_; }
    // The offset's mean over the sample (0 without an offset), read apart
    // from the blocks. *rc receives the Break code.
    double offset_mean(int* rc) const;

private:
    // Reads the variables vars (the sample code first) block by block,
    // apart from the blocks of the fit, and calls row(cols, t) for each
    // observation t of a block in the sample: cols[c * B + t] is variable
    // c's value. Returns the Break code or 0.
    template <class F>
    int each_sample_row(const std::vector<int>& vars, F row) const;

    const EstModel& model_;          // the context's record, read as it stands
    const EstSampleVars& sample_;
    int first_, last_, next_obs_;
    int nreg_;
    bool constant_, weighted_, want_y_;
    int offset_var_;
    int extra_var_;
    std::vector<double> raw_;
    std::vector<int> keep_;
    std::vector<int> vars_;        // the variables read per block, and
    std::vector<double*> outs_;    // where each goes
    std::vector<double> shift_;    // what each regressor is read less
    double offset_shift_ = 0;      // what the offset is read less
    // The columns read as combinations (est_fit_combinations).
    std::vector<FitCombination> combine_;  // in descending order of col

    // Reads the next block of the data into *b, whose columns are where it
    // is read to; false at the end.
    bool read(MlBlock* b, int* rc);
    // Records what the caller's block made of the kept block lent to it.
    void take_back();
    // Forgets the kept blocks; with never, keeps none from now on.
    void forget(bool never);
    int ncols() const { return nreg_ + (constant_ ? 1 : 0); }
    // The doubles of a kept block: its columns, rows, and the weights,
    // offset, y and extra columns that the fit has.
    size_t kept_doubles() const;
    // Points the columns of b at kept block at; a column the fit does not
    // have at ones_ (the weights) or zeros_.
    void point_kept(MlBlock* b, size_t at);
    std::vector<double> ones_, zeros_;
    // The blocks of the pass from the start, each of ml_block_doubles and
    // ml_block_ints: in memory of their own, whose pages are only touched
    // as blocks are kept.
    LargeArray<double> kept_d_;
    LargeArray<int> kept_i_;
    std::vector<int> kept_n_;        // each kept block's observations
    std::vector<int> kept_span_;     // the observations each block spans
    std::vector<char> kept_rows_;    // whether its rows are made
    size_t replay_ = 0;              // the next kept block to hand out
    bool keeping_ = true;            // the pass under way is being kept
    bool may_keep_ = true;           // the sample fits the budget
    bool kept_whole_ = false;        // the kept blocks are a whole pass
    MlBlock* lent_ = nullptr;        // the caller's block showing kept block lent_at_
    size_t lent_at_ = 0;
};

// The most memory the blocks kept by a reader take.
constexpr size_t ML_BLOCK_CACHE_BYTES = size_t{256} << 20;

// A fit whose regressors of large mean are read about their sample means:
// such a regressor is then not nearly collinear with the intercepts in the
// Hessian, and the maximizer reaches the same maximum as on centred data.
// Regressors of ordinary location are read as they stand.
// eqs (filled by the caller) say where each equation's coefficients and
// intercepts stand; the intercepts absorb the shift.
struct MlCentring {
    std::vector<double> mean;
    std::vector<NumUnitsEquation> eqs;
    // Every regressor is read about its mean, whatever its location: for a
    // likelihood that is not concave everywhere in its coefficients, where
    // a step from an indefinite Hessian is loaded on the diagonal and the
    // loaded step depends on the terms it is taken in.
    bool every = false;
    // An equation whose columns start at first: with a constant at
    // intercept, that constant takes up the shifts; without one, when the
    // sample preparation found the regressors spanning the constant, the
    // columns that make it up take them up in their shares. Nothing
    // otherwise.
    void add_equation(bool has_constant, int first, int intercept);
    // The offset is read about its sample mean as well, the intercepts
    // taking up its location (or, without a constant, the columns that make
    // it up, each by its share): an offset far from zero then leaves the
    // starting values, the steps and the digits of the probabilities as
    // they are for the offset about its mean. The offset enters every
    // equation with coefficient 1.
    bool offset = false;
    double offset_mean = 0;
    // Reads the reader's regressors of large mean (and with offset, the
    // offset) about their means from now on and moves the coefficients b
    // into those terms; nothing without an intercept. 0 or the Break code.
    int start(MlBlockReader* reader, double* b);
    // The coefficients b and their variance V (k x k, row stride matsize)
    // back to the data's terms. With kept given, *kept first receives V in
    // the fit's terms with the regressors' shifts (est_fit_units.h); it
    // stays empty (k 0) when no regressor was shifted. The offset's shift moves the intercepts alone.
    // With b_kept given as well (k values), it receives the coefficients in
    // the terms of *kept: about the regressors' shifts, with the offset's
    // location out of the intercepts as in the data's terms.
    void finish(double* b, double* V, int k, FitUnits* kept = nullptr, double* b_kept = nullptr) const;
    // The map P (k x k, row-major) from the fit's terms to the data's: b =
    // P b~ plus the offset's location in the intercepts, V = P V~ P'.
    void map(double* P, int k) const;
    // The combinations alone (k x k, row-major): the fit's columns are the
    // columns about their shifts times A, P is A moved to the data's terms.
    void span(double* A, int k) const;
    // Whether the offset's location is taken up by the columns that make up
    // the constant (then b = 0 is not b~ = 0 on them).
    // Whether start read some column less its fit on others (near_span).
    bool combined() const { return !span_.empty(); }
    // After start, before finish: the coefficients b and their variance V
    // (k x k, row stride matsize) in the fit's combined terms, with the map
    // P back to the data's terms and the combinations A (each k x k,
    // row-major), as est_fit_map_store keeps them for the tests. False,
    // with nothing taken, where start combined no column, or where the
    // offset's location, which the intercepts hold in the fit's terms, sits
    // in a combined column (b = P b~ would not hold).
    bool combined_terms(const double* b, const double* V, int k, std::vector<double>* P, std::vector<double>* A,
                        std::vector<double>* Vt, std::vector<double>* bt) const;
    bool offset_in_columns() const { return offset_mean != 0 && !absorb_.empty(); }
    // After start: moves the starting values b (in the fit's terms) of
    // the columns that make up the constant of an equation without one by
    // minus the offset's mean, so that they take up its location as a
    // constant's start does: the start's index is then the offset about its
    // mean, not the offset where it lies, which may put every probability
    // at 0 or 1.
    void start_spanning_columns(double* b) const;
    // A one-equation fit (the constant's column last, when it has one, or
    // cut points in its place) reads a column near the span of the columns
    // before it less its least-squares fit on them (EST_NEAR_SPAN, left by
    // the preparation), and every regressor about its mean (without a
    // constant or columns that make it up, as it stands): the Hessian then
    // keeps in that column's direction the digits that its sums lose, and
    // the coefficients and their variance are mapped back by finish().
    // Ancillary parameters after the columns' coefficients (tobit's scale)
    // are left as they are.
    bool near_span = false;
    // The number of equations whose coefficients lie one after the other,
    // each over the same columns (and its own constant), that near_span
    // transforms alike.
    int n_equations = 1;

private:
    NumUnits units() const;
    std::vector<double> absorb_;   // the constant as a combination of the regressors
    std::vector<double> absorb_low_;   // its low parts, or empty (EST_CONSTANT_COMBINATION_LOW)
    std::vector<double> span_;     // A of near_span (k x k), empty when not used
    int span_k_ = 0;               // its k: the columns' coefficients, before any ancillary ones
    int start_shift(MlBlockReader* reader, double* b);
    // Moves the intercepts of b by sign x the offset's shift times dir.
    void move_intercepts(double* b, double dir) const;
};

// xb[t] = sum over the columns of beta[j] x[j][t], plus the offset.
void ml_block_xb(const MlBlock& b, const double* beta, double* xb);
// g[j] += sum over t of v[t] x[j][t], for the block's columns.
void ml_block_xv(const MlBlock& b, const double* v, double* g);
// H[(r0 + i) * stride + c0 + j] += sum over t of d[t] x[i][t] x[j][t]:
// the upper triangle (j >= i) when the block is diagonal (r0 == c0), every
// element otherwise. Each sum over the block is taken from zero in
// observation order and then added to H (and to g above).
void ml_block_xdx(const MlBlock& b, const double* d, double* H, int stride, int r0, int c0);
