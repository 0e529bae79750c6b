// Return codes and standard messages.
#pragma once

// Report codes of err_report that return another number than themselves,
// named by what they report; every other code is its own return code.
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
    ERR_NOT_SORTED = 105,       // "not sorted", r(5)
    ERR_NO_OBS_NOTE = 2000,     // "no observations" as a note, r(0)
    ERR_IWEIGHT_ROBUST = 5101,  // "iweights not allowed with robust", r(101)
    ERR_NO_TSOPS = 6101,        // "time-series operators not allowed", r(101)
    ERR_LABEL_MODIFY = 7196,    // "invalid attempt to modify label", r(180)
    ERR_FILE_SPEC = 7197,       // "invalid file specification", r(198)
    ERR_MULTIPLE_BY = 7198,     // "multiple by's not allowed", r(198)
    ERR_NAME_TOO_LONG = 7199,   // "file name too long", r(603)
    ERR_IRRELEVANT = 8001,      // "irrelevant under Windows" as a note, r(0)
    ERR_BATCH_IGNORED = 8002,   // "request ignored due to batch mode" as a note, r(0)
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
