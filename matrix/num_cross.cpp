// Sums of products over a block of observations stored row by row, several sums advancing per vector instruction.
#include "matrix/num_cross.h"

#include <cstring>

namespace {

// Each sum is a lane of a vector of four adjacent columns.
typedef double Lanes __attribute__((vector_size(32)));
constexpr int LANES = NUM_CROSS_LANES;

inline void load_lanes(Lanes* v, const double* p) { std::memcpy(v, p, sizeof *v); }

// out[r * stride + j + 4c + l] (+)= sum over t of w[t * w_stride + r] *
// rows[t * stride + j + 4c + l], for the R weight rows and the 4 * CV
// columns from j. The loops over r and c are unrolled so that the running
// vectors stay in registers.
template <int R, int CV>
[[gnu::always_inline]] inline void tile(const double* rows, int stride, const double* w, int w_stride, int n,
                                        int j, double* out, bool accumulate) {
    Lanes acc[R][CV];
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 8
        for (int c = 0; c < CV; ++c) {
            if (accumulate) load_lanes(&acc[r][c], out + r * stride + j + LANES * c);
            else acc[r][c] = Lanes{0, 0, 0, 0};
        }
    const double* x = rows + j;
    for (int t = 0; t < n; ++t, x += stride, w += w_stride) {
        Lanes xv[CV];
#pragma GCC unroll 8
        for (int c = 0; c < CV; ++c) load_lanes(&xv[c], x + LANES * c);
#pragma GCC unroll 8
        for (int r = 0; r < R; ++r) {
            const double wr = w[r];
#pragma GCC unroll 8
            for (int c = 0; c < CV; ++c) acc[r][c] += wr * xv[c];
        }
    }
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r)
#pragma GCC unroll 8
        for (int c = 0; c < CV; ++c) std::memcpy(out + r * stride + j + LANES * c, &acc[r][c], sizeof(Lanes));
}

// The tiles of R weight rows over the columns j0 .. j1-1: Wide vectors at
// a time, then the vectors left over in one tile, so that every pass over
// the observations keeps as many sums running as it can.
template <int R, int Wide>
[[gnu::always_inline]] inline void tiles(const double* rows, int stride, const double* w, int w_stride, int n,
                                         int j0, int j1, double* out, bool accumulate) {
    int j = j0;
    for (; j + LANES * Wide <= j1; j += LANES * Wide) tile<R, Wide>(rows, stride, w, w_stride, n, j, out, accumulate);
    const int left = (j1 - j) / LANES;
    if constexpr (Wide > 3)
        if (left == 3) return tile<R, 3>(rows, stride, w, w_stride, n, j, out, accumulate);
    if constexpr (Wide > 2)
        if (left == 2) return tile<R, 2>(rows, stride, w, w_stride, n, j, out, accumulate);
    for (; j < j1; j += LANES) tile<R, 1>(rows, stride, w, w_stride, n, j, out, accumulate);
}

// With AVX2's sixteen vector registers eight running vectors fit beside
// their operands; without, a vector is a pair of halves and four fit.
// Neither form contracts a product and a sum into one rounding.
[[gnu::target("avx2")]] void rows4_wide(const double* rows, int stride, const double* w, int n, int j0, int j1,
                                        double* out, bool accumulate) {
    tiles<4, 2>(rows, stride, w, stride, n, j0, j1, out, accumulate);
}
void rows4_narrow(const double* rows, int stride, const double* w, int n, int j0, int j1, double* out,
                  bool accumulate) {
    tiles<4, 1>(rows, stride, w, stride, n, j0, j1, out, accumulate);
}
[[gnu::target("avx2")]] void row1_wide(const double* rows, int stride, const double* v, int n, double* out,
                                       bool accumulate) {
    tiles<1, 4>(rows, stride, v, 1, n, 0, stride, out, accumulate);
}
void row1_narrow(const double* rows, int stride, const double* v, int n, double* out, bool accumulate) {
    tiles<1, 2>(rows, stride, v, 1, n, 0, stride, out, accumulate);
}

bool wide_vectors() {
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

}  // namespace

void num_cross_rows4(const double* rows, int stride, const double* w, int n, int j0, int j1, double* sums,
                     bool accumulate) {
    if (wide_vectors()) rows4_wide(rows, stride, w, n, j0, j1, sums, accumulate);
    else rows4_narrow(rows, stride, w, n, j0, j1, sums, accumulate);
}

void num_cross_row1(const double* rows, int stride, const double* v, int n, double* sums, bool accumulate) {
    if (wide_vectors()) row1_wide(rows, stride, v, n, sums, accumulate);
    else row1_narrow(rows, stride, v, n, sums, accumulate);
}

namespace {

// Four columns by four observations at a time through registers: four
// loads and four stores in place of sixteen scattered stores.
[[gnu::target("avx2")]] void transpose_wide(const double* cols, long col_stride, int ncols, int n, double* rows,
                                            int stride, int* done) {
    int j = 0;
    for (; j + LANES <= ncols; j += LANES) {
        const double* c0 = cols + j * col_stride;
        const double* c1 = c0 + col_stride;
        const double* c2 = c1 + col_stride;
        const double* c3 = c2 + col_stride;
        for (int t = 0; t + LANES <= n; t += LANES) {
            Lanes a, b, c, d;
            load_lanes(&a, c0 + t), load_lanes(&b, c1 + t), load_lanes(&c, c2 + t), load_lanes(&d, c3 + t);
            const Lanes ab_even = __builtin_shufflevector(a, b, 0, 4, 2, 6);
            const Lanes ab_odd = __builtin_shufflevector(a, b, 1, 5, 3, 7);
            const Lanes cd_even = __builtin_shufflevector(c, d, 0, 4, 2, 6);
            const Lanes cd_odd = __builtin_shufflevector(c, d, 1, 5, 3, 7);
            const Lanes r0 = __builtin_shufflevector(ab_even, cd_even, 0, 1, 4, 5);
            const Lanes r1 = __builtin_shufflevector(ab_odd, cd_odd, 0, 1, 4, 5);
            const Lanes r2 = __builtin_shufflevector(ab_even, cd_even, 2, 3, 6, 7);
            const Lanes r3 = __builtin_shufflevector(ab_odd, cd_odd, 2, 3, 6, 7);
            double* out = rows + static_cast<long>(t) * stride + j;
            std::memcpy(out, &r0, sizeof r0);
            std::memcpy(out + stride, &r1, sizeof r1);
            std::memcpy(out + 2 * stride, &r2, sizeof r2);
            std::memcpy(out + 3 * stride, &r3, sizeof r3);
        }
    }
    *done = j;
}

}  // namespace

void num_cross_transpose(const double* cols, long col_stride, int ncols, int n, double* rows, int stride) {
    // The vector form does whole groups of four columns and observations;
    // the rest one value at a time.
    int j = 0;
    if (wide_vectors() && n >= LANES) {
        transpose_wide(cols, col_stride, ncols, n, rows, stride, &j);
        for (int jj = 0; jj < j; ++jj)
            for (int t = n / LANES * LANES; t < n; ++t) rows[static_cast<long>(t) * stride + jj] = cols[jj * col_stride + t];
    }
    for (; j < ncols; ++j) {
        const double* c = cols + j * col_stride;
        for (int t = 0; t < n; ++t) rows[static_cast<long>(t) * stride + j] = c[t];
    }
}
