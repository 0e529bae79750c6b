// Engine start-up, main routine and shut-down.
#pragma once

#include "engine/limits.h"
#include "engine/run_facts.h"

struct StartupSwitches {
    int graph_mode = -1;
    unsigned char extra = 0;
    unsigned char banner = 1;
    int batch = 0;
    unsigned char no_wait = 0;
};

int sys_main(int count, char** words);
// Returns -1 on failure, 1 when a command waits in g_cmdbuf, else 0.
int sys_startup(int count, char** words);
// Takes the switch without its slash; k, m and d bypass sw and set g_mem or g_interp.
int sys_parse_switch(const char* text, StartupSwitches* sw);
void sys_run_profile(bool has_first_line);
void sys_startup_msg(const char* text);
bool sys_exe_dir_path(char* name);
int sys_find_program_dir();
void sys_set_sysdirs();
void sys_set_defaults();
