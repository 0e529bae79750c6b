// The command handlers of the windows.
#pragma once

// Declares the entry points of the window, dialog, editor and graph-printing commands; they share
// one signature, an int mode in and an int result out.
int cmd_about(int mode);
int cmd_notify(int mode);
int cmd_sleep(int mode);
int cmd_window(int mode);
int cmd_window_stopbox(int mode);
int cmd_window_manage(int mode);
int cmd_window_menu(int mode);
int cmd_window_control(int mode);
int cmd_window_dialog(int mode);
int cmd_wdupdate(int mode);
int cmd_window_fopen(int mode);
int cmd_window_fsave(int mode);
int cmd_sysmenu(int mode);
int cmd_printgr(int mode);
int cmd_doedit(int mode);
int cmd_edit(int mode);
int cmd_debugbuf(int mode);
int cmd_whelp(int mode);
