// matrix mlout: the coefficient table of results posted by a program.
#include <cstring>
#include <string>

#include "data/missing.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "estimation/est_post.h"
#include "estimation/est_results.h"
#include "estimation/est_table.h"
#include "matrix/matrix_cmd_internal.h"

namespace {

// The coefficient heading of an eform() table has at most 11 characters.
constexpr int EFORM_MAX = 11;
// neq() of 0 or less: every equation.
constexpr int ALL_EQUATIONS = 9999;

// The rows of each equation: runs of equal equation names.
int equation_blocks(const MatStripe& names, bool eform, bool first, int neq) {
    const int k = static_cast<int>(names.size());
    int shown = 0;
    for (int start = 0; start < k && shown < neq;) {
        // Only neighbours are compared, so an equation name that returns after another one starts
        // a new block. Names a, a, b give the ranges 0 to 2 and 2 to 3, the end being one past the
        // last row.
        int end = start + 1;
        while (end < k && std::strcmp(names[end].eq, names[start].eq) == 0) ++end;
        est_table_eq_header(first ? nullptr : names[start].eq);
        if (int rc = est_table_body_range(eform, 0, start, end, shown)) return rc;
        ++shown;
        // With first, one block is printed, under a header without an equation name.
        if (first) break;
        start = end;
    }
    return 0;
}

}  // namespace

// Prints the table from the posted results. Options and the presence of results are checked before
// g_result is touched or anything is printed, so a refused command leaves earlier r results alone.
int cmd_matrix_mlout() {
    syn_accept_options_only();
    if (int rc = syn_parse_std()) return rc;
    char eform_text[64];
    syn_opt_text("eform", 2, eform_text, sizeof eform_text, 0);
    const bool eform = *eform_text != '\0';
    // A longer heading is cut, not refused.
    if (static_cast<int>(std::strlen(eform_text)) > EFORM_MAX) eform_text[EFORM_MAX] = '\0';
    const bool first = syn_opt_present("first", 1, 0) == 1;
    const bool plus = syn_opt_present("plus", 2, 0) == 1;
    int neq = syn_opt_int("neq", 3, 0);
    if (int rc = syn_opt_level(3)) return rc;
    if (int rc = syn_opts_check()) return rc;
    if (!est_kind_posted(g_est_kind)) return err_report(ERR_NO_ESTIMATES);
    if (neq <= 0) neq = ALL_EQUATIONS;

    PostedInfo info{};
    est_gamma_read(&info);
    // Cleared before the three slots are filled, so no older result stays beside them.
    res_clear_r_result();
    g_result[1] = info.n_obs;
    g_result[3] = res_get_e_scalar("df_m");
    g_result[5] = res_get_e_scalar("df_r");

    est_table_set_level(g_parsed.level);
    int rc = est_cluster_footnote();
    est_table_begin_rule();
    est_table_label(info.depname);
    est_table_header(eform ? eform_text : "Coef.");
    const MatStripe names = est_coef_stripe();
    if (names.empty()) rc = ERR_HEAP_FULL;
    else if (info.has_equations) rc = equation_blocks(names, eform, first, neq);
    else {
        est_table_eq_header(nullptr);
        rc = est_table_body_range(eform, 0, 0, static_cast<int>(names.size()), 0);
    }
    // Reset before rc is tested, so a table that failed does not leave its level set for the next
    // one.
    est_table_set_level(0);
    if (rc) return rc;
    // plus ends the table with a separator in place of the closing rule.
    return plus ? est_table_separator() : est_table_end_rule();
}
