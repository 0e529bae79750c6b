// Display routine, output channels, output buffers and status-bar texts
#include "engine/output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/settings.h"
#include "engine/run_facts.h"
#include "engine/sysdir.h"
#include "graphics/graph.h"
#include "engine/front_end.h"

OutputState g_out;
OutputChannel g_chan[2] = {
    {1, 1, 79, 23, 0, 0},   // Results: descriptor 1 marks it
    {0, 0, 79, 0, 0, 0},    // log: closed at start, no paging
};
int g_log_output = 1;
char g_log_name[PATH_BUF];
char g_fmtbuf[FMT_BUF_SIZE];

namespace {

// Output collected before it reaches the Results window (or the batch log)
// and the log file, so that those receive a few large writes.
constexpr int OUT_BUF_SIZE = 512;
struct OutputBuffer {
    char text[OUT_BUF_SIZE];
    int count;
    unsigned char style;   // buffer 0: the style kind of the text it holds
};
OutputBuffer s_buf[2];

// Set when a write to the batch log failed: Results text then goes to the
// Results window so that it is not lost.
bool s_batch_failed = false;

bool batch_log_usable() { return g_batch && g_batch_fd > 0 && !s_batch_failed; }

// Set when a failed log write was reported in the middle of a Results line:
// that line was ended before the message, so the rest of it is not shown.
bool s_skip_rest_of_line = false;

// Status-bar text; the status bar shows at most 255 characters.
constexpr int STATUS_MAX = 255;
char s_status[STATUS_MAX + 1];

// Suppressed output still lets Break through: every fifth drop drains the
// window messages.
constexpr int DROP_DRAIN_EVERY = 5;

int count_dropped() {
    if (++g_interp.poll_counter >= DROP_DRAIN_EVERY) {
        win_drain();
        g_interp.poll_counter = 0;
    }
    return g_interp.break_flag;
}

// Writes to the file at its end: the Log window reads the same file and
// moves its position. Returns 0, or 693 (write error) or 699 (disk full).
int write_at_end(int fd, const char* text, int length) {
    // The batch log is opened for appending, so its writes land at the end
    // without a seek.
    if (fd != g_batch_fd) lseek(fd, 0, SEEK_END);
    long long n = file_write(fd, text, length);
    return n == length ? 0 : file_write_fault(n);
}

// A failed log write closes the log (a log with holes would mislead) and is
// reported once; the log is shut before the message so that the message
// cannot recurse into the failing file.
void log_write_failed(int code) {
    int fd = g_chan[CHAN_LOG].fd;
    g_chan[CHAN_LOG].fd = 0;
    g_chan[CHAN_LOG].on = 0;
    s_buf[1].count = 0;
    file_close(fd);
    if (!g_batch) win_log_closed();
    // The message stands on a line of its own: a line being written is
    // ended first, and what remains of it is dropped, so that it does not
    // come after the message as a line of its own.
    const bool mid_line = g_chan[CHAN_RESULTS].column != 0;
    if (mid_line) out_newline();
    file_error(code, g_log_name);
    s_skip_rest_of_line = mid_line;
}

void results_write_raw(const char* text, int length) {
    if (batch_log_usable()) {
        int rc = write_at_end(g_batch_fd, text, length);
        if (rc == 0) return;
        s_batch_failed = true;
        std::string copy(text, static_cast<size_t>(length));
        win_results_write(copy.c_str());
        file_error(rc, g_batch_log_name);
        return;
    }
    std::string copy(text, static_cast<size_t>(length));
    win_results_write(copy.c_str());
}

void log_write_raw(const char* text, int length) {
    int fd = g_chan[CHAN_LOG].fd;
    if (fd <= 0) return;
    int rc = write_at_end(fd, text, length);
    if (rc) log_write_failed(rc);
}

void buffer_append(int index, const char* text, int length) {
    OutputBuffer& b = s_buf[index];
    std::memcpy(b.text + b.count, text, static_cast<size_t>(length));
    b.count += length;
    b.text[b.count] = '\0';
}

// Writes a piece to a channel's buffer; the Results channel feeds buffer 0
// and the log channel buffer 1.
void chan_emit(int channel, const char* text, int length) {
    if (length > 0) out_buffer_write(channel, text, length);
}

void chan_line_end(int channel) {
    if (channel == CHAN_LOG) chan_emit(channel, "\r\n", 2);
    else chan_emit(channel, "\n", 1);
}

// Shows a status text and echoes it in the Results window while debug or
// netdebug is on (not under quietly).
void status_echo(const char* text, bool newline) {
    if (g_out.level >= LEVEL_QUIET || !(g_set.netdebug || g_set.debug)) return;
    OutStyleGuard style(STYLE_TEXT);
    if (text) out_text(text);
    if (newline) out_newline();
    out_flush();
}

// The status bar shows what fits; a longer text is cut.
void status_set(const char* text) {
    size_t n = strnlen(text, STATUS_MAX);
    std::memcpy(s_status, text, n);
    s_status[n] = '\0';
    win_status_bar_show(s_status);
}

// Control bytes other than tab and line end act on a terminal (an escape
// sequence can clear the screen or retitle the window) and garble a log.
// Texts from data files carry them as they were stored, so every text is
// shown with them in caret form: byte c below 32 as "^" and the character
// c + 64 (ESC is "^[", CR "^M"), DEL as "^?".
bool is_control(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F; }

bool has_control(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (is_control(*p)) return true;
    return false;
}

std::string caret_form(const char* text) {
    std::string s;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (!is_control(*p)) {
            s += static_cast<char>(*p);
            continue;
        }
        s += '^';
        s += *p == 0x7F ? '?' : static_cast<char>(*p + 64);
    }
    return s;
}

bool status_set_cwd() {
    char dir[PATH_BUF];
    if (!file_getcwd(dir)) return false;
    status_set(dir);
    return true;
}

// Writes one line of a text (at most one "\n", at its end), wrapping it
// at the linesize.
void write_line(int channel, const char* p, int left) {
    OutputChannel& ch = g_chan[channel];
    // A continuation line must carry at least one character after "> ".
    const int linesize = ch.linesize < 3 ? 3 : ch.linesize;
    for (;;) {
        // A "\n" ends the piece and its line.
        bool ends_nl = p[left - 1] == '\n';
        int body = left - (ends_nl ? 1 : 0);
        if (ch.column + body > linesize) {
            int first = linesize - ch.column;
            if (first < 0) first = 0;
            chan_emit(channel, p, first);
            chan_line_end(channel);
            out_channel_line_done(channel);
            chan_emit(channel, "> ", 2);
            ch.column = 2;
            p += first;
            left -= first;
            if (!ch.on) break;   // the log failed meanwhile
            continue;
        }
        ch.column += left;
        if (ends_nl) {
            chan_emit(channel, p, body);
            chan_line_end(channel);
            out_channel_line_done(channel);
        } else {
            chan_emit(channel, p, left);
        }
        break;
    }
}

}  // namespace

int out_display(const char* text, int dest, int page_flag) {
    if (!text) text = "";
    if (g_out.style < g_out.level) return count_dropped();
    if ((dest == DEST_LOG || dest == DEST_BOTH) && g_log_output == 1)
        out_channel_write(text, CHAN_LOG, page_flag);
    if (dest == DEST_RESULTS || dest == DEST_BOTH)
        return out_channel_write(text, CHAN_RESULTS, page_flag);
    return count_dropped();
}

int out_channel_write(const char* text, int channel, int page_flag) {
    OutputChannel& ch = g_chan[channel];
    if (!page_flag) ch.lines = 0;
    if (!ch.on || !text || !*text) return g_interp.break_flag;
    // While a graph is drawn the Results channel neither writes nor moves.
    if (channel == CHAN_RESULTS && g_graph.open) return g_interp.break_flag;
    if (channel == CHAN_RESULTS && s_skip_rest_of_line) {
        const char* nl = std::strchr(text, '\n');
        if (!nl) return g_interp.break_flag;
        s_skip_rest_of_line = false;
        text = nl + 1;
        if (!*text) return g_interp.break_flag;
    }
    std::string shown;
    if (has_control(text)) {
        shown = caret_form(text);
        text = shown.c_str();
    }

    // Each line of the text on its own: a "\n" inside it ends a line as a
    // final one does, so the next line is wrapped from column 0.
    for (const char* line = text; *line && ch.on;) {
        const char* nl = std::strchr(line, '\n');
        const int len = nl ? static_cast<int>(nl - line) + 1 : static_cast<int>(std::strlen(line));
        write_line(channel, line, len);
        line += len;
    }
    return g_interp.break_flag;
}


void out_channel_line_done(int channel) {
    OutputChannel& ch = g_chan[channel];
    ch.column = 0;
    if (ch.pagesize == 0) return;
    if (++ch.lines > ch.pagesize && win_pause_stub()) ch.lines = 0;
}

void out_log_command(const char* text) {
    if (g_log_output != 0) return;
    out_channel_write(text, CHAN_LOG, 0);
    out_channel_write("\n", CHAN_LOG, 0);
}

int out_text(const char* text) { return out_display(text, DEST_BOTH, 1); }
int out_newline() { return out_text("\n"); }
int out_blank() { return out_text(" "); }
int out_spaces(int n) { return out_repeat_char(' ', n); }

int out_char(char c) {
    char s[2] = {c, '\0'};
    return out_text(s);
}

int out_repeat_char(char c, int n) {
    // Up to 509 copies go as one text; more go one character at a time.
    constexpr int ONE_PIECE_MAX = 510;
    if (n <= 0) return g_interp.break_flag;
    if (n < ONE_PIECE_MAX) {
        char s[ONE_PIECE_MAX];
        std::memset(s, c, static_cast<size_t>(n));
        s[n] = '\0';
        return out_text(s);
    }
    int brk = 0;
    for (int i = 0; i < n; ++i) brk = out_char(c);
    return brk;
}

int out_repeat_text(const char* text, int n) {
    int brk = g_interp.break_flag;
    for (int i = 0; i < n && !brk; ++i) brk = out_text(text);
    return brk;
}

int out_text_pad(const char* text, int n) {
    out_text(text);
    return out_spaces(n);
}

int out_buffer() { return out_text(g_fmtbuf); }

int out_msg_print(int n) {
    char area[80];
    std::snprintf(area, sizeof area, "%s", out_msg_text(n));
    return out_text(area);
}

namespace {

int vformat_and_print(int style, bool styled, const char* fmt, va_list ap) {
    char small[512];
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(small, sizeof small, fmt, ap);
    const char* text = small;
    std::string big;
    if (n >= static_cast<int>(sizeof small)) {
        big.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), fmt, again);
        text = big.c_str();
    } else if (n < 0) {
        small[0] = '\0';
    }
    va_end(again);
    if (!styled) return out_text(text);
    return out_styled(style, text);
}

}  // namespace

int out_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int brk = vformat_and_print(0, false, fmt, ap);
    va_end(ap);
    return brk;
}

int out_styled(int style, const char* text) {
    OutStyleGuard guard(static_cast<unsigned char>(style));
    return out_text(text);
}

int out_styled_printf(int style, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int brk = vformat_and_print(style, true, fmt, ap);
    va_end(ap);
    return brk;
}

void out_buffer_write(int index, const char* text, int length) {
    if (index == 0 && g_graph.open) return;
    if (index == 1 && g_chan[CHAN_LOG].fd <= 0) return;
    if (length <= 0) return;
    OutputBuffer& b = s_buf[index];
    if (length >= OUT_BUF_SIZE) {
        out_buffer_flush(index);
        if (index == 0) results_write_raw(text, length);
        else log_write_raw(text, length);
        return;
    }
    // Buffer 0 holds text of one style for the Results window; the batch
    // log has no styles, so there a change of style does not flush.
    bool style_change = index == 0 && b.style != g_out.style && !batch_log_usable();
    if (b.count + length >= OUT_BUF_SIZE || style_change) out_buffer_flush(index);
    if (index == 0) b.style = g_out.style;
    buffer_append(index, text, length);
}

void out_buffer_flush(int index) {
    OutputBuffer& b = s_buf[index];
    if (index == 1) {
        int count = b.count;
        b.count = 0;
        if (count > 0) log_write_raw(b.text, count);
        return;
    }
    if (g_graph.open) return;
    int count = b.count;
    b.count = 0;
    if (count > 0) {
        if (batch_log_usable()) {
            results_write_raw(b.text, count);
        } else {
            OutStyleGuard style(b.style);
            b.text[count] = '\0';
            win_results_write(b.text);
        }
    }
    b.style = g_out.style;
}

void out_flush() {
    out_buffer_flush(0);
    out_buffer_flush(1);
}

void out_buffer_write_flush(int index, const char* text, int length) {
    out_buffer_write(index, text, length);
    out_buffer_flush(index);
}

void out_batch_log_opened() { s_batch_failed = false; }

const char* out_status_get() { return s_status; }

void out_status_line(const char* text) {
    if (!text) {
        status_set_cwd();
        return;
    }
    status_set(text);
    if (*text) status_echo(text, true);
}

void out_status_text(const char* text) {
    if (!text) {
        status_set_cwd();
        return;
    }
    status_set(text);
    if (*text) status_echo(text, false);
}

void out_status_append(const char* text) {
    if (!text) {
        status_set_cwd();
        return;
    }
    if (!*text) return;
    // What does not fit in the status bar is cut; the echo shows it whole.
    size_t used = std::strlen(s_status);
    size_t n = strnlen(text, STATUS_MAX - used);
    std::memcpy(s_status + used, text, n);
    s_status[used + n] = '\0';
    win_status_bar_show(s_status);
    status_echo(text, false);
}

void out_status_cwd() {
    status_set_cwd();
    status_echo(nullptr, true);
}

std::string out_inert(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}
