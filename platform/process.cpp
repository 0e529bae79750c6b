// Starting other programs with posix_spawnp, and reaping them.
#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Children started in the background are reaped whenever another one is
// started, so that none stays behind as a zombie for long.
std::vector<long> s_background;

void reap_background() {
    for (size_t i = 0; i < s_background.size();) {
        pid_t r = waitpid(static_cast<pid_t>(s_background[i]), nullptr, WNOHANG);
        if (r != 0) {
            s_background[i] = s_background.back();
            s_background.pop_back();
        } else {
            ++i;
        }
    }
}

// Started programs get the default action of every signal this program
// ignores for itself (a write past the file-size limit, for one, would
// otherwise fail in them instead of ending them as it does elsewhere).
struct SpawnAttributes {
    posix_spawnattr_t attr;
    SpawnAttributes() {
        posix_spawnattr_init(&attr);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGXFSZ);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// Starts the program of words[0] with the file actions given. A child
// writes to the same standard output and error as this program, so what
// this program has written is flushed first and comes before the child's.
int spawn_child(const std::vector<std::string>& words, const posix_spawn_file_actions_t* actions, pid_t* pid) {
    std::vector<char*> argv;
    for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(nullptr);
    std::fflush(nullptr);
    SpawnAttributes spawn;
    return posix_spawnp(pid, argv[0], actions, &spawn.attr, argv.data(), environ);
}

// A status of waitpid as the callers take it: the exit status, or 128
// plus the signal that ended the child.
int exit_status(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    return WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : 255;
}

}  // namespace

long plat_spawn(const std::vector<std::string>& words, bool background) {
    reap_background();
    if (words.empty() || words[0].empty()) return -ENOENT;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (background) posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int rc = spawn_child(words, &actions, &pid);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -rc;
    if (background) s_background.push_back(pid);
    return pid;
}

bool plat_child_done(long pid, int* status) {
    int raw = 0;
    pid_t r = waitpid(static_cast<pid_t>(pid), &raw, WNOHANG);
    if (r == 0) return false;
    if (r < 0 && errno == EINTR) return false;
    if (status) *status = r < 0 ? -errno : exit_status(raw);
    return true;
}

int plat_run_wait(const std::vector<std::string>& words, bool quiet) {
    if (words.empty() || words[0].empty()) return -ENOENT;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    pid_t pid = 0;
    int rc = spawn_child(words, &actions, &pid);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -rc;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -errno;
    return exit_status(status);
}
