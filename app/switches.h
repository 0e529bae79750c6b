// The Linux spellings of the start-up switches: "-" words at the head of the command line.
#pragma once

#include <string>
#include <vector>

#include "ui/common/file_types.h"

// Rewrites the leading "-" words of argv into the "/" switches they stand
// for and returns the words to start the engine with (word 0 included).
// -h and --help print the switches, --version the version line; an unknown
// "-" word is reported on standard error. Returns -1 when the engine is to
// start, otherwise the program's exit status (0 after help or version, 2
// for an unknown switch).
// With start (the windowed program), the switches of the file types'
// actions are taken too: --do, --use, --graph or --print followed by one
// file, last on the line; the action and the file go to *start and leave
// the words.
int app_linux_switches(int argc, char** argv, std::vector<std::string>* words, StartFile* start = nullptr);
