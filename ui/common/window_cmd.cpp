// The window command and its family: message boxes from programs, window
// management, printgr and doedit.
#include <cstring>
#include <string>

#include "engine/engine_cmds.h"
#include "engine/file_layer.h"
#include "engine/interp_state.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/run_facts.h"
#include "engine/tokenizer.h"
#include "ui/common/pump.h"
#include "ui/ui_cmds.h"
#include "engine/front_end.h"

namespace {

// Frame commands that window manage raises.
enum FrameId {
    ID_PRINT_GRAPH = 8, ID_PRINT_LOG = 9, ID_RESULTS = 11, ID_GRAPH = 12, ID_LOG = 13,
    ID_COMMAND = 14, ID_REVIEW = 15, ID_VARIABLES = 16, ID_PREFS_SAVE = 17,
    ID_PREFS_LOAD = 18, ID_PREFS_DEFAULT = 19, ID_VIEWER = 23, ID_DIALOG = 81, ID_DOEDITOR = 85,
};

// Removes one leading quote and leaves the rest as it is, so "\"Done" becomes "Done".
std::string word_text(const char* t) { return t[0] == '"' ? std::string(t + 1) : std::string(t); }

// Words must match in full, without abbreviation; "help" raises the Viewer. When another window
// owns input, "command" does nothing but still returns 0, so a program carries on.
int manage_forward(const std::string& what) {
    struct Target {
        const char* word;
        int id;
    };
    static const Target k_targets[] = {
        {"results", ID_RESULTS}, {"graph", ID_GRAPH},         {"log", ID_LOG},
        {"command", ID_COMMAND}, {"review", ID_REVIEW},       {"variables", ID_VARIABLES},
        {"help", ID_VIEWER},     {"dialog", ID_DIALOG},       {"doeditor", ID_DOEDITOR},
    };
    if (what.empty()) return err_report(ERR_SYNTAX);
    for (const Target& t : k_targets) {
        if (what != t.word) continue;
        // The Command window takes the focus only while no window owns input.
        if (t.id == ID_COMMAND && g_input_owner != INPUT_NONE) return 0;
        win_frame_command(t.id);
        return 0;
    }
    return err_not_allowed(what.c_str());
}

// A second word from a list, each given in full; 198 when missing.
int manage_pair(const std::string& what, std::initializer_list<std::pair<const char*, int>> pairs) {
    // A missing word is a syntax error, while a word outside the list is reported by name as not
    // allowed. The first match raises its frame command and ends the search.
    if (what.empty()) return err_report(ERR_SYNTAX);
    for (const auto& [word, id] : pairs) {
        if (what == word) {
            win_frame_command(id);
            return 0;
        }
    }
    return err_not_allowed(what.c_str());
}

// The extra word is looked for before the action, so "minimize now" fails without minimising. The
// action is a plain function pointer, so the lambdas passed in cannot capture anything.
int manage_alone(void (*action)()) {
    std::string extra = tok_next(TOK_STD);
    if (!extra.empty()) return err_not_allowed(extra.c_str());
    action();
    return 0;
}

}  // namespace

// The box's answer is the command's return code, so a nonzero answer reaches the calling program
// as an error code.
int cmd_window_stopbox(int) {
    if (g_batch) return err_report(ERR_BATCH_IGNORED);
    std::string kind = tok_next(TOK_STD);
    if (kind.empty()) return err_report(ERR_SYNTAX);
    int box;
    const char* k = kind.c_str();
    // The number is the fewest letters accepted. abort and again need two because they share their
    // first letter: "ab" and "ag" are taken, "a" is not.
    if (syn_abbrev_match(k, "cont", 1) || syn_abbrev_match(k, "note", 1)) box = WIN_BOX_INFO;
    else if (syn_abbrev_match(k, "rusure", 1)) box = WIN_BOX_QUESTION;
    else if (syn_abbrev_match(k, "abort", 2)) box = WIN_BOX_ABORT;
    else if (syn_abbrev_match(k, "stop", 2)) box = WIN_BOX_STOP;
    else if (syn_abbrev_match(k, "again", 2)) box = WIN_BOX_QUESTION;
    else return err_not_allowed(k);
    std::string lines[4];
    // Words are split at blanks alone, so punctuation stays in the message. Fewer than four words
    // leave the remaining lines empty.
    for (std::string& line : lines) line = word_text(tok_next(" "));
    return win_message_box(box, lines[0].c_str(), lines[1].c_str(), lines[2].c_str(), lines[3].c_str());
}

// Batch mode is refused before any word is read. The words here must be given in full, unlike
// those of cmd_window, which may be shortened.
int cmd_window_manage(int) {
    if (g_batch) return err_report(ERR_BATCH_IGNORED);
    std::string sub = tok_next(TOK_STD);
    if (sub.empty()) return err_report(ERR_SYNTAX);
    if (sub == "forward") return manage_forward(tok_next(TOK_STD));
    if (sub == "minimize") return manage_alone([] { win_frame_show(0); });
    if (sub == "restore") return manage_alone([] { win_frame_show(1); });
    if (sub == "update") {
        std::string what = tok_next(TOK_STD);
        if (what.empty()) return err_report(ERR_SYNTAX);
        // Just the singular is taken here, although manage_forward expects "variables".
        if (what != "variable") return err_not_allowed(what.c_str());
        win_varwin_redraw();
        return 0;
    }
    if (sub == "prefs")
        return manage_pair(tok_next(TOK_STD),
                           {{"load", ID_PREFS_LOAD}, {"save", ID_PREFS_SAVE}, {"default", ID_PREFS_DEFAULT}});
    if (sub == "print")
        return manage_pair(tok_next(TOK_STD), {{"graph", ID_PRINT_GRAPH}, {"log", ID_PRINT_LOG}});
    if (sub == "associate") {
        win_file_associations(1);
        return 0;
    }
    return err_not_allowed(sub.c_str());
}

// Reads one word and leaves the rest of the line to the chosen handler, which goes on with
// tok_next from there. The least lengths keep similar words apart: "m" is menu, "man" is manage,
// and "ma" matches neither; "fo" is fopen and "fs" is fsave.
int cmd_window(int) {
    std::string sub = tok_next(TOK_STD);
    if (sub.empty()) return err_report(ERR_SYNTAX);
    const char* w = sub.c_str();
    if (syn_abbrev_match(w, "stopbox", 4)) return cmd_window_stopbox(0);
    if (syn_abbrev_match(w, "control", 1)) return cmd_window_control(0);
    if (syn_abbrev_match(w, "dialog", 1)) return cmd_window_dialog(0);
    if (syn_abbrev_match(w, "menu", 1)) return cmd_window_menu(0);
    if (syn_abbrev_match(w, "fopen", 2)) return cmd_window_fopen(0);
    if (syn_abbrev_match(w, "fsave", 2)) return cmd_window_fsave(0);
    if (syn_abbrev_match(w, "manage", 3)) return cmd_window_manage(0);
    if (syn_abbrev_match(w, "push", 4)) return cmd_push(0);
    return err_not_allowed(w);
}

// Prints the graph as the frame's Print Graph does; a print that could not
// be made or was aborted gives its code, so that a do-file stops on it.
int cmd_printgr(int) {
    if (g_batch) return err_report(ERR_BATCH_IGNORED);
    // Having no graph is not an error, so a do-file goes on.
    if (!win_gph_exists()) return 0;
    return win_gph_print(nullptr);
}

// Lets the file name stand without "using" by rewriting the line and then parsing it the standard
// way: "prog" becomes "using prog", while "using prog" and an empty line stay as they are.
int cmd_doedit(int) {
    const char* p = g_tok.cursor;
    while (*p == ' ') ++p;
    std::string line;
    // The character after "using" must be a blank, a quote or the end, so a file called usingdata
    // is still taken as a name and becomes "using usingdata".
    const bool has_using = std::strncmp(p, "using", 5) == 0 && (p[5] == ' ' || p[5] == 0 || p[5] == '"');
    line = (has_using || !*p) ? std::string(p) : "using " + std::string(p);
    // The new line is built in its own string first, because p points into the input being
    // replaced here.
    tok_set_input(line.c_str());
    // Everything except using is turned off, so syn_parse_std has just an optional file name to
    // accept.
    g_accept.varlist = ACCEPT_NOT;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.using_ = ACCEPT_OPTIONAL;
    g_accept.options = ACCEPT_NOT;
    if (int rc = syn_parse_std()) return rc;
    char name[PATH_BUF];
    tok_copy_bounded(name, g_parsed.using_name, sizeof name);
    // Tested before the extension is added, since an empty name means an editor without a file.
    if (!*name) {
        doed_open("", 1);
        return 0;
    }
    // name is a local copy because the extension is written into it; a failure here is returned
    // before the editor opens.
    if (int rc = file_add_ext(name, "do")) return rc;
    if (file_is_url(name)) return err_report(ERR_WEB_CONTEXT);
    doed_open(name, 1);
    return 0;
}
