// Tests of the names a site gives (a .pkg file line, a package name, an
// update contents entry, a help redirect): one table of every spelling of a
// climb that the path joiner knows, run against a folder site and a site
// served on 127.0.0.1 for net get, net install, net describe, update and the
// remote help display. Every row is refused (198) before anything is fetched
// or written: the test folder stays as it was, and the server is asked for
// nothing outside the site's folder.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/file_layer.h"
#include "engine/output.h"
#include "engine/path_parts.h"
#include "engine/run_facts.h"
#include "net/net_site.h"
#include "net/proxy.h"
#include "net/update_source.h"
#include "tests/unit/test_http_server.h"
#include "tests/unit/test_support.h"
#include "tests/unit/test_update_signer.h"

namespace {

// Every spelling of a name that climbs out of its folder: each separator
// alone, mixed, leading, trailing, doubled, and with "." parts. Each command
// adds what it adds to a name (".ado", ".txt", ".pkg", ".hlp").
const char* const CLIMBS[] = {
    // one separator
    "../secret", "..\\secret", "..:secret", "../../secret", "..\\..\\secret", "..:..:secret",
    // mixed
    "..:..\\../secret", "..\\..:secret", "../..:secret", "sub/..\\..:secret", "sub\\..:../secret",
    "sub:..:..:secret",
    // leading
    "/../secret", "\\..\\secret", ":..:secret", ":..\\secret", "/..:secret",
    // trailing
    "..:", "..\\", "../", "sub/..:..:", "sub:..:..:", "..:..:",
    // doubled
    "..//secret", "..::secret", "..\\\\secret", "sub::..::..::secret", "sub//..//..//secret", "..:/secret",
    // "." parts
    "./../secret", ".:..:secret", ".\\..\\secret", "sub/.:..:.:..:secret", "sub:.:..:..:.:secret",
    "./sub/../../secret", "sub/./..:./..:secret",
    // the hostile names first found, climbing past the site to its host's top (to
    // a folder no machine has, so that a check that let them through
    // would read and write nothing outside the test folder)
    "sub/..:..:..:..:..:secret", "..:..:..:..:..:..:..:..:..:..:..:..:..:..:..:..:..:..:..:..:orvex-none:hostname",
};

// The same climbs written with %-escapes, which a server decodes before it
// resolves a path: joined to an address their "%" is escaped, so the server
// reads the very names the site wrote, which climb nowhere (as on a folder
// site).
const char* const ESCAPED_CLIMBS[] = {
    "%2e%2e/secret", "%2E%2E/%2e%2e/secret", ".%2e/secret", "%2e./secret", "sub%2f..%2f..%2fsecret",
    "sub/%2e%2e%5c%2e%2e%5csecret", "..%3asecret", "%2e%2e%3a%2e%2e%3asecret",
};

// A folder name written with ":" between its parts, as a hostile name
// spells a local path ("/a/b" gives ":a:b").
std::string colon_path(const std::string& path) {
    std::string s = path;
    for (char& c : s)
        if (c == '/') c = ':';
    return s;
}

// The path of a request line ("GET <path> HTTP/1.0"), after the host when
// it went through a proxy.
std::string request_path(const std::string& request) {
    const size_t start = request.find(' ') + 1;
    std::string path = request.substr(start, request.find(' ', start) - start);
    const size_t scheme = path.find("://");
    if (scheme != std::string::npos) path = path.substr(path.find('/', scheme + 3));
    return path;
}

// The package tools and update over a folder site and a served one, with
// KJRPLUS, UPDATES and BASE in the test's own directory.
class SiteNamesTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        make_dir();
        // The current folder is the test's, so that a file written
        // relative to it shows in the tree too.
        ASSERT_NE(getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
        ASSERT_EQ(chdir(dir().c_str()), 0);
        home_ = std::make_unique<ScopedHome>(dir());
        std::memcpy(saved_dirs_, g_sysdir, sizeof saved_dirs_);
        // The folders written to lie six folders down, so that what a
        // climb of the table would write from them stays in the test folder.
        ado_ = path("p/q/r/s/t/u/kjrplus/");
        std::snprintf(g_sysdir[0], PATH_BUF, "%s", path("p/q/r/s/t/u/updates/").c_str());
        std::snprintf(g_sysdir[1], PATH_BUF, "%s/base/", dir().c_str());
        std::snprintf(g_sysdir[3], PATH_BUF, "%s", ado_.c_str());
        net_site_init();
        std::snprintf(saved_site_, sizeof saved_site_, "%s", g_net_site);
        g_net_site[0] = '\0';
        g_net_site_read = false;
        net_update_init();
        std::snprintf(saved_source_, sizeof saved_source_, "%s", g_update_source);
        saved_proxy_ = g_proxy;
        run("net set ado");
        for (const char* d : {"p", "p/q", "p/q/r", "p/q/r/s", "p/q/r/s/t", "p/q/r/s/t/u", "p/q/r/s/t/u/other",
                              "p/q/r/s/t/u/kjrplus", "p/q/r/s/t/u/updates"})
            mkdir(path(d).c_str(), 0755);
        run("net set other " + path("p/q/r/s/t/u/other"));
        // The site is four folders down; a file that a climb would reach
        // waits at every level above it.
        std::string level = dir();
        for (const char* d : {"", "/a", "/b", "/c", "/d"}) {
            level += d;
            mkdir(level.c_str(), 0755);
            for (const char* ext : {".ado", ".txt", ".pkg", ".hlp"}) write_file(level + "/secret" + ext, "secret");
        }
        site_ = path("a/b/c/d/");
        for (const char* d : {"sub", "files", "files/ado", "files/ado/sub"}) mkdir((site_ + d).c_str(), 0755);
        write_file(site_ + "orvex.toc", "d Site\n");
        write_file(site_ + "orvex.upd", "600 files\n");
        write_file(site_ + "files/ado/update", "20 Sep 2000\n");
        write_file(site_ + "sub/inside.ado", "inside\n");
        mkdir(path("base").c_str(), 0755);
        write_file(path("base/update"), "15 Aug 2000\n");
        // The letter folders update would make, made before the tree is taken.
        for (char c : std::string("_abcdefghijklmnopqrstuvwxyz0123456789"))
            mkdir((std::string(g_sysdir[0]) + c).c_str(), 0755);
    }
    void TearDown() override {
        run("net set other");
        EXPECT_EQ(chdir(saved_cwd_), 0);
        g_proxy = saved_proxy_;
        home_.reset();
        std::memcpy(g_sysdir, saved_dirs_, sizeof saved_dirs_);
        std::snprintf(g_net_site, sizeof g_net_site, "%s", saved_site_);
        g_net_site_read = false;
        std::snprintf(g_update_source, sizeof g_update_source, "%s", saved_source_);
        DataTest::TearDown();
    }

    // The remote help display of a file or address, as the Viewer runs it;
    // the code, and the page's text in *text.
    static int remote_help(const std::string& where, std::string* text) {
        out_hyper_begin(HYPER_PAGE);
        const std::string page = out_hyper_page_name();
        const int rc = net_remote_help_page(("\"" + where + "\"").c_str());
        out_hyper_end(0);
        *text = read_file(page);
        file_erase(page.c_str());
        return rc;
    }
    void expect_help_refused(const std::string& where, const std::string& what) {
        std::string text;
        const int rc = remote_help(where, &text);
        take();
        expect_refused(rc, what, text);
    }

    // Runs a command that must refuse a name: 198 and a refusal of the
    // name, not some later failure.
    void expect_refused(int rc, const std::string& what, std::string out = "") {
        if (out.empty()) out = take();
        EXPECT_EQ(rc, 198) << what << "\n" << out;
        EXPECT_TRUE(out.find("climbs above") != std::string::npos ||
                    out.find("does not name a plain file") != std::string::npos ||
                    out.find("invalid syntax") != std::string::npos)
            << what << "\n"
            << out;
    }

    std::string site_;
    std::string ado_;   // the ado folder (KJRPLUS)

private:
    std::unique_ptr<ScopedHome> home_;
    char saved_dirs_[6][PATH_BUF];
    char saved_site_[PATH_BUF];
    char saved_source_[PATH_BUF];
    ProxySettings saved_proxy_;
    char saved_cwd_[4096] = {};
};

TEST(PathParts, OneRuleForEverySeparator) {
    for (char c : std::string("/\\:")) EXPECT_TRUE(file_is_sep(c)) << c;
    for (char c : std::string("a.-_ ")) EXPECT_FALSE(file_is_sep(c)) << c;
    struct Case {
        const char* name;
        int up;
        const char* down;
    };
    const Case cases[] = {
        {"a/b", 0, "a/b"},        {"a\\b:c", 0, "a/b/c"},   {"..:x", 1, "x"},        {"sub/..:..:x", 1, "x"},
        {"./.:x", 0, "x"},        {"a//b::c", 0, "a/b/c"},  {":a:b", 0, "a/b"},      {"..\\", 1, ""},
        {"a/../b", 0, "b"},       {"C:x", 0, "C/x"},        {"", 0, ""},             {"../../a/..", 2, ""},
    };
    for (const Case& c : cases) {
        const FileNameParts parts = file_name_parts(c.name);
        EXPECT_EQ(parts.up, c.up) << c.name;
        EXPECT_EQ(parts.down, c.down) << c.name;
        // The climb check and the joiner count the same parts: a name that
        // climbs k levels, joined to a folder k levels deep, ends at its top.
        EXPECT_EQ(net_climb_depth(c.name), -c.up) << c.name;
    }
    // The installer's name is the last part by the same rule.
    EXPECT_EQ(file_plain_part("sub/x.ado"), "x.ado");
    EXPECT_EQ(file_plain_part("sub\\x.ado"), "x.ado");
    EXPECT_EQ(file_plain_part("..:..:pwn.ado"), "pwn.ado");
    EXPECT_EQ(file_plain_part("x:"), "");
    EXPECT_EQ(file_plain_part("a:.."), "");
    EXPECT_EQ(file_plain_part("a\x01.ado"), "");
    EXPECT_STREQ(file_base_name("a/b\\c:d.ado"), "d.ado");
    // The joiner never climbs into an address's host or port.
    char out[PATH_BUF];
    EXPECT_STREQ(file_path_join(out, "http://h:81/a/", "..:..:..:x"), "http://h:81/x");
    EXPECT_STREQ(file_path_join(out, "http://h:81", "../x"), "http://h:81/x");
    EXPECT_STREQ(file_path_join(out, "/a/b/", "..:x"), "/a/x");
}

// The whole table on a folder site: nothing anywhere in the test folder
// changes, and the update source's ado folder is left by no entry.
TEST_F(SiteNamesTest, EveryClimbIsRefusedOnAFolderSite) {
    ASSERT_EQ(run("net from " + site_), 0);
    const auto before = tree(dir());
    for (const char* row : CLIMBS) {
        const std::string name(row);
        write_file(site_ + "evil.pkg", "d evil\nf sub/inside.ado\nf " + name + ".ado\n");
        expect_refused(run("net install evil"), "net install " + name);
        write_file(site_ + "evil.pkg", "d evil\nf " + name + ".txt\n");
        expect_refused(run("net get evil"), "net get " + name);
        write_file(site_ + "evil.pkg", "d evil\nf " + name + "\n");
        expect_refused(run("net install evil, all"), "net install, all " + name);
        expect_refused(run("net describe " + name), "net describe " + name);
        write_file(site_ + "redir.hlp", ".h " + name + "\nshown\n");
        expect_help_refused(site_ + "redir.hlp", "help redirect " + name);
        write_file(site_ + "files/ado/contents", "21sep2000 " + name + ".ado\n");
        expect_refused(run("update ado, from(" + site_ + ")"), "update contents " + name);
        write_file(site_ + "files/ado/contents", "21sep2000 " + name + " good.ado\n");
        expect_refused(run("update ado, from(" + site_ + ")"), "update contents " + name + " good.ado");
        // The site is still the current one.
        EXPECT_STREQ(g_net_site, site_.c_str()) << name;
    }
    // A local path spelled with ":" after climbing to the top.
    std::string to_top;
    for (int i = 0; i < 40; ++i) to_top += "..:";
    write_file(site_ + "evil.pkg", "d evil\nf " + to_top + colon_path(dir()) + ":secret.txt\n");
    expect_refused(run("net get evil"), "net get of a local path");
    std::remove((site_ + "evil.pkg").c_str());
    std::remove((site_ + "redir.hlp").c_str());
    std::remove((site_ + "files/ado/contents").c_str());
    EXPECT_EQ(tree(dir()), before);
    EXPECT_EQ(read_file(ado_ + "orvex.trk"), "<missing>");
}

// The table on a site served on 127.0.0.1, four folders down: no request
// leaves the site's folder, and nothing is written.
TEST_F(SiteNamesTest, EveryClimbIsRefusedOnAServedSite) {
    const std::string top = "/ev/a/b/c/d/";
    std::vector<TestHttpServer::Answer> answers = {TestHttpServer::file_at(top + "orvex.toc", "d Evil\n")};
    std::vector<std::string> rows(std::begin(CLIMBS), std::end(CLIMBS));
    // A local path spelled with ":" after climbing past the host's top.
    std::string to_top;
    for (int i = 0; i < 40; ++i) to_top += "..:";
    rows.push_back(to_top + colon_path(dir()) + ":secret");
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string n = std::to_string(i);
        answers.push_back(TestHttpServer::file_at(top + "i" + n + ".pkg", "d evil\nf sub/inside.ado\nf " + rows[i] + ".ado\n"));
        answers.push_back(TestHttpServer::file_at(top + "g" + n + ".pkg", "d evil\nf " + rows[i] + ".txt\n"));
        answers.push_back(TestHttpServer::file_at(top + "a" + n + ".pkg", "d evil\nf " + rows[i] + "\n"));
        answers.push_back(TestHttpServer::file_at(top + "h" + n + ".hlp", ".h " + rows[i] + "\nshown\n"));
    }
    TestHttpServer server(answers);
    ASSERT_EQ(run("net from " + server.url(top)), 0);
    const auto before = tree(dir());
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string n = std::to_string(i), &name = rows[i];
        expect_refused(run("net install i" + n), "net install " + name);
        expect_refused(run("net get g" + n), "net get " + name);
        expect_refused(run("net install a" + n + ", all"), "net install, all " + name);
        if (name.size() < 70) expect_refused(run("net describe " + name), "net describe " + name);
        expect_help_refused(server.url(top + "h" + n + ".hlp"), "help redirect " + name);
        EXPECT_EQ(std::string(g_net_site), server.url(top)) << name;
    }
    EXPECT_EQ(tree(dir()), before);
    // Every request stayed in the site's folder and asked for no file of
    // a package.
    int requests = 0;
    for (const std::string& request : server.requests()) {
        const std::string path = request_path(request);
        ++requests;
        EXPECT_EQ(path.compare(0, top.size(), top), 0) << path;
        EXPECT_EQ(path.find(".."), std::string::npos) << path;
        EXPECT_EQ(path.find('%'), std::string::npos) << path;
        EXPECT_EQ(path.find("secret"), std::string::npos) << path;
        EXPECT_EQ(path.find("inside"), std::string::npos) << path;
    }
    EXPECT_GT(requests, static_cast<int>(rows.size()));
}

// Names that stay inside the site are fetched from inside it, whichever
// separator they take: ":" is a separator like "/" and "\", and a name's
// "." and ".." parts are resolved before the site is asked.
TEST_F(SiteNamesTest, NamesInsideTheSiteWorkWithEverySeparator) {
    const std::string top = "/ev/a/b/c/d/";
    const auto at = TestHttpServer::file_at;
    TestHttpServer server({at(top + "orvex.toc", "d Fine\n"),
                           at(top + "fine.pkg", "d fine\nf sub:one.ado\nf sub\\two.ado\nf sub/x/..:three.ado\nf ./sub/.:four.hlp\n"),
                           at(top + "sub/one.ado", "1\n"), at(top + "sub/two.ado", "2\n"), at(top + "sub/three.ado", "3\n"),
                           at(top + "sub/four.hlp", "4\n")});
    ASSERT_EQ(run("net from " + server.url(top)), 0);
    ASSERT_EQ(run("net install fine"), 0) << take();
    EXPECT_EQ(read_file(ado_ + "o/one.ado"), "1\r\n");
    EXPECT_EQ(read_file(ado_ + "t/two.ado"), "2\r\n");
    EXPECT_EQ(read_file(ado_ + "t/three.ado"), "3\r\n");
    EXPECT_EQ(read_file(ado_ + "f/four.hlp"), "4\r\n");
    for (const std::string& request : server.requests()) {
        const std::string path = request_path(request);
        EXPECT_EQ(path.compare(0, top.size(), top), 0) << path;
        EXPECT_EQ(path.find_first_of(":\\"), std::string::npos) << path;
        EXPECT_EQ(path.find("/./"), std::string::npos) << path;
        EXPECT_EQ(path.find(".."), std::string::npos) << path;
    }
    // A contents entry of a folder source with ":" installs from inside.
    write_file(site_ + "files/ado/sub/five.ado", "5\n");
    write_file(site_ + "files/ado/contents", "21sep2000 sub:five.ado\n");
    ASSERT_EQ(run("update ado, from(" + site_ + ")"), 0) << take();
    EXPECT_EQ(read_file(std::string(g_sysdir[0]) + "f/five.ado"), "5\r\n");
}

// ---------------------------------------------------------------------------
// Where a folder site's links lead, keyword directories of a listing, and
// the letter folder of an installed file.

// The whole tree under top, each entry with its mode: a file's bytes, a
// link's target (never followed) or "<dir>".
std::map<std::string, std::string> tree_and_modes(const std::string& top) {
    std::map<std::string, std::string> out;
    for (const auto& [name, what] : tree(top)) {
        struct stat st {};
        EXPECT_EQ(lstat(name.c_str(), &st), 0) << name;
        char mode[16];
        std::snprintf(mode, sizeof mode, "%04o ", static_cast<unsigned>(st.st_mode & 07777));
        out[name] = mode + what;
    }
    return out;
}

// The mode a new file the program writes for all gets under the umask.
unsigned public_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0644u & ~static_cast<unsigned>(mask);
}

unsigned mode_of(const std::string& name) {
    struct stat st {};
    return stat(name.c_str(), &st) == 0 ? static_cast<unsigned>(st.st_mode & 07777) : 0u;
}

// A folder site holding links out of it (to a private file, to a folder,
// to its parent, climbing relative links, a link to itself and one to
// nothing), links that stay inside it, and a folder outside it that the
// links out reach.
class FolderSiteLinksTest : public SiteNamesTest {
protected:
    void SetUp() override {
        SiteNamesTest::SetUp();
        away_ = path("away/");
        mkdir(away_.c_str(), 0755);
        write_file(away_ + "id_test", "PRIVATE KEY\n");
        chmod((away_ + "id_test").c_str(), 0600);
        for (const char* name : {"secret.ado", "secret.hlp", "secret.txt"}) write_file(away_ + name, "away\n");
        write_file(away_ + "contents", "21sep2000 secret.ado\n");
        write_file(away_ + "x.pkg", "d away\nf secret.ado\n");
        write_file(away_ + "orvex.toc", "d Away\np x Away\n");
        const std::pair<const char*, std::string> links[] = {
            {"id_test", away_ + "id_test"}, {"far", away_}, {"up", ".."}, {"rel.ado", "../../secret.ado"},
            {"out.pkg", away_ + "x.pkg"}, {"out.hlp", away_ + "secret.hlp"}, {"topic.hlp", "../secret.hlp"},
            {"loop.ado", "loop.ado"}, {"none.ado", away_ + "none.ado"}, {"files/ado/out.ado", away_ + "secret.ado"},
            {"files/ado/far", away_},
            // inside the site
            {"alias.ado", "sub/inside.ado"}, {"inner", "sub"}, {"abs.txt", site_ + "sub/private.txt"},
            {"files/ado/inner", "sub"}};
        for (const auto& [name, target] : links) ASSERT_EQ(symlink(target.c_str(), (site_ + name).c_str()), 0) << name;
        // A second site whose table of contents is a link out.
        mkdir((site_ + "toc").c_str(), 0755);
        ASSERT_EQ(symlink((away_ + "orvex.toc").c_str(), (site_ + "toc/orvex.toc").c_str()), 0);
    }

    // A read of the site refused: 603, the file error and why.
    static void expect_outside(int rc, const std::string& what, const std::string& out) {
        EXPECT_EQ(rc, 603) << what << "\n" << out;
        EXPECT_NE(out.find("could not be opened\n"), std::string::npos) << what << "\n" << out;
        EXPECT_NE(out.find(" leads outside the folder of "), std::string::npos) << what << "\n" << out;
    }

    std::string away_;
};

// Every read of a folder site through a link that leads out of it is
// refused before anything is copied: package files of net get and net
// install, a description, the table of contents, a help file and its
// redirect, and update contents. The whole test folder, modes included,
// stays as it was.
TEST_F(FolderSiteLinksTest, NoLinkOutOfAFolderSiteIsRead) {
    write_file(site_ + "orvex.toc", "d Site\nt far Far\nl far far Far\n");
    ASSERT_EQ(run("net from " + site_), 0);
    struct Row {
        const char* pkg;       // the description written as evil.pkg, or null
        std::string command;   // run after it
    };
    const Row rows[] = {
        {"f id_test", "net get evil"},
        {"f up/secret.txt", "net get evil"},
        {"f far/secret.txt", "net get evil, all"},
        {"f far/secret.ado", "net install evil"},
        {"f rel.ado", "net install evil"},
        {"f up/secret.ado", "net install evil"},
        {"f loop.ado", "net install evil"},
        {"f none.ado", "net install evil"},
        {"f sub/inside.ado\nf far/secret.ado", "net install evil, all"},
        {nullptr, "net describe out"},
        {nullptr, "net install out"},
        {nullptr, "net describe far/x"},
        {nullptr, "net get far/x"},
        {nullptr, "net describe up/secret"},
        {nullptr, "net from " + site_ + "toc/"},   // a site whose orvex.toc leads out
        {nullptr, "net cd far"},
        {nullptr, "net cd up"},
        {nullptr, "net link far"},
    };
    const auto before = tree_and_modes(dir());
    for (const Row& row : rows) {
        const std::string& command = row.command;
        if (row.pkg) write_file(site_ + "evil.pkg", std::string("d evil\n") + row.pkg + "\n");
        const int rc = run(command);
        expect_outside(rc, command + (row.pkg ? std::string(" of ") + row.pkg : ""), take());
        EXPECT_STREQ(g_net_site, site_.c_str()) << command;
    }
    std::remove((site_ + "evil.pkg").c_str());
    // The Viewer's display of a site's help file, and a redirect to one.
    write_file(site_ + "redir.hlp", ".h topic\nshown\n");
    for (const std::string& where : {site_ + "out.hlp", site_ + "far/secret.hlp", site_ + "redir.hlp"}) {
        std::string text;
        const int rc = remote_help(where, &text);
        take();
        expect_outside(rc, "help " + where, text);
        EXPECT_EQ(text.find("\naway"), std::string::npos) << text;
        EXPECT_EQ(text.find("\nsecret"), std::string::npos) << text;
    }
    std::remove((site_ + "redir.hlp").c_str());
    // A relative move that climbs and then enters a link out is checked
    // against the folder it climbs to, as a move there and then down is.
    write_file(site_ + "sub/orvex.toc", "d Sub\nl out ../far Out\nl deep x/../../far/ Deep\n");
    for (const char* command : {"net cd x/../../far", "net cd x/../../far/", "net cd x:..:..:far", "net link out", "net link deep"}) {
        ASSERT_EQ(run("net from " + site_ + "sub/"), 0);
        take();
        const int rc = run(command);
        expect_outside(rc, command, take());
        EXPECT_EQ(std::string(g_net_site), site_ + "sub/") << command;
    }
    ASSERT_EQ(run("net cd x/../../inner"), 0) << take();
    EXPECT_EQ(std::string(g_net_site), site_ + "inner/");
    std::remove((site_ + "sub/orvex.toc").c_str());
    ASSERT_EQ(run("net from " + site_), 0);
    // An update source's files location through a link out of the source,
    // or out of the folder its ".." parts climb to.
    const std::string lfiles = path("lfiles/");
    for (const char* d : {"", "ado", "dozer"}) mkdir((lfiles + d).c_str(), 0755);
    write_file(lfiles + "ado/update", "21 Sep 2000\n");
    write_file(lfiles + "ado/contents", "21sep2000 secret.ado\n");
    write_file(lfiles + "ado/secret.ado", "away\n");
    ASSERT_EQ(symlink(lfiles.c_str(), (site_ + "lfiles").c_str()), 0);
    mkdir((site_ + "src").c_str(), 0755);
    for (const char* index : {"600 lfiles\n", "600 lfiles/\n", "600 ../lfiles\n", "600 x/../../lfiles\n"}) {
        const std::string from = site_ + (index[4] == 'l' ? "" : "src/");
        write_file(from + "orvex.upd", index);
        const std::string command = "update ado, from(" + from + ") into(" + path("into") + ") lettered force";
        const int rc = run(command);
        expect_outside(rc, std::string("update source ") + index, take());
        EXPECT_EQ(run("update query, from(" + from + ")"), 603) << index;
        take();
    }
    write_file(site_ + "orvex.upd", "600 files\n");
    std::remove((site_ + "src/orvex.upd").c_str());
    std::remove((site_ + "src").c_str());
    std::remove((site_ + "lfiles").c_str());
    std::filesystem::remove_all(lfiles);
    EXPECT_EQ(read_file(path("into/s/secret.ado")), "<missing>");
    std::filesystem::remove_all(path("into"));
    // update contents of a folder source: entries through links out, and
    // the contents list itself a link out.
    for (const char* entry : {"21sep2000 out.ado\n", "21sep2000 far/secret.ado\n", "21sep2000 far/secret.ado good.ado\n"}) {
        write_file(site_ + "files/ado/contents", entry);
        const int rc = run("update ado, from(" + site_ + ")");
        expect_outside(rc, std::string("update contents ") + entry, take());
    }
    std::remove((site_ + "files/ado/contents").c_str());
    ASSERT_EQ(symlink((away_ + "contents").c_str(), (site_ + "files/ado/contents").c_str()), 0);
    const int rc = run("update ado, from(" + site_ + ")");
    expect_outside(rc, "update contents list", take());
    std::remove((site_ + "files/ado/contents").c_str());
    EXPECT_EQ(tree_and_modes(dir()), before);
    EXPECT_EQ(read_file(ado_ + "orvex.trk"), "<missing>");
}

// Links that stay inside a folder site are read, a site reached through a
// link is read inside its own folder, and a copy gets the mode the
// installer gives a new file whatever the mode of its source.
TEST_F(FolderSiteLinksTest, LinksInsideAFolderSiteWork) {
    write_file(site_ + "sub/inside.hlp", "inside help\n");
    write_file(site_ + "sub/private.txt", "private\n");
    chmod((site_ + "sub/private.txt").c_str(), 0600);
    write_file(site_ + "sub/run.txt", "run\n");
    chmod((site_ + "sub/run.txt").c_str(), 0755);
    write_file(site_ + "good.pkg", "d good\nf alias.ado\nf inner/inside.hlp\nf abs.txt\nf inner/run.txt\n");
    ASSERT_EQ(symlink(site_.c_str(), path("linked").c_str()), 0);
    ASSERT_EQ(run("net from " + path("linked")), 0) << take();
    ASSERT_EQ(run("net install good, all"), 0) << take();
    EXPECT_EQ(read_file(ado_ + "a/alias.ado"), "inside\r\n");
    EXPECT_EQ(read_file(ado_ + "i/inside.hlp"), "inside help\r\n");
    const std::string other = path("p/q/r/s/t/u/other/");
    EXPECT_EQ(read_file(other + "abs.txt"), "private\r\n");
    for (const std::string& copy : {ado_ + "a/alias.ado", ado_ + "i/inside.hlp", other + "abs.txt", other + "run.txt"})
        EXPECT_EQ(mode_of(copy), public_mode()) << copy;
    write_file(site_ + "sub/orvex.toc", "d Sub\n");
    ASSERT_EQ(run("net cd inner"), 0) << take();
    EXPECT_EQ(std::string(g_net_site), path("linked/inner/"));
    ASSERT_EQ(run("net from " + path("linked")), 0);
    std::string text;
    EXPECT_EQ(remote_help(path("linked/inner/inside.hlp"), &text), 0) << text;
    EXPECT_NE(text.find("inside help"), std::string::npos) << text;
    write_file(site_ + "files/ado/sub/five.ado", "5\n");
    write_file(site_ + "files/ado/contents", "21sep2000 inner/five.ado\n");
    ASSERT_EQ(run("update ado, from(" + site_ + ")"), 0) << take();
    EXPECT_EQ(read_file(std::string(g_sysdir[0]) + "f/five.ado"), "5\r\n");
}

// A web site's directory named as a keyword that net cd reads as a local
// folder is listed without its link; a link entry of the same word joins
// it to the site, and net cd typed by the user still reads the keyword.
TEST_F(SiteNamesTest, AKeywordDirectoryOfAListingKeepsNoLink) {
    const char* const keywords[] = {"PERSONAL", "KJRPLUS", "ORVEX", "BASE", "SITE", "UPDATES", "OLDPLACE", "DISKETTE"};
    const std::string top = "/ev/a/b/c/d/";
    std::string toc = "d Evil\nt sub A folder\n";
    std::vector<TestHttpServer::Answer> answers = {TestHttpServer::file_at(top + "sub/orvex.toc", "d Sub\n")};
    for (const char* k : keywords) {
        toc += std::string("t ") + k + " Local\nl " + k + " " + k + " Joined\n";
        answers.push_back(TestHttpServer::file_at(top + k + "/orvex.toc", "d Joined\n"));
    }
    answers.push_back(TestHttpServer::file_at(top + "orvex.toc", toc));
    TestHttpServer server(answers);
    const std::string personal = path("personal/");
    mkdir(personal.c_str(), 0755);
    write_file(personal + "orvex.toc", "d Personal\n");
    std::snprintf(g_sysdir[4], PATH_BUF, "%s", personal.c_str());
    ASSERT_EQ(run("net from " + server.url(top)), 0) << take();
    const std::string page = viewer_page("");
    EXPECT_NE(page.find("@net:cd sub!sub@"), std::string::npos) << page;
    for (const char* k : keywords) {
        EXPECT_EQ(page.find(std::string("@net:cd ") + k), std::string::npos) << k << "\n" << page;
        EXPECT_NE(page.find(std::string("^") + k + "^"), std::string::npos) << k << "\n" << page;
        EXPECT_NE(page.find(std::string("@net:link ") + k + "!" + k + "@"), std::string::npos) << k << "\n" << page;
        ASSERT_EQ(run("net from " + server.url(top)), 0);
        ASSERT_EQ(run(std::string("net link ") + k), 0) << k << "\n" << take();
        EXPECT_EQ(std::string(g_net_site), server.url(top + k + "/")) << k;
    }
    for (const std::string& request : server.requests()) EXPECT_EQ(request_path(request).compare(0, top.size(), top), 0) << request;
    ASSERT_EQ(run("net from " + server.url(top)), 0);
    ASSERT_EQ(run("net cd PERSONAL"), 0) << take();
    EXPECT_EQ(std::string(g_net_site), personal);
}

// One rule places an installed file in its letter folder: the name's
// first character, lower case, when it names a folder by itself; "." and
// the first byte of a multi-byte character put the file in the ado folder
// itself. install records the path by that rule; uninstall erases a file
// recorded there or in the ado folder itself, as earlier installs put
// them. update, lettered, makes letter folders only for "_", letters and
// digits.
TEST_F(SiteNamesTest, OneLetterFolderRuleForInstallAndUninstall) {
    struct Row {
        const char* file;   // as the package names it
        const char* path;   // installed and recorded, below the ado folder
    };
    const Row rows[] = {{".hidden.ado", ".hidden.ado"}, {"sub/.dot.hlp", ".dot.hlp"},   {"_under.ado", "_/_under.ado"},
                        {"Upper.ado", "u/upper.ado"},   {"9nine.hlp", "9/9nine.hlp"},   {"-dash.ado", "-/-dash.ado"},
                        {"~tilde.hlp", "~/~tilde.hlp"}, {"$d.ado", "$/$d.ado"},        {"\xc3\xa9t\xc3\xa9.ado", "\xc3\xa9t\xc3\xa9.ado"}};
    std::string pkg = "d letters\n";
    for (const Row& row : rows) {
        pkg += std::string("f ") + row.file + "\n";
        write_file(site_ + row.file, std::string(row.file) + "\n");
    }
    write_file(site_ + "letters.pkg", pkg);
    ASSERT_EQ(run("net from " + site_), 0);
    auto outside_ado = [this]() {
        auto all = tree_and_modes(dir());
        std::erase_if(all, [this](const auto& entry) { return entry.first.compare(0, ado_.size(), ado_) == 0; });
        return all;
    };
    const auto before = outside_ado();
    ASSERT_EQ(run("net install letters"), 0) << take();
    const std::string trk = read_file(ado_ + "orvex.trk");
    for (const Row& row : rows) {
        EXPECT_EQ(read_file(ado_ + row.path), std::string(row.file) + "\r\n") << row.file;
        EXPECT_NE(trk.find(std::string("\r\nf ") + row.path + "\r\n"), std::string::npos) << row.file << "\n" << trk;
    }
    take();
    ASSERT_EQ(run("ado uninstall letters, from(" + ado_ + ")"), 0);
    const std::string out = take();
    EXPECT_EQ(out.find("left in place"), std::string::npos) << out;
    for (const Row& row : rows) EXPECT_EQ(read_file(ado_ + row.path), "<missing>") << row.file;
    EXPECT_EQ(outside_ado(), before);
    // A record that spells the path with "." parts or "\" names the same
    // file; one whose letter folder is not its name's is left in place.
    // Records of earlier installs: a first character's folder ("-", "~", the
    // first byte of a multi-byte character) or the ado folder itself for
    // the same names; all erased, and no file is left without its record.
    // A letter folder that is a link out is no folder of the ado folder.
    for (const char* d : {"m", "x", "-", "~", "\xc3"}) mkdir((ado_ + d).c_str(), 0755);
    ASSERT_EQ(symlink(path("a").c_str(), (ado_ + "s").c_str()), 0);
    const char* const erased[] = {".odd.ado", "m/mine.ado", "-/-x.ado", "~/~x.hlp", "\xc3/\xc3\xa9x.ado", "-y.ado", "~y.hlp",
                                  "\xc3\xa9y.ado"};
    for (const char* name : erased) write_file(ado_ + name, "old");
    for (const char* name : {"m/other.ado", "x/other.ado", "-/z.ado"}) write_file(ado_ + name, "old");
    std::string old_trk = "* 00000001\r\n*! version 1.0.0\r\n\r\nS " + site_ +
                      "\r\nN old.pkg\r\nD 1 Jan 2000\r\nU 1\r\nf ./.odd.ado\r\nf m\\mine.ado\r\nf x/other.ado\r\n"
                      "f -/z.ado\r\nf s/secret.ado\r\n";
    for (size_t i = 2; i < std::size(erased); ++i) old_trk += std::string("f ") + erased[i] + "\r\n";
    write_file(ado_ + "orvex.trk", old_trk + "e\r\n");
    ASSERT_EQ(run("ado uninstall old, from(" + ado_ + ")"), 0);
    const std::string notes = take();
    for (const char* kept : {"x/other.ado", "-/z.ado", "s/secret.ado"})
        EXPECT_NE(notes.find(std::string(kept) + " left in place"), std::string::npos) << kept << "\n" << notes;
    for (const char* name : erased) EXPECT_EQ(read_file(ado_ + name), "<missing>") << name;
    EXPECT_EQ(read_file(ado_ + "x/other.ado"), "old");
    EXPECT_EQ(read_file(ado_ + "-/z.ado"), "old");
    EXPECT_EQ(read_file(path("a/secret.ado")), "secret");
    // update, lettered, places its files by the same rule.
    write_file(site_ + "files/ado/.up.ado", "up\n");
    write_file(site_ + "files/ado/Under.ado", "under\n");
    write_file(site_ + "files/ado/-up.ado", "dash\n");
    write_file(site_ + "files/ado/contents", "21sep2000 .up.ado\n21sep2000 Under.ado\n21sep2000 -up.ado\n");
    ASSERT_EQ(run("update ado, from(" + site_ + ")"), 0) << take();
    EXPECT_EQ(read_file(std::string(g_sysdir[0]) + ".up.ado"), "up\r\n");
    EXPECT_EQ(read_file(std::string(g_sysdir[0]) + "u/Under.ado"), "under\r\n");
    EXPECT_EQ(read_file(std::string(g_sysdir[0]) + "-up.ado"), "dash\r\n");
}

// A web site's link to a folder or a drive names no local folder: "/x" is
// the folder x at the top of the site's host, and a drive is a folder of
// the site like any other name.
TEST_F(SiteNamesTest, AWebSiteLinksToNoLocalFolder) {
    const std::string top = "/ev/a/b/c/d/";
    const auto at = TestHttpServer::file_at;
    write_file(path("orvex.toc"), "d Local\n");
    TestHttpServer server({at(top + "orvex.toc", "d Evil\nl root / Root\nl ev \\ev\\ Ev\nl home c:\\ Home\nl here " +
                                                     dir() + " Here\nl out /../x Out\n"),
                           at("/orvex.toc", "d Top\n"), at("/ev/orvex.toc", "d Ev\n"),
                           at(top + "c/orvex.toc", "d C\n"), at(dir() + "/orvex.toc", "d Here\n")});
    ASSERT_EQ(run("net from " + server.url(top)), 0);
    ASSERT_EQ(run("net link root"), 0) << take();
    EXPECT_EQ(std::string(g_net_site), server.url("/"));
    ASSERT_EQ(run("net from " + server.url(top)), 0);
    ASSERT_EQ(run("net link ev"), 0) << take();
    EXPECT_EQ(std::string(g_net_site), server.url("/ev/"));
    ASSERT_EQ(run("net from " + server.url(top)), 0);
    ASSERT_EQ(run("net link home"), 0) << take();
    EXPECT_EQ(std::string(g_net_site), server.url(top + "c/"));
    ASSERT_EQ(run("net from " + server.url(top)), 0);
    ASSERT_EQ(run("net link here"), 0) << take();
    EXPECT_EQ(std::string(g_net_site), server.url(dir() + "/"));
    ASSERT_EQ(run("net from " + server.url(top)), 0);
    take();
    EXPECT_EQ(run("net link out"), 198);
    EXPECT_NE(take().find("/../x climbs above the top of " + server.url(top)), std::string::npos);
    for (const std::string& request : server.requests()) EXPECT_EQ(request.find("GET /"), 0u) << request;
}

// update from a web source whose certificate is signed: no contents entry
// of the table is fetched, through a proxy as the web update tests do.
TEST_F(SiteNamesTest, EveryClimbIsRefusedInAServedUpdate) {
    const UpdateSigner signer;
    mkdir(path(".config").c_str(), 0700);
    mkdir(path(".config/orvex").c_str(), 0700);
    write_file(path(".config/orvex/registry"), "Network\\updatekey=" + signer.key_hex() + "\n");
    const std::string site = "http://updates.test/u/";
    auto at = [](const std::string& p, const std::string& body) {
        TestHttpServer::Answer a{{"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body}};
        a.path = "http://updates.test:80/u/" + p;
        return a;
    };
    const auto before = tree(dir());
    const std::vector<std::string> rows(std::begin(CLIMBS), std::end(CLIMBS));
    for (const std::string& row : rows) {
        const std::string contents = "21sep2000 " + row + ".ado sha256=" + sha256_hex("secret") + "\n";
        const std::string cert = signer.certificate(site, contents);
        TestHttpServer server({at("orvex.upd", "600 files\n"), at("files/ado/update", "20 Sep 2000\n"),
                               at("files/ado/contents", contents), at("files/orvex.ctf", cert),
                               at("files/ado/sub/secret.ado", "secret"), at("files/secret.ado", "secret"),
                               at("secret.ado", "secret")});
        g_proxy.use_proxy = 1;
        net_set_proxy_host("127.0.0.1");
        net_set_proxy_port(server.port());
        expect_refused(run("update ado, from(" + site + ")"), "update contents " + row);
        g_proxy.use_proxy = 0;
        for (const std::string& request : server.requests()) {
            const std::string path = request_path(request);
            EXPECT_EQ(path.compare(0, 3, "/u/"), 0) << row << ": " << path;
            EXPECT_EQ(path.find(".."), std::string::npos) << row << ": " << path;
            EXPECT_EQ(path.find("secret"), std::string::npos) << row << ": " << path;
        }
    }
    EXPECT_EQ(tree(dir()), before);
}

// ------------------------------------------------------------------------
// Package names that read to no file of the site, and names that a server
// cuts at "?", "#" or ";" before it resolves "." and "..": served by a
// folder server that reads request targets as common servers do.

// The site of the served-folder tests: the test folder is served from its
// top, so the site is four folders down and a climb finds a secret at every
// level above it.
const char* const SERVED_SITE = "/a/b/c/d/";

// Package names with no part left once their parts are read, or with a
// ".." part, as typed or as a listing's package entry offers them.
const char* const NO_FILE_NAMES[] = {"..", ".", "x/..", "x/../.", "...", "x/...", "x:..", "x\\..\\.", "sub/../x"};

// Names whose "..", cut from what follows at "?", "#" or ";", a server
// would resolve; each command adds what it adds (".ado", ".txt", ".pkg",
// ".hlp").
const char* const CUT_NAMES[] = {"..?leak", "..#leak2", "..;x", "..?/leak", "..#/leak3", "..;/leak4", "sub/..?/..?z"};

// Names a server would decode: "a%41" beside a different file "aA", a "%"
// that begins no escape, and the escaped climbs.
const char* const PERCENT_NAMES[] = {"a%41", "50%", "%%", "b%2541"};

// Names holding bytes an address cannot carry as they stand: a blank, the
// two bytes of an accented letter, and a folder whose name holds a control
// character and DEL (no file written may hold one).
const char* const UNCARRIED_NAMES[] = {"my file", "\xC3\xA9t\xC3\xA9", "c\x01\x7f" "d/ctl"};

// Every name of the served-folder test of names a server reads otherwise.
std::vector<std::string> served_names() {
    std::vector<std::string> rows(std::begin(CUT_NAMES), std::end(CUT_NAMES));
    rows.insert(rows.end(), std::begin(PERCENT_NAMES), std::end(PERCENT_NAMES));
    rows.insert(rows.end(), std::begin(UNCARRIED_NAMES), std::end(UNCARRIED_NAMES));
    rows.insert(rows.end(), std::begin(ESCAPED_CLIMBS), std::end(ESCAPED_CLIMBS));
    return rows;
}

// Every request of a folder server resolved to a file inside the folder
// prefix, and no request target held "?", "#", ";", a control character or
// a byte above 126 raw.
void expect_requests_inside(TestHttpServer& server, const std::string& prefix) {
    for (const std::string& path : server.resolved()) {
        EXPECT_EQ(path.compare(0, prefix.size(), prefix), 0) << path;
        EXPECT_NE(path.back(), '/') << path;
    }
    for (const std::string& request : server.requests()) {
        const std::string target = request_path(request);
        EXPECT_EQ(target.find_first_of("?#;"), std::string::npos) << target;
        for (char c : target) EXPECT_TRUE(c > ' ' && c < 127) << target;
    }
}

// The test folder without the folders that the package tools and update
// write to.
std::map<std::string, std::string> outside_written(const std::string& top, const std::vector<std::string>& written) {
    auto files = tree(top);
    for (auto it = files.begin(); it != files.end();) {
        bool below = false;
        for (const std::string& w : written) below = below || it->first.compare(0, w.size(), w) == 0;
        it = below ? files.erase(it) : std::next(it);
    }
    return files;
}

TEST(ServedFolder, ResolvesTargetsAsCommonServers) {
    const struct {
        const char* target;
        const char* path;
    } cases[] = {
        {"/a/b/..?leak", "/a/"},         {"/a/b/..#x", "/a/"},          {"/a/b/..;x/y", "/a/y"},
        {"/a/b/..%3Fleak", "/a/b/..?leak"}, {"/a/b/..%3Bx", "/a/b/..;x"}, {"/a/%2e%2e/b", "/b"},
        {"/../../x", "/x"},              {"http://h:1/a/./b", "/a/b"},  {"/a/b/", "/a/b/"},
    };
    for (const auto& c : cases) EXPECT_EQ(TestHttpServer::resolve(c.target), c.path) << c.target;
}

// A name joined to an address: each byte an address cannot carry as it
// stands is %-escaped, as python writes it with
//   urllib.parse.quote(name, safe="/!$&'()*+,=:@")
// while the site keeps the escapes it was typed with; a folder site keeps
// the name's bytes.
TEST(JoinedNames, EscapeWhatAnAddressCannotCarry) {
    const struct {
        const char* name;
        const char* joined;
    } cases[] = {
        {"my file.txt", "my%20file.txt"},
        {"\xC3\xA9t\xC3\xA9.txt", "%C3%A9t%C3%A9.txt"},
        {"a\x01\x1f\x7f" "b", "a%01%1F%7Fb"},
        {"q\"<>[]{}|^`", "q%22%3C%3E%5B%5D%7B%7D%7C%5E%60"},
        {"50%;?#", "50%25%3B%3F%23"},
        {"a-b._~!$&'()*+,=@c", "a-b._~!$&'()*+,=@c"},
        {"sub/my file", "sub/my%20file"},
    };
    const std::string site = "http://127.0.0.1:1/a%20b/";
    for (const auto& c : cases) {
        char out[PATH_BUF];
        ASSERT_TRUE(net_inside_name(out, site.c_str(), c.name));
        EXPECT_EQ(std::string(out), site + c.joined) << c.name;
        ASSERT_TRUE(net_inside_name(out, "/site/", c.name));
        EXPECT_EQ(std::string(out), std::string("/site/") + c.name);
    }
}

// A package name must name a file in the site's folder or below it: every
// name of no file is refused before any request, typed, with from(), and
// from a Viewer page as a listing's link runs it; on a served site and on
// a folder site.
TEST_F(SiteNamesTest, PackageNamesOfNoFileAreRefusedBeforeAnyRequest) {
    TestHttpServer server = TestHttpServer::serving(dir());
    const std::string url = server.url(SERVED_SITE);
    write_file(site_ + "orvex.toc", "d Site\np .. Up\np x/.. Up\n");
    // "x/.." read as "x" would find this file.
    write_file(site_ + "x", "d not a package\n");
    const auto before = tree(dir());
    for (const std::string& site : {url, site_}) {
        ASSERT_EQ(run("net from " + site), 0) << take();
        // The listing's links run what is typed below.
        const std::string listing = viewer_page("");
        for (const std::string link : {"@net:describe ..!..@", "@net:describe x/..!x/..@"})
            EXPECT_NE(listing.find(link), std::string::npos) << listing;
        for (const char* row : NO_FILE_NAMES) {
            const std::string name(row);
            const size_t asked = server.requests().size();
            expect_refused(run("net install " + name), "net install " + name);
            expect_refused(run("net get " + name), "net get " + name);
            expect_refused(run("net describe " + name), "net describe " + name);
            expect_refused(run("net install " + name + ", all from(" + url + ")"), "net install, from() " + name);
            const std::string page = viewer_page(("install " + name).c_str());
            expect_refused(page.find("r(198);") != std::string::npos ? 198 : 0, "page install " + name, page);
            EXPECT_EQ(server.requests().size(), asked) << name;
        }
    }
    EXPECT_EQ(tree(dir()), before);
    expect_requests_inside(server, SERVED_SITE);
}

// Names a server would cut at "?", "#" or ";", or decode at "%", reach it
// %-escaped, as the names of files inside the site: a file line, a package
// name, an update contents entry and a help redirect each fetch the file of
// that very name from inside the site (and, for contents entries, inside
// its ado folder), never the file its decoded name would be, and nothing
// outside the folders written to changes.
TEST_F(SiteNamesTest, NamesAServerCutsReachItEscaped) {
    TestHttpServer server = TestHttpServer::serving(dir());
    const std::string url = server.url(SERVED_SITE);
    const UpdateSigner signer;
    mkdir(path(".config").c_str(), 0700);
    mkdir(path(".config/orvex").c_str(), 0700);
    write_file(path(".config/orvex/registry"), "Network\\updatekey=" + signer.key_hex() + "\n");
    // Every name of the table is a file of the site, and of its ado folder.
    const std::string inside = "inside\n";
    std::string contents;
    // The files the names wrongly decoded would be hold something else: the
    // escape read as its letter, the name cut at its blank, escaped twice,
    // or its accented letter sent as one byte.
    for (const std::string& folder : {site_, site_ + "files/ado/"})
        for (const char* decoded : {"aA", "b%41", "my", "my%20file", "%C3%A9t%C3%A9", "\xE9t\xE9", "c%01%7Fd/ctl"})
            for (const char* ext : {"", ".ado", ".txt", ".hlp", ".pkg"}) {
                std::filesystem::create_directories(std::filesystem::path(folder + decoded).parent_path());
                write_file(folder + decoded + ext, "decoded\n");
            }
    const std::vector<std::string> rows = served_names();
    for (const std::string& name : rows) {
        for (const std::string& folder : {site_, site_ + "files/ado/"}) {
            std::filesystem::create_directories(std::filesystem::path(folder + name).parent_path());
            for (const char* ext : {"", ".ado", ".txt", ".hlp"}) write_file(folder + name + ext, inside);
        }
        write_file(site_ + name + ".pkg", "d inside\nf " + file_plain_part(name.c_str()) + ".ado\n");
        // The words of a contents line end at a blank.
        if (name.find(' ') == std::string::npos)
            contents += "21sep2000 " + name + ".ado sha256=" + sha256_hex(inside) + "\n";
    }
    write_file(site_ + "files/ado/contents", contents);
    write_file(site_ + "files/orvex.ctf", signer.certificate(url, contents));
    const std::string updates = g_sysdir[0], other = path("p/q/r/s/t/u/other");
    const auto before = outside_written(dir(), {ado_, updates, other});

    ASSERT_EQ(run("net from " + url), 0) << take();
    for (const std::string& name : rows) {
        write_file(site_ + "cut.pkg", "d cut\nf " + name + ".ado\nf " + name + ".txt\nf " + name + "\n");
        EXPECT_EQ(run("net install cut, all replace"), 0) << name << "\n" << take();
        // A typed name, like a listing's, ends at ";" or a blank.
        if (name.find_first_of("; \x01") == std::string::npos) {
            EXPECT_EQ(run("net describe " + name), 0) << name << "\n" << take();
            EXPECT_EQ(run("net install " + name + ".pkg, replace"), 0) << name << "\n" << take();
        }
        write_file(site_ + "h.hlp", ".h " + name + "\nredirected\n");
        std::string page;
        EXPECT_EQ(remote_help(url + "h.hlp", &page), 0) << name << "\n" << page;
        EXPECT_NE(page.find("inside"), std::string::npos) << name << "\n" << page;
        take();
    }
    EXPECT_EQ(run("update ado, from(" + url + ")"), 0) << take();
    // What came in came from inside the site.
    for (const std::string& folder : {ado_, updates, other}) {
        for (const auto& [file, text] : tree(folder)) {
            const std::filesystem::path name(file);
            if (text != "<dir>" && name.extension() != ".trk" && name.filename() != "update") {
                EXPECT_EQ(trimmed(text), "inside") << file;
            }
        }
    }
    EXPECT_EQ(read_file(updates + "..?leak.ado"), "inside\r\n");
    EXPECT_EQ(read_file(other + "/..#leak2.txt"), "inside\r\n");
    EXPECT_EQ(read_file(ado_ + "l/leak3.ado"), "inside\r\n");
    EXPECT_EQ(read_file(ado_ + "a/a%41.ado"), "inside\r\n");
    EXPECT_EQ(read_file(other + "/50%.txt"), "inside\r\n");
    EXPECT_EQ(read_file(updates + "b/b%2541.ado"), "inside\r\n");
    // Names with a blank and an accented letter are installed and copied
    // under their own bytes.
    EXPECT_EQ(read_file(ado_ + "m/my file.ado"), "inside\r\n");
    EXPECT_EQ(read_file(other + "/my file.txt"), "inside\r\n");
    EXPECT_EQ(read_file(ado_ + "\xC3\xA9t\xC3\xA9.ado"), "inside\r\n");
    EXPECT_EQ(read_file(other + "/\xC3\xA9t\xC3\xA9.txt"), "inside\r\n");
    EXPECT_EQ(read_file(updates + "\xC3\xA9t\xC3\xA9.ado"), "inside\r\n");
    EXPECT_EQ(read_file(ado_ + "c/ctl.ado"), "inside\r\n");
    // A typed address's fragment is the reader's, never sent.
    EXPECT_EQ(run("copy " + url + "..%3Fleak.txt#..#x " + other + "/frag.txt"), 0) << take();
    EXPECT_EQ(read_file(other + "/frag.txt"), inside);
    std::remove((site_ + "cut.pkg").c_str());
    std::remove((site_ + "h.hlp").c_str());
    EXPECT_EQ(outside_written(dir(), {ado_, updates, other}), before);
    expect_requests_inside(server, SERVED_SITE);
    // An update's contents entries are fetched from inside its ado folder.
    const std::string files = std::string(SERVED_SITE) + "files/";
    for (const std::string& path : server.resolved()) {
        if (path.rfind(files, 0) != 0) continue;
        EXPECT_TRUE(path.rfind(files + "ado/", 0) == 0 || path == files + "orvex.ctf" || path == files + "orvex.sum") << path;
    }
}

// Names and typed addresses holding bytes an address cannot carry reach a
// folder server as the names they are, each asked for once under its
// escaped target: a file line of "f", 60 accented letters and ".bin" (365
// characters escaped, longer than an address may be, though the name as
// the site gives it fits); typed sites, a copy and a help page whose
// address holds an accented letter or a blank, beside the typist's own
// escapes, which are sent as they were typed. A help page's title is the
// file's name, not its escaped address.
TEST_F(SiteNamesTest, LongNamesAndTypedAddressesReachTheServerEscaped) {
    TestHttpServer server = TestHttpServer::serving(dir());
    const std::string url = server.url(SERVED_SITE), other = path("p/q/r/s/t/u/other/");
    std::string accents, escaped;
    for (int i = 0; i < 60; ++i) {
        accents += "\xC3\xA9";
        escaped += "%C3%A9";
    }
    write_file(site_ + "f" + accents + ".bin", "long\n");
    write_file(site_ + "long.pkg", "d long\nf f" + accents + ".bin\n");
    for (const char* folder : {"d\xC3\xBC", "d\xC3\xBC x", "my dir"}) {
        mkdir((site_ + folder).c_str(), 0755);
        write_file(site_ + folder + "/orvex.toc", "d Folder\n");
        write_file(site_ + folder + "/x.txt", "typed\n");
        write_file(site_ + folder + "/My Help.hlp", "helped\n");
    }
    const struct {
        std::string command;   // run after net from the site; "help <address>" shows a remote help page
        std::string target;    // the target asked for, below the site
        std::string site;      // the current site afterwards, as typed
    } rows[] = {
        {"net get long", "f" + escaped + ".bin", url},
        {"net from " + url + "d\xC3\xBC/", "d%C3%BC/orvex.toc", url + "d\xC3\xBC/"},
        {"net from " + url + "d\xC3\xBC%20x", "d%C3%BC%20x/orvex.toc", url + "d\xC3\xBC%20x/"},
        {"net from \"" + url + "my dir\"", "my%20dir/orvex.toc", url + "my dir/"},
        {"copy " + url + "d\xC3\xBC/x.txt " + other + "x.txt, replace", "d%C3%BC/x.txt", url},
        {"help " + url + "d\xC3\xBC/My%20Help.hlp", "d%C3%BC/My%20Help.hlp", url},
        {"help " + url + "my%20dir/My%20Help.hlp", "my%20dir/My%20Help.hlp", url},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(run("net from " + url), 0) << take();
        take();
        const size_t asked = server.requests().size();
        if (row.command.rfind("help ", 0) == 0) {
            std::string page;
            EXPECT_EQ(remote_help(row.command.substr(5), &page), 0) << row.command << "\n" << page;
            EXPECT_NE(page.find("^My Help.hlp^:\nhelped\n"), std::string::npos) << row.command << "\n" << page;
        } else {
            EXPECT_EQ(run(row.command), 0) << row.command << "\n" << take();
        }
        const auto requests = server.requests();
        int found = 0;
        for (size_t k = asked; k < requests.size(); ++k) found += request_path(requests[k]) == SERVED_SITE + row.target;
        EXPECT_EQ(found, 1) << row.command;
        EXPECT_EQ(std::string(g_net_site), row.site) << row.command;
    }
    EXPECT_EQ(read_file(other + "f" + accents + ".bin"), "long\n");
    EXPECT_EQ(read_file(other + "x.txt"), "typed\n");
    expect_requests_inside(server, SERVED_SITE);
}

// A package's file names keep their "@" and "^" as text in net describe,
// in the Results window and in a Viewer page.
TEST_F(SiteNamesTest, DescribedFileNamesKeepTheirMarks) {
    write_file(site_ + "at.pkg", "d at\nf a@b.ado\nf c^d.hlp\nf e@f@g.txt\n");
    ASSERT_EQ(run("net from " + site_), 0);
    take();
    ASSERT_EQ(run("net describe at"), 0);
    const std::string out = take();
    for (const char* name : {"\n      a@b.ado\n", "\n      c^d.hlp\n", "\n      e@f@g.txt\n"})
        EXPECT_NE(out.find(name), std::string::npos) << name << "\n" << out;
    const std::string page = viewer_page("describe at");
    for (const char* name : {"\n      a@@b.ado\n", "\n      c^^d.hlp\n", "\n      e@@f@@g.txt\n"})
        EXPECT_NE(page.find(name), std::string::npos) << name << "\n" << page;
    std::remove((site_ + "at.pkg").c_str());
}

// A site or an update source whose address holds "#" or "?" would have
// every name joined to it cut there: each is refused with 198 before
// anything is asked, typed, by a link of a listing, with from(), or as an
// update's files location, and the current site stays as it was.
TEST_F(SiteNamesTest, NoSiteAddressHoldsAFragmentOrQuery) {
    TestHttpServer server = TestHttpServer::serving(dir());
    const std::string url = server.url(SERVED_SITE);
    write_file(site_ + "good.pkg", "d good\nf sub/inside.ado\n");
    write_file(site_ + "orvex.toc", "d Site\nl frag " + url + "#/../../ Frag\n");
    mkdir((site_ + "fr").c_str(), 0755);
    write_file(site_ + "fr/orvex.upd", "600 " + url + "files#/\n");
    ASSERT_EQ(run("net from " + url), 0) << take();
    const std::string rows[] = {
        "net from " + url + "#/../../",   "net from " + url + "x#y/",       "net cd " + url + "#",
        "net link frag",                  "net describe good, from(" + url + "#/)",
        "net install good, from(" + url + "#/../)", "update ado, from(" + url + "#/)",
        "update query, from(" + url + "fr/)",  "net from " + url + "?/../../", "net from " + url + "x?y/",
        "net install good, from(" + url + "?x/)", "update ado, from(" + url + "?/)",
    };
    for (const std::string& row : rows) {
        // The web source's orvex.upd (and its .sum) is read before its files
        // location is refused.
        const size_t asked = server.requests().size() + (row.find("fr/)") != std::string::npos ? 2 : 0);
        EXPECT_EQ(run(row), 198) << row;
        const std::string out = take();
        const std::string cut = row.find('?') != std::string::npos ? "?" : "#";
        EXPECT_NE(out.find(" holds \"" + cut + "\": every name joined to it would be cut there"), std::string::npos)
            << row << "\n" << out;
        EXPECT_EQ(server.requests().size(), asked) << row;
        EXPECT_EQ(std::string(g_net_site), url) << row;
    }
    EXPECT_EQ(read_file(ado_ + "orvex.trk"), "<missing>");
}

// A location that fails is reported as it was requested, "@" and all, in
// the Results window and in a Viewer page.
TEST_F(SiteNamesTest, FailedLocationsAreShownAsRequested) {
    TestHttpServer server = TestHttpServer::serving(dir());
    const std::string url = server.url(SERVED_SITE);
    write_file(site_ + "at.pkg", "d at\nf @127.0.0.1:9/x.ado\n");
    ASSERT_EQ(run("net from " + url), 0) << take();
    EXPECT_EQ(run("net install at"), 601);
    const std::string where = url + "@127.0.0.1/9/x.ado";
    EXPECT_NE(take().find("could not copy " + where + "\n"), std::string::npos);
    const std::string page = viewer_page("install at");
    // A page holds the "@" doubled, which the Viewer shows as one "@", in
    // the installer's line and in the file layer's plain message alike.
    EXPECT_NE(page.find("could not copy ^" + url + "@@127.0.0.1/9/x.ado^"), std::string::npos) << page;
    EXPECT_NE(page.find(url + "@@127.0.0.1/9/x.ado not found"), std::string::npos) << page;
    std::remove((site_ + "at.pkg").c_str());
}

}  // namespace
