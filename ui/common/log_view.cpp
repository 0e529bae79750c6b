// The Log window without a toolkit: a 12,288-byte view sliding through the log file, rows, scrolling, selection and Copy.
#include "ui/common/log_view.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "engine/file_layer.h"
#include "engine/output.h"
#include "ui/common/canvas.h"
#include "ui/common/text_cells.h"

LogView g_logv;

namespace {

LogvOps s_ops;
constexpr int SLIDE_FORWARD_AT = 9216;   // bytes past view_pos
constexpr int SLIDE_BACK_BELOW = 3072;
constexpr int SCROLL_RANGE = 512;
constexpr int END_COLUMN = 513;

bool is_eol(int c) { return c == '\r' || c == '\n'; }

void update_all() {
    if (s_ops.update_all) s_ops.update_all();
}
void set_timer(bool run) {
    if (s_ops.timer && run != g_logv.auto_scroll) s_ops.timer(run);
    g_logv.auto_scroll = run;
}

void read_view() {
    LogView& v = g_logv;
    std::memset(v.buf, 0, sizeof v.buf);
    if (v.fd > 0) file_read_at(v.fd, v.buf, LOGV_WINDOW, v.view_pos);
}

void slide_forward() {
    LogView& v = g_logv;
    std::memmove(v.buf, v.buf + LOGV_STEP, LOGV_WINDOW - LOGV_STEP);
    std::memset(v.buf + LOGV_WINDOW - LOGV_STEP, 0, LOGV_STEP);
    if (v.fd > 0) file_read_at(v.fd, v.buf + LOGV_WINDOW - LOGV_STEP, LOGV_STEP, v.view_pos + LOGV_WINDOW);
    const long long old = v.view_pos;
    v.view_pos += LOGV_STEP;
    v.at_start = false;
    v.at_end = old + LOGV_WINDOW + LOGV_STEP >= v.file_size;
}

void slide_back() {
    LogView& v = g_logv;
    std::memmove(v.buf + LOGV_STEP, v.buf, LOGV_WINDOW - LOGV_STEP);
    std::memset(v.buf, 0, LOGV_STEP);
    if (v.fd > 0) file_read_at(v.fd, v.buf, LOGV_STEP, v.view_pos - LOGV_STEP);
    const long long old = v.view_pos;
    v.view_pos -= LOGV_STEP;
    v.at_end = old + LOGV_WINDOW - LOGV_STEP >= v.file_size;
    v.at_start = v.view_pos == 0;
}

// The byte at an offset: from the view when it holds it, else straight
// from the file.
int byte_at(long long off) {
    const LogView& v = g_logv;
    if (off < 0 || off >= v.file_size) return -1;
    if (off >= v.view_pos && off < v.view_pos + LOGV_WINDOW) return v.buf[off - v.view_pos];
    unsigned char c = 0;
    return v.fd > 0 && file_read_at(v.fd, &c, 1, off) == 1 ? c : -1;
}

// The offset just after the line end that follows p (after both bytes of
// a CR LF or LF CR pair), walking no further than limit; the view slides
// forward on the way.
long long next_line_from(long long p, long long limit) {
    LogView& v = g_logv;
    while (p < limit) {
        if (p - v.view_pos >= SLIDE_FORWARD_AT && !v.at_end) slide_forward();
        const int c = byte_at(p++);
        if (!is_eol(c)) continue;
        const int d = byte_at(p);
        if (is_eol(d) && d != c) ++p;
        break;
    }
    return p;
}

// The start of the line holding p (p itself at a line's start).
long long line_start(long long p) {
    LogView& v = g_logv;
    while (p > 0) {
        if (p - v.view_pos < SLIDE_BACK_BELOW && !v.at_start) slide_back();
        if (is_eol(byte_at(p - 1))) break;
        --p;
    }
    return p;
}

// Nothing to show from the top: no log, or the top stands at the end of
// the file or inside its last three bytes. The start of the file's last
// line shows that line even there (a last line of one character, or an
// empty one, begins within the last three bytes).
bool nothing_from_top() {
    const LogView& v = g_logv;
    if (v.fd == 0) return true;
    if (v.top < v.max_top) return false;
    return v.top >= v.file_size || (v.top > 0 && !is_eol(byte_at(v.top - 1)));
}

// The end of the file's last line: the line before the final line end
// when the file ends in one.
long long last_line_end() {
    const LogView& v = g_logv;
    long long p = v.file_size;
    if (p > 0 && is_eol(byte_at(p - 1))) {
        const int c = byte_at(--p);
        if (p > 0 && is_eol(byte_at(p - 1)) && byte_at(p - 1) != c) --p;
    }
    return p;
}

void scroll_position() {
    if (s_ops.set_scrollbar) s_ops.set_scrollbar(logv_scroll_position());
}

// One line up or down, repainted at once.
void apply_delta(int delta) {
    logv_step_lines(delta);
    scroll_position();
    logv_fill_rows();
    update_all();
}

void place(long long top) {
    g_logv.top = std::clamp(top, 0LL, std::max(0LL, g_logv.max_top));
    logv_seek_window();
    scroll_position();
    logv_fill_rows();
    update_all();
}

// Takes the log file's size and contents as they stand, after its own
// pending output was written.
void reread_file() {
    LogView& v = g_logv;
    const int fd = g_chan[CHAN_LOG].fd;
    const long long size = fd > 0 ? std::max(0LL, file_size(fd)) : 0;
    bool again = v.file_size - v.view_pos < LOGV_WINDOW;
    if (fd != v.fd) {
        v.fd = fd;
        again = true;
    }
    if (fd == 0) {
        v.state = 0;
        if (s_ops.log_buttons) s_ops.log_buttons(false);
    }
    v.file_size = size;
    v.max_top = size - 3;
    v.at_end = v.view_pos + LOGV_WINDOW >= size;
    v.at_start = v.view_pos == 0;
    if (again) {
        read_view();
        logv_fill_rows();
        update_all();
    }
}

}  // namespace

void logv_set_ops(const LogvOps& ops) { s_ops = ops; }

int logv_scroll_position() {
    const LogView& v = g_logv;
    return v.max_top > 0 ? static_cast<int>(std::min(v.top, v.max_top) * SCROLL_RANGE / v.max_top) : 0;
}

void logv_opened(int fd) {
    g_logv.fd = fd;
    g_logv.state = 1;
    if (s_ops.log_buttons) s_ops.log_buttons(true);
}

void logv_closed() {
    g_logv.fd = 0;
    g_logv.state = 0;
    if (s_ops.log_buttons) s_ops.log_buttons(false);
    if (s_ops.close_window && s_ops.window_exists && s_ops.window_exists()) s_ops.close_window();
}

void logv_window_made() {
    LogView& v = g_logv;
    v.file_size = v.fd > 0 ? std::max(0LL, file_size(v.fd)) : 0;
    v.state = 2;
    if (s_ops.log_buttons) s_ops.log_buttons(true);
    v.top = 0;
    v.has_selection = false;
    v.sel_start = v.sel_end = -1;
    v.max_top = v.file_size - 3;
    v.view_pos = 0;
    read_view();
    v.at_start = true;
    v.at_end = v.file_size < LOGV_WINDOW + 1;
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(v.stamp, sizeof v.stamp, "%a %b %e %H:%M:%S %Y", &tm);
}

void logv_refresh() {
    if (!s_ops.window_exists || !s_ops.window_exists()) return;
    const bool end_in_sight = g_logv.past_end;
    logv_reread();
    if (end_in_sight) logv_follow_end();
}

void logv_reread() {
    out_flush();
    reread_file();
}

void logv_follow_end() {
    LogView& v = g_logv;
    v.rows = v.line_height > 0 ? v.client_height / v.line_height : 0;
    int from = 0, to = 0;
    for (;;) {
        logv_get_row(v.rows, &from, &to);
        if (v.past_end) break;
        const long long before = v.top;
        logv_next_line();
        if (v.top == before) break;
    }
    logv_fill_rows();
    update_all();
}

void logv_next_line() {
    LogView& v = g_logv;
    v.top = next_line_from(v.top, v.max_top);
}

void logv_prev_line() {
    LogView& v = g_logv;
    if (v.top <= 0) return;
    long long p = v.top;
    int kind = 0;   // 0: any line end
    const int c = byte_at(p - 1);
    if (is_eol(c)) {
        --p;
        const int d = byte_at(p - 1);
        if (is_eol(d) && d != c) --p;
        kind = c;
    }
    while (p > 0) {
        if (p - v.view_pos < SLIDE_BACK_BELOW && !v.at_start) slide_back();
        const int b = byte_at(p - 1);
        if (kind ? b == kind : is_eol(b)) break;
        --p;
    }
    v.top = p;
}

void logv_step_lines(int n) {
    for (; n > 0; --n) logv_next_line();
    for (; n < 0; ++n) logv_prev_line();
}

void logv_seek_window() {
    LogView& v = g_logv;
    v.view_pos = std::max(0LL, (v.top - SLIDE_BACK_BELOW) / LOGV_STEP * LOGV_STEP);
    read_view();
    v.at_end = v.view_pos + LOGV_WINDOW >= v.file_size;
    v.at_start = v.view_pos == 0;
    v.top = line_start(v.top);
}

namespace {

// The text of the line that starts at p: its bytes up to the next CR or
// LF, the end of the file or the end of the view window.
std::string line_text(long long p) {
    const LogView& v = g_logv;
    std::string text;
    const long long window_end = v.view_pos + LOGV_WINDOW;
    for (long long q = p; q < v.file_size && q < std::max(window_end, p + 1); ++q) {
        const int c = byte_at(q);
        if (c < 0 || is_eol(c)) break;
        text += static_cast<char>(c);
    }
    return text;
}

// The file offset of a column of the row that starts at p. A column is a
// character, as painted; past the line's characters each column counts
// one byte on, as before the line's end.
long long column_offset(long long p, int col) {
    const std::string text = line_text(p);
    std::vector<int> starts;
    text_cell_starts(text, &starts);
    const int chars = static_cast<int>(starts.size()) - 1;
    return p + (col < chars ? starts[static_cast<size_t>(col)] : static_cast<int>(text.size()) + (col - chars));
}

// The column of a byte of a text: the characters that start before it.
int byte_column(const std::vector<int>& starts, long long byte) {
    return static_cast<int>(std::lower_bound(starts.begin(), starts.end() - 1, byte) - starts.begin());
}

}  // namespace

std::string logv_get_row(int r, int* sel_from, int* sel_to) {
    LogView& v = g_logv;
    *sel_from = *sel_to = 0;
    if (v.row_start.size() < static_cast<size_t>(r) + 2) v.row_start.resize(static_cast<size_t>(r) + 2, -1);
    if (nothing_from_top()) {
        v.past_end = true;
        v.row_start[static_cast<size_t>(r)] = v.file_size;
        return "~";
    }
    v.past_end = false;
    long long p = v.top;
    for (int k = 0; k < r && p < v.file_size; ++k) p = next_line_from(p, v.file_size);
    v.row_start[static_cast<size_t>(r)] = p;
    if (p >= v.file_size) {
        v.past_end = true;
        return "~";
    }
    std::string text = line_text(p);
    if (v.sel_start >= 0 && v.has_selection) {
        const long long s = std::min(v.sel_start, v.sel_end), e = std::max(v.sel_start, v.sel_end);
        const long long len = static_cast<long long>(text.size());
        if (s <= p + len && e > p) {
            // Columns are characters: a UTF-8 character is one column
            // however many bytes it takes.
            std::vector<int> starts;
            text_cell_starts(text, &starts);
            *sel_from = byte_column(starts, std::max(0LL, s - p));
            *sel_to = byte_column(starts, std::min(e - p, len));
        }
    }
    return text;
}

void logv_fill_rows() {
    // Each row's start from the one above it: what painting finds row by
    // row, in one pass.
    LogView& v = g_logv;
    v.rows = v.line_height > 0 ? v.client_height / v.line_height : 0;
    v.row_start.assign(static_cast<size_t>(v.rows) + 2, v.file_size);
    if (nothing_from_top()) {
        v.past_end = true;
        return;
    }
    long long p = v.top;
    for (int r = 0; r <= v.rows + 1; ++r) {
        v.row_start[static_cast<size_t>(r)] = p;
        if (p < v.file_size) p = next_line_from(p, v.file_size);
    }
    v.past_end = v.row_start[static_cast<size_t>(v.rows)] >= v.file_size;
}

void logv_paint(Canvas& c, int width, const TextColours& colours) {
    LogView& v = g_logv;
    if (v.fd == 0 || v.fd != g_chan[CHAN_LOG].fd) return;
    v.line_height = std::max(1, c.line_height());
    v.char_width = std::max(1, c.char_width());
    v.rows = v.client_height / v.line_height;
    c.fill_rect(0, 0, width, v.client_height, colours.window);
    bool any_selected = false;
    for (int r = 0; r <= v.rows; ++r) {
        int from = 0, to = 0;
        const std::string text = logv_get_row(r, &from, &to);
        const int y = r * v.line_height;
        c.set_background(colours.window, true);
        c.set_text_colour(colours.text);
        c.cells(0, y, text, v.char_width);
        if (to > from) {
            any_selected = true;
            std::vector<int> starts;
            text_cell_starts(text, &starts);
            const int b0 = starts[static_cast<size_t>(from)], b1 = starts[static_cast<size_t>(to)];
            c.set_background(colours.highlight, true);
            c.set_text_colour(colours.highlight_text);
            c.cells(from * v.char_width, y,
                    std::string_view(text).substr(static_cast<size_t>(b0), static_cast<size_t>(b1 - b0)),
                    v.char_width);
        }
    }
    if (!any_selected) v.has_selection = false;
    // Rows a mouse may reach below the window.
    int from, to;
    logv_get_row(v.rows + 1, &from, &to);
    logv_get_row(v.rows, &from, &to);
    scroll_position();
}

void logv_vscroll(int code, int position) {
    LogView& v = g_logv;
    switch (code) {
    case LOGV_LINE_UP:
        if (v.top > 0) apply_delta(-1);
        break;
    case LOGV_LINE_DOWN:
        if (v.top < v.max_top && !v.past_end) apply_delta(1);
        break;
    case LOGV_PAGE_UP:
    case LOGV_PAGE_DOWN: {
        const int n = std::max(1, v.rows - 1);
        logv_step_lines(code == LOGV_PAGE_UP ? -n : n);
        scroll_position();
        logv_fill_rows();
        update_all();
        break;
    }
    case LOGV_THUMB: place(static_cast<long long>(position) * std::max(0LL, v.max_top) / SCROLL_RANGE); break;
    case LOGV_TOP: place(0); break;
    case LOGV_BOTTOM:
        // The end as the file stands now: the prompt is written after the
        // window last read it, before each command line. Only the log's
        // own output is written out: the Results window's pending text
        // (that prompt) is the interpreter's to write, not a key's.
        out_buffer_flush(CHAN_LOG);
        reread_file();
        // The last line at the top, also when it begins within the last
        // three bytes (the file ends in a line end).
        v.top = std::max(0LL, last_line_end());
        logv_seek_window();
        scroll_position();
        logv_fill_rows();
        update_all();
        break;
    default: break;
    }
}

void logv_key(int key) {
    LogView& v = g_logv;
    switch (key) {
    case LOGV_KEY_PGUP: logv_vscroll(LOGV_PAGE_UP); break;
    case LOGV_KEY_PGDN: logv_vscroll(LOGV_PAGE_DOWN); break;
    case LOGV_KEY_HOME: logv_vscroll(LOGV_TOP); break;
    case LOGV_KEY_END: logv_vscroll(LOGV_BOTTOM); break;
    case LOGV_KEY_UP:
        if (v.top > 0) apply_delta(-1);
        break;
    case LOGV_KEY_DOWN:
        if (v.top < v.max_top) apply_delta(1);
        break;
    default: break;
    }
}

void logv_button_down(int x, int y) {
    LogView& v = g_logv;
    if (v.fd == 0 || v.fd != g_chan[CHAN_LOG].fd) return;
    update_all();
    logv_fill_rows();
    const int row = std::min(std::max(y, 0) / v.line_height, v.rows);
    const int col = std::max(x, 0) / v.char_width;
    v.last_row = v.cur_row = row;
    v.last_col = v.cur_col = col;
    v.sel_start = v.sel_end = column_offset(v.row_start[static_cast<size_t>(row)], col);
}

void logv_mouse_move(int x, int y, bool button) {
    LogView& v = g_logv;
    if (!button || v.last_row < 0) {
        set_timer(false);
        return;
    }
    v.has_selection = true;
    int row = y >= 0 ? y / v.line_height : -1;
    int col;
    if (row >= v.rows) {
        row = std::max(0, v.rows - 1);
        col = END_COLUMN;
    } else if (row < 0) {
        row = 0;
        col = 0;
    } else {
        col = std::max(x, 0) / v.char_width;
    }
    logv_fill_rows();
    if (s_ops.update_rows) s_ops.update_rows(std::min(v.last_row, row), std::max(v.last_row, row));
    v.cur_row = row;
    v.cur_col = col;
    v.sel_end = std::min(column_offset(v.row_start[static_cast<size_t>(row)], col),
                         v.row_start[static_cast<size_t>(row) + 1] - 1);
    v.last_row = row;
    v.last_col = col;
    if (row >= v.rows - 1 && v.top < v.max_top) {
        apply_delta(1);
        if (v.last_row > 0) --v.last_row;
        set_timer(true);
    } else if (row == 0 && v.top > 0) {
        apply_delta(-1);
        if (v.last_row < v.rows) ++v.last_row;
        set_timer(true);
    }
}

void logv_button_up() {
    if (g_logv.last_row >= 0 && g_logv.fd != 0) set_timer(false);
}

std::string logv_copy() {
    LogView& v = g_logv;
    std::string out;
    if (v.sel_start >= 0 && v.fd > 0) {
        const long long s = std::min(v.sel_start, v.sel_end), e = std::max(v.sel_start, v.sel_end);
        if (e > s) {
            out.resize(static_cast<size_t>(e - s));
            const long long got = file_read_at(v.fd, out.data(), e - s, s);
            out.resize(static_cast<size_t>(std::max(0LL, got)));
        }
    }
    v.sel_start = v.sel_end = -1;
    v.has_selection = false;
    update_all();
    return out;
}
