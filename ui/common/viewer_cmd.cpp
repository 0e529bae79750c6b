// The ways into the Viewer from outside a page: the whelp command, the Help menu's entries and the Search and Command dialogs.
#include "ui/common/viewer_cmd.h"

#include <string>

#include "engine/messages.h"
#include "engine/output.h"
#include "engine/run_facts.h"
#include "engine/tokenizer.h"
#include "net/help.h"
#include "net/http.h"
#include "ui/common/viewer_dialogs.h"
#include "ui/common/viewer_requests.h"
#include "ui/common/viewer_view.h"
#include "ui/ui_cmds.h"

namespace {

// Follows a request from outside the Viewer and shows the page.
void follow_and_open(const char* text) {
    if (g_viewer.busy) return;
    if (hlp_follow(text, false)) hlp_open_viewer(true);
}

void follow_dialog(int dialog) {
    if (g_viewer.busy) return;
    std::string link;
    if (hlp_text_dialog(dialog, &link)) follow_and_open(link.c_str());
}

}  // namespace

void hlp_open_viewer(bool create) {
    if (g_viewer.hooks.open) g_viewer.hooks.open(create);
}

void hlp_menu_advice() { follow_and_open("winhelp"); }

void hlp_search_dialog() { follow_dialog(DLG_LOOKSRCH); }

void hlp_command_dialog() { follow_dialog(DLG_COMMAND); }

bool hlp_menu_command(int id) {
    switch (id) {
    case 120: follow_and_open("contents"); return true;
    case 121: hlp_search_dialog(); return true;
    case 122: hlp_command_dialog(); return true;
    case 123: follow_and_open("whatsnew"); return true;
    case 124: follow_and_open("update:"); return true;
    case 125: follow_and_open("net_mnu"); return true;
    case 132: follow_and_open("net:news"); return true;
    case 126: hlp_launch_browser(std::string(NET_DEFAULT_SITE) + "/"); return true;
    case 127: hlp_launch_browser(std::string(NET_DEFAULT_SITE) + "/support/"); return true;
    case 128: hlp_launch_browser(std::string(NET_DEFAULT_SITE) + "/support/faqs/"); return true;
    default: return false;
    }
}

// whelp topic: the topic, or any link text up to the first blank or
// punctuation, in the Viewer. A program without a Viewer shows the topic
// in the Results window, as help does.
int cmd_whelp(int) {
    if (g_batch) return err_report(ERR_BATCH_IGNORED);
    if (g_viewer.busy) {
        g_out.style = STYLE_INPUT;
        out_text("help system busy -- cannot complete request\n");
        return 0;
    }
    const std::string word = tok_next(TOK_STD);
    if (word.empty()) return 0;
    if (!g_viewer.hooks.open) {
        out_hyper_begin(HYPER_HELP);
        const int rc = out_hyper_end(hlp_show_topic(word.c_str(), 0));
        return rc == -1 ? 0 : rc;
    }
    if (hlp_follow(word.c_str(), false)) hlp_open_viewer(true);
    return 0;
}
