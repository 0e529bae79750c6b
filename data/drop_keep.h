// Dropping and keeping variables and observations, with the sort-key
// helpers they use.
#pragma once

#include <vector>

// Drops the parsed varlist's variables (keep 0) or every other variable
// but the estimation-sample marker (keep 1); 0 or a return code.
int dat_drop_vars(int keep);
// Drops (mode 0) or keeps (mode 1) the observations the current if and in
// select, or (mode 3) drops those of the selection whose value of v equals
// its value at observation j; under by the work completes after the last
// group. 0 or a return code.
int dat_drop_obs(int mode, int v, int j);
// Moves the observations whose mark (indexed by observation, from 1) is 0
// to the front, keeping their order; kept is their number. The marks move
// with their observations.
void dat_compact_obs(std::vector<unsigned char>& marks, int kept);
// Ends the sort key at its first entry naming a variable of the parsed varlist.
void dat_sortkey_drop_varlist();
// The position (from 0) of v in the sort key, or -1.
int dat_sortkey_position(int v);
// Ends the sort key at the position (positions outside 0 .. 2047 are ignored).
void dat_sortkey_truncate(int position);
