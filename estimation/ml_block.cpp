// The estimation sample of a likelihood fit read a block of observations at a time, and the sums its evaluators form over a block.
#include "estimation/ml_block.h"

#include <algorithm>
#include <cstring>

#include "data/columns.h"
#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/invariant.h"
#include "engine/memory.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "estimation/est_sample.h"
#include "estimation/num_cross.h"

namespace {

constexpr size_t B = ML_BLOCK_OBS;

// Makes the block's rows from its columns, once per block.
void make_rows(const MlBlock& b) {
    if (b.rows_ready) return;
    const int stride = num_cross_stride(b.ncols);
    const size_t size = static_cast<size_t>(stride) * ML_BLOCK_OBS;
    if (b.rows.size() != size) {
        b.rows.assign(size, 0.0);
        b.scaled.assign(size, 0.0);
        b.sums.assign(static_cast<size_t>(stride) * NUM_CROSS_LANES, 0.0);
    }
    b.stride = stride;
    num_cross_transpose(b.x.data(), ML_BLOCK_OBS, b.ncols, b.n, b.rows.data(), stride);
    b.rows_ready = true;
}

}  // namespace


MlBlockReader::MlBlockReader(const MlContext* ctx, bool want_y, int extra_var)
    : first_(g_est_model.first), last_(g_est_model.last), next_obs_(g_est_model.first),
      nreg_(g_est_model.nvars - 1), constant_(ctx->has_constant != 0),
      weighted_(ctx->weighted != 0), want_y_(want_y), offset_var_(ctx->offset_var),
      extra_var_(extra_var),
      raw_(B), keep_(B), cols_(static_cast<size_t>(std::max(nreg_, 0)) + 4) {
    if (last_ > g_ds.nobs) last_ = g_ds.nobs;
    if (first_ < 1) first_ = next_obs_ = 1;
}

void MlBlockReader::size_block(MlBlock* b) const {
    const int ncols = nreg_ + (constant_ ? 1 : 0);
    if (b->ncols == ncols && !b->x.empty()) return;
    b->ncols = ncols;
    b->x.assign(static_cast<size_t>(ncols > 0 ? ncols : 1) * B, 0.0);
    b->obs.assign(B, 0);
    b->outcome.assign(B, 0);
    b->w.assign(B, 1.0);
    b->off.assign(B, 0.0);
    b->y.assign(B, 0.0);
    b->extra.assign(B, 0.0);
}

int MlBlockReader::double_columns(MlBlock* b) {
    double** cols = cols_.data();
    int m = 0;
    if (weighted_) cols[m++] = b->w.data();
    if (offset_var_ > 0) cols[m++] = b->off.data();
    if (want_y_) cols[m++] = b->y.data();
    if (extra_var_ > 0) cols[m++] = b->extra.data();
    for (int j = 0; j < nreg_; ++j) cols[m++] = b->x.data() + j * B;
    return m;
}

void MlBlockReader::finish_block(MlBlock* b, int n) const {
    b->n = n;
    b->rows_ready = false;
    if (!weighted_) std::fill_n(b->w.begin(), n, 1.0);
    if (offset_var_ <= 0) std::fill_n(b->off.begin(), n, 0.0);
    if (constant_) std::fill_n(b->x.begin() + static_cast<long>(nreg_ * B), n, 1.0);
}

void MlBlockReader::keep_blocks() {
    if (store_ || last_ < first_) return;
    const int doubles = (weighted_ ? 1 : 0) + (offset_var_ > 0 ? 1 : 0) + (want_y_ ? 1 : 0) +
                        (extra_var_ > 0 ? 1 : 0) + nreg_;
    const size_t per_obs = 2 * sizeof(int) + sizeof(double) * static_cast<size_t>(doubles);
    if (2 * per_obs > static_cast<size_t>(g_mem.width)) return;
    // Room for every in-range observation; the pages the sample does not
    // use are never touched.
    if (!store_.allocate(per_obs * static_cast<size_t>(last_ - first_ + 1))) store_.release();
}

void MlBlockReader::rewind() {
    next_obs_ = first_;
    served_ = 0;
    steps_ = 0;
    if (store_ && !complete_) {
        recording_ = true;
        used_ = 0;
        kept_.clear();
    }
}

void MlBlockReader::keep(MlBlock* b, int steps) {
    const size_t n = static_cast<size_t>(b->n);
    const int m = double_columns(b);
    const size_t bytes = 2 * n * sizeof(int) + static_cast<size_t>(m) * n * sizeof(double);
    ORVEX_INVARIANT(used_ + bytes <= store_.size());
    unsigned char* at = store_.data() + used_;
    std::memcpy(at, b->obs.data(), n * sizeof(int));
    std::memcpy(at + n * sizeof(int), b->outcome.data(), n * sizeof(int));
    unsigned char* d = at + 2 * n * sizeof(int);
    for (int j = 0; j < m; ++j) std::memcpy(d + j * n * sizeof(double), cols_[static_cast<size_t>(j)], n * sizeof(double));
    kept_.push_back(Kept{used_, b->n, steps});
    used_ += bytes;
}

bool MlBlockReader::serve(MlBlock* b, int* rc) {
    if (served_ >= kept_.size()) {
        // The runs after the last block with sample observations.
        *rc = sys_poll_steps(last_ - first_ + 1 - steps_);
        return false;
    }
    const Kept& k = kept_[served_++];
    steps_ += k.steps;
    if ((*rc = sys_poll_steps(k.steps)) != 0) return false;
    const size_t n = static_cast<size_t>(k.n);
    const unsigned char* at = store_.data() + k.at;
    std::memcpy(b->obs.data(), at, n * sizeof(int));
    std::memcpy(b->outcome.data(), at + n * sizeof(int), n * sizeof(int));
    const int m = double_columns(b);
    const unsigned char* d = at + 2 * n * sizeof(int);
    for (int j = 0; j < m; ++j) std::memcpy(cols_[static_cast<size_t>(j)], d + j * n * sizeof(double), n * sizeof(double));
    finish_block(b, k.n);
    return true;
}

bool MlBlockReader::next(MlBlock* b, int* rc) {
    *rc = 0;
    size_block(b);
    if (complete_) return serve(b, rc);
    while (next_obs_ <= last_) {
        const int count = std::min<int>(static_cast<int>(B), last_ - next_obs_ + 1);
        const DatRun run = dat_run(next_obs_, count);
        next_obs_ += count;
        steps_ += count;
        if ((*rc = sys_poll_steps(count)) != 0) return false;
        // The sample code and the block's variables are read together, a
        // record at a time, and then packed down to the sample.
        vars_.clear();
        outs_.clear();
        const auto want = [&](int v, double* to) {
            vars_.push_back(v);
            outs_.push_back(to);
        };
        want(g_est_sample.code, raw_.data());
        if (weighted_) want(g_est_sample.weight, b->w.data());
        if (offset_var_ > 0) want(offset_var_, b->off.data());
        if (want_y_) want(g_est_model.vars[0], b->y.data());
        if (extra_var_ > 0) want(extra_var_, b->extra.data());
        for (int j = 0; j < nreg_; ++j) want(g_est_model.vars[j + 1], b->x.data() + j * B);
        dat_read_columns(run, vars_.data(), static_cast<int>(vars_.size()), outs_.data());
        int n = 0;
        for (int t = 0; t < count; ++t) {
            const double c = raw_[static_cast<size_t>(t)];
            if (c == 0) continue;
            keep_[static_cast<size_t>(n)] = t;
            b->outcome[static_cast<size_t>(n)] = static_cast<int>(c) - 1;
            b->obs[static_cast<size_t>(n)] = run.first + t;
            ++n;
        }
        if (n == 0) continue;
        if (n < count)
            for (size_t j = 1; j < outs_.size(); ++j)
                for (int m = 0; m < n; ++m) outs_[j][m] = outs_[j][keep_[static_cast<size_t>(m)]];
        finish_block(b, n);
        if (recording_) {
            keep(b, steps_);
            steps_ = 0;
        }
        return true;
    }
    // A whole pass has been read: the later ones are served from the kept blocks.
    if (recording_) {
        recording_ = false;
        complete_ = true;
    }
    return false;
}

void ml_block_xb(const MlBlock& b, const double* beta, double* xb) {
    const int n = b.n;
    const double* off = b.off.data();
    for (int t = 0; t < n; ++t) xb[t] = off[t];
    for (int j = 0; j < b.ncols; ++j) {
        const double bj = beta[j];
        const double* x = b.col(j);
        for (int t = 0; t < n; ++t) xb[t] += bj * x[t];
    }
}

void ml_block_xv(const MlBlock& b, const double* v, double* g) {
    make_rows(b);
    double* sums = b.sums.data();
    num_cross_row1(b.rows.data(), b.stride, v, b.n, sums, false);
    for (int j = 0; j < b.ncols; ++j) g[j] += sums[j];
}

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
    for (int i0 = 0; i0 < b.ncols; i0 += NUM_CROSS_LANES) {
        num_cross_rows4(rows, s, w + i0, n, diagonal ? i0 : 0, s, sums, false);
        for (int r = 0; r < NUM_CROSS_LANES && i0 + r < b.ncols; ++r) {
            const int i = i0 + r;
            double* h = H + static_cast<size_t>(r0 + i) * stride + c0;
            for (int j = diagonal ? i : 0; j < b.ncols; ++j) h[j] += sums[r * s + j];
        }
    }
}
