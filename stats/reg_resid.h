// Residuals of a linear fit over the estimation sample, a block of observations at a time.
#pragma once
#include <algorithm>
#include <vector>

#include "data/columns.h"
#include "data/dataset.h"
#include "engine/interp_state.h"
#include "estimation/est_model.h"
#include "matrix/num_dd.h"

// Observations per block of the residual passes.
constexpr int REG_BLOCK = 2048;

// One block of the pass: the run, which observations are in the sample,
// their residuals y - xb, their weights (1 without weights), and, when
// asked for, the regressors' values (column j at x[j * REG_BLOCK]). Where
// the residuals are summed to twice a double's precision (b_lo given),
// e_lo holds what each rounded e leaves of that sum (e + e_lo is the
// residual to about the square of the unit roundoff); else it is empty.
struct RegResidBlock {
    DatRun run;
    std::vector<unsigned char> in;
    std::vector<double> e, w, y, x, e_lo;
};

// Runs fn(block) over the model's in-range in blocks, with
// e = y - sum b[j] x_j (j < k - has_constant, y the model's first element
// and x_j its element j + 1) less the last coefficient when has_constant.
// The marker is the sample's: e(sample), or the marker variable of the
// sample. With centre (y's centre, then x_j's, for a fit with a constant
// whose constant is y's centre less the x's centres times b), the residuals
// are formed about the centres, (y - c_y) - sum b[j] (x_j - c_j): a
// regressor far from zero then adds no rounding of its mean's size.
// With b_lo (what the slopes b leave of the least-squares ones; zeros to
// take b as it stands), each residual is summed from b + b_lo to twice a
// double's precision, about the centres or about zero, and then rounded,
// its remainder kept in the block's e_lo: a large slope along nearly
// collinear regressors leaves no rounding of its terms' size in e, and a
// residual far larger than its share of the fit (1e16 less .125) keeps
// that share in e_lo.
// Returns the Break code.
template <class Fn>
int reg_resid_pass(const EstFit& est, const double* b, int k, bool has_constant, bool keep_x, Fn&& fn,
                   const double* centre = nullptr, const double* b_lo = nullptr) {
    const EstModel& model = est.model;
    const EstSampleVars& sample = est.sample;
    const int nx = k - (has_constant ? 1 : 0);
    const int marker = sample.marker;
    const bool weighted = model.weight_given && sample.weight > 0;
    const double cons = centre ? centre[0] : has_constant ? b[k - 1] : 0.0;
    RegResidBlock blk;
    blk.in.resize(REG_BLOCK);
    blk.e.resize(REG_BLOCK);
    blk.w.resize(REG_BLOCK);
    blk.y.resize(REG_BLOCK);
    blk.x.resize(static_cast<size_t>(keep_x ? std::max(nx, 1) : 1) * REG_BLOCK);
    std::vector<double> mark(REG_BLOCK), xcol(REG_BLOCK);
    std::vector<double>& e_lo = blk.e_lo;
    if (b_lo) e_lo.resize(REG_BLOCK);
    for (int first = model.first; first <= model.last; first += REG_BLOCK) {
        const int count = std::min(REG_BLOCK, model.last - first + 1);
        blk.run = dat_run(first, count);
        dat_read_column(blk.run, marker, mark.data());
        dat_read_column(blk.run, model.vars[0], blk.y.data());
        for (int t = 0; t < count; ++t) {
            blk.in[t] = mark[t] != 0.0;
            blk.e[t] = blk.y[t] - cons;
        }
        if (!e_lo.empty())
            for (int t = 0; t < count; ++t) {
                const double a = blk.y[t], bb = blk.e[t] - a;
                e_lo[t] = (a - (blk.e[t] - bb)) + (-cons - bb);
            }
        for (int j = 0; j < nx; ++j) {
            double* xc = keep_x ? &blk.x[static_cast<size_t>(j) * REG_BLOCK] : xcol.data();
            dat_read_column(blk.run, model.vars[j + 1], xc);
            const double bj = b[j];
            if (!e_lo.empty()) {
                const double cj = centre ? centre[j + 1] : 0.0, lj = b_lo[j];
                for (int t = 0; t < count; ++t) {
                    const double d = xc[t] - cj, bb = d - xc[t];
                    const double dl = (xc[t] - (d - bb)) + (-cj - bb);
                    num_dd_add_product(&blk.e[t], &e_lo[t], -bj, d);
                    e_lo[t] -= bj * dl + lj * d;
                }
            } else if (centre) {
                const double cj = centre[j + 1];
                for (int t = 0; t < count; ++t) blk.e[t] -= bj * (xc[t] - cj);
            } else {
                for (int t = 0; t < count; ++t) blk.e[t] -= bj * xc[t];
            }
        }
        for (int t = 0; t < static_cast<int>(e_lo.size()) && t < count; ++t) {
            const double hi = blk.e[t], lo = e_lo[t], r = hi + lo, bb = r - hi;
            e_lo[t] = (hi - (r - bb)) + (lo - bb);
            blk.e[t] = r;
        }
        if (weighted) dat_read_column(blk.run, sample.weight, blk.w.data());
        else std::fill(blk.w.begin(), blk.w.begin() + count, 1.0);
        fn(blk);
        if (int brk = sys_poll_steps(count)) return brk;
    }
    return 0;
}
