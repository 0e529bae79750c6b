// Return codes and standard messages.
#pragma once

// Report codes of err_report, named by what they report. The ones marked
// with their r() return another number than themselves; every other code
// is its own return code.
enum ErrReport : int {
    ERR_XP_REQUIRED = 3,        // "requires xp data", r(211)
    ERR_SYNTAX = 4,             // "invalid syntax", r(198)
    ERR_EXPR_TOO_LONG = 5,      // "expression too long", r(130)
    ERR_FORMAT = 6,             // "invalid %format", r(120)
    ERR_DATA_IN_MEMORY = 13,    // "no; data in memory would be lost", r(4)
    ERR_NOT_WITH_BY = 15,       // "request may not be combined with by", r(190)
    ERR_NO_DATASET = 17,        // "no dataset in use", r(3)
    ERR_NO_ESTIMATES = 19,      // "last estimates not found", r(301)
    ERR_NOT_WITH_TEST = 21,     // "not possible with test", r(131)
    ERR_NO_TEST = 22,           // "last test not found", r(302)
    ERR_TOO_FEW_VARS = 102,     // "too few variables specified"
    ERR_TOO_MANY_VARS = 103,    // "too many variables specified"
    ERR_NOT_SORTED = 105,       // "not sorted", r(5)
    ERR_NOT_NUMERIC_VAR = 107,  // "not possible with numeric variable"
    ERR_NOT_STRING_VAR = 108,   // "not possible with string variable"
    ERR_TYPE_MISMATCH = 109,    // "type mismatch"
    ERR_NO_VARIABLES = 111,     // "no variables defined"
    ERR_TOO_MANY_VALUES = 134,  // "too many values"
    ERR_WEIGHTED = 135,         // "not possible with weighted data"
    ERR_REPEATED_CATEGORICAL = 140,  // "repeated categorical variable in term"
    ERR_REPEATED_TERM = 141,         // "repeated term"
    ERR_EXTRANEOUS_VAR = 142,        // "attempt to classify extraneous variable"
    ERR_UNCLASSIFIED = 143,          // "variable left unclassified"
    ERR_INCONSISTENT_CLASS = 144,    // "variable classified inconsistently"
    ERR_TERM_TOO_LARGE = 145,        // "term contains more than 8 variables"
    ERR_TOO_MANY_VARS_VALUES = 146,  // "too many variables or values"
    ERR_TERM_NOT_IN_MODEL = 147,     // "term not in model"
    ERR_TOO_FEW_CATEGORIES = 148,    // "too few categories"
    ERR_TOO_MANY_CATEGORIES = 149,   // "too many categories"
    ERR_NOT_RCLASS = 151,       // "non r-class program may not set r()"
    ERR_NOT_ECLASS = 152,       // "non e-class program may not set e()"
    ERR_NOT_SCLASS = 153,       // "non s-class program may not set s()"
    ERR_LABEL_STRINGS = 181,    // "may not label strings"
    ERR_SPEC_SYNTAX = 197,      // "invalid syntax", r(197)
    ERR_SYNTAX_QUIET = 198,     // nothing printed, r(198): the caller printed
    ERR_UNRECOGNIZED = 199,     // "unrecognized command"
    ERR_ML_MODEL = 304,         // "ml model not found"
    ERR_ML_MODEL_INVALID = 305, // "ml model not found", a part of it invalid
    ERR_NONINT_FWEIGHTS = 401,  // "may not use noninteger frequency weights"
    ERR_NEGATIVE_WEIGHTS = 402, // "negative weights encountered"
    ERR_NOROBUST_PWEIGHTS = 403,  // "may not specify norobust with pweights"
    ERR_GROUP_WEIGHTS = 407,    // "weights must be the same for all observations in a group"
    ERR_NONPOSITIVE = 411,      // "nonpositive values encountered"
    ERR_CONSTRAINTS = 412,      // "redundant or inconsistent constraints"
    ERR_NO_BSE = 421,           // "could not determine between-subject error term; ..."
    ERR_NO_BSEUNIT = 422,       // "could not determine between-subject basic unit; ..."
    ERR_NO_CONVERGENCE = 430,   // "convergence not achieved"
    ERR_TIME_VALUES = 451,      // "invalid values for time variable"
    ERR_ESAMPLE = 471,          // "esample() invalid"
    ERR_NOT_IDENTIFIED = 481,   // "equation/system not identified"
    ERR_MATRIX_OP = 501,        // "matrix operation not found"
    ERR_CONFORMABILITY = 503,   // "conformability error"
    ERR_MATRIX_MISSING = 504,   // "matrix has missing values"
    ERR_NOT_SYMMETRIC = 505,    // "matrix not symmetric"
    ERR_NOT_POSDEF = 506,       // "matrix not positive definite"
    ERR_NAME_CONFLICT = 507,    // "name conflict"
    ERR_MATRIX_CONTEXT = 509,   // "matrix operators that return matrices not allowed ..."
    ERR_LOG_OPEN = 604,         // "log file already open"
    ERR_NO_LOG = 606,           // "no log file open"
    ERR_UNEXPECTED_EOF = 612,   // "unexpected end of file"
    ERR_CHECKSUM_VALUES = 616,  // "wrong number of values in checksum file"
    ERR_PRESERVED = 621,        // "already preserved"
    ERR_NOTHING_TO_RESTORE = 622,  // "nothing to restore"
    ERR_WEB_CONTEXT = 632,      // "web filename not supported in this context"
    ERR_WEB_SAVE = 633,         // "saving to web files not supported ..."
    ERR_TRANSMISSION = 639,     // "file transmission error (checksums do not match)"
    ERR_PACKAGE_TOO_LONG = 640, // "package file too long"
    ERR_TOO_MANY_FILES = 681,   // "too many open files"
    ERR_IO = 691,               // "I/O error"
    ERR_NO_ROOM_VARS = 900,     // "no room to add more variables"
    ERR_NO_ROOM_OBS = 901,      // "no room to add more observations"
    ERR_VAR_LIMIT = 902,        // "no room to add more variables" at the variable limit
    ERR_MATSIZE = 908,          // "matsize too small; type -help matsize-"
    ERR_OS_MEMORY = 909,        // "op. sys. refuses to provide memory"
    ERR_VALUE_TOO_SMALL = 910,  // "value too small"
    ERR_VALUE_TOO_LARGE = 912,  // "value too large"
    ERR_LIMIT = 1000,           // "system limit exceeded - see manual"
    ERR_TOO_MANY_BY = 1002,     // "too many by variables"
    ERR_TOO_MANY_OPTIONS = 1003,  // "too many options"
    ERR_COMMAND_TOO_LONG = 1004,  // "command too long"
    ERR_OVERFLOW = 1400,        // "numerical overflow"
    ERR_NO_OBS_NOTE = 2000,     // "no observations" as a note, r(0)
    ERR_INSUFFICIENT_OBS = 2001,  // "insufficient observations" as a note
    ERR_IWEIGHT_ROBUST = 5101,  // "iweights not allowed with robust", r(101)
    ERR_NO_TSOPS = 6101,        // "time-series operators not allowed", r(101)
    ERR_LABEL_MODIFY = 7196,    // "invalid attempt to modify label", r(180)
    ERR_FILE_SPEC = 7197,       // "invalid file specification", r(198)
    ERR_MULTIPLE_BY = 7198,     // "multiple by's not allowed", r(198)
    ERR_NAME_TOO_LONG = 7199,   // "file name too long", r(603)
    ERR_IRRELEVANT = 8001,      // "irrelevant under Windows" as a note, r(0)
    ERR_BATCH_IGNORED = 8002,   // "request ignored due to batch mode" as a note, r(0)
    ERR_NAME_KIND = 9202,       // nothing printed: err_name was given an unknown kind
};

// Return codes that come without a message of err_report.
enum SilentCode : int {
    // The object heap is full; the allocator has printed "insufficient memory".
    ERR_HEAP_FULL = 950,
    // A work array could not be allocated; nothing is printed.
    ERR_WORK_ALLOC = 9801,
};

int err_report(int code);
// Prints the standard message of a user-visible return code, as the error
// command shows it.
void err_print_user_code(int rc);
// The copies need a buffer of 80 bytes: every table entry is shorter.
char* err_msg_copy(char* buffer, int n);
void err_msg_print(int n);
const char* err_short_text(int n);   // short message n (0 to 72; above 72 gives 72)
char* out_msg_copy(char* buffer, int n);
const char* out_msg_text(int n);     // entry n of the message table (0 to 104; else "")
// Short message n with the text in place of its "%s", printed in the error
// style; returns the code.
int err_msg_format(const char* text, int n, int code);
// The same for a message with two "%s", filled in order.
int err_msg_format(const char* first, const char* second, int n, int code);
int err_not_allowed(const char* word);
int err_required(const char* word);
int err_invalid(const char* word);
int err_not_found(const char* name);
int err_eq_not_found(const char* name);
int err_name(int kind, const char* name);
int err_tsop_too_long(const char* op);
int err_tsop_invalid(const char* op);
int err_tsop_diff_max(const char* op);
