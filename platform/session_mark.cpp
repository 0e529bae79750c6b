// Marks of running sessions: files held under an flock lock, which belongs
// to the open file (not to the process), so that two marks of one process
// lock each other out as marks of two processes do.
#include "platform/session_mark.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes the lock, waiting for a claim in progress when wait is set; retried
// when a signal interrupts it.
bool lock(int fd, bool wait) {
    int r;
    do r = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    while (r != 0 && errno == EINTR);
    return r == 0;
}

bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t w = write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

int plat_mark_create(const char* path, const std::string& text) {
    const int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -errno;
    // Locked before it holds text: a session that looks at it in between
    // finds no text and leaves it alone.
    if (!lock(fd, true) || !write_all(fd, text)) {
        const int e = errno ? errno : EIO;
        unlink(path);
        close(fd);
        return -e;
    }
    return fd;
}

int plat_mark_claim(const char* path, std::string* text) {
    text->clear();
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat held, named;
    if (!lock(fd, false) || fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || lstat(path, &named) != 0 ||
        held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        close(fd);
        return -1;
    }
    char buffer[512];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || text->size() > 4096) break;
        text->append(buffer, static_cast<size_t>(n));
    }
    return fd;
}

void plat_mark_release(int fd) {
    if (fd < 0) return;
    flock(fd, LOCK_UN);
    close(fd);
}

std::string plat_host_name() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return std::string();
    return name;
}

long plat_process_id() { return static_cast<long>(getpid()); }
