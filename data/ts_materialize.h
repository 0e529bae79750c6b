// Operated varlist elements turned into work variables for commands that read them many times.
#pragma once

// Replaces every element of the parsed varlist that carries time-series
// operators by a work variable (never committed) holding its operated
// values over the in-range, missing elsewhere; the element then names the
// work variable. 0 when no operators are in use; otherwise 0, the break
// code, or the code of adding a variable.
int ts_materialize_varlist();
// The same for element i alone (nothing when it has no operators).
int ts_materialize_element(int element);
