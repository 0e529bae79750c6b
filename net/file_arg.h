// The file-name argument shared by copy, mkdir and the site commands.
#pragma once

// Reads the next word of the command line as a file name or address into
// dest (size bytes): 0 for a word of 1 to 255 characters, or 198. Inside
// the site commands (site_command set) the failure prints the name
// shortened around "..."; elsewhere it is the plain invalid-syntax report.
int net_check_file_arg(char* dest, int size, bool site_command);
