// The command handlers of the network subsystem, for the command table.
#pragma once

int cmd_copy(int mode);
int cmd_mkdir(int mode);
int cmd_checksum(int mode);
int cmd_help(int mode);
int cmd_search(int mode);
int cmd_hexdump(int mode);
int cmd_erase(int mode);
int cmd_dir(int mode);
int cmd_shell(int mode);
int cmd_winexec(int mode);
int cmd_net(int mode);
int cmd_news(int mode);
int cmd_ado(int mode);
int cmd_update(int mode);
