// Tests of the buffered text files: line ends, long lines, writing, the
// text copy, the writable probe and the directory lock.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/text_file.h"
#include "tests/unit/test_support.h"

namespace {

// Drives the buffered text-file functions on small files in a directory made for each test, and
// compares return codes, file contents and caught Results text. The fixture's line reader writes a
// file, reads it back to the end and returns its lines, so the line-end and long-line tests reduce
// to comparing lists. The other tests call the open, write, copy, probe and lock functions
// directly. Taking the Results text empties it, so each check of a message sees just what was
// printed since the previous take.
class TextFileTest : public EngineTest {
protected:
    void SetUp() override {
        // The base set-up comes first: it starts the capture that take() reads, and path() is of
        // use only once make_dir() has set the directory.
        EngineTest::SetUp();
        make_dir();
    }
    // The lines of a file read with file_text_getline and a buffer of size
    // bytes, each with its result when it is not 1.
    std::vector<std::string> lines(const std::string& content, int size = 200) {
        write_file(path("in"), content);
        TextFile t;
        EXPECT_FALSE(file_text_open(&t, path("in").c_str(), TEXT_READ, false));
        std::vector<std::string> out;
        std::vector<char> buf(static_cast<size_t>(size));
        int rc;
        // A result of 0 or below ends the loop, so the check after it tells a normal end of file
        // (0) from a negative result.
        while ((rc = file_text_getline(&t, buf.data(), size)) > 0)
            out.push_back(rc == 1 ? std::string(buf.data()) : std::to_string(rc) + ":" + buf.data());
        EXPECT_EQ(rc, 0);
        EXPECT_FALSE(file_text_close(&t));
        return out;
    }
};

using Lines = std::vector<std::string>;

TEST_F(TextFileTest, EveryLineEndReadsAsOne) {
    EXPECT_EQ(lines("a\nb"), (Lines{"a", "b"}));          // the last line needs no end
    // Two CR LF pairs are two empty lines; counting CR and LF separately would give four.
    EXPECT_EQ(lines("\r\n\r\n"), (Lines{"", ""}));
    EXPECT_EQ(lines("a\r\nb\r\n"), (Lines{"a", "b"}));
    EXPECT_EQ(lines("a\n\rb\n\r"), (Lines{"a", "b"}));    // LF CR as CR LF
    EXPECT_EQ(lines("a\rb\r"), (Lines{"a", "b"}));
    // Two equal characters do not pair up, so LF LF is two ends with an empty line between them.
    EXPECT_EQ(lines("a\n\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(lines(""), Lines{});
}

TEST_F(TextFileTest, LongLinesAreCutAndSkipped) {
    std::string longline(300, 'x');
    // The 200-byte buffer takes 199 characters and the terminating zero; the other 101 are
    // skipped, so the next call starts at "next".
    EXPECT_EQ(lines(longline + "\nnext\n"), (Lines{"2:" + std::string(199, 'x'), "next"}));
    // A line of size - 2 characters fits; one more does not.
    EXPECT_EQ(lines(std::string(198, 'y') + "\n"), (Lines{std::string(198, 'y')}));
    // All 199 characters arrive, yet the result is 2, because no room is left for the line end.
    EXPECT_EQ(lines(std::string(199, 'y') + "\n"), (Lines{"2:" + std::string(199, 'y')}));
    // file_text_read hands a long line out in pieces.
    write_file(path("in"), "abcdef\n");
    TextFile t;
    ASSERT_FALSE(file_text_open(&t, path("in").c_str(), TEXT_READ, false));
    // Room for three characters and the zero, so the seven bytes of the file come out as "abc",
    // "def" and the line end alone.
    char buf[4];
    EXPECT_EQ(file_text_read(&t, buf, sizeof buf), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(file_text_read(&t, buf, sizeof buf), 3);
    EXPECT_EQ(file_text_read(&t, buf, sizeof buf), 1);
    EXPECT_STREQ(buf, "\n");
    EXPECT_EQ(file_text_read(&t, buf, sizeof buf), 0);
    // Not open for writing.
    EXPECT_EQ(file_text_write(&t, "x"), -1);
    file_text_close(&t);
}

TEST_F(TextFileTest, OpeningWritingAndAppending) {
    TextFile t;
    // A true result means failure here, for opening and closing alike.
    EXPECT_TRUE(file_text_open(&t, path("none").c_str(), TEXT_READ, false));
    EXPECT_EQ(t.fd, -1);
    EXPECT_TRUE(file_text_open(&t, path("none").c_str(), TEXT_APPEND, false));
    EXPECT_TRUE(file_text_close(&t));   // not open
    ASSERT_FALSE(file_text_open(&t, path("w").c_str(), TEXT_WRITE, false));
    EXPECT_EQ(file_text_write(&t, "one\r\n"), 0);
    EXPECT_FALSE(file_text_close(&t));
    // TEXT_WRITE refuses an existing file, so the text written above survives for the append
    // below.
    EXPECT_TRUE(file_text_open(&t, path("w").c_str(), TEXT_WRITE, false));   // exists
    EXPECT_EQ(take(), "");                                                   // quietly
    ASSERT_FALSE(file_text_open(&t, path("w").c_str(), TEXT_APPEND, false));
    EXPECT_EQ(file_text_write(&t, "two"), 0);
    EXPECT_FALSE(file_text_close(&t));
    // Writing leaves line ends as given and adds none after "two".
    EXPECT_EQ(read_file(path("w")), "one\r\ntwo");
}

TEST_F(TextFileTest, TextCopyEndsEveryLineWithCrLf) {
    std::string src = path("src"), dst = path("dst");
    std::string piece(1500, 'z');
    write_file(src, "a\nb\r\n" + piece + "\nlast");
    EXPECT_EQ(file_copy_text(src.c_str(), dst.c_str(), true), 0);
    EXPECT_EQ(read_file(dst), "a\r\nb\r\n" + piece + "\r\nlast\r\n");
    // The first copy made the target, and an existing target is refused with 603.
    EXPECT_EQ(file_copy_text(src.c_str(), dst.c_str(), true), 603);
    EXPECT_EQ(take(), dst + " could not be opened for write by copytextfile\n");
    std::string none = path("none");
    EXPECT_EQ(file_copy_text(none.c_str(), path("d2").c_str(), true), 601);
    EXPECT_EQ(take(), none + " could not be opened for read by copytextfile\n");
    // The last argument controls just the message; the code is still 601.
    EXPECT_EQ(file_copy_text(none.c_str(), path("d2").c_str(), false), 601);
    EXPECT_EQ(take(), "");
}

TEST_F(TextFileTest, WritableProbe) {
    EXPECT_EQ(file_dir_writable(dir().c_str(), true), 0);
    EXPECT_FALSE(access(path("empty1").c_str(), F_OK) == 0);   // the probe is erased
    std::string missing = path("no/such");
    EXPECT_EQ(file_dir_writable(missing.c_str(), true), 603);
    EXPECT_EQ(take(), "cannot write in directory " + missing + "\n");
    // Every probe name taken.
    std::string full = path("full");
    mkdir(full.c_str(), 0700);
    // Takes empty1 to empty499, which leaves the probe no name to try although the directory
    // itself can be written.
    for (int i = 1; i <= 499; ++i) write_file(full + "/empty" + std::to_string(i), "");
    EXPECT_EQ(file_dir_writable(full.c_str(), false), 603);
    EXPECT_EQ(take(), "");
}

TEST_F(TextFileTest, DirectoryLock) {
    std::string d = path("site");
    EXPECT_EQ(file_lock_dir(d.c_str(), false), 603);   // missing, not created
    // Discards whatever the failed call printed, so that the comparison below sees the text of the
    // 689 refusal alone.
    take();
    EXPECT_EQ(file_lock_dir(d.c_str(), true), 0);
    EXPECT_EQ(read_file(d + "/locked"), "locked");
    // The lock is the file's presence, so a second request is refused even within the same
    // process.
    EXPECT_EQ(file_lock_dir(d.c_str(), false), 689);
    EXPECT_EQ(take(), "directory " + d + " is\nbeing updated by another user or process\n\ntry again later\n\n"
                      "if another process or user could not possibly be updating the directory,\n"
                      "then perhaps your computer crashed in the midst of an installation in the\n"
                      "past -- erase the file " + d + "/locked\n");
    file_unlock_dir(d.c_str());
    EXPECT_NE(access((d + "/locked").c_str(), F_OK), 0);
    // Unlocking removed the file but left the directory, so locking works again without the create
    // flag.
    EXPECT_EQ(file_lock_dir(d.c_str(), false), 0);
    file_unlock_dir(d.c_str());
}

}  // namespace
