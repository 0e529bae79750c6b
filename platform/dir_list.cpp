// Directory listings with fnmatch, and local times of their stamps.
#include "platform/dir_list.h"

#include <algorithm>
#include <ctime>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

// Filters the names readdir gives, examines each survivor for size, time and type, and sorts the
// result by name. The two predicates look at one path with stat, so links are followed and a path
// that cannot be examined gives false. Time stamps stay in seconds until plat_local_time splits
// one into calendar fields.
bool plat_dir_list(const std::string& dir, const std::string& pattern, std::vector<DirEntry>* out) {
    out->clear();
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    const bool all = pattern == "*.*";
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        // fnmatch would want a dot for "*.*" and miss a name like "README", so that pattern is
        // tested apart.
        if (all ? name[0] == '.' : fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0) continue;
        std::string path = dir.empty() ? name : dir + "/" + name;
        struct stat st;
        // A dangling link fails stat but is still listed, with lstat's data on the link itself.
        if (stat(path.c_str(), &st) != 0 && lstat(path.c_str(), &st) != 0) continue;
        DirEntry entry;
        entry.name = name;
        entry.size = static_cast<long long>(st.st_size);
        entry.mtime = static_cast<long long>(st.st_mtime);
        entry.is_dir = S_ISDIR(st.st_mode);
        out->push_back(entry);
    }
    closedir(d);
    std::sort(out->begin(), out->end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return true;
}

bool plat_is_dir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool plat_is_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void plat_local_time(long long t, int* month, int* day, int* year, int* hour, int* minute) {
    time_t tt = static_cast<time_t>(t);
    struct tm tm_local = {};
    // tm_mon counts from 0 and tm_year from 1900: March 2024 arrives as 2 and 124.
    localtime_r(&tt, &tm_local);
    *month = tm_local.tm_mon + 1;
    *day = tm_local.tm_mday;
    *year = tm_local.tm_year + 1900;
    *hour = tm_local.tm_hour;
    *minute = tm_local.tm_min;
}
