// order, move, rename and format: the place, name and display format of variables.
#include <cstring>

#include "data/dataset.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/parser.h"
#include "engine/tokenizer.h"
#include "engine/varlist.h"

// Carries out four commands that change where variables stand, what they are called or how they
// are shown. Three of them first set in g_accept what the standard parser may take, then call it
// and read the variables from g_parsed; cmd_rename reads its words straight from the tokenizer.
int cmd_order(int) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    int rc = syn_parse_std();
    if (rc) return rc;
    return syn_order_varlist() ? err_report(ERR_NO_ROOM_OBS) : 0;
}

int cmd_move(int) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    int rc = syn_parse_std();
    if (rc) return rc;
    if (g_parsed.nvars < 2) return err_report(ERR_TOO_FEW_VARS);
    if (g_parsed.nvars > 2) return err_report(ERR_TOO_MANY_VARS);
    return syn_move_var(g_parsed.vars[0], g_parsed.vars[1]) ? err_report(ERR_NO_ROOM_OBS) : 0;
}

int cmd_rename(int) {
    if (g_flags.by_state) return err_report(ERR_NOT_WITH_BY);
    const char* t = tok_next(TOK_STD);
    if (!*t) return err_required("varname");
    const int v = var_lookup(t, VAR_LOOKUP_FIND);
    // A failed lookup is minus a return code and its message is already out, so only the sign is
    // turned.
    if (v < 0) return -v;
    t = tok_next(TOK_STD);
    if (!*t) return err_required("varname");
    // A longer word is cut to the eight characters a name can hold.
    char name[VAR_NAME_SIZE];
    tok_copy_bounded(name, t, sizeof name);
    t = tok_next(TOK_STD);
    if (*t) return err_not_allowed(t);
    return var_rename(v, name);
}

int cmd_format(int) {
    g_accept.varlist = ACCEPT_REQUIRED;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    // The format text stands after the variable list, so the parser has to leave it for the
    // tok_next calls below.
    g_accept.leftover = 1;
    int rc = syn_parse_std();
    if (rc) return rc;
    const char* t = tok_next(TOK_STD);
    if (!*t) return err_required("%fmt");
    if (*t != '%') return err_report(ERR_FORMAT);
    if (g_ds.nvar == 0) return err_report(ERR_NO_VARIABLES);
    const bool str = var_type_is_string(g_ds.type[g_parsed.vars[0] - 1]);
    for (int k = 1; k < g_parsed.nvars; ++k)
        if (var_type_is_string(g_ds.type[g_parsed.vars[k] - 1]) != str) return err_report(ERR_FORMAT);
    // The rest of the format is read with blanks as the only separators, so
    // that "%-12.0gc" and "%d" forms come whole.
    char text[VAR_FORMAT_SIZE + 1] = "%";
    const char* rest = tok_next(" ");
    // The % already in text counts toward the size: with 12 bytes, rest may hold 10 characters,
    // leaving one for the NUL.
    if (std::strlen(rest) > VAR_FORMAT_SIZE - 2) return err_report(ERR_FORMAT);
    std::strcat(text, rest);
    DisplayFormat fmt;
    // Neither mode includes the 10 for centring, so %~12s is refused here.
    if (var_parse_format(text, str ? 2 : 1, &fmt)) return err_report(ERR_FORMAT);
    if (*tok_next(TOK_STD)) return err_report(ERR_FORMAT);
    // The first write comes after the last test, so a refused command changes no format.
    for (int k = 0; k < g_parsed.nvars; ++k) var_set_format(g_parsed.vars[k], text);
    return 0;
}
