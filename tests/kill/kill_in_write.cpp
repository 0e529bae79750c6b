// Preloaded (LD_PRELOAD) into the program by tests that stop it in the
// middle of writing a file, the way kill -9 stops it: once the bytes written
// to the file whose path ends in ORVEX_KILL_FILE would pass ORVEX_KILL_AT,
// the write that would pass it writes only up to that count and the process
// is killed with SIGKILL. A write that ends exactly at the count completes;
// the next one to that file kills.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);

long long g_written = 0;

bool is_watched(int fd, const char* tail) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = 0;
    const size_t t = std::strlen(tail);
    return static_cast<size_t>(n) >= t && std::strcmp(path + n - t, tail) == 0;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    static const WriteFn real = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    const char* tail = std::getenv("ORVEX_KILL_FILE");
    const char* at = std::getenv("ORVEX_KILL_AT");
    if (!tail || !at || !is_watched(fd, tail)) return real(fd, buffer, count);
    const long long limit = std::atoll(at);
    if (g_written + static_cast<long long>(count) <= limit) {
        const ssize_t r = real(fd, buffer, count);
        if (r > 0) g_written += r;
        return r;
    }
    const long long part = limit - g_written;
    if (part > 0) real(fd, buffer, static_cast<size_t>(part));
    kill(getpid(), SIGKILL);
    for (;;) pause();
}
