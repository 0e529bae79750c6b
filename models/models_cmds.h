// The command handlers of the models subsystem, for the command table.
#pragma once

int cmd_logit(int is_logit);
