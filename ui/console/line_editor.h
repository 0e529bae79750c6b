// Line editing and history recall of typed lines at a terminal.
#pragma once

#include <string>

enum class EditResult { LINE, END, BREAK };

// True when typed lines are read through the line editor: standard input
// and output are terminals and the program was built with libedit.
bool con_editor_active();
// Reads one line, edited at the terminal, after the prompt text that is
// already shown on the cursor's line; Up and Down recall the lines of the
// command history. The line comes with its line end.
EditResult con_edit_line(const std::string& prompt, std::string* line);
