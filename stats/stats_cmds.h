// The command handlers of the statistics subsystem, for the command table.
#pragma once

int cmd_tabdisp(int mode);
