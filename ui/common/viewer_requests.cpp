// The Viewer's requests: the link router, the request runner that writes a page, and Back and Top over the page history.
#include "ui/common/viewer_requests.h"

#include <algorithm>

#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/output.h"
#include "net/help.h"
#include "net/net_site.h"
#include "ui/common/frame_rules.h"
#include "ui/common/prompt.h"
#include "ui/common/viewer_dialogs.h"
#include "ui/common/viewer_view.h"
#include "engine/front_end.h"

namespace {

// A link text is read up to this many characters.
constexpr size_t LINK_TEXT_MAX = 511;

// The Viewer stays busy while a request runs, and is free again on every
// way out.
struct BusyScope {
    // The destructor sets busy to false instead of putting back an earlier value, so scopes must
    // not be nested while the outer one still needs the flag.
    BusyScope() { g_viewer.busy = true; }
    ~BusyScope() { g_viewer.busy = false; }
};

void wait_cursor(bool wait) {
    if (g_viewer.hooks.wait_cursor) g_viewer.hooks.wait_cursor(wait);
}

bool window_exists() { return g_viewer.hooks.exists && g_viewer.hooks.exists(); }

void focus_window() {
    if (window_exists() && g_viewer.hooks.focus) g_viewer.hooks.focus();
}

void set_back_top(bool enabled) {
    g_viewer.enabled[VIEW_BUTTON_BACK] = g_viewer.enabled[VIEW_BUTTON_TOP] = enabled;
}

// Clearing the name makes a second call on the same entry do nothing. Callers release the reader
// first when the page may be the one shown.
void erase_file(ViewerPage& entry) {
    if (!entry.file.empty()) file_erase(entry.file.c_str());
    entry.file.clear();
}

// The history is full: the page after the first goes to make room.
void drop_second_entry() {
    // Entry 0 stays because Top returns to it. Entries 2 and up move down one place, the freed
    // last slot is reset so that no file name stands twice, and current ends one below the last
    // slot, which the increment in hlp_follow then fills.
    ViewerHistory& h = g_viewer.history;
    erase_file(h.entries[1]);
    std::move(h.entries + 2, h.entries + VIEW_HISTORY, h.entries + 1);
    h.entries[VIEW_HISTORY - 1] = ViewerPage();
    h.current = VIEW_HISTORY - 2;
}

// Drops the entry that kept no page; the one before becomes current.
void drop_current() {
    // No file is erased here, so the entry must have an empty file name. When the very first
    // request fails, current goes back to -1, the empty history.
    ViewerHistory& h = g_viewer.history;
    h.entries[h.current] = ViewerPage();
    --h.current;
}

void no_entries_message(const std::string& text) {
    const std::string line = "No entries found for search on " + text + ".";
    frame_message_box(4, line.c_str(), nullptr, nullptr, nullptr);
}

// Asks whether to search for a topic that has no help file.
bool ask_search(const std::string& text) {
    const std::string q = "A help file for \"" + text + "\" was not found.\r\nDo you wish to do a keyword search on \"" +
                          text + "\"?";
    return ui_message("Search?", q, PromptIcon::QUESTION, PromptButtons::YES_NO, PromptResult::NO) ==
           PromptResult::YES;
}

// Shows the current entry's page again after Back or Top: an ado listing
// is run afresh into its own page file.
void show_current() {
    // Callers set current first. If the new run of an ado listing keeps no page, the entry's old
    // file name stands and the load below decides what happens.
    ViewerPage& e = g_viewer.history.entries[g_viewer.history.current];
    wait_cursor(true);
    hlp_release_page();
    if (e.kind == VIEW_ADO) {
        std::string file;
        int page = e.page;
        if (hlp_run_page(e.kind, e.text, &file, &page, true, false) > 0) e.file = file;
    }
    const long long top = e.top;
    if (!hlp_load_page(e.file.c_str())) {
        wait_cursor(false);
        return;
    }
    // This must follow hlp_load_page, which sets the top line to 0; before it, the reader's old
    // place in the page would be lost.
    g_viewer.top = top;
    wait_cursor(false);
    hlp_viewer_refresh();
}

}  // namespace

bool hlp_kind_refused(int kind) {
    // Help and search requests pass even while the flag is set. Because hlp_run_page sets the flag
    // itself, the listed kinds are also refused during a running request.
    if (!win_busy_flag) return false;
    return kind == VIEW_NET || kind == VIEW_ADO || kind == VIEW_ADORM || kind == VIEW_RNETHELP ||
           kind == VIEW_UPDATE;
}

void hlp_busy_message() {
    frame_message_box(0, "Orvex is busy and cannot accept your request.", "Please try again later.", nullptr, nullptr);
}

int hlp_run_page(int kind, const std::string& text, std::string* file, int* page, bool reuse, bool continuation) {
    // The flag may already be set when help or search is asked for during a command, so the old
    // value is put back on both ways out instead of 0.
    const unsigned char saved_busy = win_busy_flag;
    win_busy_flag = 1;
    file->clear();
    if (reuse) out_hyper_begin_page(HYPER_PAGE, *page);
    else out_hyper_begin(HYPER_PAGE);
    // Another context already open (help being written to the Results
    // window) leaves no page to write into.
    const char* name = out_hyper_to_page() ? out_hyper_page_name() : nullptr;
    // No page was begun for this request, so out_hyper_end is not called and nothing is erased.
    // The file name is already empty, which is how callers recognise the failure.
    if (!name || !*name) {
        win_busy_flag = saved_busy;
        return 0;
    }
    *file = name;
    *page = out_hyper_page_number();
    g_interp.break_enabled = 1;
    int result = 0;
    switch (kind) {
    case VIEW_HELP: {
        const int rc = hlp_show_topic(text.c_str(), 0);
        result = rc == 0 || rc == 1 ? 1 : 0;   // shown, or shown until Break
        break;
    }
    case VIEW_SEARCH:
    case VIEW_SEARCH_ALL: result = hlp_search_page(text.c_str(), kind); break;
    // A net page is kept whatever net_page returns: 0 becomes 1, while 3 stays 3. hlp_follow
    // stores this number as the site to restore later.
    case VIEW_NET: result = std::max(1, net_page(text.c_str(), continuation)); break;
    case VIEW_ADO: net_ado_page(text.c_str(), false, true); result = 1; break;
    case VIEW_ADORM: net_ado_page(text.c_str(), true, continuation); result = 1; break;
    case VIEW_RNETHELP: net_remote_help_page(text.c_str()); result = 1; break;
    case VIEW_UPDATE: net_update_page(text.c_str()); result = 1; break;
    default: break;
    }
    out_hyper_end(0);
    // Reached with 0 when a topic or search gave nothing, or for a kind without a case above. The
    // page is ended before its file is erased.
    if (result == 0) {
        file_erase(file->c_str());
        file->clear();
    }
    win_busy_flag = saved_busy;
    return result;
}

bool hlp_follow(const char* text_in, bool with_window) {
    // Busy stays set through the dialogs and message boxes below, so a second link followed
    // meanwhile is dropped and cannot change the history halfway through this one.
    if (g_viewer.busy) return false;
    BusyScope busy;
    if (with_window) focus_window();
    if (!text_in || !*text_in) return false;
    std::string text(text_in, std::min(LINK_TEXT_MAX, std::char_traits<char>::length(text_in)));
    int kind = hlp_link_kind(text);
    if (kind == VIEW_WEB) {
        // The result is false because the Viewer shows no new page, even when the browser opens.
        hlp_launch_browser(text);
        return false;
    }
    // An answer other than 0 abandons the uninstall before the history is touched.
    if (kind == VIEW_ADORM && frame_message_box(3, "Uninstall package?", nullptr, nullptr, nullptr) != 0) return false;
    if (kind == VIEW_BACK) {
        // hlp_back returns at once while busy is set, so the flag is freed first. It then holds
        // its own scope, and the outer scope clearing the flag again does no harm.
        g_viewer.busy = false;
        if (g_viewer.enabled[VIEW_BUTTON_BACK]) hlp_back();
        return false;
    }
    if (kind == VIEW_ADOSEARCH || kind == VIEW_NETFROM || kind == VIEW_UPDATEBOX) {
        if (!hlp_request_dialog(kind, &text)) return false;
        // The dialog is given the text to change, so the kind is worked out again from the result.
        // The busy test below must come after this, as it needs the final kind.
        kind = hlp_link_kind(text);
    }
    if (hlp_kind_refused(kind)) {
        hlp_busy_message();
        return false;
    }
    wait_cursor(true);
    ViewerHistory& h = g_viewer.history;
    if (h.current >= VIEW_HISTORY - 1) drop_second_entry();
    // Taken after a possible drop_second_entry, which moves the entries down and would leave an
    // earlier index pointing at the wrong page.
    const int prev = h.current;
    ViewerPage& e = h.entries[++h.current];
    e = ViewerPage();
    e.kind = kind;
    e.text = text.substr(0, VIEW_TEXT_MAX);
    const int prev_kind = prev >= 0 ? h.entries[prev].kind : -1;
    // Net after net continues, and so does an uninstall started from an ado listing. With no
    // previous entry prev_kind is -1, so the first page is not a continuation.
    const bool continuation =
        (kind == VIEW_NET && prev_kind == VIEW_NET) || (kind == VIEW_ADORM && prev_kind == VIEW_ADO);
    int result = hlp_run_page(kind, e.text, &e.file, &e.page, false, continuation);
    if (kind == VIEW_NET) e.net_location = result;
    if (e.file.empty()) {
        wait_cursor(false);
        // On yes the same entry turns into a search. If that also finds nothing, its kind is no
        // longer VIEW_HELP and the message below appears; on no, the user gets no second message.
        if (kind == VIEW_HELP && ask_search(e.text)) {
            e.kind = VIEW_SEARCH;
            result = hlp_run_page(e.kind, e.text, &e.file, &e.page, false, false);
        }
        if (e.file.empty()) {
            if (e.kind != VIEW_HELP) no_entries_message(e.text);
            // Must come after the message, which still reads the entry's text. The previous entry
            // becomes current again, with its page and top line untouched.
            drop_current();
            focus_window();
            return false;
        }
        wait_cursor(true);
    }
    // The reader's place is saved once the new page is certain, and before hlp_load_page resets
    // the top line to 0.
    if (prev >= 0) h.entries[prev].top = g_viewer.top;
    hlp_release_page();
    set_back_top(h.current > 0);
    if (!hlp_load_page(e.file.c_str())) {
        wait_cursor(false);
        if (g_viewer.hooks.close && window_exists()) g_viewer.hooks.close();
        return false;
    }
    wait_cursor(false);
    if (with_window || window_exists()) hlp_viewer_refresh();
    return true;
}

void hlp_back() {
    ViewerHistory& h = g_viewer.history;
    if (g_viewer.busy || h.current <= 0) return;
    BusyScope busy;
    // The test is on the page being returned to, since showing it may run an ado listing or
    // restore a net site. It comes before anything is erased, so a refusal leaves the history
    // whole.
    if (hlp_kind_refused(h.entries[h.current - 1].kind)) {
        hlp_busy_message();
        return;
    }
    ViewerPage& left = h.entries[h.current];
    hlp_release_page();
    erase_file(left);
    left = ViewerPage();
    --h.current;
    if (h.current == 0) set_back_top(false);
    show_current();
}

void hlp_top() {
    ViewerHistory& h = g_viewer.history;
    if (g_viewer.busy || h.current <= 0) return;
    BusyScope busy;
    if (hlp_kind_refused(h.entries[0].kind)) {
        hlp_busy_message();
        return;
    }
    hlp_release_page();
    // With current at 3, entries 1, 2 and 3 are erased and reset. current is the loop's limit, so
    // it is set to 0 afterwards.
    for (int i = 1; i <= h.current; ++i) {
        erase_file(h.entries[i]);
        h.entries[i] = ViewerPage();
    }
    h.current = 0;
    set_back_top(false);
    show_current();
}

void hlp_viewer_refresh() {
    const ViewerHistory& h = g_viewer.history;
    if (h.current < 0) return;
    const ViewerPage& e = h.entries[h.current];
    if (e.kind == VIEW_NET) net_restore_site(e.net_location);
    if (g_viewer.hooks.refresh && window_exists()) g_viewer.hooks.refresh();
}

void hlp_launch_browser(const std::string& address) {
    const bool web = address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
    if (web && g_viewer.hooks.open_url && g_viewer.hooks.open_url(address.c_str())) return;
    hlp_browser_failed();
}

void hlp_browser_failed() { frame_message_box(0, "Could not launch browser.", nullptr, nullptr, nullptr); }
