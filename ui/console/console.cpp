// Window operations served on a console: standard input feeds the
// type-ahead ring, standard output shows the Results text.
#include "engine/front_end.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "platform/platform.h"
#include "ui/common/pump.h"
#include "ui/console/line_editor.h"

WinFrameState g_frame;
unsigned char win_busy_flag = 0;

namespace {

// Characters of the current input line not yet handed out.
std::string g_ring;
size_t g_ring_pos = 0;
int g_eof_count = 0;            // ends of input in a row
bool g_end_pending = false;     // the end was reported; the ending line is due
bool g_echo_pending = false;    // a typed line is already on the terminal
bool g_more_on = false;         // output to a terminal pauses at --more--
int g_more_left = 0;            // lines before the next --more-- (run out: 0 or less)
int g_more_key = 0;             // the key that answered the last --more--
int g_cur_style = -1;           // colour currently set on the terminal
std::string g_tail;             // text written since the last line end: the prompt

bool tty_in() {
    static int v = -1;
    if (v < 0) v = plat_stdin_tty() ? 1 : 0;
    return v == 1;
}
bool tty_out() {
    static int v = -1;
    if (v < 0) v = plat_stdout_tty() ? 1 : 0;
    return v == 1;
}

int terminal_rows() {
    winsize ws;
    if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 2) return ws.ws_row;
    return 24;
}

// Reads one key from the terminal without waiting for Enter; -1 on error.
int read_key() {
    termios old, raw;
    if (tcgetattr(0, &old) != 0) return -1;
    raw = old;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
    unsigned char c = 0;
    ssize_t n = read(0, &c, 1);
    tcsetattr(0, TCSANOW, &old);
    if (n <= 0) return -1;
    return c;
}

void set_colour(int style) {
    if (!tty_out() || style == g_cur_style) return;
    g_cur_style = style;
    const char* seq = "\033[0m";
    if (style == STYLE_ERROR) seq = "\033[0;31m";
    else if (style == STYLE_EMPH) seq = "\033[0;1m";
    fputs(seq, stdout);
}

// Keeps the text written after the last line end, which the line editor
// shows again as its prompt when it redraws the line.
void note_tail(const char* text) {
    constexpr size_t TAIL_MAX = 4096;
    if (const char* nl = std::strrchr(text, '\n')) g_tail.assign(nl + 1);
    else g_tail += text;
    if (g_tail.size() > TAIL_MAX) g_tail.erase(0, g_tail.size() - TAIL_MAX);
}

// Reads the next line at a terminal through the line editor.
bool edit_ring() {
    switch (con_edit_line(g_tail, &g_ring)) {
    case EditResult::LINE:
        g_tail.clear();
        return true;
    case EditResult::BREAK:
        // Break while editing: the line is dropped and typing starts again
        // after the same prompt on a new line.
        g_ring.clear();
        fputc('\n', stdout);
        return true;
    case EditResult::END:
        break;
    }
    g_tail.clear();
    return false;
}

// Reads the next line of standard input into the ring; false at its end.
bool fill_ring() {
    g_ring.clear();
    g_ring_pos = 0;
    fflush(stdout);
    if (con_editor_active()) return edit_ring();
    for (;;) {
        char buf[4096];
        ssize_t n = read(0, buf, sizeof buf);
        if (n > 0) {
            // Hand out whole lines; keep reading until one ends.
            g_ring.append(buf, static_cast<size_t>(n));
            if (g_ring.find('\n') != std::string::npos) return true;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            if (g_interp.break_flag) {
                g_ring.clear();
                return true;   // Break while waiting: an empty line
            }
            continue;
        }
        // A last line without a line end is a whole line all the same.
        if (g_ring.empty()) return false;
        if (g_ring.back() != '\n') g_ring += '\n';
        return true;
    }
}

}  // namespace

void win_poll() { g_interp.poll_counter = 0; }
void win_drain() { g_interp.poll_counter = 0; }

int win_message_box(int kind, const char* l1, const char* l2, const char* l3, const char* l4) {
    if (kind < 0 || kind > 5) return 2;
    fflush(stdout);
    fputs("Orvex\n", stderr);
    const char* lines[4] = {l1, l2, l3, l4};
    for (const char* l : lines) {
        if (!l || !*l) break;
        fprintf(stderr, "%s\n", l);
    }
    if (kind == 3 || kind == 5) {
        if (!tty_in()) return 1;   // nobody can answer: the default, Cancel
        fputs("OK? (y/n) ", stderr);
        int c = read_key();
        fputc('\n', stderr);
        return (c == 'y' || c == 'Y' || c == '\n') ? 0 : 1;
    }
    return (kind == 0 || kind == 4) ? 1 : 0;
}

void win_results_write(const char* text) {
    if (g_echo_pending) {
        // The terminal already shows what the user typed: skip its echo.
        const char* nl = std::strchr(text, '\n');
        if (!nl) return;
        text = nl + 1;
        g_echo_pending = false;
        if (!*text) return;
    }
    set_colour(g_out.style);
    // Line by line while pauses are due, so that a pause stands after the
    // line that used up the page and the rest waits for the answer.
    const char* p = text;
    for (const char* nl; g_more_on && (nl = std::strchr(p, '\n')) != nullptr; p = nl + 1) {
        fwrite(p, 1, static_cast<size_t>(nl - p + 1), stdout);
        g_tail.clear();
        if (--g_more_left <= 0) {
            fflush(stdout);
            win_more_pause();
        }
    }
    fputs(p, stdout);
    note_tail(p);
}

void win_terminal_style(int style) {
    if (style == 5) {
        if (tty_out() && g_cur_style > 0) fputs("\033[0m", stdout);
        g_cur_style = -1;
        fflush(stdout);
        return;
    }
    set_colour(style);
}

int win_ring_getc() {
    while (g_ring_pos >= g_ring.size()) {
        if (g_interp.break_flag) {
            g_interp.break_flag = 0;
            return 7;
        }
        if (g_end_pending) {
            // End of input ends the session as exit, clear does; at a
            // terminal with unsaved data it is first refused as exit
            // refuses. The line is a menu line: neither echoed nor kept.
            g_end_pending = false;
            bool refuse = tty_in() && g_ds.changed && g_eof_count == 1;
            g_ring = std::string(1, '\xff') + (refuse ? "exit\n" : "exit, clear\n");
            g_ring_pos = 0;
            break;
        }
        if (fill_ring()) {
            g_eof_count = 0;
            if (tty_in()) g_echo_pending = true;
            if (g_ring.empty()) return 7;
            break;
        }
        // The engine first learns that the input has ended, so that a block,
        // a program body or input data being typed is abandoned.
        ++g_eof_count;
        g_end_pending = true;
        if (tty_in()) fputc('\n', stdout);
        return WIN_RING_END;
    }
    return static_cast<unsigned char>(g_ring[g_ring_pos++]);
}

int win_more_pause() {
    // No pause where nobody could answer it or an answer is already typed;
    // the count stays run out, so every further line asks again.
    if (g_set.more == 1 || g_batch || g_frame.minimised) return g_interp.break_flag;
    if (!tty_in() || !tty_out()) return g_interp.break_flag;
    if (g_ring_pos < g_ring.size()) return g_interp.break_flag;
    int style = g_out.style;
    set_colour(STYLE_EMPH);
    fputs("--more--", stdout);
    fflush(stdout);
    int c = read_key();
    g_more_key = c < 0 ? 0 : c;
    fputs("\r        \r", stdout);
    set_colour(style);
    if (pump_more_one_line(c)) g_more_left = 0;
    else win_more_reset();
    return g_interp.break_flag;
}

void win_more_reset() {
    g_more_on = tty_in() && tty_out() && !g_batch;
    g_more_left = terminal_rows() - 2;
}

int win_more_key() { return g_more_key; }
void win_more_clear_key() { g_more_key = 0; }
int win_more_page_lines() { return terminal_rows() - 2; }

int win_pause_stub() { return 1; }

void win_beep() {
    if (tty_out()) {
        fputs("\a", stderr);
        fflush(stderr);
    }
}

int win_alert_wait(const char* message) {
    if (!tty_in()) return 0;
    fprintf(stderr, "%s\n", message);
    int c = read_key();
    return c < 0 ? 7 : c;
}

void win_log_opened(int) {}
void win_log_closed() {}
void win_log_refresh() {}
void win_varwin_redraw() {}
void win_cmdwin_show() {}

void win_install_break_signals() { pump_install_break_signal(); }

void win_prefs_save_all() {}
void win_file_associations(int) {}
void win_close_viewer() {}
void win_results_font_release() {}
void win_frame_show(int normal) { g_frame.minimised = normal ? 0 : 1; }

void win_frame_title(const char* title) {
    std::snprintf(g_frame.title, sizeof g_frame.title, "%s", title);
}

// A console has no windows, menus or editor to raise, show or open.
void win_frame_command(int) {}
void win_menu_track(int, int, int, int) {}
void doed_open(const char*, int) {}
void win_cmdwin_insert(const char*) {}

int win_sleep_ms(int ms) {
    int64_t end = plat_monotonic_ms() + ms;
    while (!g_interp.break_flag) {
        int64_t left = end - plat_monotonic_ms();
        if (left <= 0) break;
        timespec ts{0, static_cast<long>((left > 10 ? 10 : left) * 1000000)};
        nanosleep(&ts, nullptr);
    }
    return g_interp.break_flag ? 1 : 0;
}

void win_review_add(const char*) {}
void win_review_delete_first() {}

// A console has no pixels between its lines; the gap is only kept for query.
namespace {
int g_linegap = 1;
}
int win_results_linegap() { return g_linegap; }
void win_results_set_linegap(int pixels) { g_linegap = pixels; }

// A console has no status bar: the text is kept by the engine for query.
void win_status_bar_show(const char*) {}

bool win_input_waiting() { return g_ring_pos < g_ring.size(); }
