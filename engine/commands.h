// The shape of the built-in command table that the dispatcher searches.
#pragma once

// A command handler: entered with the tokenizer after the command word,
// given its mode number, returns its return code.
using CmdHandler = int (*)(int mode);

// When a command word is looked for.
enum CmdGroup : int {
    CMD_ORDINARY = 0,
    CMD_CONTROL = 1,    // a prefix or control word: runs even in an untaken block
    CMD_FROM_V6 = 2,    // exists from version 6.0 on
    CMD_BEFORE_V6 = 3,  // exists only below version 6.0
};

// The version (times 100) that the version groups turn on.
constexpr int CMD_GROUP_VERSION = 600;

struct CommandEntry {
    const char* word;
    int minimum;        // minimum abbreviation
    CmdHandler handler; // null while the command is not available
    int mode;
    CmdGroup group;
};

// Whether the entry exists under the version (times 100).
inline bool cmd_in_version(const CommandEntry& e, int version) {
    if (e.group == CMD_FROM_V6) return version >= CMD_GROUP_VERSION;
    if (e.group == CMD_BEFORE_V6) return version < CMD_GROUP_VERSION;
    return true;
}

// The built-in command table in its fixed order; ends with a null word.
// Defined by the program (app/command_table.cpp), the one place that knows
// every handler.
extern const CommandEntry g_command_table[];

