// The terms of a linear combination: variables (with time-series operators) named by coefficient names or texts.
#pragma once
#include <vector>

#include "engine/varlist.h"
#include "matrix/mat_family.h"

// One term: var 0 is the constant (the value 1), else the variable read
// through its operators when ops is set.
struct LinTerm {
    int var = 0;
    bool has_ops = false;
    TsOps ops{};
};

// Terms from column names first..last: "_cons" is the constant, any other
// name a variable (abbreviations allowed) with its prefix as operators.
// 0 or the lookup's or the operators' code after its message.
int est_terms_from_names(const MatStripe& names, int first, int last, std::vector<LinTerm>* out);
// Terms from a text of blank-separated operated names ("L2D.x y").
int est_terms_from_text(const char* text, std::vector<LinTerm>* out);
// Checks the declared time structure when any term has operators.
int est_terms_check_ts(const std::vector<LinTerm>& terms);
// The term's value at obs (1 for the constant).
double est_term_value(const LinTerm& t, int obs);
// The name a term shows in a stripe: prefix, "." and name, or "_cons".
MatName est_term_name(const LinTerm& t);
