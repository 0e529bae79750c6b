// count and assert: counting the observations that satisfy a condition, and checking one.
#include "data/data_views.h"
#include "data/dataset.h"
#include "data/expr.h"
#include "data/expr_internal.h"
#include "engine/interp.h"
#include "engine/output.h"
#include "engine/parser.h"
#include "engine/results.h"
#include "engine/settings.h"

namespace {

constexpr int RC_ASSERTION_FALSE = 9;

// Set when any group of the current assert found a contradiction; reported
// after the last group of a by loop.
int s_assert_failed = 0;

}  // namespace

// Scans the compiled words up to and including last, and answers false at the first opcode whose
// value can differ between observations. An opcode missing from the list counts as invariant, so a
// new one that varies must be added, or cmd_assert would test just one observation.
bool exp_is_obs_invariant(const CompiledExpr* obj) {
    for (int pc = 0; pc <= obj->last;) {
        const int op = obj->code[pc++];
        switch (op) {
        case OP_STRVAR:
        case OP_NUMVAR:
        case OP_TSVAR:
        case OP_N:
        case OP_SUM:
        case OP_UNIFORM0:
        case OP_UNIFORM:
        case OP_GROUP:   // group() numbers the observation within the range
            return false;
        default:
            break;
        }
        // Operand words are data (variable numbers, pool offsets), never
        // opcodes: skip each opcode's own count of them.
        pc += exp_op_operands(op);
    }
    return true;
}

int cmd_count(int) {
    g_accept.varlist = ACCEPT_NOT;
    g_accept.by = ACCEPT_OPTIONAL;
    int rc = syn_parse_std();
    if (rc) return rc;
    int n = 0;
    ExpWalk walk(g_parsed.first, g_parsed.last, false);
    if (walk.by_blocks()) {
        for (int i = g_parsed.first; i <= g_parsed.last; i += EXP_BLOCK) {
            // The last block holds only what is left of the range.
            const int m = g_parsed.last - i + 1 < EXP_BLOCK ? g_parsed.last - i + 1 : EXP_BLOCK;
            if (sys_poll_steps(m)) {
                // Break drops the earlier r() results too, so none can be taken for this count.
                res_clear_r_result();
                return 1;
            }
            walk.load(i);
            n += walk.kept();
        }
    } else {
        for (int i = g_parsed.first; i <= g_parsed.last; ++i) {
            if (sys_poll_step()) {
                res_clear_r_result();
                return 1;
            }
            if (walk.next(i, nullptr)) ++n;
        }
    }
    res_clear_r_result();
    g_result[1] = n;
    res_post_r_scalar("N", n);
    out_styled_printf(STYLE_RESULT, "%5d", n);
    if (!g_flags.by_state) out_newline();
    return 0;
}

// Under by this runs once per group, and s_assert_failed carries a failure from any group to the
// last one, which alone prints the final message and returns the code.
int cmd_assert(int) {
    const bool later_group = g_flags.by_state == 2;
    if (!later_group) syn_implied_exp();
    g_accept.varlist = ACCEPT_NOT;
    g_accept.exp = ACCEPT_REQUIRED;
    g_accept.options = ACCEPT_OPTIONAL;
    g_accept.by = ACCEPT_OPTIONAL;
    int rc = syn_parse_std();
    if (rc) return rc;
    if (later_group) syn_opts_reset();
    const int rc0 = syn_opt_present("rc0", 1, 0);
    if ((rc = syn_opts_check()) != 0) return rc;
    // Cleared for the first group only; clearing it in later ones would lose an earlier group's
    // failure.
    if (!later_group) s_assert_failed = 0;

    int first = g_parsed.first, last = g_parsed.last;
    // When neither expression varies, the first observation answers for the whole range. The if
    // condition must be invariant as well, since otherwise it could exclude the first observation
    // and admit a later one. An empty range stays empty and ends as a null assertion.
    if (exp_is_obs_invariant(&g_exp_eq) && (!g_parsed.if_given || exp_is_obs_invariant(&g_exp_if))) {
        if (last > first) last = first;
        if (g_set.debug) out_text("*");
    }
    int tested = 0, contradictions = 0;
    for (int i = first; i <= last; ++i) {
        if (int brk = sys_poll_step()) return brk;
        if (!exp_eval_if(i)) continue;
        ++tested;
        // Only an exact zero contradicts; a missing value is nonzero and passes.
        if (exp_eval_num(&g_exp_eq, i) == 0) ++contradictions;
    }

    const bool by = g_flags.by_state != 0;
    bool printed = false;
    if (tested == 0) {
        out_styled(STYLE_INPUT, "(null assertion)");
        printed = true;
    } else if (contradictions > 0 && tested > 1) {
        s_assert_failed = 1;
        out_styled_printf(STYLE_INPUT, "%d contradiction%s out of %d", contradictions,
                          contradictions == 1 ? "" : "s", tested);
        printed = true;
    } else if (contradictions > 0) {
        s_assert_failed = 1;
        // Without by the closing message below says the same, so a single failed test prints
        // nothing here.
        if (by) {
            out_styled(STYLE_INPUT, "assertion is false");
            printed = true;
        }
    }
    // Earlier groups return 0 even after a failure, leaving the verdict to the last group.
    if (by && !g_flags.last_by_group) return 0;
    if (printed) out_newline();
    if (!s_assert_failed) return 0;
    if (by) out_text("\n\n");
    out_styled(STYLE_ERROR, "assertion is false\n");
    // With rc0 the message still appears, but the command returns 0.
    return rc0 ? 0 : RC_ASSERTION_FALSE;
}
