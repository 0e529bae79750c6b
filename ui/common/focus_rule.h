// Where the keyboard goes in the frame: which windows keep it, which keys they keep, and which hand it to the focus-return window.
#pragma once
#include <string_view>

// The focus-return window for an input owner (INPUT_NONE, INPUT_EDITOR,
// INPUT_DIALOG of pump.h): the Command window's edit control while nothing
// owns input, else the data editor or the user dialog that owns it.
enum FocusReturn { FOCUS_TO_COMMAND, FOCUS_TO_EDITOR, FOCUS_TO_DIALOG };
FocusReturn focus_return_for(int input_owner);

// The window class of the owner of input: the data editor's (or
// browser's) while it owns input, a user dialog's while one does; empty
// while nothing owns input. The owner comes first in the rule: while it is
// up, its window alone keeps the keyboard, whatever other window comes up.
std::string_view focus_owner_class(int input_owner);

// What a child window of the desktop keeps once it has the keyboard.
enum FocusKeeps {
    // Nothing: the keyboard goes on to the focus-return window at once.
    // The Results, Command and Graph windows, and any window not named in
    // the table.
    KEEPS_NOTHING,
    // The keys that move its view: Page Up, Page Down, Home, End and the
    // arrows. The Log and Variables windows scroll with them; the Review
    // list moves to another command, which then goes into the Command
    // window with the keyboard. Typing there (characters, blanks, Enter,
    // Backspace, Tab, Esc) goes to the focus-return window whole, and the
    // keyboard with it; other keys are the window's and mostly do nothing.
    KEEPS_VIEW_KEYS,
    // Every key, by its own rules: the Viewer, the data editor (or
    // browser) and a user dialog.
    KEEPS_EVERY_KEY,
};
FocusKeeps focus_keeps(std::string_view window_class);

// Whether a child window, named by its class, may keep the keyboard it
// has. While the data editor or a user dialog owns input (input_owner of
// pump.h), only the owner's window may. Otherwise one that keeps every key
// always may; one that keeps its view keys only when the user gave it the
// keyboard (a press in it or on its title bar, or its command of the
// Window menu), not when the toolkit made it the active child (start-up,
// another window closed or the frame opened again); one that keeps
// nothing never.
bool focus_stays_with(std::string_view window_class, bool given_by_user, int input_owner);

// Whether a key pressed in a child window that has the keyboard goes to
// the focus-return window instead, and the keyboard with it. While the
// data editor or a user dialog owns input, every key pressed in another
// window does. Otherwise typing (a key that carries text without Ctrl, Alt
// or Meta) does, unless the window keeps every key; shortcuts and the keys
// that move a window's view stay.
bool focus_key_goes_back(std::string_view window_class, int input_owner, bool has_text, bool ctrl, bool alt,
                         bool meta);

// Whether a key is typing: it carries text, without Ctrl, Alt or Meta.
bool focus_key_is_typing(bool has_text, bool ctrl, bool alt, bool meta);
