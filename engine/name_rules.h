// The rules of names: which texts may name a variable or another named object.
#pragma once

// 0 for a valid name, else 198 (with report set, "<name> invalid name").
int var_check_name(const char* name, int report);
// The same test without a message, as a flag.
inline bool var_name_valid(const char* name) { return var_check_name(name, 0) == 0; }
// 0, or 198 after "<name> invalid name" for the reserved names of objects.
int var_check_reserved(const char* name);
// True for the words a new variable may not take: the words of the standard
// syntax, the names the expression language gives a meaning, "_cons", and
// "_all", which a varlist reads as every variable.
bool var_name_reserved(const char* name);
