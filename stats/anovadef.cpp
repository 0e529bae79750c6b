// The anovadef command: the condition on the data that defines each coefficient of the current anova results.
#include <memory>
#include <string>

#include "engine/format.h"
#include "engine/interp.h"
#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "estimation/est_results.h"
#include "stats/anova.h"
#include "stats/stats_cmds.h"

namespace {

// Formats through a general nine-wide format and strips the padding on both sides, so a level of 3
// is spliced into the condition as 3, with no blanks around it.
std::string value_text(float v) {
    const char* s = out_format_num("%9.0g", v);
    while (*s == ' ') ++s;
    std::string t = s;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
}

}  // namespace

// Walks the coefficients in order and posts the definition of each as r() macros: tid by default,
// or with alt the names in tn and the values in tl. For level 1 of a crossed with a continuous x,
// tid is (a==1)*x, tn is "a x" and tl is "1 c".
int cmd_anovadef(int) {
    res_clear_r_result();
    if (est_kind_class() != EST_CLASS_ANOVA) return err_report(ERR_NO_ESTIMATES);
    syn_accept_options_only();
    g_accept.options = ACCEPT_OPTIONAL;
    if (int rc = syn_parse_std()) return rc;
    const bool alt = syn_opt_present("alt", 3, 0) == 1;
    if (int rc = syn_opts_check()) return rc;
    auto ctx = std::make_unique<AnovaContext>();
    int k = 0;
    if (!est_anova_load(ctx.get()) || !mem_obj_find("regress", OBJ_EST, &k)) return err_report(ERR_NO_ESTIMATES);
    HeapObject* vn = est_anova_names();
    for (int i = 1; i <= k; ++i) {
        std::string tid, tn, tl;
        if (i == 1 && ctx->has_cons) {
            tid = "1";
            tn = "1";
            tl = "c";
        } else {
            int pos = 0, cell = 0;
            // The lookup takes a column number that counts the constant as column 1, so without a
            // constant coefficient 1 is column 2. When the lookup fails the coefficient is skipped
            // but i still advances, so macro numbers stay coefficient positions and may have gaps.
            if (!est_anova_col_cell(ctx.get(), ctx->has_cons ? i : i + 1, &pos, &cell)) continue;
            const AnovaTermRef t{ctx.get(), pos};
            for (int v = 0; v < t.nvars(); ++v) {
                const int slot = t.slot(v);
                const std::string name = est_anova_slot_name(vn, slot);
                const bool cont = ctx->kinds[slot] == ANOVA_CONTINUOUS;
                const std::string value = value_text(t.cell_value(cell, v));
                if (v) {
                    tid += '*';
                    tn += ' ';
                    tl += ' ';
                }
                tid += cont ? name : "(" + name + "==" + value + ")";
                tn += name;
                tl += cont ? "c" : value;
            }
        }
        const std::string n = std::to_string(i);
        if (alt) {
            if (int rc = res_post_r_macro(("tn" + n).c_str(), tn.c_str())) return rc;
            if (int rc = res_post_r_macro(("tl" + n).c_str(), tl.c_str())) return rc;
        } else if (int rc = res_post_r_macro(("tid" + n).c_str(), tid.c_str())) {
            return rc;
        }
    }
    return 0;
}
