// Starting other programs: a command interpreter waited for, or a program
// started with an argument vector and left running.
#pragma once
#include <string>
#include <vector>

// Starts the program of words[0] (looked up along PATH when it has no "/")
// with the words as its arguments, never through a shell. With background
// the child reads no terminal input (its standard input is /dev/null).
// Returns the child's id, or minus the system's error number when it
// could not be started.
long plat_spawn(const std::vector<std::string>& words, bool background);
// Looks whether the child has ended, without blocking: true once it has
// (the child is then reaped), with its status, as plat_run_wait gives it,
// in *status when asked for.
bool plat_child_done(long pid, int* status = nullptr);
// Runs the program of words[0] as plat_spawn does (standard input from
// /dev/null) and waits for it: its exit status (0 to 255), 128 plus the
// signal that ended it, or minus the system's error number when it could
// not be started. With quiet, its standard output and error go to
// /dev/null too.
int plat_run_wait(const std::vector<std::string>& words, bool quiet = false);
