// Tests of the Viewer without a window: the page reader, the drawing and hit test of page lines, scrolling, link kinds, the page history and the ways into it.
#include <sys/stat.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/file_layer.h"
#include "engine/macros.h"
#include "engine/output.h"
#include "engine/run_facts.h"
#include "tests/unit/test_support.h"
#include "ui/common/canvas.h"
#include "ui/common/page_markup.h"
#include "ui/common/page_reader.h"
#include "ui/common/prompt.h"
#include "ui/common/viewer_cmd.h"
#include "ui/common/viewer_dialogs.h"
#include "ui/common/viewer_requests.h"
#include "ui/common/viewer_view.h"
#include "engine/front_end.h"

namespace {

// The lines of a page as the reader must show them: split at LF, a last
// piece without LF left out, each cut to its first 255 characters.
std::vector<std::string> expected_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    // Each turn takes the text up to the next LF, so two LFs in a row give an empty line. When
    // find() returns npos the loop ends without storing the rest: "a\nb" gives only "a", and a
    // page with no LF at all gives no lines.
    for (size_t lf; (lf = bytes.find('\n', start)) != std::string::npos; start = lf + 1)
        lines.push_back(bytes.substr(start, std::min<size_t>(lf - start, PageReader::SHOWN)));
    return lines;
}

// Returns line n as the reader hands it out. The string is built from the returned length and not
// from a closing zero, so a wrong length shows up as a wrong string. A line that does not exist is
// expected to have length 0 and comes back as "".
std::string reader_line(PageReader& r, long long n) {
    char buf[PageReader::SHOWN + 1];
    const int k = r.line(n, buf);
    return std::string(buf, static_cast<size_t>(k));
}

class PageReaderTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        make_dir();
    }
    // Writes the page and checks every line, visited in the given order.
    void check(const std::string& bytes, const std::vector<long long>& order) {
        // The same file name is written anew by each call, so a test can check many pages in turn.
        // A failing ASSERT here leaves only this helper; the test that called it goes on with its
        // next page.
        write_file(path("page"), bytes);
        PageReader r;
        ASSERT_TRUE(r.open(path("page").c_str()));
        const std::vector<std::string> want = expected_lines(bytes);
        ASSERT_EQ(r.count(), static_cast<long long>(want.size()));
        for (long long n : order) {
            // The order may name lines outside the page, such as -1 or count(). These must read as
            // empty, and reading them must not disturb the lines visited afterwards.
            const std::string expect = n >= 0 && n < r.count() ? want[static_cast<size_t>(n)] : "";
            ASSERT_EQ(reader_line(r, n), expect) << "line " << n;
        }
    }
};

TEST_F(PageReaderTest, SmallPagesLongLinesAndEdges) {
    // At 300 characters this is longer than the 255 a line may show, so the reader must cut it and
    // still find the start of the line after it.
    const std::string long_line(300, 'x');
    // The CR of "two\r\n" is part of the line, since only LF splits. The order steps past the end
    // (3) and before the start (-1) and then returns to valid lines.
    check("one\ntwo\r\nthree\n", {0, 1, 2, 3, -1, 1, 0});
    check("", {0, -1});
    check("no line end", {0});
    check("a\n" + long_line + "\nb\n", {1, 2, 0, 1});
    // Lines far longer than a block are walked both ways.
    const std::string huge(3 * PageReader::BLOCK + 17, 'y');
    check("a\n" + huge + "\nb\n" + huge + "\nc\n", {4, 3, 2, 1, 0, 2, 4, 0});
    // A reader that was never opened answers like an empty page.
    PageReader closed;
    EXPECT_EQ(reader_line(closed, 0), "");
}

// Checks the cost of a jump as well as its result, because a reader that walked from the start
// each time would return the right text and still be far too slow on a long page.
TEST_F(PageReaderTest, LongPageIsReachedFromTheNearestEndInFewBlocks) {
    std::string bytes;
    for (int i = 0; i < 100000; ++i) bytes += "line " + std::to_string(i) + " of the page\n";
    write_file(path("page"), bytes);
    PageReader r;
    ASSERT_TRUE(r.open(path("page").c_str()));
    ASSERT_EQ(r.count(), 100000);
    // Each jump steps from the nearest of the current line, the start and
    // the end, reading a few blocks.
    struct Jump {
        long long line;
        long long blocks;
    } jumps[] = {{99999, 2}, {99990, 1}, {3, 2}, {99000, 8}, {98990, 1}, {40, 2}};
    for (const Jump& j : jumps) {
        // blocks_read() keeps a running total for the open reader, so the cost of one jump is the
        // difference around it.
        const long long before = r.blocks_read();
        EXPECT_EQ(reader_line(r, j.line), "line " + std::to_string(j.line) + " of the page");
        EXPECT_LE(r.blocks_read() - before, j.blocks) << j.line;
    }
}

// Random pages of lines from empty to several blocks long, read in random
// order, and the hit test run over every line read.
TEST_F(PageReaderTest, FuzzedPagesAndHitTest) {
    // A fixed seed gives the same pages on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    // Holds the markup characters, CR, and the two bytes of a UTF-8 letter. The bytes are drawn
    // one at a time, so broken UTF-8 sequences turn up as well as whole ones.
    const std::string alphabet = "ab @^!\r\n\xC3\xA9";
    for (int round = 0; round < 40; ++round) {
        std::string bytes;
        const int lines = static_cast<int>(rng() % 60);
        for (int i = 0; i < lines; ++i) {
            const int kind = static_cast<int>(rng() % 10);
            // About one line in ten may reach 8999 bytes; the others stay below 120, so a page
            // mixes lines that are cut with lines shown whole.
            const size_t len = kind == 0 ? rng() % 9000 : rng() % 120;
            for (size_t k = 0; k < len; ++k) {
                const char c = alphabet[rng() % alphabet.size()];
                // An LF drawn from the alphabet is dropped. Otherwise it would split the line and
                // the page would have more lines than the count used for the reading order below.
                if (c != '\n') bytes += c;
            }
            bytes += '\n';
        }
        // About a third of the pages end in a piece without LF, which neither the expected lines
        // nor the reader may count.
        if (rng() % 3 == 0) bytes += "tail";
        std::vector<long long> order;
        // The numbers run from -1 to lines, so one line before the page and one after it are asked
        // for too. With no lines at all, the choice is between -1 and 0.
        for (int k = 0; k < 80; ++k) order.push_back(static_cast<long long>(rng() % (lines + 2)) - 1);
        check(bytes, order);
        for (const std::string& line : expected_lines(bytes))
            for (int x = -10; x < 2100; x += 37) {
                std::string target;
                if (page_link_at(line, x, 8, &target)) {
                    // A target is taken from the line, with doubled characters reduced to one, so
                    // it can never be longer than the line. The fuzzed markup also has to get
                    // through the parser without a crash.
                    EXPECT_LE(target.size(), line.size());
                }
            }
    }
}

// ---------------------------------------------------------------- lines

TEST(PageMarkup, EmphasisAndLinkDrawInTheirColoursWithTheTargetHidden) {
    RecordCanvas c(8, 12, 10);
    page_draw_line(c, "^emph^ @regress!linear regression@ and @@ ^^", 10, 30, 8);
    // Only shown characters move the position on, 8 pixels each: "emph" takes 10 to 42, the blank
    // 42 to 50, and the 17 characters of the link text 50 to 186. The target "regress" takes no
    // room. A doubled "@" or "^" starts a new run, so " and " and "@ " are drawn apart although
    // both are black.
    const std::vector<std::string> want = {
        "colour #0000ff", "text 10 30 emph",
        "colour #000000", "text 42 30  ",
        "colour #007f00", "text 50 30 linear regression",
        "colour #000000", "text 186 30  and ",
        "colour #000000", "text 226 30 @ ",
        "colour #000000", "text 242 30 ^",
    };
    EXPECT_EQ(c.ops, want);
}

TEST(PageMarkup, HitTestByCharacterCells) {
    // The x values count pixels from the start of the text at 8 per character. In the first line
    // the link text follows the 4 cells of "see " and is 17 cells long, so it covers 32 to 167: 31
    // and 168 miss, 32 and 167 hit. A doubled character is one cell, and so is the two-byte UTF-8
    // letter, as x 8 already hits the link behind it. A small negative x counts as the first cell.
    struct Case {
        const char* line;
        int x;
        bool hit;
        const char* target;
    } cases[] = {
        {"see @regress!linear regression@ now", 32, true, "regress"},
        {"see @regress!linear regression@ now", 31, false, ""},
        {"see @regress!linear regression@ now", 20 * 8 + 7, true, "regress"},
        {"see @regress!linear regression@ now", 21 * 8, false, ""},
        {"see @regress!linear regression@ now", 1000, false, ""},
        {"@regress@ alone", 6 * 8, true, "regress"},
        {"@regress@ alone", -5, true, "regress"},
        {"@a@@b!c@", 0, true, "a@b"},
        {"@@ not a link", 0, false, ""},
        {"^^@x!y@", 8, true, "x"},
        {"\xC3\xA9@net:describe p!p@", 8, true, "net:describe p"},
    };
    for (const Case& c : cases) {
        std::string target;
        EXPECT_EQ(page_link_at(c.line, c.x, 8, &target), c.hit) << c.line << " at " << c.x;
        // The target is compared only after a hit; what it holds after a miss is not checked here.
        if (c.hit) {
            EXPECT_EQ(target, c.target) << c.line;
        }
    }
}

// ---------------------------------------------------------------- kinds

TEST(ViewerLinks, KindsAndTextsPassedOn) {
    // Gives the link as written, its kind, and the text left once a known scheme is taken off. A
    // plain http or https address keeps its scheme, while "web:" and "browser:" are removed. An
    // unknown scheme, even a very long one, makes the whole text a help topic, colon included.
    struct Case {
        const char* text;
        int kind;
        const char* rest;
    } cases[] = {
        {"regress", VIEW_HELP, "regress"},
        {"help: regress ", VIEW_HELP, "regress"},
        {"search:ols", VIEW_SEARCH, "ols"},
        {"net:from \"x\"", VIEW_NET, "from \"x\""},
        {"ado:, find(\"a\")", VIEW_ADO, ", find(\"a\")"},
        {"adorm:uninstall [*1]", VIEW_ADORM, "uninstall [*1]"},
        {"web:http://a.b/", VIEW_WEB, "http://a.b/"},
        {"browser:x", VIEW_WEB, "x"},
        {"http://a.b/c", VIEW_WEB, "http://a.b/c"},
        {"https://a.b/c", VIEW_WEB, "https://a.b/c"},
        {"back:", VIEW_BACK, ""},
        {"adosearch:", VIEW_ADOSEARCH, ""},
        {"netfrom:", VIEW_NETFROM, ""},
        {"rnethelp:\"f.hlp\"", VIEW_RNETHELP, "\"f.hlp\""},
        {"update:all", VIEW_UPDATE, "all"},
        {"updatebox:", VIEW_UPDATEBOX, ""},
        {"mystery:thing", VIEW_HELP, "mystery:thing"},
        {"abcdefghijklmnopqrstu:x", VIEW_HELP, "abcdefghijklmnopqrstu:x"},
    };
    for (const Case& c : cases) {
        // hlp_link_kind() changes the string it is given, so each case works on a copy and both
        // results are checked.
        std::string text = c.text;
        EXPECT_EQ(hlp_link_kind(text), c.kind) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(ViewerLinks, TitlesAndCommandTexts) {
    ViewerPage p;
    // Only the contents topic gets a capital letter in the title; "reg" below is shown as typed.
    p.text = "contents";
    EXPECT_EQ(hlp_viewer_title(p), "Orvex Help [Contents]");
    p.text = "reg";
    p.kind = VIEW_SEARCH;
    EXPECT_EQ(hlp_viewer_title(p), "Orvex Search [reg]");
    EXPECT_EQ(hlp_viewer_command_text(p), "search:reg");
    // This kind shares the Help title, yet its command text keeps the scheme, so the same text can
    // be followed again with the same meaning. Plain help needs no scheme.
    p.kind = VIEW_RNETHELP;
    EXPECT_EQ(hlp_viewer_title(p), "Orvex Help [reg]");
    EXPECT_EQ(hlp_viewer_command_text(p), "rnethelp:reg");
    p.kind = VIEW_HELP;
    EXPECT_EQ(hlp_viewer_command_text(p), "reg");
}

// ---------------------------------------------------------------- history

// A window that only counts what it is asked to do.
struct FakeWindow {
    // The state is static because the hooks below are lambdas without captures and can reach
    // nothing else. It outlives each test, so install() has to reset it.
    static bool shown;
    static int opens, refreshes;
    static std::vector<std::string> urls;
    static bool url_ok;
    // Starts from an empty set of hooks, so nothing an earlier test installed stays behind, and
    // then fills in the ones the tests need.
    static void install() {
        shown = false;
        opens = refreshes = 0;
        urls.clear();
        url_ok = true;
        g_viewer.hooks = ViewerWindowHooks();
        g_viewer.hooks.exists = [] { return shown; };
        // Each request is counted, but the window comes into being only when create is true. This
        // lets a test tell a request to show an existing window from one that makes it.
        g_viewer.hooks.open = [](bool create) {
            ++opens;
            if (create) shown = true;
        };
        g_viewer.hooks.refresh = [] { ++refreshes; };
        // Closing also calls viewer_closed(), the same step TearDown uses to end the Viewer's
        // state.
        g_viewer.hooks.close = [] {
            shown = false;
            viewer_closed();
        };
        g_viewer.hooks.open_url = [](const char* a) {
            // The address is recorded even when the hook reports failure, so a test can see both
            // what was asked for and how a failed launch is told to the user.
            urls.push_back(a);
            return url_ok;
        };
    }
};
bool FakeWindow::shown = false;
int FakeWindow::opens = 0;
int FakeWindow::refreshes = 0;
std::vector<std::string> FakeWindow::urls;
bool FakeWindow::url_ok = true;

class ViewerTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        make_dir();
        // S_ADO is shared by the whole program. Its value is kept here and put back in TearDown,
        // while the test points it at its own directory, where topic() and the tests place help
        // and key files.
        mac_get_bounded("S_ADO", saved_ado_, sizeof saved_ado_);
        ASSERT_EQ(mac_set("S_ADO", (dir() + "/").c_str()), 0);
        ui_set_prompter(&prompter_);
        FakeWindow::install();
        hlp_dialogs_reset();
        win_busy_flag = 0;
        for (const char* t : {"regress", "contents", "net", "net_mnu"}) topic(t);
    }
    // Undoes the shared state in every case, since some tests end with the Viewer marked busy or
    // with the command flag set. The prompter is a member of the fixture and must be unhooked
    // before it is destroyed.
    void TearDown() override {
        viewer_closed();
        g_viewer.hooks = ViewerWindowHooks();
        g_viewer.busy = false;
        win_busy_flag = 0;
        ui_set_prompter(nullptr);
        mac_set("S_ADO", saved_ado_);
        DataTest::TearDown();
    }
    void topic(const std::string& name) { write_file(path(name + ".hlp"), "the topic " + name + "\n"); }
    // Needs at least one page in the history: current is -1 while the history is empty, and the
    // index would then be out of range.
    static const ViewerPage& current() { return g_viewer.history.entries[g_viewer.history.current]; }
    static std::string shown_line(long long n) { return reader_line(g_viewer.reader, n); }
    // Reads the page through the reader, so the text is what the window would show, with each line
    // cut to its shown length.
    static std::string shown_page() {
        std::string all;
        for (long long i = 0; i < g_viewer.reader.count(); ++i) all += shown_line(i) + "\n";
        return all;
    }

    ScriptedPrompter prompter_;

private:
    char saved_ado_[4096];
};

TEST_F(ViewerTest, TopicsWithAndWithoutSchemeShowTheSamePage) {
    ASSERT_TRUE(hlp_follow("regress", false));
    // The page opens with a blank line before the topic text, so line n of a topic file is line n
    // + 1 of the page.
    EXPECT_EQ(shown_page(), "\nthe topic regress\n");
    EXPECT_EQ(hlp_viewer_title(current()), "Orvex Help [regress]");
    ASSERT_TRUE(hlp_follow("help:regress", false));
    EXPECT_EQ(shown_page(), "\nthe topic regress\n");
    // Following the same topic again makes a second entry; equal pages are not merged.
    EXPECT_EQ(g_viewer.history.current, 1);
    EXPECT_TRUE(g_viewer.enabled[VIEW_BUTTON_BACK]);
    // An unknown scheme is looked up whole; the topic drops its ":".
    topic("myth");
    ASSERT_TRUE(hlp_follow("my:th", false));
    EXPECT_EQ(shown_page(), "\nthe topic myth\n");
    EXPECT_FALSE(g_viewer.busy);
}

TEST_F(ViewerTest, TwentyFivePagesKeepTheFirstAndTheNineteenLatest) {
    std::vector<std::string> files;
    for (int i = 1; i <= 25; ++i) {
        topic("t" + std::to_string(i));
        ASSERT_TRUE(hlp_follow(("t" + std::to_string(i)).c_str(), false)) << i;
        // The file of each page is noted while the page is current, because pages dropped later
        // can no longer be asked for it.
        files.push_back(current().file);
    }
    const ViewerHistory& h = g_viewer.history;
    // The history holds 20 entries, 0 to 19. The first page stays at 0 and the oldest of the
    // others makes room, so after 25 pages t2 to t6 are gone, entry 1 is t7 and entry 19 is t25.
    // The files of the dropped pages must be gone too.
    ASSERT_EQ(h.current, 19);
    EXPECT_EQ(h.entries[0].text, "t1");
    EXPECT_EQ(h.entries[1].text, "t7");
    EXPECT_EQ(h.entries[19].text, "t25");
    for (int i = 1; i <= 25; ++i)
        EXPECT_EQ(file_exists(files[static_cast<size_t>(i - 1)].c_str()), i == 1 || i >= 7) << i;
    // Going to the top leaves the later pages for good: the last page's file is erased, the first
    // page's file stays, and the Back button is greyed.
    hlp_top();
    EXPECT_EQ(h.current, 0);
    EXPECT_EQ(shown_line(1), "the topic t1");
    EXPECT_FALSE(g_viewer.enabled[VIEW_BUTTON_BACK]);
    EXPECT_FALSE(file_exists(files[24].c_str()));
    EXPECT_TRUE(file_exists(files[0].c_str()));
}

TEST_F(ViewerTest, BackRestoresTheTopLineAndANewLinkReplacesLaterPages) {
    std::string many;
    for (int i = 0; i < 100; ++i) many += "line " + std::to_string(i) + "\n";
    write_file(path("long.hlp"), many);
    ASSERT_TRUE(hlp_follow("long", false));
    // Set directly, as if the reader had scrolled. The position has to be stored with the page
    // when the next link is followed, or Back could not restore it.
    g_viewer.top = 40;
    ASSERT_TRUE(hlp_follow("regress", false));
    ASSERT_TRUE(hlp_follow("contents", false));
    // The file name is taken before going back, since afterwards the page is no longer current.
    // Back erases the file of the page it leaves.
    const std::string left = current().file;
    hlp_back();
    EXPECT_FALSE(file_exists(left.c_str()));
    EXPECT_EQ(g_viewer.history.current, 1);
    // Back stopped at entry 1, so the new page takes entry 2, where "contents" was.
    ASSERT_TRUE(hlp_follow("net", false));
    EXPECT_EQ(g_viewer.history.current, 2);
    EXPECT_EQ(current().text, "net");
    // A back link acts as the button; greyed, it does nothing.
    EXPECT_FALSE(hlp_follow("back:", false));
    EXPECT_FALSE(hlp_follow("back:", false));
    EXPECT_EQ(g_viewer.history.current, 0);
    EXPECT_EQ(g_viewer.top, 40);
    EXPECT_EQ(shown_line(g_viewer.top), "line 39");   // after the page's opening blank line
    EXPECT_FALSE(hlp_follow("back:", false));
    EXPECT_EQ(g_viewer.history.current, 0);
}

TEST_F(ViewerTest, MissingTopicOffersASearchAndLeavesTheViewerFree) {
    ASSERT_TRUE(hlp_follow("regress", false));
    // Answers are queued before the call that asks, because the question is put and answered
    // inside hlp_follow().
    prompter_.answer(PromptResult::NO);
    EXPECT_FALSE(hlp_follow("nosuch", false));
    ASSERT_EQ(prompter_.requests.size(), 1u);
    EXPECT_EQ(prompter_.requests[0].caption, "Search?");
    EXPECT_EQ(prompter_.requests[0].default_button, PromptResult::NO);
    EXPECT_EQ(prompter_.requests[0].text,
              "A help file for \"nosuch\" was not found.\r\nDo you wish to do a keyword search on \"nosuch\"?");
    EXPECT_EQ(g_viewer.history.current, 0);
    // Yes searches; with no entry found, the note and nothing kept.
    prompter_.clear();
    prompter_.answer(PromptResult::YES);
    EXPECT_FALSE(hlp_follow("nosuch", false));
    // Two entries are expected: the question first, then the note that nothing was found.
    ASSERT_EQ(prompter_.log().size(), 2u);
    EXPECT_EQ(prompter_.log()[1], "Orvex: No entries found for search on nosuch.");
    EXPECT_EQ(g_viewer.history.current, 0);
    // A search that finds entries keeps its page.
    write_file(path("orvex1.key"), ".e regress\n.t Linear regression\n.k reg-ress\n");
    prompter_.clear();
    prompter_.answer(PromptResult::YES);
    // There is no topic "reg", only "regress", so the question comes up again. This time the
    // search finds the entry of the key file and its page is kept.
    EXPECT_TRUE(hlp_follow("reg", false));
    EXPECT_EQ(hlp_viewer_title(current()), "Orvex Search [reg]");
    EXPECT_FALSE(g_viewer.busy);
}

TEST_F(ViewerTest, WhileACommandRunsNetIsRefusedAndSearchServed) {
    write_file(path("orvex1.key"), ".e regress\n.t Linear regression\n.k reg-ress\n");
    // A value other than zero stands for a running command. The kinds in the list below need to
    // run a command themselves and so must be refused.
    win_busy_flag = 1;
    for (const char* link : {"net:from x", "ado:", "adorm:uninstall [*1]", "rnethelp:x", "update:"}) {
        prompter_.clear();
        prompter_.answer(PromptResult::OK);   // the uninstall question
        EXPECT_FALSE(hlp_follow(link, false)) << link;
        // Only the last message is compared, because the uninstall link asks its question before
        // it is refused.
        EXPECT_EQ(prompter_.log().back(), "Orvex: Orvex is busy and cannot accept your request.\r\nPlease try again later.")
            << link;
    }
    EXPECT_EQ(g_viewer.history.current, -1);
    EXPECT_TRUE(hlp_follow("search:regress", false));
    // The search must leave the flag as it found it; clearing it would make the running command
    // look finished.
    EXPECT_EQ(win_busy_flag, 1);
}

TEST_F(ViewerTest, UninstallAsksFirst) {
    prompter_.answer(PromptResult::CANCEL);
    EXPECT_FALSE(hlp_follow("adorm:uninstall [*1]", false));
    // A cancelled question ends the request at once: one message, no second one, and no page.
    ASSERT_EQ(prompter_.log().size(), 1u);
    EXPECT_EQ(prompter_.log()[0], "Orvex: Uninstall package?");
    EXPECT_EQ(g_viewer.history.current, -1);
}

TEST_F(ViewerTest, WebAddressesOnlyForHttp) {
    // A web link adds no page to the Viewer, so hlp_follow() returns false even when the address
    // was passed to the browser hook.
    EXPECT_FALSE(hlp_follow("http://example.org/a", false));
    EXPECT_FALSE(hlp_follow("web:https://example.org/b", false));
    EXPECT_FALSE(hlp_follow("web:file:///etc/passwd", false));
    EXPECT_FALSE(hlp_follow("browser:; rm -rf x", false));
    // Only the two http and https addresses reach the hook. The file address and the shell text
    // are stopped before it, and each gives the launch message instead.
    EXPECT_EQ(FakeWindow::urls, (std::vector<std::string>{"http://example.org/a", "https://example.org/b"}));
    EXPECT_EQ(prompter_.log(), (std::vector<std::string>{"Orvex: Could not launch browser.",
                                                         "Orvex: Could not launch browser."}));
    // Now the hook itself fails. The user sees the same message as for a refused address, although
    // this address did reach the hook.
    FakeWindow::url_ok = false;
    prompter_.clear();
    hlp_menu_command(127);
    EXPECT_EQ(FakeWindow::urls.back(), "http://www.orvex.com/support/");
    EXPECT_EQ(prompter_.log(), std::vector<std::string>{"Orvex: Could not launch browser."});
    EXPECT_EQ(g_viewer.history.current, -1);
}

TEST_F(ViewerTest, WhelpOpensTheViewerOnOneWord) {
    // Outside a window the command still succeeds, but only prints a note and opens no page.
    EXPECT_EQ(run("whelp regress"), 0);
    EXPECT_NE(take().find("request ignored due to batch mode"), std::string::npos);
    EXPECT_EQ(g_viewer.history.current, -1);
    std::string out;
    EXPECT_EQ(run_windowed("whelp regress", &out), 0);
    EXPECT_TRUE(FakeWindow::shown);
    EXPECT_EQ(current().text, "regress");
    // Only the first word counts, and it ends at the colon: the topic "net" is shown as plain
    // help, and nothing is fetched.
    EXPECT_EQ(run_windowed("whelp net:news", &out), 0);
    EXPECT_EQ(current().text, "net");
    EXPECT_EQ(current().kind, VIEW_HELP);
    // Without a topic the command adds no page, so the history stays at its second entry.
    EXPECT_EQ(run_windowed("whelp", &out), 0);
    EXPECT_EQ(g_viewer.history.current, 1);
    g_viewer.busy = true;
    // A busy Viewer is reported in the command's output and not in a message box, and the return
    // code is still 0.
    EXPECT_EQ(run_windowed("whelp regress", &out), 0);
    EXPECT_EQ(out, "help system busy -- cannot complete request\n");
    // A program without a Viewer shows the topic in the Results window.
    g_viewer.busy = false;
    g_viewer.hooks = ViewerWindowHooks();
    EXPECT_EQ(run_windowed("whelp regress", &out), 0);
    EXPECT_NE(out.find("\nthe topic regress\n"), std::string::npos) << out;
}

// Help being written to the Results window holds the output layer: a
// Viewer request then keeps no page and ends as a topic not found.
TEST_F(ViewerTest, RequestWhileHelpIsWrittenKeepsNoPage) {
    out_hyper_begin(HYPER_HELP);
    EXPECT_FALSE(hlp_follow("regress", false));
    // Ending the outer output still succeeds, so the refused request has not closed or replaced
    // it. The same request then works at the end of the test.
    EXPECT_EQ(out_hyper_end(0), 0);
    ASSERT_EQ(prompter_.requests.size(), 1u);
    EXPECT_EQ(prompter_.requests[0].caption, "Search?");
    EXPECT_EQ(g_viewer.history.current, -1);
    EXPECT_TRUE(hlp_follow("regress", false));
}

TEST_F(ViewerTest, DialogsRememberTheirTextsAndTheSiteIsShared) {
    PromptAnswer a;
    a.result = PromptResult::OK;
    a.text = "reg";
    write_file(path("orvex1.key"), ".e regress\n.t Linear regression\n.k reg-ress\n");
    prompter_.answer(a);
    hlp_search_dialog();
    EXPECT_EQ(current().text, "reg");
    EXPECT_EQ(current().kind, VIEW_SEARCH);
    EXPECT_EQ(FakeWindow::opens, 1);
    // Offered again next time; cancelled, nothing is asked of the Viewer.
    hlp_search_dialog();
    EXPECT_EQ(prompter_.requests.back().field, "reg");
    EXPECT_EQ(prompter_.requests.back().caption, "Keyword Search");
    EXPECT_EQ(g_viewer.history.current, 0);
    // An empty answer is a cancel.
    a.text = "";
    prompter_.answer(a);
    hlp_command_dialog();
    EXPECT_EQ(g_viewer.history.current, 0);
    // The download-site dialog's answer is offered by the update-site one.
    std::string link;
    // Before any answer the dialog offers a default site.
    EXPECT_EQ(hlp_dialog_text(DLG_NETFROM), "http://www.orvex.com");
    a.text = "/my/site";
    prompter_.answer(a);
    ASSERT_TRUE(hlp_text_dialog(DLG_NETFROM, &link));
    // The typed site is put in quotes within the link, so the whole text passes as one argument to
    // the net command.
    EXPECT_EQ(link, "net:from \"/my/site\"");
    EXPECT_TRUE(prompter_.requests.back().browse);
    prompter_.answer(PromptResult::CANCEL);
    // Even a cancelled dialog shows what it would have offered, here the site typed in the other
    // dialog.
    EXPECT_FALSE(hlp_text_dialog(DLG_UPDFROM, &link));
    EXPECT_EQ(prompter_.requests.back().field, "/my/site");
    EXPECT_EQ(prompter_.requests.back().caption, "Choose Official Update Site");
    a.text = "mine";
    prompter_.answer(a);
    ASSERT_TRUE(hlp_text_dialog(DLG_ADOSRCH, &link));
    EXPECT_EQ(link, "ado:, find(\"mine\")");
}

TEST_F(ViewerTest, HelpMenuEntries) {
    EXPECT_TRUE(hlp_menu_command(125));
    EXPECT_EQ(current().text, "net_mnu");
    EXPECT_EQ(current().kind, VIEW_HELP);
    EXPECT_TRUE(hlp_menu_command(120));
    EXPECT_EQ(hlp_viewer_title(current()), "Orvex Help [Contents]");
    EXPECT_TRUE(FakeWindow::shown);
    EXPECT_FALSE(hlp_menu_command(119));
    // Nothing happens while the Viewer is busy.
    g_viewer.busy = true;
    // Two pages were opened above, so an unchanged position of 1 shows that nothing was added.
    hlp_menu_command(125);
    EXPECT_EQ(g_viewer.history.current, 1);
}

// Back onto an ado listing lists what is installed now.
TEST_F(ViewerTest, BackOntoAnAdoListingShowsItFresh) {
    // The directory does not exist yet, so the first listing has no package to show.
    const std::string kjr = dir() + "/kjr/";
    char saved[PATH_BUF];
    // The whole buffer is kept and put back at the end, because this directory setting is shared
    // with the other tests.
    std::memcpy(saved, g_sysdir[3], sizeof saved);
    std::snprintf(g_sysdir[3], PATH_BUF, "%s", kjr.c_str());
    ASSERT_TRUE(hlp_follow("ado:", false));
    const std::string first = shown_page();
    EXPECT_NE(first.find("(none)"), std::string::npos) << first;
    ASSERT_TRUE(hlp_follow("regress", false));
    // A package record appears meanwhile.
    mkdir(kjr.c_str(), 0755);
    write_file(kjr + "orvex.trk", "* 00000001\r\n"
                                  "S /s\r\nN mypkg.pkg\r\nD 1 Jan 2000\r\nU 1\r\nd My title\r\nf m/myprog.ado\r\ne\r\n");
    // The stored page still says "(none)". Going back must build the listing again to show the
    // package recorded since.
    hlp_back();
    const std::string again = shown_page();
    EXPECT_EQ(again.find("(none)"), std::string::npos) << again;
    EXPECT_NE(again.find("My title"), std::string::npos) << again;
    std::memcpy(g_sysdir[3], saved, sizeof saved);
}

// ---------------------------------------------------------------- view

// A window of the given button height, line height, character width,
// client width and number of text rows.
ViewerGeometry geometry(int h, int line_h, int char_w, int client_w, int rows) {
    ViewerGeometry g;
    g.h = h;
    g.line_h = line_h;
    g.char_w = char_w;
    g.client_w = client_w;
    // Two button heights and 5 pixels lie above the text, so a height of 12 puts the first text
    // row at y 29. This makes rows() give back the number asked for.
    g.client_h = 2 * h + 5 + rows * line_h;
    return g;
}

TEST_F(ViewerTest, ScrollingStopsWithTheLastLineInTheMiddle) {
    std::string many;
    for (int i = 0; i < 30; ++i) many += "line " + std::to_string(i) + "\n";
    write_file(path("page"), many);
    ASSERT_TRUE(hlp_load_page(path("page").c_str()));
    ViewerGeometry g = geometry(20, 10, 6, 600, 10);
    ASSERT_EQ(g.rows(), 10);
    // 40 steps are more than the page allows. With 30 lines and 10 rows the top stops at 30 - 10 /
    // 2 = 25, which puts the end of the text halfway down the window.
    for (int i = 0; i < 40; ++i) viewer_line_down(g);
    EXPECT_EQ(g_viewer.top, 25);
    EXPECT_EQ(hlp_page_scroll_pos(g_viewer.top, g), 256);
    viewer_page_up(g);
    EXPECT_EQ(g_viewer.top, 15);
    EXPECT_EQ(hlp_page_scroll_pos(g_viewer.top, g), 256 * 15 / 25);
    EXPECT_EQ(hlp_page_line_at_pos(128, g), 12);
    viewer_page_down(g);
    viewer_page_down(g);
    EXPECT_EQ(g_viewer.top, 25);
    viewer_to_top();
    viewer_line_up();
    EXPECT_EQ(g_viewer.top, 0);
    // The page is 80 columns: a wider window has no horizontal scrolling.
    EXPECT_EQ(g.hlimit(), 0);
    viewer_hscroll_to(50, g);
    EXPECT_EQ(g_viewer.hoffset, 0);
    g.client_w = 300;
    // 80 columns of 6 pixels need 480, of which 300 are visible; with the margin of 10 the limit
    // is 190, and a request for 1000 stops there.
    EXPECT_EQ(g.hlimit(), 80 * 6 - 300 + 10);
    viewer_hscroll_to(1000, g);
    EXPECT_EQ(g_viewer.hoffset, g.hlimit());
    // An empty page keeps the bar at 0.
    write_file(path("empty"), "");
    ASSERT_TRUE(hlp_load_page(path("empty").c_str()));
    // With no lines, going to the bottom must not make the top line negative.
    viewer_to_bottom(g);
    EXPECT_EQ(g_viewer.top, 0);
    EXPECT_EQ(hlp_page_scroll_pos(g_viewer.top, g), 0);
    // A page file that went shows the message and nothing.
    EXPECT_FALSE(hlp_load_page(path("gone").c_str()));
    EXPECT_EQ(prompter_.log(), std::vector<std::string>{"Orvex: Temporary file erased,\r\nbut not by Orvex!"});
}

TEST_F(ViewerTest, PaintAndClickOnALink) {
    write_file(path("page"), "^see^ @regress!linear regression@\nplain\n");
    ASSERT_TRUE(hlp_load_page(path("page").c_str()));
    // Gives a window 65 pixels high: the command bar ends at 28, and three text rows of 12 pixels
    // start at 29, 41 and 53.
    const ViewerGeometry g = geometry(12, 12, 8, 700, 3);
    g_window_fonts[FONT_VIEWER] = win_font_default(FONT_VIEWER);
    RecordCanvas c(8, 12, 10);
    hlp_paint(c, g, 0, g.client_h);
    const std::vector<std::string> want = {
        "fill 0 0 700 28 #c0c0c0", "line 0 0 700 0 #000000", "line 0 0 0 28 #000000", "line 0 28 700 28 #000000",
        "font MS Sans Serif -8", "back #c0c0c0 transparent", "colour #000000", "text 3 13 Command:",
        "fill 0 29 700 36 #ffffff", "font Orvex 5x12 -12", "back #ffffff transparent",
        "colour #0000ff", "text 10 29 see", "colour #000000", "text 34 29  ",
        "colour #007f00", "text 42 29 linear regression",
        "colour #000000", "text 10 41 plain",
    };
    EXPECT_EQ(c.ops, want);
    std::string target;
    // The text starts at x 10. "see" and the blank take cells 0 to 3, so the link starts at cell
    // 4, x 42. Cell 3 is the blank before it, and y 41 falls on the second line, which has no
    // link.
    EXPECT_TRUE(hlp_link_at_point(g, 10 + 4 * 8, 29 + 3, &target));
    EXPECT_EQ(target, "regress");
    EXPECT_FALSE(hlp_link_at_point(g, 10 + 3 * 8, 29 + 3, &target));
    EXPECT_FALSE(hlp_link_at_point(g, 10 + 4 * 8, 41, &target));
}

}  // namespace
