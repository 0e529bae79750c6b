// The error command: prints the standard message of a user-visible return code
// and returns that code.
#include "engine/engine_cmds.h"

#include "data/expr.h"
#include "data/missing.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/parser.h"

namespace {

// Largest return code; negative, larger and missing values become it.
constexpr int RC_MAX = 32767;

}  // namespace

int cmd_error(int) {
    // error exp: the whole line is the expression, as if it began with "=".
    g_accept.exp = ACCEPT_REQUIRED;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    g_accept.varlist = ACCEPT_NOT;
    syn_implied_exp();
    if (syn_parse_std() != 0) return 197;
    double value = 0;
    if (exp_eval_scalar(g_parsed.exp_text, &value) != 0) return 197;
    int rc = RC_MAX;
    if (!is_missing(value) && value >= 0 && value <= RC_MAX) rc = static_cast<int>(value);
    OutStyleGuard style(STYLE_ERROR);
    err_print_user_code(rc);
    return rc;
}
