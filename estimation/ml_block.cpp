// The estimation sample of a likelihood fit read a block of observations at a time, and the sums its evaluators form over a block.
#include "estimation/ml_block.h"

#include <algorithm>

#include "data/columns.h"
#include "data/dataset.h"
#include "engine/interp.h"
#include "estimation/est_context.h"
#include "estimation/est_model.h"
#include "estimation/est_sample.h"

namespace {

constexpr size_t B = ML_BLOCK_OBS;

// Reads variable v over the run and keeps the entries of the sample; a run
// wholly in the sample is read straight into out.
void gather(const DatRun& run, int v, const std::vector<int>& keep, int n, double* raw, double* out) {
    if (n == run.count) {
        dat_read_column(run, v, out);
        return;
    }
    dat_read_column(run, v, raw);
    for (int t = 0; t < n; ++t) out[t] = raw[keep[static_cast<size_t>(t)]];
}

// sums[c] = sum over t of v[t] x[j + c][t] for the four columns from j.
// The four running sums are independent of one another, so they advance
// side by side, while each is still taken in observation order: each is
// the sum a loop over its one column would give.
void four_dots(const MlBlock& b, int j, const double* v, double* sums) {
    const double* __restrict x0 = b.col(j);
    const double* __restrict x1 = b.col(j + 1);
    const double* __restrict x2 = b.col(j + 2);
    const double* __restrict x3 = b.col(j + 3);
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int t = 0; t < b.n; ++t) {
        const double vt = v[t];
        s0 += vt * x0[t];
        s1 += vt * x1[t];
        s2 += vt * x2[t];
        s3 += vt * x3[t];
    }
    sums[0] = s0, sums[1] = s1, sums[2] = s2, sums[3] = s3;
}

// The same for eight columns.
void eight_dots(const MlBlock& b, int j, const double* v, double* sums) {
    const double* __restrict x0 = b.col(j);
    const double* __restrict x1 = b.col(j + 1);
    const double* __restrict x2 = b.col(j + 2);
    const double* __restrict x3 = b.col(j + 3);
    const double* __restrict x4 = b.col(j + 4);
    const double* __restrict x5 = b.col(j + 5);
    const double* __restrict x6 = b.col(j + 6);
    const double* __restrict x7 = b.col(j + 7);
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
    for (int t = 0; t < b.n; ++t) {
        const double vt = v[t];
        s0 += vt * x0[t];
        s1 += vt * x1[t];
        s2 += vt * x2[t];
        s3 += vt * x3[t];
        s4 += vt * x4[t];
        s5 += vt * x5[t];
        s6 += vt * x6[t];
        s7 += vt * x7[t];
    }
    sums[0] = s0, sums[1] = s1, sums[2] = s2, sums[3] = s3;
    sums[4] = s4, sums[5] = s5, sums[6] = s6, sums[7] = s7;
}

// target[j] += sum over t of v[t] x[j][t] for the columns from .. ncols-1,
// several columns at a time. Fewer than four left over are taken from the
// four last columns, whose sums for the columns already done are dropped,
// rather than one slow running sum at a time.
void add_dots_from(const MlBlock& b, int from, const double* v, double* target) {
    double sums[8];
    int j = from;
    for (; j + 8 <= b.ncols; j += 8) {
        eight_dots(b, j, v, sums);
        for (int c = 0; c < 8; ++c) target[j + c] += sums[c];
    }
    for (; j + 4 <= b.ncols; j += 4) {
        four_dots(b, j, v, sums);
        for (int c = 0; c < 4; ++c) target[j + c] += sums[c];
    }
    if (j == b.ncols) return;
    if (b.ncols >= 4) {
        const int start = b.ncols - 4;
        four_dots(b, start, v, sums);
        for (; j < b.ncols; ++j) target[j] += sums[j - start];
        return;
    }
    for (; j < b.ncols; ++j) {
        const double* x = b.col(j);
        double s = 0;
        for (int t = 0; t < b.n; ++t) s += v[t] * x[t];
        target[j] += s;
    }
}

}  // namespace

MlBlockReader::MlBlockReader(const MlContext* ctx, bool want_y, int extra_var)
    : first_(g_est_model.first), last_(g_est_model.last), next_obs_(g_est_model.first),
      nreg_(g_est_model.nvars - 1), constant_(ctx->has_constant != 0),
      weighted_(ctx->weighted != 0), want_y_(want_y), offset_var_(ctx->offset_var),
      extra_var_(extra_var),
      raw_(B), keep_(B) {
    if (last_ > g_ds.nobs) last_ = g_ds.nobs;
    if (first_ < 1) first_ = next_obs_ = 1;
}

bool MlBlockReader::next(MlBlock* b, int* rc) {
    *rc = 0;
    const int ncols = nreg_ + (constant_ ? 1 : 0);
    if (b->ncols != ncols || b->x.empty()) {
        b->ncols = ncols;
        b->x.assign(static_cast<size_t>(ncols > 0 ? ncols : 1) * B, 0.0);
        b->obs.assign(B, 0);
        b->outcome.assign(B, 0);
        b->w.assign(B, 1.0);
        b->off.assign(B, 0.0);
        b->y.assign(B, 0.0);
        b->extra.assign(B, 0.0);
    }
    while (next_obs_ <= last_) {
        const int count = std::min<int>(static_cast<int>(B), last_ - next_obs_ + 1);
        const DatRun run = dat_run(next_obs_, count);
        next_obs_ += count;
        if ((*rc = sys_poll_steps(count)) != 0) return false;
        dat_read_column(run, g_est_sample.code, raw_.data());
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
        b->n = n;
        if (weighted_) gather(run, g_est_sample.weight, keep_, n, raw_.data(), b->w.data());
        else std::fill_n(b->w.begin(), n, 1.0);
        if (offset_var_ > 0) gather(run, offset_var_, keep_, n, raw_.data(), b->off.data());
        else std::fill_n(b->off.begin(), n, 0.0);
        if (want_y_) gather(run, g_est_model.vars[0], keep_, n, raw_.data(), b->y.data());
        if (extra_var_ > 0) gather(run, extra_var_, keep_, n, raw_.data(), b->extra.data());
        for (int j = 0; j < nreg_; ++j)
            gather(run, g_est_model.vars[j + 1], keep_, n, raw_.data(), b->x.data() + j * B);
        if (constant_) std::fill_n(b->x.begin() + static_cast<long>(nreg_ * B), n, 1.0);
        return true;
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

void ml_block_xv(const MlBlock& b, const double* v, double* g) { add_dots_from(b, 0, v, g); }

void ml_block_xdx(const MlBlock& b, const double* d, double* H, int stride, int r0, int c0,
                  double* work) {
    const int n = b.n;
    const bool diagonal = r0 == c0;
    for (int i = 0; i < b.ncols; ++i) {
        const double* xi = b.col(i);
        for (int t = 0; t < n; ++t) work[t] = d[t] * xi[t];
        add_dots_from(b, diagonal ? i : 0, work, H + static_cast<size_t>(r0 + i) * stride + c0);
    }
}
