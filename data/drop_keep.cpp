// drop and keep: removing variables, or observations by if and in.
#include <cstring>
#include <utility>
#include <vector>

#include "data/changed.h"
#include "data/drop_keep.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "engine/control_flow.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"

namespace {

// Observations kept so far by the groups of the current by loop (or by the
// one call outside by).
int s_kept = 0;

enum { MARK_KEEP = 0, MARK_DELETE = 1 };

}  // namespace

int dat_sortkey_position(int v) {
    for (int k = 0; k < SORT_KEY_SLOTS && g_ds.sort_key[k]; ++k)
        if (g_ds.sort_key[k] == v) return k;
    return -1;
}

void dat_sortkey_truncate(int position) {
    if (position < 0 || position >= MAX_VARS) return;
    g_ds.sort_key[position] = 0;
}

void dat_sortkey_drop_varlist() {
    for (int k = 0; k < SORT_KEY_SLOTS && g_ds.sort_key[k]; ++k) {
        for (int j = 0; j < g_parsed.nvars; ++j) {
            if (g_parsed.vars[j] == g_ds.sort_key[k]) {
                g_ds.sort_key[k] = 0;
                return;
            }
        }
    }
}

int dat_drop_vars(int keep) {
    if (g_ds.nvar > MAX_VARS) return err_report(ERR_LIMIT);
    std::vector<int> list;
    if (keep) {
        std::vector<unsigned char> listed(static_cast<size_t>(g_ds.nvar) + 1, 0);
        for (int j = 0; j < g_parsed.nvars; ++j)
            if (g_parsed.vars[j] >= 1 && g_parsed.vars[j] <= g_ds.nvar) listed[g_parsed.vars[j]] = 1;
        // keep never drops the estimation-sample marker.
        const int e = var_find_exact("(e)");
        for (int v = 1; v <= g_ds.nvar; ++v)
            if (!listed[v] && v != e) list.push_back(v);
        if (list.empty()) return 0;
    } else {
        for (int j = 0; j < g_parsed.nvars; ++j) list.push_back(g_parsed.vars[j]);
    }
    return dat_drop_var_numbers(list.data(), static_cast<int>(list.size()));
}

void dat_compact_obs(std::vector<unsigned char>& marks, int kept) {
    int next = 0;   // the last kept observation found beyond a settled position
    for (int i = 1; i <= kept; ++i) {
        if (marks[i] == MARK_KEEP) continue;
        int j = (next > i ? next : i) + 1;
        while (marks[j] != MARK_KEEP) ++j;
        dat_swap_obs(i, j);
        std::swap(marks[i], marks[j]);
        next = j;
    }
}

int dat_drop_obs(int mode, int v, int j) {
    const bool by = g_flags.by_state != 0;
    // One mark per observation, beside the data rather than in a variable
    // of its own, so that a full variable table loses observations as any
    // other does. Under by the marks outlast the groups: the first group
    // makes them and the last compacts the data.
    static std::vector<unsigned char> marks;
    if (!by || g_flags.by_state == 1) {
        marks.assign(static_cast<size_t>(g_ds.nobs) + 1, MARK_KEEP);
        s_kept = 0;
    }
    const int lo = g_parsed.first, hi = g_parsed.last;
    const bool keep = mode == 1;
    const int inside = keep ? MARK_KEEP : MARK_DELETE;
    const int outside = keep ? MARK_DELETE : MARK_KEEP;
    // Outside by every observation gets a mark; under by those of the group
    // outside the in-range do.
    const int from = by ? g_by_first : 1, to = by ? g_by_last : g_ds.nobs;
    int kept_outside = 0;
    for (int i = from; i <= to; ++i) {
        if (i >= lo && i <= hi) continue;
        marks[i] = static_cast<unsigned char>(outside);
        if (outside == MARK_KEEP) ++kept_outside;
    }
    char target[STR_MAX + 1] = {}, text[STR_MAX + 1];
    double target_num = 0;
    const bool str = mode == 3 && var_type_is_string(g_ds.type[v - 1]);
    if (mode == 3) {
        if (str) dat_get_str(v, j, target);
        else target_num = dat_get_num(v, j);
    }
    int deleted = 0, kept_inside = 0;
    ExpWalk walk(lo, hi, false);
    for (int i = lo; i <= hi; ++i) {
        if (int brk = sys_poll_step()) return brk;
        int m = walk.next(i, nullptr) ? inside : outside;
        if (mode == 3 && m == MARK_DELETE) {
            const bool equal = str ? std::strcmp(dat_get_str(v, i, text), target) == 0
                                   : dat_get_num(v, i) == target_num;
            if (!equal) m = MARK_KEEP;
        }
        marks[i] = static_cast<unsigned char>(m);
        if (m == MARK_DELETE) ++deleted;
        else ++kept_inside;
    }
    // keep reports the observations outside the range as deleted too.
    const int in_range = hi >= lo ? hi - lo + 1 : 0;
    if (keep) deleted += (to - from + 1) - in_range - kept_outside;
    s_kept += kept_inside + kept_outside;

    if (g_flags.last_by_group && s_kept != g_ds.nobs) {
        dat_compact_obs(marks, s_kept);
        g_ds.nobs = s_kept;
        g_ds.changed = 1;
    }
    out_styled_printf(STYLE_INPUT, "(%d observation%s deleted)", deleted, deleted == 1 ? "" : "s");
    if (g_flags.last_by_group) out_newline();
    return 0;
}

int cmd_drop(int mode) {
    g_accept.varlist_or_in = 1;
    g_accept.by = ACCEPT_OPTIONAL;
    const char* line = g_tok.cursor;
    int rc = syn_parse_std();
    if (rc) return rc;
    if (!g_parsed.varlist_given) {
        if (g_parsed.if_given || g_parsed.in_given) return dat_drop_obs(mode, 0, 0);
        return err_report(ERR_SYNTAX);
    }
    // Under by the in-range is always the group's, so by is checked first.
    if (g_flags.by_state) return err_report(ERR_NOT_WITH_BY);
    if (g_parsed.if_given || g_parsed.in_given) return err_report(ERR_SYNTAX);
    if (mode == 0) {
        tok_set_input(line);
        if (std::strcmp(tok_next(TOK_STD), "_all") == 0) {
            dat_clear(0);
            return 0;
        }
    }
    return dat_drop_vars(mode);
}
