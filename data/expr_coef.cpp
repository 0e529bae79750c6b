// Coefficient references and matrix names in expressions: the seam to the estimation store.
//
// The estimation results are not part of the system yet, so there are never
// current results: a coefficient reference reads as one of results of no
// kind. Matrix names are looked up in the user matrix store.
#include <cstring>
#include <string>

#include "data/expr_internal.h"
#include "engine/messages.h"
#include "engine/interp.h"
#include "estimation/mat_family.h"

namespace {

// "_coef", the bracketed text and "not found" (111), whatever keyword was
// written.
int coef_not_found(const char* text, const char* end) {
    std::string name = "_coef" + std::string(text, end);
    return err_name(5, name.c_str());
}

// The bracketed text must be "[...]" with a non-empty inside and balanced
// square brackets.
bool well_formed(const char* text, const char* end) {
    if (end - text < 3 || *text != '[' || end[-1] != ']') return false;
    int depth = 0;
    for (const char* p = text; p < end; ++p) {
        if (*p == '[') ++depth;
        else if (*p == ']' && --depth < 0) return false;
        if (depth == 0 && p + 1 < end) return false;
    }
    return depth == 0;
}

}  // namespace

int exp_coef_lookup(const char* text, const char* end, int which, int equation, double* value,
                    int* index) {
    (void)which;
    (void)equation;
    *value = 0;
    *index = 0;
    if (!well_formed(text, end)) return err_report(ERR_SYNTAX);
    return coef_not_found(text, end);
}

int exp_outcome_index(const char* text) {
    (void)text;
    return -1;
}

bool exp_matrix_exists(const char* name) {
    if (std::strlen(name) > MATNAME_NAME) return false;
    char internal[MAT_INTERNAL_BUF];
    const int saved = mat_current_type;
    const bool found = mat_exists(mat_internal_name(internal, name, 'm'));
    mat_current_type = saved;
    return found;
}
