// The focus-return window and the one rule that hands the keyboard back to it: start-up, clicks, closes, menus and dialog ends.
#pragma once

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// The focus-return window: the Command window's edit control while
// nothing owns input, else the data editor or the user dialog that owns
// it; null when that window does not exist.
QWidget* win_focus_return_window();
// Gives the focus-return window the keyboard. While the frame is not the
// active window this only makes it the frame's focus, which it gets when
// the frame is activated again.
void win_focus_return();
// Brings a child window to the top and makes it the active child (what
// Copy and Print serve) while the keyboard stays with the focus-return
// window.
void win_raise_without_focus(QMdiSubWindow* sub);
// Brings a child window to the top as the active child and gives it the
// keyboard when it keeps keys of its own and nothing owns input (the Log,
// Review and Variables windows keep their view keys then); otherwise as
// win_raise_without_focus.
void win_raise_with_keys(QMdiSubWindow* sub);
// A dialog or window that had taken the keyboard has ended: the keyboard
// goes back to the widget that had it when that widget may keep it, else
// to the focus-return window.
void win_focus_restore(QWidget* had);
// The child the user last brought up or clicked: Copy and Print follow
// it. Handing the keyboard back to the Command window does not change it.
QMdiSubWindow* win_active_child();
// Puts the rule in place for the frame being made: from then on, whenever
// the frame, the desktop, the menu bar with no menu open, or a child that
// may not keep the keyboard gets it (a click, a title-bar press, an
// activation, a window closed, a menu or dialog ended), the keyboard goes
// back to the focus-return window, and a key typed there in the meantime
// is handed on whole; typing in a child that keeps only its view keys goes
// there too. While a user dialog owns input it stays above the other
// children. Every menu bar of the program (the frame's, the do-file
// editor's) keeps the keyboard only while one of its menus is open, then
// hands it back to the widget of its window that had it. A top-level
// window of the program that closes and leaves no window active leaves
// the frame active.
void win_focus_install(QMdiArea* desk);
