// Standard command parser and option readers.
#pragma once
#include <cstdint>

#include "engine/limits.h"

// Values of the accept settings of the parts of the standard syntax.
enum {
    ACCEPT_OPTIONAL = 0,
    ACCEPT_REQUIRED = 1,
    ACCEPT_NOT = 3
};
// Special values of single settings:
//   ifcond 2       the same as optional (reset to 0 by the parser)
//   ifcond 4       optional, and only the extent of the condition is found
//   in 2           optional, and the range may pass the last observation
//   using_ 2       required, where a bare "using" means the file name "*.*"
enum { ACCEPT_IF_EXTENT = 4, ACCEPT_IN_OPEN = 2, ACCEPT_USING_ALL = 2 };

// Weight kinds: one bit each, so that a set of allowed kinds is a mask.
enum { WGT_NONE = 0, WGT_AWEIGHT = 1, WGT_FWEIGHT = 2, WGT_PWEIGHT = 4, WGT_IWEIGHT = 8 };

// What a handler accepts; the dispatcher resets it before every command.
struct AcceptSettings {
    int varlist = ACCEPT_OPTIONAL;    // 0 optional, 1 required, 3 not allowed
    int varlist_kind = 1;             // 1 existing variables, 0 new names
    int tsops = 3;                    // 3 time-series operators not allowed
    int skip = 0;                     // 0 _skip not allowed in a new varlist
    int exp = ACCEPT_NOT;             // =exp
    int exp_kind = 0;                 // result kind asked of the compiler
    int ifcond = ACCEPT_OPTIONAL;
    int in = ACCEPT_OPTIONAL;
    int using_ = ACCEPT_NOT;
    int weights = ACCEPT_NOT;         // 3 not allowed, anything else allowed
    int weight_kinds = WGT_AWEIGHT | WGT_FWEIGHT;
    int options = ACCEPT_NOT;         // 3 not allowed, anything else allowed
    int varlist_or_in = 0;            // 1: one of varlist, if or in is required
    int by = ACCEPT_NOT;              // 3: the command refuses to run under by
    int leftover = 0;                 // 0: an unrecognised word is an error
};
extern AcceptSettings g_accept;

// At most 50 options per command.
constexpr int MAX_OPTIONS = 50;
// A typed varlist holds one element fewer than the variables a dataset
// allows; the default list (no varlist typed) holds every variable, and the
// array keeps room for that and a terminating entry.
constexpr int VARLIST_MAX = 2047;
constexpr int VARLIST_SLOTS = 2049;
// Parenthesised groups in a varlist, and the boundary words they need.
constexpr int VARLIST_MAX_GROUPS = 5;
constexpr int USING_NAME_SIZE = PATH_BUF;
// Copies of expression texts: a command line cannot hold a longer one.
constexpr int EXP_TEXT_SIZE = 18649;
// The observation number used as "no upper limit" for open-ended ranges.
constexpr int OBS_OPEN_END = 2147483646;

struct ParsedOption {
    const char* pos;    // first word of the option in the command line
    int pending;        // 1 not yet consumed, 0 consumed
};

// The time-series operator record attached to a varlist element: ops is
// the 1-based index of a registered operator record, 0 for none; base is
// the variable behind the element.
struct VarElemOps {
    int32_t ops;
    int32_t base;
};

struct ParsedCommand {
    // varlist: numbers from 1, -1 for a _skip placeholder
    int nvars;
    int vars[VARLIST_SLOTS];
    VarElemOps ops[VARLIST_SLOTS];
    int ngroups;                              // closed parenthesised groups
    int groups[VARLIST_MAX_GROUPS + 1];       // group boundary words
    int varlist_given;
    // if-condition and =exp (which also holds a weight expression)
    int if_given;
    int exp_given;
    char if_text[EXP_TEXT_SIZE];              // the texts as written
    char exp_text[EXP_TEXT_SIZE];
    // in-range: the range used and a copy as parsed
    int in_given;
    int first, last;
    int first_parsed, last_parsed;
    char using_name[USING_NAME_SIZE];
    // weights: kind (WGT_*, 0 none or undecided), the kind as parsed, and
    // whether weights were given at all and given as an old-style =exp
    int wkind;
    int wkind_parsed;
    int weight_given;
    int old_weights;
    // options
    int nopts;
    ParsedOption opts[MAX_OPTIONS];
    int last_opt;                             // index (from 1) matched last
    int level;                                // confidence level of the command
};
extern ParsedCommand g_parsed;

// The observations of the current group of the by prefix; the by prefix
// sets them before it runs the command for a group.
extern int g_by_first;
extern int g_by_last;

// Resets the accept settings to the defaults of every command.
void syn_accept_defaults();
// Accepts options only: no varlist, if-condition or in-range.
void syn_accept_options_only();

int syn_parse_std();
int syn_parse_ifin();
// Makes the parser read the rest of the line as if "=" preceded it (unless
// it is empty or begins with "," or "=").
void syn_implied_exp();
// Clears the dataset when data are in memory and the line carries the
// option clear; the cursor is unchanged.
void syn_clear_option();
// Remembers the rest of the line as the command's arguments or, on an empty
// line, re-uses the remembered ones; nonzero when something was stored or
// re-used.
int syn_remember_args(const char* command);
// Frees the parse that the first group of a by loop saved.
void syn_by_discard();

// Option readers. Each finds a pending option by minimum abbreviation and
// consumes it; a reader whose argument is invalid leaves it pending so that
// syn_opts_check reports it.
void syn_opts_reset();
int syn_opts_check();
int syn_opt_find(const char* name, int minimum, bool wants_arg);
int syn_opt_present(const char* name, int minimum, int dflt);
int syn_opt_int(const char* name, int minimum, int dflt);
int syn_opt_level(int minimum);
int syn_opt_numbers(const char* name, int minimum, double* out, int count, int missing_ok);
int syn_opt_varlist(const char* name, int minimum, int* out, int maximum);
char* syn_opt_text(const char* name, int minimum, char* buffer, int size, int max_words);
char* syn_opt_string(const char* name, int minimum, char* buffer, int size);
// saving(filename[, replace]), or using(filename) when saving is 0, into a
// buffer of TOK_FILENAME_SIZE bytes: 1 for a file, 2 with replace, 0 when
// absent or invalid.
int syn_opt_saving(int minimum, char* buffer, int saving);
// The argument text of option index (from 1) as written, without its
// parentheses, into the buffer; empty when it has none.
char* syn_opt_arg(int index, char* buffer, int size);
// The first pending option as written (word and argument) into the buffer;
// its index from 1, 0 when none is pending.
int syn_opt_pending_text(char* buffer, int size);
// 0 when low <= value <= high; else "<name> must be between <low> and
// <high>" and 198.
int syn_check_range(const char* name, int value, int low, int high);

// Weight kinds decided by the handler.
void syn_weight_default(int kind);
int syn_weight_analytic(int kind, int scale_minimum);

// 0 when nothing but blanks is left on the line; else "<word> not allowed".
int syn_expect_end();

// Words that end a varlist or an expression part of the line.
bool tok_is_reserved(const char* word);
bool tok_is_reserved_or_bracket(const char* word);

// Number lists. Flags: 1 ascending, 2 descending, 8 lower bound inclusive,
// 16 upper bound inclusive, 32 sort, 64 missing allowed, 128 lower bound
// strict, 256 upper bound strict, 512 integers only (the last four for real
// lists only). The result is the count of values or minus a code 121..127.
enum {
    NUMLIST_ASCENDING = 1, NUMLIST_DESCENDING = 2, NUMLIST_LOWER = 8, NUMLIST_UPPER = 16,
    NUMLIST_SORT = 32, NUMLIST_MISSING = 64, NUMLIST_LOWER_STRICT = 128,
    NUMLIST_UPPER_STRICT = 256, NUMLIST_INTEGER = 512
};
// Parses text; the tokenizer is left as it was.
int syn_numlist_int(const char* text, int32_t* out, int min_count, int max_count, int flags,
                    int32_t lower, int32_t upper, const char* terminators);
// Parses at the tokenizer's cursor and leaves the terminating token unread.
int syn_numlist_real(double* out, int min_count, int max_count, int flags, double lower,
                     double upper, const char* terminators);
// Expands text as a real list into values by %15.0g joined by blanks, stored
// in the macro name or, with a null name, as r(numlist) (nothing for an
// empty list). 0 or a positive code 121..127 (not reported) or 950.
int syn_numlist_expand(const char* text, const char* name, int min_count, int max_count, int flags,
                       double lower, double upper);
