// Writing files whole, and the folders they go in.
#pragma once
#include <string>
#include <utility>
#include <vector>

// Makes the folder and every missing folder above it, each new one with
// the mode. True when the folder exists afterwards.
bool plat_make_dirs(const std::string& dir, unsigned mode);
// Writes the content as the whole file at path, with the mode. It is
// written under a temporary name beside the file (created exclusively,
// never through a link) and renamed over it only once it is complete and
// on disk, so a failed write leaves the old file whole and nothing behind.
bool plat_write_whole(const std::string& path, const std::string& content, unsigned mode);
// Writes files as one set, each whole with the mode: every file is written
// under a temporary name beside it first, and only once all of them are
// complete and on disk are they renamed over the old ones. A failure
// before the renames leaves every old file as it was and nothing behind.
bool plat_write_set(const std::vector<std::pair<std::string, std::string>>& files, unsigned mode);
