// Tests of the HTTP client against a scripted server on 127.0.0.1: the
// request as sent, directly and through the proxy, the reading of status
// lines, headers and bodies, progress, time-outs, Break and failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "net/http.h"
#include "net/http_wire.h"
#include "net/proxy.h"
#include "tests/unit/test_http_server.h"
#include "tests/unit/test_support.h"

namespace {

using Answer = TestHttpServer::Answer;

const char* const ACCEPT_LINE = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n";
const char* const AGENT_LINE = "User-Agent: Orvex/6.0 (Windows 98/95/NT)\r\n";

class HttpClientTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        make_dir();
        saved_proxy_ = g_proxy;
        g_proxy = ProxySettings{};
        net_redirect_location[0] = 0;
        out_ = path("out");
    }
    void TearDown() override {
        g_proxy = saved_proxy_;
        g_interp.break_flag = 0;
        net_redirect_location[0] = 0;
        EngineTest::TearDown();
    }

    // One transfer into the output file; its NetStatus.
    int fetch(const std::string& url, int flags = FOPEN_QUIET) {
        net_sticky_status = 0;
        return file_url_fetch(url.c_str(), out_.c_str(), FOPEN_WRITE | FOPEN_REPLACE | flags);
    }
    std::string body() const { return read_file(out_); }

    std::string out_;

private:
    ProxySettings saved_proxy_;
};

std::string ok_response(const std::string& body) {
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(HttpBase64, StandardAlphabetWithPadding) {
    // The test vectors of RFC 4648.
    const char* const cases[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                    {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"user:pass", "dXNlcjpwYXNz"},
                                    {"\xff\xfe", "//4="}};
    for (const auto& c : cases) EXPECT_EQ(net_base64(c[0]), c[1]) << c[0];
}

TEST_F(HttpClientTest, RequestAsSentDirectly) {
    TestHttpServer server({{{ok_response("hello")}}});
    g_set.netdebug = 1;
    // No path: "/" is asked for, and the Host line carries the port.
    EXPECT_EQ(fetch(server.url("")), 0);
    EXPECT_EQ(body(), "hello");
    std::string port = std::to_string(server.port());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], std::string("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n") + AGENT_LINE +
                                        "Host: 127.0.0.1:" + port + "\r\n" + ACCEPT_LINE + "\r\n");
    // The body came with the headers: the progress goes straight to done.
    EXPECT_EQ(take(), "looking up host...\nopening connection (local)...\ncontacting host...\n"
                      "requesting link...\nreceiving...\nPercent complete: 0...done\n");
}

TEST_F(HttpClientTest, RequestAsSentThroughTheProxy) {
    TestHttpServer server({{{ok_response("x")}}});
    g_proxy.use_proxy = 1;
    net_set_proxy_host("127.0.0.1");
    net_set_proxy_port(server.port());
    net_set_proxy_user("user");
    net_set_proxy_password("pass");
    struct Case {
        unsigned char proxy, auth;
        std::string expected;
    };
    const std::string tail = std::string(AGENT_LINE) + "Host: origin.example:80\r\n" + ACCEPT_LINE + "\r\n";
    const Case cases[] = {
        {1, 0, "GET http://origin.example:80/a/b.txt HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\n" + tail},
        {1, 1,
         "GET http://origin.example:80/a/b.txt HTTP/1.0\r\nProxy-Authorization: Basic dXNlcjpwYXNz\r\n"
         "Proxy-Connection: Keep-Alive\r\n" + tail},
    };
    for (const Case& c : cases) {
        g_proxy.use_auth = c.auth;
        EXPECT_EQ(fetch("http://origin.example/a/b.txt"), 0);
        EXPECT_EQ(server.requests().back(), c.expected);
    }
    // Authorisation without the proxy sends no credentials.
    g_proxy.use_proxy = 0;
    g_proxy.use_auth = 1;
    EXPECT_EQ(fetch(server.url("/c")), 0);
    EXPECT_EQ(server.requests().back().find("Proxy-"), std::string::npos);
}

TEST_F(HttpClientTest, TracesNeverShowThePassword) {
    TestHttpServer server({{{ok_response("x")}}});
    g_proxy.use_proxy = 1;
    g_proxy.use_auth = 1;
    net_set_proxy_host("127.0.0.1");
    net_set_proxy_port(server.port());
    net_set_proxy_user("user");
    net_set_proxy_password("s3cret");
    g_set.debug = 1;
    EXPECT_EQ(fetch("http://origin.example/a"), 0);
    std::string trace = take();
    EXPECT_NE(trace.find("send proxyauth:\n"), std::string::npos);
    EXPECT_NE(trace.find("sends complete:\n"), std::string::npos);
    EXPECT_EQ(trace.find("s3cret"), std::string::npos);
    EXPECT_EQ(trace.find(net_base64("user:s3cret")), std::string::npos);
}

TEST_F(HttpClientTest, StatusLinesHeadersAndBodies) {
    struct Case {
        std::string response;
        int status;
        const char* body;       // the output file; null: erased
        const char* location;   // the redirect location; null: not looked at
    };
    const std::string long_header = "X: " + std::string(2042, 'a');   // 2045 characters with its LF
    const Case cases[] = {
        {ok_response("hello"), 0, "hello", nullptr},
        {"HTTP/1.0 200\r\n\r\nno reason", 0, "no reason", nullptr},   // the line ends after the code
        {"HTTP/1.0  200 OK\r\n\r\n", NET_BAD_STATUS_LINE, nullptr, nullptr},
        {"HTTP/1.0 404 Not Found\r\n\r\n", 404, nullptr, nullptr},
        {"HTTP/1.0 401 Unauthorized\r\n\r\n", 401, nullptr, nullptr},
        {"HTTP/1.0 403 Forbidden\r\n\r\n", 400, nullptr, nullptr},
        {"HTTP/1.0 503 Busy\r\n\r\n", 500, nullptr, nullptr},
        {"HTTP/1.0 302 Found\r\nLOCATION: HTTP://New.Site/X\r\n\r\n", 302, nullptr, "HTTP://New.Site/X"},
        {"HTTP/1.0 307 Temporary\r\nlocation: /y\r\n\r\n", 302, nullptr, "/y"},
        {"HTTP/1.0 303 See Other\r\n\r\n", 302, nullptr, ""},
        {"HTTP/1.0 301 Moved\r\n\r\n", 301, nullptr, ""},
        {"HTTP/1.0 308 Moved\r\nLocation:/z\r\n\r\n", 301, nullptr, ""},   // no blank: not seen
        // Only a 2xx answer is the file; other codes and no code are unexpected.
        {"HTTP/1.0 204 No Content\r\n\r\n", 0, "", nullptr},
        {"HTTP/1.0 304 Not Modified\r\n\r\n", NET_BAD_STATUS_LINE, nullptr, nullptr},
        {"HTTP/1.0 100 Continue\r\n\r\n", NET_BAD_STATUS_LINE, nullptr, nullptr},
        {"HTTP/1.0 20000 OK\r\n\r\n", NET_BAD_STATUS_LINE, nullptr, nullptr},
        {"HTTP/1.0 200x OK\r\n\r\n", NET_BAD_STATUS_LINE, nullptr, nullptr},
        {"hello\r\n\r\nbody", NET_BAD_STATUS_LINE, nullptr, nullptr},
        {"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nshort", NET_EARLY_END, nullptr, nullptr},
        // Length 0 is unknown, and a header without its blank is not seen:
        // the body runs to the end of the connection.
        {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\nall of it", 0, "all of it", nullptr},
        {"HTTP/1.0 200 OK\r\nContent-Length:2\r\n\r\nall of it", 0, "all of it", nullptr},
        {"HTTP/1.0 200 OK\r\ncontent-LENGTH: 2\r\n\r\nabcdef", 0, "abcdef", nullptr},   // extra bytes kept
        {"HTTP/1.0 200 OK\nContent-Length: 2\n\nab", 0, "ab", nullptr},
        {"HTTP/1.0 200 OK\rContent-Length: 2\r\rab", 0, "ab", nullptr},
        {"HTTP/1.0 200 OK\r\n" + long_header + "\r\n\r\nok", 0, "ok", nullptr},
        {"HTTP/1.0 200 OK\r\n" + long_header + "a\r\n\r\nok", NET_LINE_TOO_LONG, nullptr, nullptr},
        {"", NET_EARLY_END, nullptr, nullptr},
        {"HTTP/1.0 200 OK\r\nServer: x\r\n", NET_EARLY_END, nullptr, nullptr},
        {"HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999999999999999\r\n\r\nab", NET_EARLY_END,
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        TestHttpServer server({{{c.response}}});
        net_redirect_location[0] = 0;
        std::string label = c.response.substr(0, 60);
        EXPECT_EQ(fetch(server.url("/f")), c.status) << label;
        EXPECT_EQ(body(), c.body ? c.body : "<missing>") << label;
        if (c.location) {
            EXPECT_STREQ(net_redirect_location, c.location) << label;
        }
    }
}

TEST_F(HttpClientTest, AddressesThatWouldAddRequestLinesAreRefused) {
    TestHttpServer server({{{ok_response("x")}}});
    const std::string cases[] = {server.url("/a\r\nX-Added: 1"), server.url("/a\tb"), "http://127.0.0.1 /x",
                                 server.url("/" + std::string(300, 'a'))};
    for (const std::string& url : cases) EXPECT_EQ(fetch(url), NET_BAD_PATH) << url;
    EXPECT_EQ(server.requests_read, 0);
    // A blank of the path is sent escaped, as the escape typed for it is.
    for (const char* path : {"/a%20b", "/a b"}) {
        EXPECT_EQ(fetch(server.url(path)), 0) << path;
        EXPECT_EQ(server.requests().back().substr(0, 21), "GET /a%20b HTTP/1.0\r\n") << path;
    }
}

TEST_F(HttpClientTest, ProgressOfABodyInPieces) {
    // 400 bytes: ten with the headers, then 39 pieces of ten, each sent
    // once everything before it is in the output file, so that each piece
    // is one progress step of 2.5 per cent.
    std::vector<std::string> pieces = {"HTTP/1.0 200 OK\r\nContent-Length: 400\r\n\r\n" + std::string(10, 'a')};
    for (int i = 1; i < 40; ++i) pieces.push_back(std::string(10, static_cast<char>('a' + i % 26)));
    std::string out = out_;
    Answer a{pieces, [out](size_t i) {
                 struct stat st{};
                 while (stat(out.c_str(), &st) != 0 || st.st_size < static_cast<off_t>(10 * i)) usleep(1000);
             }};
    TestHttpServer server({a});
    g_set.netdebug = 1;
    EXPECT_EQ(fetch(server.url("/big")), 0);
    EXPECT_EQ(body().size(), 400u);
    // The ten bytes that came with the headers show no step of their own.
    std::string echo = take();
    EXPECT_NE(echo.find("receiving...\nPercent complete: 0..10...20...30...40...50...60...70...80...90...100"
                        "...done\n"),
              std::string::npos)
        << echo;
}

TEST_F(HttpClientTest, SilenceEndsInATimeOut) {
    Answer hang;
    hang.hang = true;
    TestHttpServer server({hang});
    g_set.timeout2 = 1;
    EXPECT_EQ(fetch(server.url("/slow")), NET_TIMEOUT);
    EXPECT_EQ(body(), "<missing>");
    EXPECT_EQ(net_http_report(NET_TIMEOUT, "x", 0), 2);
}

// A server that never ends its header block, or sends one byte at a time,
// is bounded: by the header lines and bytes, and by the whole transfer's
// time limit.
TEST_F(HttpClientTest, EndlessHeadersAndTricklesAreCutOff) {
    struct Case {
        std::string header;   // one header line, repeated
        int count;
    };
    const Case cases[] = {{"X: y\r\n", 1001}, {"X-" + std::string(2000, 'a') + "\r\n", 140}};
    for (const Case& c : cases) {
        std::vector<std::string> pieces = {"HTTP/1.0 200 OK\r\n"};
        for (int i = 0; i < c.count; ++i) pieces.push_back(c.header);
        pieces.push_back("\r\nbody");
        TestHttpServer server({Answer{pieces}});
        EXPECT_EQ(fetch(server.url("/flood")), NET_BAD_STATUS_LINE) << c.count;
        EXPECT_EQ(body(), "<missing>");
    }
    // Within the bounds the same answer is taken.
    std::vector<std::string> fine = {"HTTP/1.0 200 OK\r\n"};
    for (int i = 0; i < 999; ++i) fine.push_back("X: y\r\n");
    fine.push_back("\r\nbody");
    TestHttpServer fine_server({Answer{fine}});
    EXPECT_EQ(fetch(fine_server.url("/fine")), 0);
    EXPECT_EQ(body(), "body");
    EXPECT_EQ(run("set httpheaders 10"), 0);
    EXPECT_EQ(fetch(fine_server.url("/fine")), NET_BAD_STATUS_LINE);
    EXPECT_EQ(net_http_report(NET_BAD_STATUS_LINE, "x", 0), 674);

    // One byte at a time, each well within timeout2: the whole transfer's
    // limit ends it as a time-out.
    std::vector<std::string> trickle = {"HTTP/1.0 200 OK\r\n\r\n"};
    for (int i = 0; i < 600; ++i) trickle.push_back("x");
    Answer slow{trickle, [](size_t) { usleep(20000); }};
    TestHttpServer slow_server({slow});
    EXPECT_EQ(run("set timeout3 1"), 0);
    EXPECT_EQ(fetch(slow_server.url("/slow")), NET_TIMEOUT);
    EXPECT_EQ(body(), "<missing>");
    take();
    EXPECT_EQ(run("set timeout3 32001"), 198);
    EXPECT_EQ(take(), "timeout3 must be between 1 and 32000\nr(198);\n");
}

TEST_F(HttpClientTest, BreakWhileWaitingEndsQuietly) {
    Answer hang;
    hang.hang = true;
    hang.on_request = [] { g_interp.break_flag = 1; };
    TestHttpServer server({hang});
    EXPECT_EQ(fetch(server.url("/slow"), 0), NET_BREAK);
    g_interp.break_flag = 0;
    EXPECT_EQ(body(), "<missing>");
    take();
    EXPECT_EQ(net_http_report(NET_BREAK, "x", 0), 1);
    EXPECT_EQ(take(), "");
}

TEST_F(HttpClientTest, ConnectionAndLookupFailures) {
    std::string refused = "http://127.0.0.1:" + std::to_string(test_closed_port()) + "/x";
    EXPECT_EQ(fetch(refused), NET_CONNECT_FAILED);
    EXPECT_EQ(fetch("http:///x"), NET_HOST_NOT_FOUND);   // an empty host name is never found
    g_proxy.use_proxy = 1;
    net_set_proxy_host("127.0.0.1");
    net_set_proxy_port(test_closed_port());
    EXPECT_EQ(fetch("http://origin.example/x"), NET_PROXY_CONNECT_FAILED);
    net_set_proxy_host("");
    EXPECT_EQ(fetch("http://origin.example/x"), NET_PROXY_NOT_FOUND);
    // The command's codes and messages.
    g_proxy.use_proxy = 0;
    net_sticky_status = 0;
    EXPECT_EQ(file_copy(refused.c_str(), out_.c_str(), 0), 677);
    EXPECT_EQ(take(), "remote connection failed -- see help r(677) for troubleshooting\n");
    EXPECT_EQ(body(), "<missing>");
}

TEST_F(HttpClientTest, LookupsAreReusedTwentyTimes) {
    net_host_cache_clear();
    std::string refused = "http://127.0.0.1:" + std::to_string(test_closed_port()) + "/x";
    int before = net_host_lookups;
    for (int i = 0; i < 21; ++i) fetch(refused);
    EXPECT_EQ(net_host_lookups - before, 1);
    fetch(refused);
    EXPECT_EQ(net_host_lookups - before, 2);
    // Another host is always looked up; a failed lookup is not cached.
    fetch("http:///x");
    fetch("http:///x");
    EXPECT_EQ(net_host_lookups - before, 4);
    fetch(refused);
    EXPECT_EQ(net_host_lookups - before, 5);
}

}  // namespace

namespace {

Answer at(const std::string& path, const std::string& response) {
    Answer a{{response}};
    a.path = path;
    return a;
}

TEST_F(HttpClientTest, FileCommandsOnWebFiles) {
    TestHttpServer server({at("/d/lines.txt", ok_response("one\ntwo")), at("/d/abc.dta", ok_response("abc")),
                           at("/d/abc.sum", ok_response("1 3 1219131554\n")),
                           at("/d/bad.dta", ok_response("abd")), at("/d/bad.sum", ok_response("1 3 1219131554\n"))});
    // Without a .sum the file is taken; text rewrites its line ends.
    EXPECT_EQ(run("copy " + server.url("/d/lines.txt") + " " + path("crlf.txt") + ", text"), 0);
    EXPECT_EQ(read_file(path("crlf.txt")), "one\r\ntwo\r\n");
    EXPECT_EQ(run("copy " + server.url("/d/abc.dta") + " " + path("abc.dta")), 0);
    EXPECT_EQ(read_file(path("abc.dta")), "abc");
    take();
    // A copy that does not match its .sum is not kept.
    std::string bad = server.url("/d/bad.dta");
    EXPECT_EQ(run("copy " + bad + " " + path("bad.dta")), 639);
    EXPECT_EQ(take(), "file transmission error (checksums do not match)\n" + bad + " not copied\nr(639);\n");
    EXPECT_EQ(read_file(path("bad.dta")), "<missing>");
    // checksum downloads the file and leaves no copy behind.
    EXPECT_EQ(run("checksum " + bad), 0);
    EXPECT_EQ(take(), "Checksum for " + bad + " = 2137327320, size = 3\n");
    EXPECT_EQ(run("checksum " + server.url("/d/none.dta")), 601);
    EXPECT_EQ(take(), "file " + server.url("/d/none.dta") + " not found\nr(601);\n");
    // An existing target changes only when the whole download has arrived
    // and passed its check.
    std::string kept = path("kept.txt");
    write_file(kept, "keep");
    EXPECT_EQ(run("copy " + server.url("/d/none.dta") + " " + kept + ", replace"), 601);
    EXPECT_EQ(run("copy " + bad + " " + kept + ", append"), 639);
    EXPECT_EQ(run("copy " + bad + " " + kept), 602);
    EXPECT_EQ(read_file(kept), "keep");
    EXPECT_EQ(run("copy " + server.url("/d/abc.dta") + " " + kept + ", append"), 0);
    EXPECT_EQ(read_file(kept), "keepabc");
    EXPECT_EQ(run("copy " + server.url("/d/abc.dta") + " " + kept + ", replace"), 0);
    EXPECT_EQ(read_file(kept), "abc");
    // A port that is not an integer.
    take();
    for (const char* url : {"http://127.0.0.1:abc/x", "http://127.0.0.1:x80/x"}) {
        EXPECT_EQ(run(std::string("copy ") + url + " " + path("port.txt")), 670) << url;
        EXPECT_EQ(take(), "invalid network port number\nr(670);\n") << url;
    }
}

}  // namespace
