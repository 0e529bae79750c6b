// compress: each variable to the smallest storage type that holds its values.
#include <cmath>
#include <cstring>
#include <vector>

#include "data/generate.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/varlist.h"

namespace {

struct ListedVar {
    char name[VAR_NAME_SIZE];
    StorageType type;
};

// A float, int, long or double variable becomes byte, int or long when every
// value is an integer that fits and the new type is smaller.
int var_compress_num(int v) {
    const StorageType t = g_ds.type[v - 1];
    if (t == ST_BYTE) return 0;
    StorageType target = ST_BYTE;
    for (int i = 1; i <= g_ds.nobs; ++i) {
        if (sys_poll_step()) return g_interp.break_flag;
        double x = dat_get_num(v, i);
        if (x >= MISSING) continue;
        const int e = num_exponent(&x);
        if (e >= EXP_OVER_LONG || x == MISSING_LONG || std::floor(x) != x) return 0;
        if (target == ST_BYTE && (e >= EXP_OVER_BYTE || x == MISSING_BYTE)) {
            target = ST_INT;
            if (t == ST_INT) return 0;
        }
        if (target == ST_INT && (e >= EXP_OVER_INT || x == MISSING_INT)) {
            target = ST_LONG;
            // A long is no smaller than a float.
            if (t == ST_FLOAT || t == ST_LONG) return 0;
        }
    }
    return var_recast(v, target);
}

// A strn variable becomes str of its longest text, unless a text fills it.
int var_compress_str(int v) {
    const int width = var_type_str_len(g_ds.type[v - 1]);
    if (width <= 1) return 0;
    int longest = 1;
    char text[STR_MAX + 1];
    for (int i = 1; i <= g_ds.nobs; ++i) {
        if (sys_poll_step()) return g_interp.break_flag;
        const int n = static_cast<int>(std::strlen(dat_get_str(v, i, text)));
        if (n >= width) return 0;
        if (n > longest) longest = n;
    }
    return var_recast(v, st_str(longest));
}

// Runs one pass over the listed variables whose remembered type passes the test.
template <class Test, class Compress>
int compress_pass(const std::vector<ListedVar>& list, Test wanted, Compress compress) {
    for (const ListedVar& l : list) {
        if (!wanted(l.type)) continue;
        const int v = var_find_exact(l.name);
        if (v == 0) continue;
        if (int rc = compress(v)) return rc;
    }
    return 0;
}

}  // namespace

int var_recast(int v, StorageType type) {
    char name[VAR_NAME_SIZE];
    std::memcpy(name, g_ds.name[v - 1], sizeof name);
    const StorageType old = g_ds.type[v - 1];
    int rc = var_recast_add(v, name, type);
    if (rc) return rc;
    const int nv = g_ds.nvar;
    const bool is_string = var_type_is_string(type);
    char text[STR_MAX + 1];
    for (int i = 1; i <= g_ds.nobs; ++i) {
        if (sys_poll_step()) {
            dat_set_nvar(nv - 1);
            return g_interp.break_flag;
        }
        if (is_string) dat_put_str(nv, i, dat_get_str(v, i, text));
        else dat_put_num(nv, i, dat_get_num(v, i));
    }
    var_recast_finish(v);
    syn_move_var(g_ds.nvar, v);
    out_type_change_note(name, old, type);
    return 0;
}

int cmd_compress(int) {
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    int rc = syn_parse_std();
    if (rc) return rc;
    if (g_parsed.nvars == 0) return err_report(ERR_NO_DATASET);
    if (g_ds.nobs == 0) return 0;
    // Every recast removes the old variable through a flag observation.
    if (g_ds.nobs >= g_mem.capacity) {
        rc = mem_make_room_obs(1);
        if (rc == 0 && g_ds.nobs >= g_mem.capacity) rc = 901;
        if (rc) return err_report(rc);
    }

    // Recasting moves variables about, so the list is kept by name; a
    // variable listed twice is compressed once.
    std::vector<ListedVar> list;
    std::vector<unsigned char> seen(static_cast<size_t>(g_ds.nvar) + 1, 0);
    for (int k = 0; k < g_parsed.nvars; ++k) {
        const int v = g_parsed.vars[k];
        if (v < 1 || v > g_ds.nvar || seen[v]) continue;
        seen[v] = 1;
        ListedVar l{};
        std::memcpy(l.name, g_ds.name[v - 1], sizeof l.name);
        l.type = g_ds.type[v - 1];
        list.push_back(l);
    }

    rc = compress_pass(list, [](StorageType t) { return t == ST_FLOAT || t == ST_INT || t == ST_LONG; },
                       var_compress_num);
    if (rc == 0) rc = compress_pass(list, [](StorageType t) { return t == ST_DOUBLE; }, var_compress_num);
    if (rc == 0) rc = compress_pass(list, [](StorageType t) { return var_type_is_string(t); }, var_compress_str);
    return rc;
}
