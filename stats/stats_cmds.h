// The command handlers of the statistics subsystem, for the command table.
#pragma once
