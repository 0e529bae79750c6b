// Sums of products over a block of observations stored row by row, several sums advancing per vector instruction.
#include "estimation/num_cross.h"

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
// a time, then one.
template <int R, int Wide>
[[gnu::always_inline]] inline void tiles(const double* rows, int stride, const double* w, int w_stride, int n,
                                         int j0, int j1, double* out, bool accumulate) {
    int j = j0;
    for (; j + LANES * Wide <= j1; j += LANES * Wide) tile<R, Wide>(rows, stride, w, w_stride, n, j, out, accumulate);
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
