// do, run and defined programs.
#pragma once
#include "engine/level_state.h"
#include "engine/memory.h"

constexpr int MAX_NESTING = 32;        // do-files and programs open at once
constexpr int PROG_MAX_LINES = 3501;
constexpr int PROG_MAX_BYTES = 37296;

extern int g_ado_loading;              // an ado-file is being loaded

// Header of a program's payload: running flag, ado load stamp, last-use
// stamp, owner name (9 bytes), class; then the line table and the lines.
constexpr int PH_RUNNING = 0;
constexpr int PH_ADO_STAMP = 4;
constexpr int PH_LAST_USE = 8;
constexpr int PH_OWNER = 12;
constexpr int PH_CLASS = 21;
constexpr int PH_SIZE = 22;
// The header's integer at the offset.
int prog_header_int(HeapObject* p, int offset);
// The name of the ado-file that owns the program into owner (9 bytes), ""
// for a program of its own.
void prog_owner(HeapObject* p, char* owner);

// What prog_run_do runs.
enum RunMode : int {
    RUN_DO = 0,       // a do-file, "end of do-file" after it
    RUN_QUIET = 1,    // a do-file with output off: run, and the loading of an ado-file
    RUN_PROGRAM = 3,  // a defined program, its lines from its body
};

// The do and run commands and the running of a program or an ado-file
// (the mode selects which); the first nonzero code or 0.
int prog_run_do(int mode);
int prog_set_args();
HeapObject* prog_find(const char* name, const char* owner, int* line_count, int mode);
bool prog_drop(const char* name);
// Drops the variables named by temporary names made since the mark (an
// earlier value of prog_temp_counter); returns the number dropped.
int prog_drop_temp_vars(int mark);
int prog_define_body(const char* name, int cls, const char* first_line);
// Copies line n of the program's body into the buffer; false when out of range.
bool prog_body_line(HeapObject* prog, int n, char* buffer, int size);
// Looks for the ado-file of an unknown command word; 199 after its message.
int prog_autoload();
// Finds the n-th (from 1) file name.ext along the ado path into out
// (PATH_BUF bytes); false when there are fewer.
bool prog_ado_search(const char* name, const char* ext, int n, char* out);
// Drops every auto-loaded program that is not running, with the programs it owns.
void prog_discard_ado();
