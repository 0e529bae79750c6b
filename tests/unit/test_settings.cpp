// Tests of the set and query commands and the ": set" and ": log" functions
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/random.h"
#include "data/sort.h"
#include "engine/input.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/output.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"
#include "net/proxy.h"
#include "engine/front_end.h"
#include "tests/unit/test_support.h"

namespace {

// The settings the commands change are saved and restored around each test,
// with the size of the data area.
class SettingsTest : public DataTest {
protected:
    // The base SetUp runs first, so the values saved here are the ones a test body starts from.
    // TearDown undoes things in the opposite order, with the base TearDown last.
    void SetUp() override {
        DataTest::SetUp();
        saved_interp_matsize_ = g_interp.matsize;
        saved_poll_[0] = g_interp.poll_interval;
        saved_poll_[1] = g_interp.poll_interval_est;
        saved_poll_[2] = g_interp.poll_ms;
        saved_proxy_ = g_proxy;
        saved_review_[0] = g_review_limit;
        saved_review_[1] = g_review_count;
        // The help path is a character buffer that set help overwrites in place, so its text is
        // copied into a string; keeping a pointer would follow the change.
        saved_help_ = g_help_path;
        saved_linegap_ = win_results_linegap();
    }
    // The data are dropped before the resize because the data area keeps its size while data are
    // in memory: set memory then answers 4.
    void TearDown() override {
        dat_clear();
        if (g_mem.allocated != MEM_DEFAULT_SIZE) {
            // EXPECT and not ASSERT: a failed resize is reported, but the settings below and the
            // base TearDown still run. ASSERT would return here and leak the changed settings into
            // later tests.
            EXPECT_EQ(mem_set_size(MEM_DEFAULT_SIZE), 0);
        }
        g_interp.matsize = saved_interp_matsize_;
        g_interp.poll_interval = saved_poll_[0];
        g_interp.poll_interval_est = saved_poll_[1];
        g_interp.poll_ms = saved_poll_[2];
        g_proxy = saved_proxy_;
        g_review_limit = saved_review_[0];
        g_review_count = saved_review_[1];
        tok_copy_bounded(g_help_path, saved_help_.c_str(), PATH_BUF);
        win_results_set_linegap(saved_linegap_);
        DataTest::TearDown();
    }

    // Runs the command as if args had followed the word set on the command line. The tokenizer
    // holds the input globally, so it must be loaded just before the call. Messages are not
    // returned here; a test fetches them with take().
    static int set(const char* args) {
        tok_set_input(args);
        return cmd_set(0);
    }
    static int query(const char* args) {
        tok_set_input(args);
        return cmd_query(0);
    }
    // ": set" and ": log": the return code and the value written.
    static int ext(int (*fn)(char*), const char* args, std::string* value) {
        // The buffer starts with a marker text, so a function that succeeds without writing a
        // value shows up as "untouched". This matters where the expected value is the empty
        // string, as for ": log" with no word.
        std::vector<char> buf(MACRO_BUF, '\0');
        std::strcpy(buf.data(), "untouched");
        tok_set_input(args);
        int rc = fn(buf.data());
        *value = buf.data();
        return rc;
    }
    // The result is turned into a std::string before the local buffer is destroyed, so the caller
    // never holds a pointer into it.
    static std::string macro(const char* name) {
        std::vector<char> buf(MACRO_BUF);
        return mac_get(name, buf.data());
    }

private:
    int saved_interp_matsize_ = 40;
    // The slots are poll_interval, poll_interval_est and poll_ms, in that order, and in
    // saved_review_ the limit comes before the count. SetUp and TearDown must agree on this.
    int saved_poll_[3] = {};
    ProxySettings saved_proxy_;
    int saved_review_[2] = {};
    std::string saved_help_;
    int saved_linegap_ = 1;
};

// ---- the keyword order and abbreviations --------------------------------------

TEST_F(SettingsTest, ShortestAbbreviationsPickTheFirstKeywordInOrder) {
    EXPECT_EQ(set("l 90"), 0);
    EXPECT_EQ(g_set.level, 90);
    EXPECT_EQ(macro("S_level"), "90");
    EXPECT_EQ(set("d linesize 60"), 0);
    EXPECT_EQ(g_chan[CHAN_RESULTS].linesize, 60);
    g_chan[CHAN_RESULTS].linesize = 200;
    EXPECT_EQ(set("vir on"), 0);
    EXPECT_EQ(g_set.virt, 1);
    EXPECT_EQ(set("r on"), 0);
    EXPECT_EQ(g_set.rmsg, 1);
    EXPECT_EQ(set("p /data/"), 0);
    EXPECT_STREQ(g_set.prefix, "/data/");
    EXPECT_EQ(set("g off"), 0);
    EXPECT_EQ(g_set.graphics, 0);
    EXPECT_EQ(set("b on"), 0);
    EXPECT_EQ(g_set.beep, 1);
    // Empties the captured output, so that the loop below compares just the note of its own
    // command. The word after A shows that these keywords ignore what follows them.
    take();
    // video, IBM and ANSI print a note and succeed
    for (const char* line : {"v", "IBM", "A whatever"}) {
        EXPECT_EQ(set(line), 0) << line;
        EXPECT_EQ(take(), "irrelevant under Windows\n") << line;
    }
}

// A word that matches no keyword, or is too short for the one meant, gives 101 and names the word
// itself. An empty command is a different failure, 198. Letters like t and s are refused here
// although longer forms such as ty and se work in later tests.
TEST_F(SettingsTest, AmbiguousShortWordsAndUnknownWordsAreRefused) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"t 5", "t not allowed\n"},         {"m 5", "m not allowed\n"},
        {"s 5", "s not allowed\n"},         {"o 5", "o not allowed\n"},
        {"rss on", "rss not allowed\n"},    // rssmat needs its whole word
        {"sorts 5", "sorts not allowed\n"}, // so does sortseed
        {"IB", "IB not allowed\n"},         {"httpprox on", "httpprox not allowed\n"},
        {"tol 0 1e-5", "tol not allowed\n"},   // only while debug is on
        {"unlinktimeou 5", "unlinktimeou not allowed\n"},
        {"Level 5", "Level not allowed\n"},    // keywords are case-sensitive
    };
    for (const Case& c : cases) {
        EXPECT_EQ(set(c.line), 101) << c.line;
        EXPECT_EQ(take(), c.message) << c.line;
    }
    EXPECT_EQ(set(""), 198);
    EXPECT_EQ(take(), "invalid syntax\n");
}

TEST_F(SettingsTest, SetAndQueryRefuseToRunUnderBy) {
    // The flag stays set over both commands, and both must refuse. The unchanged rmsg value shows
    // that the refusal comes before the setting is stored.
    g_flags.by_state = 1;
    EXPECT_EQ(set("rmsg on"), 190);
    EXPECT_EQ(take(), "\nrequest may not be combined with by\n");
    EXPECT_EQ(g_set.rmsg, 0);
    EXPECT_EQ(query(""), 190);
    EXPECT_EQ(take(), "\nrequest may not be combined with by\n");
}

// ---- integer values ---------------------------------------------------------

TEST_F(SettingsTest, IntegerReaderFlagsLimitsAndRanges) {
    // Taken from the running program instead of written as a constant, since the fixture treats
    // this value as one to save and not one it sets.
    const int matsize = g_interp.matsize;
    struct Case {
        const char* line;
        int rc;
        const char* message;
    } cases[] = {
        {"matsize 0", 198, "invalid syntax\n"},                        // zero refused
        {"matsize -20", 198, "invalid syntax\n"},                      // negative refused
        {"matsize 5", 198, "matsize must be between 10 and 800\n"},
        {"matsize 40000", 1000, "system limit exceeded - see manual\n"},
        {"matsize 32767", 1000, "system limit exceeded - see manual\n"},
        {"matsize 32766", 198, "matsize must be between 10 and 800\n"},
        {"matsize abc", 198, "'abc' found where number expected\n"},
        {"matsize 5x", 198, "'5x' found where number expected\n"},
        {"matsize", 198, "invalid syntax\n"},
        {"matsize 50 more", 101, "more not allowed\n"},               // nothing may follow
        {"matsize 0 more", 101, "more not allowed\n"},                // ...checked before the sign
        {"textsize -5", 198, "textsize must be between 1 and 400\n"},  // negatives reach the range
        {"adosize 9", 198, "adosize must be between 10 and 500\n"},
        {"timeout1 0", 198, "invalid syntax\n"},
        {"timeout2 32001", 198, "timeout2 must be between 1 and 32000\n"},
        {"unlinktimeout 5001", 198, "unlinktimeout must be between 0 and 5000\n"},
        {"level 100", 198, "level must be between 10 and 99\n"},
        {"linegap 11", 198, "linegap must be between 0 and 10\n"},
        {"pen 10 1", 198, "pen must be between 1 and 9\n"},
        {"pen 1 256", 198, "value must be between 0 and 255\n"},
        {"pen 1", 198, "invalid syntax\n"},
        {"httpproxyport 0", 198, "httpproxyport must be between 1 and 32000\n"},
        {"entries 0", 198, "invalid syntax\n"},
        {"pollrate -1", 198, "invalid syntax\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(set(c.line), c.rc) << c.line;
        // Reading the output in each round also empties it, so one case's message cannot run into
        // the next.
        EXPECT_EQ(take(), c.message) << c.line;
    }
    // A failed set leaves every setting as it was.
    EXPECT_EQ(g_interp.matsize, matsize);
    EXPECT_EQ(g_set.textsize, 100);
    EXPECT_EQ(g_set.level, 95);
    EXPECT_EQ(g_set.timeout1, 120);
    EXPECT_EQ(win_results_linegap(), 1);
}

// Values inside the ranges are stored and nothing is printed, which the last line checks for the
// whole test at once. unlinktimeout 0 is the lower end of its range, where zero is a real value.
TEST_F(SettingsTest, IntegerSettingsTakeTheirValues) {
    EXPECT_EQ(set("matsize 400"), 0);
    EXPECT_EQ(g_interp.matsize, 400);
    EXPECT_EQ(set("textsize 250"), 0);
    EXPECT_EQ(g_set.textsize, 250);
    EXPECT_EQ(set("ado 100"), 0);
    EXPECT_EQ(g_set.adosize, 100);
    EXPECT_EQ(set("unlinktimeout 0"), 0);
    EXPECT_EQ(set("timeout1 30"), 0);
    EXPECT_EQ(g_set.timeout1, 30);
    EXPECT_EQ(set("pen 3 200"), 0);
    // Pens are numbered from 1 for the user and from 0 in the array, so pen 3 is element 2.
    EXPECT_EQ(g_set.pens[2], 200);
    EXPECT_EQ(set("linegap 0"), 0);
    EXPECT_EQ(win_results_linegap(), 0);
    EXPECT_EQ(set("pollrate 50"), 0);
    EXPECT_EQ(g_interp.poll_interval, 50);
    // One pollrate command sets two intervals, the second ten times the first: 50 gives 500. The
    // product needs room too, as the million below gives 10000000.
    EXPECT_EQ(g_interp.poll_interval_est, 500);
    EXPECT_EQ(set("polltime 20"), 0);
    EXPECT_EQ(g_interp.poll_ms, 20);
    // Without a destination no 16-bit limit applies.
    EXPECT_EQ(set("pollrate 1000000"), 0);
    EXPECT_EQ(g_interp.poll_interval_est, 10000000);
    EXPECT_EQ(take(), "");
}

// ---- on/off values and more ---------------------------------------------------

TEST_F(SettingsTest, OnOffReaderChecksWhatFollowsFirst) {
    EXPECT_EQ(set("beep maybe later"), 101);
    EXPECT_EQ(take(), "later not allowed\n");
    EXPECT_EQ(set("beep maybe"), 100);
    EXPECT_EQ(take(), "on or off required\n");
    EXPECT_EQ(set("beep"), 100);
    EXPECT_EQ(take(), "on or off required\n");
    EXPECT_EQ(set("beep ON"), 100);
    EXPECT_EQ(take(), "on or off required\n");
    // None of the refused forms may have touched the setting.
    EXPECT_EQ(g_set.beep, 0);
    EXPECT_EQ(set("checksum off"), 0);
    EXPECT_EQ(g_set.checksum, 0);
    EXPECT_EQ(set("rssmat on"), 0);
    EXPECT_EQ(g_set.rssmat, 1);
}

// The stored value runs opposite to the words: on is 0 and off is 1, while a number is stored as
// it is. The extended function writes that stored number, so after "more on" it gives "0" and not
// "on".
TEST_F(SettingsTest, MoreTakesOnOffOrANumber) {
    std::string v;
    EXPECT_EQ(set("more off"), 0);
    EXPECT_EQ(g_set.more, 1);
    EXPECT_EQ(set("more 5"), 0);
    EXPECT_EQ(g_set.more, 5);
    EXPECT_EQ(set("more on"), 0);
    EXPECT_EQ(g_set.more, 0);
    EXPECT_EQ(ext(set_ext_value, "more", &v), 0);
    EXPECT_EQ(v, "0");
    EXPECT_EQ(set("more 30001"), 198);
    EXPECT_EQ(take(), "more must be between 0 and 30000\n");
    EXPECT_EQ(set("more sometimes"), 100);
    EXPECT_EQ(take(), "on or off required\n");
    EXPECT_EQ(set("more"), 100);
    EXPECT_EQ(take(), "on or off required\n");
    // The value is still the 0 of the last good command, so neither the range error nor the two
    // word errors stored anything.
    EXPECT_EQ(g_set.more, 0);
}

// ---- output, log and display -------------------------------------------------------

TEST_F(SettingsTest, OutputLevels) {
    EXPECT_EQ(set("output i"), 0);
    EXPECT_EQ(g_out.level, 2);
    EXPECT_EQ(set("output error"), 0);
    EXPECT_EQ(g_out.level, 3);
    EXPECT_EQ(set("output p"), 0);
    EXPECT_EQ(g_out.level, 0);
    EXPECT_EQ(set("output"), 198);
    EXPECT_EQ(take(), "invalid syntax\n");
    EXPECT_EQ(set("output loud"), 101);
    EXPECT_EQ(take(), "loud not allowed\n");
    EXPECT_EQ(set("output proc now"), 101);
    EXPECT_EQ(take(), "now not allowed\n");
}

// The two width lines show the order. "log width 80" has its number, so the unknown subword is the
// complaint, 101. "log width" lacks the number, and that fails with 198 before the subword is
// judged.
TEST_F(SettingsTest, LogAndDisplayReadTheNumberBeforeTheSubword) {
    EXPECT_EQ(set("log width 80"), 101);
    EXPECT_EQ(take(), "width not allowed\n");
    EXPECT_EQ(set("log width"), 198);
    EXPECT_EQ(take(), "invalid syntax\n");
    EXPECT_EQ(set("log"), 198);
    EXPECT_EQ(take(), "invalid syntax\n");
    EXPECT_EQ(set("log linesize 9"), 198);
    EXPECT_EQ(take(), "linesize must be between 10 and 32000\n");
    EXPECT_EQ(set("display pagesize 40000"), 1000);
    EXPECT_EQ(take(), "system limit exceeded - see manual\n");
    EXPECT_EQ(set("log l 100"), 0);
    EXPECT_EQ(g_chan[CHAN_LOG].linesize, 100);
    // Setting the log line size also sets the table width. The later display command must leave it
    // at 100.
    EXPECT_EQ(g_set.table_width, 100);
    EXPECT_EQ(set("log pagesize 0"), 0);
    EXPECT_EQ(set("d p 50"), 0);
    EXPECT_EQ(g_chan[CHAN_RESULTS].pagesize, 50);
    EXPECT_EQ(g_set.table_width, 100);   // only the log linesize is copied
}

// ---- Review entries, seeds, type, tol ------------------------------------------------

TEST_F(SettingsTest, EntriesTrimsTheReviewListAtOnce) {
    g_review_limit = 500;
    g_review_count = 120;
    EXPECT_EQ(set("entries 100"), 0);
    EXPECT_EQ(g_review_limit, 100);
    EXPECT_EQ(g_review_count, 100);
    EXPECT_EQ(set("entries 1000"), 0);
    EXPECT_EQ(g_review_limit, 500);
    EXPECT_EQ(g_review_count, 100);
}

// The old seed is kept odd and positive: -4 gives 4 and then 5, 5 stays, and 8 further down gives
// 9. Zero is a case of its own and gives 1001.
TEST_F(SettingsTest, Seeds) {
    EXPECT_EQ(set("seed0 -4"), 0);
    EXPECT_EQ(g_set.old_seed, 5);
    EXPECT_EQ(set("seed0 5"), 0);
    EXPECT_EQ(g_set.old_seed, 5);
    EXPECT_EQ(set("seed0 0"), 0);
    EXPECT_EQ(g_set.old_seed, 1001);

    // set seed restarts the current generator under 3.20 and later ...
    exp_uniform_seed(5);
    UniformState want = exp_uniform_state_get();
    // Moves the generator away from the wanted state first. Without this the comparison would pass
    // even if the command did nothing.
    exp_uniform_seed(12345);
    EXPECT_EQ(set("se 5"), 0);
    UniformState got = exp_uniform_state_get();
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
    EXPECT_EQ(got.w, want.w);
    // ... and the older one below
    g_set.version = 310;
    EXPECT_EQ(set("seed 8"), 0);
    EXPECT_EQ(g_set.old_seed, 9);

    // This fixture does not save the sort seed itself, so the test puts it back at its end.
    int32_t sortseed = dat_sortseed_get();
    EXPECT_EQ(set("sortseed 77"), 0);
    EXPECT_EQ(dat_sortseed_get(), 77);
    dat_sortseed_set(sortseed);
}

// A numeric type is stored as its letter and a string type as 127 plus its length, so str12 is
// 139. The extended function turns the code back into the word.
TEST_F(SettingsTest, DefaultStorageType) {
    std::string v;
    EXPECT_EQ(set("type double"), 0);
    EXPECT_EQ(g_set.type, 'd');
    EXPECT_EQ(set("ty str12"), 0);
    EXPECT_EQ(g_set.type, 127 + 12);
    EXPECT_EQ(ext(set_ext_value, "type", &v), 0);
    EXPECT_EQ(v, "str12");
    EXPECT_EQ(set("type str81"), 101);
    EXPECT_EQ(take(), "str81 not allowed\n");
    EXPECT_EQ(set("type Float"), 101);
    EXPECT_EQ(take(), "Float not allowed\n");
    EXPECT_EQ(set("type byte now"), 101);
    EXPECT_EQ(take(), "now not allowed\n");
    // The three refused commands left the str12 of before, including the one whose type was good
    // but was followed by another word.
    EXPECT_EQ(g_set.type, 127 + 12);
}

// The tolerance keyword is unknown until debug is on, so that command has to come first.
TEST_F(SettingsTest, TolerancesOnlyUnderDebug) {
    EXPECT_EQ(set("debug on"), 0);
    EXPECT_EQ(set("tol 0 1e-20"), 0);
    EXPECT_EQ(g_set.tol0, 1e-20);
    EXPECT_EQ(set("tol 1 -3.5"), 0);   // the number keeps its sign
    EXPECT_EQ(g_set.tol1, -3.5);
    // The D exponent is read like an E, so 1D-7 is 1e-7.
    EXPECT_EQ(set("tol 2 1D-7"), 0);
    EXPECT_EQ(g_set.tol2, 1e-7);
    EXPECT_EQ(set("tol r 0.7"), 0);
    EXPECT_EQ(g_set.pivot, 0);
    EXPECT_EQ(set("tol r -2.9"), 0);
    // The pivot is a whole number cut toward zero: 0.7 becomes 0 and -2.9 becomes -2, where
    // rounding down would give -3.
    EXPECT_EQ(g_set.pivot, -2);
    // The four lines lack the tolerance's name, name an unknown one, lack the number, or have a
    // word in its place.
    for (const char* bad : {"tol", "tol 3 1", "tol 0", "tol 0 x"}) {
        EXPECT_EQ(set(bad), 198) << bad;
        EXPECT_EQ(take(), "invalid syntax\n") << bad;
    }
    EXPECT_EQ(set("tol 0 1 2"), 101);
    EXPECT_EQ(take(), "2 not allowed\n");
}

// ---- file names and proxy words --------------------------------------------------------

TEST_F(SettingsTest, HelpAndPrefixNames) {
    EXPECT_EQ(set("help"), 198);
    EXPECT_EQ(take(), "invalid file specification\n");
    EXPECT_EQ(set("help my.hlp"), 0);
    EXPECT_STREQ(g_help_path, "my.hlp");
    EXPECT_EQ(set("help \"\""), 0);
    EXPECT_STREQ(g_help_path, "");
    EXPECT_EQ(set("prefix \"/my data/\""), 0);
    EXPECT_STREQ(g_set.prefix, "/my data/");
    EXPECT_EQ(set("prefix a b"), 101);
    EXPECT_EQ(take(), "b not allowed\n");
    EXPECT_STREQ(g_set.prefix, "/my data/");
    // The longest prefix that fits is kept whole; one more byte is refused
    // and the old prefix stays.
    const std::string fits(255, 'p');
    EXPECT_EQ(set(("prefix " + fits).c_str()), 0);
    EXPECT_EQ(g_set.prefix, fits);
    EXPECT_EQ(set(("prefix " + fits + "q").c_str()), 603);
    EXPECT_EQ(take(), "file name too long\n");
    EXPECT_EQ(g_set.prefix, fits);
    EXPECT_EQ(set("prefix"), 0);
    EXPECT_STREQ(g_set.prefix, "");
}

// A proxy word left out clears the setting. Two words are refused, and the host is then what it
// was before, here empty.
TEST_F(SettingsTest, ProxyWords) {
    EXPECT_EQ(set("httpproxyhost \"proxy.example.org\""), 0);
    EXPECT_STREQ(g_proxy.host, "proxy.example.org");
    EXPECT_EQ(set("httpproxyuser bob"), 0);
    EXPECT_STREQ(g_proxy.user, "bob");
    EXPECT_EQ(set("httpproxyhost"), 0);
    EXPECT_STREQ(g_proxy.host, "");
    EXPECT_EQ(set("httpproxyhost a.org b.org"), 101);
    EXPECT_EQ(take(), "b.org not allowed\n");
    EXPECT_STREQ(g_proxy.host, "");
    EXPECT_EQ(set("httpproxyport 8080"), 0);
    EXPECT_EQ(g_proxy.port, 8080);
    EXPECT_EQ(set("httpproxy on"), 0);
    EXPECT_EQ(g_proxy.use_proxy, 1);
    EXPECT_EQ(set("httpproxyauth on"), 0);
    EXPECT_EQ(g_proxy.use_auth, 1);
    std::string long_host(300, 'h');
    EXPECT_EQ(set(("httpproxyhost " + long_host).c_str()), 0);
    // A host that is too long is cut to 255 characters and the command still succeeds, unlike a
    // prefix, which is refused with 603 when it does not fit.
    EXPECT_EQ(std::string(g_proxy.host), long_host.substr(0, 255));
}

TEST_F(SettingsTest, ProxyPasswordIsNeverShown) {
    EXPECT_EQ(set("httpproxypw s3cret"), 0);
    EXPECT_STREQ(g_proxy.password, "s3cret");
    // The token buffer is shared by the commands and outlives this one, so the password must not
    // remain in it, or a later message that prints the token could show it.
    EXPECT_EQ(std::string(g_tok.token).find("s3cret"), std::string::npos);
    // A word after the password may belong to it: the message hides it.
    EXPECT_EQ(set("httpproxypw other words"), 101);
    std::string shown = take();
    EXPECT_EQ(shown, "******** not allowed\n");
    EXPECT_STREQ(g_proxy.password, "s3cret");
    // query lists the proxy without its password
    EXPECT_EQ(set("httpproxyhost proxy.example.org"), 0);
    // Query lists the proxy just while it is in use. Without this line the search for the password
    // would prove nothing, as no proxy lines would be printed.
    EXPECT_EQ(set("httpproxy on"), 0);
    EXPECT_EQ(query(""), 0);
    shown = take();
    EXPECT_NE(shown.find("host | proxy.example.org"), std::string::npos);
    EXPECT_EQ(shown.find("s3cret"), std::string::npos);
    EXPECT_EQ(set("httpproxypw"), 0);
    EXPECT_STREQ(g_proxy.password, "");
}

// ---- the data area --------------------------------------------------------------

TEST_F(SettingsTest, MemoryUnitsAndRelativeChanges) {
    ASSERT_EQ(set("memory 2m"), 0);
    EXPECT_EQ(g_mem.allocated, 2097152);
    EXPECT_EQ(take(), "(2048k)\n");
    ASSERT_EQ(set("memory -512"), 0);
    EXPECT_EQ(g_mem.allocated, 2097152 - 524288);
    ASSERT_EQ(set("memory + 1m"), 0);
    EXPECT_EQ(g_mem.allocated, 2097152 - 524288 + 1048576);
    ASSERT_EQ(set("memory 1024k"), 0);
    EXPECT_EQ(g_mem.allocated, 1048576);
    // Drops the size notes of the last three commands before the messages are compared.
    take();
    struct Case {
        const char* line;
        int rc;
        const char* message;
    } cases[] = {
        {"memory 50", 910, "value too small\n"},        // 51,200 bytes
        {"memory - 2m", 912, "value too large\n"},      // more than the current size
        {"memory -4g", 912, "value too large\n"},       // 4g is not 0: no 32-bit wrap
        {"memory 2M", 198, "'2M' found where number expected\n"},
        {"memory 0", 198, "invalid syntax\n"},
        {"memory k", 198, "invalid syntax\n"},
        {"memory +", 198, "invalid syntax\n"},
        {"memory", 198, "invalid syntax\n"},
        {"memory 9223372036854775807k", 912, "value too large\n"},
    };
    // The last case asks for the largest 64-bit number of kilobytes; times 1024 it no longer fits,
    // and it must come out as too large and not as a wrapped small size.
    for (const Case& c : cases) {
        EXPECT_EQ(set(c.line), c.rc) << c.line;
        EXPECT_EQ(take(), c.message) << c.line;
    }
    // No refused command may have resized the area, so it still has the 1024k set above.
    EXPECT_EQ(g_mem.allocated, 1048576);
}

TEST_F(SettingsTest, MemoryOfFourGigabytesAndMore) {
    int rc = set("memory 4g");
    // Code 909 means the memory could not be had, which depends on the machine, so the test is
    // skipped instead of failed. TearDown still runs after a skip and returns the area to its
    // default size.
    if (rc == 909) GTEST_SKIP() << "the system gives no block of 4 GB";
    ASSERT_EQ(rc, 0);
    // The shift is done in 64 bits; 4 << 30 is 4294967296, beyond a 32-bit int.
    EXPECT_EQ(g_mem.allocated, int64_t{4} << 30);
    EXPECT_EQ(take(), "(4194304k)\n");
}

// The lower limit is the present number of observations, so 5 is refused after 10 while 10 again
// is accepted. The upper limit depends on the data area and is therefore worked out and not
// written in. Observations alone count as data in memory here: the test adds no variable.
TEST_F(SettingsTest, ObservationsAndDataInMemory) {
    EXPECT_EQ(set("obs 10"), 0);
    EXPECT_EQ(take(), "obs was 0, now 10\n");
    EXPECT_EQ(g_ds.nobs, 10);
    EXPECT_EQ(set("obs 5"), 198);
    EXPECT_EQ(take(), "obs must be between 10 and " + std::to_string(mem_max_obs() - 1) + "\n");
    EXPECT_EQ(set("obs 10"), 0);
    EXPECT_EQ(take(), "obs was 10, now 10\n");
    // with data in memory the data area keeps its size
    EXPECT_EQ(set("memory 2m"), 4);
    EXPECT_EQ(take(), "no; data in memory would be lost\n");
    EXPECT_EQ(set("maxvar 100 maxobs 1000"), 4);
    EXPECT_EQ(take(), "no; data in memory would be lost\n");
    EXPECT_EQ(g_mem.allocated, MEM_DEFAULT_SIZE);
}

// The area is sized as the heap in use, plus maxobs rows of the width and 4 bytes more, plus 16.
// Without a width given, it is twice maxvar: 100 variables give 200, so a row takes 204 and 1000
// rows take 204016 with the 16. The words may come in either order.
TEST_F(SettingsTest, MaxvarAndMaxobsSizeTheDataArea) {
    MemStats st;
    mem_stats(&st);
    // Read once, before the first resize, and used in the later sums too; these hold as long as
    // the commands leave the heap use alone.
    const int64_t heap = st.heap_used;
    const char* note = "(maxvar and maxobs no longer need be set with this version of Orvex)\n";

    ASSERT_EQ(set("maxvar 100 maxobs 1000"), 0);
    EXPECT_EQ(g_mem.allocated, heap + 1000 * 204 + 16);
    EXPECT_EQ(take().find("(maxvar"), std::string::npos);

    // width below 5 is raised to 6, above 8192 lowered to 8192
    ASSERT_EQ(set("maxv 2 maxo 20000"), 0);
    // Two variables would give a width of 4, which becomes 6, so a row takes 10 bytes. In the next
    // case 5000 variables would give 10000, which becomes 8192, and a row takes 8196.
    EXPECT_EQ(g_mem.allocated, heap + 20000 * 10 + 16);
    ASSERT_EQ(set("maxobs 20 maxvar 5000"), 0);
    EXPECT_EQ(g_mem.allocated, heap + 20 * 8196 + 16);
    ASSERT_EQ(set("maxobs 20000 width 7 maxobs 30000"), 0);   // a repeat replaces
    EXPECT_EQ(g_mem.allocated, heap + 30000 * 11 + 16);
    // lr gives the row width directly, like width above: 8 and 4 make 12 bytes.
    ASSERT_EQ(set("maxobs 20000 lr 8"), 0);
    EXPECT_EQ(g_mem.allocated, heap + 20000 * 12 + 16);
    take();

    int64_t before = g_mem.allocated;
    EXPECT_EQ(set("maxvar 100"), 0);
    EXPECT_EQ(take(), note);
    EXPECT_EQ(set("maxobs 1000"), 0);   // neither maxvar nor width: nothing to size
    EXPECT_EQ(take(), note);
    EXPECT_EQ(g_mem.allocated, before);
    // The three words before foo would be enough to size the area, yet nothing is resized: the
    // whole line is read before anything is changed.
    EXPECT_EQ(set("maxvar 100 maxobs 1000 foo 5"), 101);
    EXPECT_EQ(take(), "foo not allowed\n");
    EXPECT_EQ(set("maxvar 0 maxobs 1000"), 198);
    EXPECT_EQ(take(), "invalid syntax\n");
    EXPECT_EQ(g_mem.allocated, before);
}

// ---- query ------------------------------------------------------------------

TEST_F(SettingsTest, QueryLineColumns) {
    // The first name is set flush right in 10 columns, and the second name ends at column 42 when
    // the first value leaves room. With 40 x's the value already ends at column 53, so n follows
    // it with no blank. An empty second name leaves out the second pair with its bar.
    query_line("type", "float", "display linesize", "79");
    query_line("log", "closed", "", "");
    query_line("httpproxy-", "", "host", "h");
    // a long first value pushes the second pair right
    query_line("help", std::string(40, 'x').c_str(), "n", "v");
    query_heading("Files");
    EXPECT_EQ(take(),
              "      type | float        display linesize | 79\n"
              "       log | closed\n"
              "httpproxy- |                          host | h\n"
              "      help | " + std::string(40, 'x') + "n | v\n" +
              std::string(54, '-') + " Files\n");
}

// The report is compared whole, so values that may differ from run to run are set first. The
// Hardware heading stands alone while the proxy is off and debug is off.
TEST_F(SettingsTest, QueryReport) {
    tok_copy_bounded(g_help_path, "orvex.hlp", PATH_BUF);
    g_interp.matsize = 40;
    g_chan[CHAN_RESULTS].linesize = 79;
    g_chan[CHAN_RESULTS].pagesize = 23;
    g_set.graphics = 1;
    g_proxy.use_proxy = 0;
    win_results_set_linegap(1);
    ASSERT_EQ(set("more 5"), 0);
    const std::string rule(54, '-');
    EXPECT_EQ(query(""), 0);
    EXPECT_EQ(take(),
              rule + " Status\n"
              "      type | float        display linesize | 79\n"
              "   virtual | off                  pagesize | 23\n"
              "      more | 5                log linesize | 79\n"
              "      beep | off                  pagesize | 0\n"
              "      rmsg | off                     trace | off\n"
              "   matsize | 40                   textsize | 100\n"
              "   adosize | 65                      level | 95\n"
              "  graphics | on                    linegap | 1\n" +
              rule + " Files\n"
              "       log | closed\n"
              "      help | orvex.hlp\n" +
              rule + " Hardware\n");

    // bmat and rssmat only once one is on; prefix only under version 4.00;
    // the proxy only while in use; the tolerances while debug is on
    ASSERT_EQ(set("bmat on"), 0);
    ASSERT_EQ(set("prefix /p/"), 0);
    ASSERT_EQ(set("httpproxyhost px"), 0);
    ASSERT_EQ(set("httpproxyport 3128"), 0);
    ASSERT_EQ(set("httpproxy on"), 0);
    ASSERT_EQ(set("debug on"), 0);
    g_set.version = 400;
    EXPECT_EQ(query(""), 0);
    std::string out = take();
    // The search text begins with a line end, so the row must start its line. One of the two
    // settings being on is enough to show both.
    EXPECT_NE(out.find("\n      bmat | on                     rssmat | off\n"), std::string::npos);
    EXPECT_NE(out.find("\n    prefix | /p/\n"), std::string::npos);
    // One search over several rows also checks their order: the proxy rows follow the heading
    // directly and the tolerances come after them.
    EXPECT_NE(out.find(" Hardware\n"
                       "httpproxy- |                          host | px\n"
                       "      port | 3128                     auth | off\n"
                       "*  1.00000e-19  1.00000e-09  1.00000e-08 1\n"),
              std::string::npos);
    g_set.version = 401;
    EXPECT_EQ(query(""), 0);
    // The prefix itself is still set; the change of version from 400 to 401 alone hides its row.
    EXPECT_EQ(take().find("prefix"), std::string::npos);
}

// The forms leave their answer in different places: born prints a line and fills the macro S_1,
// while pagesize and graphics put a number in g_result[1].
TEST_F(SettingsTest, QueryForms) {
    EXPECT_EQ(query("born"), 0);
    EXPECT_EQ(take(), "15 Aug 2000\n");
    EXPECT_EQ(macro("S_1"), "14837");
    g_chan[CHAN_RESULTS].pagesize = 31;
    EXPECT_EQ(query("pagesize"), 0);
    EXPECT_EQ(g_result[1], 31);
    // Set to 0 so that the answer must change from the 31 left by the query before; a stale result
    // would be noticed.
    g_set.graphics = 0;
    EXPECT_EQ(query("graphics"), 0);
    EXPECT_EQ(g_result[1], 0);
    EXPECT_EQ(query("page"), 198);   // the forms are whole words
    EXPECT_EQ(take(), "invalid syntax\n");
}

// ---- extended macro functions ----------------------------------------------------

TEST_F(SettingsTest, ExtendedSetFunction) {
    g_set.adosize = 70;
    g_set.trace = 1;
    g_chan[CHAN_LOG].pagesize = 12;
    g_chan[CHAN_RESULTS].linesize = 81;
    struct Case {
        const char* args;
        const char* value;
    } cases[] = {
        {"adosize", "70"}, {"trace", "on"}, {"beep", "off"}, {"type", "float"},
        {"log pagesize", "12"}, {"display linesize", "81"}, {"more", "0"},
    };
    std::string v;
    for (const Case& c : cases) {
        EXPECT_EQ(ext(set_ext_value, c.args, &v), 0) << c.args;
        EXPECT_EQ(v, c.value) << c.args;
    }
    // no abbreviations; a missing, unknown or extra word gives 198
    for (const char* bad : {"", "ado", "tracing", "display", "display lines", "beep beep", "log pagesize 1"}) {
        EXPECT_EQ(ext(set_ext_value, bad, &v), 198) << bad;
        EXPECT_EQ(take(), "invalid syntax\n") << bad;
    }
}

// No log is opened here. With no word the value is empty, and with the word on it is "off". Any
// extra word, or the word off, fails with 198.
TEST_F(SettingsTest, ExtendedLogFunction) {
    std::string v;
    EXPECT_EQ(ext(set_ext_log, "", &v), 0);
    EXPECT_EQ(v, "");
    EXPECT_EQ(ext(set_ext_log, "on", &v), 0);
    EXPECT_EQ(v, "off");
    EXPECT_EQ(ext(set_ext_log, "on now", &v), 198);
    EXPECT_EQ(ext(set_ext_log, "off", &v), 198);
    // The messages of the two failures are not checked, just removed from the captured output.
    take();
}

}  // namespace
