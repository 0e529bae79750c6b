// Tests of the messages of the file commands and of the file-name argument
// that they share with the site commands.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "engine/tokenizer.h"
#include "net/file_arg.h"
#include "tests/unit/test_support.h"

namespace {

// Checks return codes and printed text of mkdir, checksum, net from and copy, and of the argument
// check behind the last two kinds of message. Commands go through run() as whole lines, and take()
// then hands over what they printed; a failing command line also ends in its r() code, which the
// direct calls of net_check_file_arg do not print. Files are made in the directory that make_dir()
// sets up.
class FileCmdsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        make_dir();
    }
};

TEST_F(FileCmdsTest, MkdirOfAnExistingDirectory) {
    std::string d = path("d");
    EXPECT_EQ(run("mkdir " + d), 0);
    EXPECT_EQ(take(), "");
    EXPECT_EQ(run("mkdir " + d), 693);
    EXPECT_EQ(take(), "could not create directory " + d + "\nr(693);\n");
}

// public opens the new directory to every user; without it the umask
// decides.
TEST_F(FileCmdsTest, MkdirModes) {
    // The mask is fixed so that the modes are known: 0777 less 022 is 0755 for plain, while public
    // gives the full 0777. It belongs to the whole process and is put back before the checks.
    const mode_t saved = umask(022);
    EXPECT_EQ(run("mkdir " + path("plain")), 0);
    EXPECT_EQ(run("mkdir " + path("open") + "/, public"), 0);
    umask(saved);
    struct stat st{};
    ASSERT_EQ(stat(path("plain").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(stat(path("open").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0777u);
}

TEST_F(FileCmdsTest, ChecksumPrintsItsLine) {
    write_file(path("abc"), "abc");
    EXPECT_EQ(run("checksum " + path("abc")), 0);
    EXPECT_EQ(take(), "Checksum for " + path("abc") + " = 1219131554, size = 3\n");
}

TEST_F(FileCmdsTest, FileArgumentsOfSiteCommands) {
    const std::string long_name = "abcdefghijklmnopqrstuvwxyz" + std::string(4100, 'm') + "0123456789ABCDEFGHIJ";
    struct Case {
        std::string line;
        int rc;
        std::string dest;
        std::string message;   // inside a site command
    };
    // The limit lies between 255 characters, accepted, and 19 + 237 = 256, refused. A long name is
    // reported by its first 19 and last 15 characters with dots between.
    const Case cases[] = {
        {"\"my file.txt\" rest", 0, "my file.txt", ""},
        {"http://h/x.pkg", 0, "http://h/x.pkg", ""},
        {"", 198, "", "The file or URL specified, <nothing>, is invalid\n"},
        {long_name, 198, "", "The file or URL specified, abcdefghijklmnopqrs...56789ABCDEFGHIJ, is invalid\n"},
        {std::string(255, 'n'), 0, std::string(255, 'n'), ""},
        {"abcdefghijklmnopqrs" + std::string(237, 'n'), 198, "",
         "The file or URL specified, abcdefghijklmnopqrs...nnnnnnnnnnnnnnn, is invalid\n"},
    };
    for (const Case& c : cases) {
        for (bool site : {true, false}) {
            char dest[PATH_BUF] = "";
            // The check takes its argument from the tokenizer, so the line is set anew for both
            // values of site.
            tok_set_input(c.line.c_str());
            EXPECT_EQ(net_check_file_arg(dest, sizeof dest, site), c.rc) << c.line.substr(0, 30);
            if (c.rc == 0) {
                EXPECT_EQ(std::string(dest), c.dest);
            }
            EXPECT_EQ(take(), c.rc == 0 ? "" : site ? c.message : "invalid syntax\n") << c.line.substr(0, 30);
        }
    }
}

// A 300-character name: after net from the shortened name, after copy the
// plain report.
TEST_F(FileCmdsTest, OverlongNamesInCommands) {
    // The slash and 299 letters make 300 characters. The first 19 shown are therefore the slash
    // and 18 letters.
    const std::string name = "/" + std::string(299, 'q');
    EXPECT_EQ(run("net from " + name), 198);
    EXPECT_EQ(take(), "The file or URL specified, /" + std::string(18, 'q') + "..." + std::string(15, 'q') +
                          ", is invalid\nr(198);\n");
    EXPECT_EQ(run("copy " + name + " " + path("x")), 198);
    EXPECT_EQ(take(), "invalid syntax\nr(198);\n");
}

}  // namespace
