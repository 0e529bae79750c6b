// Engine start-up, main routine and shut-down.
#pragma once

#include "engine/limits.h"

struct StartupSwitches {
    int graph_mode = -1;
    unsigned char extra = 0;
    unsigned char banner = 1;
    int batch = 0;
    unsigned char no_wait = 0;
};

extern int g_batch;                 // 0 interactive, 1 batch, 2 batch with /q
extern unsigned char g_no_wait;
extern unsigned char g_batch_note;
extern int g_batch_fd;              // the batch log
extern char g_batch_log_name[PATH_BUF];
extern char g_batch_do_name[PATH_BUF];
extern char g_prog_dir[PATH_BUF];   // ends in a separator
extern char g_sysdir[6][PATH_BUF];  // UPDATES BASE SITE KJRPLUS PERSONAL OLDPLACE
extern char g_help_path[PATH_BUF];
extern char g_env_path[PATH_BUF];
extern unsigned char g_engine_started;
extern unsigned char g_shutdown;
extern int g_batch_exit_rc;         // return code of the batch do-file

int sys_main(int count, char** words);
int sys_startup(int count, char** words);
int sys_parse_switch(const char* text, StartupSwitches* sw);
void sys_run_profile(bool has_first_line);
void sys_shutdown(int code);
void sys_startup_msg(const char* text);
bool sys_exe_dir_path(char* name);
int sys_find_program_dir();
void sys_set_sysdirs();
void sys_set_defaults();
