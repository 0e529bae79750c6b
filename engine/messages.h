// Return codes and standard messages.
#pragma once

int err_report(int code);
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
