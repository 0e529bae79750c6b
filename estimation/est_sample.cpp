// The estimation sample: the e(sample) marker and the marking of the sample.
#include "estimation/est_sample.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "data/changed.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"

EstSampleVars g_est_sample;

namespace {

// Adds a scratch variable of the type; its number, or minus a code.
int scratch(StorageType type) { return var_add_scratch(type, 1); }

// Missing for a number; empty for a string variable.
bool cell_missing(int v, int i) {
    if (!var_type_is_string(g_ds.type[v - 1])) return is_missing(dat_get_num(v, i));
    char text[STR_MAX + 1];
    return dat_get_str(v, i, text)[0] == '\0';
}

}  // namespace

void est_drop_var(int v) {
    if (v <= 0 || v > g_ds.nvar) return;
    mem_obj_free_named(g_ds.name[v - 1], OBJ_VAR_LABEL);
    const int last = g_ds.nvar;
    syn_move_var(v, last);
    dat_set_nvar(last - 1);
    if (v <= g_committed_vars) --g_committed_vars;
    if (g_est_sample.marker == v) g_est_sample.marker = 0;
}

void est_set_var_name(int v, const char* name) {
    std::memset(g_ds.name[v - 1], 0, VAR_NAME_SIZE);
    tok_copy_bounded(g_ds.name[v - 1], name, VAR_NAME_SIZE);
    dat_mark_changed(v);
}

int est_esample_reset() {
    int v = var_find_exact(EST_ESAMPLE_NAME);
    if (v <= 0) {
        g_var_internal_add = 1;
        const int rc = var_add(EST_ESAMPLE_NAME, ST_BYTE);
        g_var_internal_add = 0;
        if (rc) return rc;
        v = g_ds.nvar;
        // The marker survives the command: it joins the committed variables,
        // ahead of any scratch variable made before it.
        if (v != g_committed_vars + 1) syn_move_var(v, g_committed_vars + 1);
        v = ++g_committed_vars;
    }
    for (int i = 1; i <= g_ds.nobs; ++i) dat_set_byte(v, i, 0);
    g_est_sample.marker = v;
    return 0;
}

int est_marker_select(int use_e) {
    if (use_e) return 0;
    const int v = scratch(ST_BYTE);
    if (v < 0) return -v;
    g_est_sample.marker = v;
    return 0;
}

int est_mark_sample(int use_e, int mode, int extra1, int extra2, int extra3) {
    if (int rc = est_marker_select(use_e)) return rc;
    const int marker = g_est_sample.marker;
    int code = 0;
    if (mode == 3) {
        code = scratch(ST_LONG);
        if (code < 0) return -code;
    }
    const int weight = scratch(ST_DOUBLE);
    if (weight < 0) return -weight;
    g_est_sample.code = code;
    g_est_sample.weight = weight;
    const bool weighted = g_parsed.weight_given != 0;
    for (int i = 1; i <= g_ds.nobs; ++i) {
        if (i >= g_parsed.first && i <= g_parsed.last) continue;
        dat_set_byte(marker, i, 0);
        if (code) dat_set_long(code, i, 0);
        dat_put_num(weight, i, 0);
    }
    int in = 0;
    double iweight_sum = 0;
    for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
        if (int b = sys_poll_step()) return b;
        bool keep = exp_eval_if(i);
        if (keep) {
            for (int k = 0; k < g_parsed.nvars && keep; ++k)
                if (g_parsed.vars[k] > 0 && cell_missing(g_parsed.vars[k], i)) keep = false;
            for (int x : {extra1, extra2, extra3})
                if (keep && x > 0 && cell_missing(x, i)) keep = false;
        }
        double w = 1;
        if (weighted) {
            w = exp_eval_num(&g_exp_eq, i);
            if (g_parsed.wkind == WGT_FWEIGHT && !is_missing(w) && w != std::floor(w))
                return err_report(401);
            const bool bad = is_missing(w) || (g_parsed.wkind == WGT_IWEIGHT ? w == 0 : !(w > 0));
            if (bad || !keep) {
                keep = false;
                w = 0;
            }
            if (keep && g_parsed.wkind == WGT_IWEIGHT) iweight_sum += w;
        }
        dat_put_num(weight, i, keep ? w : 0);
        dat_set_byte(marker, i, keep ? 1 : 0);
        if (code) {
            const int first = g_parsed.nvars > 0 ? g_parsed.vars[0] : 0;
            const int32_t c = !keep ? 0 : (first > 0 && dat_get_num(first, i) == 0) ? 1 : 2;
            dat_set_long(code, i, c);
        }
        in += keep ? 1 : 0;
    }
    const bool enough = weighted && g_parsed.wkind == WGT_IWEIGHT ? iweight_sum > 0 : in > 1;
    if (enough) return 0;
    if (in == 0) err_report(ERR_NO_OBS_NOTE);
    else err_report(2001);
    return 2000;
}
