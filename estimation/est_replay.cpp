// The unconverged return of estimation commands across the groups of by.
#include "estimation/est_replay.h"

#include "engine/interp_state.h"

namespace {

constexpr int RC_UNCONVERGED = 430;

}  // namespace

void EstUnconverged::begin() {
    if (g_flags.by_state != 2) any = false;
}

int EstUnconverged::rc(int display_rc) {
    if (display_rc == RC_UNCONVERGED) any = true;
    else if (display_rc) return display_rc;
    const bool last = g_flags.by_state == 0 || g_flags.last_by_group;
    return last && any ? RC_UNCONVERGED : 0;
}
