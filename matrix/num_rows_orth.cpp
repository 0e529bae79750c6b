// Linear restrictions rewritten on mutually orthogonal rows.
#include "matrix/num_rows_orth.h"

#include <cstddef>

// Works in place by modified Gram-Schmidt: each row loses its projections on the finished rows
// above it.
void num_rows_orthogonal(double* rows, int count, int len, int ld, double* rhs) {
    auto row = [&](int i) { return rows + static_cast<size_t>(i) * static_cast<size_t>(ld); };
    for (int i = 0; i < count; ++i) {
        double* qi = row(i);
        for (int round = 0; round < 2; ++round)
            for (int j = 0; j < i; ++j) {
                const double* qj = row(j);
                double dot = 0, qq = 0;
                for (int c = 0; c < len; ++c) dot += qi[c] * qj[c], qq += qj[c] * qj[c];
                // A zero row has no direction to remove, and 0 / 0 would spread NaN.
                if (qq == 0) continue;
                const double m = dot / qq;
                for (int c = 0; c < len; ++c) qi[c] -= m * qj[c];
                // Rows (1, 0) and (1, 1) with rhs 2 and 5 give m = 1, leaving (0, 1) and 3.
                if (rhs) rhs[i] -= m * rhs[j];
            }
    }
}
