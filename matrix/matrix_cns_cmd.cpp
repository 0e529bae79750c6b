// matrix makeCns and matrix dispCns: the constraint matrix of posted results.
#include <string>

#include "engine/memory.h"
#include "engine/messages.h"
#include "engine/results.h"
#include "engine/tokenizer.h"
#include "estimation/est_constraints.h"
#include "estimation/est_kinds.h"
#include "matrix/matrix_cmd_internal.h"

// Saves the kind at entry and writes it back after the build, on failure too, so the posted kind
// survives this command. The rest of the line is copied and the cursor moved past it before the
// build gets the copy.
int cmd_matrix_makecns() {
    if (!est_kind_posted(g_est_kind)) return err_report(ERR_NO_ESTIMATES);
    const int kind = g_est_kind;
    const std::string rest = g_tok.cursor;
    g_tok.cursor += rest.size();
    mem_obj_free_named(EST_CNS_NAME, OBJ_EST);
    const int rc = est_cns_build(kind, rest.c_str());
    // A failed build leaves no constraint matrix behind.
    if (rc) mem_obj_free_named(EST_CNS_NAME, OBJ_EST);
    g_est_kind = kind;
    return rc;
}

int cmd_matrix_dispcns() {
    const char* p = g_tok.cursor;
    while (*p == ' ' || *p == '\t') ++p;
    // Takes no arguments; trailing text is refused before the estimates are checked.
    if (*p) return err_report(ERR_SYNTAX);
    if (!est_kind_posted(g_est_kind)) return err_report(ERR_NO_ESTIMATES);
    return est_cns_show(g_est_kind);
}
