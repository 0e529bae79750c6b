// The facts of the run that every layer may read: batch mode and its log, the
// program and system directories, and the shut-down that ends the program.
#pragma once

#include "engine/limits.h"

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

// Ends the program after closing the logs and files; implemented by the
// start-up code, declared here so the runtime's fatal paths can reach it.
void sys_shutdown(int code);
