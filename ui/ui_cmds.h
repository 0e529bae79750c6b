// The command handlers of the windows.
#pragma once

int cmd_about(int mode);
int cmd_notify(int mode);
int cmd_sleep(int mode);
