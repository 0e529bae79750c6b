// Built-in command handlers known to the dispatcher.
#pragma once

// A command handler: entered with the tokenizer after the command word,
// given its mode number, returns its return code.
using CmdHandler = int (*)(int mode);

struct CommandEntry {
    const char* word;
    int minimum;        // minimum abbreviation
    CmdHandler handler; // null while the command is not available
    int mode;
    int group;          // 0 ordinary; 1 prefix or control word; 2 version >= 6; 3 version < 6
};

// The built-in command table in its fixed order; ends with a null word.
extern const CommandEntry g_command_table[];

// Handlers of the interpreter's own commands.
int cmd_capture(int mode);
int cmd_noisily(int mode);
int cmd_nobreak(int mode);
int cmd_exit(int mode);
int cmd_push(int mode);
int cmd_more(int mode);
int cmd_beep(int mode);
int cmd_version(int mode);
int cmd_error(int mode);
int cmd_log(int mode);
int cmd_do(int mode);
int cmd_program(int mode);
int cmd_local(int mode);
int cmd_memory(int mode);
int cmd_showpoint(int mode);
int cmd__repart(int mode);
int cmd_set(int mode);
int cmd_pwd(int mode);
int cmd_cd(int mode);
int cmd_numlist(int mode);
int cmd_tokenize(int mode);
int cmd_parse(int mode);
int cmd_syntax(int mode);
int cmd_macro(int mode);
int cmd_args(int mode);
int cmd_gettoken(int mode);
int cmd_tempvar(int mode);
int cmd_discard(int mode);
