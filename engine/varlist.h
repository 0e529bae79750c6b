// Variable-list parsing and the time-series operator prefixes of its elements.
#pragma once
#include <cstdint>

// Empties the parsed varlist of the current command and its operator table.
void syn_varlist_reset();
// Parses the varlist at the tokenizer's cursor into the parsed command,
// under the accept settings; 0 or a return code after its message. The
// word after the varlist is left as the next token.
int syn_parse_varlist();
// Moves variable a to position b and renumbers the parsed varlist of the
// current command (and the base variables of its operator records) to
// match. 0, or 1 when no spare record can be made (nothing changed).
int syn_move_var(int a, int b);
// Removes repeated variables from the parsed varlist (first occurrences
// stay) and moves the listed variables to positions 1, 2, ... in one pass
// (dat_order_vars), renumbering the list's entries; 0, or 1 when no scratch
// record could be made (nothing changed).
int syn_order_varlist();

// ------------------------------------------------ time-series operators

// A time-series operator prefix such as L2D.: lags (leads negative), simple
// differences, and seasonal differences with their periods in ascending
// order. All counts 0 means no operator.
constexpr int TS_MAX_SEASONAL = 8;
struct TsOps {
    int32_t lag;
    int32_t diffs;
    int32_t nseas;
    int32_t seas[TS_MAX_SEASONAL];
};
// Distinct operator records that one command may use.
constexpr int TS_MAX_OPS = 100;
// The most simple differences one D of a typed prefix may take.
constexpr int TS_MAX_DIFF = 20;
// The normalized prefix is shorter than this; a written prefix shorter
// than TS_PREFIX_MAX.
constexpr int TS_NORM_MAX = 20;
constexpr int TS_PREFIX_MAX = 80;
// The most simple differences a prefix shorter than TS_PREFIX_MAX can
// carry in all: "D20" 26 times and one "D" fill its 79 characters. A run
// of D counts beyond it needs a longer prefix, so it is "operator too long".
constexpr int TS_MAX_DIFF_TOTAL = 26 * TS_MAX_DIFF + 1;
static_assert(26 * 3 + 1 == TS_PREFIX_MAX - 1);

// The operator records registered by the current command.
extern TsOps g_ts_ops[TS_MAX_OPS];
extern int g_ts_nops;

// Parses an operator prefix (without the variable name); 0 or a return code
// after its message (198 or 1000).
int ts_parse_ops(TsOps* rec, const char* text);
// The same for a normalized prefix that the system wrote itself (by
// ts_format_ops: the code of an expression, the names of a stripe): its D
// count is the sum of the typed ones, so D10D11 comes back as D21, and may
// reach TS_MAX_DIFF_TOTAL.
int ts_parse_normalized(TsOps* rec, const char* text);
// The normalized prefix (L2DS12), with a final "." when asked; empty for
// no operator. A static buffer.
const char* ts_format_ops(const TsOps* rec, bool with_dot);
// Splits an operated name such as L2D.gdp at its last "." into the record
// and the variable (unique abbreviations allowed); 0 or a return code after
// its message.
int ts_split_name(TsOps* rec, int* var, const char* text);
// The same, but the name is only checked as a name: the normalized prefix
// (without the dot; TS_NORM_MAX bytes) and the name (9 bytes) are returned.
int ts_split_text(char* ops, char* name, const char* text);
// Attaches a record to varlist element i (from 0), registering it; a null
// record or one without operators detaches. 0 or 1000 after its message.
int ts_attach_ops(const TsOps* rec, int element);
// The record of element i, null when none (or no operators are in use).
const TsOps* ts_ops_of(int element);
// The variable behind element i.
int ts_base_var(int element);
// The display name of element i (prefix, ".", name); a static buffer.
const char* ts_element_name(int element);
// Checks the declared time structure: the time variable (and panel
// variable) and the sort order; 0 or a return code after its message.
int ts_check_tsset();
// The time and panel variables found by the last ts_check_tsset (0 none).
extern int g_ts_timevar;
extern int g_ts_panelvar;
