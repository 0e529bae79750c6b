// insheet: reading a tab- or comma-separated file into new variables.
#include <memory>
#include <string>

#include "data/dataset.h"
#include "data/sheet_reader.h"
#include "data/variables.h"
#include "engine/file_layer.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"

namespace {

// A file without a line of content.
constexpr int RC_NO_CONTENT = 612;
constexpr int RC_DATA_IN_MEMORY = 18;

int option_error(const char* text) {
    out_styled_printf(STYLE_ERROR, "%s\n", text);
    return 198;
}

// Keeps what was read after a failure, or clears the dataset when no
// observation was read.
void keep_or_clear() {
    if (g_ds.nobs == 0) {
        dat_clear(0);
        return;
    }
    g_ds.changed = 1;
    dat_set_committed(g_ds.nvar);
}

}  // namespace

int cmd_insheet(int) {
    syn_clear_option();
    if (g_ds.nvar > 0 || g_ds.nobs > 0) return err_report(RC_DATA_IN_MEMORY);
    g_accept.varlist_kind = 0;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.using_ = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;

    // The reader is large (its input block); it lives for the command.
    auto r = std::make_unique<SheetReader>();
    for (int v = 1; v <= g_ds.nvar; ++v) {
        if (g_ds.type[v - 1] != g_set.type) return option_error("may not specify variable types");
        r->given.emplace_back(g_ds.name[v - 1]);
    }
    r->opt_tab = syn_opt_present("tab", 1, 0);
    r->opt_comma = syn_opt_present("comma", 1, 0);
    const int names = syn_opt_present("names", 1, -1);
    r->opt_double = syn_opt_present("double", 1, 0);
    syn_opt_present("clear", 5, 0);
    if (int rc = syn_opts_check()) return rc;
    if (r->opt_tab && r->opt_comma) return option_error("both tab and comma not allowed");
    r->names_mode = names < 0 ? SHEET_NAMES_AUTO : names ? SHEET_NAMES_YES : SHEET_NAMES_NO;

    char name[PATH_BUF];
    tok_copy_bounded(name, g_parsed.using_name, PATH_BUF);
    if (int rc = file_add_ext(name, "raw", PATH_BUF)) return rc;
    r->fd = file_open(name, 0);
    if (r->fd < 0) return -r->fd;
    if (!sheet_position_first(r.get())) {
        file_close(r->fd);
        return err_report(RC_NO_CONTENT);
    }
    // The given names are kept by the reader; the variables are made again
    // in the order of the columns.
    dat_set_nvar(0);
    int rc = sheet_read(r.get());
    file_close(r->fd);
    if (rc) {
        if (rc != 1) out_styled_printf(STYLE_ERROR, "error in line %d of file\n", r->line);
        keep_or_clear();
        return rc;
    }
    g_ds.changed = 1;
    dat_set_committed(g_ds.nvar);
    dat_sort_key_clear();
    out_styled_printf(STYLE_TEXT, "(%d var%s, %d obs)\n", g_ds.nvar, g_ds.nvar > 1 ? "s" : "",
                      g_ds.nobs);
    return 0;
}
