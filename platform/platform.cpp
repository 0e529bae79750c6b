// Operating-system services: executable path, terminals, clocks, memory.
#include "platform/platform.h"

#include <climits>
#include <cstdlib>
#include <ctime>
#include <pwd.h>
#include <sys/sysinfo.h>
#include <unistd.h>

// Answers questions about the process and its machine straight from the system, keeping no state
// between calls. Where a source gives nothing, the path functions fall back to a plainer answer,
// and plat_user_data_dir builds on plat_home_dir.
std::string plat_exe_path() {
    char buf[PATH_MAX + 1];
    // readlink adds no terminating zero; the spare byte of buf leaves room for it.
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return std::string();
    buf[n] = 0;
    char resolved[PATH_MAX + 1];
    if (realpath(buf, resolved)) return std::string(resolved);
    return std::string(buf);
}

bool plat_stdin_tty() { return isatty(0) != 0; }
bool plat_stdout_tty() { return isatty(1) != 0; }

int64_t plat_monotonic_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole milliseconds, the rest cut off: 2 s and 345678901 ns give 2345.
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string plat_home_dir() {
    const char* h = std::getenv("HOME");
    if (h && *h) return std::string(h);
    // An unset or empty HOME leads to the user's entry in the password database.
    if (passwd* pw = getpwuid(getuid())) {
        if (pw->pw_dir && *pw->pw_dir) return std::string(pw->pw_dir);
    }
    return std::string("/");
}

std::string plat_user_data_dir() {
    const char* d = std::getenv("XDG_DATA_HOME");
    if (d && d[0] == '/') return std::string(d);
    return plat_home_dir() + "/.local/share";
}

bool plat_memory(uint64_t* total, uint64_t* available) {
    struct sysinfo si;
    // sysinfo counts memory in blocks of mem_unit bytes, hence the products below.
    if (sysinfo(&si) != 0) return false;
    *total = static_cast<uint64_t>(si.totalram) * si.mem_unit;
    *available = static_cast<uint64_t>(si.freeram) * si.mem_unit;
    return *total != 0;
}
