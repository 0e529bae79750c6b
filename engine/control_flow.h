// Control flow: braced blocks, if, else, while and the by prefix.
#pragma once

struct HeapObject;

// Typed while loops run as temporary programs named "0while", "1while", ...;
// the count of those now running is kept below this limit.
constexpr int WHILE_MAX_RUNNING = 999;
extern int g_while_count;

// The variable count a by loop applies when it ends: -1 at the start of each
// by; commands that create variables under by record the count there before
// the first group and again after the last group.
extern int g_by_kept_nvar;

// Runs the block opened by the "{" in the command buffer: its lines are read
// until the matching "}", and run while the executing flag is set. Returns
// the first nonzero code inside it, or 1 when Break ended it.
int prog_run_block();
// A while typed at the keyboard or read from a do-file: stored as a
// temporary program and run as one, so that it can go back to its first line.
int prog_run_while();

// Net count of "{" less "}" in a line, outside double quotes and compound
// quotes (which nest); the body of a typed while is read until it balances.
int prog_brace_count(const char* line);

// Provided by the program store (engine/programs.cpp): marks a stored
// program as running (with the command counter as its last-use stamp) or as
// no longer running.
void prog_mark_running(HeapObject* prog, int running);
