// Writing files whole, and the folders they go in.
#include "platform/file_write.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// write may take only part of the data, so the loop goes on from done until everything is out; a
// signal before any byte was written just repeats the call.
bool write_all(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Works upward by recursion: for "a/b/c" it makes "a", then "a/b", then the folder itself.
// Trailing slashes go first, or rfind would split off an empty last name.
bool plat_make_dirs(const std::string& dir, unsigned mode) {
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    if (d.empty()) return false;
    struct stat st;
    if (stat(d.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = d.rfind('/');
    if (slash != std::string::npos && slash > 0 && !plat_make_dirs(d.substr(0, slash), mode)) return false;
    if (mkdir(d.c_str(), static_cast<mode_t>(mode)) == 0) return true;
    // Someone else may have made the folder since the stat above; that counts as success if it is
    // a folder.
    return errno == EEXIST && stat(d.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool plat_write_whole(const std::string& path, const std::string& content, unsigned mode) {
    return plat_write_set({{path, content}}, mode);
}

bool plat_write_set(const std::vector<std::pair<std::string, std::string>>& files, unsigned mode) {
    std::vector<std::string> temps;
    // Returns false so that a failing step can clean up and return in one statement.
    auto drop_temps = [&temps](size_t from) {
        for (size_t i = from; i < temps.size(); ++i) unlink(temps[i].c_str());
        return false;
    };
    for (const auto& [path, content] : files) {
        std::string tmp = path + ".XXXXXX";
        // mkstemp replaces the X's in tmp itself, so the name is stored only afterwards.
        int fd = mkstemp(tmp.data());
        if (fd < 0) return drop_temps(0);
        temps.push_back(tmp);
        bool ok = fchmod(fd, static_cast<mode_t>(mode)) == 0 && write_all(fd, content) && fsync(fd) == 0;
        // close stands first so that the descriptor is released even when ok is already false.
        ok = close(fd) == 0 && ok;
        if (!ok) return drop_temps(0);
    }
    // Temporaries before i have already become their files, so a failed rename drops only those
    // from i on.
    for (size_t i = 0; i < files.size(); ++i)
        if (std::rename(temps[i].c_str(), files[i].first.c_str()) != 0) return drop_temps(i);
    return true;
}
