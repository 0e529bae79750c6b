// The by prefix: the rest of the line runs once per group of observations.
#include <algorithm>
#include <cstring>
#include <string>

#include "data/dataset.h"
#include "data/expr.h"
#include "data/label_format.h"
#include "engine/command_run.h"
#include "engine/control_flow.h"
#include "engine/format.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"

int g_by_kept_nvar = -1;

namespace {

// Output level above which the group headers are not printed (quietly).
constexpr unsigned char BY_HEADER_LEVEL_MAX = LEVEL_INFORM;

// True when observations a and b hold the same values of the by-variables
// (numbers compared as doubles, strings as texts).
bool same_values(const int* vars, int n, int a, int b) {
    char ta[STR_MAX + 1], tb[STR_MAX + 1];
    for (int k = 0; k < n; ++k) {
        int v = vars[k];
        if (var_type_is_string(g_ds.type[v - 1])) {
            if (std::strcmp(dat_get_str(v, a, ta), dat_get_str(v, b, tb)) != 0) return false;
        } else if (dat_get_num(v, a) != dat_get_num(v, b)) {
            return false;
        }
    }
    return true;
}

// "-> " and name=value for each by-variable at the group's first observation.
void print_header(const int* vars, int n, int obs) {
    out_newline();
    out_text("-> ");
    char text[STR_MAX + 1];
    for (int k = 0; k < n; ++k) {
        int v = vars[k];
        out_text(g_ds.name[v - 1]);
        out_text("=");
        StorageType t = g_ds.type[v - 1];
        if (var_type_is_string(t)) {
            dat_get_str(v, obs, text);
            out_text(text);
            out_spaces(var_type_str_len(t) + 2 - static_cast<int>(std::strlen(text)));
        } else {
            const char* lname = g_ds.vlabel[v - 1];
            HeapObject* set = *lname ? mem_obj_find(lname, OBJ_VALUE_LABEL) : nullptr;
            out_print_labeled(g_ds.format[v - 1], set, dat_get_num(v, obs));
            out_spaces(2);
        }
    }
}

void apply_kept_count() {
    if (g_by_kept_nvar == -1) return;
    dat_set_nvar(g_by_kept_nvar);
    dat_set_committed(g_by_kept_nvar);
}

// Ends the loop: the kept count is applied, and the saved parse of the first
// group and the by state go; the code is passed through.
int end_loop(int rc) {
    apply_kept_count();
    syn_by_discard();
    g_flags.by_state = 0;
    return rc;
}

}  // namespace

int cmd_by(int) {
    if (g_flags.by_state) return err_report(ERR_MULTIPLE_BY);
    int vars[MAX_VARS];
    int n = 0;
    for (;;) {
        const char* t = tok_next(TOK_STD);
        if (!*t) return err_required(":");
        if (std::strcmp(t, ":") == 0) break;
        if (n >= MAX_VARS) return err_report(ERR_TOO_MANY_BY);
        int v = var_lookup(t, VAR_LOOKUP_FIND);
        if (v < 0) return -v;
        // A variable named again adds nothing to the groups, as it adds
        // nothing to the sort key that sort records.
        if (std::find(vars, vars + n, v) != vars + n) continue;
        // The by-variables must lead the sort key, in its order.
        if (g_ds.sort_key[n] != v) return err_report(ERR_NOT_SORTED);
        vars[n++] = v;
    }
    if (n == 0) return err_required("varlist");
    char word[sizeof g_cmdword];
    tok_copy_bounded(word, tok_next(TOK_STD), sizeof word);

    // Every group runs the same command: the line and the tokenizer's place
    // after the command word are put back before each group, since a
    // command may cut or rewrite the line while it runs.
    const char* rest = g_tok.cursor;
    bool in_buffer = rest >= g_cmdbuf && rest < g_cmdbuf + sizeof g_cmdbuf;
    std::string line;
    if (in_buffer) line.assign(g_cmdbuf);

    g_by_kept_nvar = -1;
    g_flags.by_state = 1;
    int end = 0;
    while (end + 1 <= g_ds.nobs) {
        int start = end + 1;
        g_out.style = STYLE_INPUT;
        if (g_out.level <= BY_HEADER_LEVEL_MAX) print_header(vars, n, start);
        if (g_interp.break_flag) return end_loop(1);
        end = start;
        while (end < g_ds.nobs && same_values(vars, n, start, end + 1)) ++end;
        g_by_first = start;
        g_by_last = end;
        g_exp_range.group_first = start;
        g_exp_range.group_last = end;
        g_flags.last_by_group = end == g_ds.nobs ? 1 : 0;

        if (in_buffer) std::memcpy(g_cmdbuf, line.c_str(), line.size() + 1);
        tok_set_input(rest);
        std::memcpy(g_cmdword, word, sizeof word);
        int rc = prog_dispatch_command();
        if (rc) return end_loop(rc);
        g_flags.by_state = 2;
    }
    g_out.style = STYLE_INPUT;
    out_newline();
    return end_loop(g_interp.break_flag);
}
