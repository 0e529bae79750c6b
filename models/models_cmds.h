// The command handlers of the models subsystem, for the command table.
#pragma once
