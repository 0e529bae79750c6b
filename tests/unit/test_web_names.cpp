// Tests of web files, paths and addresses: name tests, joining and
// splitting paths, extensions, the web branch of the file layer, copies,
// the report of transfer statuses and the checksum test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/file_layer.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "engine/tempfiles.h"
#include "net/http.h"
#include "net/proxy.h"
#include "tests/unit/test_http_server.h"
#include "tests/unit/test_support.h"

namespace {

std::string joined(const char* dir, const char* name) {
    char out[PATH_BUF];
    file_path_join(out, dir, name);
    return out;
}

std::pair<std::string, std::string> split(const char* path) {
    char dir[PATH_BUF];
    char name[PATH_BUF];
    file_split_path(path, dir, name);
    return {dir, name};
}

// Returns the extension with its dot, or "" when none is found within the window given.
std::string ext(const char* name, int window) {
    char buf[PATH_BUF];
    return file_get_ext(buf, name, window);
}

TEST(WebNames, WebNameAndAddressTestsDiffer) {
    struct Case {
        const char* name;
        bool web;
        bool url;
    };
    const Case cases[] = {
        {"http://www.site.org/a.dta", true, true},
        {"HTTP://host", true, true},
        {"ftp://host/x", true, true},
        {"\"http://host/x", true, false},   // the first character is not examined
        {"h2://host", false, true},         // digits only in an address
        {"my-site://x", false, true},
        {"x://", false, true},
        {"://host", false, false},
        {"c:/data/auto.dta", false, false},
        {"c://data", false, true},
        {"auto.dta", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file_is_web_name(c.name), c.web) << c.name;
        EXPECT_EQ(file_is_url(c.name), c.url) << c.name;
    }
}

TEST(WebNames, AbsoluteNames) {
    EXPECT_TRUE(file_is_absolute("/usr/x"));
    EXPECT_TRUE(file_is_absolute("\\x"));
    EXPECT_TRUE(file_is_absolute("c:/x"));
    EXPECT_TRUE(file_is_absolute("C:\\x"));
    EXPECT_TRUE(file_is_absolute("http://h/x"));
    // A drive letter without a separator after it depends on the current directory of that drive,
    // so it is not absolute.
    EXPECT_FALSE(file_is_absolute("c:x"));
    EXPECT_FALSE(file_is_absolute("x/y"));
    EXPECT_FALSE(file_is_absolute(""));
}

TEST(WebNames, JoiningPathsAndAddresses) {
    struct Case {
        const char* dir;
        const char* name;
        const char* want;
    };
    // A name is always taken as relative to the directory: its leading separator is dropped and
    // its backslashes and colons become "/". A ".." climbs only when a separator follows it; alone
    // it is kept as a name. A trailing backslash ends a directory path but is an ordinary
    // character at the end of an address, which still gets its "/".
    const Case cases[] = {
        {"/a/b", "x.ado", "/a/b/x.ado"},
        {"/a/b/", "x.ado", "/a/b/x.ado"},
        {"/a/b\\", "x.ado", "/a/b\\x.ado"},
        {"/a/b", "/x.ado", "/a/b/x.ado"},
        {"/a/b", "s\\t:x", "/a/b/s/t/x"},
        // Each leading ".." climbs one component, with or without a trailing separator.
        {"/a/b", "..\\x", "/a/x"},
        {"/a/b/", "../x", "/a/x"},
        {"/a/b/", "../../x", "/x"},
        {"a", "../x", "x"},
        {"/a/b", "../", "/a/"},
        {"/a/b", "..", "/a/b/.."},
        // Addresses take "/" whatever the name holds.
        {"http://h/a", "s\\t.pkg", "http://h/a/s/t.pkg"},
        {"http://h/a/b/", "../c.toc", "http://h/a/c.toc"},
        {"http://h/a\\", "c", "http://h/a\\/c"},
        {"", "x", "x"},
        {"/a", "", "/a"},
        {"", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(joined(c.dir, c.name), c.want) << c.dir << " + " << c.name;
    char out[PATH_BUF];
    // A null part counts as empty, whereas a null output buffer makes the result null.
    EXPECT_STREQ(file_path_join(out, nullptr, "x"), "x");
    EXPECT_STREQ(file_path_join(out, "/d", nullptr), "/d");
    EXPECT_STREQ(file_path_join(out, nullptr, nullptr), "");
    EXPECT_EQ(file_path_join(nullptr, "/d", "x"), nullptr);
}

TEST(WebNames, SplittingPathsAndAddresses) {
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
    };
    // The directory comes back with "/" for each backslash and without a closing separator, except
    // that the root stays "/". A trailing separator is dropped first, so "/a/b/" splits into "/a"
    // and "b". The host of an address is never split off as a name.
    const Case cases[] = {
        {"/a/b/c.dta", "/a/b", "c.dta"},
        {"a\\b\\c.dta", "a/b", "c.dta"},
        {"c:auto.dta", "c:", "auto.dta"},
        {"c:\\auto.dta", "c:", "auto.dta"},
        {"c:\\data\\auto.dta", "c:/data", "auto.dta"},
        {"c:\\data\\sub\\auto.dta", "c:/data/sub", "auto.dta"},
        {"auto.dta", "", "auto.dta"},
        {"/a/b/", "/a", "b"},
        {"/auto.dta", "/", "auto.dta"},
        {"/", "/", ""},
        {"", "", ""},
        {"http://h/a/b.pkg", "http://h/a", "b.pkg"},
        {"http://h/a/", "http://h", "a"},
        {"http://h", "http://h", ""},
        {"http://h/", "http://h", ""},
    };
    for (const Case& c : cases) {
        auto [dir, name] = split(c.path);
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

TEST(WebNames, ExtensionsAndBaseNames) {
    EXPECT_EQ(ext("auto.dta", 5), ".dta");
    // The extension and its dot must be shorter than the window: ".html" has 5 characters, so a
    // window of 5 misses it and 6 finds it. A leading dot, as in ".do", starts a name and not an
    // extension.
    EXPECT_EQ(ext("page.html", 5), "");
    EXPECT_EQ(ext("page.html", 6), ".html");
    EXPECT_EQ(ext(".do", 5), "");
    EXPECT_EQ(ext("a.do", 5), ".do");
    EXPECT_EQ(ext("x", 5), "");
    EXPECT_EQ(ext("a.b.c", 5), ".c");

    // file_strip_ext() cuts the name in place, so the tests use a buffer and refill it before each
    // call. A leading dot is kept here as well.
    char name[32] = ".profile";
    EXPECT_STREQ(file_strip_ext(name), ".profile");
    std::strcpy(name, "auto.dta");
    EXPECT_STREQ(file_strip_ext(name), "auto");
    std::strcpy(name, "a.b.c");
    EXPECT_STREQ(file_strip_ext(name), "a.b");

    EXPECT_STREQ(file_base_name("c:\\data\\auto.dta"), "auto.dta");
    EXPECT_STREQ(file_base_name("http://h/a/b.pkg"), "b.pkg");
    EXPECT_STREQ(file_base_name("c:auto"), "auto");
    EXPECT_STREQ(file_base_name("auto"), "auto");

    for (const char* t : {"x.do", "x.ado", "x.hlp", "x.key", "x.tut", "x.raw", "x.txt", "x.dct", "x.csv"})
        EXPECT_TRUE(file_is_text_ext(t)) << t;
    // The comparison minds the case: ".DO" is not taken for a text extension although ".do" is.
    for (const char* t : {"x.dta", "x.DO", "x.gph", "x", "x.html"}) EXPECT_FALSE(file_is_text_ext(t)) << t;
}

TEST(WebNames, DisketteAndSiteKeywords) {
    char name[PATH_BUF] = "DISKETTE";
    file_diskette_alias(name, 0);
    EXPECT_STREQ(name, "A:/");
    std::strcpy(name, "\"DISKETTE");
    // With 0 a quoted name is left alone. With 1 the leading quote is recognised, and it is
    // dropped together with the keyword.
    file_diskette_alias(name, 0);
    EXPECT_STREQ(name, "\"DISKETTE");
    file_diskette_alias(name, 1);
    EXPECT_STREQ(name, "A:/");
    std::strcpy(name, "diskette");
    file_diskette_alias(name, 1);
    EXPECT_STREQ(name, "diskette");

    std::strcpy(name, "ORVEX");
    file_site_keyword(name);
    EXPECT_EQ(std::string(name), NET_DEFAULT_SITE);
    std::strcpy(name, "\"ORVEX/ado/pkg");
    // Only the keyword and the quote before it are replaced, and the path behind it stays. The
    // keyword must end there or at a separator, so a longer word that merely begins with it is
    // unchanged below.
    file_site_keyword(name);
    EXPECT_EQ(std::string(name), std::string(NET_DEFAULT_SITE) + "/ado/pkg");
    std::strcpy(name, "ORVEXX");
    file_site_keyword(name);
    EXPECT_STREQ(name, "ORVEXX");
}

// Each test has a directory of its own; the log channel is as wide as the
// Results channel.
class WebFilesTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        make_dir();
        // The proxy settings and the redirect address are shared by the whole program. They are
        // saved or emptied here and again in TearDown, so a proxy set by one test does not send
        // the next test's requests through it.
        saved_proxy_ = g_proxy;
        g_chan[CHAN_LOG].linesize = 200;
        net_redirect_location[0] = 0;
    }
    void TearDown() override {
        g_proxy = saved_proxy_;
        net_redirect_location[0] = 0;
        EngineTest::TearDown();
    }

    // Files named within the test's directory.
    void write_file(const char* name, const std::string& content) const { ::write_file(path(name), content); }
    std::string read_file(const char* name) const { return ::read_file(path(name)); }
    // Copies the name into a full-size writable buffer, so the string literals of the tests are
    // never handed to file_open() themselves.
    static int open_name(const char* name, int flags) {
        char buf[PATH_BUF];
        std::snprintf(buf, sizeof buf, "%s", name);
        return file_open(buf, flags);
    }
    // True when no web slot is taken and no local copy is on disk.
    static bool no_web_leftovers() {
        for (int s = 0; s < WEB_FILE_SLOTS; ++s) {
            if (web_file_slots[s] != -1) return false;
            char copy[PATH_BUF];
            file_temp_name(copy, 'W', s);
            if (access(copy, F_OK) == 0) return false;
        }
        return true;
    }

private:
    ProxySettings saved_proxy_;
};

TEST_F(WebFilesTest, ReportOfEveryStatus) {
    struct Case {
        int status;
        int code;
        const char* text;
    };
    // Small positive statuses are failures on this side or on the way, those from 400 up come from
    // the server, and a negative status is a return code with its sign turned. A server status
    // without a text of its own, such as 503, is reported by number under code 679.
    const Case cases[] = {
        {0, 0, ""},
        {-603, 603, ""},
        {1, 1, ""},
        {2, 631, "host not found\n"},
        {3, 678, "could not open local network socket\n"},
        {4, 677, "remote connection failed -- see help r(677) for troubleshooting\n"},
        {5, 676, "server refused request to send\n"},
        {6, 612, "unexpected end of file\n"},
        {7, 691, "I/O error\n"},
        {8, 691, "line too long from server\n"},
        {9, 699, "insufficient disk space\n"},
        {10, 674, "unexpected response from server\n"},
        {11, 671, "unknown network protocol\n"},
        {12, 670, "invalid network port number\n"},
        {13, 669, "invalid URL\n"},
        {14, 668, "could not find a valid winsock.dll\n"},
        {15, 667, "wrong version winsock.dll\n"},
        {16, 665, "could not set socket non-blocking\n"},
        {17, 664, "proxy host not found\n"},
        {18, 663, "remote connection to proxy failed -- see help r(663) for troubleshooting\n"},
        {19, 662, "proxy server refused request to send\n"},
        {20, 660, "proxy host not found\n"},
        {21, 2, "connection timed out -- see help r(2) for troubleshooting\n"},
        {400, 672, "server refused to send file\n"},
        {401, 673, "authorization required by server\n"},
        {404, 601, "file http://h/x.dta not found\n"},
        {500, 675, "server reported server error\n"},
        {503, 679, "web error 503\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(net_http_report(c.status, "http://h/x.dta", 0), c.code) << c.status;
        EXPECT_EQ(take(), c.text) << c.status;
        // The last argument silences the message but must not change the code.
        EXPECT_EQ(net_http_report(c.status, "http://h/x.dta", 1), c.code) << c.status;
        EXPECT_EQ(take(), "") << c.status;
    }
    // Through a proxy a 404 may also mean that the host is unknown, so both the code and the text
    // differ.
    g_proxy.use_proxy = 1;
    EXPECT_EQ(net_http_report(404, "http://h/x.dta", 0), 661);
    EXPECT_EQ(take(), "host or file http://h/x.dta not found\n");
}

TEST_F(WebFilesTest, ReportOfRedirections) {
    EXPECT_EQ(net_http_report(301, "http://h/x", 0), 601);
    EXPECT_EQ(take(), "file http://h/x not found\nserver says file permanently redirected "
                      "but did not give new location\n");
    std::strcpy(net_redirect_location, "http://other/x");
    // Without a name the message leaves it out. The target set above now follows, where the first
    // report had to say that none was given.
    EXPECT_EQ(net_http_report(302, nullptr, 0), 601);
    EXPECT_EQ(take(), "file not found\nserver says file temporarily redirected to http://other/x\n");
}

TEST_F(WebFilesTest, WebNamesAreRefusedForWritingAndLocalUse) {
    EXPECT_EQ(open_name("http://h/x.dta", FOPEN_WRITE), -633);
    EXPECT_EQ(take(), "saving to web files not supported in this version of Orvex\n");
    // The quiet calls print nothing: the take() further down finds only the message of the last
    // call.
    EXPECT_EQ(open_name("http://h/x.dta", FOPEN_APPEND | FOPEN_QUIET), -633);
    EXPECT_EQ(open_name("http://h/x.dta", FOPEN_QUIET | FOPEN_NOCHECK | FOPEN_LOCAL), -632);
    EXPECT_EQ(open_name("\"http://h/x.dta", FOPEN_LOCAL), -632);
    EXPECT_EQ(take(), "web filename not supported in this context\n");
    EXPECT_TRUE(no_web_leftovers());
}

TEST_F(WebFilesTest, FailedFetchesLeaveNothingBehind) {
    // Nothing listens on the port: the connection is refused.
    const std::string refused = "http://127.0.0.1:" + std::to_string(test_closed_port()) + "/x.dta";
    EXPECT_EQ(open_name(refused.c_str(), 0), -677);
    EXPECT_EQ(take(), "remote connection failed -- see help r(677) for troubleshooting\n");
    EXPECT_TRUE(no_web_leftovers());
    // Through a proxy that refuses, no origin host is ever looked up, so
    // the addresses below are only parsed.
    g_proxy.use_proxy = 1;
    net_set_proxy_host("127.0.0.1");
    net_set_proxy_port(test_closed_port());
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"http://h:100000/x", 670},
        {"http://h:99999/x", 670},   // past the TCP range
        {"http://h:/x", 663},
        {"http://h:80x/y", 669},
        {"ftp://h/x", 671},
        {"abcdefghijk://h/x", 671},
        {"http://h", 663},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(open_name(c.name, FOPEN_QUIET), -c.code) << c.name;
        EXPECT_TRUE(no_web_leftovers()) << c.name;
    }
    // Covers all the quiet calls of the loop at once.
    EXPECT_EQ(take(), "");
    // The parser fills the shared request: no path gives "/".
    EXPECT_EQ(open_name("HTTP://Host.Org:8080", FOPEN_QUIET), -663);
    EXPECT_STREQ(g_http_request.scheme, "http");
    EXPECT_STREQ(g_http_request.host, "Host.Org");
    EXPECT_EQ(g_http_request.port, 8080);
    EXPECT_STREQ(g_http_request.path, "/");
}

TEST_F(WebFilesTest, AnEleventhWebFileIsRefused) {
    int saved[WEB_FILE_SLOTS];
    std::memcpy(saved, web_file_slots, sizeof saved);
    // -2 is neither the free mark -1 nor a descriptor that could be open, so every slot looks
    // taken without a file behind it. The old values are put back before the test ends.
    for (int& s : web_file_slots) s = -2;
    EXPECT_EQ(open_name("http://h/x.dta", 0), -681);
    EXPECT_EQ(take(), "too many open files\n");
    std::memcpy(web_file_slots, saved, sizeof saved);
}

TEST_F(WebFilesTest, ClosingADownloadErasesItsCopy) {
    char copy[PATH_BUF];
    file_temp_name(copy, 'W', 3);
    // O_EXCL makes the test fail here if an earlier run left a copy, instead of silently reusing
    // it.
    int fd = open(copy, O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // Puts the descriptor into slot 3 as if a fetch had opened it. file_close() then has to find
    // the slot by the descriptor, free it and erase the file named after it.
    web_file_slots[3] = fd;
    EXPECT_EQ(file_close(fd), 0);
    EXPECT_EQ(web_file_slots[3], -1);
    EXPECT_NE(access(copy, F_OK), 0);
    EXPECT_TRUE(no_web_leftovers());
}

TEST_F(WebFilesTest, LocalCopies) {
    write_file("src.txt", "line\r\nnext\r\n");
    std::string src = path("src.txt");
    std::string dst = path("dst.txt");
    // Without the text flag the bytes are copied as they are, CR LF included.
    EXPECT_EQ(file_copy(src.c_str(), dst.c_str(), 0), 0);
    EXPECT_EQ(read_file("dst.txt"), "line\r\nnext\r\n");
    // An existing target needs replace.
    EXPECT_EQ(file_copy(src.c_str(), dst.c_str(), 0), 602);
    EXPECT_EQ(take(), "file " + dst + " already exists\n");
    // Text mode on both sides: the source is read as text, the appended
    // target written as text.
    EXPECT_EQ(file_copy(src.c_str(), dst.c_str(), FOPEN_TEXT | FOPEN_APPEND), 0);
    EXPECT_EQ(read_file("dst.txt"), "line\r\nnext\r\nline\r\nnext\r\n");
    EXPECT_EQ(file_copy(src.c_str(), dst.c_str(), FOPEN_TEXT | FOPEN_REPLACE), 0);
    EXPECT_EQ(read_file("dst.txt"), "line\nnext\n");
    // A missing source is reported with its name; nothing is created.
    std::string missing = path("none.txt");
    std::string other = path("other.txt");
    EXPECT_EQ(file_copy(missing.c_str(), other.c_str(), 0), 601);
    EXPECT_EQ(take(), "file " + missing + " not found\n");
    // "<missing>" is what the helper returns for a file that does not exist.
    EXPECT_EQ(read_file("other.txt"), "<missing>");
    EXPECT_EQ(file_copy(missing.c_str(), other.c_str(), FOPEN_QUIET), 601);
    EXPECT_EQ(take(), "");
}

TEST_F(WebFilesTest, ChecksumsOfThePosixKind) {
    write_file("empty", "");
    write_file("abc", "abc");
    FileChecksum sum;
    ASSERT_EQ(file_cksum(path("empty").c_str(), &sum), 0);
    // For an empty file the CRC is 0, and the final complement turns it into 4294967295.
    EXPECT_EQ(sum.checksum, 4294967295u);
    EXPECT_EQ(sum.length, 0u);
    ASSERT_EQ(file_cksum(path("abc").c_str(), &sum), 0);
    EXPECT_EQ(sum.checksum, 1219131554u);
    EXPECT_EQ(sum.length, 3u);
    EXPECT_EQ(sum.version, 1);
    // A file that cannot be read gives 1, not one of the return codes used by the copies.
    EXPECT_EQ(file_cksum(path("none").c_str(), &sum), 1);
    // A file larger than one read block.
    std::string big(40000, 'x');
    write_file("big", big);
    ASSERT_EQ(file_cksum(path("big").c_str(), &sum), 0);
    EXPECT_EQ(sum.length, 40000u);
}

TEST_F(WebFilesTest, VerifyingAgainstTheSumFile) {
    write_file("copy", "abc");
    std::string copy = path("copy");
    // This file is never written. Only its name matters, as "data.sum" is derived from it; the
    // bytes that are checked are those of the copy.
    std::string src = path("data.dta");
    struct Case {
        const char* sum;   // null: no .sum file
        int code;
        const char* text;
    };
    // The fields are version, length and checksum, and "abc" has length 3 and checksum 1219131554.
    // A wrong length fails just like a wrong checksum. Another version is not compared at all and
    // passes, while a missing value is an error.
    const Case cases[] = {
        {nullptr, 0, ""},
        {"1 3 1219131554\n", 0, ""},
        {"1 3 1219131555\n", 639, "file transmission error (checksums do not match)\n"},
        {"1 4 1219131554\n", 639, "file transmission error (checksums do not match)\n"},
        {"2 9 9\n", 0, ""},
        {"1 3\n", 616, "wrong number of values in checksum file\n"},
    };
    for (const Case& c : cases) {
        // Removed on each turn, so the case without a checksum file does not find one left by an
        // earlier case.
        unlink(path("data.sum").c_str());
        if (c.sum) write_file("data.sum", c.sum);
        EXPECT_EQ(net_verify_sum(src.c_str(), copy.c_str(), 1), c.code) << (c.sum ? c.sum : "none");
        EXPECT_EQ(take(), c.text);
        EXPECT_EQ(net_verify_sum(src.c_str(), copy.c_str(), 0), c.code);
        EXPECT_EQ(take(), "");
    }
    // A checksum file of 100 bytes or more cannot be one.
    write_file("data.sum", std::string(100, '1'));
    EXPECT_EQ(net_verify_sum(src.c_str(), copy.c_str(), 1), 692);
    EXPECT_EQ(take(), "file " + path("data.sum") + " I/O error on read\n");
    // A name without an extension gets ".sum"; a .sum file is never checked.
    write_file("noext.sum", "1 1 1\n");
    EXPECT_EQ(net_verify_sum(path("noext").c_str(), copy.c_str(), 0), 639);
    // data.sum still holds the 100 characters written above, so a result of 0 shows that it was
    // not read as its own checksum file.
    EXPECT_EQ(net_verify_sum(path("data.sum").c_str(), copy.c_str(), 0), 0);
}

TEST_F(WebFilesTest, CheckedCopiesVerifyOnlyWebSources) {
    write_file("data.dta", "abc");
    // The checksum is wrong on purpose: the copy succeeds only because a local source is not
    // verified.
    write_file("data.sum", "1 3 1\n");
    std::string src = path("data.dta");
    std::string dst = path("out.dta");
    EXPECT_EQ(file_copy_checked(src.c_str(), dst.c_str(), 0), 0);
    EXPECT_EQ(read_file("out.dta"), "abc");
}

}  // namespace

// Ports outside 1 to 65535 are refused before any connection is tried.
TEST_F(WebFilesTest, PortsOutsideTheTcpRangeAreRefused) {
    const std::string target = path("port_target");
    const struct {
        const char* address;
        bool refused;
    } cases[] = {
        {"http://:0/x", true},
        {"http://:65536/x", true},
        {"http://:99999/x", true},
        {"http://:123456/x", true},
        {"http://:1/x", false},   // an empty host: never looked up on the network
        {"http://:65535/x", false},
    };
    for (const auto& c : cases) {
        int status = file_url_fetch(c.address, target.c_str(), FOPEN_WRITE | FOPEN_REPLACE | FOPEN_QUIET);
        // An accepted port does not mean the fetch succeeds; the test only asks that the failure
        // is not blamed on the port.
        if (c.refused) EXPECT_EQ(status, NET_BAD_PORT) << c.address;
        else EXPECT_NE(status, NET_BAD_PORT) << c.address;
    }
}
