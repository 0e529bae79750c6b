// Current directory and system directories.
#pragma once

// Fills the buffer (PATH_BUF bytes) with the current directory and returns
// it; empties it and returns null when the system gives none.
char* file_getcwd(char* buffer);
// The two remembered directories: slot 0 the interpreter's working
// directory, slot 1 the file dialogs' directory.
void file_save_cwd(int slot);
bool file_restore_cwd(int slot);
// Replaces a system-directory keyword (ORVEX, UPDATES, BASE, SITE, KJRPLUS,
// PERSONAL, OLDPLACE) in the buffer (PATH_BUF bytes) by its directory, and
// gives any other non-empty directory a trailing "/". Returns the buffer.
char* file_sysdir_path(char* buffer);
// True when the word is one of those keywords, exactly.
bool file_is_sysdir_keyword(const char* word);
