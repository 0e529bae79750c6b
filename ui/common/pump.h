// Message pump, poll, Break and the waits of the windowed program, over the operations of its toolkit.
#pragma once

// What the pump needs of the toolkit; the windowed front end fills it in,
// tests put their own in place.
struct WinPumpOps {
    // Waits for the next message (or timer) and dispatches it.
    void (*wait_message)() = nullptr;
    // Whether any message has arrived that is not yet dispatched.
    bool (*messages_pending)() = nullptr;
    // Dispatches every message pending now.
    void (*dispatch_pending)() = nullptr;
    // Lets the thread rest for up to the given milliseconds while a wait
    // has nothing to dispatch (null: the wait spins).
    void (*rest)(int ms) = nullptr;
    // The frame's look during the attention alert: the information icon or
    // the program's, the alert text or the normal title (null text).
    void (*alert_look)(bool info_icon, const char* title_text) = nullptr;
    // Starts or stops the alert's wake-up timer (510 ms).
    void (*alert_timer)(bool on) = nullptr;
};
void pump_set_ops(const WinPumpOps& ops);

// Who owns input: 0 none, 1 the data editor, 2 a user dialog. While it is
// not 0 the poll does not pump: the owner runs its own loop.
enum { INPUT_NONE = 0, INPUT_EDITOR = 1, INPUT_DIALOG = 2 };
extern int g_input_owner;
// Set whenever the frame is opened or sized to anything but minimised;
// cleared when an attention alert begins, which it then ends.
extern bool g_frame_opened;
// The frame's normal title.
constexpr const char* FRAME_TITLE = "Pseudo-Velarion Orvex 6.0";

// The timed poll of long loops: the poll counter goes back to 0 and, when
// the poll time has passed since the last pump, every pending message is
// dispatched.
void pump_poll();
// Dispatches everything pending now, else a timed poll.
void pump_drain();
// The reader's next character: waits at an empty ring dispatching
// messages; 7 on Break, 32 when a key wait was ended from outside.
int pump_ring_getc();
// Waits for one key (the --more-- pause): as pump_ring_getc with the
// key-wait flag set.
int pump_wait_key();
// The answer to a --more-- pause: true when the key asks for one line more
// and then the next pause (Enter or "l"); otherwise a further page follows,
// and Ctrl+C or "q" first request Break where Break is allowed.
bool pump_more_one_line(int key);
// Waits for one key while the frame blinks with the text; 32 when the user
// opened the frame, 7 on Break. Leaves the frame's icon and title normal.
int pump_alert_wait(const char* text);
// Waits ms milliseconds draining messages, ending early on Break; returns
// the break flag.
int pump_sleep_ms(int ms);
// Break asked for by the toolbar button or Ctrl+K: refused with a stop box
// while Break is disallowed. Returns 0 when the break flag was set.
int pump_break_request();
// Installs the handler of the interrupt signal (Ctrl+C where the program
// was started), which only sets the break flag.
void pump_install_break_signal();
// The pump's own state back to its start (tests).
void pump_reset();
