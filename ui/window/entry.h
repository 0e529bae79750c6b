// The entry of orvexw: start-up, the interpreter's run, shut-down.
#pragma once
#include <string>
#include <vector>

struct StartFile;

// Runs the program over the words of its command line (switches first, as
// the console program takes them) and the file a desktop handed it, if
// any; returns the exit code.
int win_main(const std::vector<std::string>& words, const StartFile* start = nullptr);
// The same inside a running application with a prompter in place: the
// frame, the interpreter's run and the frame's end. The first command, when
// not empty, runs after the words' own (a start file's command line).
int win_run(const std::vector<std::string>& words, const std::string& first_command = std::string());
// Keeps the toolkit's notes and warnings off standard error (its critical
// and fatal messages still show).
void win_quiet_toolkit_messages();
// The toolkit's side of the pump: waiting for, testing for and dispatching
// messages, the alert's look and timer.
void win_pump_install();
