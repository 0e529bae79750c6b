// Hypertext output: link and emphasis markup written raw into Viewer page
// files or rendered into the Results window and the log.
#include <cstring>
#include <string>
#include <string_view>

#include "engine/file_layer.h"
#include "engine/input.h"
#include "engine/interp_state.h"
#include "engine/output.h"
#include "engine/tempfiles.h"

namespace {

// Page files are numbered 1 to 9999, then from 1 again.
constexpr int HYPER_PAGE_MAX = 9999;
// While a page is built the output level drops everything the display
// routine is given.
constexpr unsigned char HYPER_PAGE_LEVEL = LEVEL_SILENT;
// Page files are written quietly, replacing an old page of the same number.
constexpr int HYPER_PAGE_FLAGS = FOPEN_WRITE | FOPEN_QUIET | FOPEN_REPLACE | FOPEN_OVER;

struct HyperOutput {
    int saved_break_enabled;   // Break is refused while a page is built
    int saved_break;           // a pending break is held back meanwhile
    int toggle;                // 1 between the opening and closing mark of a link or emphasis
    int page;                  // page number
    int mode;                  // HYPER_PAGE, HYPER_HELP or HYPER_LISTING
    int fd;                    // page file
    char page_name[PATH_BUF];  // empty when no page file is open
    unsigned char saved_level;
    unsigned char style;       // style kind of the next rendered character
};
HyperOutput s_hyper;
HyperOutput* s_active = nullptr;
int s_page_counter = 0;

// Page text is gathered into large blocks: a listing writes many short
// pieces.
constexpr size_t PAGE_BUFFER = 65536;
char s_page_buf[PAGE_BUFFER];
size_t s_page_fill = 0;

void page_flush() {
    if (s_page_fill) file_write_checked(s_hyper.fd, s_page_buf, static_cast<long long>(s_page_fill));
    s_page_fill = 0;
}

void page_write(const char* text) {
    const size_t n = std::strlen(text);
    if (s_page_fill + n > PAGE_BUFFER) page_flush();
    if (n >= PAGE_BUFFER) {
        file_write_checked(s_hyper.fd, text, static_cast<long long>(n));
        return;
    }
    std::memcpy(s_page_buf + s_page_fill, text, n);
    s_page_fill += n;
}

// Opens the page file of the page number; false (nothing changed) when it
// cannot be created.
bool page_open(int page) {
    s_hyper.saved_level = g_out.level;
    g_out.level = HYPER_PAGE_LEVEL;
    s_hyper.saved_break_enabled = g_interp.break_enabled;
    g_interp.break_enabled = 0;
    s_hyper.saved_break = g_interp.break_flag;
    g_interp.break_flag = 0;
    if (page <= 0) {
        s_page_counter = s_page_counter >= HYPER_PAGE_MAX ? 1 : s_page_counter + 1;
        page = s_page_counter;
    }
    s_hyper.page = page;
    file_temp_name(s_hyper.page_name, 'H', page);
    file_abs_path(s_hyper.page_name);
    s_hyper.fd = file_open(s_hyper.page_name, HYPER_PAGE_FLAGS);
    if (s_hyper.fd >= 0) {
        file_write_checked_reset();
        s_page_fill = 0;
        return true;
    }
    s_hyper.page_name[0] = 0;
    g_out.level = s_hyper.saved_level;
    g_interp.break_enabled = s_hyper.saved_break_enabled;
    g_interp.break_flag = s_hyper.saved_break;
    return false;
}

void begin(int mode, int page) {
    if (s_active) return;
    if (mode != HYPER_PAGE && mode != HYPER_HELP && mode != HYPER_LISTING) return;
    s_hyper.mode = mode;
    s_hyper.toggle = 0;
    s_hyper.page_name[0] = 0;
    s_active = &s_hyper;
    if (mode == HYPER_PAGE) {
        if (!page_open(page)) s_active = nullptr;
        return;
    }
    s_hyper.style = STYLE_TEXT;
    g_out.style = STYLE_TEXT;
}

// The text with every mark character doubled: shown as written.
std::string doubled_marks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '@' || c == '^') out += c;
        out += c;
    }
    return out;
}

int hyper_dest() { return s_active->mode == HYPER_HELP ? DEST_RESULTS : DEST_BOTH; }

// Collects a run of characters of one style so that the display routine gets
// whole pieces; a line end closes the run, since only a final "\n" ends a line.
struct Run {
    char text[256];
    int n = 0;
};

void run_flush(Run& run, int dest) {
    if (run.n == 0) return;
    run.text[run.n] = '\0';
    out_display(run.text, dest, 1);
    run.n = 0;
}

void run_put(Run& run, char c, int dest) {
    run.text[run.n++] = c;
    if (c == '\n' || run.n == static_cast<int>(sizeof run.text) - 1) run_flush(run, dest);
}

void set_style(Run& run, int dest, unsigned char style) {
    if (style == g_out.style) return;
    run_flush(run, dest);
    g_out.style = style;
}

void render(const char* text) {
    const int dest = hyper_dest();
    g_out.style = s_active->style;
    if (g_out.style < g_out.level) return;
    Run run;
    for (const char* p = text; *p; ++p) {
        char c = *p;
        if (c == '\n') {
            run_put(run, c, dest);
            set_style(run, dest, STYLE_TEXT);
        } else if ((c == '@' || c == '^') && p[1] == c) {
            run_put(run, c, dest);   // a doubled mark stands for the character
            ++p;
        } else if (c == '@' || c == '^') {
            if (s_active->toggle) {
                s_active->toggle = 0;
                set_style(run, dest, STYLE_TEXT);
                continue;
            }
            s_active->toggle = 1;
            set_style(run, dest, STYLE_EMPH);
            if (c == '@') {
                // "@target!text@" shows only the text; "@target@" its target.
                size_t k = std::strcspn(p + 1, "!@");
                if (p[1 + k] == '!') p += 1 + k;
            }
        } else {
            run_put(run, c, dest);
        }
    }
    run_flush(run, dest);
    s_active->style = g_out.style;
}

}  // namespace

void out_hyper_begin(int mode) { begin(mode, 0); }

void out_hyper_begin_page(int mode, int page) {
    if (page < 1 || page > HYPER_PAGE_MAX) page = 0;
    begin(mode, page);
}

int out_hyper_end(int rc) {
    if (!s_active) return rc;
    s_active = nullptr;
    if (s_hyper.mode != HYPER_PAGE) return rc;
    page_flush();
    file_close(s_hyper.fd);
    g_out.level = s_hyper.saved_level;
    g_interp.break_enabled = s_hyper.saved_break_enabled;
    g_interp.break_flag = s_hyper.saved_break;
    return rc;
}

bool out_hyper_to_page() { return s_active && s_active->mode == HYPER_PAGE; }
bool out_hyper_to_results() { return !s_active || s_active->mode != HYPER_PAGE; }
const char* out_hyper_page_name() { return s_active ? s_active->page_name : nullptr; }
int out_hyper_page_number() { return s_active ? s_active->page : -1; }

int out_hyper_text(const char* text) {
    if (!s_active || !text) return g_interp.break_flag;
    if (s_active->mode == HYPER_PAGE) {
        page_write(text);
        return 0;
    }
    render(text);
    return g_interp.break_flag;
}

std::string out_hyper_literal(std::string_view text) { return doubled_marks(out_inert(text)); }

int out_hyper_plain(const char* text) {
    if (s_active && s_active->mode == HYPER_PAGE) {
        // A page holds markup: the plain text goes in with its marks
        // doubled, so that the Viewer shows it as written and reads no
        // link or emphasis in it.
        page_write(doubled_marks(text).c_str());
        return g_interp.break_flag;
    }
    g_out.style = STYLE_ERROR;
    if (!s_active) return out_text(text);
    return out_display(text, hyper_dest(), 1);
}

int out_hyper_newline() { return out_hyper_text("\n"); }
int out_hyper_plain_newline() { return out_hyper_plain("\n"); }

int out_hyper_rule() {
    char rule[80];
    std::memset(rule, '-', 78);
    rule[78] = '\n';
    rule[79] = '\0';
    return out_hyper_text(rule);
}

int out_hyper_blanks(int n) {
    constexpr int MAX_BLANKS = 79;
    if (n <= 0) return g_interp.break_flag;
    if (n > MAX_BLANKS) n = MAX_BLANKS;
    char s[MAX_BLANKS + 1];
    std::memset(s, ' ', static_cast<size_t>(n));
    s[n] = '\0';
    return out_hyper_text(s);
}

int out_hyper_emph(const char* text) {
    out_hyper_text("^");
    out_hyper_text(text);
    return out_hyper_text("^");
}
