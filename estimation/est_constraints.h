// Stored linear constraints: their texts and the lists of constraint numbers.
#pragma once
#include <string>
#include <vector>

// The constraint matrix of the current results.
inline constexpr const char* EST_CNS_NAME = "Cns";
// Constraints are numbered 1 to 1000.
constexpr int EST_CNS_MAX = 1000;

// The text of constraint n; empty when it is not defined.
std::string est_cns_text(int n);
// Reads a list of constraint numbers: ranges a-b separated by blanks or
// commas when the text has a "-", else a general integer numlist. 0, or 198
// or a numlist code (121 to 127) after its message.
int est_cns_numlist(const char* text, std::vector<int>* out);

// Builds "Cns" of the current results, read as results of the given
// estimation kind, from the constraints the number list names; 0 at once for
// an empty text. The kind and the time-series names are 0 afterwards (the
// caller sets its own). "constraints not found" (111) when no row was made.
int est_cns_build(int kind, const char* text);
// Shows the constraints behind "Cns" as results of the given kind; nothing
// when there is no "Cns".
int est_cns_show(int kind);
