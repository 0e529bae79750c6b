// The log command: opening, suspending, resuming and closing the log file
#include <cstdio>
#include <cstring>

#include "engine/file_layer.h"
#include "engine/input.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"
#include "engine/front_end.h"

namespace {

// log using filename [, append replace noproc]
int log_open() {
    g_accept.using_ = ACCEPT_REQUIRED;
    int rc = syn_parse_std();
    if (rc) return rc;
    bool replace = syn_opt_find("replace", 7, false) > 0;
    // append is looked for only without replace, so both together leave
    // append over to be reported as invalid.
    bool append = !replace && syn_opt_find("append", 6, false) > 0;
    int proc = syn_opt_present("proc", 1, 1);
    rc = syn_opts_check();
    if (rc) return rc;
    if (g_chan[CHAN_LOG].fd != 0) return err_report(ERR_LOG_OPEN);

    char name[PATH_BUF];
    std::snprintf(name, sizeof name, "%s", g_parsed.using_name);
    if ((rc = file_add_ext(name, "log")) != 0) return rc;
    size_t n = std::strlen(name);
    if (n == 0 || name[n - 1] != ':') file_abs_path(name);

    // The batch log is the record of the whole run: it is never opened a
    // second time, to be emptied or written over.
    if (g_batch && file_is_open_on(name, g_batch_fd)) return err_report(ERR_LOG_OPEN);

    int flags = append ? FOPEN_APPEND : FOPEN_WRITE | FOPEN_DEVICE | (replace ? FOPEN_REPLACE : 0);
    int fd = file_open(name, flags);
    if (fd < 0) return -fd;

    OutputChannel& log = g_chan[CHAN_LOG];
    log.fd = fd;
    log.column = 0;
    log.lines = 0;
    if (!g_batch) win_log_opened(fd);
    g_log_output = proc;
    log.on = 1;
    std::snprintf(g_log_name, sizeof g_log_name, "%s", name);
    return 0;
}

// log on | log off | log close: the words are read as options.
int log_switch() {
    static char line[CMD_BUF_SIZE + 3];
    std::snprintf(line, sizeof line, ", %s", g_tok.cursor);
    tok_set_input(line);
    int rc = syn_parse_std();
    if (rc) return rc;
    int want_on = syn_opt_find("on", 2, false) > 0;
    int want_off = syn_opt_find("off", 2, false) > 0;
    int want_close = syn_opt_find("close", 1, false) > 0;
    if (want_on + want_off + want_close != 1) {
        // Offer every word again, so that the first one is reported.
        syn_opts_reset();
        return syn_opts_check();
    }
    rc = syn_opts_check();
    if (rc) return rc;

    OutputChannel& log = g_chan[CHAN_LOG];
    if (log.fd == 0) return err_report(ERR_NO_LOG);
    if (want_on) {
        log.on = 1;
    } else if (want_off) {
        out_flush();
        log.on = 0;
    } else {
        out_flush();
        // A failed last write has closed the log already.
        if (log.fd == 0) return 0;
        log.on = 0;
        if (!g_batch) win_log_closed();
        file_close(log.fd);
        log.fd = 0;
    }
    return 0;
}

}  // namespace

int cmd_log(int) {
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.varlist = ACCEPT_NOT;
    g_accept.options = ACCEPT_OPTIONAL;
    const char* rest = g_tok.cursor;
    const char* word = tok_next(TOK_STD);
    bool is_using = std::strcmp(word, "using") == 0;
    tok_set_input(rest);
    return is_using ? log_open() : log_switch();
}
