// The do-file editor driven without the toolkit's headers, for programs such as the benchmarks.
#pragma once
#include <string>

// Opens the editor (raised) and puts the text into it with a selection.
void doed_entry_open();
void doed_entry_set_text(const std::u16string& text, int sel_start, int sel_end);
std::u16string doed_entry_text();
// Runs a command of the editor by its id (2 Do, 29 Run, ...).
void doed_entry_command(int id);
// Replace All, as the Replace dialog's button runs it.
void doed_entry_replace_all(const std::u16string& find, const std::u16string& replace);
// Types one character at the caret as its key does.
void doed_entry_key(char16_t c);
// Closes the editor without asking and deletes it.
void doed_entry_close();
