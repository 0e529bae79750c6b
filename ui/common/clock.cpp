// The tick source of the windows' timers and waits.
#include "ui/common/clock.h"

#include "platform/platform.h"

namespace {
int64_t (*s_source)() = nullptr;
}

int64_t ui_ticks() { return s_source ? s_source() : plat_monotonic_ms(); }

void ui_set_tick_source(int64_t (*source)()) { s_source = source; }
