// The tick source of the windows' timers and waits, replaceable in tests.
#pragma once
#include <cstdint>

// Milliseconds of a monotonic clock: the platform's, unless a test has put
// its own source in place.
int64_t ui_ticks();
// Puts a tick source in place; null restores the platform's clock.
void ui_set_tick_source(int64_t (*source)());
