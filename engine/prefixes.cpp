// The prefixes capture, noisily, quietly, nobreak and break, and the small
// commands exit, push, more, beep and version.
#include <cstdio>
#include <cstring>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/missing.h"
#include "engine/command_run.h"
#include "engine/input.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/programs.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "engine/front_end.h"

namespace {

// Reads the next command word and dispatches the rest of the line.
int dispatch_rest() {
    tok_copy_bounded(g_cmdword, tok_next(TOK_STD), sizeof g_cmdword);
    return prog_dispatch_command();
}

// Output level that capture sets: nothing is shown.
constexpr unsigned char LEVEL_CAPTURE = LEVEL_SILENT;

}  // namespace

int cmd_capture(int) {
    unsigned char saved = g_out.level;
    g_out.level = LEVEL_CAPTURE;
    int rc = dispatch_rest();
    g_out.level = saved;
    if (g_flags.executing) {
        // A Break that came while the command ran is captured as code 1,
        // also when the command finished without looking at it: a Break is
        // never captured as success. The flag is read before it is cleared,
        // so a Break that comes after the read stays pending.
        if (g_interp.break_flag) {
            if (rc == 0) rc = 1;
            g_interp.break_flag = 0;
        }
        g_flags.rc = rc;
    }
    return 0;
}

int cmd_noisily(int mode) {
    unsigned char saved = g_out.level;
    bool set = false;
    unsigned char level = saved;
    if (g_flags.executing) {
        if (mode == 1) {
            if (g_out.level != LEVEL_CAPTURE) {
                level = LEVEL_QUIET;
                set = true;
            }
        } else {
            level = g_set.version >= 220 ? static_cast<unsigned char>(g_level.start_out_level) : 0;
            set = true;
        }
    }
    if (set) g_out.level = level;
    int rc = dispatch_rest();
    // A command that changed the level itself keeps its change.
    if (set && g_out.level == level) g_out.level = saved;
    return rc;
}

int cmd_nobreak(int mode) {
    int saved = g_interp.break_enabled;
    g_interp.break_enabled = mode;
    int rc = dispatch_rest();
    g_interp.break_enabled = saved;
    return rc;
}

int cmd_exit(int) {
    g_accept.varlist = ACCEPT_NOT;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.varlist_or_in = ACCEPT_NOT;
    g_accept.exp = ACCEPT_OPTIONAL;
    g_accept.options = ACCEPT_OPTIONAL;
    syn_implied_exp();
    int rc = syn_parse_std();
    if (rc) return rc;
    int clear = syn_opt_present("clear", 5, 0);
    int orvex = syn_opt_present("ORVEX", 5, 0);
    if ((rc = syn_opts_check()) != 0) return rc;
    // Only an exit that ends the session from the keyboard loses the data:
    // one in a dialog's button closes the dialog, unless it asks to end it all.
    const bool ends_session = g_level.nesting == 0 && g_level.reader == nullptr && (!g_dialog_button || orvex);
    if (ends_session && g_ds.changed && !clear) return err_report(ERR_DATA_IN_MEMORY);
    if (g_parsed.exp_given) {
        double v = 0;
        if ((rc = exp_eval_scalar(g_parsed.exp_text, &v)) != 0) return rc;
        int code = 0;
        num_double_to_int(v, &code);
        if (code != 0) return code;
    }
    g_flags.exit_request = 1;
    if (orvex) g_flags.shutdown_request = 1;
    return 0;
}

int cmd_push(int) {
    const char* p = g_tok.cursor;
    while (*p == ' ') ++p;
    if (*p) inp_history_add(p);
    return 0;
}

namespace {

// more and beep refuse to run under by and take no arguments.
int refuse_by_or_args() {
    if (g_flags.by_state) return err_report(ERR_NOT_WITH_BY);
    if (*tok_next(TOK_STD)) return err_report(ERR_SYNTAX);
    return 0;
}

}  // namespace

int cmd_more(int) {
    int rc = refuse_by_or_args();
    if (rc) return rc;
    if (win_more_pause()) g_interp.break_flag = 1;
    return g_interp.break_flag ? 1 : 0;
}

int cmd_beep(int) {
    int rc = refuse_by_or_args();
    if (rc) return rc;
    win_beep();
    return 0;
}

int cmd_version(int) {
    const char* arg = tok_next(TOK_NUMERIC);
    if (!*arg) {
        res_clear_r_result();
        int v = g_set.version;
        g_result[1] = v / 100.0;
        // Hundredths are shown with two digits, so that what is printed,
        // typed back, sets the same version (5.01, not 5.1).
        int rem = v % 100;
        out_printf(rem % 10 ? "version %d.%02d\n" : "version %d.%d\n", v / 100, rem);
        return 0;
    }
    char text[TOKEN_SIZE];
    tok_copy_bounded(text, arg, sizeof text);
    size_t len = std::strlen(text);
    if (len > 1 && text[1] != '.') return err_report(ERR_SYNTAX);
    if (len > 4) return err_report(ERR_SYNTAX);
    char frac[3] = {'0', '0', 0};
    for (size_t i = 2; i < len; ++i) frac[i - 2] = text[i];
    bool digits = text[0] >= '0' && text[0] <= '9' && frac[0] >= '0' && frac[0] <= '9' &&
                  frac[1] >= '0' && frac[1] <= '9';
    int v = digits ? (text[0] - '0') * 100 + (frac[0] - '0') * 10 + (frac[1] - '0') : -1;
    if (v >= 100 && v <= 600 && *tok_next(TOK_STD) == 0) {
        g_set.version = v;
        return 0;
    }
    g_out.style = STYLE_ERROR;
    out_text("version");
    out_printf(" %s not supported\n", text);
    return 9;
}
