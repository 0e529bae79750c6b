// expand: duplicating observations a given number of times.
#include <cstring>

#include "data/dataset.h"
#include "data/sort.h"
#include "data/expr.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"

int cmd_expand(int) {
    syn_implied_exp();
    g_accept.varlist = ACCEPT_NOT;
    g_accept.exp = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    int rc = syn_parse_std();
    if (rc) return rc;
    // clear and replace are accepted for old do-files and change nothing.
    syn_opt_present("clear", 5, 0);
    syn_opt_present("replace", 7, 0);
    if ((rc = syn_opts_check()) != 0) return rc;

    const int original = g_ds.nobs;
    const int record = var_used_width();
    ExpWalk walk(g_parsed.first, g_parsed.last, true);
    for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
        if (sys_poll_step()) {
            g_ds.nobs = original;
            return 1;
        }
        double x = MISSING;
        if (!walk.next(i, &x) || x == MISSING) continue;
        // Copies beyond what the data area could ever hold fail below with
        // its message; the count is cut first so that it fits an int.
        const double n = x > 2147483647.0 ? 2147483647.0 : x;
        for (int k = 2; k <= static_cast<int>(n); ++k) {
            if (g_ds.nobs + 1 >= g_mem.capacity) {
                rc = mem_make_room_obs(1);
                if (rc == 0 && g_ds.nobs + 1 >= g_mem.capacity) rc = 901;
                if (rc) {
                    g_ds.nobs = original;
                    return err_report(rc);
                }
            }
            std::memcpy(mem_record(g_ds.nobs), mem_record(i - 1), static_cast<size_t>(record));
            ++g_ds.nobs;
        }
    }
    const int copies = g_ds.nobs - original;
    if (copies > 0) {
        const int e = var_find_exact("(e)");
        if (e)
            for (int i = original + 1; i <= g_ds.nobs; ++i) dat_set_byte(e, i, 0);
        g_ds.changed = 1;
        dat_sort_key_recheck(original + 1, g_ds.nobs);
    }
    out_styled_printf(STYLE_INPUT, "(%d observation%s created)\n", copies, copies == 1 ? "" : "s");
    return 0;
}
