// Benchmark: the package tools as a user runs them (a do-file through the
// program): ado listing an orvex.trk of 1,000 packages, and net install of a
// package of 100 files from a site served on 127.0.0.1. The program's own
// start, timed on an empty do-file, is taken off.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr int PACKAGES = 1000;
constexpr int FILES = 100;

// Serves fixed files by path from memory; any other path is 404.
class Server {
public:
    explicit Server(std::map<std::string, std::string> files) : files_(std::move(files)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&sa), len) != 0 || listen(fd_, 64) != 0) std::exit(1);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
        std::thread([this] { serve(); }).detach();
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
            size_t a = req.find(' ') + 1;
            auto it = files_.find(req.substr(a, req.find(' ', a) - a));
            std::string out = it == files_.end() ? "HTTP/1.0 404 Not Found\r\n\r\n"
                                                 : "HTTP/1.0 200 OK\r\nContent-Length: " +
                                                       std::to_string(it->second.size()) + "\r\n\r\n" + it->second;
            for (size_t sent = 0; sent < out.size();) {
                ssize_t k = send(c, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
                if (k <= 0) break;
                sent += static_cast<size_t>(k);
            }
            close(c);
        }
    }
    std::map<std::string, std::string> files_;
    int fd_ = -1;
    int port_ = 0;
};

double run_do(const std::string& dofile) {
    std::vector<std::string> args = {ORVEX_EXE, "/q", "/e", "do", dofile};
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

void write(const std::string& name, const std::string& text) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f) std::exit(1);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Best of five runs of a do-file, less the best empty run.
double best_of(const std::string& dofile, double start) {
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) t.push_back(run_do(dofile));
    std::sort(t.begin(), t.end());
    if (t.front() < 0) return -1;
    return std::max(0.0, t.front() - start);
}

}  // namespace

int main() {
    char dir[] = "/tmp/orvex-bench-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) return 1;
    const std::string d(dir);
    setenv("HOME", dir, 1);
    write("empty.do", "\n");
    std::vector<double> t;
    for (int i = 0; i < 5; ++i) t.push_back(run_do(d + "/empty.do"));
    const double start = *std::min_element(t.begin(), t.end());

    // An orvex.trk as 1,000 installations leave it.
    mkdir((d + "/trk").c_str(), 0755);
    char head[16];
    std::snprintf(head, sizeof head, "* %08d\r\n", PACKAGES);
    std::string trk = std::string(head) +
                      "*! version 1.0.0\r\n* Do not erase or edit this file\r\n"
                      "* It is used by Orvex to track the ado and help\r\n* files you have installed.\r\n\r\n";
    for (int i = 1; i <= PACKAGES; ++i) {
        std::string n = std::to_string(i);
        trk += "S http://www.example.org/users/pkg" + n + "\r\nN pkg" + n + ".pkg\r\nD 15 Aug 2000\r\nU " + n +
               "\r\nd Package number " + n + " of the benchmark\r\nd Author " + n +
               "\r\nf p/pkg" + n + ".ado\r\nf p/pkg" + n + ".hlp\r\ne\r\n";
    }
    write(d + "/trk/orvex.trk", trk);
    // Twenty listings in one run, so that the figure stands above the noise
    // of starting the program.
    constexpr int LISTINGS = 20;
    std::string listings;
    for (int i = 0; i < LISTINGS; ++i) listings += "ado, from(" + d + "/trk)\n";
    write("list.do", listings);
    double list = best_of(d + "/list.do", start);
    if (list > 0) list /= LISTINGS;

    // A site whose package has 100 ado-files.
    std::map<std::string, std::string> site = {{"/orvex.toc", "d Bench\np big Big\n"}};
    std::string pkg = "d Big package\n";
    for (int i = 0; i < FILES; ++i) {
        std::string n = "f" + std::to_string(i) + ".ado";
        pkg += "f " + n + "\n";
        std::string body;
        for (int k = 0; k < 40; ++k) body += "* line " + std::to_string(k) + " of " + n + "\n";
        site["/" + n] = body;
    }
    site["/big.pkg"] = pkg;
    Server server(site);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    std::vector<double> installs;
    for (int run = 0; run < 5; ++run) {
        const std::string into = d + "/inst" + std::to_string(run);
        mkdir(into.c_str(), 0755);
        write("install.do", "net set ado " + into + "\nnet install big, from(" + url + ")\n");
        installs.push_back(run_do(d + "/install.do"));
    }
    std::sort(installs.begin(), installs.end());
    if (list < 0 || installs.front() < 0) {
        std::printf("a benchmark run failed (%s); its logs are in %s\n", list < 0 ? "ado" : "net install", dir);
        return 1;
    }
    std::printf("ado listing of %d packages:           %.4f s (mean of 20 in the best of 5 runs, program start %.3f s taken off)\n",
                PACKAGES, list, start);
    std::printf("net install of %d files from 127.0.0.1: %.3f s (best of 5, program start taken off)\n", FILES,
                installs.front() - start);
    std::error_code ec;
    std::filesystem::remove_all(d, ec);
    return 0;
}
