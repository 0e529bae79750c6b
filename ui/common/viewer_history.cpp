// The Viewer's requests and page history: the kinds of link texts, the 20 pages kept, and the title and Command box text of a page.
#include "ui/common/viewer_history.h"

#include <cstring>

namespace {

// Schemes longer than this are no scheme: the text is a help topic.
constexpr size_t SCHEME_MAX = 20;

// Ties a scheme's name to its request kind. Where whole is set the scheme is part of the address,
// so the text must keep it.
struct Scheme {
    const char* name;
    int kind;
    bool whole;   // the request is the whole text
};
constexpr Scheme SCHEMES[] = {
    {"help", VIEW_HELP, false},        {"search", VIEW_SEARCH, false},     {"net", VIEW_NET, false},
    {"ado", VIEW_ADO, false},          {"adorm", VIEW_ADORM, false},       {"web", VIEW_WEB, false},
    {"browser", VIEW_WEB, false},      {"http", VIEW_WEB, true},           {"https", VIEW_WEB, true},
    {"back", VIEW_BACK, false},        {"adosearch", VIEW_ADOSEARCH, false}, {"netfrom", VIEW_NETFROM, false},
    {"rnethelp", VIEW_RNETHELP, false}, {"update", VIEW_UPDATE, false},  {"updatebox", VIEW_UPDATEBOX, false},
};

// Strips blanks only, not tabs. Text that is all blanks returns early, since there is no first
// character to count from.
std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

int hlp_link_kind(std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return VIEW_HELP;
    // Blanks around the scheme are ignored but case is not: " net : abc" is a net request for
    // "abc", while "NET:abc" stays a help topic with its text unchanged.
    const std::string scheme = trim(text.substr(0, colon));
    if (scheme.size() > SCHEME_MAX) return VIEW_HELP;
    for (const Scheme& s : SCHEMES) {
        if (scheme != s.name) continue;
        if (!s.whole) text = trim(text.substr(colon + 1));
        return s.kind;
    }
    return VIEW_HELP;
}

// The three fixed page names are tested before the kind, so they get their own titles whatever the
// kind. Kinds without a case, web pages among them, read "Help".
std::string hlp_viewer_title(const ViewerPage& page) {
    if (page.text == "whatsnew") return "Orvex Help [What's New?]";
    if (page.text == "winhelp") return "Orvex Help [Advice on Help]";
    if (page.text == "contents") return "Orvex Help [Contents]";
    const char* word = "Help";
    switch (page.kind) {
    case VIEW_SEARCH: word = "Search"; break;
    case VIEW_NET: word = "Net"; break;
    case VIEW_ADO: word = "Ado"; break;
    case VIEW_ADORM: word = "Adorm"; break;
    case VIEW_UPDATE: word = "Update"; break;
    default: break;
    }
    return std::string("Orvex ") + word + " [" + page.text + "]";
}

// Puts back the scheme that hlp_link_kind took off, so a search page for "logit" shows
// "search:logit" and gives the same request when read again. Kinds without a case show their text
// alone, as a help topic needs no scheme.
std::string hlp_viewer_command_text(const ViewerPage& page) {
    const char* scheme = nullptr;
    switch (page.kind) {
    case VIEW_SEARCH: scheme = "search:"; break;
    case VIEW_NET: scheme = "net:"; break;
    case VIEW_ADO: scheme = "ado:"; break;
    case VIEW_ADORM: scheme = "adorm:"; break;
    case VIEW_RNETHELP: scheme = "rnethelp:"; break;
    case VIEW_UPDATE: scheme = "update:"; break;
    default: break;
    }
    return scheme ? scheme + page.text : page.text;
}
