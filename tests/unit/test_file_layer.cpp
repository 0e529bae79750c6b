// Tests of the file layer: the open flags, the file messages, reads and
// writes in pieces, text mode, checked writes, names and extensions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/file_layer.h"
#include "engine/interp.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "engine/sysdir.h"
#include "engine/tokenizer.h"
#include "tests/unit/test_support.h"

namespace {

// Each test runs in a fresh directory of its own.
class FileLayerTest : public EngineTest {
protected:
    // The tests use bare relative names, so the process moves into the new directory. The old one
    // must be read before chdir, as TearDown needs it to get back.
    void SetUp() override {
        EngineTest::SetUp();
        make_dir();
        ASSERT_NE(getcwd(old_cwd_, sizeof old_cwd_), nullptr);
        ASSERT_EQ(chdir(dir().c_str()), 0);
    }
    // The working directory belongs to the whole process. It is restored before the base class
    // tears down, so that a later test does not start inside this one's directory.
    void TearDown() override {
        EXPECT_EQ(chdir(old_cwd_), 0);
        EngineTest::TearDown();
    }

    // file_open takes a writable buffer and may change the name in it, as the path search below
    // shows, so a literal is copied first. The changed name is lost to the caller; a test that
    // needs it calls file_open itself.
    static int open_name(const char* name, int flags) {
        char buf[PATH_BUF];
        std::snprintf(buf, sizeof buf, "%s", name);
        return file_open(buf, flags);
    }

private:
    char old_cwd_[PATH_BUF] = {};
};

TEST_F(FileLayerTest, WriteRefusesAnExistingFileAndLeavesIt) {
    write_file("old.dta", "keep");
    // A failed open returns the message code negated, -602 for message 602, so that it cannot be
    // mistaken for a descriptor, which is 0 or more.
    EXPECT_EQ(open_name("old.dta", FOPEN_WRITE), -602);
    EXPECT_EQ(take(), "file old.dta already exists\n");
    EXPECT_EQ(read_file("old.dta"), "keep");
    // Quietly: the same code and no message.
    EXPECT_EQ(open_name("old.dta", FOPEN_WRITE | FOPEN_QUIET), -602);
    EXPECT_EQ(take(), "");
}

TEST_F(FileLayerTest, ReplaceErasesAndNotesAMissingFile) {
    write_file("old.dta", "keep");
    int fd = open_name("old.dta", FOPEN_WRITE | FOPEN_REPLACE);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(take(), "");
    EXPECT_EQ(file_write(fd, "new", 3), 3);
    file_close(fd);
    EXPECT_EQ(read_file("old.dta"), "new");

    // With replace a missing file is no error: the open succeeds and only the note tells of it.
    // FOPEN_QUIET suppresses the note as it does the error messages.
    fd = open_name("fresh.dta", FOPEN_WRITE | FOPEN_REPLACE);
    ASSERT_GE(fd, 0);
    file_close(fd);
    EXPECT_EQ(take(), "(Note: file fresh.dta not found)\n");
    EXPECT_EQ(read_file("fresh.dta"), "");

    fd = open_name("quiet.dta", FOPEN_WRITE | FOPEN_REPLACE | FOPEN_QUIET);
    ASSERT_GE(fd, 0);
    file_close(fd);
    EXPECT_EQ(take(), "");
}

TEST_F(FileLayerTest, AppendCreatesAMissingFileAfterTheNote) {
    int fd = open_name("log.txt", FOPEN_APPEND);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(file_write(fd, "one\n", 4), 4);
    file_close(fd);
    EXPECT_EQ(take(), "(Note: file log.txt not found)\n");
    // The second open finds the file, so there is no note, and the write lands after the first
    // line instead of over it.
    fd = open_name("log.txt", FOPEN_APPEND);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(file_write(fd, "two\n", 4), 4);
    file_close(fd);
    EXPECT_EQ(take(), "");
    EXPECT_EQ(read_file("log.txt"), "one\ntwo\n");
}

// A name that is there but cannot be replaced or appended to (here a
// folder, which root cannot erase either) is not noted as missing: only the
// open's failure is reported.
TEST_F(FileLayerTest, AFileThatIsThereIsNotNotedAsMissing) {
    ASSERT_EQ(mkdir("d.log", 0700), 0);
    // Both ways of opening have to fail with the same code and a single message. The int{} gives
    // the list one element type, which the loop needs.
    for (int flags : {FOPEN_WRITE | FOPEN_REPLACE, int{FOPEN_APPEND}}) {
        EXPECT_EQ(open_name("d.log", flags), -603) << flags;
        EXPECT_EQ(take(), "file d.log could not be opened\n") << flags;
    }
}

TEST_F(FileLayerTest, ReadingAMissingFileGives601) {
    // Flags of 0 mean opening for reading. Quiet changes only what is printed, not the code.
    EXPECT_EQ(open_name("nosuch.dta", 0), -601);
    EXPECT_EQ(take(), "file nosuch.dta not found\n");
    EXPECT_EQ(open_name("nosuch.dta", FOPEN_QUIET), -601);
    EXPECT_EQ(take(), "");
    // A directory is not a file to read.
    ASSERT_EQ(mkdir("sub", 0700), 0);
    EXPECT_EQ(open_name("sub", FOPEN_QUIET), -601);
    // Other drives than c: do not exist here.
    EXPECT_EQ(open_name("d:\\data\\auto.dta", FOPEN_QUIET), -601);
}

TEST_F(FileLayerTest, LeadingQuoteAndBackslashesAreAccepted) {
    ASSERT_EQ(mkdir("sub", 0700), 0);
    write_file("sub/a.txt", "x");
    // The name holds an opening quote and no closing one. The quote is dropped and the backslash
    // read as a separator, so this opens sub/a.txt.
    int fd = open_name("\"sub\\a.txt", 0);
    ASSERT_GE(fd, 0);
    file_close(fd);
}

TEST_F(FileLayerTest, CreatedFilesArePrivateUnlessPublic) {
    // A known mask makes the modes predictable. Under 022 the public file comes out as 0644, which
    // is 0666 less the mask, while the private one has 0600, where the mask has nothing to take
    // away.
    mode_t old = umask(022);
    int fd = open_name("private.dta", FOPEN_WRITE);
    ASSERT_GE(fd, 0);
    file_close(fd);
    fd = open_name("public.dta", FOPEN_WRITE | FOPEN_PUBLIC);
    ASSERT_GE(fd, 0);
    file_close(fd);
    umask(old);
    struct stat st;
    ASSERT_EQ(stat("private.dta", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat("public.dta", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(FileLayerTest, WritingNeverFollowsALinkPlantedInItsPlace) {
    // The link's target does not exist. An open that followed the link would create target.txt, so
    // its absence after each attempt shows that the link was not followed.
    ASSERT_EQ(symlink("target.txt", "planted.txt"), 0);
    EXPECT_LT(open_name("planted.txt", FOPEN_WRITE | FOPEN_QUIET), 0);
    EXPECT_EQ(read_file("target.txt"), "<missing>");
    EXPECT_LT(open_name("planted.txt", FOPEN_APPEND | FOPEN_QUIET), 0);
    EXPECT_EQ(read_file("target.txt"), "<missing>");
    // Replacing erases the link itself and creates a file in its place.
    int fd = open_name("planted.txt", FOPEN_WRITE | FOPEN_REPLACE | FOPEN_QUIET);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(file_write(fd, "new", 3), 3);
    file_close(fd);
    EXPECT_EQ(read_file("target.txt"), "<missing>");
    struct stat st;
    // lstat looks at the name itself, where stat would follow a link. A regular file here means
    // that the link is gone.
    ASSERT_EQ(lstat("planted.txt", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(FileLayerTest, DeviceNamesLoseTheirColon) {
    // With the device flag the trailing colon is cut off before the open, so the file made is
    // named dev.
    int fd = open_name("dev:", FOPEN_WRITE | FOPEN_DEVICE);
    ASSERT_GE(fd, 0);
    file_close(fd);
    EXPECT_EQ(read_file("dev"), "");
    // Without the device flag the colon is part of the name.
    write_file("other", "x");
    EXPECT_EQ(open_name("other:", FOPEN_QUIET), -601);
    fd = open_name("other:", FOPEN_DEVICE);
    ASSERT_GE(fd, 0);
    file_close(fd);
}

TEST_F(FileLayerTest, SearchLooksAlongPathForSimpleNamesOnly) {
    ASSERT_EQ(mkdir("bin", 0700), 0);
    write_file("bin/tool.do", "x");
    // The search path is a global buffer shared with other tests, so its full contents are saved
    // here and copied back at the end.
    char saved[PATH_BUF];
    std::memcpy(saved, g_env_path, sizeof saved);
    // Entries are separated by colons. The first does not exist, so the search has to go on past a
    // failed entry to reach bin.
    std::snprintf(g_env_path, PATH_BUF, "/nonexistent:%s/bin", dir().c_str());
    // This calls file_open directly because the path found is written back into the buffer, which
    // must therefore have room for a full path and not just for the short name.
    char name[PATH_BUF] = "tool.do";
    int fd = file_open(name, FOPEN_SEARCH);
    ASSERT_GE(fd, 0);
    file_close(fd);
    EXPECT_EQ(std::string(name), dir() + "/bin/tool.do");
    // A name with a directory is not searched, nor is one without the flag.
    EXPECT_EQ(open_name("./tool.do", FOPEN_SEARCH | FOPEN_QUIET), -601);
    EXPECT_EQ(open_name("tool.do", FOPEN_QUIET), -601);
    std::memcpy(g_env_path, saved, sizeof saved);
}

TEST_F(FileLayerTest, TextModeTurnsCrLfIntoLfWhenReading) {
    write_file("t.txt", "a\r\nb\r\n\rc\r\r\nd\r");
    // Only a CR directly before an LF is dropped. The lone CR before c stays, of the two CRs after
    // c the first stays, and the CR at the end of the file stays, so 13 bytes become 10.
    int fd = open_name("t.txt", FOPEN_TEXT);
    ASSERT_GE(fd, 0);
    char buf[64];
    long long n = file_read(fd, buf, sizeof buf);
    file_close(fd);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "a\nb\n\rc\r\nd\r");
    // One byte at a time: a CR at the end of a read looks at the next byte.
    fd = open_name("t.txt", FOPEN_TEXT);
    ASSERT_GE(fd, 0);
    std::string s;
    char c;
    while (file_read(fd, &c, 1) == 1) s += c;
    file_close(fd);
    EXPECT_EQ(s, "a\nb\n\rc\r\nd\r");
    // Without the flag the bytes come as they are, also on the number of a
    // text descriptor that was closed behind the layer's back.
    fd = open_name("t.txt", FOPEN_TEXT);
    ASSERT_GE(fd, 0);
    // Plain close() goes past file_close, so the layer is not told. The system hands out the
    // lowest free number, so the next open gets the same descriptor, and the text mode noted for
    // it must not carry over. All 13 bytes have to arrive.
    close(fd);
    fd = open_name("t.txt", 0);
    ASSERT_GE(fd, 0);
    n = file_read(fd, buf, sizeof buf);
    file_close(fd);
    EXPECT_EQ(n, 13);
}

TEST_F(FileLayerTest, TextModeAppendWritesCrLf) {
    // The count returned is that of the caller's bytes, 4, although 6 are stored once each LF has
    // become CR LF. Callers can thus compare it with the length they passed.
    int fd = open_name("t.txt", FOPEN_APPEND | FOPEN_TEXT | FOPEN_QUIET);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(file_write(fd, "a\nb\n", 4), 4);
    file_close(fd);
    EXPECT_EQ(read_file("t.txt"), "a\r\nb\r\n");
    // A file created for writing is always binary.
    fd = open_name("w.txt", FOPEN_WRITE | FOPEN_TEXT);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(file_write(fd, "a\n", 2), 2);
    file_close(fd);
    EXPECT_EQ(read_file("w.txt"), "a\n");
}

TEST_F(FileLayerTest, LargeReadsStopOnlyAtTheEnd) {
    std::string data(20000, 'x');
    // A running alphabet replaces the fill, so that a block read twice, skipped or shifted would
    // show in the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
    write_file("big.bin", data);
    int fd = open_name("big.bin", 0);
    ASSERT_GE(fd, 0);
    std::vector<char> buf(40000);
    // Twice the file's size is asked for. A count below the request means that the end was
    // reached, not that the read stopped halfway.
    EXPECT_EQ(file_read(fd, buf.data(), 40000), 20000);
    EXPECT_EQ(std::string(buf.data(), 20000), data);
    file_close(fd);

    // A pipe that delivers in small parts: a large read gathers all of them.
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::string big(40000, 'q');
    // The child sends 8 parts of 5000 bytes with a pause after each. A single read() on a pipe
    // returns what is there at the moment, so file_read has to repeat it until it has 40000 bytes.
    // The child leaves by _exit so that it does not run the exit handlers or flush the buffers it
    // inherited from the test program.
    pid_t child = fork();
    if (child == 0) {
        for (size_t off = 0; off < big.size(); off += 5000) {
            if (write(p[1], big.data() + off, 5000) != 5000) _exit(1);
            usleep(1000);
        }
        _exit(0);
    }
    // The parent's copy of the writing end is closed before reading. While it was open, the pipe
    // would not report its end, and the read would hang if the child stopped early.
    close(p[1]);
    EXPECT_EQ(file_read(p[0], buf.data(), 40000), 40000);
    close(p[0]);
    int status = 0;
    // Collects the finished child, so that it does not remain as a zombie process.
    waitpid(child, &status, 0);
}

TEST_F(FileLayerTest, CheckedWritesRememberTheirFirstFailure) {
    // Writes to this Linux device fail as if the disk were full, which gives a failure on demand.
    // Systems without it skip the test.
    int full = open("/dev/full", O_WRONLY);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    int fd = open_name("out.bin", FOPEN_WRITE);
    ASSERT_GE(fd, 0);
    file_write_checked_reset();
    // The result is 0 for success and 1 for failure, and the failure is remembered across
    // descriptors: after cd fails on the full device, ef is held back although its own file is
    // fine. So out.bin ends up with ab and gh only.
    EXPECT_EQ(file_write_checked(fd, "ab", 2), 0);
    EXPECT_EQ(file_write_checked(full, "cd", 2), 1);
    // Nothing more is written until the reset.
    EXPECT_EQ(file_write_checked(fd, "ef", 2), 1);
    file_write_checked_reset();
    EXPECT_EQ(file_write_checked(fd, "gh", 2), 0);
    file_close(fd);
    close(full);
    EXPECT_EQ(read_file("out.bin"), "abgh");
}

TEST_F(FileLayerTest, OpenForRewritingKeepsTheContents) {
    write_file("post.dta", "abcdef");
    // The file is opened without being cut, at its start: XY replaces ab and cdef stays. Failures
    // give a plain -1 without a message, unlike the negated codes of file_open.
    int fd = file_open_rw("post.dta", 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(file_write(fd, "XY", 2), 2);
    file_close(fd);
    EXPECT_EQ(read_file("post.dta"), "XYcdef");
    EXPECT_EQ(file_open_rw("post.dta:", 0), -1);
    EXPECT_EQ(file_open_rw("missing.dta", 0), -1);
    EXPECT_EQ(take(), "");
}

TEST_F(FileLayerTest, EraseReportsWhetherTheFileWent) {
    write_file("gone.tmp", "x");
    EXPECT_EQ(file_erase("gone.tmp"), 0);
    // The file is already gone, so erasing it again must report failure with a nonzero result.
    EXPECT_NE(file_erase("gone.tmp"), 0);
    EXPECT_FALSE(file_exists("gone.tmp"));
}

TEST_F(FileLayerTest, MkdirHandlesTrailingSeparators) {
    // Without a name, or with nothing but the root, there is no directory to make, and the result
    // is 1.
    EXPECT_EQ(file_mkdir("", 0), 1);
    EXPECT_EQ(file_mkdir("/", 0), 1);
    EXPECT_EQ(file_mkdir("one/", 0), 0);
    // Needs the directory one from the call before. Backslashes separate the parts as slashes do,
    // and the one at the end is ignored. The second argument of 1 is what the mode check below is
    // about.
    EXPECT_EQ(file_mkdir("one\\two\\", 1), 0);
    struct stat st;
    ASSERT_EQ(stat("one/two", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0744u);
    // An existing directory cannot be made again.
    EXPECT_EQ(file_mkdir("one", 0), 1);
}

TEST_F(FileLayerTest, DefaultExtensionsAndThePrefix) {
    struct Case {
        const char* prefix;
        const char* name;
        const char* want;
    };
    // A dot counts as an extension only after the last separator, so a.b/auto still gets .dta.
    // Names ending in a colon and the empty name are left alone. The prefix is joined with a slash
    // unless it already ends in a slash or a colon, and it is left off names that start with a
    // separator, a drive or a URL scheme.
    const Case cases[] = {
        {"", "auto", "auto.dta"},
        {"", "auto.old", "auto.old"},
        {"", "a.b/auto", "a.b/auto.dta"},
        {"", "a.b\\auto", "a.b\\auto.dta"},
        {"", "lpt1:", "lpt1:"},
        {"", "", ""},
        {"/data", "auto", "/data/auto.dta"},
        {"/data/", "sub/auto.old", "/data/sub/auto.old"},
        {"c:", "auto", "c:auto.dta"},
        {"/data", "c:\\auto", "c:\\auto.dta"},
        {"/data", "/abs/auto", "/abs/auto.dta"},
        {"/data", "\\abs\\auto", "\\abs\\auto.dta"},
        {"/data", "prn:", "prn:"},
        {"/data", "http://h/auto", "http://h/auto.dta"},
    };
    for (const Case& c : cases) {
        // file_add_ext reads the prefix from the global settings as well as adding the extension,
        // so it is set anew for each case.
        std::snprintf(g_set.prefix, sizeof g_set.prefix, "%s", c.prefix);
        char name[PATH_BUF];
        std::snprintf(name, sizeof name, "%s", c.name);
        EXPECT_EQ(file_add_ext(name, "dta"), 0);
        EXPECT_STREQ(name, c.want) << "prefix \"" << c.prefix << "\" name \"" << c.name << "\"";
    }
    // A result that does not fit is refused, never cut: a cut name would
    // name another file.
    std::snprintf(g_set.prefix, sizeof g_set.prefix, "/p");
    // The result /p/abcdef takes 9 characters and the closing null, 10 bytes, and the buffer has
    // 8. The call gives 603 and the name must stay as it was.
    char small[8] = "abcdef";
    EXPECT_EQ(file_apply_prefix(small, sizeof small), 603);
    EXPECT_STREQ(small, "abcdef");
    // The prefix has to be emptied first, or it would count towards the sizes below. Then
    // abcdef.dta needs 10 characters and the null: 11 bytes just fit and 10 are refused.
    g_set.prefix[0] = 0;
    char fits[11] = "abcdef";
    EXPECT_EQ(file_add_ext(fits, "dta", sizeof fits), 0);
    EXPECT_STREQ(fits, "abcdef.dta");
    char one_short[10] = "abcdef";
    EXPECT_EQ(file_add_ext(one_short, "dta", sizeof one_short), 603);
    EXPECT_STREQ(one_short, "abcdef");
}

TEST_F(FileLayerTest, SwapBytesReversesFields) {
    unsigned char one[1] = {7};
    // A field of one byte has nothing to swap and must stay unchanged.
    file_swap_bytes(one, 1);
    EXPECT_EQ(one[0], 7);
    unsigned char two[2] = {1, 2};
    file_swap_bytes(two, 2);
    EXPECT_EQ(two[0], 2);
    EXPECT_EQ(two[1], 1);
    unsigned char eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    file_swap_bytes(eight, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(eight[i], 8 - i);
    double d = 1.5;
    // The swap works in place on raw bytes, so doing it twice must give back the same number. The
    // value is not looked at in between, when its bytes are reversed.
    file_swap_bytes(&d, 8);
    file_swap_bytes(&d, 8);
    EXPECT_EQ(d, 1.5);
}

TEST_F(FileLayerTest, TimeStampIsSeventeenCharacters) {
    // The minute may turn between this line and the stamp. Taking the time before and after the
    // call and accepting either keeps the test from failing then.
    std::time_t before = std::time(nullptr);
    char stamp[18];
    // The buffer is filled with z so that a byte left unwritten, or a missing closing null, shows
    // up in the length or the pattern.
    std::memset(stamp, 'z', sizeof stamp);
    dta_time_stamp(stamp);
    std::time_t after = std::time(nullptr);
    EXPECT_EQ(std::strlen(stamp), 17u);
    EXPECT_TRUE(matches(stamp, "[ 123][0-9] [A-Z][a-z]{2}[ 0-9]{4}[0-9] [0-9]{2}:[0-9]{2}"))
        << stamp;
    // It names the minute of the call.
    bool matched = false;
    for (std::time_t t : {before, after}) {
        std::tm tm{};
        localtime_r(&t, &tm);
        static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        char want[32];
        // The widths add up to 17: 2 for the day, a space, 3 for the month, 5 for the year with
        // its leading blank, a space and 5 for the time. tm_mon counts from 0, so it indexes the
        // table directly, and tm_year counts from 1900.
        std::snprintf(want, sizeof want, "%2d %s%5d %02d:%02d", tm.tm_mday, months[tm.tm_mon],
                      tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
        matched = matched || std::strcmp(want, stamp) == 0;
    }
    EXPECT_TRUE(matched) << stamp;
}

TEST_F(FileLayerTest, FileMessagesByCode) {
    struct Case {
        int code;
        const char* name;
        const char* want;
    };
    // A null name drops the name from the sentence, and a code without a text of its own, such as
    // 650, falls back to a general one with the number. 697 and 698 are notices, not errors, but
    // go through the same function.
    const Case cases[] = {
        {601, "auto.dta", "file auto.dta not found\n"},
        {601, nullptr, "file not found\n"},
        {602, "auto.dta", "file auto.dta already exists\n"},
        {603, "auto.dta", "file auto.dta could not be opened\n"},
        {609, "auto.dta", "file auto.dta xp format\n"},
        {610, "auto.dta", "file auto.dta not Orvex format\n"},
        {661, "http://h/x", "host or file http://h/x not found\n"},
        {692, "auto.dta", "file auto.dta I/O error on read\n"},
        {693, "auto.dta", "file auto.dta I/O error on write\n"},
        {697, "auto.dta", "file auto.dta saved\n"},
        {698, "auto.dta", "(Note: file auto.dta not found)\n"},
        {699, "auto.dta", "insufficient disk space\n"},
        {650, "auto.dta", "file auto.dta error 650\n"},
    };
    for (const Case& c : cases) {
        // Set before each call so that the last check can tell whether file_error put the style
        // back after printing. The code is returned unchanged, so a caller can report and return
        // it in one step.
        g_out.style = STYLE_RESULT;
        EXPECT_EQ(file_error(c.code, c.name), c.code);
        EXPECT_EQ(take(), c.want) << c.code;
        EXPECT_EQ(g_out.style, STYLE_RESULT);
    }
}

// ---------------------------------------------------------------- directories

// The directory commands, with the system directories restored afterwards.
class DirTest : public FileLayerTest {
protected:
    // The system directories are globals, so they are saved and replaced by fixed paths that the
    // expected texts can name. The program directory is kept apart from the other six. realpath
    // resolves links in the test directory's name, because getcwd reports the resolved path and
    // the comparisons would otherwise fail where the temporary directory is reached through a
    // link.
    void SetUp() override {
        FileLayerTest::SetUp();
        std::memcpy(saved_sysdir_, g_sysdir, sizeof saved_sysdir_);
        std::memcpy(saved_prog_, g_prog_dir, sizeof saved_prog_);
        std::snprintf(g_prog_dir, PATH_BUF, "/opt/orvex/");
        const char* dirs[6] = {"/opt/orvex/ado/updates/", "/opt/orvex/ado/base/", "/opt/orvex/ado/site/",
                               "/home/u/ado/kjrplus/", "/home/u/ado/personal/", "/home/u/ado/"};
        // The order matters, since the tests address entries by index: 2 is SITE and 4 is
        // PERSONAL.
        for (int i = 0; i < 6; ++i) std::snprintf(g_sysdir[i], PATH_BUF, "%s", dirs[i]);
        ASSERT_NE(realpath(dir().c_str(), real_), nullptr);
    }
    void TearDown() override {
        std::memcpy(g_sysdir, saved_sysdir_, sizeof saved_sysdir_);
        std::memcpy(g_prog_dir, saved_prog_, sizeof saved_prog_);
        FileLayerTest::TearDown();
    }
    std::string real() const { return real_; }

private:
    char saved_sysdir_[6][PATH_BUF];
    char saved_prog_[PATH_BUF];
    char real_[PATH_BUF] = {};
};

TEST_F(DirTest, PwdAndCdWithoutArgument) {
    // Here run() gets the command's function and its arguments instead of a whole line, so
    // failures print their message without the r() line.
    EXPECT_EQ(run(cmd_pwd, ""), 0);
    EXPECT_EQ(take(), real() + "\n");
    EXPECT_EQ(run(cmd_cd, ""), 0);
    EXPECT_EQ(take(), real() + "\n");
    EXPECT_EQ(run(cmd_pwd, "x"), 198);
    EXPECT_EQ(take(), "invalid syntax\n");
}

TEST_F(DirTest, CdPrintsTheFullNewDirectory) {
    ASSERT_EQ(mkdir("sub", 0700), 0);
    ASSERT_EQ(mkdir("sub/my dir", 0700), 0);
    // The steps build on one another, since each cd starts from where the last one ended: into
    // sub, into its subdirectory, two levels up again, and back into sub with a slash at the end
    // that is not printed.
    EXPECT_EQ(run(cmd_cd, "sub"), 0);
    EXPECT_EQ(take(), real() + "/sub\n");
    // Besides printing the directory, cd also passes it to the status text.
    EXPECT_EQ(std::string(out_status_get()), real() + "/sub");
    EXPECT_EQ(run(cmd_cd, "\"my dir\""), 0);
    EXPECT_EQ(take(), real() + "/sub/my dir\n");
    EXPECT_EQ(run(cmd_cd, "..\\.."), 0);
    EXPECT_EQ(take(), real() + "\n");
    EXPECT_EQ(run(cmd_cd, "sub/"), 0);
    EXPECT_EQ(take(), real() + "/sub\n");
}

TEST_F(DirTest, CdFailures) {
    EXPECT_EQ(run(cmd_cd, "nosuch"), 170);
    EXPECT_EQ(take(), "unable to change to nosuch\n");
    EXPECT_EQ(run(cmd_cd, "q:\\data"), 170);
    EXPECT_EQ(take(), "unable to change to q:\\data\n");
    EXPECT_EQ(run(cmd_cd, "a b"), 198);
    EXPECT_EQ(take(), "invalid syntax\n");
    // From here on the commands see themselves as run under by, and all three must refuse with 190
    // before doing anything.
    g_flags.by_state = 1;
    for (auto h : {cmd_cd, cmd_pwd, cmd_sysdir}) {
        EXPECT_EQ(run(h, ""), 190);
        EXPECT_EQ(take(), "\nrequest may not be combined with by\n");
    }
    char now[PATH_BUF];
    // The failed commands must not have moved the process: it is still in the directory where the
    // test began.
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(std::string(now), real());
}

TEST_F(DirTest, SysdirListsTheSevenDirectories) {
    // The program directory comes first and then the six others in index order. The names are set
    // flush right in 8 columns, the length of PERSONAL.
    const std::string want =
        "   ORVEX:  /opt/orvex/\n"
        " UPDATES:  /opt/orvex/ado/updates/\n"
        "    BASE:  /opt/orvex/ado/base/\n"
        "    SITE:  /opt/orvex/ado/site/\n"
        " KJRPLUS:  /home/u/ado/kjrplus/\n"
        "PERSONAL:  /home/u/ado/personal/\n"
        "OLDPLACE:  /home/u/ado/\n";
    // list may be left out or shortened to l. The second loop holds what is refused: extra words,
    // a longer word and capitals.
    for (const char* args : {"", "list", "l", "li"}) {
        EXPECT_EQ(run(cmd_sysdir, args), 0) << args;
        EXPECT_EQ(take(), want) << args;
    }
    for (const char* args : {"list x", "lists", "foo", "SET"}) {
        EXPECT_EQ(run(cmd_sysdir, args), 198) << args;
        EXPECT_EQ(take(), "invalid syntax\n") << args;
    }
}

TEST_F(DirTest, SysdirSet) {
    struct Case {
        const char* args;
        int rc;
        const char* text;
        const char* personal;
    };
    // The stored directory ends in a slash: one is added if missing, and a backslash at the end is
    // replaced, while backslashes inside stay. The directory names are matched by case, so
    // personal is unknown. A null in the last column means that the entry must not change.
    const Case cases[] = {
        {"set PERSONAL /x/y/", 0, "", "/x/y/"},
        {"set PERSONAL /x/y\\", 0, "", "/x/y/"},
        {"set PERSONAL /x/y", 0, "", "/x/y/"},
        {"set PERSONAL \"/x/my dir\"", 0, "", "/x/my dir/"},
        {"set PERSONAL c:\\ado\\mine", 0, "", "c:\\ado\\mine/"},
        {"set personal /x", 111, "personal not found\n", nullptr},
        {"set ORVEX /x", 198, "may not reset ORVEX directory\n", nullptr},
        {"set PERSONAL", 198, "invalid syntax\n", nullptr},
        {"set PERSONAL /x extra", 198, "invalid syntax\n", nullptr},
        {"set 1bad /x", 198, "1bad invalid name\n", nullptr},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that a directory set by an earlier one cannot pass for the
        // result of this one.
        std::snprintf(g_sysdir[4], PATH_BUF, "/home/u/ado/personal/");
        EXPECT_EQ(run(cmd_sysdir, c.args), c.rc) << c.args;
        EXPECT_EQ(take(), c.text) << c.args;
        EXPECT_STREQ(g_sysdir[4], c.personal ? c.personal : "/home/u/ado/personal/") << c.args;
    }
    EXPECT_STREQ(g_prog_dir, "/opt/orvex/");
    EXPECT_EQ(run(cmd_sysdir, "set SITE /s"), 0);
    EXPECT_STREQ(g_sysdir[2], "/s/");
}

TEST_F(DirTest, SysdirPathOfKeywordsAndDirectories) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"ORVEX", "/opt/orvex/"},
        {"PERSONAL", "/home/u/ado/personal/"},
        {"OLDPLACE", "/home/u/ado/"},
        {"personal", "personal/"},
        {"/d", "/d/"},
        {"/d/", "/d/"},
        {"c:\\d\\", "c:\\d\\"},
        {"http://h/a", "http://h/a/"},
        {"http://h/a/", "http://h/a/"},
        {"http://h/a\\", "http://h/a\\/"},
        {"", ""},
    };
    for (const Case& c : cases) {
        char buf[PATH_BUF];
        std::snprintf(buf, sizeof buf, "%s", c.in);
        EXPECT_STREQ(file_sysdir_path(buf), c.out) << c.in;
    }
}

TEST_F(DirTest, RememberedDirectories) {
    ASSERT_EQ(mkdir("dialog", 0700), 0);
    // Directories are remembered by slot number: 0 holds the test's directory and 1 the dialog
    // folder. They can be restored in any order, and slot 2, which was not filled here, reports
    // false.
    file_save_cwd(0);
    ASSERT_EQ(chdir("dialog"), 0);
    file_save_cwd(1);
    EXPECT_TRUE(file_restore_cwd(0));
    char now[PATH_BUF];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(std::string(now), real());
    EXPECT_TRUE(file_restore_cwd(1));
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_EQ(std::string(now), real() + "/dialog");
    EXPECT_FALSE(file_restore_cwd(2));
    EXPECT_TRUE(file_restore_cwd(0));
}

}  // namespace

namespace {

// Names of the files in the directory, hidden ones left out.
std::string listing(const std::string& dir) {
    // The quotes keep a directory name with blanks together. Written to a pipe, ls gives one name
    // per line in sorted order, which the expected lists rely on.
    std::string cmd = "ls '" + dir + "'";
    std::string s;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) s += buf;
        pclose(p);
    }
    return s;
}

}  // namespace

// A file replaced whole: until the commit the old file stays, an abandoned
// write leaves it whole, and no temporary file is left either way.
TEST_F(FileLayerTest, ReplacedFilesChangeOnlyWhenTheWriteIsComplete) {
    write_file("data.txt", "old contents");
    // The order of calls is open, write to out.fd, then either commit or abandon. After either of
    // them the same variable can be used for the next open. Errors come back here as positive
    // codes, such as 602, not negated as from file_open.
    FileOutput out;
    ASSERT_EQ(file_output_open(&out, "data.txt", FOPEN_WRITE | FOPEN_REPLACE), 0);
    ASSERT_EQ(file_write(out.fd, "new", 3), 3);
    EXPECT_EQ(read_file("data.txt"), "old contents");
    file_output_abandon(&out);
    EXPECT_EQ(read_file("data.txt"), "old contents");
    EXPECT_EQ(listing(dir()), "data.txt\n");

    ASSERT_EQ(file_output_open(&out, "data.txt", FOPEN_WRITE | FOPEN_REPLACE), 0);
    ASSERT_EQ(file_write(out.fd, "new", 3), 3);
    ASSERT_EQ(file_output_commit(&out), 0);
    EXPECT_EQ(read_file("data.txt"), "new");
    EXPECT_EQ(listing(dir()), "data.txt\n");

    // Without replace an existing file is refused and left alone; a new
    // file abandoned is gone.
    EXPECT_EQ(file_output_open(&out, "data.txt", FOPEN_WRITE | FOPEN_QUIET), 602);
    ASSERT_EQ(file_output_open(&out, "fresh.txt", FOPEN_WRITE), 0);
    file_output_abandon(&out);
    EXPECT_EQ(read_file("fresh.txt"), "<missing>");
}

// A new file takes its name only at the commit, and never over a file that
// took the name meanwhile.
TEST_F(FileLayerTest, NewFilesAppearOnlyWhole) {
    FileOutput out;
    ASSERT_EQ(file_output_open(&out, "fresh.txt", FOPEN_WRITE), 0);
    ASSERT_EQ(file_write(out.fd, "new", 3), 3);
    // The new bytes are already written, but the list is empty: the final name is not there yet,
    // and the temporary one is hidden from ls.
    EXPECT_EQ(listing(dir()), "");
    ASSERT_EQ(file_output_commit(&out), 0);
    EXPECT_EQ(read_file("fresh.txt"), "new");

    ASSERT_EQ(file_output_open(&out, "raced.txt", FOPEN_WRITE), 0);
    ASSERT_EQ(file_write(out.fd, "mine", 4), 4);
    // Another file takes the name between open and commit. The open could not have seen it, so the
    // commit has to check again and give 602.
    write_file("raced.txt", "theirs");
    // Clears text printed so far, so that the next check sees the commit's message alone.
    take();
    EXPECT_EQ(file_output_commit(&out), 602);
    EXPECT_EQ(take(), "file raced.txt already exists\n");
    EXPECT_EQ(read_file("raced.txt"), "theirs");
    EXPECT_EQ(listing(dir()), "fresh.txt\nraced.txt\n");
}

// An append is made in a copy of the old file: abandoned, the old file is
// as it was; committed, it keeps its permissions, and a link to it stays a
// link to it.
TEST_F(FileLayerTest, AppendsChangeTheFileOnlyWhenComplete) {
    write_file("log.txt", "old\n");
    // 0640 is neither of the modes that new files got above, 0600 and 0644, so finding it
    // afterwards shows that it was carried over from the old file.
    ASSERT_EQ(chmod("log.txt", 0640), 0);
    ASSERT_EQ(symlink("log.txt", "link.txt"), 0);
    FileOutput out;
    ASSERT_EQ(file_output_open(&out, "link.txt", FOPEN_APPEND), 0);
    ASSERT_EQ(file_write(out.fd, "more\n", 5), 5);
    // The write went to a copy, so the file behind the link still has its old line until the
    // commit.
    EXPECT_EQ(read_file("log.txt"), "old\n");
    file_output_abandon(&out);
    EXPECT_EQ(read_file("log.txt"), "old\n");

    ASSERT_EQ(file_output_open(&out, "link.txt", FOPEN_APPEND), 0);
    ASSERT_EQ(file_write(out.fd, "more\n", 5), 5);
    ASSERT_EQ(file_output_commit(&out), 0);
    EXPECT_EQ(read_file("log.txt"), "old\nmore\n");
    // Moving the finished copy over the name given would have turned the link into a regular file.
    // The link must remain and log.txt behind it must have changed.
    EXPECT_EQ(file_kind("link.txt"), FILE_KIND_LINK);
    struct stat st;
    ASSERT_EQ(stat("log.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(listing(dir()), "link.txt\nlog.txt\n");

    // A missing file is noted and made.
    take();
    ASSERT_EQ(file_output_open(&out, "new.txt", FOPEN_APPEND), 0);
    EXPECT_EQ(take(), "(Note: file new.txt not found)\n");
    ASSERT_EQ(file_output_commit(&out), 0);
    EXPECT_EQ(read_file("new.txt"), "");
}

// A file with a second name is replaced in place, so that both names see
// the new contents: an abandoned or interrupted write puts the old bytes
// back, and a file copied onto itself keeps what it holds.
TEST_F(FileLayerTest, FilesWithASecondNameAreReplacedInPlace) {
    write_file("a.txt", "old contents");
    // Both names now lead to the same file. Moving a new file over a.txt would leave b.txt with
    // the old contents, which is why the checks read through the other name.
    ASSERT_EQ(link("a.txt", "b.txt"), 0);
    ASSERT_EQ(chmod("a.txt", 0640), 0);
    // Gives the link count and the mode in decimal, so that one comparison covers both: 2 names
    // and mode 0640 read as 2 416.
    auto facts = [] {
        struct stat st;
        if (stat("b.txt", &st) != 0) return std::string("missing");
        return std::to_string(st.st_nlink) + " " + std::to_string(st.st_mode & 0777);
    };
    FileOutput out;
    ASSERT_EQ(file_output_open(&out, "a.txt", FOPEN_WRITE | FOPEN_REPLACE), 0);
    EXPECT_TRUE(out.in_place);
    // The new text is shorter than the old. Abandoning must bring back all 12 old bytes, and the
    // commit further down must leave 3, with no rest of the old text behind them.
    ASSERT_EQ(file_write(out.fd, "new", 3), 3);
    file_output_abandon(&out);
    EXPECT_EQ(read_file("b.txt"), "old contents");

    ASSERT_EQ(file_output_open(&out, "a.txt", FOPEN_WRITE | FOPEN_REPLACE), 0);
    ASSERT_EQ(file_write(out.fd, "new", 3), 3);
    ASSERT_EQ(file_output_commit(&out), 0);
    EXPECT_EQ(read_file("b.txt"), "new");
    EXPECT_EQ(facts(), "2 " + std::to_string(0640));

    // Source and target are one file here. Emptying the target before reading the source would
    // lose the contents.
    EXPECT_EQ(file_copy_local("a.txt", "b.txt", FOPEN_REPLACE | FOPEN_QUIET), 0);
    EXPECT_EQ(read_file("a.txt"), "new");

    write_file("src.txt", std::string(100000, 'x'));
    // Break is already pending when the copy starts, so the call has to notice it and return 1.
    // The flag is cleared right after, since later calls would see it too.
    g_interp.break_flag = 1;
    EXPECT_EQ(file_copy_local("src.txt", "a.txt", FOPEN_REPLACE | FOPEN_QUIET), 1);
    g_interp.break_flag = 0;
    EXPECT_EQ(read_file("b.txt"), "new");
    EXPECT_EQ(facts(), "2 " + std::to_string(0640));
    EXPECT_EQ(listing(dir()), "a.txt\nb.txt\nsrc.txt\n");
}

// A copy interrupted by Break leaves the replaced target whole.
TEST_F(FileLayerTest, InterruptedCopyLeavesTheTargetWhole) {
    write_file("src.txt", std::string(100000, 'x'));
    write_file("dst.txt", "keep me");
    g_interp.break_flag = 1;
    EXPECT_EQ(file_copy_local("src.txt", "dst.txt", FOPEN_REPLACE | FOPEN_QUIET), 1);
    g_interp.break_flag = 0;
    EXPECT_EQ(read_file("dst.txt"), "keep me");
    // The listing shows that the interrupted copy left no visible partial file beside the two.
    EXPECT_EQ(listing(dir()), "dst.txt\nsrc.txt\n");
    // The same call succeeds once the flag is cleared, so it was the Break that stopped it, and
    // the interruption left nothing that blocks a second try.
    EXPECT_EQ(file_copy_local("src.txt", "dst.txt", FOPEN_REPLACE | FOPEN_QUIET), 0);
    EXPECT_EQ(read_file("dst.txt"), std::string(100000, 'x'));
}
