// The discard command: forgets auto-loaded programs and the leftovers of
// earlier commands (saved varlists, last command lines, postfile records,
// r() and e() results).
#include "engine/engine_cmds.h"
#include "engine/memory.h"
#include "engine/parser.h"
#include "engine/programs.h"
#include "engine/results.h"
#include "estimation/est_post.h"
#include "estimation/est_hold.h"

int cmd_discard(int) {
    g_accept.varlist = ACCEPT_NOT;
    g_accept.ifcond = ACCEPT_NOT;
    g_accept.in = ACCEPT_NOT;
    int rc = syn_parse_std();
    if (rc) return rc;
    est_clear(true);
    const int kinds[] = {OBJ_DISCARD, OBJ_VARLIST, OBJ_LAST_COMMAND, OBJ_POSTFILE};
    for (int kind : kinds) mem_obj_drop_type(kind);
    est_hold_drop_all();
    est_se_objects_retype(OBJ_GLOBAL_MACRO, -1);
    res_clear_r_result();
    prog_discard_ado();
    return 0;
}
