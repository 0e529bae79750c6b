// Tests of update: date files, folder sources, the ado-file update and the
// executable download, and web sources whose certificate is signed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/output.h"
#include "engine/run_facts.h"
#include "net/net_site.h"
#include "net/proxy.h"
#include "net/update_source.h"
#include "tests/unit/test_http_server.h"
#include "tests/unit/test_support.h"
#include "tests/unit/test_update_signer.h"

namespace {

// Runs the update command against an installation and a folder source both built under the test's
// own directory. SetUp points the system folders there and writes the installed date, 15 Aug 2000;
// the source's dates are later, so an update has work to do unless a test rewrites them. A test
// edits the source's files, runs a command, then compares the return code, the text from take()
// and the installed files.
class UpdateTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        make_dir();
        // Must follow make_dir, and is what makes set_pref's file under .config the registry that
        // gets read.
        home_ = std::make_unique<ScopedHome>(dir());
        // The whole array is saved before entries 0 and 1 are replaced. The updates folder is not
        // created here, so a first ado-file update has to make it, while base must exist for its
        // date file to be written.
        std::memcpy(saved_dirs_, g_sysdir, sizeof saved_dirs_);
        std::snprintf(g_sysdir[0], PATH_BUF, "%s/updates/", dir().c_str());
        std::snprintf(g_sysdir[1], PATH_BUF, "%s/base/", dir().c_str());
        mkdir(path("base").c_str(), 0755);
        // This one date serves twice: it is the executable's installed date, and it stands in for
        // the ado-files' date as long as updates/update does not exist.
        write_file(path("base/update"), "15 Aug 2000\n");
        net_update_init();
        // Taken after net_update_init, so TearDown restores the source that the initialisation
        // leaves. A source given with from() stays in force for later commands and would otherwise
        // reach the next test.
        std::snprintf(saved_source_, sizeof saved_source_, "%s", g_update_source);
        src_ = path("upd");
        make_source(src_, "600 files\n");
    }
    void TearDown() override {
        // Undoes SetUp with the base class last, as the globals restored here outlive the fixture
        // object.
        home_.reset();
        std::memcpy(g_sysdir, saved_dirs_, sizeof saved_dirs_);
        std::snprintf(g_update_source, sizeof g_update_source, "%s", saved_source_);
        DataTest::TearDown();
    }
    // A folder source: ado-files dated 20 Sep 2000, an executable of 1 Sep.
    void make_source(const std::string& src, const std::string& index) {
        // Parents come before children because mkdir makes one level at a time; the empty string
        // makes the source folder itself.
        for (const char* d : {"", "/files", "/files/ado", "/files/ado/sub", "/files/dozer"})
            mkdir((src + d).c_str(), 0755);
        // The second word of the index line names the folder, relative to the source, that holds
        // everything else. Tests replace this line to get a source without updates or an invalid
        // one.
        write_file(src + "/orvex.upd", "* index\n" + index);
        write_file(src + "/files/ado/update", "20 Sep 2000\n");
        // Written without spaces, unlike the ado-file date, so both spellings of a date get read.
        write_file(src + "/files/dozer/update", "01sep2000\n");
        write_file(src + "/files/ado/contents", contents_);
        write_file(src + "/files/ado/a.ado", "prog a\n");
        write_file(src + "/files/ado/old.ado", "prog old\n");
        write_file(src + "/files/ado/sub/B.hlp", "help b\n");
        write_file(src + "/files/dozer/worvexnc.bin", "bin");
        write_file(src + "/files/dozer/new.bin", "new");
        write_file(src + "/files/noupdate.msg", "nothing new\n");
    }
    // Replaces the whole registry file, so a second call drops the first setting.
    void set_pref(const std::string& line) {
        mkdir(path(".config").c_str(), 0700);
        mkdir(path(".config/orvex").c_str(), 0700);
        write_file(path(".config/orvex/registry"), line + "\n");
    }

    std::string src_;
    // An entry is a date, a path in the source, and optionally a name to install under and a
    // class. Against an installed date of 15 Aug 2000, a.ado and sub/B.hlp are newer and are
    // fetched, old.ado of 1999 is skipped, and other.ado is skipped for its class although its
    // date is the latest. No other.ado exists in the source.
    std::string contents_ = "20sep2000 a.ado\n20 Sep 2000 sub/B.hlp B.hlp\n10sep1999 old.ado\n"
                            "21sep2000 other.ado other.ado chip\n";

private:
    // Held by pointer because the directory it needs is known only once SetUp has run make_dir.
    std::unique_ptr<ScopedHome> home_;
    char saved_dirs_[6][PATH_BUF];
    char saved_source_[PATH_BUF];
};

TEST_F(UpdateTest, DateFiles) {
    struct Case {
        const char* text;
        const char* date;
    } cases[] = {{"15 Aug 2000\n", "15 Aug 2000"}, {"15aug2000 rest", "15aug2000"}, {"1 jan 1999 x", "1 jan 1999"},
                 {"abcdefghijklmnopqrst 1", ""},  {"", ""},                    {"15 Aug", ""}};
    // The text comes back as the file spells it, without what follows the date, and the return
    // value is nonzero exactly when a date was found. A date lacking its year, such as "15 Aug",
    // gives an empty text and 0.
    for (const Case& c : cases) {
        write_file(path("update"), c.text);
        std::string text;
        int d = net_update_date_file(path("update").c_str(), &text);
        EXPECT_EQ(text, c.date) << c.text;
        EXPECT_EQ(d != 0, c.date[0] != 0) << c.text;
    }
    // Equals the days from 1 Jan 1960 to 15 Aug 2000: 40 * 365 + 10 leap days = 14610 up to 1 Jan
    // 2000, then 227 more.
    EXPECT_EQ(net_update_date("15 Aug 2000"), 14837);
}

TEST_F(UpdateTest, PlainUpdateContactsNothing) {
    // Nothing listens on this port, so an attempt to reach the source could not succeed.
    std::snprintf(g_update_source, sizeof g_update_source, "http://127.0.0.1:%d/", test_closed_port());
    ASSERT_EQ(run("update"), 0);
    const std::string out = take();
    EXPECT_NE(out.find("\nOrvex executable\n"), std::string::npos);
    EXPECT_NE(out.find("\n    currently installed:  15 Aug 2000\n"), std::string::npos);
    EXPECT_NE(out.find("\nAdo-file updates\n    folder:               " + path("updates") + "/\n"), std::string::npos);
    EXPECT_NE(out.find("\nRecommendation\n    Type -update query- to compare these dates with what is available from\n"
                       "    " + std::string(g_update_source) + ".\n"),
              std::string::npos);
    EXPECT_EQ(out.find("contacting"), std::string::npos);
    EXPECT_EQ(run("update nonsense"), 198);
}

TEST_F(UpdateTest, FolderSourcesAndTheirRefusals) {
    write_file(src_ + "/orvex.upd", "600\n");
    // Empties the captured output, since the comparison below is with the entire text and not a
    // part of it.
    take();
    EXPECT_EQ(run("update query, from(" + src_ + ")"), 610);
    EXPECT_EQ(take(), "(examining " + src_ + ")\n" + src_ + "\ndoes not contain updates for Orvex 6.0\nr(610);\n");
    // A folder source must name a folder of its own; a web address in its index makes the disk
    // invalid. The code is again 610, so the message is what tells the two cases apart.
    write_file(src_ + "/orvex.upd", "600 http://127.0.0.1:1/x\n");
    EXPECT_EQ(run("update query, from(" + src_ + ")"), 610);
    EXPECT_NE(take().find(src_ + " is not a valid update disk\n"), std::string::npos);
    // A folder that does not exist gives 601, as against 610 for one that exists but holds no
    // usable index.
    EXPECT_EQ(run("update query, from(" + path("nosuch") + ")"), 601);
    // The same dates as installed: noupdate.msg and nothing to do.
    write_file(src_ + "/orvex.upd", "600 files\n");
    write_file(src_ + "/files/ado/update", "15 Aug 2000");
    write_file(src_ + "/files/dozer/update", "15 Aug 2000");
    take();
    ASSERT_EQ(run("update from " + src_), 0);
    const std::string out = take();
    EXPECT_NE(out.find("\nComment\n    nothing new\n"), std::string::npos);
    EXPECT_NE(out.find("    Do nothing; all files up-to-date.\n"), std::string::npos);
    // A message keeps its "@" as written, and in a Viewer page it is
    // written as a site's descriptions are: no link that acts.
    write_file(src_ + "/files/noupdate.msg", "mail a@b.c\nthen @net:install x!click here@\n");
    ASSERT_EQ(run("update from " + src_), 0);
    EXPECT_NE(take().find("\nComment\n    mail a@b.c\n"), std::string::npos);
    // The page's name is asked for while the page is open, and the file is read after
    // out_hyper_end has closed it. In the page a plain "@" is doubled, and a link is reduced to
    // the words after its "!".
    out_hyper_begin(HYPER_PAGE);
    const std::string name = out_hyper_page_name();
    net_update_page(("from " + src_).c_str());
    out_hyper_end(0);
    const std::string page = read_file(name);
    EXPECT_NE(page.find("\n    mail a@@b.c\n    then click here\n"), std::string::npos) << page;
    EXPECT_EQ(page.find("@net:"), std::string::npos) << page;
}

TEST_F(UpdateTest, AdoFileUpdate) {
    take();
    ASSERT_EQ(run("update ado, from(" + src_ + ")"), 0);
    const std::string updates = path("updates") + "/";
    // The complete log is compared, so it also proves that old.ado and other.ado were not
    // downloaded.
    EXPECT_EQ(take(), "(examining " + src_ + ")\n\nAdo-file update log\n    1.  verifying " + updates +
                          " is writeable\n    2.  obtaining list of files to be updated\n"
                          "    3.  downloading relevant files to temporary area\n        downloading a.ado\n"
                          "        downloading sub/B.hlp\n    4.  examining files\n    5.  installing files\n"
                          "    6.  setting last date updated\n\nUpdates successfully installed.\n\nRecommendation\n"
                          "    Type -help whatsnew- to learn about the new features\n");
    // Files go into a folder named for the lower-case first letter of their name, whatever folder
    // they had in the source: sub/B.hlp becomes b/B.hlp. Line ends change from LF to CR LF on the
    // way.
    EXPECT_EQ(read_file(updates + "a/a.ado"), "prog a\r\n");
    EXPECT_EQ(read_file(updates + "b/B.hlp"), "help b\r\n");
    EXPECT_EQ(read_file(updates + "o/old.ado"), "<missing>");
    EXPECT_EQ(read_file(updates + "o/other.ado"), "<missing>");   // another class
    EXPECT_EQ(read_file(updates + "update"), "20 Sep 2000\r\n");
    EXPECT_EQ(read_file(updates + "locked"), "<missing>");
    // Without from() the earlier source is used again. The installed date is now 20 Sep 2000,
    // equal to the source's, so nothing is due.
    ASSERT_EQ(run("update ado"), 0);
    EXPECT_NE(take().find("ado-files already up to date\n"), std::string::npos);
    // With force the files come again, also when the dates are equal.
    write_file(updates + "a/a.ado", "changed");
    ASSERT_EQ(run("update ado, force"), 0) << take();
    EXPECT_EQ(read_file(updates + "a/a.ado"), "prog a\r\n");
    // Another process holds the lock.
    write_file(updates + "locked", "locked");
    // force overrides the comparison of dates but not the lock. The refused run leaves the other
    // process's lock file in place, which is why the test removes it before going on.
    EXPECT_EQ(run("update ado, force"), 689);
    EXPECT_NE(take().find("being updated by another user or process"), std::string::npos);
    // A contents name that is no plain name refuses the update before
    // anything is written.
    std::remove((updates + "locked").c_str());
    // The third word is the name to install under, here "..".
    write_file(src_ + "/files/ado/contents", "21sep2000 a.ado ..\n");
    write_file(updates + "a/a.ado", "kept");
    EXPECT_EQ(run("update ado, force"), 198);
    EXPECT_EQ(read_file(updates + "a/a.ado"), "kept");
    // Nor may an entry climb out of the source's ado folder, nor a letter
    // folder be a link.
    write_file(src_ + "/outside.ado", "outside");
    write_file(src_ + "/files/ado/contents", "21sep2000 ../../outside.ado\n");
    take();
    EXPECT_EQ(run("update ado, force"), 198);
    EXPECT_NE(take().find("contents entry ../../outside.ado climbs above the folder of "), std::string::npos);
    EXPECT_EQ(read_file(updates + "o/outside.ado"), "<missing>");
    write_file(src_ + "/files/ado/contents", "21sep2000 a.ado\n");
    mkdir(path("elsewhere").c_str(), 0755);
    // rmdir takes only an empty folder, so a.ado goes first; the link can then take the folder's
    // place.
    std::remove((updates + "a/a.ado").c_str());
    rmdir((updates + "a").c_str());
    symlink(path("elsewhere").c_str(), (updates + "a").c_str());
    EXPECT_EQ(run("update ado, force"), 603);
    EXPECT_NE(take().find("cannot install through " + updates + "a: it is a symbolic link\n"), std::string::npos);
    EXPECT_EQ(read_file(path("elsewhere/a.ado")), "<missing>");
    std::remove((updates + "a").c_str());
    // No date file anywhere: the explanation and 601.
    std::remove(path("base/update").c_str());
    std::remove((updates + "update").c_str());
    take();
    EXPECT_EQ(run("update ado"), 601);
    EXPECT_NE(take().find("missing or could not be opened or contains junk."), std::string::npos);
}

// A folder standing where an updated file goes refuses the update before
// anything is fetched or installed, naming it with the file error of a
// file that cannot be opened.
TEST_F(UpdateTest, AFolderWhereAFileGoesRefusesTheUpdate) {
    const std::string updates = path("updates") + "/";
    mkdir(updates.c_str(), 0755);
    mkdir((updates + "a").c_str(), 0755);
    mkdir((updates + "a/a.ado").c_str(), 0755);
    take();
    EXPECT_EQ(run("update ado, from(" + src_ + ")"), 603);
    const std::string out = take();
    EXPECT_NE(out.find("    2.  obtaining list of files to be updated\nfile " + updates + "a/a.ado could not be opened\n" +
                       updates + "a/a.ado is a folder, not a file\nr(603);\n"),
              std::string::npos)
        << out;
    // b/B.hlp has no obstacle of its own, so its absence shows that the check covers the whole
    // list before the first install. The date stays unset too, leaving the update due.
    EXPECT_EQ(read_file(updates + "b/B.hlp"), "<missing>");
    EXPECT_EQ(read_file(updates + "update"), "<missing>");
    struct stat st{};
    EXPECT_TRUE(stat((updates + "a/a.ado").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

TEST_F(UpdateTest, ExecutableDownload) {
    const std::string into = path("exe");
    mkdir(into.c_str(), 0755);
    take();
    ASSERT_EQ(run("update executable, from(" + src_ + ") into(" + into + ")"), 0);
    const std::string out = take();
    EXPECT_EQ(read_file(into + "/worvexnc.bin"), "bin");
    EXPECT_NE(out.find("    2.  downloading new executable\n\nNew executable successfully downloaded\n\nInstructions\n"
                       "    1.  Exit Orvex\n    2.  Move worvexnc.bin from " + into + "/\n"),
              std::string::npos);
    EXPECT_NE(out.find("    4.  Rename worvexnc.exe to worvexnc.old\n"), std::string::npos);
    // The name is given with .exe but fetched and stored with .bin. The instructions are printed
    // for the default executable alone.
    ASSERT_EQ(run("update executable, into(" + into + ") name(new.exe)"), 0);
    EXPECT_EQ(read_file(into + "/new.bin"), "new");
    EXPECT_EQ(take().find("Instructions"), std::string::npos);
    // A file name is at most 11 characters, as a class name is.
    write_file(src_ + "/files/dozer/elevenc.bin", "eleven");
    // The extension counts: "elevenc.exe" is 7 + 1 + 3 = 11 characters and passes, while
    // "elevenc.exe1" below has 12 and is refused.
    ASSERT_EQ(run("update executable, into(" + into + ") name(elevenc.exe)"), 0) << take();
    EXPECT_EQ(read_file(into + "/elevenc.bin"), "eleven");
    for (const char* name : {"elevenc.exe1", "abcdefghijklmnopqrstu.exe"}) {
        // Puts a matching .bin in the source, so that 198 can come only from the length of the
        // name.
        write_file(src_ + "/files/dozer/" + std::string(name).substr(0, std::string(name).find('.')) + ".bin", "long");
        EXPECT_EQ(run("update executable, into(" + into + ") name(" + name + ")"), 198) << name;
    }
    EXPECT_EQ(read_file(into + "/abcdefghijklmnopqrstu.bin"), "<missing>");
    take();
    // Earlier than the installed 15 Aug 2000, which counts as up to date just as an equal date
    // does.
    write_file(src_ + "/files/dozer/update", "1 Jan 2000");
    ASSERT_EQ(run("update executable, into(" + into + ")"), 0);
    EXPECT_NE(take().find("executable already up to date\n"), std::string::npos);
    // Another class, from its own folder; a class name is at most 11
    // characters.
    mkdir((src_ + "/files/chip").c_str(), 0755);
    // The class folder has its own date file, so the old date just written for the default class
    // does not hold this download back.
    write_file(src_ + "/files/chip/update", "02sep2000\n");
    write_file(src_ + "/files/chip/worvexnc.bin", "chip");
    ASSERT_EQ(run("update executable, into(" + into + ") class(chip)"), 0);
    EXPECT_EQ(read_file(into + "/worvexnc.bin"), "chip");
    EXPECT_EQ(take().find("Instructions"), std::string::npos);
    // Twelve characters, one over the limit. The next line shows that the option's name cannot be
    // shortened.
    EXPECT_EQ(run("update executable, into(" + into + ") class(abcdefghijkl)"), 198);
    EXPECT_EQ(run("update executable, into(" + into + ") cla(chip)"), 198);
}

// A web source, served on 127.0.0.1 through the proxy setting so that its
// address is fixed before the server's port is known; its certificate is
// signed with a key the test makes.
class WebUpdateTest : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        saved_proxy_ = g_proxy;
    }
    void TearDown() override {
        g_proxy = saved_proxy_;
        UpdateTest::TearDown();
    }
    // The signature covers the site's address, the contents list and the expiry date, so a test
    // can break one of them and leave the others good.
    std::string certificate(const std::string& contents, const char* expires = "31 Dec 2099") {
        return signer_.certificate(SITE, contents, expires);
    }
    static TestHttpServer::Answer at(const std::string& p, const std::string& body) {
        TestHttpServer::Answer a{{"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body}};
        a.path = "http://updates.test:80/u/" + p;   // the request line through a proxy
        return a;
    }
    // Runs update ado from the site serving the contents list and the
    // certificate given; the code.
    int update_ado(const std::string& contents, const std::string& cert) {
        // The server is built first because its port is not known until then, and it lives for
        // this one call. The proxy is switched off again before returning.
        TestHttpServer server({at("orvex.upd", "600 files\n"), at("files/ado/update", "20 Sep 2000\n"),
                               at("files/ado/contents", contents), at("files/ado/a.ado", ADO),
                               at("files/orvex.ctf", cert)});
        g_proxy.use_proxy = 1;
        net_set_proxy_host("127.0.0.1");
        net_set_proxy_port(server.port());
        int rc = run("update ado, from(" + SITE + ")");
        g_proxy.use_proxy = 0;
        return rc;
    }

    // Must stay in step with the address built in at(), which is the same one with port 80 written
    // out.
    static inline const std::string SITE = "http://updates.test/u/";
    static inline const std::string ADO = "prog a\n";
    UpdateSigner signer_;

private:
    ProxySettings saved_proxy_;
};

TEST_F(WebUpdateTest, SignedSourcesInstallAndOthersAreRefused) {
    const std::string a_ado = path("updates") + "/a/a.ado";
    // The digest is of the file as served, with LF, not of the installed copy, which has CR LF.
    const std::string good = "20sep2000 a.ado sha256=" + sha256_hex(ADO) + "\n";
    // No key set: refused, naming the setting.
    take();
    EXPECT_EQ(update_ado(good, certificate(good)), 610);
    EXPECT_NE(take().find("preference Network\\updatekey, which is not set"), std::string::npos);
    EXPECT_EQ(read_file(a_ado), "<missing>");

    // From here on the key is known, so each refusal below has its own cause.
    set_pref("Network\\updatekey=" + signer_.key_hex());
    // A file whose digest differs from the signed list's.
    const std::string wrong = "20sep2000 a.ado sha256=" + sha256_hex("other") + "\n";
    EXPECT_EQ(update_ado(wrong, certificate(wrong)), 639);
    EXPECT_NE(take().find("checksums do not match"), std::string::npos);
    EXPECT_EQ(read_file(a_ado), "<missing>");
    // A list that is not the one the certificate signed.
    EXPECT_EQ(update_ado(wrong, certificate(good)), 639);
    // An entry without a digest is not installed from the web.
    EXPECT_EQ(update_ado("20sep2000 a.ado\n", certificate("20sep2000 a.ado\n")), 639);
    // A certificate signed by another key, changed, or expired.
    std::string forged = certificate(good);
    // Turns the expiry year 2099 into 3099 after signing. The date is still in the future, so the
    // refusal is due to the signature, not to expiry.
    forged[forged.find("2099")] = '3';
    EXPECT_EQ(update_ado(good, forged), 610);
    EXPECT_NE(take().find(SITE + " is not a valid update site\n"), std::string::npos);
    EXPECT_EQ(update_ado(good, certificate(good, "1 Jan 2001")), 610);
    EXPECT_NE(take().find("Site's certificate has expired\n"), std::string::npos);
    EXPECT_EQ(read_file(a_ado), "<missing>");

    // Run last, after all the refusals, to show that they leave neither a lock nor a changed date
    // that would stop a good update.
    ASSERT_EQ(update_ado(good, certificate(good)), 0) << take();
    EXPECT_EQ(read_file(a_ado), "prog a\r\n");
}

TEST_F(UpdateTest, ViewerPage) {
    out_hyper_begin(HYPER_PAGE);
    std::string name = out_hyper_page_name();
    // The argument is what would follow the word update in a command; empty gives the starting
    // page. A link is written as "@", the command, "!", the words shown, "@".
    net_update_page("");
    out_hyper_end(0);
    std::string text = read_file(name);
    EXPECT_NE(text.find("^update^\n"), std::string::npos);
    EXPECT_NE(text.find("        @update:from DISKETTE!floppy drive@ (such as an KJR diskette)\n"), std::string::npos);
    EXPECT_NE(text.find("(@back:!click here to return to the previous screen@)\n"), std::string::npos);
    out_hyper_begin(HYPER_PAGE);
    name = out_hyper_page_name();
    // An error ends up in the page itself, with its return code, for the reader to see.
    net_update_page(("query, from(" + path("nosuch") + ")").c_str());
    out_hyper_end(0);
    EXPECT_NE(read_file(name).find("\nr(601);\n"), std::string::npos);
}

}  // namespace
