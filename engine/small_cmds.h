// Small programming commands and the scalar store they share with expressions.
#pragma once


// The scalar of that name: 0 and the value, or 111 when there is none
// (with report set, after "scalar <name> not found").
int exp_scalar_get(const char* name, double* value, int report);
// Stores a scalar, dropping a matrix of the same name first when the
// scalar is new; 0, or 950 when the heap is full (after its message).
int exp_scalar_set(const char* name, double value);

// The full name of the built-in command that the word selects (minimum
// abbreviations and version conditions of the command table); null when
// the word selects none.
const char* prog_builtin_name(const char* word);

// Prints a text file (tabs expanded or shown as <T>, other control
// characters as "."); with all_lines false only the lines that begin with
// "*!". 0, the break flag or the file layer's code.
int file_print_text(char* name, bool all_lines, bool show_tabs);
