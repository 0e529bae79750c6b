// A tiny HTTP server on 127.0.0.1 for the web client's tests: it answers
// each connection from a script and records the requests it was sent.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestHttpServer {
public:
    // One answer: the pieces sent in turn, then the connection is closed.
    // Before each piece after the first, before_piece(i) runs on the
    // server's thread (a test paces the pieces with it). With hang set the
    // server sends nothing and keeps the connection open until stop.
    struct Answer {
        std::vector<std::string> pieces;
        std::function<void(size_t)> before_piece;
        // Runs once the request has been read, before any answer.
        std::function<void()> on_request;
        bool hang = false;
        // When set, the answer serves only requests for this path; a server
        // whose answers have paths answers any other path with 404.
        std::string path;
    };

    // An answer of 200 with body and its length, for requests of path only.
    static Answer file_at(const std::string& path, const std::string& body);

    // Listens on a free port of 127.0.0.1; answers the connections in turn
    // with the answers given, and the last answer to all later ones.
    explicit TestHttpServer(std::vector<Answer> answers);
    // Serves the files below a local folder as common web servers do: the
    // request target (after the host, when it names one) is cut at "?" and
    // "#" and each of its parts at ";", its %-escapes are decoded, and its
    // "." and ".." parts resolved, never above the top, before the path is
    // looked up below the folder. A file is answered with its bytes, a
    // folder with the names it holds, one a line; anything else with 404.
    // A target holding a control character, a blank or a byte above 126 is
    // answered 400, as strict servers answer.
    static TestHttpServer serving(const std::string& root) { return TestHttpServer(root, 0); }
    // The path a request target resolves to in a folder server, from "/".
    static std::string resolve(const std::string& target);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path) const;
    // The requests received so far, each up to and including its empty line.
    std::vector<std::string> requests();
    // The paths the requests of a folder server resolved to, in turn.
    std::vector<std::string> resolved();
    // Set once a request has been read completely.
    std::atomic<int> requests_read{0};

    // Stops the server and closes every connection.
    void stop();

private:
    TestHttpServer(const std::string& root, int);
    void start();
    void serve();
    const Answer& pick(const std::string& request, size_t n) const;
    Answer from_folder(const std::string& request);

    std::vector<Answer> answers_;
    std::string root_;   // the folder served; empty for scripted answers
    std::vector<std::string> resolved_;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::atomic<bool> stopping_{false};
};

// A port of 127.0.0.1 on which nothing listens, held for the rest of the
// program so that nothing else can listen on it.
int test_closed_port();
