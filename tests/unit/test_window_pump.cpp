// The type-ahead ring, the poll and the waits of the windowed program, over a scripted message queue.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "engine/interp_state.h"
#include "ui/common/accelerators.h"
#include "ui/common/clock.h"
#include "ui/common/pump.h"
#include "ui/common/type_ahead_ring.h"

namespace {

// The message queue as a script: each wait runs the next message's action
// (typing, a Break, the user opening the frame) and moves the clock.
int64_t s_now = 0;
int s_bells = 0;
int s_dispatches = 0;
std::deque<std::function<void()>> s_messages;
std::string s_looks;

int64_t ticks() { return s_now; }
void bell() { ++s_bells; }
void wait_message() {
    s_now += 100;
    if (s_messages.empty()) {
        ADD_FAILURE() << "waited with no message left";
        g_interp.break_flag = 1;
        return;
    }
    auto m = s_messages.front();
    s_messages.pop_front();
    m();
}
void dispatch_pending() {
    ++s_dispatches;
    while (!s_messages.empty()) wait_message();
}
void look(bool info, const char* text) {
    s_looks += info ? "I" : "P";
    s_looks += text ? "t " : "n ";
}

class PumpTest : public testing::Test {
protected:
    void SetUp() override {
        WinPumpOps ops;
        ops.wait_message = wait_message;
        ops.dispatch_pending = dispatch_pending;
        ops.alert_look = look;
        pump_set_ops(ops);
        pump_reset();
        win_ring_reset();
        ui_set_tick_source(ticks);
        g_ring_bell = bell;
        s_now = 1000;
        s_bells = 0;
        s_dispatches = 0;
        s_messages.clear();
        s_looks.clear();
        g_interp.break_flag = 0;
        g_interp.break_enabled = 1;
    }
    void TearDown() override {
        pump_set_ops(WinPumpOps{});
        ui_set_tick_source(nullptr);
        g_ring_bell = nullptr;
        g_interp.break_flag = 0;
        win_ring_reset();
    }
};

TEST_F(PumpTest, RingHoldsExactlyItsCapacity) {
    for (int i = 0; i < RING_CAPACITY; ++i) ASSERT_TRUE(win_type_char('a' + i % 26));
    EXPECT_EQ(win_ring_count(), 18648);
    EXPECT_FALSE(win_type_char('x'));
    EXPECT_EQ(s_bells, 1);
    EXPECT_EQ(win_ring_count(), 18648);
    // One read makes room for one more, across the wrap of the indexes.
    EXPECT_EQ(win_ring_take(), 'a');
    EXPECT_TRUE(win_type_char('z'));
    EXPECT_FALSE(win_type_char('z'));
    EXPECT_EQ(s_bells, 2);
    for (int i = 1; i < RING_CAPACITY; ++i) ASSERT_EQ(win_ring_take(), 'a' + i % 26);
    EXPECT_EQ(win_ring_take(), 'z');
    EXPECT_EQ(win_ring_take(), -1);
}

TEST_F(PumpTest, OverflowingTextKeepsItsHeadWithOneBell) {
    const std::string almost(RING_CAPACITY - 3, 'a');
    ASSERT_TRUE(win_type_string(almost.c_str()));
    EXPECT_FALSE(win_type_string("bcdef"));
    EXPECT_EQ(s_bells, 1);
    EXPECT_EQ(win_ring_count(), RING_CAPACITY);
    for (size_t i = 0; i < almost.size(); ++i) win_ring_take();
    EXPECT_EQ(win_ring_take(), 'b');
    EXPECT_EQ(win_ring_take(), 'c');
    EXPECT_EQ(win_ring_take(), 'd');
    EXPECT_EQ(win_ring_take(), -1);
}

TEST_F(PumpTest, ReaderWaitsForTypedInput) {
    s_messages.push_back([] {});   // a message that types nothing
    s_messages.push_back([] {
        EXPECT_TRUE(g_ring.reader_waiting);
        win_type_string("ab\r");
    });
    EXPECT_EQ(pump_ring_getc(), 'a');
    EXPECT_FALSE(g_ring.reader_waiting);
    EXPECT_EQ(pump_ring_getc(), 'b');
    EXPECT_EQ(pump_ring_getc(), '\r');
}

TEST_F(PumpTest, BreakEndsTheReadersWaitWith7) {
    s_messages.push_back([] { g_interp.break_flag = 1; });
    EXPECT_EQ(pump_ring_getc(), 7);
    EXPECT_FALSE(g_ring.reader_waiting);
}

// A line typed during --more-- ends the pause as a blank would and is read
// afterwards as the next command.
TEST_F(PumpTest, LineTypedDuringAKeyWaitEndsItAndStays) {
    s_messages.push_back([] { win_type_string("edit\r"); });
    EXPECT_EQ(pump_wait_key(), 32);
    EXPECT_FALSE(g_ring.key_wait);
    std::string line;
    for (int i = 0; i < 5; ++i) line += static_cast<char>(pump_ring_getc());
    EXPECT_EQ(line, "edit\r");
}

TEST_F(PumpTest, KeyDuringKeyWaitIsTheAnswer) {
    s_messages.push_back([] { win_type_char('q'); });
    EXPECT_EQ(pump_wait_key(), 'q');
    EXPECT_FALSE(win_ring_has_input());
}

TEST_F(PumpTest, MenuCommandArrivesBehindItsMarker) {
    win_type_menu_command("about");
    std::string got;
    for (int c; (c = win_ring_take()) >= 0;) got += static_cast<char>(c);
    EXPECT_EQ(got, "\xff" "about\r");
}

TEST_F(PumpTest, ForwardedKeysSkipBlankAndEnter) {
    for (int c : {int('d'), int(' '), int('i'), int('\r'), int('s'), 24}) win_forward_char(c);
    std::string got;
    for (int c; (c = win_ring_take()) >= 0;) got += static_cast<char>(c);
    EXPECT_EQ(got, "dis\x18");
}

TEST(Accelerators, KeysMapToTheirCommands) {
    EXPECT_EQ(accel_lookup(GLOBAL_ACCELERATORS, 'K', ACCEL_CTRL), 89);
    EXPECT_EQ(accel_lookup(GLOBAL_ACCELERATORS, 'S', ACCEL_CTRL | ACCEL_SHIFT), 21);
    EXPECT_EQ(accel_lookup(GLOBAL_ACCELERATORS, 'S', ACCEL_CTRL), 46);
    EXPECT_EQ(accel_lookup(GLOBAL_ACCELERATORS, '7', ACCEL_CTRL), 48);
    EXPECT_EQ(accel_lookup(GLOBAL_ACCELERATORS, 'K', 0), 0);
    EXPECT_EQ(accel_lookup(GLOBAL_ACCELERATORS, 'K', ACCEL_CTRL | ACCEL_ALT), 0);
    EXPECT_EQ(accel_lookup(DOEDIT_ACCELERATORS, ACCEL_F3, 0), 90);
    EXPECT_EQ(accel_lookup(DOEDIT_ACCELERATORS, ACCEL_LEFT, ACCEL_ALT), 99);
    EXPECT_EQ(accel_lookup(DOEDIT_ACCELERATORS, 'K', ACCEL_CTRL), 0);
}

TEST_F(PumpTest, PollPumpsAtMostEvery10ms) {
    g_interp.poll_counter = 57;
    pump_poll();
    EXPECT_EQ(s_dispatches, 1);
    EXPECT_EQ(g_interp.poll_counter, 0);
    s_now += 9;
    g_interp.poll_counter = 12;
    pump_poll();
    EXPECT_EQ(s_dispatches, 1);
    EXPECT_EQ(g_interp.poll_counter, 0);
    s_now += 1;
    pump_poll();
    EXPECT_EQ(s_dispatches, 2);
    // While the data editor owns input the poll leaves everything alone.
    g_input_owner = INPUT_EDITOR;
    s_now += 100;
    g_interp.poll_counter = 5;
    pump_poll();
    EXPECT_EQ(s_dispatches, 2);
    EXPECT_EQ(g_interp.poll_counter, 5);
}

TEST_F(PumpTest, SleepEndsOnTimeOrBreak) {
    WinPumpOps ops;
    ops.dispatch_pending = dispatch_pending;
    ops.rest = [](int ms) { s_now += ms; };
    pump_set_ops(ops);
    EXPECT_EQ(pump_sleep_ms(50), 0);
    EXPECT_GE(s_now, 1050);
    EXPECT_LT(s_now, 1060);
    const int64_t start = s_now;
    EXPECT_EQ(pump_sleep_ms(-5), 0);
    EXPECT_EQ(s_now, start);
    // Break after about a second of a five-second sleep.
    ops.rest = [](int ms) {
        s_now += ms;
        if (s_now >= 2100) g_interp.break_flag = 1;
    };
    pump_set_ops(ops);
    EXPECT_EQ(pump_sleep_ms(5000), 1);
    EXPECT_LT(s_now, 2200);
}

TEST_F(PumpTest, AlertBlinksUntilAKey) {
    // Wake-ups 100 ms apart change nothing until more than 500 ms have
    // passed; then the frame changes once and a key arrives.
    for (int i = 0; i < 6; ++i) s_messages.push_back([] {});
    s_messages.push_back([] { win_type_char('k'); });
    EXPECT_EQ(pump_alert_wait("Done"), 'k');
    // Information icon with the text, then the program icon with the text,
    // and back to the normal look at the end.
    EXPECT_EQ(s_looks, "It Pt Pn ");
    EXPECT_FALSE(g_ring.key_wait);
    EXPECT_FALSE(g_ring.reader_waiting);
}

TEST_F(PumpTest, AlertEndsWhenTheFrameIsOpened) {
    s_messages.push_back([] { g_frame_opened = true; });
    EXPECT_EQ(pump_alert_wait("Orvex needs attention"), 32);
    EXPECT_FALSE(g_frame_opened);
}

TEST_F(PumpTest, AlertWithInputTypedAheadReturnsAtOnce) {
    win_type_string("list\r");
    g_frame_opened = true;
    EXPECT_EQ(pump_alert_wait("Orvex needs attention"), 32);
    EXPECT_EQ(s_looks, "Pn ");
    EXPECT_TRUE(g_frame_opened);
    EXPECT_EQ(win_ring_count(), 5);
}

TEST_F(PumpTest, BreakRequestRespectsNobreak) {
    g_interp.break_enabled = 0;
    EXPECT_EQ(pump_break_request(), 1);
    EXPECT_EQ(g_interp.break_flag, 0);
    g_interp.break_enabled = 1;
    EXPECT_EQ(pump_break_request(), 0);
    EXPECT_EQ(g_interp.break_flag, 1);
}

}  // namespace
