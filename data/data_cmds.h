// The data views and checks: describe, list, input, count and assert.
#pragma once

struct CompiledExpr;
struct HeapObject;   // a value-label set (data/value_labels.h)

// ---------------------------------------------------------------- describe

int cmd_describe(int mode);
// One header line of describe: the label, the value with thousands commas
// in 14 columns, with detail " (max=" and the maximum, then the tail (none
// when null) after padding. Returns the break flag.
int desc_header_line(const char* label, long long value, int detail, long long maximum,
                     const char* tail);

// ---------------------------------------------------------------- list

int cmd_list(int mode);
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

int cmd_input(int mode);
// Makes variables a .. b (less "(e)") the parsed varlist and prints their
// list header with room for observation numbers.
void dat_input_header(int a, int b);
// Reads one typed line into variables a .. b of observation i: -1 at "end",
// 0 when the line was stored, or a return code (not yet reported).
int dat_input_obs(int a, int b, int i, HeapObject** sets, int automatic);
// Converts a token for element k of the parsed varlist: a number, "." or a
// value-label text (added to the set with automatic). 0 and the value, or
// -1 after the message; o is the observation named in the message (0 none).
int dat_token_to_value(const char* token, double* out, HeapObject** sets, int k, int automatic,
                       int o);
// 0 and the value for a valid number ("D" and "d" read as "E", blanks around
// it ignored); nonzero otherwise.
int dat_parse_number(const char* text, double* out);

// ---------------------------------------------------------------- count, assert

int cmd_count(int mode);
int cmd_assert(int mode);
// True when the expression's value cannot differ between observations.
bool exp_is_obs_invariant(const CompiledExpr* obj);

// ---------------------------------------------------------------- drop, keep, order, move, rename, format, expand

int cmd_drop(int mode);   // 0 drop, 1 keep
int cmd_order(int mode);
int cmd_move(int mode);
int cmd_rename(int mode);
int cmd_format(int mode);
int cmd_expand(int mode);
// Drops the parsed varlist's variables (keep 0) or every other variable
// but the estimation-sample marker (keep 1); 0 or a return code.
int dat_drop_vars(int keep);
// Drops (mode 0) or keeps (mode 1) the observations the current if and in
// select, or (mode 3) drops those of the selection whose value of v equals
// its value at observation j; under by the work completes after the last
// group. 0 or a return code.
int dat_drop_obs(int mode, int v, int j);
// Writes 1 ("1" for strings) or 0 ("0") into a cell of the flag observation.
void dat_set_flag_cell(int v, int i, int flag);
// Moves the observations whose long mark variable holds 0 to the front,
// keeping their order; kept is their number.
void dat_compact_obs(int mark, int kept);
// Ends the sort key at its first entry naming a variable of the parsed varlist.
void dat_sortkey_drop_varlist();
// The position (from 0) of v in the sort key, or -1.
int dat_sortkey_position(int v);
// Ends the sort key at the position (positions outside 0 .. 2047 are ignored).
void dat_sortkey_truncate(int position);

// ---------------------------------------------------------------- text data

int cmd_insheet(int mode);
int cmd_outsheet(int mode);
int cmd_infile(int mode);
int cmd_infix(int mode);
int cmd_outfile(int mode);
int cmd_postfile(int mode);
int cmd_post(int mode);
int cmd_postclose(int mode);
