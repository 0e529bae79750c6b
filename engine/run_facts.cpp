// The facts of the run: batch mode and its log, the program and system directories.
#include "engine/run_facts.h"

int g_batch = 0;
unsigned char g_no_wait = 0;
unsigned char g_batch_note = 0;
int g_batch_fd = -1;
char g_batch_log_name[PATH_BUF];
char g_batch_do_name[PATH_BUF];
char g_prog_dir[PATH_BUF];
char g_sysdir[6][PATH_BUF];
char g_help_path[PATH_BUF];
char g_env_path[PATH_BUF];
unsigned char g_engine_started = 0;
unsigned char g_shutdown = 0;
int g_batch_exit_rc = 0;
