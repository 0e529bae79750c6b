// Row and column name texts: splitting eq:prefix.name and finding names in stripes.
#pragma once

#include "estimation/mat_family.h"

// Splits a name text into equation (an empty one stored as "_"), canonical
// time-series prefix and name. Strict mode checks lengths (198 "invalid
// name") and parses the prefix (its error returned); lenient mode copies.
int mat_split_name(const char* text, MatName* out, bool lenient);
