// The command handlers of the network subsystem, for the command table.
#pragma once

int cmd_copy(int mode);
int cmd_mkdir(int mode);
int cmd_checksum(int mode);

