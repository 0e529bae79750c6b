// Runs a program on a pseudo-terminal, typing keys and waiting for texts in
// its output, as a user at a terminal would; prints everything it showed.
//
//   orvex_pty_run PROGRAM [ARGS...] -- STEP...
//
// A step "<TEXT" types TEXT once the program has put the terminal in
// character mode (a line editor reading keys), or after two seconds when it
// does not; typed earlier, the terminal itself would echo the keys and hand
// them over as a line. ">TEXT" waits until TEXT appears in the output after
// the text the previous wait found. TEXT takes \r, \n, \e, \\ and \xHH.
// The exit status is the program's, or 99 when a wait or the end times out.
#include <pty.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr auto WAIT_LIMIT = std::chrono::seconds(20);
constexpr auto RAW_WAIT_LIMIT = std::chrono::seconds(2);

std::string unescape(const char* s) {
    std::string r;
    for (; *s; ++s) {
        if (*s != '\\' || !s[1]) {
            r += *s;
            continue;
        }
        ++s;
        switch (*s) {
        case 'r': r += '\r'; break;
        case 'n': r += '\n'; break;
        case 'e': r += '\033'; break;
        case 'x':
            if (s[1] && s[2]) {
                char hex[3] = {s[1], s[2], 0};
                r += static_cast<char>(std::strtol(hex, nullptr, 16));
                s += 2;
            }
            break;
        default: r += *s; break;
        }
    }
    return r;
}

// Reads what the program wrote within the next poll; false once it is gone.
bool read_some(int fd, std::string* out) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) return true;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return false;   // EIO: the terminal's other side closed
    out->append(buf, static_cast<size_t>(n));
    return true;
}

int finish(const std::string& out, int status) {
    std::fwrite(out.data(), 1, out.size(), stdout);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    int sep = 1;
    while (sep < argc && std::strcmp(argv[sep], "--") != 0) ++sep;
    if (sep < 2 || sep >= argc) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGS...] -- STEP...\n", argv[0]);
        return 2;
    }
    std::vector<char*> args(argv + 1, argv + sep);
    args.push_back(nullptr);
    winsize ws{};
    ws.ws_row = 24;
    ws.ws_col = 80;
    int fd = -1;
    pid_t pid = forkpty(&fd, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("forkpty");
        return 2;
    }
    if (pid == 0) {
        setenv("TERM", "xterm", 1);
        execv(args[0], args.data());
        _exit(127);
    }
    std::string out;
    size_t from = 0;
    bool alive = true;
    for (int i = sep + 1; i < argc; ++i) {
        std::string text = unescape(argv[i] + 1);
        if (argv[i][0] == '<') {
            // On Linux the master side reads the settings of the terminal.
            auto until = std::chrono::steady_clock::now() + RAW_WAIT_LIMIT;
            termios t{};
            while (alive && tcgetattr(fd, &t) == 0 && (t.c_lflag & ICANON) &&
                   std::chrono::steady_clock::now() < until)
                alive = read_some(fd, &out);
            if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) break;
            continue;
        }
        auto end = std::chrono::steady_clock::now() + WAIT_LIMIT;
        size_t at;
        while ((at = out.find(text, from)) == std::string::npos) {
            if (!alive || std::chrono::steady_clock::now() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                std::fprintf(stderr, "%s before [%s] was shown\n",
                             alive ? "timed out" : "the program ended", argv[i] + 1);
                return finish(out, 99);
            }
            alive = read_some(fd, &out);
        }
        from = at + text.size();
    }
    auto end = std::chrono::steady_clock::now() + WAIT_LIMIT;
    while (alive && std::chrono::steady_clock::now() < end) alive = read_some(fd, &out);
    if (alive) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::fprintf(stderr, "the program did not end\n");
        return finish(out, 99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return finish(out, WIFEXITED(status) ? WEXITSTATUS(status) : 98);
}
