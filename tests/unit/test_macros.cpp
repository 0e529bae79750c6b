// Tests of the macro store, the scratch stack and command-line expansion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/memory.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"

namespace {

class Macros : public ::testing::Test {
protected:
    void SetUp() override {
        if (g_mem.block == nullptr) mem_set_size(0);
        g_level.local_level = LOCAL_LEVEL_BASE;
    }
    void TearDown() override {
        g_level.local_level = LOCAL_LEVEL_BASE;
        for (const std::string& name : names_) mac_drop(name.c_str());
    }
    // Sets a macro and drops it again after the test.
    void set(const std::string& name, const std::string& text) {
        ASSERT_EQ(mac_set(name.c_str(), text.c_str()), 0);
        names_.push_back(name);
    }
    void forget(const std::string& name) { names_.push_back(name); }
    static std::string get(const char* name) {
        std::vector<char> buf(MACRO_BUF);
        return mac_get(name, buf.data());
    }
    // Expands a line as the command loop does; returns the code and the line.
    static std::pair<int, std::string> expand(const std::string& line) {
        std::snprintf(g_cmdbuf, sizeof g_cmdbuf, "%s", line.c_str());
        int rc = mac_expand_line();
        return {rc, g_cmdbuf};
    }
    std::vector<std::string> names_;
};

TEST_F(Macros, SetGetFindDrop) {
    set("greet", "hello world");
    EXPECT_EQ(get("greet"), "hello world");
    int length = -1;
    ASSERT_NE(mac_find("greet", &length), nullptr);
    EXPECT_EQ(length, 12);   // with its zero
    char part[6];
    mac_read(mac_find("greet", nullptr), 5, part);
    EXPECT_EQ(std::string(part, 5), "hello");
    EXPECT_STREQ(mac_value_ptr("greet"), "hello world");
    char small[6];
    EXPECT_STREQ(mac_get_bounded("greet", small, sizeof small), "hello");

    // Replacing and emptying.
    set("greet", "hi");
    EXPECT_EQ(get("greet"), "hi");
    set("greet", "");
    EXPECT_EQ(mac_find("greet", &length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(mac_value_ptr("greet"), nullptr);
    EXPECT_EQ(get("greet"), "");

    set("gone", "x");
    mac_drop("gone");
    EXPECT_EQ(mac_find("gone", nullptr), nullptr);
}

TEST_F(Macros, LocalsBelongToTheirLevel) {
    set("v", "global");
    set("_v", "local");
    EXPECT_EQ(get("v"), "global");
    EXPECT_EQ(get("_v"), "local");

    g_level.local_level = LOCAL_LEVEL_BASE + 1;
    EXPECT_EQ(mac_find("_v", nullptr), nullptr);
    EXPECT_EQ(get("v"), "global");
    // c_local writes the caller's level.
    EXPECT_EQ(mac_set_caller("_v", "from callee"), 0);
    EXPECT_EQ(mac_find("_v", nullptr), nullptr);
    g_level.local_level = LOCAL_LEVEL_BASE;
    EXPECT_EQ(get("_v"), "from callee");

    // At the top level there is no caller.
    EXPECT_EQ(mac_set_caller("_v", "x"), 198);
    EXPECT_EQ(get("_v"), "from callee");
}

TEST_F(Macros, PutEmptyAndQuoted) {
    forget("p");
    EXPECT_EQ(mac_put("p", ""), 0);
    EXPECT_EQ(mac_find("p", nullptr), nullptr);
    EXPECT_EQ(mac_put("p", "text"), 0);
    EXPECT_EQ(get("p"), "text");

    forget("_e");
    EXPECT_EQ(mac_set_empty("_e"), 0);
    int length = -1;
    EXPECT_NE(mac_find("_e", &length), nullptr);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(get("_e"), "");

    forget("q");
    EXPECT_EQ(mac_set_quoted("q", "a \"b\" c"), 0);
    EXPECT_EQ(get("q"), "`\"a \"b\" c\"'");
    std::string longest(MACRO_MAX + 50, 'z');
    EXPECT_EQ(mac_set_quoted("q", longest.c_str()), 0);
    std::string got = get("q");
    EXPECT_EQ(got.size(), static_cast<size_t>(MACRO_MAX));
    EXPECT_EQ(got.substr(got.size() - 3), "z\"'");
}

TEST_F(Macros, SetFromAnotherMacrosText) {
    // Freeing the older macro moves the newer one; the text must survive.
    set("older", "first value");
    set("newer", "second value");
    ASSERT_EQ(mac_set("older", mac_value_ptr("newer")), 0);
    EXPECT_EQ(get("older"), "second value");
    ASSERT_EQ(mac_set("older", mac_value_ptr("older")), 0);
    EXPECT_EQ(get("older"), "second value");
}

TEST_F(Macros, HeapFullGives950) {
    std::string huge(static_cast<size_t>(g_mem.allocated) + 1000, 'h');
    set("keep", "kept");
    EXPECT_EQ(mac_set("keep", huge.c_str()), 950);
    EXPECT_EQ(mac_find("keep", nullptr), nullptr);
    EXPECT_EQ(mac_put("huge", huge.c_str()), 950);
}

TEST_F(Macros, NextVisitsGlobalsAndCurrentLocals) {
    set("zz_g1", "1");
    set("_zz1", "2");
    g_level.local_level = LOCAL_LEVEL_BASE + 1;
    ASSERT_EQ(mac_set("_zz2", "3"), 0);
    std::vector<std::string> seen;
    char name[9];
    for (HeapObject* obj = mac_next(nullptr, name); obj != nullptr; obj = mac_next(obj, name))
        seen.push_back(name);
    mac_drop("_zz2");
    g_level.local_level = LOCAL_LEVEL_BASE;
    auto has = [&](const char* n) { return std::find(seen.begin(), seen.end(), n) != seen.end(); };
    EXPECT_TRUE(has("zz_g1"));
    EXPECT_TRUE(has("_zz2"));
    EXPECT_FALSE(has("_zz1"));
}

TEST(MacroScratch, FourBuffersThenNone) {
    char* first = mac_buf_take();
    ASSERT_NE(first, nullptr);
    char* more[3];
    for (char*& p : more) {
        p = mac_buf_take();
        ASSERT_NE(p, nullptr);
    }
    std::memset(more[2], 'x', MACRO_BUF);   // the whole buffer is usable
    EXPECT_EQ(mac_buf_take(), nullptr);
    mac_buf_release(more[2]);
    char* again = mac_buf_take();
    EXPECT_EQ(again, more[2]);
    mac_buf_release(nullptr);
    mac_buf_release(first);
    // Released in stack order: all four are free again.
    char* big = mac_buf_alloc(MAC_SCRATCH_SIZE);
    EXPECT_EQ(big, first);
    mac_buf_release(big);
}

TEST_F(Macros, ExpandsReferences) {
    set("a", "b");
    set("b", "hello");
    set("abcdefgh", "8");
    set("g", "`x'");
    set("_x", "b");
    set("_i", "1");
    set("_a1", "nested");
    set("_z", "'");
    struct Case { const char* line; const char* want; };
    const Case cases[] = {
        {"$$a", "hello"},
        {"di $b!", "di hello!"},
        {"${b}y", "helloy"},
        {"${$a}", "hello"},
        {"$by", ""},                          // the global "by" is undefined
        {"$abcdefghij", "8ij"},               // names have at most 8 characters
        {"$1 $ x $", "$1 $ x $"},
        {"\\$b", "$b"},
        {"\\\\$b", "\\hello"},
        {"\\`x'", "`x'"},
        {"a\\b", "a\\b"},
        {"`x'", "b"},
        {"$`x'", "hello"},
        {"`x junk'", "b"},
        {"`a`i''", "nested"},
        {"`x`z' tail'", "b tail'"},           // the inner value closes the outer reference
        {"$g", "b"},                          // inserted text is expanded again
        {"`undefined'", ""},
        {"`\"compound `x'\"'", "`\"compound b\"'"},
        {"`x unclosed", "`x unclosed"},
        {"`' `-'", "`' `-'"},
        {"`r' `s'", " "},
    };
    for (const Case& c : cases) {
        auto [rc, line] = expand(c.line);
        EXPECT_EQ(rc, 0) << c.line;
        EXPECT_EQ(line, c.want) << c.line;
    }
}

TEST_F(Macros, AllNumberedLocals) {
    set("_1", "a");
    forget("_2");
    ASSERT_EQ(mac_set_empty("_2"), 0);
    set("_3", "c");
    EXPECT_EQ(expand("`*'").second, "a  c");
    EXPECT_EQ(expand("[$_*]").second, "[a  c]");
    mac_drop("_2");
    EXPECT_EQ(expand("`*'").second, "a");
    mac_drop("_1");
    EXPECT_EQ(expand("<`*'>").second, "<>");
}

TEST_F(Macros, SelfReferenceGives920) {
    set("x", "$x");
    EXPECT_EQ(expand("di $x").first, MAC_TOO_MANY);
    set("_y", "`y'");
    EXPECT_EQ(expand("`y'").first, MAC_TOO_MANY);
    set("w", "$$w");
    EXPECT_EQ(expand("$w").first, MAC_TOO_MANY);
    // Growth that never repeats a position ends at the line limit.
    set("z", "a$z");
    EXPECT_EQ(expand("$z").first, MAC_TOO_MANY);
    // Twenty replacements at one position are allowed.
    for (int i = 1; i <= 20; ++i) set("c" + std::to_string(i), i < 20 ? "$c" + std::to_string(i + 1) : "end");
    EXPECT_EQ(expand("$c1"), std::make_pair(0, std::string("end")));
    set("c0", "$c1");
    EXPECT_EQ(expand("$c0").first, MAC_TOO_MANY);
}

// References left as they stand (a blank is no name) nested deeply, by
// quotes and by braces: the line comes back unchanged, and at once (going
// through each nested reference again for every enclosing level took
// minutes at this depth).
TEST_F(Macros, DeeplyNestedUnexpandedReferences) {
    constexpr int DEPTH = 40;
    std::string quotes, braces;
    for (int i = 0; i < DEPTH; ++i) quotes += "` ";
    for (int i = 0; i < DEPTH; ++i) quotes += "'";
    for (int i = 0; i < DEPTH; ++i) braces += "${ ";
    for (int i = 0; i < DEPTH; ++i) braces += "}";
    const std::clock_t start = std::clock();
    EXPECT_EQ(expand(quotes), std::make_pair(0, quotes));
    EXPECT_EQ(expand(braces), std::make_pair(0, braces));
    EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 1.0);
}

// A line found by fuzzing, mostly "$", "`" and "{" with few closing
// characters: it is left nearly as it stands, and copies of it joined by
// blanks up to the longest line the buffer takes are expanded at once (the
// same unexpanded text used to be gone through again for every "$" before
// it and every enclosing reference: 959 bytes took ten seconds).
TEST_F(Macros, FuzzedLineOfOpenersIsExpandedInLinearTime) {
    const std::string piece(
        "\x24\x24\x24\x24\x60\x24\x24\x24\x24\x24\x60\x24\x24\x24\x24\x60"
        "\x24\x20\x24\x24\x24\x24\x24\x24\x60\x24\x24\x24\x24\x24\x24\x60"
        "\x24\x7b\x24\x24\x24\x24\x24\x24\x60\x20\x20\x20\x24\x24\x24\x24"
        "\x24\x60\x24\x7b\x24\x24\x24\x24\x24\x24\x60\x24\x7b\x24\x24\x24"
        "\x75\x20\x03\x27\xb9\x79\x79\x79\x17\x20\x20\x20\xb4\xb4\xb4\xb4"
        "\xb4\xb4\xb4\xb4\xb4\xb4\xb4\xb4\x27\x27\x30\xb4\x75\x27\x27\x30"
        "\x30\x2c\xb4\xb4\xb4\xb4\xf8\x24\x24\x75\x27\x27\x30\x30\x27\x20"
        "\x20\x33\x29\x60\x24\x7b\x24", 119);
    std::string eight = piece;
    for (int i = 1; i < 8; ++i) eight += " " + piece;
    ASSERT_EQ(eight.size(), 959u);
    EXPECT_EQ(expand(eight).first, 0);

    std::string longest = eight;
    while (longest.size() < CMD_BUF_SIZE - 1) longest += " " + piece;
    longest.resize(CMD_BUF_SIZE - 1);
    const std::clock_t start = std::clock();
    EXPECT_EQ(expand(longest).first, 0);
    EXPECT_LT(static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC, 2.0);
}

TEST_F(Macros, LineLengthLimit) {
    set("v", std::string(18000, 'v'));
    // 18647 characters fit the command buffer; 18648 do not.
    auto fits = expand("$v " + std::string(646, 'y'));
    EXPECT_EQ(fits.first, 0);
    EXPECT_EQ(fits.second.size(), 18647u);
    auto over = expand("$v " + std::string(647, 'y'));
    EXPECT_EQ(over.first, MAC_TOO_MANY);
    EXPECT_EQ(over.second, "$v " + std::string(647, 'y'));   // left as it was
    EXPECT_EQ(expand("$v $v").first, MAC_TOO_MANY);
}

TEST_F(Macros, DateAndTimeOverrideStoredGlobals) {
    set("S_DATE", "stored date");
    set("S_TIME", "stored time");
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    auto today = [] {
        std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%2d %s%5d", t.tm_mday, months[t.tm_mon], t.tm_year + 1900);
        return std::string(buf);
    };
    std::string before = today();
    std::string got = expand("$S_DATE").second;
    EXPECT_TRUE(got == before || got == today()) << got;

    std::string time = expand("${S_TIME}").second;
    ASSERT_EQ(time.size(), 8u) << time;
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
    // A local of that name is an ordinary macro.
    set("_S_DATE", "mine");
    EXPECT_EQ(expand("`S_DATE'").second, "mine");
}

TEST_F(Macros, OldStylePercentExpansion) {
    int version = g_set.version;
    g_set.version = 310;
    set("g", "hi");
    set("b", "hello");
    set("_l", "loc");
    set("self", "%self");
    EXPECT_EQ(expand("%g there %_l").second, "hi there loc");
    EXPECT_EQ(expand("`%g' 50% %1").second, "hi' 50% %1");
    // A new-style reference or escape on the line turns it off.
    EXPECT_EQ(expand("%g $b").second, "%g hello");
    EXPECT_EQ(expand("%g \\$b").second, "%g $b");
    EXPECT_EQ(expand("%self").first, MAC_TOO_MANY);
    g_set.version = 320;
    EXPECT_EQ(expand("%g").second, "%g");
    g_set.version = version;
}

TEST_F(Macros, TokenizerReadsTheExpandedLine) {
    set("cmd", "summarize");
    ASSERT_EQ(expand("$cmd price").first, 0);
    EXPECT_STREQ(tok_next(TOK_STD), "summarize");
    EXPECT_STREQ(tok_next(TOK_STD), "price");
}

}  // namespace
