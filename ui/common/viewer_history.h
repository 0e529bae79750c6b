// The Viewer's requests and page history: the kinds of link texts, the 20 pages kept, and the title and Command box text of a page.
#pragma once
#include <string>

// What a link text asks for.
enum ViewerKind {
    VIEW_HELP = 0,
    VIEW_SEARCH = 1,
    VIEW_SEARCH_ALL = 2,   // a keyword search that includes historical entries
    VIEW_NET = 3,
    VIEW_ADO = 4,
    VIEW_ADORM = 5,
    VIEW_WEB = 6,
    VIEW_BACK = 7,
    VIEW_ADOSEARCH = 8,
    VIEW_NETFROM = 9,
    VIEW_RNETHELP = 10,
    VIEW_UPDATE = 11,
    VIEW_UPDATEBOX = 12
};

// The kind of a link text, with the text replaced by what the request
// is run on: the part after the scheme's ":" (blank-trimmed), or the whole
// text for a help topic without a known scheme and for a web address.
int hlp_link_kind(std::string& text);

// Request texts and the text of a link kept are at most 255 characters.
constexpr int VIEW_TEXT_MAX = 255;

// One page of the history.
struct ViewerPage {
    long long top = 0;       // the top line shown when the page was left
    int net_location = 0;    // a net page: the site history position it showed
    int page = 0;            // the page file's number
    int kind = VIEW_HELP;
    std::string text;        // the request
    std::string file;        // the page file
};

constexpr int VIEW_HISTORY = 20;
struct ViewerHistory {
    ViewerPage entries[VIEW_HISTORY];
    int current = -1;        // -1: no page yet
};

// The window's title and the Command box text for a page.
std::string hlp_viewer_title(const ViewerPage& page);
std::string hlp_viewer_command_text(const ViewerPage& page);
