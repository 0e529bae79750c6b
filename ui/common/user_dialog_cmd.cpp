// The user-dialog commands: window control, window dialog, wdupdate, window fopen and window fsave.
#include <cstring>
#include <string>
#include <vector>

#include "engine/command_run.h"
#include "engine/engine_cmds.h"
#include "engine/interp.h"
#include "engine/interp_state.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/name_rules.h"
#include "engine/output.h"
#include "engine/results.h"
#include "engine/run_facts.h"
#include "engine/tokenizer.h"
#include "ui/common/file_actions.h"
#include "ui/common/pump.h"
#include "ui/common/user_dialog.h"
#include "ui/ui_cmds.h"
#include "engine/front_end.h"

namespace {

// Reads each command's words from the shared tokenizer and turns them into control definitions, a
// running dialog or a file name stored in a global. The readers return 0 or a return code, and
// their callers stop at the first nonzero one. Definitions gather in g_udlg_controls until window
// dialog shows them; it then runs the buttons' command lines until g_udlg.shown goes false, and
// clears the definitions. Screen work goes through the g_udlg_front hooks, which may be absent and
// are tested before use.
int error_text(const char* text, int rc) {
    out_styled(STYLE_ERROR, text);
    return rc;
}

// A quoted word without its quote (the tokenizer keeps the opening one).
std::string unquoted(const char* word) { return word[0] == '"' ? std::string(word + 1) : std::string(word); }

// A word after the last one a command reads is refused as the word itself,
// without the quote that may open it; 0 when the line has ended.
int refuse_extra_word() {
    const char* word = tok_next(" ");
    return *word ? err_not_allowed(unquoted(word).c_str()) : 0;
}

// A control's caption: a single "&" is dropped and "&&" kept as one "&";
// at most 39 characters.
std::string caption_text(const std::string& text) {
    // "R&&D &File" becomes "R&D File": the pair gives one "&" and the extra step of i passes its
    // second half, while the lone "&" gives nothing. The cut comes last, so dropped marks use up
    // no room.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                out += '&';
                ++i;
            }
            continue;
        }
        out += text[i];
    }
    return out.substr(0, UDLG_TEXT_MAX);
}

// Reads the next word; 198 when there is none.
int next_word(std::string* word) {
    *word = tok_next(" ");
    return word->empty() ? err_report(ERR_SYNTAX) : 0;
}

int read_int(int* value) {
    std::string word;
    if (int rc = next_word(&word)) return rc;
    if (tok_parse_int(word.c_str(), value) != 0) return err_name(5, word.c_str());
    return 0;
}

// A global's name, checked as a name and kept to 8 characters.
int read_global(char* dest) {
    std::string word;
    if (int rc = next_word(&word)) return rc;
    word = unquoted(word.c_str());
    if (int rc = var_check_name(word.c_str(), 1)) return rc;
    // The name is checked at full length before this cut. The size of 9 is 8 characters and the
    // ending zero, so dest must have room for 9.
    tok_copy_bounded(dest, word.c_str(), 9);
    return 0;
}

int read_rect(DialogControl* c) {
    for (int* v : {&c->x, &c->y, &c->width, &c->height})
        if (int rc = read_int(v)) return rc;
    return 0;
}

int read_caption(DialogControl* c) {
    std::string word;
    if (int rc = next_word(&word)) return rc;
    tok_copy_bounded(c->text, caption_text(unquoted(word.c_str())).c_str(), sizeof c->text);
    return 0;
}

// The options of a check or radio control: left or right.
int read_side(DialogControl* c) {
    for (std::string w; !(w = tok_next(" ")).empty();) {
        if (w == "left") c->extra |= DLG_STYLE_LEFT_TEXT;
        else if (w != "right") return err_not_allowed(w.c_str());
    }
    return 0;
}

// Style words must match exactly. Each one replaces extra and does not add to it, so with "left
// center" the last word, center, wins.
int read_static(DialogControl* c) {
    static const std::pair<const char*, int> k_styles[] = {
        {"left", DLG_STATIC_LEFT},   {"right", DLG_STATIC_RIGHT},           {"center", DLG_STATIC_CENTER},
        {"fill", DLG_STATIC_FILL},   {"blackframe", DLG_STATIC_BLACKFRAME}, {"grayframe", DLG_STATIC_GRAYFRAME},
        {"whiteframe", DLG_STATIC_WHITEFRAME},
    };
    if (int rc = read_global(c->global)) return rc;
    if (int rc = read_rect(c)) return rc;
    for (std::string w; !(w = tok_next(" ")).empty();) {
        bool known = false;
        for (const auto& [word, style] : k_styles) {
            if (w != word) continue;
            c->extra = style;
            known = true;
        }
        if (!known) return err_not_allowed(w.c_str());
    }
    return 0;
}

// The default, help and escape marks a button asks for.
struct ButtonMarks {
    bool is_default = false, help = false, escape = false;
};

int read_button(DialogControl* c, ButtonMarks* marks) {
    if (int rc = read_caption(c)) return rc;
    if (int rc = read_rect(c)) return rc;
    if (int rc = read_global(c->global)) return rc;
    for (std::string w; !(w = tok_next(" ")).empty();) {
        const char* s = w.c_str();
        bool* mark;
        int defined;
        if (syn_abbrev_match(s, "default", 7)) mark = &marks->is_default, defined = g_udlg.default_ctl;
        else if (syn_abbrev_match(s, "help", 4)) mark = &marks->help, defined = g_udlg.help_ctl;
        else if (syn_abbrev_match(s, "escape", 6)) mark = &marks->escape, defined = g_udlg.escape_ctl;
        else return err_not_allowed(s);
        // Here defined is the number of the earlier control that holds this mark, so 0 already
        // counts as taken and a negative number as free. A second default button is refused before
        // anything in g_udlg changes.
        if (defined >= 0) return err_name(3, s);
        *mark = true;
    }
    if (marks->is_default) c->extra |= DLG_STYLE_DEFAULT;
    return 0;
}

// For an edit field extra holds the number after maxlen, not style bits. The word password changes
// the kind after define_control has chosen this reader, so both kinds share one syntax.
int read_edit(DialogControl* c) {
    if (int rc = read_rect(c)) return rc;
    if (int rc = read_global(c->global)) return rc;
    for (std::string w; !(w = tok_next(" ")).empty();) {
        if (w == "maxlen") {
            if (int rc = read_int(&c->extra)) return rc;
        } else if (w == "password") {
            c->kind = DLG_PASSWORD;
        } else {
            return err_not_allowed(w.c_str());
        }
    }
    return 0;
}

// The first global's name goes into c->text, the field that holds the caption of other kinds; the
// second one follows the rectangle and goes into c->global.
int read_combo(DialogControl* c) {
    if (int rc = read_global(c->text)) return rc;
    if (int rc = read_rect(c)) return rc;
    if (int rc = read_global(c->global)) return rc;
    for (std::string w; !(w = tok_next(" ")).empty();) {
        // Exactly 8 characters are accepted: "parse(|)" stores the code of "|" in extra. The cast
        // keeps bytes above 127 from becoming negative.
        if (w.size() == 8 && w.compare(0, 6, "parse(") == 0 && w[7] == ')') c->extra = static_cast<unsigned char>(w[6]);
        else return err_not_allowed(w.c_str());
    }
    return 0;
}

int define_control(const char* word) {
    struct Kind {
        const char* word;
        int least;
        int kind;
    };
    static const Kind k_kinds[] = {
        {"check", 5, DLG_CHECK},       {"static", 6, DLG_STATIC},   {"button", 6, DLG_BUTTON},
        {"edit", 4, DLG_EDIT},         {"scombo", 6, DLG_SCOMBO},   {"ssimple", 7, DLG_SSIMPLE},
        {"msimple", 7, DLG_MSIMPLE},   {"mcombo", 6, DLG_MCOMBO},   {"radbegin", 8, DLG_RADBEGIN},
        {"radio", 5, DLG_RADIO},       {"radend", 6, DLG_RADEND},
    };
    // The definition is built in a local, so one that fails half way leaves g_udlg and
    // g_udlg_controls as they were.
    DialogControl c;
    for (const Kind& k : k_kinds)
        if (c.kind == 0 && syn_abbrev_match(word, k.word, k.least)) c.kind = k.kind;
    if (c.kind == 0) return err_not_allowed(word);
    ButtonMarks marks;
    int rc = 0;
    switch (c.kind) {
    case DLG_STATIC: rc = read_static(&c); break;
    case DLG_BUTTON: rc = read_button(&c, &marks); break;
    case DLG_EDIT: rc = read_edit(&c); break;
    case DLG_SCOMBO:
    case DLG_SSIMPLE:
    case DLG_MSIMPLE:
    case DLG_MCOMBO: rc = read_combo(&c); break;
    default:   // check and the radio kinds
        if (c.kind == DLG_RADBEGIN || c.kind == DLG_RADEND) c.extra |= DLG_STYLE_GROUP;
        // The assignments inside the conditions chain the readers: a nonzero code ends the chain
        // and stays in rc. The side options come last because read_side takes every word left on
        // the line.
        if (!(rc = read_caption(&c)) && !(rc = read_rect(&c)) && !(rc = read_global(c.global))) rc = read_side(&c);
        break;
    }
    if (rc) return rc;
    // Only a fully accepted definition counts.
    int n = g_udlg.count++;
    // The index is within the array because cmd_window_control, the caller, refuses a definition
    // once count reaches UDLG_MAX_CONTROLS.
    g_udlg_controls[n] = c;
    if (marks.is_default) g_udlg.default_ctl = n;
    if (marks.help) g_udlg.help_ctl = n;
    if (marks.escape) g_udlg.escape_ctl = n;
    return 0;
}

// A place in pixels or "." for the default one.
int read_place(int* value, bool* dot) {
    std::string word;
    if (int rc = next_word(&word)) return rc;
    *dot = word == ".";
    // For "." the value is left alone, so the caller must give its variable a start value and look
    // at dot.
    if (*dot) return 0;
    if (tok_parse_int(word.c_str(), value) != 0) return err_name(5, word.c_str());
    return 0;
}

// Runs a button's command line as a command of its own, as written: no
// macro expansion, its return code not printed. True when the command
// asked to end the dialog (exit).
bool run_button_line(const std::string& line) {
    // The tokenizer is pointed at new text here, so anything unread on the window dialog line
    // would be lost; cmd_window_dialog reads all its words before the first press.
    tok_copy_bounded(g_cmdbuf, line.c_str(), CMD_BUF_SIZE + 1);
    tok_set_input(g_cmdbuf);
    win_more_reset();
    g_dialog_button = 1;
    const bool exit = prog_run_command(false);
    g_dialog_button = 0;
    out_flush();
    return exit;
}

// With from_button set the refresh prints nothing: it gives 0 in batch mode and a silent 651
// without a dialog. The dialog loop ignores the result, since the button's command may already
// have closed the dialog.
int update_dialog(bool from_button) {
    if (g_batch) return from_button ? 0 : err_report(ERR_BATCH_IGNORED);
    if (!g_udlg.shown) {
        if (!from_button) out_styled(STYLE_INPUT, "There is no dialog to update.\n");
        return 651;
    }
    udlg_update();
    if (g_udlg_front.refresh) g_udlg_front.refresh();
    return 0;
}

int ask_file(bool save) {
    if (g_batch) return err_report(ERR_BATCH_IGNORED);
    char global[9];
    if (int rc = read_global(global)) return rc;
    std::string words[3];
    std::vector<char> buffer(MACRO_BUF);
    for (std::string& w : words) {
        w = unquoted(tok_next_into(buffer.data(), " "));
        if (w.empty()) return err_report(ERR_SYNTAX);
    }
    if (int rc = refuse_extra_word()) return rc;
    std::string title = words[0].substr(0, 255);
    std::string ext = words[2].substr(words[2][0] == '.' ? 1 : 0, 8);
    // The filter alternates descriptions and patterns, "|" between them.
    std::vector<std::string> parts;
    // "Text|*.txt|All|*.*" gives four parts. The piece after the last bar is added below the loop,
    // so a filter without a bar still gives one part.
    size_t start = 0;
    const std::string filter = words[1].substr(0, UDLG_VALUE_MAX);
    for (size_t bar; (bar = filter.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(filter.substr(start, bar - start));
    parts.push_back(filter.substr(start));
    std::vector<std::string> filters;
    // Each pair makes one entry: "All" with "*.*" becomes "All (*.*)", while "Text (*.txt)" with
    // "*.txt" stays as it is. A last description without a pattern is shown alone.
    for (size_t i = 0; i < parts.size(); i += 2) {
        std::string pattern = i + 1 < parts.size() ? parts[i + 1] : "";
        const std::string& desc = parts[i];
        std::string shown = desc;
        // The dialog reads its patterns from the parentheses of each entry.
        if (!pattern.empty() && desc.find("(" + pattern + ")") == std::string::npos)
            shown += " (" + pattern + ")";
        filters.push_back(shown);
    }
    char name[256];
    mac_get_bounded(global, name, sizeof name);
    std::string path = win_ask_file(save, title, filters, ext, name);
    // The global is set even when no file was chosen, so after a 601 it holds empty text and not
    // its former content.
    mac_set(global, path.c_str());
    return path.empty() ? 601 : 0;
}

}  // namespace

// The clear word is handled before the count is tested, so a full table can still be emptied.
int cmd_window_control(int) {
    if (g_batch) return err_report(ERR_BATCH_IGNORED);
    if (g_udlg.shown) return error_text("You cannot define dialog controls while a dialog is on the screen\n", 198);
    std::string word = tok_next(" ");
    if (word.empty()) return err_report(ERR_SYNTAX);
    if (syn_abbrev_match(word.c_str(), "clear", 5)) {
        std::string extra = tok_next(" ");
        if (!extra.empty()) return err_not_allowed(extra.c_str());
        udlg_clear_definitions();
        return 0;
    }
    if (g_udlg.count >= UDLG_MAX_CONTROLS) return error_text("too many dialog controls\n", 1000);
    return define_control(word.c_str());
}

int cmd_window_dialog(int) {
    if (g_batch) return err_report(ERR_BATCH_IGNORED);
    std::string word = tok_next(" ");
    // The tokenizer keeps an opening quote, so a quoted "update" is a title and the bare word a
    // refresh. This comes before the shown test because a refresh needs a dialog on the screen.
    if (!word.empty() && word[0] != '"' && syn_abbrev_match(word.c_str(), "update", 6)) return update_dialog(false);
    if (g_udlg.shown) return error_text("There is already a dialog on the screen\n", 198);
    // Reset first, so a code left by an earlier dialog is not returned when no button command
    // runs.
    g_udlg.last_rc = 0;
    std::string title = unquoted(word.c_str()).substr(0, UDLG_TITLE_MAX);
    if (title.empty()) return error_text("You must specify a title for the dialog\n", 198);
    int x = 0, y = 0, w = 0, h = 0;
    bool x_dot, y_dot, unused;
    if (int rc = read_place(&x, &x_dot)) return rc;
    if (int rc = read_place(&y, &y_dot)) return rc;
    // Width and height have no default: rc covers a missing or bad number, and a "." that
    // read_place accepted is refused here.
    if (int rc = read_place(&w, &unused); rc || unused) return rc ? rc : err_name(5, ".");
    if (int rc = read_place(&h, &unused); rc || unused) return rc ? rc : err_name(5, ".");
    if (int rc = refuse_extra_word()) return rc;

    int desk_w = 0, desk_h = 0, base_x = 0, base_y = 0;
    if (g_udlg_front.metrics) g_udlg_front.metrics(&desk_w, &desk_h, &base_x, &base_y);
    // The default edge depends on the dialog's size in pixels and on the last position, so it is
    // worked out after w and h are read and before last_x and last_y are overwritten.
    if (x_dot) x = udlg_default_edge(desk_w, udlg_px_x(w, base_x), g_udlg.placed, g_udlg.last_x);
    if (y_dot) y = udlg_default_edge(desk_h, udlg_px_y(h, base_y), g_udlg.placed, g_udlg.last_y);
    g_udlg.last_x = x;
    g_udlg.last_y = y;

    // The dialog owns input while it is up: the poll does nothing and the
    // program runs only the commands of its buttons.
    const int former_owner = g_input_owner;
    g_input_owner = INPUT_DIALOG;
    g_udlg.shown = true;
    udlg_hold_type_ahead();
    udlg_open();
    if (g_udlg_front.create) g_udlg_front.create(title.c_str(), x, y, w, h);
    // A button types its command line into the ring; each line is run here,
    // then the controls are refreshed from their globals.
    while (g_udlg.shown) {
        // Without a wait hook no press could arrive, so the dialog is closed at once instead of
        // looping for ever.
        if (g_udlg_front.wait) g_udlg_front.wait();
        else udlg_closed();
        std::string line;
        // A wait can end with the dialog closed or with no press to take; both go back to the
        // loop's own test of shown.
        if (!g_udlg.shown || !udlg_take_press(&line)) continue;
        const bool exit = run_button_line(line);
        const int rc = g_flags.last_rc;
        g_udlg.last_rc = rc;
        update_dialog(true);
        // A code of 3001 closes the dialog, while 3100 or an ordinary error such as 198 leaves it
        // up for another press.
        const bool closes = exit || (rc >= 3000 && rc <= 3099);
        if (closes && g_udlg.shown && g_udlg_front.close) g_udlg_front.close();
    }
    // Input goes back to its former owner before the held type-ahead is released.
    g_input_owner = former_owner;
    udlg_release_type_ahead();
    udlg_clear_definitions();
    g_udlg.placed = true;
    res_clear_r();
    // A dialog left beyond the left or top edge is reported at 0, while last_x and last_y keep
    // their negative values.
    res_post_r_scalar("x", g_udlg.last_x < 0 ? 0 : g_udlg.last_x);
    res_post_r_scalar("y", g_udlg.last_y < 0 ? 0 : g_udlg.last_y);
    win_varwin_redraw();
    return g_udlg.last_rc;
}

int cmd_wdupdate(int) { return update_dialog(false); }

int cmd_window_fopen(int) { return ask_file(false); }
int cmd_window_fsave(int) { return ask_file(true); }
