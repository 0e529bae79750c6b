// generate and replace, their notes, and recasting a variable to another type.
#include "data/generate.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/changed.h"
#include "data/columns.h"
#include "data/dta.h"
#include "data/expr.h"
#include "data/sort.h"
#include "data/variables.h"
#include "engine/control_flow.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/settings.h"
#include "engine/varlist.h"

namespace {

// Promotion of replace is on by default from version 3.2.
constexpr int PROMOTE_DEFAULT_VERSION = 320;

// A variable label as commands set it: 80 characters and a NUL.
constexpr int LABEL_BUF = 81;

// Counts of one run of replace, for its notes.
struct ReplaceCounts {
    int changes = 0;          // observations whose value differed
    int to_missing = 0;       // new values that are (or became) missing
    int truncated = 0;        // values the storage type cut
    int type_missing = 0;     // values the storage type turned into missing
};

// Sort-key and parsed-varlist entries of variable `from` become `to`.
void redirect_var(int from, int to) {
    for (int k = 0; g_ds.sort_key[k]; ++k)
        if (g_ds.sort_key[k] == from) g_ds.sort_key[k] = static_cast<int16_t>(to);
    for (int k = 0; k < g_parsed.nvars; ++k) {
        if (g_parsed.vars[k] == from) g_parsed.vars[k] = to;
        if (g_parsed.ops[k].base == from) g_parsed.ops[k].base = to;
    }
}

// Parsed-varlist entries above v count one lower after v's removal (the
// removal itself renumbers the sort key).
void renumber_after_removal(int v) {
    for (int k = 0; k < g_parsed.nvars; ++k) {
        if (g_parsed.vars[k] > v) --g_parsed.vars[k];
        if (g_parsed.ops[k].base > v) --g_parsed.ops[k].base;
    }
}

// The in-range of the current command, within the observations.
void in_range(int* first, int* last) {
    *first = g_parsed.first < 1 ? 1 : g_parsed.first;
    *last = g_parsed.last > g_ds.nobs ? g_ds.nobs : g_parsed.last;
}

// The if-condition of a string generate or replace, which evaluates its
// string =exp itself at the observations kept: the condition may go a
// block at a time, drawing its random numbers there too, when the =exp
// draws none, since the condition's draws then come one per observation in
// order whichever way it goes.
ExpWalk string_condition(int first, int last) {
    return ExpWalk(first, last, false, exp_random_calls(&g_exp_eq) == 0);
}

// generate of a numeric variable a block of observations at a time.
int generate_blocks(int v, int first, int last, ExpWalk& walk) {
    int missing = 0;
    double x[EXP_BLOCK];
    for (int i = first; i <= last;) {
        const int m = walk.load(i);
        sys_poll_steps(m);
        const unsigned char* keep = walk.keep();
        const double* vals = walk.values();
        for (int t = 0; t < m; ++t) {
            const double y = vals[t];
            const bool gone = (keep[t] == 0) | (y >= MISSING);
            x[t] = gone ? MISSING : y;
            missing += gone;
        }
        dat_write_column(dat_run(i, m), v, x, nullptr);
        i += m;
    }
    return missing;
}

// The loop of generate over the in-range; returns the missing values
// generated. Every observation counts a poll step but Break does not stop
// the loop: the caller looks at the break flag afterwards.
int generate_values(int v, int first, int last) {
    int missing = 0;
    if (var_type_is_string(g_ds.type[v - 1])) {
        char text[EXP_STR_BUF];
        // A literal is evaluated once.
        const bool fixed = exp_constant_text(&g_exp_eq);
        if (fixed) exp_eval_str(&g_exp_eq, first, text);
        ExpWalk cond = string_condition(first, last);
        for (int i = first; i <= last; ++i) {
            sys_poll_step();
            if (!cond.next(i, nullptr)) {
                dat_put_str(v, i, "");
                ++missing;
                continue;
            }
            if (!fixed) exp_eval_str(&g_exp_eq, i, text);
            dat_put_str(v, i, text);
            if (text[0] == 0) ++missing;
        }
        return missing;
    }
    // Every observation of the range is visited in order and nothing else
    // draws random numbers meanwhile, so a random-number call may go in
    // blocks.
    ExpWalk walk(first, last, true, true);
    if (walk.by_blocks()) return generate_blocks(v, first, last, walk);
    for (int i = first; i <= last; ++i) {
        sys_poll_step();
        double x = MISSING;
        if (!walk.next(i, &x)) x = MISSING;
        if (x >= MISSING) {
            x = MISSING;
            ++missing;
        }
        dat_put_num(v, i, x);
    }
    return missing;
}

// Moves the replacement (the last variable) back to v's position.
void move_back(int v) { syn_move_var(g_ds.nvar, v); }

// Observations ahead whose string cell replace asks for.
constexpr int STR_AHEAD = 16;

// replace over a string variable. *promote and *result may change.
void replace_strings(int v, int first, int last, int* promote, int* result, ReplaceCounts* c) {
    const int width0 = var_type_str_len(g_ds.type[v - 1]);
    int width = width0;
    char text[EXP_STR_BUF];
    // A literal is evaluated once.
    const bool fixed = exp_constant_text(&g_exp_eq);
    if (fixed) exp_eval_str(&g_exp_eq, first, text);
    int n = fixed ? static_cast<int>(std::strlen(text)) : 0;
    ExpWalk cond = string_condition(first, last);
    for (int i = first; i <= last; ++i) {
        sys_poll_step();
        // The cells are read in observation order but only where the
        // condition holds, which the processor does not fetch ahead by
        // itself.
        if (i + STR_AHEAD <= last) __builtin_prefetch(dat_cell_addr(v, i + STR_AHEAD));
        if (!cond.next(i, nullptr)) continue;
        if (!fixed) {
            exp_eval_str(&g_exp_eq, i, text);
            n = static_cast<int>(std::strlen(text));
        }
        if (dat_str_equals(v, i, text, static_cast<size_t>(n))) continue;
        if (*promote && n > width) {
            if (width >= STR_MAX) {
                *promote = 0;
            } else {
                int r = var_promote_str(v, n);
                if (r > 0) {
                    *promote = 0;
                    *result = 903;
                } else {
                    // Capped at str80: widened all the same, but no further
                    // widening is tried.
                    if (r < 0) *promote = 0;
                    move_back(v);
                    width = var_type_str_len(g_ds.type[v - 1]);
                }
            }
        }
        // The cell keeps the first width bytes of the text.
        dat_put_str(v, i, text);
        if (n > width) ++c->truncated;
        ++c->changes;
    }
    if (width != width0) out_type_change_note(g_ds.name[v - 1], st_str(width0), st_str(width));
}

// replace over a float or double variable a block of observations at a
// time: no value of these types promotes the variable or is cut by it.
void replace_blocks(int v, int first, int last, ExpWalk& walk, ReplaceCounts* c) {
    double cur[EXP_BLOCK], x[EXP_BLOCK];
    unsigned char store[EXP_BLOCK];
    for (int i = first; i <= last;) {
        const int m = walk.load(i);
        sys_poll_steps(m);
        if (walk.kept() > 0) {
            const DatRun run = dat_run(i, m);
            dat_read_column(run, v, cur);
            const unsigned char* keep = walk.keep();
            const double* vals = walk.values();
            int changes = 0, to_missing = 0;
            for (int t = 0; t < m; ++t) {
                const double y = vals[t] > MISSING ? MISSING : vals[t];
                const bool change = keep[t] & (y != cur[t]);
                x[t] = y;
                store[t] = change;
                changes += change;
                to_missing += change & (y == MISSING);
            }
            if (changes > 0) dat_write_column(run, v, x, store);
            c->changes += changes;
            c->to_missing += to_missing;
        }
        i += m;
    }
}

// replace over a numeric variable. *promote and *result may change.
void replace_numbers(int v, int first, int last, int* promote, int* result, ReplaceCounts* c) {
    const StorageType t0 = g_ds.type[v - 1];
    StorageType t = t0;
    bool integer = var_type_is_integer(t);
    // As generate's walk: every observation in order, nothing else drawing.
    ExpWalk walk(first, last, true, true);
    if (!integer && walk.by_blocks()) {
        replace_blocks(v, first, last, walk, c);
        return;
    }
    for (int i = first; i <= last; ++i) {
        sys_poll_step();
        double x = MISSING;
        if (!walk.next(i, &x)) continue;
        if (x > MISSING) x = MISSING;
        if (x == dat_get_num(v, i)) continue;
        dat_put_num(v, i, x);
        if (integer && *promote) {
            const StorageType before = t;
            int r = var_promote_num(x, v, &t);
            if (r) {
                *promote = 0;
                *result = 903;
            } else if (t != before) {
                move_back(v);
                integer = var_type_is_integer(t);
                dat_put_num(v, i, x);
            }
        }
        if (x == MISSING) ++c->to_missing;
        ++c->changes;
        if (integer) {
            const double y = dat_get_num(v, i);
            if (y != x) {
                if (y >= MISSING) {
                    ++c->type_missing;
                    ++c->to_missing;
                } else {
                    ++c->truncated;
                }
            }
        }
    }
    if (t != t0) out_type_change_note(g_ds.name[v - 1], t0, t);
}

// "(%d value[s] <what> due to storage type)" when the count is not 0.
void storage_type_note(int count, const char* what) {
    if (count == 0) return;
    out_printf("(%d value", count);
    out_plural_s(count);
    out_text(what);
    out_text(" due to storage type)\n");
}

void replace_notes(const ReplaceCounts& c) {
    OutStyleGuard style(STYLE_INPUT);
    out_printf("(%d real change", c.changes);
    out_plural_s(c.changes);
    out_text("made");
    if (c.to_missing) out_printf(", %d to missing", c.to_missing);
    out_text(")\n");
    storage_type_note(c.truncated, "truncated");
    storage_type_note(c.type_missing, "changed to missing");
}

}  // namespace

// ---------------------------------------------------------------- notes

int out_plural_s(int count) { return out_text(count == 1 ? " " : "s "); }

int out_missing_generated(int count, int newline) {
    if (count == 0) return g_interp.break_flag;
    OutStyleGuard style(STYLE_INPUT);
    out_printf("(%d missing value", count);
    out_plural_s(count);
    out_text("generated)");
    if (newline) out_newline();
    return g_interp.break_flag;
}

int out_type_change_note(const char* name, StorageType old_type, StorageType new_type) {
    out_text(name);
    out_text(" was ");
    out_text(var_type_name(old_type));
    out_text(" now ");
    out_text(var_type_name(new_type));
    return out_newline();
}

void dat_set_missing(int v, int i) {
    if (var_type_is_string(g_ds.type[v - 1])) dat_put_str(v, i, "");
    else dat_put_num(v, i, MISSING);
}

// ---------------------------------------------------------------- recasting

int var_recast_add(int v, const char* name, StorageType type) {
    char label[LABEL_BUF];
    char own_name[VAR_NAME_SIZE];
    var_label_get(v, label);
    std::snprintf(own_name, sizeof own_name, "%s", name);
    // The replacement shares v's name, which only an internal add allows.
    const int saved = g_var_internal_add;
    g_var_internal_add = 1;
    int rc = var_add(own_name, type);
    g_var_internal_add = saved;
    if (rc) return rc;
    // The add deleted the label kept under the name; it belongs to both.
    var_label_set(g_ds.nvar, label);
    // Removing v later takes a flag observation beyond the last one.
    if (g_ds.nobs >= g_mem.capacity) {
        rc = mem_make_room_obs(1);
        if (rc == 0 && g_ds.nobs >= g_mem.capacity) rc = 901;
        if (rc) {
            dat_set_nvar(g_ds.nvar - 1);
            return err_report(rc);
        }
    }
    return 0;
}

void var_recast_finish(int v) {
    const int nv = g_ds.nvar;
    var_set_value_label(nv, g_ds.vlabel[v - 1]);
    char fmt[VAR_FORMAT_SIZE];
    var_set_format(nv, var_recast_format(fmt, g_ds.format[v - 1], g_ds.type[v - 1], g_ds.type[nv - 1]));
    redirect_var(v, nv);
    // v goes through a flag observation: 1 in v's cell, 0 in the others.
    const int flag_obs = g_ds.nobs + 1;
    for (int w = 1; w <= nv; ++w) {
        if (var_type_is_string(g_ds.type[w - 1])) dat_put_str(w, flag_obs, w == v ? "1" : "0");
        else dat_put_num(w, flag_obs, w == v ? 1.0 : 0.0);
    }
    ++g_ds.nobs;
    var_drop_flagged();
    renumber_after_removal(v);
}

int var_promote_num(double x, int v, StorageType* type) {
    if (x >= MISSING) return 0;
    const StorageType t0 = g_ds.type[v - 1];
    StorageType t = *type;
    const int e = num_exponent(&x);
    if (t == ST_BYTE && (e >= EXP_OVER_BYTE || x == MISSING_BYTE)) t = ST_INT;
    if (t == ST_INT && (e >= EXP_OVER_INT || x == MISSING_INT)) t = ST_LONG;
    if (std::floor(x) != x) t = t0 == ST_LONG ? ST_DOUBLE : ST_FLOAT;
    if (t == ST_LONG && (e >= EXP_OVER_LONG || x == MISSING_LONG)) t = ST_DOUBLE;
    if (t == *type) return 0;

    char name[VAR_NAME_SIZE];
    std::memcpy(name, g_ds.name[v - 1], sizeof name);
    int rc = var_recast_add(v, name, t);
    if (rc) return rc;
    *type = t;
    const int nv = g_ds.nvar;
    for (int i = 1; i <= g_ds.nobs; ++i) dat_put_num(nv, i, dat_get_num(v, i));
    var_recast_finish(v);
    return 0;
}

int var_promote_str(int v, int n) {
    int result = 0;
    if (n > STR_MAX) {
        n = STR_MAX;
        result = -1;
    }
    char name[VAR_NAME_SIZE];
    std::memcpy(name, g_ds.name[v - 1], sizeof name);
    int rc = var_recast_add(v, name, st_str(n));
    if (rc) return rc;
    const int nv = g_ds.nvar;
    char text[STR_MAX + 1];
    for (int i = 1; i <= g_ds.nobs; ++i) dat_put_str(nv, i, dat_get_str(v, i, text));
    var_recast_finish(v);
    return result;
}

// ---------------------------------------------------------------- generate

int cmd_generate(int) {
    // A by loop drops the new variable again unless every group succeeds.
    if (g_flags.by_state == 1) g_by_kept_nvar = g_ds.nvar;
    g_accept.exp = ACCEPT_REQUIRED;
    g_accept.by = ACCEPT_OPTIONAL;
    g_accept.varlist_kind = 0;
    g_accept.exp_kind = EXP_KIND_NUM_OR_STR;
    int rc = syn_parse_std();
    if (rc) return rc;
    if (g_parsed.nvars < 1) return err_report(ERR_TOO_FEW_VARS);
    if (g_parsed.nvars > 1) return err_report(ERR_TOO_MANY_VARS);
    const int v = g_parsed.vars[0];
    const bool string_var = var_type_is_string(g_ds.type[v - 1]);
    if (string_var != (g_exp_eq.kind == EXP_RES_STRING)) return err_report(ERR_TYPE_MISMATCH);
    dat_mark_changed(v);

    int first = 1, last = 0;
    in_range(&first, &last);
    int missing = 0;
    if (!g_flags.by_state) {
        for (int i = 1; i < first; ++i) dat_set_missing(v, i);
        for (int i = last + 1; i <= g_ds.nobs; ++i) dat_set_missing(v, i);
        missing = g_ds.nobs - (last >= first ? last - first + 1 : 0);
    }
    missing += generate_values(v, first, last);
    if (g_interp.break_flag) return g_interp.break_flag;

    out_missing_generated(missing, !g_flags.by_state);
    dat_set_committed(g_ds.nvar);
    if (g_flags.by_state && g_flags.last_by_group) g_by_kept_nvar = g_ds.nvar;
    return 0;
}

// ---------------------------------------------------------------- replace

int cmd_replace(int) {
    g_accept.by = ACCEPT_OPTIONAL;
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.exp = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.exp_kind = EXP_KIND_NUM_OR_STR;
    int rc = syn_parse_std();
    if (rc) return rc;
    if (g_parsed.nvars != 1) return err_report(ERR_TOO_MANY_VARS);
    // Later groups of a by loop reuse the first group's parse, options included.
    if (g_flags.by_state) syn_opts_reset();
    int promote = syn_opt_present("promote", 1, g_set.version >= PROMOTE_DEFAULT_VERSION ? 1 : 0);
    if ((rc = syn_opts_check()) != 0) return rc;
    const int v = g_parsed.vars[0];
    const bool string_var = var_type_is_string(g_ds.type[v - 1]);
    if (string_var != (g_exp_eq.kind == EXP_RES_STRING)) return err_report(ERR_TYPE_MISMATCH);

    int first = 1, last = 0;
    in_range(&first, &last);
    int result = 0;
    ReplaceCounts counts;
    if (string_var) replace_strings(v, first, last, &promote, &result, &counts);
    else replace_numbers(v, first, last, &promote, &result, &counts);

    if (counts.changes) {
        dat_mark_changed(v);
        dat_sort_key_recheck(first, last, g_parsed.vars[0]);
    }
    replace_notes(counts);
    if (result) return result;
    return g_flags.running_program ? g_interp.break_flag : 0;
}
