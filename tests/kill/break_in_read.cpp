// Preloaded (LD_PRELOAD) into the program by tests of a Break that comes
// while a file is being read, the way Ctrl-C comes, at a moment set by the
// data rather than by a clock: once ORVEX_BREAK_AT bytes have been read
// from a file whose path ends in one of the tails listed in
// ORVEX_BREAK_FILE (separated by ":"), the next read of such a file raises
// SIGINT, then reads. Each tail breaks once, counting its own bytes.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ReadFn = ssize_t (*)(int, void*, size_t);

constexpr int MAX_TAILS = 4;
long long g_read[MAX_TAILS] = {};
bool g_fired[MAX_TAILS] = {};

// The index of the tail that the file's path ends in, or -1.
int watched(int fd, const char* tails) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return -1;
    path[n] = 0;
    int index = 0;
    for (const char* t = tails; *t && index < MAX_TAILS; ++index) {
        const char* end = std::strchr(t, ':');
        const size_t len = end ? static_cast<size_t>(end - t) : std::strlen(t);
        if (len > 0 && static_cast<size_t>(n) >= len && std::strncmp(path + n - len, t, len) == 0) return index;
        if (!end) break;
        t = end + 1;
    }
    return -1;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    static const ReadFn real = reinterpret_cast<ReadFn>(dlsym(RTLD_NEXT, "read"));
    const char* tails = std::getenv("ORVEX_BREAK_FILE");
    const char* at = std::getenv("ORVEX_BREAK_AT");
    const int k = tails && at ? watched(fd, tails) : -1;
    if (k < 0) return real(fd, buffer, count);
    if (!g_fired[k] && g_read[k] >= std::atoll(at)) {
        g_fired[k] = true;
        raise(SIGINT);
    }
    const ssize_t r = real(fd, buffer, count);
    if (r > 0) g_read[k] += r;
    return r;
}
