// infile: reading free-format text data into new variables.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data/char_stream.h"
#include "data/data_views.h"
#include "data/dataset.h"
#include "data/dictionary.h"
#include "data/expr.h"
#include "data/label_format.h"
#include "data/label_index.h"
#include "data/variables.h"
#include "engine/file_layer.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"

namespace {

// A value for a string variable keeps at most this many characters, its
// opening quote counted.
constexpr int VALUE_MAX = 81;
constexpr int RC_DATA_IN_MEMORY = 18;

// True when entry k of the varlist is a string variable, whose value is cut
// to VALUE_MAX characters; any other value is read whole, so that a
// number's every digit counts.
bool cut_entry(int k) {
    const int v = g_parsed.vars[k];
    return v >= 1 && var_type_is_string(g_ds.type[v - 1]);
}

// Reads one value into text; false at the end of the data. comma is the
// comma mode of the file; cut: the value is a string's (see cut_entry).
bool read_value(CharStream* s, bool* comma, std::string* text, bool cut) {
    int c = cs_getc(s);
    while (c == ' ' || c == '\t' || (c == '\n' && !*comma)) c = cs_getc(s);
    if (c == CS_END) return false;
    text->clear();
    if (c == ',' || c == '\n') {
        if (c == ',') *comma = true;
        return true;
    }
    const int quote = c == '"' || c == '\'' ? c : 0;
    for (;;) {
        if (!quote || text->empty()) {
            if (!text->empty() && (c == ' ' || c == '\t' || c == ',' || c == '\n' || c == CS_END)) break;
        } else if (c == quote) {
            c = ' ';   // the closing quote counts as a blank
            break;
        } else if (c == '\n' || c == CS_END) {
            break;
        }
        text->push_back(static_cast<char>(c));
        if (cut && text->size() == VALUE_MAX) {
            out_styled(STYLE_INPUT, "Data over 80 characters truncated\n");
            // The rest of the value is skipped up to its end: a quoted one's
            // closing quote (its blanks and commas are its own), a new line
            // or the end; a plain one's blank, quote, comma, new line or end
            // (a tab does not end it).
            if (quote) {
                do c = cs_getc(s);
                while (c != quote && c != '\n' && c != CS_END);
            } else {
                do c = cs_getc(s);
                while (c != ' ' && c != '"' && c != '\'' && c != ',' && c != '\n' && c != CS_END);
            }
            if (c == '"' || c == '\'') c = ' ';
            break;
        }
        c = cs_getc(s);
    }
    // After the value: blanks and tabs, then a comma (or a new line in
    // comma mode) that ends it.
    while (c == ' ' || c == '\t') c = cs_getc(s);
    if (c == ',') {
        *comma = true;
    } else if (!(c == '\n' && *comma)) {
        cs_ungetc(c, s);
    }
    return true;
}

// Stores a value read for entry k at observation i.
void store_value(std::string& value, LabTextIndex* labels, int k, int i, int automatic) {
    const int v = g_parsed.vars[k];
    if (v < 1) return;
    const char* text = value.c_str();
    if (var_type_is_string(g_ds.type[v - 1])) {
        dat_put_str(v, i, text[0] == '"' || text[0] == '\'' ? text + 1 : text);
        return;
    }
    // Every byte of the value counts: a NUL inside makes it no number.
    double x = MISSING;
    if (!value.empty()) {
        dat_mark_quoted(value.data());
        if (dat_token_to_value(text, value.size(), &x, labels, k, automatic, i) != 0) x = MISSING;
    }
    dat_put_num(v, i, x);
}

void clear_obs(int i) {
    for (int v = 1; v <= g_ds.nvar; ++v) {
        if (var_type_is_string(g_ds.type[v - 1])) dat_put_str(v, i, "");
        else dat_put_num(v, i, MISSING);
    }
}

void eof_note() { out_styled(STYLE_INPUT, "(eof not at end of obs)\n"); }

// Reading observation by observation; 0, or the data area's code.
int read_by_obs(CharStream* s, LabTextIndex* labels, int automatic) {
    bool comma = false;
    std::string text;   // one buffer for every value
    const int entries = g_parsed.nvars;
    // File observations before the range are read and dropped.
    for (int o = 1; o < g_parsed.first; ++o)
        for (int k = 0; k < entries; ++k) {
            if (sys_poll_step()) return 0;
            if (!read_value(s, &comma, &text, false)) return 0;
        }
    for (int o = g_parsed.first; o <= g_parsed.last; ++o) {
        ObsBeingRead obs;
        if (int rc = obs.begin()) return err_report(rc);
        const int i = obs.index();
        clear_obs(i);
        int k = 0;
        for (; k < entries; ++k) {
            if (sys_poll_step()) return 0;   // Break: the observation begun goes
            if (!read_value(s, &comma, &text, cut_entry(k))) break;
            store_value(text, labels, k, i, automatic);
        }
        if (k < entries) {
            // The end of the data: a partial observation is kept with its
            // remaining values missing; one not begun in the file goes.
            if (k > 0) {
                eof_note();
                obs.finish(exp_eval_if(i));
            }
            return 0;
        }
        obs.finish(exp_eval_if(i));
    }
    return 0;
}

// Reading variable by variable into n observations. A Break keeps only the
// observations whose every variable was read: while the last entry's list
// is being read, those it has reached; before that, none.
int read_by_variable(CharStream* s, LabTextIndex* labels, int automatic, int n) {
    if (int rc = dat_set_obs(n)) return rc;
    bool comma = false;
    std::string text;   // one buffer for every value
    int most = 0;
    const int first = g_parsed.in_given ? g_parsed.first : 1;
    const int last = g_parsed.in_given ? g_parsed.last : n;
    const int entries = g_parsed.nvars;
    for (int k = 0; k < entries; ++k) {
        int stored = 0;
        for (int pos = 1; pos <= n; ++pos) {
            if (sys_poll_step()) {
                dat_end_at_read_whole(k == entries - 1 ? stored : 0);
                return 0;
            }
            if (!read_value(s, &comma, &text, cut_entry(k))) {
                eof_note();
                if (stored > most) most = stored;
                g_ds.nobs = most;
                return 0;
            }
            if (!text.empty() && text[0] == ';') break;
            if (pos < first || pos > last) continue;
            store_value(text, labels, k, ++stored, automatic);
        }
        if (stored > most) most = stored;
    }
    g_ds.nobs = most;
    return 0;
}

}  // namespace

int cmd_infile(int) {
    syn_clear_option();
    if (g_ds.nvar > 0 || g_ds.nobs > 0) return err_report(RC_DATA_IN_MEMORY);
    if (std::strcmp(tok_next(TOK_STD), "using") == 0) {
        tok_unget();
        return infile_dictionary();
    }
    tok_unget();
    g_accept.varlist_kind = 0;
    g_accept.skip = 1;
    g_accept.in = ACCEPT_IN_OPEN;
    g_accept.using_ = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    const int automatic = syn_opt_present("automatic", 1, 0);
    const int max_by = mem_max_obs() - 1;
    // A byvariable() given as 0 is out of range, not absent: finding the
    // option moves the parser's last matched option (an argument that is no
    // number leaves it pending, for the check of options to refuse).
    const int matched_before = g_parsed.last_opt;
    int byvar = syn_opt_int("byvariable", 1, 0);
    const bool by_given =
        g_parsed.last_opt != matched_before && !g_parsed.opts[g_parsed.last_opt - 1].pending;
    if (by_given && (byvar < 1 || byvar > max_by)) return syn_check_range("byvariable()", byvar, 1, max_by);
    syn_opt_present("clear", 5, 0);
    if (int rc = syn_opts_check()) return rc;
    if (g_ds.nvar == 0) return err_report(ERR_TOO_FEW_VARS);
    if (byvar && g_parsed.if_given) return err_not_allowed("if");

    char name[PATH_BUF];
    tok_copy_bounded(name, g_parsed.using_name, PATH_BUF);
    if (int rc = file_add_ext(name, "raw", PATH_BUF)) return rc;
    // The stream is large (its buffer); it lives for the command.
    auto s = std::make_unique<CharStream>();
    if (cs_open(s.get(), name)) {
        const int rc = -s->fd;
        dat_set_nvar(0);
        return rc;
    }
    // The texts read are looked up by hash; new ones go into their sets
    // once, when reading ends (at the end of the data, on Break or when the
    // data area is full), before the label formats are widened.
    LabTextIndex labels(true);
    int rc = byvar ? read_by_variable(s.get(), &labels, automatic, byvar) : read_by_obs(s.get(), &labels, automatic);
    cs_close(s.get());
    if (const int built = labels.commit(); built && !rc) rc = built;
    dat_set_committed(g_ds.nvar);
    if (automatic && g_ds.nobs > 0) var_widen_label_formats(1, g_ds.nvar);
    if (g_ds.nobs == 0) {
        dat_set_nvar(0);
        dat_set_committed(0);
        g_ds.changed = 0;
    } else {
        g_ds.changed = 1;
    }
    dat_sort_key_clear();
    out_styled_printf(STYLE_INPUT, "(%d observations read)\n", g_ds.nobs);
    if (rc) return rc;
    return g_interp.break_flag ? 1 : 0;
}
