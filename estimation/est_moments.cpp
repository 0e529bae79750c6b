// Moment matrices: the weighted cross products of the command's varlist over the estimation sample.
#include "estimation/est_moments.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "data/columns.h"
#include "data/dataset.h"
#include "data/missing.h"
#include "data/num_sums.h"
#include "data/variables.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/tokenizer.h"
#include "estimation/est_model.h"
#include "estimation/est_sample.h"
#include "matrix/mat_store.h"
#include "matrix/num_cross.h"
#include "matrix/num_finite.h"


namespace {

// Whether every one of the n values is a whole number: adding 1.5 2^52 and
// taking it away rounds a value below 2^51 to a whole number and leaves a
// whole one as it is (a larger value is whole, unless an infinity or a
// NaN, which the sum changes). With sign_too a negative value counts as
// not whole.
bool whole_values(const double* v, int n, bool sign_too) {
    constexpr double round = 0x1.8p52;
    int off = 0;
    int t = 0;
    for (; t + 1 < n; t += 2)
        off |= static_cast<int>(((v[t] + round) - round) != v[t]) | static_cast<int>(((v[t + 1] + round) - round) != v[t + 1]);
    for (; t < n; ++t) off |= static_cast<int>(((v[t] + round) - round) != v[t]);
    if (sign_too)
        for (t = 0; t < n; ++t) off |= static_cast<int>(v[t] < 0);
    return off == 0;
}


// Observations per block: enough to amortise the column reads, small enough
// that the block's columns stay in the cache.
int block_rows(int k) { return std::clamp(262144 / (2 * k + 3), 64, 4096); }

// Sum of a[t] b[t] over a block.
double dot(const double* a, const double* b, int n) {
    return num_block_sum(n, [=](long t) { return a[t] * b[t]; });
}


// The runs of the first moments: w x (x without weights) into a, and when
// b is given, w (x - c) into b in the same loop.
template <class L>
void first_moment_run(NumCompSum& a, NumCompSum* b, double c, const double* w, const double* x, long n) {
    if (b && w)
        L::run2(n, x, w, a, [](auto& v, const auto& xt, const auto& wt) { v = wt * xt; }, *b,
                [c](auto& v, const auto& xt, const auto& wt) { v = wt * (xt - c); });
    else if (b)
        L::run2(n, x, x, a, [](auto& v, const auto& xt, const auto&) { v = xt; }, *b,
                [c](auto& v, const auto& xt, const auto&) { v = xt - c; });
    else if (w)
        L::run(n, x, w, a, [](auto& v, const auto& xt, const auto& wt) { v = wt * xt; });
    else
        L::run(n, x, x, a, [](auto& v, const auto& xt, const auto&) { v = xt; });
}

// Every first moment (a sum of weights, of weighted values, of deviations)
// is summed here: w[t] x[t] (the product rounded first; x[t] when w is
// null) added to s, each addend compensated, and with about given, w[t]
// (x[t] - c) added to it alike (about has as many addends as s). Values of
// mixed magnitudes, 1e16 beside 0.375, keep their small parts, which plain
// block sums lose.
void add_first_moment(NumRunSum& s, const double* w, const double* x, int n, NumRunSum* about = nullptr,
                      double c = 0) {
    // The lanes are brought to lane 0 value by value (blocks whose length
    // is a multiple of the lanes never need it).
    long t = 0;
    for (; s.phase != 0 && t < n; ++t) {
        s.add(w ? w[t] * x[t] : x[t]);
        if (about) about->add(w ? w[t] * (x[t] - c) : x[t] - c);
    }
    if (t == n) return;
    const long m = n - t;
    x += t;
    if (w) w += t;
    NumCompSum* b = about ? &about->lanes : nullptr;
#ifdef NUM_SUMS_WIDE
    static const int wide = __builtin_cpu_supports("avx512f") ? 2 : __builtin_cpu_supports("avx2") ? 1 : 0;
    if (wide == 2) first_moment_run<NumOctLanes>(s.lanes, b, c, w, x, m);
    else if (wide == 1) first_moment_run<NumQuadLanes>(s.lanes, b, c, w, x, m);
    else first_moment_run<NumPairLanes>(s.lanes, b, c, w, x, m);
#else
    first_moment_run<NumPairLanes>(s.lanes, b, c, w, x, m);
#endif
    s.phase = static_cast<int>(m % NUM_SUM_LANES);
    if (about) about->phase = s.phase;
}

// The block buffer: the columns of one block of observations, packed down to
// the observations of the sample. Layout (rows = block_rows(k)): the sample
// code, the weight, the k variables, and k columns of weighted values.
class Columns {
public:
    Columns(const EstModel& m, const EstSampleVars& s, double* block, int k, int mode)
        : m_(m), s_(s), k_(k), mode_(mode), rows_(block_rows(k)), b_(block) {}
    int rows() const { return rows_; }
    double* code() const { return b_; }
    double* weight() const { return b_ + rows_; }
    double* x(int i) const { return b_ + static_cast<long>(2 + i) * rows_; }        // i from 0
    double* wx(int i) const { return b_ + static_cast<long>(2 + k_ + i) * rows_; }  // i from 0

    // Reads the run and packs the sample's observations to the front; their
    // positions in the run are flagged in keep. The number kept.
    int load(const DatRun& run, unsigned char* keep) {
        // The sample code, the weight and the variables are read together,
        // a record at a time. A caller that marked its own sample without a
        // sample code has its marker read instead (mode 1 needs nothing
        // more of it).
        const bool w = m_.weight_given;
        vars_.clear();
        outs_.clear();
        vars_.push_back(s_.code ? s_.code : s_.marker);
        outs_.push_back(code());
        if (w) {
            vars_.push_back(s_.weight);
            outs_.push_back(weight());
        }
        for (int i = mode_ == 2 ? 1 : 0; i < k_; ++i) {
            vars_.push_back(m_.vars[i]);
            outs_.push_back(x(i));
        }
        dat_read_columns(run, vars_.data(), static_cast<int>(vars_.size()), outs_.data());
        int n = 0;
        for (int t = 0; t < run.count; ++t) {
            keep[t] = code()[t] != 0;
            n += keep[t];
        }
        if (n == 0) return 0;
        for (int i = 0; i < k_; ++i) {
            double* col = x(i);
            if (mode_ == 2 && i == 0)
                for (int t = 0; t < run.count; ++t) col[t] = code()[t] - 1;
            if (n < run.count) pack(col, keep, run.count);
        }
        // The weight column keeps its unpacked copy in the code column's
        // place, for writing rescaled analytic weights back.
        if (w) {
            std::copy(weight(), weight() + run.count, code());
            if (n < run.count) pack(weight(), keep, run.count);
        } else {
            std::fill(weight(), weight() + n, 1.0);
        }
        return n;
    }

private:
    static void pack(double* col, const unsigned char* keep, int count) {
        int m = 0;
        for (int t = 0; t < count; ++t)
            if (keep[t]) col[m++] = col[t];
    }
    const EstModel& m_;
    const EstSampleVars& s_;
    int k_;
    int mode_;
    int rows_;
    double* b_;
    std::vector<int> vars_;
    std::vector<double*> outs_;
};

// Walks the model's in-range observations a block at a time, calling
// body(run, keep, n) with the packed columns loaded. 0 or the Break code.
template <class Body>
int each_block(const EstModel& m, Columns& cols, Body body) {
    std::vector<unsigned char> keep(static_cast<size_t>(cols.rows()));
    const int first = std::max(m.first, 1), last = std::min(m.last, g_ds.nobs);
    for (int start = first; start <= last; start += cols.rows()) {
        const int count = std::min(cols.rows(), last - start + 1);
        const DatRun run = dat_run(start, count);
        const int n = cols.load(run, keep.data());
        if (n > 0) body(run, keep.data(), n);
        if (int b = sys_poll_steps(count)) return b;
    }
    return 0;
}

// Writes the block's weights divided by the mean weight back into the
// sample's weight variable, and leaves the block's own weights times pow2
// (exact), for sums that are moved to the count once they are complete.
void rescale_weights(int weight_var, const DatRun& run, const unsigned char* keep, Columns& cols,
                     double mean_w, double pow2) {
    double* w = cols.weight();
    double* full = cols.code();   // the unpacked weights (Columns::load)
    for (int t = 0, m = 0; t < run.count; ++t)
        if (keep[t]) {
            full[t] = w[m] / mean_w;
            w[m++] *= pow2;
        }
    dat_write_column(run, weight_var, full, keep);
}

// The columns use (nuse of them, numbered from the model's column first)
// as a model of their own, with a block to read them in.
struct UsedColumns {
    EstModel part;
    std::unique_ptr<double[]> block;
};

int used_columns(const EstModel& model, int first, const int* use, int nuse, UsedColumns* out) {
    out->part = model;
    out->part.vars.resize(static_cast<size_t>(nuse));
    for (int u = 0; u < nuse; ++u) out->part.vars[static_cast<size_t>(u)] = model.vars[static_cast<size_t>(first + use[u])];
    out->part.nvars = nuse;
    const long size = mat_accum_block_doubles(nuse);
    out->block.reset(new (std::nothrow) double[static_cast<size_t>(size)]);
    return out->block ? 0 : ERR_WORK_ALLOC;
}

}  // namespace

MatPlainRows::MatPlainRows(int nvars, int rows)
    : k(nvars), stride(num_cross_stride(nvars)), x(static_cast<size_t>(rows) * stride, 0.0), wx(x.size(), 0.0),
      totals(static_cast<size_t>(stride) * stride, 0.0), first(static_cast<size_t>(nvars > 0 ? nvars : 0)),
      whole_(first.size(), 1) {
    if (!whole_.empty()) whole_[0] = 0;   // the dependent variable is not a regressor
}


// Every running total of w x_i x_j is a whole number below the larger of
// the two squares' totals (Cauchy-Schwarz, the weights not negative): held
// below 2^52, no product and no total rounds.
bool MatPlainRows::exact(int i) const {
    if (i < 1 || i >= k || !whole_[static_cast<size_t>(i)] || !weights_whole_) return false;
    return product(i, i) < 0x1p52;
}

void MatPlainRows::load(const double* x0, long col_stride, int n) {
    if (k > 0) num_cross_transpose(x0, col_stride, k, n, x.data(), stride);
}

void MatPlainRows::add_first(const double* x0, long col_stride, const double* w, int n) {
    add_first_moment(weights, nullptr, w, n);
    for (int i = 0; i < k; ++i) add_first_moment(first[static_cast<size_t>(i)], w, x0 + i * col_stride, n);
    // Which regressors stay whole numbers: a column is looked at until a
    // value is not.
    if (!unit_weights && weights_whole_) weights_whole_ = whole_values(w, n, true);
    for (int i = 1; i < k; ++i)
        if (whole_[static_cast<size_t>(i)]) whole_[static_cast<size_t>(i)] = whole_values(x0 + i * col_stride, n, false);
}

void MatPlainRows::add_products(const double* w, int n) {
    for (int t = 0; t < n; ++t) {
        const double wt = w[t];
        const double* __restrict xt = x.data() + static_cast<size_t>(t) * stride;
        double* __restrict out = wx.data() + static_cast<size_t>(t) * stride;
        for (int i = 0; i < stride; ++i) out[i] = wt * xt[i];
    }
    for (int i0 = 0; i0 < k; i0 += NUM_CROSS_LANES)
        num_cross_rows4(x.data(), stride, wx.data() + i0, n, 0, i0 + NUM_CROSS_LANES,
                        totals.data() + static_cast<size_t>(i0) * stride, true);
}

void MatPlainRows::add_block(const double* x0, long col_stride, const double* w, int n) {
    add_first(x0, col_stride, w, n);
    load(x0, col_stride, n);
    add_products(w, n);
}

void MatPlainRows::store(double* W, int ms) const {
    auto at = [&](int i, int j) -> double& { return W[static_cast<long>(i) * ms + j]; };
    at(0, 0) = weights.total();
    for (int i = 1; i <= k; ++i) at(i, 0) = first[static_cast<size_t>(i - 1)].total();
    for (int i = 1; i <= k; ++i)
        for (int j = 1; j <= i; ++j) at(i, j) = product(i - 1, j - 1);
    for (int i = 0; i <= k; ++i)
        for (int j = 0; j < i; ++j) at(j, i) = at(i, j);
}

namespace {

// The W kept by mat_prepared_put, (k + 1) x (k + 1); k is -1 when none.
std::vector<double> g_prepared;
std::vector<unsigned char> g_prepared_exact;
int g_prepared_k = -1;

void exact_flags(const MatPlainRows& rows, std::vector<unsigned char>* exact) {
    exact->assign(static_cast<size_t>(rows.k > 0 ? rows.k : 0), 0);
    for (int i = 0; i < rows.k; ++i) (*exact)[static_cast<size_t>(i)] = rows.exact(i) ? 1 : 0;
}

}  // namespace

bool mat_prepared_put(const MatPlainRows& rows) {
    const size_t n = static_cast<size_t>(rows.k) + 1;
    try {
        g_prepared.assign(n * n, 0.0);
    } catch (const std::bad_alloc&) {
        mat_prepared_clear();
        return false;
    }
    rows.store(g_prepared.data(), static_cast<int>(n));
    exact_flags(rows, &g_prepared_exact);
    g_prepared_k = rows.k;
    return true;
}

bool mat_prepared_take(double* W, int ms, int k, std::vector<unsigned char>* exact) {
    const bool have = k >= 0 && g_prepared_k == k;
    if (have) {
        if (exact) *exact = g_prepared_exact;
        const size_t n = static_cast<size_t>(k) + 1;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j) W[i * static_cast<size_t>(ms) + j] = g_prepared[i * n + j];
    }
    mat_prepared_clear();
    return have;
}

void mat_prepared_clear() {
    g_prepared_k = -1;
    g_prepared.clear();
    g_prepared_exact.clear();
}

int mat_accum_block_rows(int k) { return block_rows(k); }

long mat_accum_block_doubles(int k) { return static_cast<long>(2 * k + 2) * block_rows(k); }

bool mat_sample_row(const EstModel& m, const EstSampleVars& s, int obs, double* row, int mode) {
    const double code = dat_get_num(s.code, obs);
    if (code == 0) return false;
    row[0] = dat_get_num(s.weight, obs);
    for (int i = 0; i < m.nvars; ++i)
        row[i + 1] = mode == 2 && i == 0 ? code - 1 : dat_get_num(m.vars[i], obs);
    return true;
}

namespace {

// W's element (i, j); W has row stride ms.
double& cell(double* W, int ms, int i, int j) { return W[static_cast<long>(i) * ms + j]; }

// One accumulation in progress: the block buffer, how the weights are
// taken, and the sums kept between blocks.
struct CrossAccum {
    CrossAccum(const EstModel& m, const EstSampleVars& s, Columns& c, bool bounds_wanted, MatAccumScale scale)
        : model(m), sample(s), cols(c), k(m.nvars), minmax(bounds_wanted) {
        const int kind = m.weight_kind();
        unit = kind == WGT_NONE;
        plain = scale == MAT_SCALE_TO_COUNT;
        to_count = plain && (kind == WGT_AWEIGHT || kind == WGT_PWEIGHT);
        aweights = kind == WGT_AWEIGHT && !plain;
        cross.resize(static_cast<size_t>(k) * (k + 1) / 2);
        sums.resize(static_cast<size_t>(k) + 1);
        lo.assign(static_cast<size_t>(k) + 1, DBL_MAX);
        hi.assign(static_cast<size_t>(k) + 1, -DBL_MAX);
        mean.assign(static_cast<size_t>(k) + 1, 0.0);
        if (plain) {
            rows = std::make_unique<MatPlainRows>(k, cols.rows());
            rows->unit_weights = unit;
        }
    }

    const EstModel& model;
    const EstSampleVars& sample;
    Columns& cols;
    int k;
    bool minmax;
    bool unit = false;       // no weights: the values serve as weighted values
    // Sums for the sample preparation: analytic and probability weights
    // scaled to the count, not written back, and cross-products as plain
    // running totals in observation order (first moments compensated, each
    // addend in the lane of its observation), so that its start values and
    // its choice among exactly collinear regressors do not depend on how
    // the data are blocked.
    bool plain = false;
    bool to_count = false;
    bool aweights = false;   // analytic weights divided by their mean and written back
    double mean_w = 1;           // the mean analytic weight
    // Weights scaled to the count (analytic ones, and with to_count
    // probability ones too) enter the sums as the user's weights times
    // pow2 (a power of two, exact); the sums are moved to the count
    // (weights summing to it) once complete, by num_sum_to_count against
    // weight_total, the sum of those weights, where moved is set.
    // cross_raw is cleared where a pass reads the weights written back,
    // already at the count's scale.
    double pow2 = 1;
    NumLongSum weight_total;
    bool moved = false;
    bool cross_raw = false;

    // The lower triangle, 1-based in the variables, as compensated sums of
    // block sums (the plain rows' totals when plain).
    std::vector<NumLongSum> cross;
    std::vector<NumRunSum> sums;    // [0] the weights, [i] of x_i
    std::vector<double> lo, hi;     // [i] the bounds of x_i
    std::vector<double> mean;       // [i] the mean of x_i, for the deviation form
    // The one-pass deviation form: per variable (0-based) whether every
    // value read so far is a whole number under whole weights, and the
    // power of two its centre is a multiple of.
    std::vector<unsigned char> whole;
    std::vector<double> grid;
    std::unique_ptr<MatPlainRows> rows;
    long used = 0;                  // observations accumulated

    // Weighted values of a block; unweighted blocks use the values
    // themselves, and plain sums weigh each product as they add it.
    void weigh(int n) {
        double* w = cols.weight();
        if (plain) {
            const double factor = pow2;
            if (moved)
                for (int t = 0; t < n; ++t) w[t] *= factor;
            return;
        }
        if (unit) return;
        for (int i = 0; i < k; ++i) {
            const double* x = cols.x(i);
            double* wx = cols.wx(i);
            for (int t = 0; t < n; ++t) wx[t] = w[t] * x[t];
        }
    }

    const double* wcol(int i) const { return unit ? cols.x(i) : cols.wx(i); }

    // A first moment, or a cross-product of a pass with the user's weights
    // (raw), as the sum with weights summing to the count.
    double counted(const NumRunSum& s, bool raw) const {
        double low = 0;
        const double high = s.lanes.total(&low);
        return moved && raw ? num_sum_to_count(NumLongSum{high, low}, static_cast<double>(used), weight_total)
                            : high;
    }
    double counted(const NumLongSum& s, bool raw) const {
        return moved && raw ? num_sum_to_count(s, static_cast<double>(used), weight_total) : s.total();
    }
    // Whether moving to the count changes nothing: the weights as summed
    // already sum to it.
    bool exactly_counted() const { return weight_total.sum == static_cast<double>(used) && weight_total.comp == 0; }

    // The block's weighted values w x_i of each variable (x_i without
    // weights, as weigh forms them) added to to[offset + i].
    void add_values(std::vector<NumRunSum>& to, size_t offset, int n) const {
        const double* w = unit ? nullptr : cols.weight();
        for (int i = 0; i < k; ++i) add_first_moment(to[offset + static_cast<size_t>(i)], w, cols.x(i), n);
    }

    // The weights (the count for analytic weights, rescaled to sum to it,
    // and without weights) and the weighted values.
    void first_moments(int n) {
        add_weights(n);
        add_values(sums, 1, n);
    }
    void add_weights(int n) {
        if (moved || (!plain && (aweights || unit))) sums[0].add(n);
        else add_first_moment(sums[0], nullptr, cols.weight(), n);
    }

    void second_moments(int n) {
        if (plain) {
            rows->load(cols.x(0), cols.rows(), n);
            rows->add_products(cols.weight(), n);
            return;
        }
        for (int i = 0; i < k; ++i)
            for (int j = 0; j <= i; ++j)
                cross[static_cast<size_t>(i) * (i + 1) / 2 + j].add(dot(wcol(i), cols.x(j), n));
    }

    void bounds(int n) {
        if (!minmax) return;
        for (int i = 0; i < k; ++i) {
            const double* x = cols.x(i);
            double a = lo[i + 1], b = hi[i + 1];
            for (int t = 0; t < n; ++t) {
                a = std::min(a, x[t]);
                b = std::max(b, x[t]);
            }
            lo[i + 1] = a, hi[i + 1] = b;
        }
    }
};

// Zeroes W's lower triangle, starts the bounds and the count.
void cross_start(double* W, int ms, int k, float* min, float* max, bool minmax, int* count) {
    for (int i = 0; i <= k; ++i)
        for (int j = 0; j <= i; ++j) cell(W, ms, i, j) = 0;
    if (minmax) {
        for (int i = 0; i <= k; ++i) min[i] = MISSING_FLOAT, max[i] = -MISSING_FLOAT;
    }
    if (count) *count = 0;
}

// A first pass for the scale of the weights: analytic weights, the mean
// weight of the sample (after "(sum of wgt is ...)"); weights scaled to the
// count, the count over the sum of the weights. *empty when analytic weights
// sum to zero, which leaves nothing to accumulate. 0 or the Break code.
int weight_scale(CrossAccum& acc, bool* empty) {
    *empty = false;
    if (!acc.aweights && !acc.to_count) return 0;
    NumRunSum sum;
    long n = 0;
    int rc = each_block(acc.model, acc.cols, [&](const DatRun&, const unsigned char*, int m) {
        add_first_moment(sum, nullptr, acc.cols.weight(), m);
        n += m;
    });
    if (rc) return rc;
    double low = 0;
    const double total = sum.lanes.total(&low);
    if (acc.aweights) {
        {
            OutStyleGuard style(STYLE_TEXT);
            out_printf("(sum of wgt is %12.4e)\n", total);
        }
        if (total == 0) {
            *empty = true;
            return 0;
        }
    } else if (!(total > 0)) {
        return 0;   // taken as they are
    }
    acc.mean_w = total / static_cast<double>(n);
    acc.pow2 = num_weight_pow2(acc.mean_w);
    acc.weight_total = NumLongSum{total * acc.pow2, low * acc.pow2};
    acc.moved = acc.cross_raw = true;
    return 0;
}

// The moments about zero, and the bounds, in one pass. 0 or the Break code.
int accumulate_raw(CrossAccum& acc) {
    Columns& cols = acc.cols;
    return each_block(acc.model, cols, [&](const DatRun& run, const unsigned char* keep, int n) {
        if (acc.aweights) rescale_weights(acc.sample.weight, run, keep, cols, acc.mean_w, acc.pow2);
        acc.weigh(n);
        if (acc.plain) {
            // Both moments from one row-by-row layout of the block.
            acc.rows->add_block(cols.x(0), cols.rows(), cols.weight(), n);
        } else {
            acc.first_moments(n);
            acc.second_moments(n);
        }
        acc.bounds(n);
        acc.used += n;
    });
}

// The deviation form's first pass: the weights and the first moments.
// 0 or the Break code.
int accumulate_first(CrossAccum& acc) {
    return each_block(acc.model, acc.cols, [&](const DatRun&, const unsigned char*, int n) {
        if (acc.aweights) {
            double* w = acc.cols.weight();
            const double pow2 = acc.pow2;
            for (int t = 0; t < n; ++t) w[t] *= pow2;
        }
        acc.weigh(n);
        acc.first_moments(n);
        acc.used += n;
    });
}

// The deviation form's second pass: the cross products about the means,
// and the bounds. 0 or the Break code.
// The deviations' own sums (what the first pass's rounding left of the
// means) are taken too, in deviation: a mean off by d in a column whose mean
// is 1e10 times its spread would otherwise leave d in every deviation, a
// part along the constant that no fit about the means can remove.
int accumulate_about_means(CrossAccum& acc, std::vector<NumRunSum>* deviation) {
    Columns& cols = acc.cols;
    deviation->assign(static_cast<size_t>(acc.k), NumRunSum{});
    int rc = each_block(acc.model, cols, [&](const DatRun& run, const unsigned char* keep, int n) {
        if (acc.aweights && acc.cross_raw) rescale_weights(acc.sample.weight, run, keep, cols, acc.mean_w, acc.pow2);
        acc.bounds(n);
        for (int i = 0; i < acc.k; ++i) {
            double* x = cols.x(i);
            const double m = acc.mean[i + 1];
            for (int t = 0; t < n; ++t) x[t] -= m;
        }
        acc.weigh(n);
        acc.add_values(*deviation, 0, n);
        acc.second_moments(n);
    });
    return rc;
}

// The cross-products about centres c (the first pass's means, or the
// values the one-pass form starts from) moved to the means: with d_i the
// sum of the weighted deviations of x_i from c_i and W0 the total weight,
// the cross-products about the means are those about c less d_i d_j / W0.
// Row 0 keeps the sums of the values themselves: summed exactly, they are
// closer than W0 c_i + d_i, whose deviations were rounded one by one.
void correct_to_means(const CrossAccum& acc, const std::vector<NumRunSum>& deviation, double* W, int ms) {
    const double total = cell(W, ms, 0, 0);
    if (!(total > 0)) return;
    std::vector<double> d(static_cast<size_t>(acc.k));
    for (int i = 0; i < acc.k; ++i) d[static_cast<size_t>(i)] = acc.counted(deviation[static_cast<size_t>(i)], acc.cross_raw);
    for (int i = 1; i <= acc.k; ++i)
        for (int j = 1; j <= acc.k; ++j)
            cell(W, ms, i, j) -= d[static_cast<size_t>(i - 1)] * (d[static_cast<size_t>(j - 1)] / total);
}

// The deviation form in one pass: the sums of the values, the sums about
// centres near the first block's means (kept in mean) and of the
// deviations from them, and the bounds. 0 or the Break code.
int accumulate_about_first(CrossAccum& acc, std::vector<NumRunSum>* deviation) {
    Columns& cols = acc.cols;
    deviation->assign(static_cast<size_t>(acc.k), NumRunSum{});
    const int kind = acc.model.weight_kind();
    // 2: whole by the variable's storage type (byte, int, long), 1: whole
    // so far, 0: not (or weights that make every product inexact).
    acc.whole.assign(static_cast<size_t>(acc.k), 0);
    if (kind == WGT_NONE || kind == WGT_FWEIGHT)
        for (int i = 0; i < acc.k; ++i) {
            const StorageType t = g_ds.type[acc.model.vars[static_cast<size_t>(i)] - 1];
            acc.whole[static_cast<size_t>(i)] = t == ST_BYTE || t == ST_INT || t == ST_LONG ? 2 : 1;
        }
    acc.grid.assign(static_cast<size_t>(acc.k), 1.0);
    bool started = false;
    return each_block(acc.model, cols, [&](const DatRun& run, const unsigned char* keep, int n) {
        if (acc.aweights) rescale_weights(acc.sample.weight, run, keep, cols, acc.mean_w, acc.pow2);
        acc.bounds(n);
        acc.add_weights(n);
        const double* w = acc.unit ? nullptr : cols.weight();
        for (int i = 0; i < acc.k; ++i) {
            double* x = cols.x(i);
            const auto u = static_cast<size_t>(i);
            if (!started) acc.mean[i + 1] = mat_short_centre(x, n, &acc.grid[u]);
            if (acc.whole[u] == 1) acc.whole[u] = whole_values(x, n, false) ? 1 : 0;
            const double c = acc.mean[i + 1];
            add_first_moment(acc.sums[u + 1], w, x, n, &(*deviation)[u], c);
            for (int t = 0; t < n; ++t) x[t] -= c;
        }
        started = true;
        acc.weigh(n);
        acc.second_moments(n);
        acc.used += n;
    });
}

// Whether sums about centres c (deviation the sums of the deviations from
// them, W the sums moved to the means) keep the digits of sums about the
// means (mat_centre_near_mean for each variable).
bool centres_near_means(const CrossAccum& acc, const std::vector<NumRunSum>& deviation, const double* W, int ms) {
    for (int i = 1; i <= acc.k; ++i)
        if (!mat_centre_near_mean(W[0], W[static_cast<long>(i) * ms + i],
                                  acc.counted(deviation[static_cast<size_t>(i - 1)], acc.cross_raw)))
            return false;
    return true;
}

// Which variables' deviation sums in the one-pass form are exact: whole
// values under whole weights have deviations from a centre on a grid of a
// power of two that are multiples of it, and so are their products and
// every running total of them while it stays below 2^52 units of the grid
// squared (the sum about the centre is at most 17/16 of that about the
// mean, the centre lying within a quarter of a standard deviation).
void deviation_exact_flags(const CrossAccum& acc, const double* W, int ms, std::vector<unsigned char>* exact) {
    for (int i = 1; i < acc.k; ++i) {
        const auto u = static_cast<size_t>(i);
        const double g = acc.grid[u], about = W[static_cast<long>(i + 1) * ms + i + 1];
        (*exact)[u] = acc.whole[u] && about * (17.0 / 16.0) < std::ldexp(g * g, 52) ? 1 : 0;
    }
}

// W's first column: the sum of the weights and of each weighted variable.
void store_first(const CrossAccum& acc, double* W, int ms) {
    cell(W, ms, 0, 0) = acc.sums[0].total();
    for (int i = 1; i <= acc.k; ++i) cell(W, ms, i, 0) = acc.counted(acc.sums[i], true);
}

// The whole of W, symmetric, from the sums.
void store_sums(const CrossAccum& acc, double* W, int ms, bool deviation) {
    if (acc.plain && !deviation) {
        acc.rows->store(W, ms);
        if (acc.moved) {
            cell(W, ms, 0, 0) = static_cast<double>(acc.used);
            for (int i = 1; i <= acc.k; ++i) {
                cell(W, ms, i, 0) = acc.counted(acc.rows->first[static_cast<size_t>(i - 1)], true);
                for (int j = 1; j <= i; ++j) cell(W, ms, i, j) = acc.counted(NumLongSum{cell(W, ms, i, j), 0}, true);
            }
            for (int i = 0; i <= acc.k; ++i)
                for (int j = 0; j < i; ++j) cell(W, ms, j, i) = cell(W, ms, i, j);
        }
        return;
    }
    store_first(acc, W, ms);
    for (int i = 1; i <= acc.k; ++i)
        for (int j = 1; j <= i; ++j) {
            const size_t p = static_cast<size_t>(i - 1) * i / 2 + (j - 1);
            cell(W, ms, i, j) = acc.counted(acc.plain ? NumLongSum{acc.rows->product(i - 1, j - 1), 0} : acc.cross[p],
                                            acc.cross_raw);
        }
    for (int i = 0; i <= acc.k; ++i)
        for (int j = 0; j < i; ++j) cell(W, ms, j, i) = cell(W, ms, i, j);
}

// The bounds as floats; values beyond the float range are clamped, and
// a variable that had no observation keeps its starting values.
void store_bounds(const CrossAccum& acc, float* min, float* max) {
    auto to_float = [](double v) {
        return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
    };
    for (int i = 1; i <= acc.k; ++i) {
        if (acc.lo[i] > acc.hi[i]) continue;
        min[i] = to_float(acc.lo[i]);
        max[i] = to_float(acc.hi[i]);
    }
}

}  // namespace

double mat_short_centre(const double* x, int n, double* grid) {
    NumRunSum sum;
    add_first_moment(sum, nullptr, x, n);
    const double mean = sum.total() / n;
    double ss = 0;
    for (int t = 0; t < n; ++t) ss += (x[t] - mean) * (x[t] - mean);
    const double spread = std::sqrt(ss / n);
    if (grid) *grid = 1.0;
    if (!(spread > 0) || !std::isfinite(spread) || !std::isfinite(mean)) return x[0];
    const double q = std::ldexp(1.0, std::ilogb(spread) - 4);
    const double c = std::nearbyint(mean / q) * q;
    // A centre that is a whole number leaves whole values whole.
    if (grid && c != std::nearbyint(c)) *grid = q;
    return c;
}

bool mat_centre_near_mean(double total, double centred, double deviation) {
    // The cross-products about the centre are larger by the square of its
    // distance from the mean in standard deviations, z^2 = d^2 / (W0 C),
    // and their rounding with them; up to z^2 of 1/16 that adds a sixteenth.
    return !(centred > 0 && deviation * deviation > total * centred / 16);
}

int mat_accum_cross_work(const EstModel& model, const EstSampleVars& sample, int* count, double* W, float* min,
                         float* max, int minmax, int mode, int deviation, double* block, MatAccumScale scale,
                         std::vector<unsigned char>* exact) {
    const int k = model.nvars;
    if (exact) exact->assign(static_cast<size_t>(k > 0 ? k : 0), 0);
    const int ms = mat_matsize();
    cross_start(W, ms, k, min, max, minmax != 0, count);
    Columns cols(model, sample, block, k, mode);
    CrossAccum acc(model, sample, cols, minmax != 0, scale);
    bool empty = false;
    if (int rc = weight_scale(acc, &empty)) return rc;
    if (empty) return 0;
    std::vector<NumRunSum> about;   // the deviations' sums in the deviation form
    if (!deviation) {
        if (int rc = accumulate_raw(acc)) return rc;
    } else if (deviation == MAT_DEVIATION_ONE_PASS && !acc.plain) {
        if (int rc = accumulate_about_first(acc, &about)) return rc;
        store_sums(acc, W, ms, true);
        correct_to_means(acc, about, W, ms);
        if (cell(W, ms, 0, 0) > 0 && !centres_near_means(acc, about, W, ms)) {
            // The first block is far from the rest (sorted data): a second
            // pass about the means the exact sums give. Analytic weights
            // were rescaled and written back by the first: this pass reads
            // them at the count's scale.
            for (int i = 1; i <= k; ++i) acc.mean[i] = cell(W, ms, i, 0) / cell(W, ms, 0, 0);
            acc.cross_raw = false;
            std::fill(acc.cross.begin(), acc.cross.end(), NumLongSum{});
            if (int rc = accumulate_about_means(acc, &about)) return rc;
            store_sums(acc, W, ms, true);
            correct_to_means(acc, about, W, ms);
        } else if (exact) {
            deviation_exact_flags(acc, W, ms, exact);
        }
        if (count) *count = static_cast<int>(acc.used);
        if (minmax) store_bounds(acc, min, max);
        return 0;
    } else {
        if (int rc = accumulate_first(acc)) return rc;
        store_first(acc, W, ms);
        if (!(cell(W, ms, 0, 0) > 0)) return 0;
        for (int i = 1; i <= k; ++i) acc.mean[i] = cell(W, ms, i, 0) / cell(W, ms, 0, 0);
        if (int rc = accumulate_about_means(acc, &about)) return rc;
    }
    store_sums(acc, W, ms, deviation != 0);
    if (deviation) correct_to_means(acc, about, W, ms);
    else if (exact && acc.plain && (!acc.moved || acc.exactly_counted())) exact_flags(*acc.rows, exact);
    if (count) *count = static_cast<int>(acc.used);
    if (minmax) store_bounds(acc, min, max);
    return 0;
}

int MatRankData::residual_moments(const int* use, const double* a, int nuse, const double* mean, double* sums) {
    // Only the columns in use are read.
    UsedColumns used;
    if (int rc = used_columns(model_, first_, use, nuse, &used)) return rc;
    const EstModel& part = used.part;
    Columns cols(part, sample_, used.block.get(), nuse, 1);
    const auto q = static_cast<size_t>(nuse);
    // The block's e and w e.
    std::vector<double> buffer(2 * static_cast<size_t>(cols.rows()));
    double* e = buffer.data();
    double* we = e + cols.rows();
    NumRunSum weights, e1;
    NumLongSum e2;
    std::vector<NumLongSum> g(q);
    const int rc = each_block(part, cols, [&](const DatRun&, const unsigned char*, int n) {
        const double* w = cols.weight();
        // The deviations in place, e column by column.
        std::fill(e, e + n, 0.0);
        for (size_t u = 0; u < q; ++u) {
            double* x = cols.x(static_cast<int>(u));
            const double m = mean ? mean[use[u]] : 0.0, c = a[u];
            for (int t = 0; t < n; ++t) {
                x[t] -= m;
                e[t] += c * x[t];
            }
        }
        for (int t = 0; t < n; ++t) we[t] = w[t] * e[t];
        add_first_moment(weights, nullptr, w, n);
        add_first_moment(e1, nullptr, we, n);
        e2.add(dot(we, e, n));
        for (size_t u = 0; u < q; ++u) g[u].add(dot(cols.x(static_cast<int>(u)), we, n));
    });
    if (rc) return rc;
    // Moved to the total the sums have, once complete.
    double w_lo = 0, e1_lo = 0;
    const double w_hi = weights.lanes.total(&w_lo), e1_hi = e1.lanes.total(&e1_lo);
    const NumLongSum wsum{w_hi, w_lo};
    auto moved = [&](const NumLongSum& s) { return w_hi > 0 ? num_sum_to_count(s, total_, wsum) : s.total(); };
    sums[0] = moved(NumLongSum{e1_hi, e1_lo});
    sums[1] = moved(e2);
    for (size_t u = 0; u < q; ++u) sums[2 + u] = moved(g[u]);
    return 0;
}

int MatRankData::combination_residuals(const int* use, const double* hi, const double* lo, int nuse, double* g,
                                       double* worst) {
    UsedColumns used;
    if (int rc = used_columns(model_, first_, use, nuse, &used)) return rc;
    const EstModel& part = used.part;
    Columns cols(part, sample_, used.block.get(), nuse, 1);
    const auto q = static_cast<size_t>(nuse);
    std::vector<const double*> x(q);
    NumRunSum weights;
    // The residuals are of rounding's size and the correction only needs a
    // few of their digits: plain sums serve.
    std::vector<double> sums(q, 0.0);
    double most = 0;
    const int rc = each_block(part, cols, [&](const DatRun&, const unsigned char*, int n) {
        const double* w = cols.weight();
        for (size_t u = 0; u < q; ++u) x[u] = cols.x(static_cast<int>(u));
        add_first_moment(weights, nullptr, w, n);
        for (int t = 0; t < n; ++t) {
            if (!(w[t] > 0)) continue;
            double terms = 0;
            const double excess = num_combination_row(hi, lo, nuse, [&](int u) { return x[static_cast<size_t>(u)][t]; }, &terms);
            if (excess == 0) continue;
            most = std::max(most, terms > 0 ? std::fabs(excess) / terms : HUGE_VAL);
            const double we = w[t] * excess;
            for (size_t u = 0; u < q; ++u) sums[u] += x[u][t] * we;
        }
    });
    if (rc) return rc;
    const double scale = weights.total() > 0 ? total_ / weights.total() : 1.0;
    for (size_t u = 0; u < q; ++u) g[u] = sums[u] * scale;
    *worst = most;
    return 0;
}

int MatRankData::one_value(int c, bool* one) {
    UsedColumns used;
    if (int rc = used_columns(model_, first_, &c, 1, &used)) return rc;
    const EstModel& part = used.part;
    Columns cols(part, sample_, used.block.get(), 1, 1);
    bool started = false, same = true;
    double first = 0;
    const int rc = each_block(part, cols, [&](const DatRun&, const unsigned char*, int n) {
        const double* x = cols.x(0);
        const double* w = cols.weight();
        for (int t = 0; t < n && same; ++t) {
            if (!(w[t] > 0)) continue;
            if (!started) {
                first = x[t];
                started = true;
            }
            same = x[t] == first;
        }
    });
    if (rc) return rc;
    *one = same;
    return 0;
}

int mat_accum_cross(const EstModel& m, const EstSampleVars& s, int* count, double* W, float* min, float* max,
                    int minmax, int mode, int deviation, MatAccumScale scale, std::vector<unsigned char>* exact) {
    const long n = mat_accum_block_doubles(m.nvars);
    std::unique_ptr<double[]> block(new (std::nothrow) double[static_cast<size_t>(n)]);
    if (!block) return ERR_WORK_ALLOC;
    return mat_accum_cross_work(m, s, count, W, min, max, minmax, mode, deviation, block.get(), scale, exact);
}

namespace {

// Prints the table of means, standard deviations, minima and maxima; 0 or
// the Break code (1 when a newline reports a Break).
int means_table(const EstModel& m, const double* W, const float* min, const float* max, int use_formats,
                bool dev) {
    const int k = m.nvars;
    const int ms = mat_matsize();
    auto at = [&](int i, int j) { return W[static_cast<long>(i) * ms + j]; };
    const double n = at(0, 0);
    OutStyleGuard style(STYLE_TEXT);
    out_printf(" Variable |%13s%13s%13s%13s\n", "Mean", "Std. Dev.", "Min", "Max");
    out_repeat_char('-', 10);
    out_char('+');
    out_repeat_char('-', 52);
    if (out_newline()) return 1;
    auto root = [](double v) { return is_missing(v) || v < 0 ? MISSING : std::sqrt(v); };
    for (int i = 1; i <= k; ++i) {
        const int v = m.vars[i - 1];
        const double mean = at(0, i) / n;
        const double sd = dev ? root(at(i, i) / (n - 1))
                              : root(at(i, i) / (n - 1) - mean * mean * n / (n - 1));
        char fmt[FORMAT_TEXT_MAX + 1] = "%9.0g";
        if (use_formats) out_format_combine("%9.0g", var_format(v), fmt);
        out_styled_printf(STYLE_TEXT, " %8s ", g_ds.name[v - 1]);
        out_styled(STYLE_TEXT, "| ");
        g_out.style = STYLE_RESULT;
        const double cells[4] = {mean, sd, static_cast<double>(min[i]), static_cast<double>(max[i])};
        for (int c = 0; c < 4; ++c) {
            out_spaces(c == 0 ? 3 : 4);
            out_text(out_format_num(fmt, cells[c]));
        }
        if (out_newline()) return 1;
    }
    g_out.style = STYLE_TEXT;
    if (out_newline()) return 1;
    return 0;
}

}  // namespace

int est_weight_count_check(double sum) {
    return sum > static_cast<double>(INT_MAX) ? err_report(ERR_OVERFLOW) : 0;
}

int mat_accum_moments_run(const EstModel& m, EstSampleVars* sample, int use_e, double* W, int show_obs, int means,
                          int use_formats, const unsigned char* deviation, int extra_var, float* min, float* max,
                          bool iweights_any_sum, std::vector<unsigned char>* exact) {
    const int k = m.nvars;
    if (k > mat_matsize() - 1) return err_report(ERR_MATSIZE);
    const bool dev = deviation != nullptr && *deviation != 0;
    const int kind = m.weight_kind();
    const bool any_sum = iweights_any_sum && kind == WGT_IWEIGHT && !dev;
    W[0] = 0;
    if (int rc = est_mark_sample(m, sample, use_e, 0, extra_var, 0, any_sum)) return rc;
    if (int rc = mat_accum_cross(m, *sample, nullptr, W, min, max, means, 1,
                                 dev ? (*deviation == MAT_DEVIATION_ONE_PASS ? MAT_DEVIATION_ONE_PASS : 1) : 0,
                                 MAT_SCALE_AWEIGHTS, exact))
        return rc;
    const double n = W[0];
    if (!any_sum) {
        const bool enough = kind == WGT_IWEIGHT ? n > 0 : n > 1;
        if (!enough) {
            err_report(ERR_NO_OBS_NOTE);
            return 2000;
        }
        if (int rc = est_weight_count_check(n)) return rc;
    }
    // An estimator cannot go on from sums that overflowed.
    if (use_e)
        if (int rc = num_require_finite(W, k + 1, k + 1, mat_matsize())) return rc;
    OutStyleGuard style(STYLE_TEXT);
    if ((show_obs || means) && g_out.level < LEVEL_QUIET) {
        const double shown = kind == WGT_IWEIGHT ? n : std::floor(n + 0.5);
        char text[64];
        tok_copy_bounded(text, out_format_num("%12.0g", shown), sizeof text);
        out_text("(obs=");
        out_text(tok_trim_blanks(text));
        out_text(")\n");
    }
    if (int b = sys_poll_step()) return b;
    if (means && kind != WGT_IWEIGHT && !any_sum)
        if (int rc = means_table(m, W, min, max, use_formats, dev)) return rc;
    return mat_break_code();
}

int mat_accum_moments(const EstModel& m, EstSampleVars* sample, int use_e, double* W, int show_obs, int means,
                      int use_formats, const unsigned char* deviation, int extra_var, bool iweights_any_sum,
                      std::vector<unsigned char>* exact) {
    const size_t ms = static_cast<size_t>(mat_matsize());
    std::unique_ptr<float[]> min(new (std::nothrow) float[ms]);
    std::unique_ptr<float[]> max(new (std::nothrow) float[ms]);
    if (!min || !max) return ERR_WORK_ALLOC;
    return mat_accum_moments_run(m, sample, use_e, W, show_obs, means, use_formats, deviation, extra_var, min.get(),
                                 max.get(), iweights_any_sum, exact);
}

int mat_store_s2_work(const double* W, int k, int centred, double* v) {
    const int ms = mat_matsize();
    const double n = W[0];
    if (!(n > 1)) return 2000;
    for (int i = 1; i <= k; ++i) {
        const double m = centred ? 0 : W[i] / n;
        const double s = W[static_cast<long>(i) * ms + i] / n - m * m;
        v[i] = s < 0 ? 0.0 : s;
    }
    if (!mat_store_row("s2", v, 1, k)) return ERR_HEAP_FULL;
    return mat_break_code();
}

int mat_store_s2(const double* W, int k, int centred) {
    std::unique_ptr<double[]> v(new (std::nothrow) double[static_cast<size_t>(mat_matsize())]);
    if (!v) return ERR_WORK_ALLOC;
    return mat_store_s2_work(W, k, centred, v.get());
}
