// The estimation sample of a likelihood fit read a block of observations at a time, and the sums its evaluators form over a block.
#include "estimation/ml_block.h"

#include <algorithm>
#include <cmath>

#include "data/columns.h"
#include "data/dataset.h"
#include "engine/interp.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"
#include "matrix/num_cross.h"

namespace {

// Feeds a likelihood fit its estimation sample in blocks of at most B observations, stored column
// by column, and forms the index, gradient and Hessian sums over a block. The reader packs records
// down to sample rows, applies shifts and column combinations, and keeps finished blocks in memory
// where they fit, so that later passes replay them. The centring code chooses those shifts and
// combinations, moves the starting coefficients into the terms the fit will see, and moves the
// estimates and their variance back. The order of calls is equations added, then start, then the
// passes over the reader with a rewind between them, then finish.
constexpr size_t B = ML_BLOCK_OBS;

// Makes the block's rows from its columns, once per block.
void make_rows(const MlBlock& b) {
    // The scratch arrays are sized before the ready test, because a replayed block can arrive with
    // its rows already made in a block object whose scaled and sums were never sized for this
    // stride.
    const int stride = num_cross_stride(b.ncols);
    const size_t size = static_cast<size_t>(stride) * ML_BLOCK_OBS;
    if (b.scaled.size() != size) b.scaled.assign(size, 0.0);
    if (b.sums.size() != static_cast<size_t>(stride) * NUM_CROSS_LANES)
        b.sums.assign(static_cast<size_t>(stride) * NUM_CROSS_LANES, 0.0);
    if (b.rows_ready) return;
    b.stride = stride;
    double* rows = b.rows.data();
    num_cross_transpose(b.x.data(), ML_BLOCK_OBS, b.ncols, b.n, rows, stride);
    // The lanes between ncols and stride are zeroed because ml_block_xdx multiplies whole strides,
    // padding included.
    for (int t = 0; t < b.n; ++t)
        for (int j = b.ncols; j < stride; ++j) rows[static_cast<size_t>(t) * stride + j] = 0;
    b.rows_ready = true;
}

}  // namespace


// Counts the x columns, the row copy at its padded stride, and four single columns (w, off, y,
// extra), each B long. A block without columns is sized as if it had one; ml_block_point makes the
// same substitution, and the two must stay in step.
size_t ml_block_doubles(int ncols) {
    const size_t c = static_cast<size_t>(ncols > 0 ? ncols : 1);
    return (c + static_cast<size_t>(num_cross_stride(ncols > 0 ? ncols : 1)) + 4) * B;
}

size_t ml_block_ints() { return 2 * B; }

// Lays a block over memory the caller owns, in the order x, rows, w, off, y, extra. With 3 columns
// and a stride of 4, for instance, rows start at 3B, w at 7B and extra at 10B, which ends at the
// 11B doubles ml_block_doubles asks for.
void ml_block_point(MlBlock* b, int ncols, double* d, int* i) {
    const size_t c = static_cast<size_t>(ncols > 0 ? ncols : 1);
    b->ncols = ncols;
    b->stride = num_cross_stride(ncols);
    b->x.p = d;
    b->rows.p = d + c * B;
    b->w.p = b->rows.p + static_cast<size_t>(num_cross_stride(ncols > 0 ? ncols : 1)) * B;
    b->off.p = b->w.p + B;
    b->y.p = b->off.p + B;
    b->extra.p = b->y.p + B;
    b->obs.p = i;
    b->outcome.p = i + B;
}

// The pointers are set again even when the storage already has the right size, since the block may
// last have been pointed at the reader's kept memory.
void MlBlock::own(int nc) {
    if (store_.size() != ml_block_doubles(nc)) {
        store_.assign(ml_block_doubles(nc), 0.0);
        istore_.assign(ml_block_ints(), 0);
    }
    ml_block_point(this, nc, store_.data(), istore_.data());
}

// The range is clipped to the observations the dataset holds, and both first_ and next_obs_ move
// to 1 when the model starts lower. A range left with last_ below first_ reads as an empty sample.
MlBlockReader::MlBlockReader(const MlContext* ctx, bool want_y, int extra_var)
    : model_(*ctx->model), sample_(ctx->sample),
      first_(model_.first), last_(model_.last), next_obs_(model_.first),
      nreg_(model_.nvars - 1), constant_(ctx->has_constant != 0),
      weighted_(ctx->weighted != 0), want_y_(want_y), offset_var_(ctx->offset_var),
      extra_var_(extra_var),
      raw_(B), keep_(B) {
    if (last_ > g_ds.nobs) last_ = g_ds.nobs;
    if (first_ < 1) first_ = next_obs_ = 1;
}

// Gives the next block by one of three routes: replay of a complete kept set, a read into kept
// memory, or a read into the block's own storage. False with *rc zero is the end of the sample;
// false with *rc set is a failure. A block lent from kept memory must stay alive until the next
// call on the reader, because take_back looks into it.
bool MlBlockReader::next(MlBlock* b, int* rc) {
    *rc = 0;
    take_back();
    const int nc = ncols();
    if (kept_whole_) {
        if (replay_ >= kept_n_.size()) return false;
        // Replay polls with the number of observations the original read stepped over, which
        // includes chunks that had no sample row. If the first chunk was empty and the second gave
        // the block, the span is 2B although n is at most B.
        if ((*rc = sys_poll_steps(kept_span_[replay_])) != 0) return false;
        lent_at_ = replay_++;
        point_kept(b, lent_at_);
        b->n = kept_n_[lent_at_];
        b->rows_ready = kept_rows_[lent_at_] != 0;
        lent_ = b;
        return true;
    }
    if (keeping_ && !kept_d_) {
        // Room for every block of the in-range, each in full: pages that
        // no block reaches are never touched.
        const size_t blocks = (static_cast<size_t>(last_ >= first_ ? last_ - first_ + 1 : 0) + B - 1) / B;
        // The block count is rounded up, so 2B + 1 observations take 3 blocks. Chunks without
        // sample rows yield no block, so this is an upper bound.
        const size_t bytes = blocks * (kept_doubles() * sizeof(double) + ml_block_ints() * sizeof(int));
        // The size test comes before the allocations, so nothing is requested for an empty range
        // or one over the limit. Any failure here ends keeping for good, and control falls through
        // to the unkept read below.
        if (blocks == 0 || bytes > ML_BLOCK_CACHE_BYTES || !kept_d_.allocate(blocks * kept_doubles()) ||
            !kept_i_.allocate(blocks * ml_block_ints()))
            forget(true);
    }
    if (!keeping_) {
        b->own(nc);
        return read(b, rc);
    }
    const size_t at = kept_n_.size();
    point_kept(b, at);
    const int from = next_obs_;
    if (!read(b, rc)) {
        // Reaching the end without an error is what makes the kept set complete and fit for
        // replay. After an error the partial set is dropped, while a later rewind may start
        // keeping again.
        if (*rc) forget(false);
        else kept_whole_ = true;
        return false;
    }
    // The block is recorded after a successful read, so the three kept_ vectors stay of one length
    // and kept_n_.size() is the index of the next free slot.
    kept_n_.push_back(b->n);
    kept_span_.push_back(next_obs_ - from);
    kept_rows_.push_back(0);
    lent_at_ = at;
    lent_ = b;
    return true;
}

// Unlike ml_block_doubles, this counts w, off, y and extra just where the fit has them. The
// conditions must match those in point_kept, or one kept block would run into the next.
size_t MlBlockReader::kept_doubles() const {
    const int nc = ncols();
    const size_t c = static_cast<size_t>(nc > 0 ? nc : 1);
    const size_t columns = c + static_cast<size_t>(num_cross_stride(nc > 0 ? nc : 1)) + (weighted_ ? 1 : 0) +
                           (offset_var_ > 0 ? 1 : 0) + (want_y_ ? 1 : 0) + (extra_var_ > 0 ? 1 : 0);
    return columns * B;
}

// Points a block at slot number at of the kept memory, in the layout kept_doubles measures.
void MlBlockReader::point_kept(MlBlock* b, size_t at) {
    const int nc = ncols();
    const size_t c = static_cast<size_t>(nc > 0 ? nc : 1);
    if (ones_.empty()) {
        ones_.assign(B, 1.0);
        zeros_.assign(B, 0.0);
    }
    double* d = kept_d_.data() + at * kept_doubles();
    int* i = kept_i_.data() + at * ml_block_ints();
    b->ncols = nc;
    b->stride = num_cross_stride(nc);
    b->x.p = d;
    b->rows.p = d + c * B;
    d = b->rows.p + static_cast<size_t>(num_cross_stride(nc > 0 ? nc : 1)) * B;
    // A column the fit does not have is one column of its constant value
    // for every block.
    const auto column = [&](bool kept, std::vector<double>& shared) {
        // An absent column takes no room and points at the shared ones or zeros. The lambda
        // advances d for a present one, so the four calls below have an order that fixes the
        // layout. The fills in read write the same constants back into the shared arrays and leave
        // them unchanged.
        if (!kept) return shared.data();
        double* at_d = d;
        d += B;
        return at_d;
    };
    b->w.p = column(weighted_, ones_);
    b->off.p = column(offset_var_ > 0, zeros_);
    b->y.p = column(want_y_, zeros_);
    b->extra.p = column(extra_var_ > 0, zeros_);
    b->obs.p = i;
    b->outcome.p = i + B;
}

// Notes whether an evaluator made the lent block's rows, so that a replay can skip the transpose.
// It must run before the block is pointed elsewhere or the kept set is dropped.
void MlBlockReader::take_back() {
    if (!lent_) return;
    kept_rows_[lent_at_] = lent_->rows_ready ? 1 : 0;
    lent_ = nullptr;
}

void MlBlockReader::forget(bool never) {
    kept_d_.release();
    kept_i_.release();
    kept_n_.clear();
    kept_span_.clear();
    kept_rows_.clear();
    kept_whole_ = false;
    replay_ = 0;
    keeping_ = false;
    // Clearing lent_ keeps a later take_back from indexing the emptied kept_rows_.
    lent_ = nullptr;
    // may_keep_ outlives rewind, so never set here means that rewinding does not turn keeping on
    // again.
    if (never) may_keep_ = false;
}

// A complete kept set survives and is replayed from its first block. A partial one is discarded,
// because the new pass starts at first_ and would otherwise append blocks already held.
void MlBlockReader::rewind() {
    take_back();
    next_obs_ = first_;
    replay_ = 0;
    if (kept_whole_) return;
    forget(false);
    keeping_ = may_keep_;
}

// Kept blocks hold values under the old shift, so they are dropped. Keeping resumes just when the
// reader stands at its first observation, since a set begun midway would lack the earlier blocks.
// The other two setters follow the same rule.
void MlBlockReader::set_shift(std::vector<double> shift) {
    take_back();
    forget(false);
    keeping_ = may_keep_ && next_obs_ == first_;
    shift_ = std::move(shift);
}

// Takes a k by k matrix, k being ncols(), whose off-diagonal entries say what is added to a
// column. A matrix of another size, an empty one included, leaves the reader with no combinations.
void MlBlockReader::set_combination(std::vector<double> a) {
    take_back();
    forget(false);
    keeping_ = may_keep_ && next_obs_ == first_;
    combine_.clear();
    const int k = ncols();
    if (a.size() != static_cast<size_t>(k) * static_cast<size_t>(k)) return;
    combine_ = est_fit_combinations(a.data(), k);
}

// The shift is subtracted from the offset of later reads; a fit without an offset variable ignores
// it.
void MlBlockReader::set_offset_shift(double shift) {
    take_back();
    forget(false);
    keeping_ = may_keep_ && next_obs_ == first_;
    offset_shift_ = shift;
}

// Reads chunks until one has a sample row, so a returned block has n of at least 1. Shifts are
// applied first, then the constant is filled in, then columns are combined; MlCentring::start
// converts the coefficients in the matching order.
bool MlBlockReader::read(MlBlock* b, int* rc) {
    while (next_obs_ <= last_) {
        const int count = std::min<int>(static_cast<int>(B), last_ - next_obs_ + 1);
        const DatRun run = dat_run(next_obs_, count);
        next_obs_ += count;
        if ((*rc = sys_poll_steps(count)) != 0) return false;
        // The sample code and the block's variables are read together, a
        // record at a time, and then packed down to the sample.
        vars_.clear();
        outs_.clear();
        const auto want = [&](int v, double* to) {
            vars_.push_back(v);
            outs_.push_back(to);
        };
        // The sample code has to be asked for first: the packing loop below starts at output 1 and
        // so leaves raw_ alone.
        want(sample_.code, raw_.data());
        if (weighted_) want(sample_.weight, b->w.data());
        if (offset_var_ > 0) want(offset_var_, b->off.data());
        if (want_y_) want(model_.vars[0], b->y.data());
        if (extra_var_ > 0) want(extra_var_, b->extra.data());
        for (int j = 0; j < nreg_; ++j) want(model_.vars[j + 1], b->x.data() + j * B);
        dat_read_columns(run, vars_.data(), static_cast<int>(vars_.size()), outs_.data());
        int n = 0;
        for (int t = 0; t < count; ++t) {
            const double c = raw_[static_cast<size_t>(t)];
            if (c == 0) continue;
            keep_[static_cast<size_t>(n)] = t;
            // Code 0 means outside the sample and the codes above it number the outcomes from
            // zero, so a code of 3 is stored as outcome 2.
            b->outcome[static_cast<size_t>(n)] = static_cast<int>(c) - 1;
            b->obs[static_cast<size_t>(n)] = run.first + t;
            ++n;
        }
        if (n == 0) continue;
        b->n = n;
        b->rows_ready = false;
        // Packing in place works because keep_[m] is never below m: with rows 1, 4 and 5 kept,
        // they move to 0, 1 and 2, and no value is overwritten before it is read. A chunk wholly
        // in the sample needs no move.
        if (n < count)
            for (size_t j = 1; j < outs_.size(); ++j)
                for (int m = 0; m < n; ++m) outs_[j][m] = outs_[j][keep_[static_cast<size_t>(m)]];
        if (!weighted_) std::fill_n(b->w.data(), n, 1.0);
        if (!want_y_) std::fill_n(b->y.data(), n, 0.0);
        if (extra_var_ <= 0) std::fill_n(b->extra.data(), n, 0.0);
        if (offset_var_ <= 0) std::fill_n(b->off.data(), n, 0.0);
        else if (offset_shift_ != 0)
            for (int t = 0; t < n; ++t) b->off[static_cast<size_t>(t)] -= offset_shift_;
        for (size_t j = 0; j < shift_.size(); ++j) {
            double* x = b->x.data() + j * B;
            const double m = shift_[j];
            for (int t = 0; t < n; ++t) x[t] -= m;
        }
        // The constant is written after the shifts, so it stays 1, and before the combinations,
        // which may draw on it.
        if (constant_) std::fill_n(b->x.data() + static_cast<long>(nreg_ * B), n, 1.0);
        // Later columns first: the columns a combination takes in are
        // still as read.
        for (const FitCombination& c : combine_) {
            // The restrict qualifiers require that a combination never lists its own column among
            // its terms.
            double* __restrict x = b->x.data() + static_cast<size_t>(c.col) * B;
            for (const auto& [i, f] : c.terms) {
                const double* __restrict xi = b->x.data() + static_cast<size_t>(i) * B;
                for (int t = 0; t < n; ++t) x[t] += f * xi[t];
            }
        }
        return true;
    }
    return false;
}

// Takes the shifts from a stored one-row matrix, chosen by every, with one entry for each
// regressor; a further entry is accepted and ignored. An empty result means no shift, whether the
// matrix is absent, of another shape or all zeros.
std::vector<double> MlBlockReader::regressor_shifts(bool every) const {
    std::vector<double> shift;
    MatHandle h;
    if (!(mat_find(every ? "mns" : "shf", &h) && h.obj && h.rows == 1 && (h.cols == nreg_ || h.cols == nreg_ + 1))) return shift;
    bool any = false;
    for (int j = 0; j < nreg_; ++j) {
        shift.push_back(mat_get_elem(&h, 0, j));
        any = any || shift.back() != 0.0;
    }
    if (!any) shift.clear();
    return shift;
}

// Scans the range independently of the reader's position and passes values as read, before any
// shift. vars[0] must be the sample code, because it decides which rows are passed on; row finds
// variable c of record t at cols[c * B + t].
template <class F>
int MlBlockReader::each_sample_row(const std::vector<int>& vars, F row) const {
    const size_t nv = vars.size();
    std::vector<double> cols(nv * B);
    std::vector<double*> outs(nv);
    for (size_t c = 0; c < nv; ++c) outs[c] = cols.data() + c * B;
    for (int first = first_; first <= last_; first += static_cast<int>(B)) {
        const int count = std::min<int>(static_cast<int>(B), last_ - first + 1);
        if (int rc = sys_poll_steps(count)) return rc;
        dat_read_columns(dat_run(first, count), vars.data(), static_cast<int>(nv), outs.data());
        for (int t = 0; t < count; ++t)
            if (cols[static_cast<size_t>(t)] != 0) row(cols.data(), static_cast<size_t>(t));
    }
    return 0;
}

// The plain mean over the sample rows, without weights: offsets 2, 4 and 9 give 5. It is 0 without
// an offset, with no sample rows or on an error, so the caller must look at *rc.
double MlBlockReader::offset_mean(int* rc) const {
    *rc = 0;
    if (offset_var_ <= 0) return 0;
    double sum = 0;
    long n = 0;
    *rc = each_sample_row({sample_.code, offset_var_}, [&](const double* cols, size_t t) {
        sum += cols[B + t];
        ++n;
    });
    return *rc == 0 && n > 0 ? sum / static_cast<double>(n) : 0;
}

// The result points into mean and eqs and is good just until either of them changes.
NumUnits MlCentring::units() const {
    NumUnits u;
    u.ncols = static_cast<int>(mean.size());
    u.shift = mean.data();
    u.eqs = eqs.data();
    u.n_eqs = static_cast<int>(eqs.size());
    return u;
}

// An equation with its own constant names its intercept. Without one, the stored combination of
// columns that makes up the constant is used, and if there is none the equation is not added,
// which leaves it uncentred.
void MlCentring::add_equation(bool has_constant, int first, int intercept) {
    if (has_constant) {
        eqs.push_back({first, intercept, 1, 1.0});
        return;
    }
    // The combination is loaded once and shared by later equations. Their absorb pointers refer to
    // absorb_, so it must not be resized while eqs is in use.
    if (absorb_.empty()) {
        MatHandle h;
        if (!(mat_find(EST_CONSTANT_COMBINATION, &h) && h.obj && h.rows == 1)) return;
        absorb_.resize(static_cast<size_t>(h.cols));
        for (int j = 0; j < h.cols; ++j) absorb_[static_cast<size_t>(j)] = mat_get_elem(&h, 0, j);
        absorb_low_.clear();
        MatHandle hl;
        if (mat_find(EST_CONSTANT_COMBINATION_LOW, &hl) && hl.obj && hl.rows == 1 && hl.cols == h.cols) {
            absorb_low_.resize(static_cast<size_t>(h.cols));
            for (int j = 0; j < h.cols; ++j) absorb_low_[static_cast<size_t>(j)] = mat_get_elem(&hl, 0, j);
        }
    }
    NumUnitsEquation q;
    q.first = first;
    q.absorb = absorb_.data();
    eqs.push_back(q);
}

// Keeps the index unchanged while the offset is read about its mean: with mean 5, an offset of 8
// and a constant of 2 give 10, as do 3 and 7. A dir of 1 goes to the fit's terms and -1 comes
// back.
void MlCentring::move_intercepts(double* b, double dir) const {
    if (offset_mean == 0) return;
    for (const NumUnitsEquation& q : eqs)
        num_units_move_constant(q, static_cast<int>(absorb_.size()), b, dir * offset_mean);
}

// Passes the opposite of the amount start_shift moved by, for just those equations whose columns
// make up the constant.
void MlCentring::start_spanning_columns(double* b) const {
    if (offset_mean == 0) return;
    for (const NumUnitsEquation& q : eqs)
        if (q.absorb) num_units_move_constant(q, static_cast<int>(absorb_.size()), b, -offset_mean);
}

// Prepares the reader and rewrites b from the data's terms to the fit's. The equations must have
// been added already, and the reader should not have begun its pass, or its blocks would mix two
// sets of terms. A nonzero return is the error of the offset scan.
int MlCentring::start(MlBlockReader* reader, double* b) {
    span_.clear();
    span_k_ = 0;
    MatHandle h;
    // Without a constant or columns that make it up there is no equation
    // to centre, and the columns are read as they stand.
    // Equations of one form over the same columns share the transform.
    const int k = reader->n_regressors() + (!eqs.empty() && eqs[0].n_intercepts == 1 ? 1 : 0);
    const bool one_form = eqs.size() <= 1 || static_cast<int>(eqs.size()) == n_equations;
    bool use = near_span && one_form && mat_find(EST_NEAR_SPAN, &h) && h.obj;
    if (use && eqs.size() == 1 && eqs[0].n_intercepts > 1 && h.rows == k + 1 && h.cols == k + 1) {
        // Cut points in place of a constant: the transform holds when the
        // constant takes up nothing of the combined columns (every column
        // read about its mean leaves nothing at the means).
        for (int j = 0; j < k; ++j) use = use && mat_get_elem(&h, k, j) == 0.0 && mat_get_elem(&h, j, k) == 0.0;
    } else {
        use = use && h.rows == k && h.cols == k;
    }
    if (use) {
        span_.resize(static_cast<size_t>(k) * k);
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) span_[static_cast<size_t>(i) * k + j] = mat_get_elem(&h, i, j);
        span_k_ = k;
        // The combinations are meant for columns read about their means, so this switches
        // start_shift to the other matrix of shifts.
        every = true;
    }
    if (int rc = start_shift(reader, b)) return rc;
    if (span_.empty()) return 0;
    // The coefficients in the combined columns' terms: b = A b~ solved for
    // b~, the combined columns (whose entries refer to combined columns
    // before them) from the last, then the others.
    std::vector<char> combined(static_cast<size_t>(k), 0);
    // A column q with an off-diagonal entry is a combined one; the entry in row i is the multiple
    // of column i added to it.
    for (int i = 0; i < k; ++i)
        for (int q = 0; q < k; ++q)
            if (q != i && span_[static_cast<size_t>(i) * k + q] != 0.0) combined[static_cast<size_t>(q)] = 1;
    for (int e = 0; e < n_equations; ++e) {
        double* be = b + static_cast<size_t>(e) * k;
        // Combined columns are solved in pass 0 because the others need their final values. With k
        // = 3, a single off-diagonal entry 0.5 in row 0 of column 2, and b = (4, 1, 2), pass 0
        // leaves 2 and pass 1 makes b[0] = 4 - 0.5 * 2 = 3. The diagonal is taken as 1, so nothing
        // is divided.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = k - 1; i >= 0; --i) {
                if ((combined[static_cast<size_t>(i)] != 0) != (pass == 0)) continue;
                for (int q = 0; q < k; ++q)
                    if (q != i && combined[static_cast<size_t>(q)]) be[i] -= span_[static_cast<size_t>(i) * k + q] * be[q];
            }
    }
    reader->set_combination(span_);
    return 0;
}

// Centres the offset and the regressors where an intercept can take up the change. Without one, a
// shift would alter the model, so everything is left as read.
int MlCentring::start_shift(MlBlockReader* reader, double* b) {
    mean.clear();
    offset_mean = 0;
    bool intercepts = false;
    for (const NumUnitsEquation& q : eqs) intercepts = intercepts || q.n_intercepts > 0 || q.absorb;
    if (!intercepts) return 0;
    // Columns making up the constant are those of the regressors as read.
    const bool spans = absorb_.empty() || static_cast<int>(absorb_.size()) == reader->n_regressors();
    if (offset && spans && reader->has_offset()) {
        int rc = 0;
        const double m = reader->offset_mean(&rc);
        if (rc) return rc;
        // Offsets summing beyond the doubles' range are read as they are.
        if (std::isfinite(m) && m != 0) {
            offset_mean = m;
            move_intercepts(b, 1);
            reader->set_offset_shift(m);
        }
    }
    if (reader->n_regressors() == 0 || !spans) return 0;
    mean = reader->regressor_shifts(every);
    if (mean.empty()) return 0;
    bool any = false;
    for (size_t j = 0; j < mean.size(); ++j) {
        // One mean that is not finite drops all the regressor shifts; an offset shift already made
        // stays in force.
        if (!std::isfinite(mean[j])) {
            mean.clear();
            return 0;
        }
        // The columns that make up the constant are read as they stand.
        if (!absorb_.empty() && absorb_[j] != 0.0) mean[j] = 0.0;
        any = any || mean[j] != 0.0;
    }
    if (!any) {
        mean.clear();
        return 0;
    }
    // The coefficients move together with the columns. A constant of 5 and a slope of 3 on a
    // column shifted by 10 become 35 and 3, since 5 + 3x = 35 + 3(x - 10).
    num_units_to_fit(units(), b);
    reader->set_shift(mean);
    return 0;
}

// Undoes start in reverse order: combinations, then the offset's mean, then the regressor shifts.
// V is k by k inside rows of mat_matsize() entries. With no regressor shifts, kept comes back
// empty and b_kept is not written.
void MlCentring::finish(double* b, double* V, int k, FitUnits* kept, double* b_kept) const {
    if (kept) *kept = FitUnits{};
    // The columns' coefficients come first; ancillary parameters after
    // them (a scale) are read as they are.
    const int kc = span_k_, nb = span_k_ * n_equations;
    const int ms = mat_matsize();
    // With shifts as well, the data's V is P V~ P' with the whole map P
    // formed first: moving A V~ A', whose near-span rows are huge, by the
    // shifts would cancel them in the intercepts' rows.
    std::vector<double> v_fit;
    // The fit's V is copied here because the next step overwrites it, while the final product has
    // to start from the original.
    if (kc > 0 && nb <= k && !mean.empty()) {
        v_fit.resize(static_cast<size_t>(k) * k);
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) v_fit[static_cast<size_t>(i) * k + j] = V[static_cast<size_t>(i) * ms + j];
    }
    if (kc > 0 && nb <= k) {
        // b = A b~ and V = A V~ A', A one block for each equation, extended
        // by the identity.
        const auto A = [&](int i, int j) {
            // For two equations of kc = 2 and one ancillary parameter, nb is 4: A(3, 2) is row 1,
            // column 0 of span_, A(1, 2) is 0 across equations, and A(4, 4) is 1.
            if (i >= nb || j >= nb) return i == j ? 1.0 : 0.0;
            if (i / kc != j / kc) return 0.0;
            return span_[static_cast<size_t>(i % kc) * kc + j % kc];
        };
        std::vector<double> bt(b, b + k), t(static_cast<size_t>(k) * k, 0.0);
        for (int i = 0; i < nb; ++i) {
            double s = 0;
            for (int j = 0; j < nb; ++j) s += A(i, j) * bt[static_cast<size_t>(j)];
            b[i] = s;
        }
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) {
                double s = 0;
                for (int l = 0; l < k; ++l) s += A(i, l) * V[static_cast<size_t>(l) * ms + j];
                t[static_cast<size_t>(i) * k + j] = s;
            }
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) {
                double s = 0;
                for (int l = 0; l < k; ++l) s += t[static_cast<size_t>(i) * k + l] * A(j, l);
                V[static_cast<size_t>(i) * ms + j] = s;
            }
    }
    move_intercepts(b, -1);
    if (mean.empty()) return;
    // At this point b and V are free of combinations but still about the means, which are the
    // terms kept and b_kept are to hold; the steps below move them on to the data's terms.
    if (kept) {
        est_fit_units_from(units(), V, k, mat_matsize(), kept, b);
        est_fit_units_set_absorb_low(kept, absorb_low_);
    }
    if (b_kept) std::copy(b, b + k, b_kept);
    if (v_fit.empty()) {
        num_units_to_data(units(), b, V, k, ms);
        return;
    }
    // The null V makes this move the coefficients alone; V is formed below as P V~ P' from the
    // saved copy.
    num_units_to_data(units(), b, nullptr, k, ms);
    std::vector<double> P(static_cast<size_t>(k) * k), t(static_cast<size_t>(k) * k, 0.0);
    map(P.data(), k);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            double s = 0;
            for (int l = 0; l < k; ++l) s += P[static_cast<size_t>(i) * k + l] * v_fit[static_cast<size_t>(l) * k + j];
            t[static_cast<size_t>(i) * k + j] = s;
        }
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            double s = 0;
            for (int l = 0; l < k; ++l) s += t[static_cast<size_t>(i) * k + l] * P[static_cast<size_t>(j) * k + l];
            V[static_cast<size_t>(i) * ms + j] = s;
        }
}

// Gives the map P, the combination matrix A, and the fit's own V and b without the store's row
// padding. b and V must be as the fit left them, so this belongs before finish, which overwrites
// both.
bool MlCentring::combined_terms(const double* b, const double* V, int k, std::vector<double>* P,
                                 std::vector<double>* A, std::vector<double>* Vt, std::vector<double>* bt) const {
    if (!combined()) return false;
    const size_t kk = static_cast<size_t>(k) * k;
    const int ms = mat_matsize();
    P->resize(kk);
    A->resize(kk);
    map(P->data(), k);
    span(A->data(), k);
    bt->assign(b, b + k);
    if (offset_mean != 0) {
        // The fit read the offset about its mean, so its intercepts (or the
        // columns that make up the constant) hold that mean as well: b = P
        // (b~ + d), d the move that finish makes, once A d = d, which holds
        // where no column d moves was combined with others. Elsewhere the
        // terms are not kept.
        std::vector<double> d(static_cast<size_t>(k), 0.0);
        // Applied to a vector of zeros, the move yields d itself.
        move_intercepts(d.data(), -1);
        for (int q = 0; q < k; ++q) {
            if (d[static_cast<size_t>(q)] == 0) continue;
            for (int i = 0; i < k; ++i)
                if (i != q && (*A)[static_cast<size_t>(i) * k + q] != 0) {
                    P->clear();
                    A->clear();
                    bt->clear();
                    return false;
                }
        }
        for (int j = 0; j < k; ++j) (*bt)[static_cast<size_t>(j)] += d[static_cast<size_t>(j)];
    }
    Vt->resize(kk);
    for (int i = 0; i < k; ++i)
        std::copy(V + static_cast<size_t>(i) * ms, V + static_cast<size_t>(i) * ms + k, Vt->data() + static_cast<size_t>(i) * k);
    return true;
}

void MlCentring::span(double* A, int k) const {
    const int kc = span_k_, nb = span_k_ * n_equations;
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j)
            A[static_cast<size_t>(i) * k + j] =
                i < nb && j < nb ? (i / kc == j / kc ? span_[static_cast<size_t>(i % kc) * kc + j % kc] : 0.0)
                                 : i == j ? 1.0 : 0.0;
}

// Builds the matrix of the whole move to the data's terms by sending each column of A through the
// shift step, which for a linear step gives its matrix times A. Without shifts P is A.
void MlCentring::map(double* P, int k) const {
    span(P, k);
    if (mean.empty()) return;
    std::vector<double> col(static_cast<size_t>(k));
    for (int j = 0; j < k; ++j) {
        for (int i = 0; i < k; ++i) col[static_cast<size_t>(i)] = P[static_cast<size_t>(i) * k + j];
        num_units_to_data(units(), col.data(), nullptr, k, k);
        for (int i = 0; i < k; ++i) P[static_cast<size_t>(i) * k + j] = col[static_cast<size_t>(i)];
    }
}

// Overwrites xb with offset plus x times beta for the block's n rows; beta needs ncols entries.
void ml_block_xb(const MlBlock& b, const double* beta, double* xb) {
    const int n = b.n;
    const double* off = b.off.data();
    // The last column (the constant's, when there is one) is added to the
    // offset first: a constant that takes up an offset of large mean then
    // leaves the small remainder exact, and the index keeps the digits of
    // the regressors' terms added to it.
    const int last = b.ncols - 1;
    if (last < 0) {
        for (int t = 0; t < n; ++t) xb[t] = off[t];
        return;
    }
    {
        const double bj = beta[last];
        const double* x = b.col(last);
        for (int t = 0; t < n; ++t) xb[t] = off[t] + bj * x[t];
    }
    for (int j = 0; j < last; ++j) {
        const double bj = beta[j];
        const double* x = b.col(j);
        for (int t = 0; t < n; ++t) xb[t] += bj * x[t];
    }
}

// Adds the block's sums of v[t] x[j][t] to g, so the caller clears g once before a pass and not
// between blocks.
void ml_block_xv(const MlBlock& b, const double* v, double* g) {
    make_rows(b);
    double* sums = b.sums.data();
    num_cross_row1(b.rows.data(), b.stride, v, b.n, sums, false);
    for (int j = 0; j < b.ncols; ++j) g[j] += sums[j];
}

// Adds the sums of d[t] x[i][t] x[j][t] to the part of H that starts at row r0, column c0. When r0
// equals c0 the part is symmetric and just its upper triangle is added to; the entries below the
// diagonal are left as they were.
void ml_block_xdx(const MlBlock& b, const double* d, double* H, int stride, int r0, int c0) {
    make_rows(b);
    const int n = b.n, s = b.stride;
    const bool diagonal = r0 == c0;
    // The weight rows: d[t] x[i][t], each product rounded as it is formed.
    const double* rows = b.rows.data();
    double* w = b.scaled.data();
    for (int t = 0; t < n; ++t) {
        const double dt = d[t];
        const double* __restrict x = rows + static_cast<size_t>(t) * s;
        double* __restrict wt = w + static_cast<size_t>(t) * s;
        for (int i = 0; i < s; ++i) wt[i] = dt * x[i];
    }
    double* sums = b.sums.data();
    // Rows of H are formed a group of lanes at a time. With 6 columns and 4 lanes, the second
    // group starts at 4 and the bound on i0 + r stops it after rows 4 and 5, leaving the padding
    // lanes out of H.
    for (int i0 = 0; i0 < b.ncols; i0 += NUM_CROSS_LANES) {
        num_cross_rows4(rows, s, w + i0, n, diagonal ? i0 : 0, s, sums, false);
        for (int r = 0; r < NUM_CROSS_LANES && i0 + r < b.ncols; ++r) {
            const int i = i0 + r;
            double* h = H + static_cast<size_t>(r0 + i) * stride + c0;
            for (int j = diagonal ? i : 0; j < b.ncols; ++j) h[j] += sums[r * s + j];
        }
    }
}
