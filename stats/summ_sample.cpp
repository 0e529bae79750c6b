// The sample of one variable for summarize and _pctile: its used values and weights, read a block at a time.
#include "stats/summ_sample.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/columns.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "data/num_extremes.h"
#include "data/num_sums.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"

int32_t summ_weight_check(double w) {
    if (is_missing(w) || w == 0) return -1;
    if (w < 0) return err_report(ERR_NEGATIVE_WEIGHTS);
    if (g_parsed.wkind == WGT_FWEIGHT && w != std::floor(w)) return err_report(ERR_NONINT_FWEIGHTS);
    return 0;
}

int32_t summ_weight_fetch(double* w, int obs) {
    *w = exp_eval_num(&g_exp_eq, obs);
    return summ_weight_check(*w);
}

namespace {

// A block of weighted observations without a bad weight (a negative one,
// or a frequency weight that is not whole) is taken without a branch per
// observation: a used observation has its condition, a value and a weight
// that is neither missing nor 0; when the condition holds throughout and
// every observation is used, the block is copied whole. The tests of the
// weights look at every observation of the block, where the condition fails
// too, so that they run in vector instructions. False, taking nothing, for
// a block with a bad weight, which the caller walks one observation at a
// time so that the first where the condition holds is reported.
bool take_weighted_block(const unsigned char* keep, int kept, const double* col, const double* wv, int n, int start,
                         double* x, double* w, int32_t* o, int* m) {
    // Below 2^52, a weight is whole when adding and taking away 2^52
    // leaves it as it is; from there on, every double is.
    constexpr double BIG = 4503599627370496.0;
    typedef double Two __attribute__((vector_size(16)));
    using Mask = decltype(Two{} < Two{});
    Mask neg = {}, frac = {}, odd = {};
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        Two xv, wt;
        std::memcpy(&xv, col + i, sizeof xv);
        std::memcpy(&wt, wv + i, sizeof wt);
        neg |= wt < 0;
        frac |= (wt < BIG) & ((wt + BIG) - BIG != wt);
        odd |= (xv >= MISSING) | (wt >= MISSING) | (wt == 0);
    }
    long bad = neg[0] | neg[1], fraction = frac[0] | frac[1], skip = odd[0] | odd[1] | (kept != n);
    for (; i < n; ++i) {
        bad |= wv[i] < 0;
        fraction |= (wv[i] < BIG) & ((wv[i] + BIG) - BIG != wv[i]);
        skip |= (col[i] >= MISSING) | (wv[i] >= MISSING) | (wv[i] == 0);
    }
    if (bad || (fraction && g_parsed.wkind == WGT_FWEIGHT)) return false;
    int k = *m;
    if (!skip) {
        std::copy(col, col + n, x + k);
        std::copy(wv, wv + n, w + k);
        if (o)
            for (int t = 0; t < n; ++t) o[k + t] = start + t;
        *m = k + n;
        return true;
    }
    for (int t = 0; t < n; ++t) {
        x[k] = col[t];
        w[k] = wv[t];
        if (o) o[k] = start + t;
        k += keep[t] & static_cast<int>(col[t] < MISSING) & static_cast<int>(wv[t] < MISSING) &
             static_cast<int>(wv[t] != 0);
    }
    *m = k;
    return true;
}

}  // namespace

int summ_walk(int v, bool with_obs, const std::function<void(const SummChunk&)>& body) {
    const bool weighted = g_parsed.weight_given != 0;
    const int first = std::max(g_parsed.first, 1), last = std::min(g_parsed.last, g_ds.nobs);
    std::vector<double> xs(SUMM_CHUNK), ws(weighted ? SUMM_CHUNK : 0);
    std::vector<int32_t> os(with_obs ? SUMM_CHUNK : 0);
    double* x = xs.data();
    double* w = ws.data();
    int32_t* o = os.data();
    int m = 0;
    auto flush = [&] {
        if (m > 0) body(SummChunk{x, weighted ? w : nullptr, with_obs ? o : nullptr, m});
        m = 0;
    };
    ExpWalk walk(first, last, weighted);
    double col[EXP_BLOCK];
    // A chunk ends before a group of SUMM_GROUP observations that could
    // overflow it; each group is read a block of the evaluator at a time.
    // The chunks' bounds, and so the partial sums formed over them, do not
    // depend on the evaluator's block.
    for (int group = first; group <= last; group += SUMM_GROUP) {
        const int group_end = std::min(last, group + SUMM_GROUP - 1);
        if (m + (group_end - group + 1) > SUMM_CHUNK) flush();
        for (int start = group; start <= group_end; start += EXP_BLOCK) {
            const int n = std::min(EXP_BLOCK, group_end - start + 1);
            if (int b = sys_poll_steps(n)) return b;
            dat_read_column(dat_run(start, n), v, col);
            const bool blocks = walk.by_blocks();
            if (blocks) walk.load(start);
            const unsigned char* keep = walk.keep();
            const double* wv = walk.values();
            if (blocks && !weighted) {
                // Every cell is stored and the count moves past the used
                // ones: the same values in the same order, without a branch.
                for (int t = 0; t < n; ++t) {
                    x[m] = col[t];
                    if (with_obs) o[m] = start + t;
                    m += keep[t] & static_cast<int>(!is_missing(col[t]));
                }
                continue;
            }
            if (blocks && weighted &&
                take_weighted_block(keep, walk.kept(), col, wv, n, start, x, w, with_obs ? o : nullptr, &m))
                continue;
            for (int t = 0; t < n; ++t) {
                double wt = 1;
                if (blocks) {
                    if (!keep[t]) continue;
                    if (weighted) wt = wv[t];
                } else if (!walk.next(start + t, &wt)) {
                    continue;
                }
                if (weighted) {
                    const int32_t rc = summ_weight_check(wt);
                    if (rc > 0) return rc;
                    if (rc < 0) continue;
                }
                if (is_missing(col[t])) continue;
                x[m] = col[t];
                if (weighted) w[m] = wt;
                if (with_obs) o[m] = start + t;
                ++m;
            }
        }
    }
    flush();
    return 0;
}

namespace {


// A chunk's sums. With weights the weights and w x are summed in one loop,
// then w (x - m_c) and w (x - m_c)^2 in another; without, the values, then
// the squared deviations. Each sum takes the same addends in the same order
// as it would alone.
template <class L>
[[gnu::always_inline]] inline void chunk_sums(const SummChunk& c, bool with_m2, SummChunkSums* o) {
    const double* x = c.x;
    const double* w = c.w;
    const long n = c.n;
    o->sum_w = c.n;
    if (w) {
        L::run2(n, x, w, o->w, [](auto& v, const auto&, const auto& wt) { v = wt; }, o->wx,
                [](auto& v, const auto& xt, const auto& wt) { v = wt * xt; });
        o->sum_w = o->w.total();
    } else {
        L::run(n, x, x, o->wx, [](auto& v, const auto& xt, const auto&) { v = xt; });
    }
    if (!with_m2) return;
    double s_lo;
    const double s_hi = o->wx.total(&s_lo);
    const double mean = s_hi / o->sum_w;
    o->mean = mean;
    if (w) {
        NumCompSum cd;
        L::run2(n, x, w, cd, [=](auto& v, const auto& xt, const auto& wt) { v = wt * (xt - mean); }, o->m2,
                [=](auto& v, const auto& xt, const auto& wt) { v = xt - mean; v = wt * v * v; });
        o->dev = cd.total();
    } else {
        L::run(n, x, x, o->m2, [=](auto& v, const auto& xt, const auto&) { v = xt - mean; v = v * v; });
        // n m_c = p + q exactly; s_hi - p is exact, the two being within
        // a factor of 2 of each other.
        const double p = mean * o->sum_w, q = std::fma(mean, o->sum_w, -p);
        o->dev = ((s_hi - p) - q) + s_lo;
    }
}

void chunk_sums_pairs(const SummChunk& c, bool with_m2, SummChunkSums* o) { chunk_sums<NumPairLanes>(c, with_m2, o); }
#ifdef NUM_SUMS_WIDE
__attribute__((target("avx2"))) void chunk_sums_quad(const SummChunk& c, bool with_m2, SummChunkSums* o) {
    chunk_sums<NumQuadLanes>(c, with_m2, o);
}
__attribute__((target("avx512f"))) void chunk_sums_oct(const SummChunk& c, bool with_m2, SummChunkSums* o) {
    chunk_sums<NumOctLanes>(c, with_m2, o);
}
#endif

// The first pass's sums over the chunks of summ_walk: every weight, w x
// and squared deviation is a compensated addend. The squared deviations
// are taken about each chunk's mean m_c and moved to the overall mean at
// the end, so that one pass gives them: the sum of w (x - mean)^2 over a
// chunk is the sum of w (x - m_c)^2, plus 2 (m_c - mean) D_c, plus W_c (m_c
// - mean)^2, where D_c is the sum of w (x - m_c), so that the rounding of
// m_c costs nothing. Without weights D_c is the chunk's sum less n m_c,
// both held to twice the working precision; with weights it is summed
// (the sum of w x adds rounded products).
class MomentSums {
public:
    // with_m2 false leaves m2 at 0 (count, sums and extremes only).
    explicit MomentSums(bool with_m2) : with_m2_(with_m2) {}
    void add(const SummChunk& chunk) {
        SummChunk c = chunk;
        if (c.w && unit_ == 0) unit_ = weight_unit(c.w, c.n);
        if (c.w && unit_ != 1) {
            // A power of two: the scaled weights, and every sum of them, are
            // the true ones' bits moved by the same exponent.
            scaled_.resize(static_cast<size_t>(c.n));
            for (int t = 0; t < c.n; ++t) scaled_[static_cast<size_t>(t)] = c.w[t] / unit_;
            c.w = scaled_.data();
        }
        SummChunkSums cs;
        summ_chunk_sums(c, with_m2_, summ_lanes_path(), &cs);
        if (c.w) sum_w_.merge(cs.w);
        if (with_m2_) {
            m2_.merge(cs.m2);
            parts_.push_back(Part{cs.sum_w, cs.mean, cs.dev});
        }
        sum_.merge(cs.wx);
        num_min_max(c.x, c.n, &lo_, &hi_);
        count_ += c.n;
    }
    void finish(bool weighted, SummMoments* out) {
        out->count = count_;
        out->unit = unit_ != 0 ? unit_ : 1;
        out->sum_w = weighted ? sum_w_.total() : static_cast<double>(count_);
        out->sum = sum_.total();
        out->min = lo_, out->max = hi_;
        const double mean = count_ > 0 ? out->sum / out->sum_w : 0;
        NumCompSum dev;
        for (const Part& p : parts_) {
            const double e = p.mean - mean;
            m2_.add(2 * e * p.dev);
            m2_.add(p.sum_w * e * e);
            dev.add(p.dev);
            dev.add(p.sum_w * e);
        }
        out->m2 = m2_.total();
        out->dev = dev.total();
    }

private:
    // 1 for weights whose first is within 2^+-64 of 1; else the power of two
    // at the first weight's exponent.
    static double weight_unit(const double* w, int n) {
        for (int t = 0; t < n; ++t)
            if (w[t] != 0 && std::isfinite(w[t])) {
                const int e = std::ilogb(w[t]);
                return e > 64 || e < -64 ? std::ldexp(1.0, e) : 1.0;
            }
        return 0;
    }
    std::vector<double> scaled_;
    double unit_ = 0;
    // A chunk's sum of weights, mean and sum of w (x - mean).
    struct Part {
        double sum_w, mean, dev;
    };
    std::vector<Part> parts_;
    NumCompSum sum_w_, sum_, m2_;
    bool with_m2_;
    long count_ = 0;
    double lo_ = MISSING, hi_ = -MISSING;
};

}  // namespace

int summ_lanes_path(int force) {
#ifdef NUM_SUMS_WIDE
    static const int best = __builtin_cpu_supports("avx512f") ? 2 : __builtin_cpu_supports("avx2") ? 1 : 0;
#else
    static const int best = 0;
#endif
    static int path = best;
    if (force == -1) path = best;
    if (force >= 0 && force <= 2) path = std::min(force, best);
    return path;
}

void summ_chunk_sums(const SummChunk& c, bool with_m2, int path, SummChunkSums* o) {
    *o = SummChunkSums{};
#ifdef NUM_SUMS_WIDE
    if (path == 2) return chunk_sums_oct(c, with_m2, o);
    if (path == 1) return chunk_sums_quad(c, with_m2, o);
#endif
    (void)path;
    chunk_sums_pairs(c, with_m2, o);
}

int summ_moments(int v, SummMoments* out, bool with_m2) {
    MomentSums sums(with_m2);
    const int rc = summ_walk(v, false, [&](const SummChunk& c) { sums.add(c); });
    if (rc) return rc;
    sums.finish(g_parsed.weight_given != 0, out);
    return 0;
}

SummCentre summ_moment_centre(const SummMoments& m) {
    SummCentre c;
    if (m.count == 0) return c;
    c.mean = m.sum / m.sum_w;
    if (num_mean_swamps(m.m2, m.m2 + m.sum_w * c.mean * c.mean)) c.rest = m.dev / m.sum_w;
    return c;
}

int summ_order_stats(int v, const SummMoments& m, const std::vector<long>& ranks, double* m3,
                     double* m4, std::vector<double>* values) {
    constexpr long BINS = 65536;
    const SummCentre centre = summ_moment_centre(m);
    const double lo = m.min, span = m.max - m.min;
    const double scale = span > 0 && std::isfinite(span) ? BINS / span : 0;
    // bin() never decreases as x grows, so the bins keep the values' order.
    auto bin = [=](double x) { return std::min(BINS - 1, static_cast<long>((x - lo) * scale)); };
    std::vector<long> count(BINS, 0);
    NumLongSum s3, s4;
    int rc = summ_walk(v, false, [&](const SummChunk& c) {
        const double* x = c.x;
        s3.add(num_block_sum(c.n, [=](long t) { const double d = centre.deviation(x[t]); return d * d * d; }));
        s4.add(num_block_sum(c.n, [=](long t) { const double d = centre.deviation(x[t]), d2 = d * d; return d2 * d2; }));
        for (int t = 0; t < c.n; ++t) ++count[static_cast<size_t>(bin(x[t]))];
    });
    if (rc) return rc;
    *m3 = s3.total();
    *m4 = s4.total();
    values->assign(ranks.size(), MISSING);
    if (m.count == 0 || ranks.empty()) return 0;
    // The bin of each rank, and the rank at which each wanted bin starts.
    std::vector<long> start(BINS + 1, 0);
    for (long b = 0; b < BINS; ++b) start[static_cast<size_t>(b + 1)] = start[static_cast<size_t>(b)] + count[static_cast<size_t>(b)];
    std::vector<unsigned char> wanted(BINS, 0);
    std::vector<long> rank_bin(ranks.size());
    for (size_t i = 0; i < ranks.size(); ++i) {
        const long r = std::clamp(ranks[i], 1L, m.count) - 1;
        const long b = std::upper_bound(start.begin(), start.end(), r) - start.begin() - 1;
        rank_bin[i] = b;
        wanted[static_cast<size_t>(b)] = 1;
    }
    // The values of the wanted bins, sorted by bin and value: the values of
    // bin b hold the ranks start[b] .. start[b+1]-1.
    std::vector<std::pair<long, double>> kept;
    rc = summ_walk(v, false, [&](const SummChunk& c) {
        for (int t = 0; t < c.n; ++t) {
            const long b = bin(c.x[t]);
            if (wanted[static_cast<size_t>(b)]) kept.emplace_back(b, c.x[t]);
        }
    });
    if (rc) return rc;
    std::sort(kept.begin(), kept.end());
    for (size_t i = 0; i < ranks.size(); ++i) {
        const long b = rank_bin[i];
        const long r = std::clamp(ranks[i], 1L, m.count) - 1;
        const auto first = std::lower_bound(kept.begin(), kept.end(), std::make_pair(b, -MISSING * 2));
        const long at = (first - kept.begin()) + (r - start[static_cast<size_t>(b)]);
        if (at >= 0 && at < static_cast<long>(kept.size())) (*values)[i] = kept[static_cast<size_t>(at)].second;
    }
    return 0;
}

int summ_gather(int v, bool with_obs, SummSample* s) {
    s->x.clear();
    s->w.clear();
    s->obs.clear();
    MomentSums sums(true);
    const int rc = summ_walk(v, with_obs, [&](const SummChunk& c) {
        s->x.insert(s->x.end(), c.x, c.x + c.n);
        if (c.w) s->w.insert(s->w.end(), c.w, c.w + c.n);
        if (c.obs) s->obs.insert(s->obs.end(), c.obs, c.obs + c.n);
        sums.add(c);
    });
    if (rc) return rc;
    sums.finish(g_parsed.weight_given != 0, &s->moments);
    return 0;
}

void summ_sort_weighted(const SummSample& s, std::vector<double>* xs, std::vector<double>* ws) {
    const size_t n = s.x.size();
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    const double* x = s.x.data();
    std::sort(order.begin(), order.end(),
              [x](size_t a, size_t b) { return x[a] < x[b] || (x[a] == x[b] && a < b); });
    xs->resize(n);
    ws->resize(n);
    for (size_t i = 0; i < n; ++i) {
        (*xs)[i] = x[order[i]];
        (*ws)[i] = s.w[order[i]];
    }
}

double summ_variance(double m2, double sum_w, double unit, double n, bool scale_free) {
    if (!(n > 1) || !(sum_w > 0)) return MISSING;
    if (scale_free) {
        const double ms = m2 / sum_w;
        const double v = ms * n / (n - 1);
        // Frequency weights may count more observations than ms * n can
        // hold (weights of 1e300): the ratio is then taken first.
        return std::isfinite(v) ? v : ms * (n / (n - 1));
    }
    if (!(sum_w * unit > 1)) return MISSING;
    return m2 / (sum_w - 1 / unit);
}
