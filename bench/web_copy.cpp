// Benchmark: copy of a 100 MB web file from a server on 127.0.0.1, run as a
// user runs it (a do-file through the program), in MB/s, beside curl
// fetching the same file when curl is installed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr size_t FILE_BYTES = 100u << 20;

// Serves /big.bin from memory to every connection; any other path is 404.
class Server {
public:
    Server() : body_(FILE_BYTES) {
        for (size_t i = 0; i < body_.size(); ++i) body_[i] = static_cast<char>('a' + (i * 7919) % 26);
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&sa), len) != 0 || listen(fd_, 8) != 0) std::exit(1);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
        thread_ = std::thread([this] { serve(); });
        thread_.detach();
    }
    int port() const { return port_; }

private:
    void serve() {
        for (;;) {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            std::string req;
            char buf[4096];
            while (req.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0) break;
                req.append(buf, static_cast<size_t>(n));
            }
            bool big = req.find(" /big.bin ") != std::string::npos;
            std::string head = big ? "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body_.size()) + "\r\n\r\n"
                                   : "HTTP/1.0 404 Not Found\r\n\r\n";
            send_all(c, head.data(), head.size());
            if (big) send_all(c, body_.data(), body_.size());
            close(c);
        }
    }
    static void send_all(int fd, const char* p, size_t n) {
        while (n > 0) {
            ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
            if (k <= 0) return;
            p += k;
            n -= static_cast<size_t>(k);
        }
    }
    std::vector<char> body_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

double run_s(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", 0, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", 1, 0);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    auto t1 = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&fa);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(t1 - t0).count();
}

double best(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.front();
}

}  // namespace

int main() {
    char dir[] = "/tmp/orvex-bench-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
    Server server;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/big.bin";
    const std::string dofile = std::string(dir) + "/fetch.do";
    std::FILE* f = std::fopen(dofile.c_str(), "w");
    std::fprintf(f, "copy %s big.bin, replace\n", url.c_str());
    std::fclose(f);
    const double mb = FILE_BYTES / 1e6;

    std::vector<double> t;
    for (int i = 0; i < 3; ++i) t.push_back(run_s({ORVEX_EXE, "/q", "/e", "do", dofile}));
    if (best(t) < 0) {
        std::printf("copy failed\n");
        return 1;
    }
    std::printf("copy of a 100 MB web file: %.2f s, %.0f MB/s (best of 3, program start included)\n", best(t),
                mb / best(t));
    t.clear();
    for (int i = 0; i < 3; ++i) t.push_back(run_s({"curl", "-s", "-o", "big.curl", url}));
    if (best(t) > 0) std::printf("curl, the same file:        %.2f s, %.0f MB/s (best of 3)\n", best(t), mb / best(t));
    else std::printf("curl not available\n");
    unlink("big.bin");
    unlink("big.curl");
    unlink("fetch.do");
    unlink("fetch.log");
    return 0;
}
