// The small dialogs that ask for a search text, a command, a package search or a site before the Viewer makes a request; each remembers its last text.
#include "ui/common/viewer_dialogs.h"

#include "net/http.h"
#include "ui/common/prompt.h"
#include "ui/common/viewer_history.h"

namespace {

// A remembered text holds at most 256 characters.
constexpr int DIALOG_TEXT_MAX = 256;

struct DialogTemplate {
    const char* caption;
    const char* label;
    bool browse;
    const char* before;   // the link text: before, the answer, after
    const char* after;
    int memory;           // which remembered text
};
enum { MEM_KEYWORDS, MEM_COMMAND, MEM_ADOWORDS, MEM_SITE, MEMORIES };
constexpr DialogTemplate TEMPLATES[VIEW_DIALOGS] = {
    {"Keyword Search", "Keywords:", false, "search:", "", MEM_KEYWORDS},
    {"Orvex command", "Command:", false, "", "", MEM_COMMAND},
    {"Search Installed Programs", "Search for:", false, "ado:, find(\"", "\")", MEM_ADOWORDS},
    {"Choose Download Site", "Site URL (or directory):", true, "net:from \"", "\"", MEM_SITE},
    {"Choose Official Update Site", "Site URL (or directory):", true, "update:from \"", "\"", MEM_SITE},
};

std::string g_memory[MEMORIES];
bool g_memory_set = false;

void ensure_memory() {
    if (g_memory_set) return;
    g_memory_set = true;
    g_memory[MEM_SITE] = NET_DEFAULT_SITE;
}

}  // namespace

void hlp_dialogs_reset() {
    for (std::string& m : g_memory) m.clear();
    g_memory_set = false;
}

const std::string& hlp_dialog_text(int dialog) {
    ensure_memory();
    return g_memory[TEMPLATES[dialog].memory];
}

bool hlp_text_dialog(int dialog, std::string* link) {
    ensure_memory();
    const DialogTemplate& t = TEMPLATES[dialog];
    PromptRequest r;
    r.kind = PromptKind::TEXT;
    r.caption = t.caption;
    r.label = t.label;
    r.field = g_memory[t.memory];
    r.max_chars = DIALOG_TEXT_MAX;
    r.browse = t.browse;
    const PromptAnswer a = ui_ask(r);
    if (!a.accepted() || a.text.empty()) return false;
    const std::string text = a.text.substr(0, DIALOG_TEXT_MAX);
    g_memory[t.memory] = text;
    *link = t.before + text + t.after;
    return true;
}

bool hlp_request_dialog(int kind, std::string* link) {
    switch (kind) {
    case VIEW_ADOSEARCH: return hlp_text_dialog(DLG_ADOSRCH, link);
    case VIEW_NETFROM: return hlp_text_dialog(DLG_NETFROM, link);
    case VIEW_UPDATEBOX: return hlp_text_dialog(DLG_UPDFROM, link);
    default: return false;
    }
}
