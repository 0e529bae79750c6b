// Tests of dir's listing lines and size field, erase, and the log file
// closed and reopened around an outside command
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "engine/output.h"
#include "engine/run_facts.h"
#include "net/dir_shell.h"
#include "tests/unit/test_support.h"

namespace {

class FileCmds : public EngineTest {};

TEST(DirSizeText, TenthsOfKilobytesAndThousandsOfKilobytes) {
    // v = (10 * size + 5) >> 10, in tenths of a kilobyte.
    const struct {
        long long size;
        const char* field;
    } cases[] = {
        {0, "   0.0k"},
        {1023, "   0.9k"},       // v = 9
        {2048, "   2.0k"},
        {10239898, "9999.9k"},   // v = 99999, the last field in kilobytes
        {10240000, "10.000M"},   // v = 100000
        {12641895, "12.345M"},   // v = 123456
        {500000000, "488.28M"},  // v = 4882812: 64 bits, no wrap
    };
    char buf[DIR_SIZE_BUF];
    for (const auto& c : cases) EXPECT_STREQ(dir_size_text(buf, c.size), c.field) << c.size;
}

TEST_F(FileCmds, DirListsNamesSizesAndLocalTimes) {
    make_dir();
    write_file(path("f.bin"), std::string(2048, 'x'));
    write_file(path("g.txt"), std::string(1023, 'y'));
    write_file(path("a_name_longer_than_18.txt"), "");
    mkdir(path("sub").c_str(), 0700);
    struct tm t = {};
    t.tm_year = 101;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_isdst = -1;
    struct utimbuf times;
    times.actime = times.modtime = mktime(&t);
    for (const char* name : {"f.bin", "g.txt", "a_name_longer_than_18.txt", "sub"})
        ASSERT_EQ(utime(path(name).c_str(), &times), 0);

    take();
    EXPECT_EQ(run("dir \"" + path("f.bin") + "\""), 0);
    EXPECT_EQ(take(), "   2.0k   3/05/01  9:07  f.bin             \n");
    // A directory's name lists what it holds, sorted by name; a long name
    // ends its line.
    EXPECT_EQ(run("dir \"" + dir() + "\""), 0);
    EXPECT_EQ(take(),
              "   0.0k   3/05/01  9:07  a_name_longer_than_18.txt\n"
              "   2.0k   3/05/01  9:07  f.bin             \n"
              "   0.9k   3/05/01  9:07  g.txt             \n"
              "  <dir>   3/05/01  9:07  sub               \n");
    EXPECT_EQ(run("dir \"" + dir() + "/*.*\", wide"), 0);
    EXPECT_EQ(take(),
              "   0.0k a_name_longer_than_18.txt\n"
              "   2.0k f.bin                0.9k g.txt               <dir> sub               \n");
    EXPECT_EQ(run("dir \"" + dir() + "/*.none\""), 0);
    EXPECT_EQ(take(), "file not found\n");
}

TEST_F(FileCmds, EraseRemovesAFileOrSaysNotFound) {
    make_dir();
    write_file(path("x.txt"), "x");
    take();
    EXPECT_EQ(run("erase \"" + path("x.txt") + "\""), 0);
    EXPECT_EQ(read_file(path("x.txt")), "<missing>");
    EXPECT_EQ(run("erase \"" + path("x.txt") + "\""), 601);
    EXPECT_EQ(take(), "file " + path("x.txt") + " not found\nr(601);\n");
}

TEST_F(FileCmds, LogIsClosedAndReopenedForAppending) {
    make_dir();
    ASSERT_EQ(run("log using \"" + path("s.log") + "\""), 0);
    out_text("before\n");
    ASSERT_EQ(file_log_pause(0), 0);
    EXPECT_EQ(g_chan[CHAN_LOG].fd, 0);
    const std::string closed = read_file(path("s.log"));
    EXPECT_NE(closed.find("before"), std::string::npos);
    out_text("while closed\n");
    ASSERT_EQ(file_log_pause(1), 0);
    EXPECT_NE(g_chan[CHAN_LOG].fd, 0);
    out_text("after\n");
    ASSERT_EQ(run("log close"), 0);
    const std::string log = read_file(path("s.log"));
    EXPECT_EQ(log.find("while closed"), std::string::npos);
    EXPECT_EQ(log.substr(0, closed.size()), closed);
    EXPECT_NE(log.find("after"), std::string::npos);

    // A log that cannot be reopened gives the file layer's code.
    ASSERT_EQ(run("log using \"" + path("t.log") + "\""), 0);
    ASSERT_EQ(file_log_pause(0), 0);
    // A directory now stands where the log was.
    ASSERT_EQ(unlink(path("t.log").c_str()), 0);
    ASSERT_EQ(mkdir(path("t.log").c_str(), 0700), 0);
    take();
    EXPECT_EQ(file_log_pause(1), 603);
    EXPECT_NE(take().find("file " + path("t.log") + " could not be opened\n"), std::string::npos);
    EXPECT_EQ(file_log_pause(1), 0);   // nothing remembered any more
    EXPECT_EQ(g_chan[CHAN_LOG].fd, 0);
}

}  // namespace
