// The coefficients of linear indexes fitted on columns about shifts and in units of scales, and their map back to the data's units.
#include "matrix/num_units.h"

#include <cstddef>

namespace {

double scale_of(const NumUnits& u, int j) { return u.scale ? u.scale[j] : 1.0; }

}  // namespace

// Works in place, so each slope is used in the data's units before it is rescaled. With one column
// of shift 2 and scale 4, slope 3, intercept 1 and sign 1, the intercept becomes 1 + 3 * 2 = 7 and
// the slope 12; at x = 6 both forms give 19.
void num_units_to_fit(const NumUnits& u, double* b) {
    for (int e = 0; e < u.n_eqs; ++e) {
        const NumUnitsEquation& q = u.eqs[e];
        if (q.absorb) {
            // Summed over the columns before the next loop overwrites them.
            double moved = 0;
            for (int j = 0; j < u.ncols; ++j) moved += q.sign * b[q.first + j] * u.shift[j];
            for (int j = 0; j < u.ncols; ++j) b[q.first + j] = (b[q.first + j] + q.absorb[j] * moved) * scale_of(u, j);
            continue;
        }
        for (int j = 0; j < u.ncols; ++j) {
            double& bj = b[q.first + j];
            // This has to read bj before the scaling below, since the shift is in the data's
            // units.
            for (int c = 0; c < q.n_intercepts; ++c) b[q.intercept + c] += q.sign * bj * u.shift[j];
            bj *= scale_of(u, j);
        }
    }
}

void num_units_to_data(const NumUnits& u, double* b, double* V, int k, int ms) {
    auto a = [&](int j) { return 1 / scale_of(u, j); };
    // The intercept's entry for column j in the map back, applied to coefficients still in the
    // fit's units: slope 12 with shift 2 and scale 4 takes 6 off the intercept.
    auto cross = [&](const NumUnitsEquation& q, int j) { return -(q.sign * u.shift[j]) / scale_of(u, j); };
    // Rows then columns: V := A V, then V := V A'.
    for (int pass = 0; V && pass < 2; ++pass) {
        // The pass runs over all k rows or columns, so covariances with parameters outside the
        // equations are carried along. It reads the full square, so both triangles of V must be
        // filled on entry.
        for (int i = 0; i < k; ++i) {
            auto at = [&](int r) -> double& {
                return pass == 0 ? V[static_cast<size_t>(r) * ms + i] : V[static_cast<size_t>(i) * ms + r];
            };
            for (int e = 0; e < u.n_eqs; ++e) {
                const NumUnitsEquation& q = u.eqs[e];
                // This undoes the forward map only because absorb is 0 on every shifted column:
                // those slopes come back by their scale alone, so add is exactly minus the amount
                // moved before.
                if (q.absorb) {
                    double add = 0;
                    for (int j = 0; j < u.ncols; ++j) add += cross(q, j) * at(q.first + j);
                    for (int j = 0; j < u.ncols; ++j) at(q.first + j) = at(q.first + j) * a(j) + q.absorb[j] * add;
                    continue;
                }
                if (q.n_intercepts > 0) {
                    // The intercepts take their share while the slopes are still in the fit's
                    // units; the scaling at the end of the equation must stay last.
                    double add = 0;
                    for (int j = 0; j < u.ncols; ++j) add += cross(q, j) * at(q.first + j);
                    for (int c = 0; c < q.n_intercepts; ++c) at(q.intercept + c) += add;
                }
                for (int j = 0; j < u.ncols; ++j) at(q.first + j) *= a(j);
            }
        }
    }
    for (int e = 0; e < u.n_eqs; ++e) {
        const NumUnitsEquation& q = u.eqs[e];
        if (q.absorb) {
            double add = 0;
            for (int j = 0; j < u.ncols; ++j) add += cross(q, j) * b[q.first + j];
            for (int j = 0; j < u.ncols; ++j) b[q.first + j] = b[q.first + j] * a(j) + q.absorb[j] * add;
            continue;
        }
        for (int c = 0; c < q.n_intercepts; ++c)
            for (int j = 0; j < u.ncols; ++j) b[q.intercept + c] += cross(q, j) * b[q.first + j];
        for (int j = 0; j < u.ncols; ++j) b[q.first + j] *= a(j);
    }
}

void num_units_move_constant(const NumUnitsEquation& q, int ncols, double* b, double delta) {
    if (q.absorb) {
        for (int j = 0; j < ncols; ++j) b[q.first + j] += q.absorb[j] * delta;
        return;
    }
    // An intercept enters the index times sign, so sign times delta moves the index by delta: for
    // a cut point (sign -1) and delta 2, the cut falls by 2 and the index less the cut rises by 2.
    for (int c = 0; c < q.n_intercepts; ++c) b[q.intercept + c] += q.sign * delta;
}
