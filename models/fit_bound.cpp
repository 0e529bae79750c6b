// The refusal of a fit whose likelihood rises toward its bound along one regressor.
#include "models/fit_bound.h"

#include <cstddef>
#include <string>

#include "engine/messages.h"
#include "engine/output.h"

int est_fit_ordering_refuse(const char* name) {
    const std::string note = std::string("note: ") + name +
                             " predicts the outcome perfectly; its coefficient has no finite estimate\n";
    out_styled(STYLE_TEXT, note.c_str());
    return err_report(ERR_NO_CONVERGENCE);
}

int est_fit_variance_check(const double* V, int k, int ld) {
    for (int j = 0; j < k; ++j)
        if (!(V[static_cast<size_t>(j) * ld + j] > 0)) return err_report(ERR_NO_CONVERGENCE);
    return 0;
}
