// The command handlers of the network subsystem, for the command table
// (none yet: net, news and update fill their rows here).
#pragma once
