// The return and sreturn commands and their listings.
#include <cstring>
#include <string>

#include "data/dataset.h"
#include "data/expr.h"
#include "engine/macros.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/programs.h"
#include "engine/results.h"
#include "engine/tokenizer.h"

namespace {

// Program classes of g_level.prog_class that may set r() and s().
constexpr int CLASS_R = 1;
constexpr int CLASS_S = 2;
// Modes of the macro definition routine that store a pending r() macro and
// an s() macro.
constexpr int LOCAL_MODE_RETURN = 4;
constexpr int LOCAL_MODE_SRETURN = 6;
// dir and drop are recognised but do nothing useful.
constexpr int RC_NOT_IMPLEMENTED = 9999;

// Consumes one more token, so a handler calls it only once its own arguments are read; a leftover
// word becomes a syntax error.
int nothing_follows() { return tok_next(TOK_STD)[0] == '\0' ? 0 : err_report(ERR_SYNTAX); }

// A name for a result: present and valid (with its message).
int read_result_name(char* name) {
    // The token goes into the caller's own buffer, which lets return_matrix hold two names at
    // once. An empty token means the line ended too early.
    tok_copy_bounded(name, tok_next(TOK_STD), TOKEN_SIZE);
    if (!*name) return err_report(ERR_SYNTAX);
    return var_check_name(name, 1);
}

// return scalar name = exp
int return_scalar() {
    char name[TOKEN_SIZE];
    if (int rc = read_result_name(name)) return rc;
    // These settings tell syn_parse_std what the rest of the line may hold, so they must be in
    // place before it runs: a numeric expression is required, while a variable list or an if
    // condition is refused.
    g_accept.exp = ACCEPT_REQUIRED;
    g_accept.exp_kind = EXP_KIND_NUMERIC;
    g_accept.varlist = ACCEPT_NOT;
    g_accept.ifcond = ACCEPT_NOT;
    if (int rc = syn_parse_std()) return rc;
    // The expression is evaluated a single time, at g_parsed.first, so the result is one number
    // and not one per observation.
    double v = exp_eval_num(&g_exp_eq, g_parsed.first);
    return res_post_pending_scalar(name, v);
}

// return matrix name matname
int return_matrix() {
    char name[TOKEN_SIZE], matrix[TOKEN_SIZE];
    if (int rc = read_result_name(name)) return rc;
    if (int rc = read_result_name(matrix)) return rc;
    if (int rc = nothing_follows()) return rc;
    return res_matrix_post(name, matrix);
}

// The end of the line is checked first because res_return_add clears r() once it has moved the
// results; a mistyped line must leave them as they were.
int return_add() {
    if (int rc = nothing_follows()) return rc;
    if (int rc = res_return_add()) return rc;
    return sys_poll_step();
}

}  // namespace

// The keyword is recognised before the program class is tested, so an unknown word is a syntax
// error in any program, while a known one outside an r-class program gives ERR_NOT_RCLASS. The
// forms dir, list and clear skip the class test.
int cmd_return(int) {
    std::string word = tok_next(TOK_STD);
    const char* w = word.c_str();
    const bool rclass = g_level.prog_class == CLASS_R;
    if (syn_abbrev_match(w, "local", 3))
        return rclass ? mac_define(LOCAL_MODE_RETURN) : err_report(ERR_NOT_RCLASS);
    if (syn_abbrev_match(w, "scalar", 3)) return rclass ? return_scalar() : err_report(ERR_NOT_RCLASS);
    if (syn_abbrev_match(w, "matrix", 3)) return rclass ? return_matrix() : err_report(ERR_NOT_RCLASS);
    if (syn_abbrev_match(w, "add", 3)) return rclass ? return_add() : err_report(ERR_NOT_RCLASS);
    if (syn_abbrev_match(w, "dir", 3)) {
        if (int rc = nothing_follows()) return rc;
        return RC_NOT_IMPLEMENTED;
    }
    if (syn_abbrev_match(w, "drop", 4)) return rclass ? RC_NOT_IMPLEMENTED : err_report(ERR_NOT_RCLASS);
    if (syn_abbrev_match(w, "list", 2)) return res_list(RES_CLASS_R, false);
    if (syn_abbrev_match(w, "clear", 5)) {
        if (int rc = nothing_follows()) return rc;
        // Only the results pending at the current level go; r() itself keeps its contents.
        res_clear_pending();
        return 0;
    }
    return err_report(ERR_SYNTAX);
}

// Follows the pattern of cmd_return with the s-class test. There is no pending stage here: local
// stores straight into s(), and clear empties s() itself, whatever the class of the program.
int cmd_sreturn(int) {
    std::string word = tok_next(TOK_STD);
    const char* w = word.c_str();
    const bool sclass = g_level.prog_class == CLASS_S;
    if (syn_abbrev_match(w, "local", 3))
        return sclass ? mac_define(LOCAL_MODE_SRETURN) : err_report(ERR_NOT_SCLASS);
    if (syn_abbrev_match(w, "drop", 4)) return sclass ? RC_NOT_IMPLEMENTED : err_report(ERR_NOT_SCLASS);
    if (syn_abbrev_match(w, "list", 2)) return res_list(RES_CLASS_S, false);
    if (syn_abbrev_match(w, "clear", 5)) {
        if (int rc = nothing_follows()) return rc;
        res_clear_s();
        return 0;
    }
    return err_report(ERR_SYNTAX);
}
