// Command input: do-file lines, keyboard lines, directives and the
// command history.
#include "engine/input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/settings.h"
#include "engine/run_facts.h"
#include "engine/sysdir.h"
#include "engine/tokenizer.h"
#include "engine/front_end.h"

int g_end_of_input = 0;
int g_input_rc = 0;
int g_menu_command = 0;
int g_review_limit = 100;
int g_review_count = 0;
int g_keyboard_end = KBD_OPEN;
DoFileReader* g_batch_reader = nullptr;
long long g_batch_size = 0;
long long g_batch_read = 0;
int g_batch_pct = -1;

namespace {

int g_open_readers = 0;
int g_read_calls = 0;

// The command history: entries stored one after another, each ended by a
// zero byte, wrapping at the end; the byte at the head is the marker 1 and
// bytes that never held an entry hold the filler 1.
unsigned char g_history[HISTORY_SIZE];
int g_history_head = 3;

// Bytes of the type-ahead ring with a meaning of their own.
constexpr int BYTE_FKEY = 6;          // followed by a digit: a function key
constexpr int BYTE_BREAK_WAIT = 7;    // a Break request while waiting: skipped

// A NUL in a line stands for a character that cannot be read. Dropped
// like the other control bytes, it would silently join the text around it
// ("12", NUL, "34" read as 1234); it is kept instead as the substitute
// byte, which no number, name or keyword takes, so the token it sits in is
// refused where it is used.
constexpr int BYTE_SUBSTITUTE = 26;
int line_byte(int c) { return c == 0 ? BYTE_SUBSTITUTE : c; }

// Key codes of the line reader. Bytes 32 to 254 are their own codes.
enum LineKey : int {
    KEY_NEWLINE = 10,    // from a line feed or a carriage return
    KEY_MENU = 255,      // first on a line: a menu command, neither echoed nor recorded
    KEY_F1 = 351,        // F1 to F9 follow in order
    KEY_F10 = 360,
    // The line-editing keys, named by the control byte that gives them (DEL
    // gives the same key as Ctrl-T); the line reader ignores them all.
    KEY_CTRL_O = 328,
    KEY_CTRL_N = 329,
    KEY_CTRL_L = 330,
    KEY_CTRL_H = 331,
    KEY_CTRL_K = 332,
    KEY_CTRL_P = 333,
    KEY_CTRL_T = 334,
    KEY_CTRL_U = 335,
    KEY_CTRL_X = 336,    // clears the line
    KEY_CTRL_E = 337,
    KEY_CTRL_D = 338,
    KEY_CTRL_I = 339,
    KEY_CTRL_W = 341,
    KEY_CTRL_R = 370,
    KEY_CTRL_B = 371,
};

bool is_edit_key(int k) {
    return (k >= KEY_CTRL_O && k <= KEY_CTRL_W) || k == KEY_CTRL_R || k == KEY_CTRL_B;
}

// Feeds the text of a function key as typed keys.
std::string g_fkey_feed;
size_t g_fkey_pos = 0;

int hist_dec(int p) { return p == 0 ? HISTORY_SIZE - 1 : p - 1; }
int hist_inc(int p) { return p == HISTORY_SIZE - 1 ? 0 : p + 1; }

}  // namespace

void inp_history_init() {
    std::memset(g_history, 0, sizeof g_history);
    g_history[1] = ' ';
    std::memset(g_history + 3, 1, HISTORY_SIZE - 3);
    g_history_head = 3;
}

namespace {

bool g_history_ready = false;

void ensure_history() {
    if (!g_history_ready) {
        inp_history_init();
        g_history_ready = true;
    }
}

void inp_review_add(const char* line) {
    win_review_add(line);
    ++g_review_count;
    while (g_review_count > g_review_limit) {
        win_review_delete_first();
        --g_review_count;
    }
}

}  // namespace

void inp_history_add(const char* text) {
    ensure_history();
    inp_review_add(text);
    if (!*text) return;
    int p = g_history_head;
    for (const char* s = text; *s; ++s) {
        g_history[p] = static_cast<unsigned char>(*s);
        p = hist_inc(p);
    }
    g_history[p] = 0;
    p = hist_inc(p);
    g_history[p] = 1;
    g_history_head = p;
}

void inp_history_get(int n, char* buffer, int size) {
    ensure_history();
    buffer[0] = 0;
    if (size <= 0) return;
    int start = g_history_head;
    for (int k = 0; k <= n; ++k) {
        int p = hist_dec(start);        // the zero that ends the entry
        if (g_history[p] == 1) return;
        p = hist_dec(p);
        if (g_history[p] == 0 || g_history[p] == 1) return;
        int guard = HISTORY_SIZE;
        while (g_history[p] != 0 && g_history[p] != 1 && --guard > 0) p = hist_dec(p);
        start = hist_inc(p);
    }
    int i = 0;
    for (int p = start; g_history[p] != 0 && g_history[p] != 1 && i < size - 1; p = hist_inc(p))
        buffer[i++] = static_cast<char>(g_history[p]);
    buffer[i] = 0;
}

// ---------------------------------------------------------------------------
// Secrets typed on a command line are never echoed, logged or kept in the
// history: the argument of set httpproxypw is shown as asterisks.

namespace {

std::string mask_secrets(const char* line) {
    const char* p = line;
    while (*p == ' ') ++p;
    const char* w1 = p;
    while (*p && *p != ' ') ++p;
    std::string first(w1, static_cast<size_t>(p - w1));
    if (!syn_abbrev_match(first.c_str(), "set", 2)) return line;
    while (*p == ' ') ++p;
    const char* w2 = p;
    while (*p && *p != ' ') ++p;
    if (std::string(w2, static_cast<size_t>(p - w2)) != "httpproxypw") return line;
    while (*p == ' ') ++p;
    if (!*p || *p == '\n') return line;
    // A line end after the word stays, so that the echo still ends its line.
    size_t n = std::strlen(p);
    bool nl = n > 0 && p[n - 1] == '\n';
    return std::string(line, static_cast<size_t>(p - line)) + "********" + (nl ? "\n" : "");
}

// ---------------------------------------------------------------------------
// Do-file reader

int reader_raw(DoFileReader* r) {
    if (r->pushed) {
        int c = r->pushed;
        r->pushed = 0;
        return c;
    }
    if (r->pos >= r->count) {
        long long n = file_read(r->fd, r->buf, DOFILE_BUF);
        // A read error ends the file rather than being retried forever.
        if (n <= 0) {
            r->count = r->pos = 0;
            return -1;
        }
        r->count = static_cast<int>(n);
        r->pos = 0;
    }
    return r->buf[r->pos++];
}

}  // namespace

DoFileReader* inp_reader_open(char* name, int* rc) {
    if (g_open_readers >= MAX_READERS) {
        *rc = err_report(ERR_LIMIT);
        return nullptr;
    }
    int fd = file_open(name, FOPEN_SEARCH);
    if (fd < 0) {
        *rc = -fd;
        return nullptr;
    }
    auto* r = static_cast<DoFileReader*>(std::calloc(1, sizeof(DoFileReader)));
    if (!r) {
        file_close(fd);
        *rc = ERR_WORK_ALLOC;
        return nullptr;
    }
    r->fd = fd;
    long long n = file_read(fd, r->buf, DOFILE_BUF);
    r->count = n > 0 ? static_cast<int>(n) : 0;
    ++g_open_readers;
    *rc = 0;
    return r;
}

int inp_reader_getc(DoFileReader* r) {
    int c = reader_raw(r);
    if (c == '\r') {
        int d = reader_raw(r);
        if (d != '\n' && d != -1) r->pushed = d;
        return '\n';
    }
    return c;
}

void inp_reader_close(DoFileReader* r) {
    if (!r) return;
    file_close(r->fd);
    std::free(r);
    --g_open_readers;
}

namespace {

// The echo of a do-file line, printed to both channels as it is read.
struct Echo {
    char buf[512];
    int n = 0;
    int column = 0;   // column on the echoed physical line, for tabs

    void flush() {
        if (n == 0) return;
        buf[n] = 0;
        std::string s = mask_secrets(buf);
        out_display(s.c_str(), DEST_BOTH, 0);
        n = 0;
    }
    void put(int c) {
        buf[n++] = static_cast<char>(c);
        ++column;
        if (n > 500) flush();
    }
    void line_end(bool more) {
        buf[n++] = '\n';
        flush();
        column = 0;
        if (more) {
            buf[0] = '>';
            buf[1] = ' ';
            n = 2;
        }
    }
};

bool only_blanks_then_hash(const char* buf, int len) {
    int i = 0;
    while (i < len && buf[i] == ' ') ++i;
    return i < len && buf[i] == '#';
}

void batch_progress() {
    if (!g_batch || g_level.reader != g_batch_reader || g_batch_size <= 0) return;
    ++g_batch_read;
    int pct = static_cast<int>(g_batch_read * 100 / g_batch_size);
    if (pct != g_batch_pct) {
        g_batch_pct = pct;
        char title[64];
        std::snprintf(title, sizeof title, "%d%% complete", pct);
        win_frame_title(title);
    }
}

}  // namespace

int inp_read_do_line(char* buffer, int maximum) {
    Echo echo;
    int len = 0;
    int& depth = g_level.reader->comment_depth;
    bool quoted = false;
    bool nonblank = false;  // a non-blank character was echoed for this command
    int owed = 0;           // blanks still owed by a tab
    int prev = 0;
    bool eof_ends_line = false;
    for (;;) {
        int c;
        if (owed > 0) {
            c = ' ';
            --owed;
        } else {
            c = inp_reader_getc(g_level.reader);
            if (c == -1 || c == 26) {
                // A last line without its line end still runs: many editors
                // leave it open.
                if (!eof_ends_line && (len > 0 || echo.n > 0)) {
                    eof_ends_line = true;
                    c = '\n';
                } else {
                    buffer[0] = 0;
                    g_end_of_input = 1;
                    return 0;
                }
            }
            batch_progress();
            if (c == '\t') {
                owed = 8 - echo.column % 8 - 1;
                c = ' ';
            }
        }
        c = line_byte(c);
        if ((c < 32 && c != '\n' && c != BYTE_SUBSTITUTE) || c == 255) continue;
        if (c == '\n') {
            bool ends = g_level.delimit == 0 || only_blanks_then_hash(buffer, len);
            echo.line_end(!ends);
            prev = 0;
            if (ends) {
                buffer[len] = 0;
                return len;
            }
            if (nonblank && depth == 0) c = ' ';
            else continue;
        } else if (!quoted && c == '*' && prev == '/') {
            if (depth == 0 && len > 0) --len;   // the "/" was stored: take it back
            ++depth;
            echo.put(c);
            prev = 0;
            continue;
        } else if (!quoted && depth > 0 && c == '/' && prev == '*') {
            --depth;
            echo.put(c);
            prev = 0;
            continue;
        } else if (depth > 0) {
            echo.put(c);
            prev = c;
            continue;
        } else if (!quoted && g_level.delimit == 1 && c == ';' && !only_blanks_then_hash(buffer, len)) {
            echo.put(c);
            echo.line_end(false);
            buffer[len] = 0;
            return len;
        } else {
            echo.put(c);
            if (c != ' ') nonblank = true;
            if (c == '"') quoted = !quoted;
        }
        prev = c;
        if (len >= maximum - 1) {
            echo.line_end(false);
            out_styled(STYLE_ERROR, "input too long\n");
            g_end_of_input = 1;
            // Reported as a failure of the do-file, not as its normal end.
            g_input_rc = 1004;
            buffer[0] = 0;
            return 0;
        }
        buffer[len++] = static_cast<char>(c);
    }
}

// ---------------------------------------------------------------------------
// Keyboard lines

namespace {

int inp_key_next() {
    for (;;) {
        int b;
        if (g_fkey_pos < g_fkey_feed.size()) {
            b = static_cast<unsigned char>(g_fkey_feed[g_fkey_pos++]);
        } else {
            b = win_ring_getc();
        }
        if (b == WIN_RING_END) return b;
        if (b == BYTE_BREAK_WAIT) continue;
        if (b == '\n' || b == '\r') return KEY_NEWLINE;
        if (b == BYTE_FKEY) {
            int d = win_ring_getc();
            if (d == WIN_RING_END) return d;
            if (d == '0') return KEY_F10;
            if (d >= '1' && d <= '9') return KEY_F1 + (d - '1');
            continue;
        }
        switch (b) {
        case 2: return KEY_CTRL_B;
        case 4: return KEY_CTRL_D;
        case 5: return KEY_CTRL_E;
        case 8: return KEY_CTRL_H;
        case 9: return KEY_CTRL_I;
        case 11: return KEY_CTRL_K;
        case 12: return KEY_CTRL_L;
        case 14: return KEY_CTRL_N;
        case 15: return KEY_CTRL_O;
        case 16: return KEY_CTRL_P;
        case 18: return KEY_CTRL_R;
        case 20: return KEY_CTRL_T;
        case 21: return KEY_CTRL_U;
        case 23: return KEY_CTRL_W;
        case 24: return KEY_CTRL_X;
        case 127: return KEY_CTRL_T;
        default: return b;
        }
    }
}

void inp_fkey_expand(int key) {
    char name[16];
    std::snprintf(name, sizeof name, "F%d", key - KEY_F1 + 1);
    const char* text = mac_value_ptr(name);
    if (!text) return;
    std::string s(text);
    if (!s.empty() && s.back() == ';') s.back() = '\n';
    g_fkey_feed = s + g_fkey_feed.substr(g_fkey_pos);
    g_fkey_pos = 0;
}

int inp_read_key_line(char* buffer, int maximum) {
    if (!g_batch && g_frame.minimised) win_alert_wait("Orvex needs attention");
    std::memset(buffer, 0, static_cast<size_t>(maximum));
    int limit = maximum - 1;
    int len = 0;
    win_varwin_redraw();
    win_cmdwin_show();
    bool first = true;
    bool too_long = false;
    for (;;) {
        int k = inp_key_next();
        if (k == WIN_RING_END) {
            g_keyboard_end = KBD_ENDED;
            buffer[0] = 0;
            return 0;
        }
        if (first && k == KEY_MENU) {
            g_menu_command = 1;
            first = false;
            continue;
        }
        first = false;
        k = line_byte(k);
        if (k == KEY_MENU || is_edit_key(k)) continue;
        if (k >= KEY_F1 && k <= KEY_F10) {
            inp_fkey_expand(k);
            continue;
        }
        if (k == KEY_NEWLINE) {
            buffer[len] = 0;
            std::string shown = mask_secrets(buffer);
            if (too_long) {
                // A line cut at the limit is not run: it is refused as an
                // over-long do-file line is.
                out_text(shown.c_str());
                out_newline();
                out_styled(STYLE_ERROR, "input too long\n");
                buffer[0] = 0;
                return 0;
            }
            if (len > 0 && !g_menu_command) inp_history_add(shown.c_str());
            if (!g_menu_command) {
                out_text(shown.c_str());
                out_newline();
                if (!g_level.reader) out_log_command(shown.c_str());
            }
            return len;
        }
        if (k <= 254) {
            if (len < limit) buffer[len++] = static_cast<char>(k);
            else too_long = true;
        }
    }
}

int inp_get_line(char* buffer, int maximum, bool dofile) {
    win_log_refresh();
    if (!dofile && g_keyboard_end == KBD_ENDED) {
        // Nothing more will be typed: no prompt and no line.
        buffer[0] = 0;
        return 0;
    }
    // The line that ends the session after the input ended is not prompted.
    if (!dofile && g_keyboard_end == KBD_END_LINE) g_keyboard_end = KBD_OPEN;
    else inp_prompt();
    g_menu_command = 0;
    if (dofile) return inp_read_do_line(buffer, maximum);
    return inp_read_key_line(buffer, maximum);
}

// #review [n [m]]
void review_directive() {
    int n = 5, m = 0;
    const char* t = tok_next(TOK_STD);
    if (*t && tok_parse_int(t, &n) != 0) n = 5;
    if (n < 0) n = 5;
    if (n > 100) n = 100;
    t = tok_next(TOK_STD);
    if (!*t || tok_parse_int(t, &m) != 0 || m <= 0 || m > n) m = n;
    bool started = false;
    for (int k = n; k >= n - m + 1 && k >= 1; --k) {
        char entry[CMD_BUF_SIZE];
        inp_history_get(k - 1, entry, sizeof entry);
        if (!started && !*entry) continue;
        started = true;
        out_printf("%d ", k);
        out_text(entry);
        out_newline();
    }
}

void inp_hash_directive(char* line, bool dofile) {
    OutStyleGuard style(STYLE_INPUT);
    tok_set_input(line);
    tok_next(TOK_STD);   // the "#"
    char word[TOKEN_SIZE];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);
    if (dofile && *word && syn_abbrev_match(word, "delimit", 1)) {
        const char* arg = tok_next(TOK_STD);
        out_text("delimiter now ");
        if (std::strcmp(arg, "cr") == 0) {
            out_text("cr\n");
            g_level.delimit = 0;
        } else {
            out_text(";\n");
            g_level.delimit = 1;
        }
    } else if (*word && syn_abbrev_match(word, "review", 1)) {
        review_directive();
    } else {
        g_out.style = STYLE_ERROR;
        out_text("Unknown #command\n");
    }
}

}  // namespace

bool inp_keyboard_ended() { return !g_level.reader && g_keyboard_end == KBD_ENDED; }

void inp_prompt() {
    if (g_out.style < g_out.level) return;
    win_more_reset();
    {
        OutStyleGuard style(STYLE_EMPH);
        out_display(". ", DEST_BOTH, 0);
        if (g_set.beep) win_beep();
        win_terminal_style(STYLE_EMPH);
    }
    // The prompt is shown before a wait for typed input; a batch run reading
    // its do-file waits for nobody, and flushes after each line instead.
    if (!(g_batch && g_level.reader)) out_flush();
}

int inp_read_line(int maximum, int dofile_allowed) {
    if ((++g_read_calls & 1) == 0) win_poll();
    bool dofile = g_level.reader != nullptr && dofile_allowed;
    int len;
    {
        OutStyleGuard style(dofile ? STYLE_INPUT : STYLE_EMPH);
        for (;;) {
            len = inp_get_line(g_cmdbuf, maximum, dofile);
            const char* p = g_cmdbuf;
            while (*p == ' ') ++p;
            if (*p != '#') break;
            inp_hash_directive(g_cmdbuf, dofile);
            if (dofile && g_end_of_input) break;
        }
    }
    while (len > 0 && g_cmdbuf[len - 1] == ' ') g_cmdbuf[--len] = 0;
    if (g_batch) out_flush();
    return len;
}

// ---------------------------------------------------------------------------
// File searches

namespace {

bool is_plain_name(const char* s) {
    return s[0] != '.' && s[0] != '/' && s[0] != '\\' && !(s[0] && s[1] == ':');
}

bool try_candidate(char* name, const std::string& candidate) {
    if (!file_exists(candidate.c_str())) return false;
    tok_copy_bounded(name, candidate.c_str(), PATH_BUF);
    return true;
}

}  // namespace

bool file_find_on_path(char* name, bool progdir_first) {
    char path[PATH_BUF];
    if (progdir_first && is_plain_name(name)) {
        file_path_join(path, g_prog_dir, name);
        if (try_candidate(name, path)) return true;
    }
    tok_copy_bounded(path, name, PATH_BUF);
    file_abs_path(path);
    if (try_candidate(name, path)) return true;
    // The directories of PATH, separated by ":" on this system.
    const char* p = g_env_path;
    while (*p) {
        while (*p == ' ' || *p == ':') ++p;
        const char* s = p;
        while (*p && *p != ':') ++p;
        if (p > s) {
            std::string dir(s, static_cast<size_t>(p - s));
            file_path_join(path, dir.c_str(), name);
            if (try_candidate(name, path)) return true;
        }
    }
    file_path_join(path, g_prog_dir, name);
    return try_candidate(name, path);
}

namespace {

// The longest ado-path entry read; a longer one ends the path.
constexpr size_t ADO_ENTRY_MAX = 242;

// The next entry of the ado path at p, quotes removed; false at the end, at
// an unclosed quote or at an entry that is too long.
bool inp_path_next_entry(const char*& p, std::string* entry) {
    while (*p == ' ' || *p == ';') ++p;
    if (!*p) return false;
    entry->clear();
    if (p[0] == '`' && p[1] == '"') {
        p += 2;
        const char* e = std::strstr(p, "\"'");
        if (!e) return false;
        entry->assign(p, static_cast<size_t>(e - p));
        p = e + 2;
    } else if (*p == '"') {
        ++p;
        const char* e = std::strchr(p, '"');
        if (!e) return false;
        entry->assign(p, static_cast<size_t>(e - p));
        p = e + 1;
    } else {
        const char* s = p;
        while (*p && *p != ' ' && *p != ';') ++p;
        entry->assign(s, static_cast<size_t>(p - s));
    }
    return entry->size() <= ADO_ENTRY_MAX;
}

}  // namespace

bool inp_ado_path_next_dir(const char*& p, std::string* dir) {
    std::string entry;
    if (!inp_path_next_entry(p, &entry)) return false;
    char buf[PATH_BUF];
    tok_copy_bounded(buf, entry.c_str(), sizeof buf);
    file_sysdir_path(buf);
    *dir = buf;
    if (dir->empty() || (dir->back() != '/' && dir->back() != '\\')) *dir += '/';
    return true;
}

bool inp_find_on_ado_path(char* name) {
    char ado[ADO_PATH_MAX + 1];
    mac_get_bounded("S_ADO", ado, sizeof ado);
    const char* p = ado;
    std::string dir;
    while (inp_ado_path_next_dir(p, &dir)) {
        if (try_candidate(name, dir + name)) return true;
    }
    return false;
}

void file_abs_path(char* path) {
    if (path[0] && path[1] == ':') return;   // a drive letter
    char cwd[PATH_BUF];
    if (!file_getcwd(cwd) || !*cwd) return;
    std::string s;
    if (path[0] == '/' || path[0] == '\\') {
        s = path;
    } else {
        s = cwd;
        if (s.back() != '/' && s.back() != '\\') s += '/';
        const char* rest = path;
        if (rest[0] == '.' && (rest[1] == '/' || rest[1] == '\\')) rest += 2;
        s += rest;
    }
    size_t n = s.size();
    if (n >= 2 && s[n - 1] == '.' && (s[n - 2] == '/' || s[n - 2] == '\\')) {
        s.erase(n == 2 ? n - 1 : n - 2);
    }
    // A full path that does not fit leaves the name as given, which still
    // names the file, rather than a cut one that names another.
    if (s.size() >= static_cast<size_t>(PATH_BUF)) return;
    tok_copy_bounded(path, s.c_str(), PATH_BUF);
}
