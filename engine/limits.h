// Limits that the layers must agree on, each stated once.
#pragma once

// The command buffer: the longest command line is 18648 bytes.
constexpr int CMD_BUF_SIZE = 18648;
// Longest macro text: a command line less the room that a macro's own
// name and quotes take; a macro buffer holds this plus its terminating zero.
constexpr int MACRO_MAX = 18631;
constexpr int MACRO_BUF = MACRO_MAX + 1;

// Every path buffer holds this many bytes.
constexpr int PATH_BUF = 4096;

// The variable table holds at most this many variables (the record of an
// observation needs at least one byte per variable, and 2048 is the limit
// that every subsystem shares: the data area, the variable table and the
// .dta files).
constexpr int MAX_VARS = 2048;

// Names of variables, value-label sets and characteristics: 8 characters
// and a NUL.
constexpr int VAR_NAME_SIZE = 9;
