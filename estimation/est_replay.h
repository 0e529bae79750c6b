// The end of an estimation command, shared by a fit and a replay: the display at the line's level() and the unconverged return under by.
#pragma once

#include "estimation/est_table.h"

// Runs display (a callable returning a return code) with the tables'
// confidence level taken from the line's level() option (level, 0 for the
// default), then puts the default level back whatever display returned.
template <class Display>
int est_display_at_level(int level, Display&& display) {
    est_table_set_level(level);
    const int rc = display();
    est_table_set_level(0);
    return rc;
}

// Estimators whose display returns 430 for a fit that did not converge show
// each by-group's results all the same and return 430 once, after the last
// group, when any group did not converge. A command keeps one of these as a
// static, so that it lasts across the groups of its by run.
struct EstUnconverged {
    bool any = false;
    // Forgets an earlier run at the first group, or outside by.
    void begin();
    // The command's return code from its display's.
    int rc(int display_rc);
};
