// The user dialog's window: OvDialog and its controls in the frame's desktop, and the dialog's side effects on the frame.
#pragma once

class QWidget;

// Fills the user dialogs' front-end table with this program's windows.
void win_user_dialog_install();
// The dialog while it is up (null otherwise), and the window of one of its
// controls by number (the combo kinds: their edit part's owner).
QWidget* win_user_dialog();
QWidget* win_user_dialog_control(int ctl);
// Raises the dialog and gives its current control the focus (the toolbar's
// Dialog-to-front button, window manage forward dialog, a click on it).
void win_ovdialog_raise();
// For programs that time the dialog (the benchmarks): from now on, once
// each dialog has painted for the first time, shown is called and the
// dialog closed. Null stops it.
void win_user_dialog_on_shown(void (*shown)());
