// Tests of the display routine, the output channels, the log command and the hypertext writer
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/engine_cmds.h"
#include "engine/file_layer.h"
#include "engine/interp.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"
#include "graphics/graph.h"

namespace {

// Rewinding moves the descriptor's own offset to the end of what was read. The descriptors from
// temp_fd append, so later writes still land at the end of the file whatever was read before. A
// read error ends the loop like the end of the file does.
std::string read_file(int fd) {
    std::string s;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
}

// A file that cannot be opened gives the text "<missing>", so a comparison tells it apart from an
// empty file, which gives "".
std::string read_path(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return "<missing>";
    std::string s = read_file(fd);
    close(fd);
    return s;
}

// mkostemp writes the final name over the X characters, so the template is copied to a writable
// buffer with its own terminator. The caller owns both the descriptor and the file: TearDown
// closes the one and unlinks the other.
int temp_fd(std::string* path) {
    std::string tmpl = testing::TempDir() + "orvex_outXXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    // Opened for appending, as the batch log is.
    int fd = mkostemp(name.data(), O_APPEND);
    *path = name.data();
    return fd;
}

// Results text is caught in batch mode, where it goes to the batch log, and
// the log channel writes to a second temporary file.
class OutputTest : public testing::Test {
protected:
    // The saved globals are shared by the whole test program, so every one changed here or in a
    // test has to be put back by TearDown. A test that alters a further global must save it
    // itself, as the status test does with the debug setting.
    void SetUp() override {
        saved_out_ = g_out;
        saved_chan_[0] = g_chan[0];
        saved_chan_[1] = g_chan[1];
        saved_log_output_ = g_log_output;
        saved_batch_ = g_batch;
        saved_batch_fd_ = g_batch_fd;
        saved_graph_ = g_graph.open;
        saved_matsize_ = g_interp.matsize;
        // Text still buffered from before belongs to the old destination, so it is flushed before
        // the batch descriptor is swapped; later it would turn up in this test's results.
        out_flush();

        results_fd_ = temp_fd(&results_path_);
        log_fd_ = temp_fd(&log_path_);
        g_batch = 1;
        g_batch_fd = results_fd_;
        out_batch_log_opened();
        g_out = OutputState{};
        // Both channels start switched on with a line size of 79. The trailing zeros are the
        // column, the line count and the page size, so a test begins at the start of a line.
        g_chan[CHAN_RESULTS] = {1, 1, 79, 0, 0, 0};
        g_chan[CHAN_LOG] = {log_fd_, 1, 79, 0, 0, 0};
        std::snprintf(g_log_name, sizeof g_log_name, "%s", log_path_.c_str());
        g_log_output = 1;
        g_graph.open = 0;
        g_interp.break_flag = 0;
    }

    // Flushing comes first, while the descriptors are still open, and an unfinished hypertext
    // context is ended next, in case a test stopped early. The globals go back last, because both
    // calls still work on the test's own state.
    void TearDown() override {
        out_flush();
        out_hyper_end(0);
        // A test may have put another descriptor into the log channel. It is closed here only when
        // it differs from log_fd_, which is closed below; closing one number twice could hit a
        // descriptor opened in between.
        if (g_chan[CHAN_LOG].fd > 0 && g_chan[CHAN_LOG].fd != log_fd_) close(g_chan[CHAN_LOG].fd);
        close(results_fd_);
        if (log_fd_ >= 0) close(log_fd_);
        unlink(results_path_.c_str());
        unlink(log_path_.c_str());
        g_out = saved_out_;
        g_chan[0] = saved_chan_[0];
        g_chan[1] = saved_chan_[1];
        g_log_output = saved_log_output_;
        g_batch = saved_batch_;
        g_batch_fd = saved_batch_fd_;
        g_graph.open = saved_graph_;
        g_interp.matsize = saved_matsize_;
        g_interp.break_flag = 0;
    }

    // Output is buffered, so it must be flushed before the file is read. The text returned is
    // everything since SetUp or the last clear_results, not only what the latest call wrote.
    std::string results() {
        out_flush();
        return read_file(results_fd_);
    }
    // The flush has to precede the truncation, or pending text would appear in the next results().
    // As the descriptor appends, the next write starts at byte 0 of the emptied file. ASSERT_EQ
    // needs a void function, and a failure leaves only this helper, not the test that called it.
    void clear_results() {
        out_flush();
        ASSERT_EQ(ftruncate(results_fd_, 0), 0);
    }
    // This reads log_fd_ and not the channel's current descriptor, so text written after a test
    // has replaced the channel's descriptor does not show up here.
    std::string log_text() {
        out_flush();
        return read_file(log_fd_);
    }

    int results_fd_ = -1, log_fd_ = -1;
    std::string results_path_, log_path_;

private:
    OutputState saved_out_;
    OutputChannel saved_chan_[2];
    int saved_log_output_ = 1, saved_batch_ = 0, saved_batch_fd_ = 0, saved_matsize_ = 40;
    unsigned char saved_graph_ = 0;
};

// The mark "> " uses two of the 79 columns, so a continuation line holds 77 characters: 200 splits
// into 79 + 77 + 44. A line of exactly 79 is not wrapped, and the 80th character starts a
// continuation.
TEST_F(OutputTest, WrapsLongLinesWithContinuationMarks) {
    struct Case {
        int length;
        std::string results;   // pieces joined by "\n"
    };
    const std::string a79(79, 'a'), a77(77, 'a'), a44(44, 'a');
    const Case cases[] = {
        {79, a79 + "\n"},
        {80, a79 + "\n> a\n"},
        {200, a79 + "\n> " + a77 + "\n> " + a44 + "\n"},
    };
    std::string want_results, want_log;
    for (const Case& c : cases) {
        out_text((std::string(static_cast<size_t>(c.length), 'a') + "\n").c_str());
        want_results += c.results;
        std::string crlf;
        // The log ends its lines with CR LF where Results has a bare LF, and this holds for the
        // line ends put in by wrapping as well.
        for (char ch : c.results) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        want_log += crlf;
    }
    EXPECT_EQ(results(), want_results);
    EXPECT_EQ(log_text(), want_log);
    EXPECT_EQ(g_chan[CHAN_RESULTS].column, 0);
}

TEST_F(OutputTest, ColumnCarriesAcrossPiecesAndInnerLineEndsStartLines) {
    g_chan[CHAN_RESULTS].linesize = 10;
    g_chan[CHAN_LOG].linesize = 10;
    out_text("abcdef");
    out_text("ghijk\n");            // 6 + 5 > 10: cut after 4 characters
    // Lines of 9 inside one text: each starts at column 0, none wraps; the
    // log ends each with its own line end.
    out_text("123456789\n123456789\n");
    // The empty line inside the text is kept, and the 12 letters after it are cut at 10 with "kl"
    // carried over. The closing "xy" has no line end, which leaves the column at 2.
    out_text("abc\n\nabcdefghijkl\nxy");
    EXPECT_EQ(results(), "abcdefghij\n> k\n123456789\n123456789\nabc\n\nabcdefghij\n> kl\nxy");
    EXPECT_EQ(log_text(), "abcdefghij\r\n> k\r\n123456789\r\n123456789\r\nabc\r\n\r\nabcdefghij\r\n> kl\r\nxy");
    EXPECT_EQ(g_chan[CHAN_RESULTS].column, 2);
    // The leading line end first takes the column from 2 back to 0, so the five digits give 5 and
    // not 7.
    out_text("\n12345");
    EXPECT_EQ(g_chan[CHAN_RESULTS].column, 5);
}

TEST_F(OutputTest, ControlBytesAreShownInCaretForm) {
    // Escape sequences (clear screen, window title), CR, backspace, bell and
    // DEL reach neither channel raw; tab and line ends stay. The caret form
    // counts as two columns.
    g_chan[CHAN_RESULTS].linesize = 12;
    g_chan[CHAN_LOG].linesize = 12;
    out_text("a\x1b[2Jb\tc\n");
    // Two columns for the escape, three for "]0;", five for "title" and two for the bell make
    // exactly 12, so this line just fits without a continuation.
    out_text("\x1b]0;title\x07\n");
    out_text("x\ry\bz\x7f\x1f\n");
    // Seven escapes need 14 columns. Six fill the 12, and the seventh goes to a continuation line
    // with both of its characters.
    out_text("\x1b\x1b\x1b\x1b\x1b\x1b\x1b\n");
    const std::string want = "a^[[2Jb\tc\n^[]0;title^G\nx^My^Hz^?^_\n^[^[^[^[^[^[\n> ^[\n";
    EXPECT_EQ(results(), want);
    std::string crlf;
    for (char ch : want) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(log_text(), crlf);
}

// Text is dropped when its style ranks below the output level. At level 3 the result style is
// dropped and the error style passes; at level 5 even the error style, still set here, is dropped.
// Dropped text reaches neither channel.
TEST_F(OutputTest, OutputLevelDropsLowerStylesAndStillPolls) {
    g_out.level = 3;   // quietly
    g_out.style = STYLE_RESULT;
    out_text("result\n");
    g_out.style = STYLE_ERROR;
    out_text("error\n");
    g_out.level = 5;   // capture
    out_text("captured\n");
    EXPECT_EQ(results(), "error\n");
    EXPECT_EQ(log_text(), "error\r\n");

    // Break is noticed while text is dropped: the flag comes back and the
    // window messages are drained every fifth drop.
    g_interp.poll_counter = 0;
    for (int i = 0; i < 4; ++i) out_text("x");
    EXPECT_EQ(g_interp.poll_counter, 4);
    out_text("x");
    EXPECT_EQ(g_interp.poll_counter, 0);
    // The counter has just restarted at 0, so this shows that a pending break is returned by the
    // very next call and does not wait for the fifth drop.
    g_interp.break_flag = 1;
    EXPECT_NE(out_text("x"), 0);
}

// The two routes to the log exclude each other. With g_log_output at 0 output skips the log and
// out_log_command writes there, adding the line end itself; with 1 out_log_command writes nothing.
// In neither case does it write to Results.
TEST_F(OutputTest, NoprocLogHoldsOnlyTypedCommands) {
    g_log_output = 0;
    out_text("procedure output\n");
    out_log_command("summarize mpg");
    g_log_output = 1;
    out_log_command("not written with proc");
    EXPECT_EQ(log_text(), "summarize mpg\r\n");
    EXPECT_EQ(results(), "procedure output\n");
}

TEST_F(OutputTest, DestinationsSelectChannels) {
    out_display("r\n", DEST_RESULTS, 1);
    out_display("l\n", DEST_LOG, 1);
    out_display("b\n", DEST_BOTH, 1);
    EXPECT_EQ(results(), "r\nb\n");
    EXPECT_EQ(log_text(), "l\r\nb\r\n");
}

// The two channels keep separate columns. Results stays at column 2 while the graph is open, so
// "c" continues the line begun with "ab", whereas the log has run on with "during graph" and
// starts "c" on a new line.
TEST_F(OutputTest, OpenGraphSendsTextToTheLogOnly) {
    out_text("ab");
    g_graph.open = 1;
    out_text("during graph\n");
    EXPECT_EQ(g_chan[CHAN_RESULTS].column, 2);
    g_graph.open = 0;
    out_text("c\n");
    EXPECT_EQ(results(), "abc\n");
    EXPECT_EQ(log_text(), "abduring graph\r\nc\r\n");
}

TEST_F(OutputTest, LargePieceGoesOutAtOnceAfterBufferedText) {
    // The piece and the text before it make a line of 603 characters, so the line size is raised
    // to keep wrapping out of the comparison.
    g_chan[CHAN_RESULTS].linesize = 2000;
    out_text("abc");
    // read_file is called directly because results() would flush and hide whether the text was
    // still buffered.
    EXPECT_EQ(read_file(results_fd_), "");   // still buffered
    std::string big(600, 'z');
    out_text(big.c_str());
    // The buffered "abc" has to be written before the large piece, or the order of the text would
    // be reversed.
    EXPECT_EQ(read_file(results_fd_), "abc" + big);
}

TEST_F(OutputTest, PageCountRestartsAtPageHookAndOnEcho) {
    g_chan[CHAN_RESULTS].pagesize = 2;
    out_text("1\n");
    out_text("2\n");
    EXPECT_EQ(g_chan[CHAN_RESULTS].lines, 2);
    out_text("3\n");   // passes the pagesize: the hook answers and the count restarts
    EXPECT_EQ(g_chan[CHAN_RESULTS].lines, 0);
    out_text("4\n");
    out_display("", DEST_RESULTS, 0);
    EXPECT_EQ(g_chan[CHAN_RESULTS].lines, 0);
}

// Zero and negative counts write nothing. The line end is left out throughout, so one expected
// string of 1322 characters covers every writer, below the line size of 2000.
TEST_F(OutputTest, SmallWriters) {
    g_chan[CHAN_RESULTS].linesize = 2000;
    out_spaces(0);
    out_repeat_char('-', -3);
    out_char('[');
    out_spaces(3);
    out_repeat_text("ab", 3);
    // The second argument is the number of blanks written after the text, not a total width: "x"
    // with 2 gives three characters.
    out_text_pad("x", 2);
    out_printf("%d|%s", 42, "y");
    out_styled(STYLE_ERROR, "e");
    // out_buffer takes no argument and prints what the caller has placed in g_fmtbuf, so nothing
    // else may use that buffer between these two lines.
    std::snprintf(g_fmtbuf, FMT_BUF_SIZE, "%s", "fmt");
    out_buffer();
    out_char(']');
    // The error style lasts only for the text given to out_styled; the writers after it are back
    // in the result style.
    EXPECT_EQ(g_out.style, STYLE_RESULT);
    out_repeat_char('=', 600);
    std::string long_text(700, 'q');
    out_printf("%s", long_text.c_str());
    EXPECT_EQ(results(), "[   ababab" "x  42|yefmt]" + std::string(600, '=') + long_text);
}

// The write fails when the buffer is flushed and not necessarily in the call that supplied the
// text. The message then goes to Results, the channel is reset to descriptor 0 and off, and later
// output carries on without a log.
TEST_F(OutputTest, FailedLogWriteIsReportedOnceAndClosesTheLog) {
    struct Case {
        const char* device;
        const char* message;
    };
    const Case cases[] = {
        {nullptr, "I/O error on write"},                // descriptor open for reading only
        {"/dev/full", "insufficient disk space\n"},
    };
    for (const Case& c : cases) {
        int fd = c.device ? open(c.device, O_WRONLY) : open(log_path_.c_str(), O_RDONLY);
        if (fd < 0) continue;   // no such device here
        g_chan[CHAN_LOG] = {fd, 1, 79, 0, 0, 0};
        std::snprintf(g_log_name, sizeof g_log_name, "%s", "/some/run.log");
        out_text("to the log\n");
        out_flush();
        out_text("afterwards\n");
        // Results is not cleared between the two cases. The check for a single report still holds
        // because each case looks for a different message.
        std::string r = results();
        EXPECT_NE(r.find(c.message), std::string::npos) << r;
        EXPECT_EQ(r.find(c.message), r.rfind(c.message)) << "reported once";
        EXPECT_NE(r.find("afterwards\n"), std::string::npos);
        EXPECT_EQ(g_chan[CHAN_LOG].fd, 0);
        EXPECT_EQ(g_chan[CHAN_LOG].on, 0);
        EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the failed log is closed";
    }
}

// A log that fills the disk while a table prints: the row being printed is
// ended, the message stands on its own line, nothing of that row follows
// it, and the next rows print whole. A first line of every length moves
// the failure to every place of a row: its first piece, the middle of the
// row and its end.
TEST_F(OutputTest, ALogFillingTheDiskInsideARowEndsTheRowBeforeTheMessage) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    // The whole row as the three pieces printed below must add up to: 8 characters for the number
    // and point, 10 for the value and 3 for "end", 21 in all. A change to either set of formats
    // has to be made in both.
    auto row = [](int i) {
        char text[64];
        std::snprintf(text, sizeof text, "%5d.  %8d  end", i, i);
        return std::string(text);
    };
    constexpr int ROWS = 40;
    int cut_rows = 0;
    // With CR LF a row takes 21 + 2 = 23 bytes in the log. First lines of 1 to 23 characters
    // therefore shift the rows through every position relative to the point where the write fails.
    for (int shift = 0; shift < 23; ++shift) {
        clear_results();
        // The descriptor is opened anew in each round, because the output code closes the log when
        // the write fails.
        g_chan[CHAN_LOG] = {open("/dev/full", O_WRONLY), 1, 79, 0, 0, 0};
        const std::string first(static_cast<size_t>(shift + 1), '=');
        out_text((first + "\n").c_str());
        // Rows in three pieces, as list prints its cells.
        for (int i = 1; i <= ROWS; ++i) {
            out_printf("%5d.  ", i);
            out_printf("%8d  ", i);
            out_text("end\n");
        }
        const std::string r = results();
        std::vector<std::string> lines;
        for (size_t at = 0, nl; (nl = r.find('\n', at)) != std::string::npos; at = nl + 1)
            lines.push_back(r.substr(at, nl - at));
        size_t m = 0;
        while (m < lines.size() && lines[m] != "insufficient disk space") ++m;
        ASSERT_LT(m, lines.size()) << r;
        ASSERT_EQ(lines[0], first);
        // next is the number of the row expected at line k. It advances for a cut row too, since
        // the rest of that row must not be printed again, and stays put only for the message line.
        int next = 1;
        for (size_t k = 1; k < lines.size(); ++k) {
            if (k == m) continue;
            // Only the line directly before the message may be incomplete. If the failure fell
            // between two rows, that line is a whole row and is checked like the others.
            if (k + 1 == m && lines[k] != row(next)) {
                // The row the log failed in: a piece of it, and nothing of it
                // after the message.
                EXPECT_EQ(row(next).compare(0, lines[k].size(), lines[k]), 0) << r;
                ++cut_rows;
            } else {
                EXPECT_EQ(lines[k], row(next)) << r;
            }
            ++next;
        }
        // Reaching 41 shows that each of the 40 rows appeared once, whole or cut, and none was
        // lost with the failed log.
        EXPECT_EQ(next, ROWS + 1) << r;
    }
    // Without at least one cut row in the 23 rounds, the test would pass without having tried the
    // case it is for.
    EXPECT_GT(cut_rows, 0) << "the failure never fell inside a row";
}

TEST_F(OutputTest, FailedBatchLogWriteFallsBackToTheResultsWindow) {
    int ro = open(results_path_.c_str(), O_RDONLY);
    ASSERT_GE(ro, 0);
    // A descriptor opened for reading makes the write to the batch log fail. The text that was
    // waiting in the buffer must then come out on standard output, followed by the message and by
    // later text.
    g_batch_fd = ro;
    testing::internal::CaptureStdout();
    out_text("kept\n");
    out_flush();
    out_text("later\n");
    out_flush();
    std::fflush(stdout);
    std::string shown = testing::internal::GetCapturedStdout();
    // The batch log is set up again as in SetUp before the read-only descriptor is closed, so that
    // the flush in TearDown does not write to a closed one.
    g_batch_fd = results_fd_;
    out_batch_log_opened();
    close(ro);
    EXPECT_NE(shown.find("kept\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("I/O error on write"), std::string::npos) << shown;
    EXPECT_NE(shown.find("later\n"), std::string::npos) << shown;
}

TEST_F(OutputTest, StatusTextsEchoUnderDebug) {
    unsigned char saved_debug = g_set.debug;
    g_set.debug = 0;
    out_status_line("looking up host...");
    EXPECT_STREQ(out_status_get(), "looking up host...");
    out_status_append(" done");
    EXPECT_STREQ(out_status_get(), "looking up host... done");
    out_status_line("");
    EXPECT_STREQ(out_status_get(), "");
    EXPECT_EQ(results(), "");

    // With debug on, the status texts are also written as ordinary output, so the output level
    // applies to them: at level 3 "quiet" is not echoed. The style in force before the calls is
    // kept.
    g_set.debug = 1;
    g_out.style = STYLE_RESULT;
    out_status_text("receiving");
    out_status_append("...");
    out_status_line("connected");
    out_status_cwd();
    g_out.level = 3;
    out_status_line("quiet");
    g_set.debug = saved_debug;
    EXPECT_EQ(g_out.style, STYLE_RESULT);
    EXPECT_EQ(results(), "receiving...connected\n\n");

    // The status bar holds at most 255 characters.
    out_status_line(std::string(250, 'a').c_str());
    // 250 and 9 characters would make 259, so only the first five of the added ones fit and the
    // rest are cut off.
    out_status_append("bcdefghij");
    EXPECT_EQ(std::string(out_status_get()), std::string(250, 'a') + "bcdef");
}

// Between two @ marks the part after the first "!" is shown, or the whole text if there is none:
// "@a!b!c@" shows "b!c". A doubled @ or ^ stands for the character itself, so "@@@x@" is one
// literal @ followed by the link x.
TEST_F(OutputTest, HypertextRendersVisibleTextOfLinks) {
    struct Case {
        const char* markup;
        const char* shown;
    };
    const Case cases[] = {
        {"see @help set!set@ for details\n", "see set for details\n"},
        {"@r(2)@\n", "r(2)\n"},
        {"50@@ ^^\n", "50@ ^\n"},
        {"^abc\ndef^\n", "abc\ndef\n"},
        {"@a!b!c@ @@@x@\n", "b!c @x\n"},
    };
    for (const Case& c : cases) {
        out_hyper_begin(HYPER_HELP);
        out_hyper_text(c.markup);
        out_hyper_end(0);
        EXPECT_EQ(results(), c.shown) << c.markup;
        clear_results();
    }
    EXPECT_EQ(log_text(), "") << "help text goes to the Results window only";

    // Unlike help text, a listing goes to the log as well.
    out_hyper_begin(HYPER_LISTING);
    out_hyper_text("@net!a link@ listed\n");
    out_hyper_end(0);
    EXPECT_EQ(log_text(), "a link listed\r\n");
}

// Marks may be split over several calls: the link opened by "@x" is closed by the "@" of the last
// call. The context therefore has to carry its state from one call to the next.
TEST_F(OutputTest, HypertextStylesFollowTheMarks) {
    out_hyper_begin(HYPER_HELP);
    out_hyper_text("^abc");
    EXPECT_EQ(g_out.style, STYLE_EMPH);
    out_hyper_text("\ndef");
    EXPECT_EQ(g_out.style, STYLE_TEXT) << "a line end resets the style";
    out_hyper_text("^ @x");
    EXPECT_EQ(g_out.style, STYLE_EMPH) << "the toggle survives the line end";
    g_out.style = STYLE_RESULT;
    out_hyper_text("@ y");   // the context keeps its own style between calls
    EXPECT_EQ(g_out.style, STYLE_TEXT);
    out_hyper_end(0);
    EXPECT_EQ(results(), "abc\ndef x y");
}

// With no context open, marked-up text and blanks are dropped and the queries return null and -1.
// out_hyper_plain does print, leaves the @ marks as they are and uses the error style, which is
// why it also gets through at level 3 inside a listing.
TEST_F(OutputTest, HypertextWithoutContextOrUnderQuietly) {
    out_hyper_text("dropped\n");
    out_hyper_blanks(0);
    EXPECT_EQ(out_hyper_page_name(), nullptr);
    EXPECT_EQ(out_hyper_page_number(), -1);
    EXPECT_TRUE(out_hyper_to_results());
    out_hyper_plain("plain @x@\n");
    EXPECT_EQ(g_out.style, STYLE_ERROR);

    g_out.level = 3;
    out_hyper_begin(HYPER_LISTING);
    out_hyper_text("quiet listing\n");
    out_hyper_plain("error in listing\n");
    out_hyper_end(0);
    EXPECT_EQ(results(), "plain @x@\nerror in listing\n");
    EXPECT_EQ(log_text(), "plain @x@\r\nerror in listing\r\n");
}

// A Viewer page holds the markup raw; while it is built the display routine
// writes nothing, errors land in the page and Break waits for the end.
TEST_F(OutputTest, HypertextPageFileHoldsTheRawMarkup) {
    g_out.level = 3;   // under quietly the page still gets everything
    g_interp.break_flag = 1;
    out_hyper_begin(HYPER_PAGE);
    const char* name = out_hyper_page_name();
    ASSERT_NE(name, nullptr);
    ASSERT_NE(*name, 0);
    // The name is copied because out_hyper_page_name returns null once the page has ended, while
    // the file itself stays and is read afterwards.
    std::string page = name;
    int number = out_hyper_page_number();
    EXPECT_TRUE(out_hyper_to_page());
    EXPECT_FALSE(out_hyper_to_results());
    EXPECT_EQ(g_interp.break_flag, 0);
    EXPECT_EQ(g_interp.break_enabled, 0);
    out_hyper_begin(HYPER_HELP);   // nested: writes into the page
    EXPECT_EQ(out_hyper_text("see @help set!set@ ^x^ 50@@\n"), 0);
    out_text("not shown\n");
    out_hyper_plain("an error\n");
    out_hyper_blanks(2);
    // A single out_hyper_end closes the page although a second begin was nested in it. The
    // argument is a return code that is passed through, here 7, and the break state and output
    // level from before the page are in force again.
    EXPECT_EQ(out_hyper_end(7), 7);
    EXPECT_EQ(g_interp.break_flag, 1) << "a pending break comes back";
    EXPECT_EQ(g_interp.break_enabled, 1);
    EXPECT_EQ(g_out.level, 3);
    EXPECT_EQ(out_hyper_page_name(), nullptr);
    EXPECT_EQ(read_path(page), "see @help set!set@ ^x^ 50@@\nan error\n  ");
    EXPECT_EQ(results(), "");

    // The next page takes the next number; a page given by number is
    // rewritten without moving the counter.
    g_interp.break_flag = 0;
    out_hyper_begin(HYPER_PAGE);
    EXPECT_EQ(out_hyper_page_number(), number + 1);
    std::string second = out_hyper_page_name();
    out_hyper_end(0);
    out_hyper_begin_page(HYPER_PAGE, number);
    EXPECT_EQ(std::string(out_hyper_page_name()), page);
    out_hyper_text("again\n");
    out_hyper_end(0);
    EXPECT_EQ(read_path(page), "again\n");
    out_hyper_begin(HYPER_PAGE);
    EXPECT_EQ(out_hyper_page_number(), number + 2);
    std::string third = out_hyper_page_name();
    out_hyper_end(0);
    // Ending a page does not delete its file, so the test removes the three it made.
    for (const std::string& f : {page, second, third}) unlink(f.c_str());
}

// The log command with the real parser and file layer.
class LogCommandTest : public OutputTest {
protected:
    // The base class has opened a log on its temporary file, but the command must start with no
    // log, so the channel is set to descriptor 0 and off; log_fd_ stays open for the base
    // TearDown. The process number in the name keeps test programs running at once apart, and a
    // leftover file is removed because opening it without replace would be refused.
    void SetUp() override {
        OutputTest::SetUp();
        g_chan[CHAN_LOG] = {0, 0, 79, 0, 0, 0};
        g_log_name[0] = '\0';
        saved_prefix_ = g_set.prefix;
        g_set.prefix[0] = '\0';
        dir_ = testing::TempDir();
        if (dir_.empty() || dir_.back() != '/') dir_ += '/';
        base_ = dir_ + "orvex_logtest" + std::to_string(getpid());
        unlink((base_ + ".log").c_str());
    }
    // A log left open by a test is closed through the command while the output state is still the
    // test's. The file is removed after that, and the base class restores the globals last.
    void TearDown() override {
        if (g_chan[CHAN_LOG].fd > 0) run("close");
        unlink((base_ + ".log").c_str());
        std::snprintf(g_set.prefix, sizeof g_set.prefix, "%s", saved_prefix_.c_str());
        OutputTest::TearDown();
    }

    // args is what follows the command word. tok_set_input receives a pointer into line_, a
    // member, so the text outlives this call. The flush afterwards puts the log file on disk
    // complete before a test reads it.
    int run(const std::string& args) {
        line_ = args;
        syn_accept_defaults();
        tok_set_input(line_.c_str());
        int rc = cmd_log(0);
        out_flush();
        return rc;
    }

    std::string line_, dir_, base_, saved_prefix_;
};

// The name without an extension gets ".log", and one that already has it is left alone. "off" only
// suspends: the file stays open and "on" continues in it, so "second" directly follows "first".
// "c" is accepted as a short form of close.
TEST_F(LogCommandTest, OpenWriteSuspendResumeClose) {
    ASSERT_EQ(run("using " + base_ + ", replace"), 0);
    EXPECT_EQ(std::string(g_log_name), base_ + ".log");
    EXPECT_EQ(g_chan[CHAN_LOG].on, 1);
    EXPECT_EQ(g_log_output, 1);
    out_text("first\n");
    ASSERT_EQ(run("off"), 0);
    out_text("not logged\n");
    ASSERT_EQ(run("on"), 0);
    out_text("second\n");
    ASSERT_EQ(run("c"), 0);
    EXPECT_EQ(g_chan[CHAN_LOG].fd, 0);
    EXPECT_EQ(read_path(base_ + ".log"), "first\r\nsecond\r\n");

    // Appending keeps what is there; without replace or append an existing
    // file is refused by the file layer.
    ASSERT_EQ(run("using " + base_ + ".log, append"), 0);
    out_text("third\n");
    ASSERT_EQ(run("close"), 0);
    EXPECT_EQ(read_path(base_ + ".log"), "first\r\nsecond\r\nthird\r\n");
    EXPECT_EQ(run("using " + base_), 602);
    // The refused open leaves no log behind, so the channel still has descriptor 0.
    EXPECT_EQ(g_chan[CHAN_LOG].fd, 0);
}

TEST_F(LogCommandTest, NoprocLogsOnlyTypedCommands) {
    // "nop" is a short form of the option noproc. The mode is chosen at each open, so the second
    // log with proc sets g_log_output back to 1.
    ASSERT_EQ(run("using " + base_ + ", replace nop"), 0);
    EXPECT_EQ(g_log_output, 0);
    out_text("output\n");
    out_log_command("describe");
    ASSERT_EQ(run("close"), 0);
    EXPECT_EQ(read_path(base_ + ".log"), "describe\r\n");
    ASSERT_EQ(run("using " + base_ + ", replace proc"), 0);
    EXPECT_EQ(g_log_output, 1);
}

// With no log open, empty arguments succeed silently. The faulty commands are refused before a log
// is opened, which the descriptor check after each case confirms. Results is cleared for each case
// because the whole text is compared.
TEST_F(LogCommandTest, Refusals) {
    struct Case {
        std::string args;
        int rc;
        const char* message;
    };
    const Case cases[] = {
        {"", 0, ""},
        {"close", 606, "no log file open\n"},
        {"on off", 198, "on invalid\n"},
        {"junk", 198, "junk invalid\n"},
        {"using " + base_ + ", replace append", 198, "append invalid\n"},
    };
    for (const Case& c : cases) {
        clear_results();
        EXPECT_EQ(run(c.args), c.rc) << c.args;
        EXPECT_EQ(results(), c.message) << c.args;
        EXPECT_EQ(g_chan[CHAN_LOG].fd, 0) << c.args;
    }
    ASSERT_EQ(run("using " + base_ + ", replace"), 0);
    clear_results();
    // A log that is already open is refused even with replace, under another code (604) than an
    // existing file (602). The first log stays open and is closed by TearDown.
    EXPECT_EQ(run("using " + base_ + ", replace"), 604);
    EXPECT_NE(results().find("log file already open\n"), std::string::npos);
}

}  // namespace
