// The command handlers of the graphics subsystem, for the command table.
#pragma once

int cmd_gph(int mode);
int cmd_graph(int mode);
int cmd_gphprint(int mode);
