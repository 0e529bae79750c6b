// The program's identification lines and memory figures, as the about box and the about command show them.
#include "ui/common/about_text.h"

#include <cstdint>

#include "engine/memory.h"

namespace {
const char* const LINES[ABOUT_LINES] = {
    "Pseudo-Velarion Orvex 6.0",
    "Statistics and data analysis",
    ("Built " __DATE__),
};
}

const char* about_line(int i) { return i >= 0 && i < ABOUT_LINES ? LINES[i] : ""; }

bool about_memory_kb(unsigned long long* total_kb, unsigned long long* available_kb) {
    uint64_t total = 0, available = 0;
    if (!sys_phys_memory(&total, &available)) return false;
    *total_kb = total / 1024;
    *available_kb = available / 1024;
    return true;
}
