// The tsrevar command: operated varlist elements turned into temporary variables for programs.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/characteristics.h"
#include "data/data_cmds.h"
#include "data/dataset.h"
#include "data/ts_values.h"
#include "data/variables.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/tempfiles.h"
#include "engine/varlist.h"

namespace {

// The characteristic that names the operated variable a temporary holds.
const char* const TSREVAR_CHAR = "tsrevar";
// The characteristic text holds a display name: a prefix shorter than
// TS_NORM_MAX, the point and a name of 8 characters.
constexpr int DISPLAY_SIZE = TS_NORM_MAX + 1 + VAR_NAME_SIZE;

// A temporary variable made by this command, with a signature of what its
// values were computed from: the observations, the range, the variables
// involved and every cell of the base, time, panel and temporary
// variables. A later tsrevar reuses the variable only while the signature
// is the same, so values changed since (by replace, sort, drop...) are
// never handed out stale.
struct MadeVar {
    std::string name;
    uint64_t signature;
};
std::vector<MadeVar> s_made;

uint64_t mix(uint64_t h, uint64_t word) {
    h ^= word;
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

// The cells of variable v, 8 bytes at a time.
uint64_t mix_cells(uint64_t h, int v) {
    if (v < 1 || v > g_ds.nvar) return mix(h, 0);
    const int size = var_type_size(g_ds.type[v - 1]);
    for (int i = 1; i <= g_ds.nobs; ++i) {
        const unsigned char* p = dat_cell_addr(v, i);
        for (int at = 0; at < size; at += 8) {
            uint64_t w = 0;
            std::memcpy(&w, p + at, static_cast<size_t>(size - at < 8 ? size - at : 8));
            h = mix(h, w);
        }
    }
    return h;
}

uint64_t signature(const char* display, int base, int temp, int first, int last) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (const char* c = display; *c; ++c) h = mix(h, static_cast<unsigned char>(*c));
    const int64_t facts[] = {g_ds.nobs, first, last, base, g_ts_timevar, g_ts_panelvar,
                             g_ds.type[base - 1], g_ds.type[temp - 1]};
    for (int64_t f : facts) h = mix(h, static_cast<uint64_t>(f));
    for (int v : {base, g_ts_timevar, g_ts_panelvar, temp}) h = mix_cells(h, v);
    return h;
}

// Records made by earlier commands whose variables are gone are dropped.
void forget_dropped() {
    std::erase_if(s_made, [](const MadeVar& m) { return var_find_exact(m.name.c_str()) == 0; });
}

// A variable holding the element's operated values over first .. last, made
// by an earlier tsrevar from the data as they are now; 0 when none.
int find_reusable(const char* display, int base, int first, int last) {
    char text[DISPLAY_SIZE];
    for (const MadeVar& m : s_made) {
        const int v = var_find_exact(m.name.c_str());
        if (v == 0) continue;
        dat_char_get(m.name.c_str(), TSREVAR_CHAR, text, sizeof text);
        if (std::strcmp(text, display) != 0) continue;
        if (signature(display, base, v, first, last) == m.signature) return v;
    }
    return 0;
}

// A new temporary variable holding the element's operated values inside
// first .. last and missing outside; its name, or a return code.
int make_temporary(int element, const char* display, int first, int last, std::string* name) {
    const TsOps* rec = ts_ops_of(element);
    const int base = ts_base_var(element);
    char temp[VAR_NAME_SIZE];
    prog_temp_name(temp);
    if (int rc = var_add(temp, ts_promoted_type(var_type(base), rec))) return rc;
    const int v = g_ds.nvar;
    var_set_format(v, var_format(base));
    for (int i = 1; i <= g_ds.nobs; ++i)
        dat_put_num(v, i, i >= first && i <= last ? ts_value_ops(rec, base, i) : MISSING);
    if (int rc = dat_char_set(temp, TSREVAR_CHAR, display)) return rc;
    s_made.push_back({temp, signature(display, base, v, first, last)});
    *name = temp;
    return 0;
}

// Appends a word to the result list, refusing a list longer than a macro.
int append_word(std::string* list, const char* word) {
    size_t need = list->size() + (list->empty() ? 0 : 1) + std::strlen(word);
    if (need > static_cast<size_t>(MACRO_MAX)) return err_report(ERR_LIMIT);
    if (!list->empty()) *list += ' ';
    *list += word;
    return 0;
}

// The base variables of all elements, each once, in dataset order.
int list_bases(std::string* list) {
    std::vector<char> used(static_cast<size_t>(g_ds.nvar) + 1, 0);
    for (int k = 0; k < g_parsed.nvars; ++k) {
        const int v = ts_base_var(k);
        if (v >= 1 && v <= g_ds.nvar) used[static_cast<size_t>(v)] = 1;
    }
    for (int v = 1; v <= g_ds.nvar; ++v)
        if (used[static_cast<size_t>(v)])
            if (int rc = append_word(list, var_name(v))) return rc;
    return 0;
}

// Each element's variable, or a temporary for an operated element.
int substitute(std::string* list, std::vector<std::string>* made) {
    const int first = g_parsed.first, last = g_parsed.last;
    forget_dropped();
    for (int k = 0; k < g_parsed.nvars; ++k) {
        std::string name;
        if (!ts_ops_of(k)) {
            name = var_name(ts_base_var(k));
        } else {
            const std::string display = ts_element_name(k);
            if (int v = find_reusable(display.c_str(), ts_base_var(k), first, last)) {
                name = var_name(v);
            } else {
                if (int rc = make_temporary(k, display.c_str(), first, last, &name)) return rc;
                made->push_back(name);
            }
        }
        if (int rc = append_word(list, name.c_str())) return rc;
        if (int brk = sys_poll_step()) return brk;
    }
    return 0;
}

}  // namespace

int cmd_tsrevar(int) {
    res_clear_r();
    g_accept.tsops = ACCEPT_OPTIONAL;
    g_accept.ifcond = ACCEPT_NOT;
    // An in-range limits the observations computed; the rest are missing.
    g_accept.in = ACCEPT_OPTIONAL;
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    const bool list_only = syn_opt_present("list", 1, 0) == 1;
    const bool subst = syn_opt_present("substitute", 3, 0) == 1;
    if (int rc = syn_opts_check()) return rc;
    if (list_only && subst) return err_report(ERR_SYNTAX);
    if (!g_parsed.varlist_given) return 0;
    std::string list;
    if (list_only) {
        if (int rc = list_bases(&list)) return rc;
        return res_post_r_macro("varlist", list.c_str());
    }
    std::vector<std::string> made;
    if (int rc = substitute(&list, &made)) {
        // The variables made go with the command; their marks go too, so
        // that nothing can find them.
        for (const std::string& name : made) {
            dat_char_set(name.c_str(), TSREVAR_CHAR, "");
            std::erase_if(s_made, [&](const MadeVar& m) { return m.name == name; });
        }
        return rc;
    }
    dat_set_committed(g_ds.nvar);
    return res_post_r_macro("varlist", list.c_str());
}
