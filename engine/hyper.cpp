// Hypertext output: link and emphasis markup rendered into the Results window
#include <cstring>

#include "engine/interp.h"
#include "engine/output.h"

namespace {

struct HyperOutput {
    int toggle;           // 1 between the opening and closing mark of a link or emphasis
    int mode;             // HYPER_HELP or HYPER_LISTING
    unsigned char style;  // style kind of the next rendered character
};
HyperOutput s_hyper;
HyperOutput* s_active = nullptr;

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

void out_hyper_begin(int mode) {
    if (s_active) return;
    if (mode != HYPER_HELP && mode != HYPER_LISTING) return;   // no page files yet
    s_hyper.mode = mode;
    s_hyper.toggle = 0;
    s_hyper.style = STYLE_TEXT;
    g_out.style = STYLE_TEXT;
    s_active = &s_hyper;
}

int out_hyper_end(int rc) {
    s_active = nullptr;
    return rc;
}

bool out_hyper_to_page() { return false; }
bool out_hyper_to_results() { return true; }
const char* out_hyper_page_name() { return s_active ? "" : nullptr; }
int out_hyper_page_number() { return s_active ? 0 : -1; }

int out_hyper_text(const char* text) {
    if (s_active && text) render(text);
    return g_interp.break_flag;
}

int out_hyper_plain(const char* text) {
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
