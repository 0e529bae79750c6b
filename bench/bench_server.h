// A web server on 127.0.0.1 for the benchmarks: it serves fixed files by
// path from memory, one HTTP/1.0 answer a connection; any other path is 404.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <thread>

// Answers requests from a detached thread, one connection at a time, while the benchmark runs in
// the same process. The constructor has the socket listening and the port known before the thread
// starts, so clients may connect at once, and the members need no lock because nothing changes
// them afterwards. The thread never ends and uses this object, which must therefore live as long
// as the process.
class BenchServer {
public:
    explicit BenchServer(std::map<std::string, std::string> files) : files_(std::move(files)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof sa;
        // The port in sa is still 0, so the system picks a free one; getsockname then reads back
        // which.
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
            // A request may arrive in pieces, so reading goes on to the blank line that ends the
            // headers, or until the client closes or fails.
            while (req.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0) break;
                req.append(buf, static_cast<size_t>(n));
            }
            // For "GET /a HTTP/1.0" a is 4 and the path "/a". Without a space, npos + 1 wraps to 0
            // and the whole text is looked up.
            size_t a = req.find(' ') + 1;
            auto it = files_.find(req.substr(a, req.find(' ', a) - a));
            std::string out = it == files_.end() ? "HTTP/1.0 404 Not Found\r\n\r\n"
                                                 : "HTTP/1.0 200 OK\r\nContent-Length: " +
                                                       std::to_string(it->second.size()) + "\r\n\r\n" + it->second;
            for (size_t sent = 0; sent < out.size();) {
                // send may take only part of the answer, hence the loop; MSG_NOSIGNAL turns a
                // client's early close into an error return instead of a SIGPIPE that would end
                // the benchmark.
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
