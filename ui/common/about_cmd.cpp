// The about command: the identification lines and the physical memory.
#include <cstdio>
#include <cstring>

#include "engine/output.h"
#include "ui/common/about_text.h"
#include "ui/ui_cmds.h"

namespace {

// The amount as "<n> KB" and the given line ends, led by blanks to fill
// width characters with them.
void print_amount(unsigned long long kb, const char* ends, int width) {
    char text[64];
    std::snprintf(text, sizeof text, "%llu KB%s", kb, ends);
    const int pad = width - static_cast<int>(std::strlen(text));
    out_styled_printf(STYLE_RESULT, "%*s%s", pad > 0 ? pad : 0, "", text);
}

}  // namespace

int cmd_about(int) {
    for (int i = 0; i < ABOUT_LINES; ++i) {
        out_styled(STYLE_TEXT, about_line(i));
        out_styled(STYLE_TEXT, "\n");
    }
    unsigned long long total = 0, available = 0;
    if (about_memory_kb(&total, &available)) {
        out_styled(STYLE_TEXT, "Total physical memory: ");
        print_amount(total, "\n", 15);
        out_styled(STYLE_TEXT, "Available physical memory: ");
        print_amount(available, "\n\n", 12);
    }
    return 0;
}
