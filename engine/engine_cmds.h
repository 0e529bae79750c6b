// The command handlers of the engine, for the command table.
#pragma once

// Gives the handlers one shared signature, an int mode in and an int result out, so a single
// function pointer type can hold any of them.
int cmd__repart(int mode);
int cmd_beep(int mode);
int cmd_by(int mode);
int cmd_capture(int mode);
int cmd_cd(int mode);
int cmd_confirm(int mode);
int cmd_debug(int mode);
int cmd_display(int mode);
int cmd_do(int mode);
int cmd_else(int mode);
// Ignores mode and returns the evaluated code itself, so a nonzero result is the normal outcome:
// 198.7 is cut to 198, and -1 becomes 32767. An expression that fails to parse or evaluate gives
// 197.
int cmd_error(int mode);
int cmd_exit(int mode);
int cmd_if(int mode);
int cmd_local(int mode);
int cmd_log(int mode);
int cmd_mark(int mode);
int cmd_markout(int mode);
int cmd_marksample(int mode);
int cmd_memory(int mode);
int cmd_more(int mode);
int cmd_nobreak(int mode);
int cmd_noisily(int mode);
int cmd_program(int mode);
int cmd_push(int mode);
int cmd_pwd(int mode);
int cmd_query(int mode);
int cmd_return(int mode);
int cmd_scalar(int mode);
int cmd_set(int mode);
int cmd_showpoint(int mode);
int cmd_sreturn(int mode);
int cmd_sysdir(int mode);
int cmd_type(int mode);
int cmd_version(int mode);
int cmd_which(int mode);
