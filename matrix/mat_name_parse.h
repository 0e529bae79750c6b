// Row and column name texts: splitting eq:prefix.name and finding names in stripes.
#pragma once

#include <string>

#include "matrix/mat_family.h"

// Splits a name text into equation (an empty one stored as "_"), canonical
// time-series prefix and name. Strict mode checks lengths (198 "invalid
// name") and parses the prefix (its error returned); lenient mode copies.
int mat_split_name(const char* text, MatName* out, bool lenient);

// The row (columns false) or column names of the user matrix named at the
// tokenizer, joined by blanks: mode 0 equations ("_" for none), 1 names
// with their prefix, 2 full names. 111 when absent, 1000 beyond the macro
// length.
int mat_names_text(std::string* out, bool columns, int mode);
// True when name is a valid name of an existing user matrix.
bool mat_user_exists(const char* name);
// Checks the name (198 after its message); with a handle, finds it in the
// current matrix type (111 when absent).
int mat_find_checked(const char* name, MatHandle* h);
// The next token as the name of an existing matrix of the current type.
int mat_parse_name(char* out, MatHandle* h);
