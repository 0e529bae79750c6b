// Line editing and history recall of typed lines at a terminal, through
// libedit; without it the console reads plain lines.
#include "ui/console/line_editor.h"

#ifdef ORVEX_HAVE_LIBEDIT

#include <histedit.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "engine/input.h"
#include "platform/platform.h"

namespace {

// The most recent entries of the command history that Up can reach.
constexpr int RECALL_ENTRIES = 1000;

EditLine* g_el = nullptr;
History* g_hist = nullptr;
std::string g_prompt;

const char* prompt_text(EditLine*) { return g_prompt.c_str(); }

bool editor_open() {
    if (g_el) return true;
    g_el = el_init("orvex", stdin, stdout, stderr);
    g_hist = history_init();
    if (!g_el || !g_hist) return false;
    HistEvent ev;
    history(g_hist, &ev, H_SETSIZE, RECALL_ENTRIES);
    el_set(g_el, EL_EDITOR, "emacs");
    el_set(g_el, EL_HIST, history, g_hist);
    el_set(g_el, EL_PROMPT, prompt_text);
    el_source(g_el, nullptr);   // the user's own key bindings, if any
    return true;
}

bool blank(const char* s) {
    while (*s == ' ') ++s;
    return *s == 0;
}

// The editor's history is the engine's history ring, oldest entry first.
void load_history() {
    HistEvent ev;
    history(g_hist, &ev, H_CLEAR);
    std::vector<std::string> entries;
    std::vector<char> buf(HISTORY_SIZE);
    for (int n = 0; n < RECALL_ENTRIES; ++n) {
        inp_history_get(n, buf.data(), static_cast<int>(buf.size()));
        if (!buf[0]) break;
        if (!blank(buf.data())) entries.emplace_back(buf.data());
    }
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        history(g_hist, &ev, H_ENTER, it->c_str());
}

}  // namespace

bool con_editor_active() {
    static int v = -1;
    if (v < 0) v = plat_stdin_tty() && plat_stdout_tty() && editor_open() ? 1 : 0;
    return v == 1;
}

EditResult con_edit_line(const std::string& prompt, std::string* line) {
    load_history();
    // The editor draws the prompt itself, so that it can redraw the line.
    g_prompt = prompt;
    std::fputc('\r', stdout);
    std::fflush(stdout);
    int count = 0;
    errno = 0;
    const char* text = el_gets(g_el, &count);
    if (!text || count <= 0) {
        if (count < 0 && errno == EINTR) return EditResult::BREAK;
        return EditResult::END;
    }
    line->assign(text, static_cast<size_t>(count));
    if (line->back() != '\n') *line += '\n';
    return EditResult::LINE;
}

#else

bool con_editor_active() { return false; }

EditResult con_edit_line(const std::string&, std::string*) { return EditResult::END; }

#endif
