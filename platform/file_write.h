// Writing files whole, and the folders they go in.
#pragma once
#include <string>

// Makes the folder and every missing folder above it, each new one with
// the mode. True when the folder exists afterwards.
bool plat_make_dirs(const std::string& dir, unsigned mode);
// Writes the content as the whole file at path, with the mode. It is
// written under a temporary name beside the file (created exclusively,
// never through a link) and renamed over it only once it is complete and
// on disk, so a failed write leaves the old file whole and nothing behind.
bool plat_write_whole(const std::string& path, const std::string& content, unsigned mode);
