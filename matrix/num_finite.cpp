// The refusal of sums that overflowed: an estimator cannot go on from them.
#include "matrix/num_finite.h"

#include <cmath>
#include <cstddef>

#include "data/missing.h"
#include "engine/messages.h"

int num_require_finite(const double* a, int rows, int cols, int stride) {
    for (int i = 0; i < rows; ++i) {
        const double* row = a + static_cast<std::ptrdiff_t>(i) * stride;
        for (int j = 0; j < cols; ++j)
            if (!(std::fabs(row[j]) < MISSING)) return err_report(ERR_OVERFLOW);
    }
    return 0;
}
