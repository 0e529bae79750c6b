// Tests of the help reader: topic files, the combined indexed file, line
// expansion and the failures of a damaged file
#include <cstring>

#include "engine/macros.h"
#include "engine/output.h"
#include "engine/run_facts.h"
#include "net/help.h"
#include "tests/unit/test_support.h"

namespace {

// A combined help file: the header, one 16-byte index entry per topic and
// the text records. Each topic's records are given as raw bytes.
std::string combined_file(const std::vector<std::pair<std::string, std::string>>& topics) {
    std::string index, text;
    const size_t start = 5 + 16 * topics.size();
    for (const auto& t : topics) {
        uint32_t off = static_cast<uint32_t>(start + text.size());
        for (int b = 0; b < 4; ++b) index += static_cast<char>((off >> (8 * b)) & 0xFF);
        std::string name = t.first;
        name.resize(12, '\0');
        index += name;
        text += t.second;
    }
    return std::string("CRC!") + '\x01' + index + text;
}

std::string record(const std::string& bytes) { return std::string(1, static_cast<char>(bytes.size())) + bytes; }
const std::string END_RECORD = record("\x1A");

class HelpTest : public DataTest {
protected:
    void SetUp() override {
        DataTest::SetUp();
        make_dir();
        std::memcpy(saved_help_, g_help_path, sizeof saved_help_);
        std::snprintf(g_help_path, sizeof g_help_path, "%s", path("orvex.hlp").c_str());
        mac_get_bounded("S_ADO", saved_ado_, sizeof saved_ado_);
        ASSERT_EQ(mac_set("S_ADO", (dir() + "/").c_str()), 0);
    }
    void TearDown() override {
        std::memcpy(g_help_path, saved_help_, sizeof saved_help_);
        mac_set("S_ADO", saved_ado_);
        DataTest::TearDown();
    }
    // Shows a topic as help does in the Results window; the code of the
    // reader, the text in out.
    int show(const char* request, int check, std::string* out) {
        take();
        out_hyper_begin(HYPER_HELP);
        int rc = out_hyper_end(hlp_show_topic(request, check));
        *out = take();
        return rc;
    }

private:
    char saved_help_[PATH_BUF];
    char saved_ado_[4096];
};

TEST_F(HelpTest, CombinedFileTopicWithRunsRulesAndEndMark) {
    // Offset 21 is right after the one index entry.
    write_file(path("orvex.hlp"),
               combined_file({{"regress", record("hello") + record("\x83-") + record(".-") + END_RECORD +
                                              record("not shown")}}));
    std::string out;
    for (const char* request : {"Regress,", "regress", "  REG-RESS"}) {
        EXPECT_EQ(show(request, 0, &out), 0) << request;
        EXPECT_EQ(out, "\nhello\n---\n" + std::string(79, '-') + "\n\n") << request;
    }
    // A topic found only in the combined file is shown by the check too.
    EXPECT_EQ(show("regress", 1, &out), 0);
    EXPECT_NE(out.find("hello"), std::string::npos);
}

TEST_F(HelpTest, ExpansionOfTabsRunsDotsAndLongLines) {
    const std::string big_runs(40, '\xFF');   // 40 runs of 127 copies
    std::string runs;
    for (char c : big_runs) runs += std::string(1, c) + "x";
    write_file(path("orvex.hlp"),
               combined_file({{"t", record("abc\tz") + record(".") + record(".x") + record("\x80") +
                                        record(runs.substr(0, 250)) + END_RECORD}}));
    std::string out;
    ASSERT_EQ(show("t", 0, &out), 0);
    std::vector<std::string> lines;
    for (size_t at = 0; at < out.size();) {
        size_t nl = out.find('\n', at);
        lines.push_back(out.substr(at, nl - at));
        at = nl + 1;
    }
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1], "abc     z");   // a tab after three characters: five blanks
    EXPECT_EQ(lines[2], " ");           // "." alone shows as a blank
    EXPECT_EQ(lines[3], " x");
    EXPECT_EQ(lines[4], "\x80");        // 128 stands for itself
    // Runs stop at the end of the line buffer: 254 characters at most,
    // which the Results window wraps.
    std::string joined;
    for (size_t i = 5; i + 1 < lines.size(); ++i) joined += lines[i].substr(i == 5 ? 0 : 2);
    EXPECT_EQ(joined, std::string(254, 'x'));
}

TEST_F(HelpTest, NotFoundAndTheRForm) {
    write_file(path("orvex.hlp"), combined_file({{"regress", record("x") + END_RECORD}}));
    std::string out;
    EXPECT_EQ(show("nosuch", 0, &out), -1);
    EXPECT_EQ(out, "help for nosuch not found\ntry help contents or search nosuch\n");
    EXPECT_EQ(show("r( 601)", 0, &out), -1);
    EXPECT_EQ(out, "help for r(601) not found\ntry help contents or search r(601)\n");
    EXPECT_EQ(show("nosuch", 1, &out), -1);
    EXPECT_EQ(out, "");
}

TEST_F(HelpTest, DamagedOrMissingCombinedFile) {
    std::string index_of_206(5, '\0');
    index_of_206.replace(0, 4, "CRC!");
    uint32_t off = 5 + 16 * 206;
    std::string entry(16, '\0');
    for (int b = 0; b < 4; ++b) entry[static_cast<size_t>(b)] = static_cast<char>((off >> (8 * b)) & 0xFF);
    index_of_206 += entry;
    std::string beyond = combined_file({{"a", record("x") + END_RECORD}});
    beyond[5] = '\x7F';   // the first entry's offset, past the end: 127 / 16 entries
    beyond.resize(5 + 16 * 3, '\0');
    std::string far = combined_file({{"a", record("x") + END_RECORD}, {"b", ""}});
    far[5 + 16] = '\xFF';   // entry b points far past the end
    far[5 + 17] = '\xFF';

    const struct {
        const char* what;
        std::string file;   // "" for no file
        const char* topic;
        int rc;
        const char* message;
    } cases[] = {
        {"no file", "", "a", 601, "file orvex.hlp not found\n"},
        {"wrong header", "CRX!" + std::string(30, '\0'), "a", 610, "file orvex.hlp not Orvex format\n"},
        {"short first entry", "CRC!\x01" "abc", "a", 610, "file orvex.hlp not Orvex format\n"},
        {"more than 205 entries", index_of_206, "a", 610, "file orvex.hlp not Orvex format\n"},
        {"index cut short", beyond, "a", 610, "file orvex.hlp not Orvex format\n"},
        {"offset past the end", far, "b", 610, "file orvex.hlp not Orvex format\n"},
    };
    for (const auto& c : cases) {
        std::remove(path("orvex.hlp").c_str());
        if (!c.file.empty()) write_file(path("orvex.hlp"), c.file);
        std::string out;
        EXPECT_EQ(show(c.topic, 0, &out), c.rc) << c.what;
        EXPECT_EQ(out, c.message) << c.what;
    }
}

TEST_F(HelpTest, TopicFilesAndRedirects) {
    write_file(path("orvex.hlp"), combined_file({{"r3", record("from the combined file") + END_RECORD}}));
    // A plain file: CR skipped, the last line shown without its line end.
    write_file(path("mytopic.hlp"), "first\r\n.-\nlast");
    write_file(path("r1.hlp"), ".h r2\r\nignored");
    write_file(path("r2.hlp"), ".h R3");
    write_file(path("r3.hlp"), ".h r4\n");
    write_file(path("r4.hlp"), ".h r5\n");
    write_file(path("r5.hlp"), "end of the chain\n");
    write_file(path("s1.hlp"), ".h s2\n");
    write_file(path("s2.hlp"), "second\n");
    std::string out;
    EXPECT_EQ(show("mytopic", 0, &out), 0);
    EXPECT_EQ(out, "\nfirst\n" + std::string(79, '-') + "\nlast\n\n");
    EXPECT_EQ(show("mytopic", 1, &out), 0);   // the check shows nothing
    EXPECT_EQ(out, "");
    EXPECT_EQ(show("s1", 0, &out), 0);
    EXPECT_EQ(out, "\nsecond\n\n");
    // r1 -> r2 -> r3 -> r4 are followed; r4's redirect is the fourth, so the
    // topic r4 goes to the combined file, which lacks it.
    EXPECT_EQ(show("r1", 0, &out), -1);
    EXPECT_EQ(out, "help for r4 not found\ntry help contents or search r4\n");
    // Longer than 8 characters: only the combined file is asked.
    write_file(path("longtopic.hlp"), "own file\n");
    EXPECT_EQ(show("longtopic9", 0, &out), -1);
}

}  // namespace
