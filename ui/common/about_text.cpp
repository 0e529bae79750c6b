// The program's identification lines and memory figures, as the about box and the about command show them.
#include "ui/common/about_text.h"

#include <cstdint>
#include <string_view>

#include "engine/memory.h"
#include "engine/messages.h"

namespace {
// The identification lines are the non-empty lines of the start-up banner.
struct IdentLines {
    std::string lines[ABOUT_LINES];
    IdentLines() {
        std::string_view banner = out_msg_text(0);
        int n = 0;
        while (!banner.empty() && n < ABOUT_LINES) {
            const size_t end = banner.find('\n');
            const std::string_view line = banner.substr(0, end);
            if (!line.empty()) lines[n++] = line;
            banner = end == std::string_view::npos ? std::string_view{} : banner.substr(end + 1);
        }
    }
};
}  // namespace

const char* about_line(int i) {
    static const IdentLines ident;
    return i >= 0 && i < ABOUT_LINES ? ident.lines[i].c_str() : "";
}

bool about_memory_kb(unsigned long long* total_kb, unsigned long long* available_kb) {
    uint64_t total = 0, available = 0;
    if (!sys_phys_memory(&total, &available)) return false;
    *total_kb = total / 1024;
    *available_kb = available / 1024;
    return true;
}
