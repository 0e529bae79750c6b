// The shape of the built-in command table that the dispatcher searches.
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
// Defined by the program (app/command_table.cpp), the one place that knows
// every handler.
extern const CommandEntry g_command_table[];

