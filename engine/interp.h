// The command loop, the dispatcher and the running of programs.
#pragma once
#include "engine/interp_state.h"

int prog_next_command(int from_program);
int prog_execute();
int prog_dispatch();
void prog_report_rc(const ClockStamp* start);
void syn_reset();

// When set, called as each command line starts (done false) and once it has
// run (done true), nested lines included; g_cmdbuf holds the line as read when
// it starts. The benchmarks time the lines of a do-file with it.
extern void (*g_line_hook)(bool done);

// Prints a line of a running program when set trace is on.
void prog_trace_line(const char* line);
