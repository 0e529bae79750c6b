// The shared parts of the data views and checks: describe, list, input,
// count and assert.
#pragma once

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
// Converts a token for element k of the parsed varlist: a number, "." or,
// with labels, a text of the value label its variable names (added to it
// through labels with automatic). 0 and the value, or -1 after the
// message; o is the observation named in the message (0 none).
int dat_token_to_value(const char* token, double* out, LabTextIndex* labels, int k, int automatic,
                       int o);
// 0 and the value for a valid number ("D" and "d" read as "E", blanks around
// it ignored); nonzero otherwise.
int dat_parse_number(const char* text, double* out);

// ---------------------------------------------------------------- count, assert

// True when the expression's value cannot differ between observations.
bool exp_is_obs_invariant(const CompiledExpr* obj);
