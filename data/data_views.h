// The shared parts of the data views and checks: describe, list, input,
// count and assert.
#pragma once
#include <cstddef>
#include <cstring>
#include <string_view>

struct CompiledExpr;
struct HeapObject;   // a value-label set (data/value_labels.h)
class LabTextIndex;  // value-label texts by hash (data/label_index.h)

// ---------------------------------------------------------------- describe

// One header line of describe: the label, the value with thousands commas
// in 14 columns, with detail " (max=" and the maximum, then the tail (none
// when null) after padding. Returns the break flag.
int desc_header_line(const char* label, long long value, int detail, long long maximum,
                     const char* tail);

// ---------------------------------------------------------------- list

// Fills sets (one slot per element of the parsed varlist) with the value-label
// set of each element's variable, null without the label flag or without a
// set; 0, or 103 for a varlist longer than the variable table.
int list_labels_prepare(int label, HeapObject** sets);
// The column header of the table layout over the parsed varlist; 0, or 1 on
// Break.
int list_header(int obs_numbers);
// One row of the table layout for observation i; 0, or 1 on Break.
int list_row(int i, HeapObject** sets, int obs_numbers);
// The block of observation i in the display layout; 0, or 1 on Break.
int list_block(int i, HeapObject** sets);

// ---------------------------------------------------------------- input

// Makes variables a .. b (less "(e)") the parsed varlist and prints their
// list header with room for observation numbers.
void dat_input_header(int a, int b);
// Reads one typed line into variables a .. b of observation i: -1 at "end",
// 0 when the line was stored, or a return code (not yet reported). labels
// is null when texts are not read as value labels.
int dat_input_obs(int a, int b, int i, LabTextIndex* labels, int automatic);
// Converts the len bytes of a token (a NUL after them, unless they hold
// one) for element k of the parsed varlist: a number, "." or, with labels,
// a text of the value label its variable names (added to it through labels
// with automatic). 0 and the value; -1 after the message for a text that
// is none of these (a NUL byte anywhere in it makes it no number and no
// label); 1 and the missing value after the same message for a number past
// the range of a double. o is the observation named in the message (0 none).
int dat_token_to_value(const char* token, size_t len, double* out, LabTextIndex* labels, int k,
                       int automatic, int o);
inline int dat_token_to_value(const char* token, double* out, LabTextIndex* labels, int k, int automatic,
                              int o) {
    return dat_token_to_value(token, std::strlen(token), out, labels, k, automatic, o);
}
// A text file's value may be quoted with either mark; an opening
// apostrophe becomes the double quote that marks a quoted token, so that
// the value reads as a label's text as a double-quoted one does.
inline void dat_mark_quoted(char* value) {
    if (value[0] == '\'') value[0] = '"';
}
// 0 and the value for a valid number ("D" and "d" read as "E", blanks around
// it ignored, every byte of the text counted); nonzero otherwise.
int dat_parse_number(std::string_view text, double* out);

// ---------------------------------------------------------------- count, assert

// True when the expression's value cannot differ between observations.
bool exp_is_obs_invariant(const CompiledExpr* obj);
