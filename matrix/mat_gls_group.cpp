// Group kernel of matrix glsaccum: the weighted cross products X' Omega X of one group's observations.
#include "matrix/mat_gls_group.h"

#include <cstddef>

void mat_gls_group_accum(int kp, const double* X, const int* r, const double* sw,
                         const double* W, int wdim, int t0, int t1, double* v, double* A,
                         int lda) {
    for (int t = t0; t < t1; ++t) {
        const double* xt = X + static_cast<ptrdiff_t>(t) * kp;
        const double* wrow = W + static_cast<ptrdiff_t>(r[t]) * wdim;
        const double st = sw ? sw[t] : 1.0;
        // v = the sum over the earlier members u of omega(t, u) x_u: the pairs
        // (t, u) and (u, t) then add x_t v' + v x_t' at once.
        for (int p = 0; p < kp; ++p) v[p] = 0;
        for (int u = 0; u < t; ++u) {
            const double omega = wrow[r[u]] * st * (sw ? sw[u] : 1.0);
            const double* xu = X + static_cast<ptrdiff_t>(u) * kp;
            for (int p = 0; p < kp; ++p) v[p] += omega * xu[p];
        }
        const double d = wrow[r[t]] * st * st;
        for (int p = 0; p < kp; ++p) {
            double* a = A + static_cast<ptrdiff_t>(p) * lda;
            const double xp = xt[p], vp = v[p], dxp = d * xp;
            for (int q = 0; q <= p; ++q) a[q] += xp * v[q] + vp * xt[q] + dxp * xt[q];
        }
    }
}
