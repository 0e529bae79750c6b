// Current directory and system directories.
#pragma once

char* file_getcwd(char* buffer);   // buffer of PATH_BUF bytes
char* file_sysdir_path(char* buffer);
int cmd_pwd(int mode);
int cmd_cd(int mode);
int cmd_sysdir(int mode);
