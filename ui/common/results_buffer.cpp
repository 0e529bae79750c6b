// The Results scroll-back ring of styled lines and the --more-- pause over it.
#include "ui/common/results_buffer.h"

#include <cstring>

#include "engine/interp_state.h"
#include "engine/output.h"
#include "engine/run_facts.h"
#include "engine/settings.h"
#include "ui/common/pump.h"
#include "ui/common/type_ahead_ring.h"
#include "engine/front_end.h"

ResultsBuffer g_rbuf;
int (*g_rbuf_wait_key)() = nullptr;

namespace {

RbufHooks s_hooks;

int length_at(int pos) { return (g_rbuf.text[pos] << 8) | g_rbuf.text[pos + 1]; }

void lines_changed() {
    if (s_hooks.lines_changed) s_hooks.lines_changed();
}

// Drops the record at the head. A head on a mark means a damaged ring: it
// is reported and left as it is (false).
bool drop_oldest() {
    ResultsBuffer& r = g_rbuf;
    const unsigned char mark = r.text[r.head];
    if (mark == RBUF_WRAP || mark == RBUF_END) {
        win_message_box(WIN_BOX_STOP, mark == RBUF_WRAP ? "Buffer error--head at -2" : "Buffer error--head at -1");
        return false;
    }
    r.head += length_at(r.head) + 4;
    if (r.text[r.head] == RBUF_END) {
        win_message_box(WIN_BOX_STOP, "Buffer error--head at -1 after bumping");
        return false;
    }
    if (r.text[r.head] == RBUF_WRAP) r.head = 0;
    ++r.first_line;
    lines_changed();
    return true;
}

// Drops records until the head leaves room for need bytes at position 0,
// then marks the wrap at the end position and writes on from 0.
void wrap_to_start(int need) {
    ResultsBuffer& r = g_rbuf;
    while (r.head < need && r.head != r.end_pos)
        if (!drop_oldest()) break;
    r.text[r.end_pos] = RBUF_WRAP;
    r.wrap_at = r.end_pos;
    r.end_pos = 0;
}

// Stores a record of n characters at the end, the oldest records making
// room, and the end mark behind it.
void store_record(const unsigned char* chars, int n, const unsigned char* styles) {
    ResultsBuffer& r = g_rbuf;
    const int need = n + 5;
    if (r.end_pos > r.head) {
        if (r.end_pos + need >= RBUF_SIZE) wrap_to_start(need);
    } else if (r.end_pos < r.head) {
        while (r.end_pos + need > r.head && r.head > r.end_pos)
            if (!drop_oldest()) break;
        if (r.end_pos + need >= RBUF_SIZE) wrap_to_start(need);
    } else if (r.end_pos + need >= RBUF_SIZE) {
        // No record is held at all (only the current line was, and it is
        // being stored again): start the ring afresh at 0.
        r.head = r.end_pos = 0;
        r.wrap_at = -1;
    }
    int p = r.end_pos;
    r.text[p] = static_cast<unsigned char>(n >> 8);
    r.text[p + 1] = static_cast<unsigned char>(n & 0xFF);
    if (n > 0) {
        std::memcpy(r.text + p + 2, chars, static_cast<size_t>(n));
        std::memcpy(r.styles + p + 2, styles, static_cast<size_t>(n));
    }
    r.text[p + 2 + n] = static_cast<unsigned char>(n >> 8);
    r.text[p + 3 + n] = static_cast<unsigned char>(n & 0xFF);
    r.end_pos = p + 4 + n;
    r.text[r.end_pos] = RBUF_END;
}

// Stores the current line; a final newline completes it, and a new empty
// current line follows.
void store_line(const unsigned char* a, int n, const unsigned char* b) {
    if (n == 0) return;
    ResultsBuffer& r = g_rbuf;
    const bool completed = a[n - 1] == '\n';
    store_record(a, completed ? n - 1 : n, b);
    if (s_hooks.to_bottom) s_hooks.to_bottom();
    if (s_hooks.line_stored) s_hooks.line_stored(completed);
    if (!completed) return;
    ++r.last_line;
    lines_changed();
    store_record(nullptr, 0, nullptr);
    if (--r.more_count <= 0) rbuf_more_pause();
    sys_poll_step();
}

// Takes the current line out of the ring into a and b: the end position
// moves to its start. Gives its length.
int take_current(unsigned char* a, unsigned char* b) {
    ResultsBuffer& r = g_rbuf;
    const int start = win_rbuf_prev_record(r.end_pos);
    if (start < 0) return 0;
    r.end_pos = start;
    const int c = length_at(start);
    std::memcpy(a, r.text + start + 2, static_cast<size_t>(c));
    std::memcpy(b, r.styles + start + 2, static_cast<size_t>(c));
    return c;
}

// Adds a piece (at most one newline, at its end) to the current line. A
// line grows to 160 characters; a longer one goes on in the next line.
void append_piece(const char* piece, int k, int style) {
    unsigned char a[RBUF_LINE + 2], b[RBUF_LINE + 2];
    const unsigned char st = static_cast<unsigned char>(style + 1);
    const auto* p = reinterpret_cast<const unsigned char*>(piece);
    while (k > 0) {
        int c = take_current(a, b);
        if (c + k <= RBUF_LINE) {
            std::memcpy(a + c, p, static_cast<size_t>(k));
            std::memset(b + c, st, static_cast<size_t>(k));
            store_line(a, c + k, b);
            return;
        }
        const int take = RBUF_LINE + 1 - c;
        std::memcpy(a + c, p, static_cast<size_t>(take));
        std::memset(b + c, st, static_cast<size_t>(take));
        p += RBUF_LINE - c;
        k -= RBUF_LINE - c;
        if (a[RBUF_LINE] == '\n') {
            ++p;
            --k;
        } else {
            a[RBUF_LINE] = '\n';
        }
        // The completed line leaves an empty current line, which the rest
        // of the piece takes out again.
        store_line(a, RBUF_LINE + 1, b);
    }
}

}  // namespace

void rbuf_set_hooks(const RbufHooks& hooks) { s_hooks = hooks; }

void win_rbuf_init() {
    ResultsBuffer& r = g_rbuf;
    r.suppress = false;
    r.more_shown = false;
    r.head = r.end_pos = 0;
    r.text[0] = RBUF_END;
    r.wrap_at = -1;
    store_record(nullptr, 0, nullptr);
    r.first_line = r.last_line = 1;
    for (int i = 0; i < 50; ++i) {
        win_rbuf_append("\n", 1);
        win_more_reset_count();
    }
}

void win_rbuf_append(const char* text, int style) { win_rbuf_append_n(text, static_cast<int>(std::strlen(text)), style); }

void win_rbuf_append_n(const char* text, int length, int style) {
    if (g_rbuf.suppress) return;
    if (g_rbuf.more_shown) win_more_hide();
    int start = 0;
    for (int i = 0; i < length; ++i) {
        if (text[i] != '\n') continue;
        append_piece(text + start, i + 1 - start, style);
        start = i + 1;
    }
    if (start < length) append_piece(text + start, length - start, style);
}

int win_rbuf_prev_record(int pos) {
    const ResultsBuffer& r = g_rbuf;
    if (pos == r.head) return -1;
    if (pos == 0) {
        if (r.wrap_at < 0) return -1;
        pos = r.wrap_at;
    }
    return pos - 4 - length_at(pos - 2);
}

int win_rbuf_read_text(int pos, char* buffer) {
    buffer[0] = '\0';
    if (g_rbuf.text[pos] == RBUF_END) return -1;
    if (g_rbuf.text[pos] == RBUF_WRAP) return -2;
    const int n = length_at(pos);
    std::memcpy(buffer, g_rbuf.text + pos + 2, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

int win_rbuf_read_styles(int pos, unsigned char* buffer) {
    buffer[0] = 0;
    const unsigned char mark = g_rbuf.text[pos];
    if (mark == RBUF_END || mark == RBUF_WRAP) return 0;
    const int n = length_at(pos);
    std::memcpy(buffer, g_rbuf.styles + pos + 2, static_cast<size_t>(n));
    buffer[n] = 0;
    return buffer[0];
}

int win_rbuf_line_pos(int n) {
    const ResultsBuffer& r = g_rbuf;
    if (n < r.first_line || n > r.last_line + 1) return -1;
    int pos = r.end_pos;
    for (int line = r.last_line + 1; line != n; --line) {
        pos = win_rbuf_prev_record(pos);
        if (pos < 0) return -1;
    }
    return pos;
}

void win_more_reset_count() { g_rbuf.more_count = (s_hooks.rows ? s_hooks.rows() : 0) - 2; }

void win_more_show() {
    ResultsBuffer& r = g_rbuf;
    if (r.more_shown) return;
    r.saved_len = take_current(r.saved_text, r.saved_styles);
    r.text[r.end_pos] = RBUF_END;
    unsigned char styles[8];
    std::memset(styles, g_out.style + 1, sizeof styles);
    store_record(reinterpret_cast<const unsigned char*>("--more--"), 8, styles);
    r.more_shown = true;
    if (s_hooks.last_row_changed) s_hooks.last_row_changed();
}

void win_more_hide() {
    ResultsBuffer& r = g_rbuf;
    if (!r.more_shown) return;
    r.end_pos = win_rbuf_prev_record(r.end_pos);
    store_record(r.saved_text, r.saved_len, r.saved_styles);
    r.more_shown = false;
    if (s_hooks.last_row_changed) s_hooks.last_row_changed();
}

int rbuf_more_pause() {
    ResultsBuffer& r = g_rbuf;
    // No pause where nobody could answer it or an answer is already typed;
    // the count stays run out, so every further line asks again.
    if (!g_rbuf_wait_key || g_ring.key_wait || g_set.more == 1 || g_batch || g_frame.minimised ||
        win_ring_has_input() || (s_hooks.cmdwin_pending && s_hooks.cmdwin_pending()))
        return g_interp.break_flag;
    // The data editor reads the keys: its output never waits.
    if (g_input_owner == INPUT_EDITOR) {
        win_more_reset_count();
        return g_interp.break_flag;
    }
    int key;
    {
        OutStyleGuard style(STYLE_INPUT);
        win_varwin_redraw();
        if (s_hooks.more_button) s_hooks.more_button(true);
        win_more_show();
        key = g_rbuf_wait_key();
        r.more_key = key;
        win_more_hide();
    }
    if (pump_more_one_line(key)) {
        // One line more, then the next pause.
        r.more_count = 0;
        return g_interp.break_flag;
    }
    win_more_reset_count();
    if (s_hooks.more_button) s_hooks.more_button(false);
    return g_interp.break_flag;
}
