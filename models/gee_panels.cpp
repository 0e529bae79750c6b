// Panels of the GEE engine commands: maximal runs of observations with one panel-identifier value.
#include "models/gee_panels.h"

#include <cstring>

#include "data/dataset.h"
#include "data/variables.h"
#include "engine/output.h"

namespace {

// Splits the dataset into panels by extending each run while the next observation equals the run's
// first, numbers by value and strings by full text, and supplies the shared message for a missing
// option.
bool same_value(int v, int a, int b) {
    if (!var_type_is_string(var_type(v))) return dat_get_num(v, a) == dat_get_num(v, b);
    char x[STR_MAX + 1], y[STR_MAX + 1];
    return std::strcmp(dat_get_str(v, a, x), dat_get_str(v, b, y)) == 0;
}

}  // namespace

bool GeePanelWalk::next(int* first, int* last) {
    if (obs_ > g_ds.nobs) return false;
    int end = obs_;
    while (end < g_ds.nobs && same_value(by_, obs_, end + 1)) ++end;
    *first = obs_;
    *last = end;
    // With identifiers 7, 7, 8 the first call gives 1..2 and the next starts at 3.
    obs_ = end + 1;
    return true;
}

int gee_option_required(const char* option) {
    OutStyleGuard style(STYLE_ERROR);
    out_printf("%s required\n", option);
    return 198;
}
