// The one rule for the parts of a path: "/", "\" and ":" each end a part.
// The joiner, the splitter and the base name of the file layer read paths
// by it, and so do the checks of names that a site gives and the
// installer's choice of a file name, so that no separator the joiner
// honours can be missed by a check.
#pragma once

#include <string>

// True for a character that separates the parts of a path.
constexpr bool file_is_sep(char c) { return c == '/' || c == '\\' || c == ':'; }

// A relative name read part by part: "." and empty parts are left out and
// a ".." takes back the part before it.
struct FileNameParts {
    int back = 0;       // the ".." parts, whether or not they climbed
    int up = 0;         // the ".." parts left over: levels climbed above the start
    int depth = 0;      // the parts then gone down
    std::string down;   // those parts, joined by "/"
};
FileNameParts file_name_parts(const char* name);

// The last part of a name when it is a plain file name: not empty, not "."
// or "..", no control character; empty otherwise.
std::string file_plain_part(const char* name);
