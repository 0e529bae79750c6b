// The Results scroll-back ring byte for byte, its wrap, and the --more-- pause over it.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "engine/interp_state.h"
#include "engine/output.h"
#include "engine/run_facts.h"
#include "engine/settings.h"
#include "ui/common/pump.h"
#include "ui/common/results_buffer.h"
#include "ui/common/type_ahead_ring.h"
#include "engine/front_end.h"

namespace {

int s_rows = 10;
std::string s_keys;          // keys the scripted waits answer, in order
std::vector<std::string> s_seen;  // the current line during each wait
bool s_cmd_pending = false;

int scripted_key() {
    char current[RBUF_LINE + 1];
    win_rbuf_read_text(win_rbuf_line_pos(g_rbuf.last_line), current);
    s_seen.emplace_back(current);
    if (s_keys.empty()) {
        ADD_FAILURE() << "a pause with no key left";
        return ' ';
    }
    const int key = static_cast<unsigned char>(s_keys[0]);
    s_keys.erase(0, 1);
    return key;
}

class ResultsBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        RbufHooks hooks;
        hooks.rows = [] { return s_rows; };
        hooks.cmdwin_pending = [] { return s_cmd_pending; };
        rbuf_set_hooks(hooks);
        g_rbuf_wait_key = nullptr;
        s_rows = 10;
        s_keys.clear();
        s_seen.clear();
        s_cmd_pending = false;
        // A test before may have left them set.
        reset_pause_state();
        win_rbuf_init();
    }
    void TearDown() override {
        rbuf_set_hooks(RbufHooks{});
        g_rbuf_wait_key = nullptr;
        reset_pause_state();
    }
    // Every state the pause reads, at its default.
    static void reset_pause_state() {
        g_interp.break_flag = 0;
        g_interp.break_enabled = 1;
        g_set.more = 0;
        g_batch = 0;
        g_frame.minimised = 0;
        g_input_owner = INPUT_NONE;
        g_ring.key_wait = false;
        win_ring_reset();
    }
    static std::string line(int n) {
        char text[RBUF_LINE + 1];
        const int pos = win_rbuf_line_pos(n);
        if (pos < 0) return "<gone>";
        win_rbuf_read_text(pos, text);
        return text;
    }
    // The bytes from the start of line n to the end mark.
    static std::vector<int> bytes_from(int n) {
        std::vector<int> out;
        for (int p = win_rbuf_line_pos(n); p <= g_rbuf.end_pos; ++p) out.push_back(g_rbuf.text[p]);
        return out;
    }
};

TEST_F(ResultsBufferTest, StartsWithFiftyEmptyLinesAboveTheCurrentOne) {
    EXPECT_EQ(g_rbuf.first_line, 1);
    EXPECT_EQ(g_rbuf.last_line, 51);
    EXPECT_EQ(g_rbuf.head, 0);
    EXPECT_EQ(g_rbuf.end_pos, 51 * 4);
    EXPECT_EQ(g_rbuf.text[51 * 4], RBUF_END);
    EXPECT_EQ(g_rbuf.wrap_at, -1);
    for (int p = 0; p < 51 * 4; ++p) ASSERT_EQ(g_rbuf.text[p], 0) << p;
    EXPECT_EQ(g_rbuf.more_count, s_rows - 2);
}

// Appends after start-up: the lines from line 51 on, and the bytes of the
// last two records with the end mark.
TEST_F(ResultsBufferTest, AppendsCutLinesAt160Characters) {
    const std::string x160(160, 'x');
    struct Case {
        const char* name;
        std::vector<std::string> appends;
        std::vector<std::string> lines;   // line 51 on; the last is the current one
    };
    const Case cases[] = {
        {"no newline stays current", {"abc"}, {"abc"}},
        {"later text joins it", {"abc", "de\n"}, {"abcde", ""}},
        {"a newline alone", {"\n"}, {"", ""}},
        {"two lines in one text", {"a\nb\nc"}, {"a", "b", "c"}},
        {"160 and a newline", {x160 + "\n"}, {x160, ""}},
        {"160, then the newline", {x160, "\n"}, {x160, ""}},
        {"161 and a newline", {x160 + "y\n"}, {x160, "y", ""}},
        {"161 without newline", {x160 + "y"}, {x160, "y"}},
        {"150 then 20", {std::string(150, 'a'), std::string(20, 'b') + "\n"},
         {std::string(150, 'a') + std::string(10, 'b'), std::string(10, 'b'), ""}},
        {"350 characters", {std::string(350, 'z') + "\n"},
         {std::string(160, 'z'), std::string(160, 'z'), std::string(30, 'z'), ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        win_rbuf_init();
        for (const std::string& a : c.appends) win_rbuf_append(a.c_str(), 1);
        ASSERT_EQ(g_rbuf.last_line, 50 + static_cast<int>(c.lines.size()));
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(line(51 + static_cast<int>(i)), c.lines[i]) << i;
    }
}

TEST_F(ResultsBufferTest, RecordsHoldLengthsBothSidesAndStylesPerCharacter) {
    win_rbuf_append("ab", STYLE_RESULT);
    win_rbuf_append("c\n", STYLE_ERROR);
    EXPECT_EQ(bytes_from(51), (std::vector<int>{0, 3, 'a', 'b', 'c', 0, 3, 0, 0, 0, 0, 0xFF}));
    unsigned char styles[RBUF_LINE + 1];
    EXPECT_EQ(win_rbuf_read_styles(win_rbuf_line_pos(51), styles), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(styles)), "\x01\x01\x04");
    // 160 characters: the length 0x00A0 on both sides.
    win_rbuf_append(std::string(160, 'q').c_str(), STYLE_TEXT);
    const std::vector<int> b = bytes_from(52);
    ASSERT_EQ(b.size(), 165u);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 0xA0);
    EXPECT_EQ(b[162], 0);
    EXPECT_EQ(b[163], 0xA0);
    EXPECT_EQ(b[164], 0xFF);
    char text[RBUF_LINE + 1];
    EXPECT_EQ(win_rbuf_read_text(g_rbuf.end_pos, text), -1);
    EXPECT_EQ(win_rbuf_line_pos(g_rbuf.last_line + 1), g_rbuf.end_pos);
    EXPECT_EQ(win_rbuf_line_pos(0), -1);
}

// Many lines of every length through several wraps, checked against a
// plain list of the lines: every line held reads back, stepping backward
// over the wrap, and the oldest go first.
TEST_F(ResultsBufferTest, WrapsDroppingTheOldestLines) {
    std::deque<std::string> model(50, "");
    model.push_back("");
    int wraps = 0, last_wrap = -1;
    for (int i = 0; i < 3000; ++i) {
        const std::string text = std::to_string(i) + std::string(static_cast<size_t>(i * 37 % 150), '.');
        win_rbuf_append((text + "\n").c_str(), 0);
        model.back() = text;
        model.push_back("");
        if (g_rbuf.wrap_at != last_wrap) {
            ++wraps;
            last_wrap = g_rbuf.wrap_at;
            ASSERT_EQ(g_rbuf.text[g_rbuf.wrap_at], RBUF_WRAP);
            // The last record before the wrap, reached back from position 0.
            const int before = win_rbuf_prev_record(0);
            ASSERT_GE(before, 0);
            ASSERT_EQ(before + 4 + ((g_rbuf.text[before] << 8) | g_rbuf.text[before + 1]), g_rbuf.wrap_at);
        }
        ASSERT_LE(g_rbuf.end_pos, RBUF_SIZE - 2);
    }
    EXPECT_GT(wraps, 10);
    const int held = g_rbuf.last_line - g_rbuf.first_line + 1;
    ASSERT_LE(held, static_cast<int>(model.size()));
    // The ring stays nearly full: the lines held fill more than 9,500 bytes.
    int bytes = 0;
    for (int n = g_rbuf.first_line; n <= g_rbuf.last_line; ++n) {
        const std::string got = line(n);
        ASSERT_EQ(got, model[model.size() - static_cast<size_t>(g_rbuf.last_line - n) - 1]) << n;
        bytes += static_cast<int>(got.size()) + 4;
    }
    EXPECT_GT(bytes, 9500);
    EXPECT_EQ(line(g_rbuf.first_line - 1), "<gone>");
    // The forward walk from the head meets the same lines.
    char text[RBUF_LINE + 1];
    int pos = g_rbuf.head, count = 0;
    for (int n; (n = win_rbuf_read_text(pos, text)) != -1; pos += n + 4) {
        if (n == -2) {
            pos = 0;
            n = win_rbuf_read_text(0, text);
        }
        ++count;
    }
    EXPECT_EQ(count, held);
}

TEST_F(ResultsBufferTest, MarkerStandsInPlaceOfTheCurrentLine) {
    win_rbuf_append("abc", STYLE_RESULT);
    g_out.style = STYLE_INPUT;
    win_more_show();
    EXPECT_TRUE(g_rbuf.more_shown);
    EXPECT_EQ(line(51), "--more--");
    unsigned char styles[RBUF_LINE + 1];
    EXPECT_EQ(win_rbuf_read_styles(win_rbuf_line_pos(51), styles), 3);
    // Printing takes the marker away first.
    win_rbuf_append("d\n", STYLE_RESULT);
    g_out.style = STYLE_RESULT;
    EXPECT_FALSE(g_rbuf.more_shown);
    EXPECT_EQ(line(51), "abcd");
    EXPECT_EQ(line(52), "");
    EXPECT_EQ(g_rbuf.last_line, 52);
}

// A windowful is rows - 2 lines; each answer to the pause.
TEST_F(ResultsBufferTest, PausesAfterAWindowful) {
    g_rbuf_wait_key = scripted_key;
    win_more_reset_count();
    s_keys = " \rq";
    for (int i = 1; i <= 8 + 1 + 8; ++i) win_rbuf_append((std::to_string(i) + "\n").c_str(), 0);
    // Paused after line 8 (space: a windowful), after 9 (Enter: one more)
    // and after 17 (q).
    EXPECT_EQ(s_seen, (std::vector<std::string>{"--more--", "--more--", "--more--"}));
    EXPECT_EQ(g_rbuf.last_line, 51 + 17);
    EXPECT_EQ(line(51 + 17), "");
    EXPECT_EQ(line(51 + 16), "17");
    EXPECT_EQ(g_interp.break_flag, 1);
    EXPECT_EQ(g_rbuf.more_key, 'q');
    EXPECT_EQ(g_rbuf.more_count, 8);
    EXPECT_FALSE(g_rbuf.more_shown);
}

TEST_F(ResultsBufferTest, BreakAtThePauseOnlyWhereAllowed) {
    g_rbuf_wait_key = scripted_key;
    g_interp.break_enabled = 0;
    s_keys = "\x03";
    EXPECT_EQ(rbuf_more_pause(), 0);
    EXPECT_EQ(g_interp.break_flag, 0);
    EXPECT_EQ(g_rbuf.more_count, 8);
}

// Where nobody could answer or the answer is typed already, no pause, and
// the count stays run out; the data editor restarts the count instead.
TEST_F(ResultsBufferTest, NoPauseWhereItCannotBeAnswered) {
    g_rbuf_wait_key = scripted_key;
    struct Case {
        const char* name;
        void (*set)();
        void (*unset)();
    };
    const Case cases[] = {
        {"more off", [] { g_set.more = 1; }, [] { g_set.more = 0; }},
        {"batch", [] { g_batch = 1; }, [] { g_batch = 0; }},
        {"minimised", [] { g_frame.minimised = 1; }, [] { g_frame.minimised = 0; }},
        {"typed ahead", [] { win_type_char('x'); }, [] { win_ring_reset(); }},
        {"command window text", [] { s_cmd_pending = true; }, [] { s_cmd_pending = false; }},
        {"key wait running", [] { g_ring.key_wait = true; }, [] { g_ring.key_wait = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        win_more_reset_count();
        for (int i = 0; i < 20; ++i) win_rbuf_append("line\n", 0);
        EXPECT_LT(g_rbuf.more_count, 0);
        c.unset();
    }
    EXPECT_TRUE(s_seen.empty());
    g_input_owner = INPUT_EDITOR;
    win_more_reset_count();
    for (int i = 0; i < 20; ++i) win_rbuf_append("line\n", 0);
    EXPECT_GT(g_rbuf.more_count, 0);
    EXPECT_TRUE(s_seen.empty());
}

}  // namespace
