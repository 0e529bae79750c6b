// Message pump, poll, Break and the waits of the windowed program.
#include "ui/common/pump.h"

#include <csignal>
#include <cstdint>
#include <cstring>

#include "engine/interp_state.h"
#include "ui/common/clock.h"
#include "ui/common/type_ahead_ring.h"
#include "engine/front_end.h"

// Gives the front end its chances to dispatch messages and blocks when a reader needs input,
// reaching the toolkit only through the operations given to pump_set_ops. pump_poll is limited by
// time, pump_drain dispatches at once when messages are pending, and both do nothing while
// g_input_owner names an owner. The waits for input share the ring and the break flag: after each
// wait_message they look for a Break first, then for another reason to end, then for input, and
// they drain before taking a character.
int g_input_owner = INPUT_NONE;
bool g_frame_opened = true;

namespace {

// Any operation may be null: it is then skipped, and without messages_pending a drain falls back
// to the timed poll.
WinPumpOps s_ops;

// Only raises the flag; the waits and the sleep notice it when they next test it.
void on_break_signal(int) { g_interp.break_flag = 1; }
int64_t s_last_pump = 0;

// The alert changes the frame at most every 500 ms.
constexpr int64_t ALERT_STEP_MS = 500;

void dispatch_pending() {
    if (s_ops.dispatch_pending) s_ops.dispatch_pending();
}

void wait_message() {
    if (s_ops.wait_message) s_ops.wait_message();
}

// The reader-waiting flag is noted on entry and put back on every way out.
class ReaderWaiting {
public:
    ReaderWaiting() : saved_(g_ring.reader_waiting) { g_ring.reader_waiting = true; }
    ~ReaderWaiting() { g_ring.reader_waiting = saved_; }
    ReaderWaiting(const ReaderWaiting&) = delete;
    ReaderWaiting& operator=(const ReaderWaiting&) = delete;

private:
    bool saved_;
};

void alert_look(bool info_icon, const char* text) {
    if (s_ops.alert_look) s_ops.alert_look(info_icon, text);
}

void alert_timer(bool on) {
    if (s_ops.alert_timer) s_ops.alert_timer(on);
}

// The blinking wait of pump_alert_wait, once the ring was found empty.
int alert_blink(const char* text) {
    ReaderWaiting waiting;
    int64_t changed = ui_ticks();
    int phase = 0;   // 0 info+text, 1 program+text, 2 info+title, 3 program+title
    alert_look(true, text);
    // Cleared so that only an opening of the frame during this wait ends it with 32.
    g_frame_opened = false;
    alert_timer(true);
    int code = -1;
    while (!win_ring_has_input()) {
        const int64_t now = ui_ticks();
        if (now - changed > ALERT_STEP_MS) {
            changed = now;
            phase = (phase + 1) % 4;
            // Phases 0 and 1 show the text, 2 and 3 pass null for it, and the icon alternates on
            // each step; after 3 the cycle returns to 0.
            alert_look(phase == 0 || phase == 2, phase < 2 ? text : nullptr);
        }
        wait_message();
        if (g_interp.break_flag) {
            code = 7;
            break;
        }
        if (g_frame_opened) {
            g_frame_opened = false;
            code = 32;
            break;
        }
    }
    alert_timer(false);
    if (code >= 0) return code;
    pump_drain();
    if (g_frame_opened) {
        g_frame_opened = false;
        return 32;
    }
    return win_ring_take();
}

}  // namespace

void pump_set_ops(const WinPumpOps& ops) { s_ops = ops; }

void pump_reset() {
    s_last_pump = 0;
    g_input_owner = INPUT_NONE;
    g_frame_opened = true;
}

void pump_poll() {
    if (g_input_owner != INPUT_NONE) return;
    g_interp.poll_counter = 0;
    const int64_t now = ui_ticks();
    // A poll that comes too early leaves s_last_pump alone, so frequent calls cannot keep putting
    // the next dispatch off.
    if (now - s_last_pump < g_interp.poll_ms) return;
    s_last_pump = now;
    dispatch_pending();
}

void pump_drain() {
    if (g_input_owner != INPUT_NONE) return;
    if (!s_ops.messages_pending || !s_ops.messages_pending()) {
        pump_poll();
        return;
    }
    dispatch_pending();
}

int pump_ring_getc() {
    for (;;) {
        if (!win_ring_has_input()) {
            // Lives only for the inner wait, so the flag is back to its former value before
            // pump_drain runs.
            ReaderWaiting waiting;
            for (;;) {
                wait_message();
                if (g_interp.break_flag) return 7;
                if (g_ring.end_wait) {
                    // Taken down as it is honoured, so one request ends one wait.
                    g_ring.end_wait = false;
                    return 32;
                }
                if (win_ring_has_input()) break;
            }
        }
        pump_drain();
        // Tested again because the messages just dispatched may have asked for the end.
        if (g_ring.end_wait) {
            g_ring.end_wait = false;
            return 32;
        }
        // A drain may have emptied the ring (the exit request empties it
        // and types its own line): then the wait starts again.
        const int c = win_ring_take();
        if (c >= 0) return c;
    }
}

int pump_wait_key() {
    g_ring.key_wait = true;
    const int c = pump_ring_getc();
    g_ring.key_wait = false;
    return c;
}

int pump_alert_wait(const char* text) {
    g_ring.key_wait = true;
    // Input typed ahead answers at once: nothing blinks, nothing is taken.
    const int c = win_ring_has_input() ? 32 : alert_blink(text);
    g_ring.key_wait = false;
    alert_look(false, nullptr);
    return c;
}

int pump_sleep_ms(int ms) {
    const int64_t start = ui_ticks();
    for (;;) {
        // As an unsigned number, a clock that went backwards gives a huge time passed, which ends
        // the sleep instead of prolonging it.
        const uint64_t passed = static_cast<uint64_t>(ui_ticks() - start);
        if (passed >= static_cast<uint64_t>(ms < 0 ? 0 : ms) || g_interp.break_flag) break;
        pump_drain();
        if (s_ops.rest) {
            const int64_t left = ms - static_cast<int64_t>(passed);
            // Rests are at most 10 ms so that Break and messages are seen in between: 25 ms
            // becomes 10, 10 and 5 when draining takes no time.
            s_ops.rest(left < 10 ? static_cast<int>(left) : 10);
        }
    }
    return g_interp.break_flag ? 1 : 0;
}

int pump_break_request() {
    if (!g_interp.break_enabled) {
        win_message_box(0, "Break disallowed at this time");
        return 1;
    }
    g_interp.break_flag = 1;
    return 0;
}

bool pump_more_one_line(int key) {
    if (key == '\r' || key == '\n' || key == 'l') return true;
    // The flag takes the value of break_enabled, so these keys raise no Break while it is
    // disallowed.
    if (key == 3 || key == 'q') g_interp.break_flag = g_interp.break_enabled;
    return false;
}

void pump_install_break_signal() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_break_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;   // no restart: a wait for input returns on Break
    sigaction(SIGINT, &sa, nullptr);
}
