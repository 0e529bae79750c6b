// Held sets of estimation results, for the commands that discard them.
#pragma once

// Sets of results that `estimates hold` keeps at once.
constexpr int EST_HOLD_SLOTS = 10;

// Frees held slot p: its objects and, when it is the hold's own marker,
// the variable of the hold name.
void est_hold_drop(int p);
void est_hold_drop_all();
// Gives every object of the kind whose name begins with "S_E_" the new
// kind, or frees it when the new kind is -1.
void est_se_objects_retype(int kind, int new_kind);
