// A tiny HTTP server on 127.0.0.1 for the web client's tests.
#include "tests/unit/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Port 0 lets the kernel pick a free port, which getsockname then reads back; port receives it in
// host byte order. On failure the socket is closed, -1 is returned and port is left as it was.
int listen_local(int* port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = 0;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 16) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    socklen_t len = sizeof sa;
    getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    *port = ntohs(sa.sin_port);
    return fd;
}

// Waits until fd is readable or the wake pipe is written; false on wake.
bool wait_readable(int fd, int wake) {
    pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    for (;;) {
        int rc = poll(p, 2, -1);
        if (rc < 0) continue;
        // The wake pipe is looked at first, so a stop wins even when fd has data waiting. The byte
        // is never read out, so once it is written every later wait ends at once too.
        if (p[1].revents) return false;
        if (p[0].revents) return true;
    }
}

}  // namespace

TestHttpServer::TestHttpServer(std::vector<Answer> answers) : answers_(std::move(answers)) { start(); }

// The int is unused and only selects this overload. In folder mode serve builds each answer from
// root_ and does not consult the one empty Answer.
TestHttpServer::TestHttpServer(const std::string& root, int) : answers_{Answer{}}, root_(root) { start(); }

// The socket is already listening when the thread starts, so port_ is set and url() can be used as
// soon as the constructor returns. Clients that connect before the first accept wait in the
// backlog.
void TestHttpServer::start() {
    listen_fd_ = listen_local(&port_);
    if (pipe(wake_) != 0) wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { serve(); });
}

TestHttpServer::~TestHttpServer() { stop(); }

// A second call finds the thread no longer joinable and does nothing, so a test may stop the
// server before the destructor does. The descriptors are closed only after the join, because the
// thread polls them until it returns.
void TestHttpServer::stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    if (write(wake_[1], "x", 1) != 1) {
    }
    thread_.join();
    close(listen_fd_);
    close(wake_[0]);
    close(wake_[1]);
}

TestHttpServer::Answer TestHttpServer::file_at(const std::string& path, const std::string& body) {
    Answer a{{"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body}};
    a.path = path;
    return a;
}

std::string TestHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> TestHttpServer::requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<std::string> TestHttpServer::resolved() {
    std::lock_guard<std::mutex> lock(mutex_);
    return resolved_;
}

// Turns a request target into a normalised path. For example "/a/b;x/../c%2Fd?q" loses "?q",
// decodes to "/a/b/../c/d" and ends as "/a/c/d".
std::string TestHttpServer::resolve(const std::string& target) {
    std::string raw = target;
    const size_t scheme = raw.find("://");
    if (scheme != std::string::npos) {
        // An absolute target, as sent to a proxy, loses its scheme and host; with no slash after
        // the host it means "/".
        const size_t slash = raw.find('/', scheme + 3);
        raw = slash == std::string::npos ? "/" : raw.substr(slash);
    }
    raw = raw.substr(0, raw.find_first_of("?#"));
    // Each part is cut at ";" before it is decoded, then the decoded path
    // is read part by part again ("%2f" is a "/" by then).
    std::string decoded;
    for (size_t start = 0; start <= raw.size();) {
        size_t end = raw.find('/', start);
        if (end == std::string::npos) end = raw.size();
        const std::string part = raw.substr(start, end - start);
        // Without a ";" cut is npos and the whole part is read. An escaped "%3B" does not cut, as
        // the search runs on the undecoded text.
        for (size_t i = 0, cut = part.find(';'); i < part.size() && i < cut; ++i) {
            // A "%" without two hex digits after it is copied as it stands.
            if (part[i] == '%' && i + 2 < part.size() && std::isxdigit(static_cast<unsigned char>(part[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(part[i + 2]))) {
                decoded += static_cast<char>(std::stoi(part.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                decoded += part[i];
            }
        }
        if (end < raw.size()) decoded += '/';
        start = end + 1;
    }
    std::vector<std::string> parts;
    // A path that ends in "/", "." or ".." names a folder.
    const std::string last = decoded.substr(decoded.rfind('/') + 1);
    const bool folder = last.empty() || last == "." || last == "..";
    for (size_t start = 0; start < decoded.size();) {
        size_t end = decoded.find('/', start);
        if (end == std::string::npos) end = decoded.size();
        const std::string part = decoded.substr(start, end - start);
        if (part == "..") {
            // A ".." at the top is dropped, so the result never climbs above "/". Escaped dots are
            // decoded by now and count as well.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string path;
    for (const std::string& part : parts) path += "/" + part;
    if (path.empty() || folder) path += "/";
    return path;
}

TestHttpServer::Answer TestHttpServer::from_folder(const std::string& request) {
    const size_t start = request.find(' ') + 1;
    const std::string target = request.substr(start, request.find(' ', start) - start);
    // Strict servers refuse a target holding a byte that an address does
    // not carry as it stands.
    for (char c : target)
        if (static_cast<unsigned char>(c) < 33 || static_cast<unsigned char>(c) > 126)
            return Answer{{"HTTP/1.0 400 Bad Request\r\n\r\n"}};
    const std::string path = resolve(target);
    {
        // Recorded before the disk is looked at, so a path that ends in 404 is listed too, while a
        // target refused with 400 is not.
        std::lock_guard<std::mutex> lock(mutex_);
        resolved_.push_back(path);
    }
    namespace fs = std::filesystem;
    // The leading "/" has to go: joining an absolute path would replace root_ instead of extending
    // it.
    const fs::path local = fs::path(root_) / path.substr(1);
    std::error_code ec;
    std::string body;
    // With an error_code these checks report a failure as false instead of throwing on the server
    // thread, and the request falls through to 404. A folder's body is its entry names, one a
    // line, in no set order.
    if (fs::is_directory(local, ec)) {
        for (const auto& entry : fs::directory_iterator(local, ec)) body += entry.path().filename().string() + "\n";
    } else if (fs::is_regular_file(local, ec)) {
        std::ifstream in(local, std::ios::binary);
        body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        return Answer{{"HTTP/1.0 404 Not Found\r\n\r\n"}};
    }
    return file_at(path, body);
}

// The first answer's path sets the mode for all of them. If it is empty, answers go out by
// connection number and the last one repeats: with two answers, connections 0, 1, 2 get 0, 1, 1.
// Otherwise the target must equal an answer's path exactly, or 404 is sent.
const TestHttpServer::Answer& TestHttpServer::pick(const std::string& request, size_t n) const {
    static const Answer not_found{{"HTTP/1.0 404 Not Found\r\n\r\n"}};
    if (answers_.front().path.empty()) return answers_[n < answers_.size() ? n : answers_.size() - 1];
    size_t start = request.find(' ') + 1;
    std::string path = request.substr(start, request.find(' ', start) - start);
    for (const Answer& a : answers_)
        if (a.path == path) return a;
    return not_found;
}

// Connections are served one after another, one request each. Closing the connection after the
// last piece is what ends a body sent without a length.
void TestHttpServer::serve() {
    for (size_t n = 0; !stopping_; ++n) {
        if (!wait_readable(listen_fd_, wake_[0])) return;
        int fd = accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) continue;
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            if (!wait_readable(fd, wake_[0])) {
                close(fd);
                return;
            }
            ssize_t got = read(fd, buf, sizeof buf);
            // A client that closes early still has its partial request recorded and answered.
            if (got <= 0) break;
            request.append(buf, static_cast<size_t>(got));
        }
        {
            // Recorded before anything is sent, so a client holding its answer can rely on finding
            // its request in requests().
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        }
        ++requests_read;
        // served lives for the whole turn, so the reference a stays valid whichever source it
        // comes from.
        const Answer served = root_.empty() ? Answer{} : from_folder(request);
        const Answer& a = root_.empty() ? pick(request, n) : served;
        if (a.on_request) a.on_request();
        if (a.hang) {
            // Both slots hold the wake pipe, so this waits for stop alone while the client sees an
            // open, silent connection. The thread then ends and accepts no more clients.
            wait_readable(wake_[0], wake_[0]);
            close(fd);
            return;
        }
        for (size_t i = 0; i < a.pieces.size(); ++i) {
            // The first piece goes out at once; the hook runs before each later one and may block
            // to pace the transfer.
            if (i > 0 && a.before_piece) a.before_piece(i);
            const std::string& p = a.pieces[i];
            // MSG_NOSIGNAL turns a client that has gone away into an error here, where SIGPIPE
            // would end the test program.
            if (send(fd, p.data(), p.size(), MSG_NOSIGNAL) < 0) break;
        }
        close(fd);
    }
}

int test_closed_port() {
    // Bound but never listening, and kept open until the program ends: a
    // connection to the port is refused, and no other server of the
    // machine (another test running beside this one) can be given it in
    // the meantime, as it could once a port is closed.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0 from the zeroed struct, so the kernel chooses a free one.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return ntohs(sa.sin_port);
}
