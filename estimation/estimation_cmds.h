// Command handlers of the estimation subsystem.
#pragma once

int cmd_matrix(int mode);
