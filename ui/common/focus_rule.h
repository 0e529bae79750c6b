// Where the keyboard goes in the frame: which windows keep it and which hand it to the focus-return window.
#pragma once
#include <string_view>

// The focus-return window for an input owner (INPUT_NONE, INPUT_EDITOR,
// INPUT_DIALOG of pump.h): the Command window's edit control while nothing
// owns input, else the data editor or the user dialog that owns it.
enum FocusReturn { FOCUS_TO_COMMAND, FOCUS_TO_EDITOR, FOCUS_TO_DIALOG };
FocusReturn focus_return_for(int input_owner);

// Whether a child window of the desktop, named by its class, keeps the
// keyboard when it gets it. The Viewer, the data editor and the user
// dialogs take the focus by their own rules; the frame, the desktop and
// every other child (Results, Command, Review, Variables, Log, Graph, and
// any window not named here) hand it on to the focus-return window, so
// that what the user types next lands whole where commands are typed.
bool focus_kept_by(std::string_view window_class);

// Whether a key typed where the keyboard should not have stayed is typing
// (a character, Enter, Backspace, Tab, Esc) that belongs to the
// focus-return window: keys that carry text without Ctrl, Alt or Meta.
// Shortcuts and the keys that move a window's view are left to the window.
bool focus_key_is_typing(bool has_text, bool ctrl, bool alt, bool meta);
