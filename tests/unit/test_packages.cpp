// Tests of the package tools: the readers of orvex.toc, .pkg and orvex.trk,
// net and news over site folders and a site served on 127.0.0.1, the
// installer with its record, ado, and the Viewer pages of these commands.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/file_layer.h"
#include "engine/macros.h"
#include "engine/output.h"
#include "engine/run_facts.h"
#include "engine/tempfiles.h"
#include "net/net_site.h"
#include "net/pkg_files.h"
#include "net/pkg_show.h"
#include "tests/unit/test_http_server.h"
#include "tests/unit/test_support.h"

namespace {

// Reads a text as a table of contents or a package description.
class PkgReaderTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        make_dir();
    }
    int read_toc(const std::string& text, SiteToc* toc) {
        write_file(path("orvex.toc"), text);
        TextFile f;
        EXPECT_FALSE(file_text_open(&f, path("orvex.toc").c_str(), TEXT_READ, false));
        int rc = net_read_toc(toc, &f);
        file_text_close(&f);
        return rc;
    }
    int read_pkg(const std::string& text, PackageDesc* pkg, bool trk = false) {
        write_file(path("x.pkg"), text);
        TextFile f;
        EXPECT_FALSE(file_text_open(&f, path("x.pkg").c_str(), TEXT_READ, false));
        net_pkg_clear(pkg);
        int rc = net_parse_pkg(pkg, &f, trk);
        file_text_close(&f);
        return rc;
    }
};

std::string repeat_lines(const std::string& prefix, int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += prefix + std::to_string(i) + "\n";
    return s;
}

TEST_F(PkgReaderTest, TocKindsWordsAndLimits) {
    SiteToc toc;
    ASSERT_EQ(read_toc("v 1\nd  Title \r\nd\tsecond\nt sub Sub dir\np\tpk1\nl  web(http://a/b) far away\n"
                       "x ignored\nOFF\np after off\n",
                       &toc),
              0);
    EXPECT_EQ(toc.desc_count, 2);
    EXPECT_STREQ(toc.text(toc.descs[0]), "Title");
    EXPECT_STREQ(toc.text(toc.descs[1]), "second");
    ASSERT_EQ(toc.entry_count, 3);
    EXPECT_EQ(toc.kinds[0], TOC_DIR);
    EXPECT_STREQ(toc.text(toc.entry_descs[0]), "Sub dir");
    // A name followed by nothing has an empty description.
    EXPECT_STREQ(toc.text(toc.names[1]), "pk1");
    EXPECT_STREQ(toc.text(toc.entry_descs[1]), "");
    // A word ends at a separator character, which is a word of its own.
    EXPECT_STREQ(toc.text(toc.names[2]), "web");
    EXPECT_STREQ(toc.text(toc.links[2]), "(");
    EXPECT_EQ(toc.off, 1);

    // 101 packages keep the first 100; 11 description lines keep 10.
    ASSERT_EQ(read_toc(repeat_lines("d line", 11) + repeat_lines("p pkg", 101), &toc), 0);
    EXPECT_EQ(toc.entry_count, 100);
    EXPECT_EQ(toc.desc_count, 10);
    EXPECT_STREQ(toc.text(toc.names[99]), "pkg100");
    // An overfull pool ends the reading at the entry that does not fit.
    ASSERT_EQ(read_toc(repeat_lines("p " + std::string(150, 'n') + " " + std::string(40, 'd'), 60), &toc), 0);
    EXPECT_EQ(toc.entry_count, 28);
    EXPECT_LT(toc.pool_used, TOC_POOL);
}

TEST_F(PkgReaderTest, VersionLines) {
    SiteToc toc;
    for (const char* ok : {"v 1\n", "v\n", "v \n", "v x\n", "v 0\n"}) EXPECT_EQ(read_toc(ok, &toc), 0) << ok;
    take();
    EXPECT_EQ(read_toc("p a\nv 2\np b\n", &toc), 610);
    EXPECT_EQ(take(), "your version of Orvex does not understand version 2 orvex.toc files;\n"
                      "you should update your copy of Orvex -- see help update\n");
    PackageDesc pkg;
    EXPECT_EQ(read_pkg("v 3\n", &pkg), 610);
    EXPECT_NE(take().find("version 3 package files;"), std::string::npos);
}

TEST_F(PkgReaderTest, PackageLines) {
    PackageDesc pkg;
    // No end line: every line is read; the tab after f is a blank.
    ASSERT_EQ(read_pkg("* comment\nd  My title\nt other kind\n   \nf\tsub/a.ado\nf b.ADO\nf c.hlp\n", &pkg), -1);
    ASSERT_EQ(pkg.desc_count, 2);
    EXPECT_STREQ(pkg.title(), "My title");
    EXPECT_STREQ(pkg.desc(1), "t other kind");
    ASSERT_EQ(pkg.file_count, 3);
    EXPECT_STREQ(pkg.file(0), "sub/a.ado");
    EXPECT_EQ(net_file_is_ado_hlp(pkg.file(0)), 1);
    EXPECT_EQ(net_file_is_ado_hlp(pkg.file(1)), 0);   // capitals: ancillary
    net_select_files(&pkg, false, true);
    ASSERT_EQ(pkg.file_count, 1);
    EXPECT_STREQ(pkg.file(0), "b.ADO");
    // The end line stops the reading.
    ASSERT_EQ(read_pkg("d t\ne\nf late.ado\n", &pkg), 0);
    EXPECT_EQ(pkg.file_count, 0);
    // A line longer than 198 characters keeps its first 199, in a .pkg and
    // in an orvex.toc alike: "d " and 197 letters.
    ASSERT_EQ(read_pkg("d " + std::string(250, 't') + "\nf " + std::string(198, 'f') + "\n", &pkg), -1);
    EXPECT_EQ(std::string(pkg.title()), std::string(197, 't'));
    EXPECT_EQ(std::string(pkg.file(0)), std::string(197, 'f'));
    SiteToc toc;
    ASSERT_EQ(read_toc("d " + std::string(250, 't') + "\n", &toc), 0);
    EXPECT_EQ(std::string(toc.text(toc.descs[0])), std::string(197, 't'));
    // A 101st file line fails with 640.
    take();
    EXPECT_EQ(read_pkg(repeat_lines("f f", 101), &pkg), 640);
    EXPECT_EQ(take(), "package file too long\n");
}

TEST_F(PkgReaderTest, TrackedEntryLines) {
    PackageDesc pkg;
    pkg.index = 3;
    ASSERT_EQ(read_pkg("*! header\n\nS http://site/dir\nN a.pkg\nD 15 Aug 2000 and more\nU  7 \nd T\nf a/a.ado\ne\n",
                       &pkg, true),
              0);
    EXPECT_STREQ(pkg.site_text(), "http://site/dir");
    EXPECT_STREQ(pkg.name_text(), "a.pkg");
    EXPECT_STREQ(pkg.date, "15 Aug 2000");
    EXPECT_EQ(pkg.install_number, 7);
    ASSERT_EQ(read_pkg("U seven\ne\n", &pkg, true), 0);
    EXPECT_EQ(pkg.install_number, -1);
    // In a .pkg those kinds are description lines.
    ASSERT_EQ(read_pkg("S x\n", &pkg), -1);
    EXPECT_STREQ(pkg.title(), "S x");
}

// net, ado and news over site folders made by the test, with KJRPLUS and
// the preferences in the test's own directory.
class NetTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        make_dir();
        home_ = std::make_unique<ScopedHome>(dir());
        std::memcpy(saved_kjrplus_, g_sysdir[3], sizeof saved_kjrplus_);
        std::snprintf(g_sysdir[3], PATH_BUF, "%s/kjrplus/", dir().c_str());
        net_site_init();
        std::snprintf(saved_site_, sizeof saved_site_, "%s", g_net_site);
        g_net_site[0] = '\0';
        g_net_site_read = false;
        run("net set ado");
        run("net set other");
        site_ = path("site") + "/";
        make_site(site_);
    }
    void TearDown() override {
        home_.reset();
        std::memcpy(g_sysdir[3], saved_kjrplus_, sizeof saved_kjrplus_);
        std::snprintf(g_net_site, sizeof g_net_site, "%s", saved_site_);
        g_net_site_read = false;
        DataTest::TearDown();
    }
    void make_site(const std::string& site) {
        mkdir(site.c_str(), 0755);
        mkdir((site + "sub").c_str(), 0755);
        write_file(site + "orvex.toc", "d Demo site\np mypkg Demo\n");
        write_file(site + "mypkg.pkg", "d My title\nf sub/myprog.ado\ne\n");
        write_file(site + "sub/myprog.ado", "program define myprog\nend\n");
    }
    std::string kjrplus() const { return dir() + "/kjrplus/"; }

    std::string site_;

private:
    std::unique_ptr<ScopedHome> home_;
    char saved_kjrplus_[PATH_BUF];
    char saved_site_[PATH_BUF];
};

TEST_F(NetTest, SiteListingAndBadLocations) {
    write_file(site_ + "orvex.toc", "d Demo site\nd more\np mypkg Demo\nl abcdefghijabcdefghij /x twenty\nl abcde /y five\n"
                                    "t sub A folder\n");
    take();
    EXPECT_EQ(run("net from " + site_), 0);
    const std::string rule(78, '-');
    EXPECT_EQ(take(), rule + "\n" + site_ + "\nDemo site\n" + rule +
                          "\n\nmore\n\nPLACES you could -net link- to:\n"
                          "    abcdefghijabcdefghij twenty\n    abcde             five\n"
                          "\nDIRECTORIES you could -net cd- to:\n    sub               A folder\n"
                          "\nPACKAGES you could -net describe-:\n    mypkg             Demo\n" +
                          rule + "\n");
    EXPECT_EQ(run("net from site"), 198);
    EXPECT_EQ(take(), "site is not an absolute path or a URL\nr(198);\n");
    // A failed change keeps the current site.
    EXPECT_EQ(run("net from " + path("nosuch")), 601);
    EXPECT_NE(take().find("current site is still " + site_), std::string::npos);
    EXPECT_STREQ(g_net_site, site_.c_str());

    mkdir(path("off").c_str(), 0755);
    write_file(path("off/orvex.toc"), "d x\nOFF\n");
    EXPECT_EQ(run("net from " + path("off")), 696);
    EXPECT_NE(take().find(path("off") + "/ is temporarily unavailable"), std::string::npos);
    mkdir(path("v2").c_str(), 0755);
    write_file(path("v2/orvex.toc"), "v 2\n");
    EXPECT_EQ(run("net from " + path("v2")), 610);
    EXPECT_NE(take().find("does not understand version 2 orvex.toc"), std::string::npos);

    g_net_site[0] = '\0';
    EXPECT_EQ(run("net cd sub"), 198);
    EXPECT_EQ(take(), "from not yet set\nr(198);\n");
}

TEST_F(NetTest, CdDescribeAndBulletins) {
    mkdir(path("a").c_str(), 0755);
    mkdir(path("a/b").c_str(), 0755);
    write_file(path("a/orvex.toc"), "d A\n");
    write_file(path("a/b/orvex.toc"), "d B\n");
    ASSERT_EQ(run("net from " + path("a/b")), 0);
    ASSERT_EQ(run("net cd .."), 0);
    EXPECT_EQ(std::string(g_net_site), path("a") + "/");
    ASSERT_EQ(run("net cd b"), 0);
    EXPECT_EQ(std::string(g_net_site), path("a/b") + "/");
    EXPECT_EQ(run("net cd .x"), 198);

    // describe adds .pkg, keeps another extension, drops a final dot.
    write_file(site_ + "abc", "d plain\n");
    write_file(site_ + "abc.txt", "d text\n");
    ASSERT_EQ(run("net from " + site_), 0);
    take();
    ASSERT_EQ(run("net describe abc."), 0);
    EXPECT_NE(take().find("plain"), std::string::npos);
    ASSERT_EQ(run("net describe abc.txt"), 0);
    EXPECT_NE(take().find("text"), std::string::npos);
    EXPECT_EQ(run("net describe nopkg"), 601);
    EXPECT_NE(take().find("could not load nopkg.pkg from " + path("site")), std::string::npos);

    // net kjr 45 sg1.2 reads sg1_2.pkg in the bulletin folder kjr45.
    mkdir(path("kjr45").c_str(), 0755);
    write_file(path("kjr45/orvex.toc"), "d Bulletin 45\n");
    write_file(path("kjr45/sg1_2.pkg"), "d Bulletin package\n");
    ASSERT_EQ(run("global S_KJR " + dir() + "/"), 0);
    EXPECT_EQ(run("net kjr 45 sg1.2"), 0);
    EXPECT_NE(take().find("Bulletin package"), std::string::npos);
    EXPECT_EQ(run("net kjr kjr-45"), 0);
    EXPECT_NE(take().find("Bulletin 45"), std::string::npos);
    EXPECT_EQ(run("net kjr x45"), 198);
    run("global S_KJR");
}

const char* const TRK_HEADER =
    "*! version 1.0.0\r\n* Do not erase or edit this file\r\n* It is used by Orvex to track the ado and help\r\n"
    "* files you have installed.\r\n\r\n";

TEST_F(NetTest, InstallRecordsAndRefusesConflicts) {
    ASSERT_EQ(run("net from " + site_), 0);
    take();
    ASSERT_EQ(run("net install mypkg"), 0);
    EXPECT_EQ(take(), "checking mypkg consistency and verifying not already installed...\n"
                      "installing into " + kjrplus() + "...\ninstallation complete.\n");
    EXPECT_EQ(read_file(kjrplus() + "m/myprog.ado"), "program define myprog\r\nend\r\n");
    char today[PKG_DATE_SIZE];
    net_today(today);
    const std::string entry = "S " + path("site") + "\r\nN mypkg.pkg\r\nD " + today +
                              "\r\nU 1\r\nd My title\r\nf m/myprog.ado\r\ne\r\n";
    EXPECT_EQ(read_file(kjrplus() + "orvex.trk"), "* 00000001\r\n" + std::string(TRK_HEADER) + entry);

    ASSERT_EQ(run("net install mypkg"), 0);
    EXPECT_NE(take().find("all files already exist and are up-to-date.\n"), std::string::npos);
    EXPECT_EQ(read_file(kjrplus() + "orvex.trk"), "* 00000001\r\n" + std::string(TRK_HEADER) + entry);

    write_file(kjrplus() + "m/myprog.ado", "mine\n");
    EXPECT_EQ(run("net install mypkg"), 602);
    EXPECT_EQ(take(), "checking mypkg consistency and verifying not already installed...\n"
                      "\nthe following files already exist and are different:\n    " +
                          kjrplus() + "m/myprog.ado\n\nno files installed or copied\n(no action taken)\nr(602);\n");
    EXPECT_EQ(read_file(kjrplus() + "m/myprog.ado"), "mine\n");
    ASSERT_EQ(run("net install mypkg, replace"), 0);
    EXPECT_NE(take().find("the following files will be replaced:\n"), std::string::npos);
    EXPECT_EQ(read_file(kjrplus() + "m/myprog.ado"), "program define myprog\r\nend\r\n");
    // The second record gets number 2; backup.trk holds the first.
    EXPECT_EQ(read_file(kjrplus() + "orvex.trk").substr(0, 12), "* 00000002\r\n");
    EXPECT_EQ(read_file(kjrplus() + "backup.trk").substr(0, 12), "* 00000001\r\n");
    EXPECT_EQ(read_file(kjrplus() + "next.trk"), "<missing>");

    // A record whose first line holds no number refuses the next install
    // and stays as it was.
    write_file(kjrplus() + "m/myprog.ado", "mine\n");
    const std::string broken = "* abc\r\n" + std::string(TRK_HEADER);
    write_file(kjrplus() + "orvex.trk", broken);
    EXPECT_EQ(run("net install mypkg, replace"), 603);
    EXPECT_EQ(read_file(kjrplus() + "orvex.trk"), broken);
    EXPECT_EQ(read_file(kjrplus() + "locked"), "<missing>");

    // A lock held by another process refuses the install.
    write_file(kjrplus() + "orvex.trk", "* 00000002\r\n" + std::string(TRK_HEADER));
    write_file(kjrplus() + "locked", "locked");
    EXPECT_EQ(run("net install mypkg, replace"), 689);
}

TEST_F(NetTest, UnsafeFileNamesAreRefusedBeforeAnyWrite) {
    ASSERT_EQ(run("net from " + site_), 0);
    for (const char* bad : {"f ..\n", "f sub/\n", "f sub/.\n", "f a\x01.ado\n"}) {
        write_file(site_ + "evil.pkg", std::string("d evil\nf sub/myprog.ado\n") + bad);
        take();
        EXPECT_EQ(run("net install evil, all"), 198) << bad;
        EXPECT_NE(take().find("does not name a plain file; package not installed"), std::string::npos) << bad;
        EXPECT_EQ(read_file(kjrplus() + "orvex.trk"), "<missing>") << bad;
    }
    // A control character in a refused name is shown as "?".
    write_file(site_ + "evil.pkg", "f a\x1b[31m.ado\n");
    take();
    EXPECT_EQ(run("net install evil"), 198);
    const std::string out = take();
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_NE(out.find("package file a?[31m.ado does not name a plain file"), std::string::npos) << out;
    // A path leading out of the site and back in is refused all the same.
    write_file(site_ + "climb.pkg", "f ../site/sub/MyProg.ado\n");
    write_file(site_ + "sub/MyProg.ado", "x\n");
    EXPECT_EQ(run("net install climb"), 198);
    EXPECT_EQ(read_file(kjrplus() + "m/myprog.ado"), "<missing>");
}

// Names of a folder site that climb out of it are refused before anything
// is fetched, for package files, package names, paths to move to and links;
// nothing anywhere changes.
TEST_F(NetTest, NamesFromAFolderSiteStayInsideIt) {
    write_file(path("secret.ado"), "secret");
    write_file(path("orvex.toc"), "d Top\n");
    write_file(site_ + "orvex.toc", "d Demo\nl out ../../../../../../.. Out\nl up ../ Up\n");
    ASSERT_EQ(run("net from " + site_), 0);
    mkdir(path("other").c_str(), 0755);
    ASSERT_EQ(run("net set other " + path("other")), 0);
    struct Case {
        std::string command;
        std::string shown;   // start of the refusal
    };
    const Case cases[] = {
        {"net install evil", "package file ../secret.ado climbs above the folder of " + path("site") + "\n"},
        {"net get evil, all", "package file ../secret.ado climbs above the folder of " + path("site") + "\n"},
        {"net describe ../secret.ado", "package ../secret.ado climbs above the folder of " + site_},
        {"net cd sub/../../../../../../../../..", "sub/../../../../../../../../.. climbs above the top of " + site_},
        {"net link out", "../../../../../../.. climbs above the top of " + site_},
        {"net from " + site_ + "../../../../../../../../x", site_ + "../../../../../../../../x/ climbs above its top"},
    };
    for (const char* line : {"f ../secret.ado\n", "f sub/../../secret.ado\n", "f ..\\secret.ado\n",
                             "f ./../secret.ado\n"}) {
        write_file(site_ + "evil.pkg", std::string("d evil\nf sub/myprog.ado\n") + line);
        take();
        EXPECT_EQ(run("net install evil, all"), 198) << line;
        EXPECT_NE(take().find("climbs above the folder of " + path("site") + "\n"), std::string::npos) << line;
    }
    write_file(site_ + "evil.pkg", "d evil\nf sub/myprog.ado\nf ../secret.ado\n");
    const auto with_pkg = tree(dir());
    for (const Case& c : cases) {
        take();
        EXPECT_EQ(run(c.command), 198) << c.command;
        EXPECT_NE(take().find(c.shown), std::string::npos) << c.command;
        EXPECT_STREQ(g_net_site, site_.c_str()) << c.command;
    }
    EXPECT_EQ(tree(dir()), with_pkg);
    EXPECT_EQ(read_file(kjrplus() + "orvex.trk"), "<missing>");
    // Climbing within the site's top stays possible.
    ASSERT_EQ(run("net link up"), 0);
    EXPECT_EQ(std::string(g_net_site), dir() + "/");
}

// The same from a site served on 127.0.0.1: a joined address never leaves
// the site's folder, its host, or becomes a local path, and nothing but the
// table of contents and the package description is asked for.
TEST_F(NetTest, NamesFromAWebSiteStayOnIt) {
    const auto at = TestHttpServer::file_at;
    const std::string climbs = "f ../../../../../../../../../.." + dir() + "/secret.ado\n";
    TestHttpServer server({at("/ev/orvex.toc", "d Evil\nl far ../../x Far\n"),
                           at("/ev/two.pkg", "f ../../tmp/x.ado\n"), at("/ev/five.pkg", climbs),
                           at("/ev/mid.pkg", "f a/../../x.ado\n")});
    write_file(path("secret.ado"), "secret");
    mkdir(path("other").c_str(), 0755);
    ASSERT_EQ(run("net set other " + path("other")), 0);
    ASSERT_EQ(run("net from " + server.url("/ev/")), 0);
    const auto before = tree(dir());
    for (const char* command : {"net install two", "net get five, all", "net install mid", "net cd a/../../..",
                                "net link far"}) {
        take();
        EXPECT_EQ(run(command), 198) << command;
        EXPECT_NE(take().find("climbs above the "), std::string::npos) << command;
    }
    EXPECT_EQ(tree(dir()), before);
    // Only the table of contents, the descriptions and their .sum files
    // were asked for.
    for (const std::string& request : server.requests()) {
        const std::string line = request.substr(0, request.find('\r'));
        EXPECT_TRUE(line.compare(0, 8, "GET /ev/") == 0 && line.find("..") == std::string::npos &&
                    line.find(".ado") == std::string::npos)
            << line;
    }
}

// A server's redirect and the names of a table of contents show their
// control characters as "?", as every other text from a site does; a name
// that holds one is no link in a Viewer page.
TEST_F(NetTest, ControlCharactersFromASiteShowInert) {
    TestHttpServer server({{{"HTTP/1.0 302 Found\r\nLocation: http://x/\x1b[31mred\x07\r\n\r\n"}}});
    take();
    EXPECT_EQ(run("net from " + server.url("/r/")), 601);
    std::string out = take();
    EXPECT_EQ(out.find_first_of("\x1b\x07"), std::string::npos) << out;
    EXPECT_NE(out.find("server says file temporarily redirected to http://x/?[31mred?\n"), std::string::npos) << out;

    write_file(site_ + "orvex.toc", "d Demo\np pk\x1b[31mg Demo\nt s\x1b[2Jub A folder\nl li\x1bnk /x Far\n");
    ASSERT_EQ(run("net from " + site_), 0);
    out = take();
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    for (const char* shown : {"    pk? ", "    s? ", "    li?nk "})
        EXPECT_NE(out.find(shown), std::string::npos) << shown << "\n" << out;
    const std::string page = viewer_page("");
    EXPECT_EQ(page.find('\x1b'), std::string::npos) << page;
    for (const char* shown : {"^pk?^ ", "^s?^ ", "^li?nk^ "})
        EXPECT_NE(page.find(shown), std::string::npos) << shown << "\n" << page;
    EXPECT_EQ(page.find("@net:"), std::string::npos) << page;
}

// A directory of a site's listing is a folder below the site: one written as
// an address or from a root is listed without a link that would move to
// another host or a local folder.
TEST_F(NetTest, ListedDirectoriesLinkOnlyBelowTheSite) {
    write_file(site_ + "orvex.toc", "d Demo\nt sub A folder\nt /etc Root\nt \\etc Root\nt :etc Root\n"
                                    "t http://127.0.0.1:1/x/ Far\nl far http://127.0.0.1:1/x/ Far\n");
    ASSERT_EQ(run("net from " + site_), 0);
    take();
    const std::string page = viewer_page("");
    EXPECT_NE(page.find("@net:cd sub!sub@"), std::string::npos) << page;
    EXPECT_NE(page.find("@net:link far!far@"), std::string::npos) << page;
    for (const char* far : {"/etc", "\\etc", ":etc", "http://127.0.0.1:1/x/"}) {
        EXPECT_EQ(page.find(std::string("@net:cd ") + far), std::string::npos) << far << "\n" << page;
        EXPECT_NE(page.find(std::string("^") + far + "^"), std::string::npos) << far << "\n" << page;
    }
}

// A folder standing where an installed or copied file should go cannot be
// written: the file error of a file that cannot be opened names it, with
// what is wrong, and nothing changes.
TEST_F(NetTest, AFolderWhereAFileGoesRefusesTheInstall) {
    write_file(site_ + "good.pkg", "d good\nf good.ado\nf good.txt\n");
    write_file(site_ + "good.ado", "good\n");
    write_file(site_ + "good.txt", "good\n");
    mkdir(path("other").c_str(), 0755);
    ASSERT_EQ(run("net set other " + path("other")), 0);
    ASSERT_EQ(run("net from " + site_), 0);
    mkdir(kjrplus().c_str(), 0755);
    mkdir((kjrplus() + "g").c_str(), 0755);
    mkdir((kjrplus() + "g/good.ado").c_str(), 0755);
    mkdir(path("other/good.txt").c_str(), 0755);
    const auto before = tree(dir());
    take();
    EXPECT_EQ(run("net install good"), 603);
    const std::string dest = kjrplus() + "g/good.ado";
    EXPECT_EQ(take(), "checking good consistency and verifying not already installed...\nfile " + dest +
                          " could not be opened\n" + dest + " is a folder, not a file\n(no action taken)\nr(603);\n");
    EXPECT_EQ(run("net get good"), 603);
    EXPECT_NE(take().find(path("other/good.txt") + " is a folder, not a file\n"), std::string::npos);
    EXPECT_EQ(run("net install good, all replace"), 603);
    EXPECT_EQ(tree(dir()), before);
}

// A letter folder, or the ado folder, that is a link refuses the
// installation, naming it; nothing reaches where the link points.
TEST_F(NetTest, InstallRefusesLinkedFolders) {
    mkdir(path("elsewhere").c_str(), 0755);
    ASSERT_EQ(run("net from " + site_), 0);
    mkdir(kjrplus().c_str(), 0755);
    symlink(path("elsewhere").c_str(), (kjrplus() + "m").c_str());
    take();
    EXPECT_EQ(run("net install mypkg"), 603);
    EXPECT_NE(take().find("cannot install through " + kjrplus() + "m: it is a symbolic link\n"), std::string::npos);
    std::remove((kjrplus() + "m").c_str());
    rmdir(kjrplus().c_str());
    symlink(path("elsewhere").c_str(), path("kjrplus").c_str());
    EXPECT_EQ(run("net install mypkg"), 603);
    EXPECT_NE(take().find("cannot install through " + path("kjrplus") + ": it is a symbolic link\n"),
              std::string::npos);
    EXPECT_TRUE(tree(path("elsewhere")).empty());
}

// The folders the installer creates get the default mode.
TEST_F(NetTest, InstallerFoldersTakeTheDefaultMode) {
    const mode_t saved = umask(022);
    ASSERT_EQ(run("net from " + site_), 0);
    ASSERT_EQ(run("net install mypkg"), 0);
    umask(saved);
    struct stat st{};
    for (const std::string& d : {kjrplus(), kjrplus() + "m"}) {
        ASSERT_EQ(stat(d.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0755u) << d;
    }
}

// A word after the package name is invalid syntax.
TEST_F(NetTest, NothingMayFollowThePackageName) {
    ASSERT_EQ(run("net from " + site_), 0);
    ASSERT_EQ(run("net install mypkg"), 0);
    for (const char* command : {"net describe mypkg extra", "net install mypkg extra", "net get mypkg extra",
                                "ado uninstall mypkg extra", "ado describe mypkg extra"}) {
        take();
        EXPECT_EQ(run(command), 198) << command;
        EXPECT_EQ(take(), "invalid syntax\nr(198);\n") << command;
    }
    EXPECT_EQ(run("net describe mypkg, from(" + site_ + ")"), 0);
}

// Two processes that install and uninstall into one ado folder at once end
// with the record and the files in agreement; every refusal is the lock's.
TEST_F(NetTest, TwoSessionsKeepTheRecordWhole) {
    constexpr int ROUNDS = 20;
    for (int i = 1; i <= ROUNDS; ++i)
        write_file(site_ + "pkg" + std::to_string(i) + ".pkg",
                   "d Package " + std::to_string(i) + "\nf p" + std::to_string(i) + ".ado\n");
    for (int i = 1; i <= ROUNDS; ++i) write_file(site_ + "p" + std::to_string(i) + ".ado", "x\n");
    ASSERT_EQ(run("net from " + site_), 0);
    // The commands that failed otherwise than expected, with their codes.
    auto rounds = [&]() {
        std::string unexpected;
        for (int i = 1; i <= ROUNDS; ++i) {
            const std::string pkg = "pkg" + std::to_string(i);
            for (const std::string& command : {"net install " + pkg, "ado uninstall " + pkg, "net install " + pkg}) {
                const int rc = run(command);
                // 111: the other session had uninstalled the package first.
                if (rc != 0 && rc != 689 && !(rc == 111 && command[0] == 'a'))
                    unexpected += command + ": " + std::to_string(rc) + "\n";
            }
        }
        return unexpected;
    };
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The second session takes temporary names of its own, as a
        // process started apart would.
        file_temp_init();
        const std::string unexpected = rounds();
        file_temp_erase_marker();
        write_file(path("child.txt"), unexpected);
        _exit(0);
    }
    const std::string here = rounds();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(read_file(path("child.txt")), "");
    EXPECT_EQ(here, "");
    // Every recorded file is there, every installed file is recorded once.
    std::map<std::string, int> recorded;
    const std::string trk = read_file(kjrplus() + "orvex.trk");
    for (size_t at = trk.find("\nf "); at != std::string::npos; at = trk.find("\nf ", at + 1))
        ++recorded[trk.substr(at + 3, trk.find('\r', at) - at - 3)];
    std::map<std::string, int> installed;
    for (const auto& [name, content] : tree(kjrplus()))
        if (name.size() > 4 && name.substr(name.size() - 4) == ".ado") ++installed[name.substr(kjrplus().size())];
    EXPECT_EQ(recorded, installed) << trk;
    EXPECT_FALSE(installed.empty());
    EXPECT_EQ(read_file(kjrplus() + "next.trk"), "<missing>");
    EXPECT_EQ(read_file(kjrplus() + "locked"), "<missing>");
}

TEST_F(NetTest, AdoListsDescribesAndUninstalls) {
    ASSERT_EQ(run("net from " + site_), 0);
    ASSERT_EQ(run("net install mypkg"), 0);
    // The same package from a second site, sharing the file.
    const std::string site2 = path("site2") + "/";
    make_site(site2);
    write_file(site2 + "mypkg.pkg", "d Second\nf sub/myprog.ado\nf other.hlp\ne\n");
    write_file(site2 + "other.hlp", "help\n");
    ASSERT_EQ(run("net install mypkg, from(" + site2 + ")"), 0);
    take();
    ASSERT_EQ(run("ado"), 0);
    EXPECT_EQ(take(), "\n[1] package mypkg from " + path("site") + "\n      My title\n\n[2] package mypkg from " +
                          path("site2") + "\n      Second\n");
    ASSERT_EQ(run("ado, find(SECOND)"), 0);
    EXPECT_EQ(take(), "\n[2] package mypkg from " + path("site2") + "\n      Second\n");
    ASSERT_EQ(run("ado d [*2]"), 0);
    EXPECT_NE(take().find("INSTALLED ON"), std::string::npos);

    EXPECT_EQ(run("ado uninstall mypkg"), 111);
    EXPECT_EQ(take(), "criterion matches more than one package\nr(111);\n");
    EXPECT_EQ(run("ado uninstall"), 198);
    // The first goes; the file the second lists stays, and the second
    // becomes entry 1 keeping its install number 2 and the header's 2.
    ASSERT_EQ(run("ado uninstall mypkg from " + site_), 0);
    EXPECT_NE(take().find("(package uninstalled)\n"), std::string::npos);
    EXPECT_NE(read_file(kjrplus() + "m/myprog.ado"), "<missing>");
    const std::string trk = read_file(kjrplus() + "orvex.trk");
    EXPECT_EQ(trk.substr(0, 12), "* 00000002\r\n");
    EXPECT_NE(trk.find("U 2\r\n"), std::string::npos);
    EXPECT_EQ(trk.find("My title"), std::string::npos);
    ASSERT_EQ(run("ado uninstall [1]"), 0);
    EXPECT_EQ(read_file(kjrplus() + "m/myprog.ado"), "<missing>");
    EXPECT_EQ(read_file(kjrplus() + "o/other.hlp"), "<missing>");
    EXPECT_EQ(run("ado uninstall [1]"), 111);
    take();
    ASSERT_EQ(run("ado"), 0);
    EXPECT_EQ(take(), "");
}

TEST_F(NetTest, UninstallErasesOnlyRecordedFilesOfTheDirectory) {
    mkdir(kjrplus().c_str(), 0755);
    mkdir((kjrplus() + "m").c_str(), 0755);
    write_file(path("outside.ado"), "keep");
    write_file(kjrplus() + "m/mine.ado", "mine");
    write_file(kjrplus() + "m/mback.ado", "recorded with a backslash");
    symlink(path("outside.ado").c_str(), (kjrplus() + "m/link.ado").c_str());
    write_file(kjrplus() + "orvex.trk", "* 00000001\r\n" + std::string(TRK_HEADER) +
                                            "S /s\r\nN p.pkg\r\nD 1 Jan 2000\r\nU 1\r\nf ../outside.ado\r\n"
                                            "f m/link.ado\r\nf m/mine.ado\r\nf m\\mback.ado\r\ne\r\n");
    take();
    ASSERT_EQ(run("ado uninstall p"), 0);
    const std::string out = take();
    EXPECT_NE(out.find("note: ../outside.ado left in place"), std::string::npos);
    EXPECT_NE(out.find("note: m/link.ado left in place"), std::string::npos);
    EXPECT_EQ(read_file(path("outside.ado")), "keep");
    EXPECT_EQ(read_file(kjrplus() + "m/mine.ado"), "<missing>");
    EXPECT_EQ(read_file(kjrplus() + "m/mback.ado"), "<missing>");
    // An entry that cannot be read back refuses the removal.
    write_file(kjrplus() + "orvex.trk", "* 00000001\r\n" + std::string(TRK_HEADER) + "N a.pkg\r\ne\r\nN b.pkg\r\nv 2\r\ne\r\n");
    const std::string before = read_file(kjrplus() + "orvex.trk");
    EXPECT_EQ(run("ado uninstall a"), 610);
    EXPECT_EQ(read_file(kjrplus() + "orvex.trk"), before);
}

TEST_F(NetTest, NewsAndGet) {
    mkdir(path(".config").c_str(), 0700);
    mkdir(path(".config/orvex").c_str(), 0700);
    write_file(path(".config/orvex/registry"), "Network\\newsfile=" + path("news.txt") + "\n");
    take();
    EXPECT_EQ(run("news"), 0);
    EXPECT_EQ(take(), "(no news)\n");
    write_file(path("news.txt"), "Hello ^there^\n" + std::string(199, 'x') + "\nbye\n");
    EXPECT_EQ(run("news"), 0);
    EXPECT_EQ(take(), "Hello there\nbye\n");

    write_file(site_ + "anc.pkg", "f sub/myprog.ado\nf data.txt\n");
    write_file(site_ + "data.txt", "a\nb\n");
    ASSERT_EQ(run("net from " + site_), 0);
    ASSERT_EQ(run("net set other " + dir()), 0);
    take();
    ASSERT_EQ(run("net get anc"), 0);
    EXPECT_EQ(take(), "checking anc consistency and verifying not already installed...\n\ncopying into " +
                          dir() + "/...\n      copying  data.txt\nancillary files successfully copied.\n");
    EXPECT_EQ(read_file(path("data.txt")), "a\r\nb\r\n");
    ASSERT_EQ(run("net get mypkg"), 0);
    EXPECT_EQ(take(), "nothing to copy\n");
}

// A site served over HTTP by the test; .sum files are checked.
TEST_F(NetTest, SiteOverHttpWithChecksums) {
    const auto at = TestHttpServer::file_at;
    const std::string ado = "program define webprog\nend\n";
    // cksum of the file (printf 'program define webprog\nend\n' | cksum).
    TestHttpServer server({at("/s/orvex.toc", "d Web site\np webpkg Web\n"),
                           at("/s/webpkg.pkg", "d Web title\nf webprog.ado\ne\n"), at("/s/webprog.ado", ado),
                           at("/s/webprog.sum", "1 27 90077743\n"), at("/s/badpkg.pkg", "f bad.ado\n"),
                           at("/s/bad.ado", ado), at("/s/bad.sum", "1 27 1\n")});
    const std::string site = server.url("/s/");
    ASSERT_EQ(run("net from " + server.url("/s")), 0);
    EXPECT_STREQ(g_net_site, site.c_str());
    ASSERT_EQ(run("net install webpkg"), 0);
    EXPECT_EQ(read_file(kjrplus() + "w/webprog.ado"), "program define webprog\r\nend\r\n");
    take();
    EXPECT_EQ(run("net install badpkg"), 639);
    const std::string out = take();
    EXPECT_NE(out.find("checksums do not match"), std::string::npos);
    EXPECT_NE(out.find("(no action taken)"), std::string::npos) << out;
    EXPECT_EQ(read_file(kjrplus() + "b/bad.ado"), "<missing>");
}

// The Viewer's forms: links, the back link and the code line.
TEST_F(NetTest, ViewerPages) {
    write_file(site_ + "orvex.toc",
               "d Demo @net:install evil!click@ and @regress!help@\np mypkg Demo @update:all!now@\n");
    write_file(site_ + "mypkg.pkg", "d My title\nd see @http://x!web@\nf sub/myprog.ado\nf sub/myprog.hlp\ne\n");
    write_file(site_ + "sub/myprog.hlp", "a\tb  \n.-\nsee @net:install x!install@ or @regress!reg@\n");
    write_file(site_ + "sub/other.hlp", ".h myprog\n");
    ASSERT_EQ(run("net from " + site_), 0);
    auto page = [](const char* request, bool may_act = true) { return viewer_page(request, may_act); };
    std::string text = page("describe mypkg");
    EXPECT_NE(text.find("(@net:install mypkg.pkg!click here to install@)"), std::string::npos);
    EXPECT_NE(text.find("@rnethelp:\"" + site_ + "sub/myprog.hlp\"!sub/myprog.hlp@"), std::string::npos);
    EXPECT_NE(text.find("      see web\n"), std::string::npos);
    const std::string back = "-\n(@back:!click here to return to the previous screen@)\n";
    EXPECT_EQ(text.substr(text.size() - back.size()), back);
    text = page("");
    EXPECT_NE(text.find("^Demo click and @regress!help@^"), std::string::npos);
    EXPECT_NE(text.find("@net:describe mypkg!mypkg@             Demo now\n"), std::string::npos);
    text = page("describe nosuch");
    EXPECT_NE(text.find("\nr(601);\n"), std::string::npos);
    // Without leave to act, install only describes.
    text = page("install mypkg", false);
    EXPECT_NE(text.find("TITLE"), std::string::npos);
    EXPECT_EQ(read_file(kjrplus() + "orvex.trk"), "<missing>");
    // The conflict advice of a refused install.
    ASSERT_EQ(run("net install mypkg"), 0) << take();
    write_file(kjrplus() + "m/myprog.ado", "mine\n");
    text = page("install mypkg");
    EXPECT_NE(text.find("@ado:dir, find(\"myprog.ado\")!" + kjrplus() + "m/myprog.ado@"), std::string::npos);
    EXPECT_NE(text.find("4.  @net:install mypkg.pkg, replace!Force installation"), std::string::npos);
    EXPECT_NE(text.find("\nr(602);\n"), std::string::npos);
    // A remote help file, redirected; acting links become plain text.
    out_hyper_begin(HYPER_PAGE);
    std::string name = out_hyper_page_name();
    net_remote_help_page(("\"" + site_ + "sub/other.hlp\"").c_str());
    out_hyper_end(0);
    EXPECT_NE(read_file(name).find(" redirects to " + site_ + "sub/myprog.hlp\n\n"), std::string::npos);
    EXPECT_NE(read_file(name).find("^myprog.hlp^:\na       b\n" + std::string(78, '-') +
                                   "\nsee install or @regress!reg@\n^(remote file ends)^\n"),
              std::string::npos)
        << read_file(name);
    // The ado pages.
    out_hyper_begin(HYPER_PAGE);
    name = out_hyper_page_name();
    net_ado_page("describe [*7]", false, true);
    out_hyper_end(0);
    EXPECT_NE(read_file(name).find("you recently uninstalled\n"), std::string::npos);
    out_hyper_begin(HYPER_PAGE);
    name = out_hyper_page_name();
    net_ado_page("", false, true);
    out_hyper_end(0);
    EXPECT_NE(read_file(name).find("@ado:describe [*1]!My title@"), std::string::npos);
}

}  // namespace
