// Marks of running sessions: a file that a session creates and holds under
// an exclusive lock for as long as its process lives. The lock goes with the
// process however it ends (a kill included), so another session can tell a
// mark whose session still runs from one whose session is gone.
#pragma once
#include <string>

// Creates the mark exclusively (mode 0600, never through a link), takes its
// lock and writes the text into it. The descriptor stays open, holding the
// lock, until plat_mark_release. Returns it, or minus the system's error
// number (-EEXIST when something is there under the name).
int plat_mark_create(const char* path, const std::string& text);
// Takes the lock of a mark that another session made, when no one holds it
// (its session has ended) and the file is still the one under the name:
// returns the descriptor holding the lock, with the mark's text; else -1. A
// mark being made holds its lock before it has text, so a claimed mark with
// text was left by a session that is gone.
int plat_mark_claim(const char* path, std::string* text);
// Gives the lock up and closes the descriptor.
void plat_mark_release(int fd);
// The name of this machine (empty when unknown) and the id of this process.
std::string plat_host_name();
long plat_process_id();
