// The interpreter's per-level state at the top level.
#include "engine/level_state.h"

#include "engine/macros.h"

LevelState g_level = {
    .reader = nullptr,
    .delimit = 0,
    .delay = 0,
    .local_level = LOCAL_LEVEL_BASE,
    .nesting = 0,
    .prog_name = "",
    .prog_owner = "",
    .prog_class = 0,
    .prog_line = 0,
    .start_version = 600,
    .start_out_level = 0,
    .preserve_state = -1,
};
