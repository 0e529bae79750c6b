// The command handlers of the graphics subsystem, for the command table
// (none yet: graph and its kin fill their rows here).
#pragma once
