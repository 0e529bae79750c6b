// The query command: the report of the settings and its special forms.
#include <cstdio>
#include <cstring>
#include <string>

#include "data/dates.h"
#include "data/dta.h"
#include "data/missing.h"
#include "data/sort.h"
#include "engine/interp.h"
#include "engine/macros.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/results.h"
#include "engine/settings.h"
#include "engine/startup.h"
#include "engine/tokenizer.h"
#include "net/proxy.h"
#include "engine/front_end.h"

namespace {

// The release date that query born gives.
constexpr const char* BORN_DATE = "15 Aug 2000";

// Columns of the report: the first names end in column 10, the second ones
// in column 42 (13 + 29) unless the first value is too long.
constexpr int NAME1_END = 10;
constexpr int PAIR2_WIDTH = 29;
constexpr int HEADING_RULE = 54;

const char* onoff(int flag) { return flag ? "on" : "off"; }

std::string int_text(int v) { return std::to_string(v); }

// The stored setting runs opposite to onoff: 0 shows as on and 1 as off. Any other value is shown
// as its number, so 5 gives "5".
std::string more_text() {
    if (g_set.more == 0) return "on";
    if (g_set.more == 1) return "off";
    return int_text(g_set.more);
}

// A descriptor of 0 counts as no open log. Otherwise the text is the log's name, proc or noproc,
// and the channel's on state, as in "my.log noproc on".
std::string log_text() {
    if (g_chan[CHAN_LOG].fd == 0) return "closed";
    std::string s = g_log_name;
    s += g_log_output == 1 ? " proc " : " noproc ";
    s += onoff(g_chan[CHAN_LOG].on);
    return s;
}

// Without a second pair the defaults pass empty strings, and query_line then ends the row after
// the first value.
int line(const char* n1, const std::string& v1, const char* n2 = "", const std::string& v2 = "") {
    return query_line(n1, v1.c_str(), n2, v2.c_str());
}

// The rows go out without a test of their results; a break shows only in the flag returned at the
// end.
int report() {
    const OutputChannel& res = g_chan[CHAN_RESULTS];
    const OutputChannel& log = g_chan[CHAN_LOG];
    query_heading("Status");
    line("type", var_type_name(g_set.type), "display linesize", int_text(res.linesize));
    line("virtual", onoff(g_set.virt), "pagesize", int_text(res.pagesize));
    line("more", more_text(), "log linesize", int_text(log.linesize));
    line("beep", onoff(g_set.beep), "pagesize", int_text(log.pagesize));
    // This row is left out when both settings are off.
    if (g_set.bmat || g_set.rssmat) line("bmat", onoff(g_set.bmat), "rssmat", onoff(g_set.rssmat));
    line("rmsg", onoff(g_set.rmsg), "trace", onoff(g_set.trace));
    line("matsize", int_text(g_interp.matsize), "textsize", int_text(g_set.textsize));
    line("adosize", int_text(g_set.adosize), "level", int_text(g_set.level));
    line("graphics", onoff(g_set.graphics), "linegap", int_text(win_results_linegap()));

    query_heading("Files");
    line("log", log_text());
    line("help", g_help_path);
    if (g_set.version <= 400) line("prefix", g_set.prefix);

    // The proxy password is never shown.
    query_heading("Hardware");
    char host[256];
    int port = 0;
    // The proxy rows appear only when the query returns true. The first value is empty, so "host"
    // still lines up in the second column.
    if (net_proxy_query(host, &port)) {
        line("httpproxy-", "", "host", host);
        line("port", int_text(port), "auth", onoff(g_proxy.use_auth));
    }
    if (g_set.debug)
        out_styled_printf(STYLE_TEXT, "* %12.5e %12.5e %12.5e %d\n", g_set.tol0, g_set.tol1, g_set.tol2,
                          g_set.pivot);
    return g_interp.break_flag;
}

}  // namespace

int query_heading(const char* title) {
    std::string s(HEADING_RULE, '-');
    s += ' ';
    s += title;
    s += '\n';
    return out_styled(STYLE_TEXT, s.c_str());
}

int query_line(const char* name1, const char* value1, const char* name2, const char* value2) {
    // "type" has 4 characters and gets 6 blanks. A name longer than 10 gets none; the test keeps a
    // negative count from turning into a huge size_t.
    int pad = NAME1_END - static_cast<int>(std::strlen(name1));
    std::string s(pad > 0 ? static_cast<size_t>(pad) : 0, ' ');
    s += name1;
    s += " | ";
    out_styled(STYLE_TEXT, s.c_str());
    out_styled(STYLE_RESULT, value1);
    // A null or empty second name makes a row of one pair.
    if (name2 && *name2) {
        // The blanks fill what the first value and second name leave of the 29 columns: "100" and
        // "pagesize" take 3 + 8, so 18 blanks go between them.
        pad = PAIR2_WIDTH - static_cast<int>(std::strlen(value1)) - static_cast<int>(std::strlen(name2));
        s.assign(pad > 0 ? static_cast<size_t>(pad) : 0, ' ');
        s += name2;
        s += " | ";
        out_styled(STYLE_TEXT, s.c_str());
        out_styled(STYLE_RESULT, value2);
    }
    return out_styled(STYLE_TEXT, "\n");
}

// Refused under by. The first word selects the form, matched in full without abbreviations, and no
// word at all gives the whole report.
int cmd_query(int) {
    if (g_flags.by_state) return err_report(ERR_NOT_WITH_BY);
    const char* t = tok_next(TOK_STD);
    if (!*t) return report();
    if (std::strcmp(t, "pagesize") == 0 || std::strcmp(t, "graphics") == 0) {
        // Only two words reach this point, so the first letter tells them apart.
        double v = t[0] == 'p' ? g_chan[CHAN_RESULTS].pagesize : g_set.graphics;
        // The clearing sets every numbered result to missing, so it must come before the value is
        // stored in g_result[1].
        res_clear_r_result();
        g_result[1] = v;
        return 0;
    }
    if (std::strcmp(t, "born") == 0) {
        double born = exp_date_parse(BORN_DATE, "dmy", MISSING);
        char text[24];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(born));
        int rc = mac_set("S_1", text);
        // A failure to set the macro ends the command before the date is shown.
        if (rc) return rc;
        out_styled(STYLE_TEXT, BORN_DATE);
        out_styled(STYLE_TEXT, "\n");
        return g_interp.break_flag;
    }
    if (std::strcmp(t, "sortseed") == 0) {
        // Old r() results go first, so that r(sortseed) is the only one left. This form prints
        // nothing.
        res_clear_r();
        res_post_r_scalar("sortseed", dat_sortseed_get());
        return g_interp.break_flag;
    }
    return err_report(ERR_SYNTAX);
}
