// Running one command and ending it, the same for every way a command is
// run: typed, read from a do-file or a program, after a prefix, else or by,
// or by a user dialog's button.
#pragma once

// Dispatches the command in the command word and ends it as every command
// ends, whoever runs it: the variables it did not commit, its scratch
// variables among them, are dropped.
int prog_dispatch_command();

// Runs the line in the command buffer, the tokenizer at its start, as a
// command of its own, as the command loop runs each line: the by state, the
// Break flag and the exit request cleared first; the macros expanded when
// asked; the command dispatched and ended (prog_dispatch_command); its code
// kept as the last return code. An exit request is served here: with a
// shut-down asked the session is shut down, otherwise the request is
// cleared. True when the command asked to end the loop that runs it.
bool prog_run_command(bool expand);

// Set while a user dialog runs a button's command: an exit there ends the
// dialog, not the session.
extern int g_dialog_button;
