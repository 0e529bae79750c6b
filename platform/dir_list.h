// Listing the files of a directory that match a pattern.
#pragma once
#include <string>
#include <vector>

struct DirEntry {
    std::string name;
    long long size = 0;
    long long mtime = 0;   // seconds since 1970
    bool is_dir = false;
};

// The entries of the directory whose names match the pattern ("*" and "?"
// as wildcards, "*.*" every name; names beginning with "." only when the
// pattern does), sorted by name. False when the directory cannot be read.
bool plat_dir_list(const std::string& dir, const std::string& pattern, std::vector<DirEntry>* out);
bool plat_is_dir(const std::string& path);
// A regular file (links followed).
bool plat_is_file(const std::string& path);
// The local time of a time stamp: month 1-12, day, year, hour, minute.
void plat_local_time(long long t, int* month, int* day, int* year, int* hour, int* minute);
