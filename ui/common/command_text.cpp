// The text rules of the Command window: what a paste inserts and how much of a line is handed over.
#include "ui/common/command_text.h"

std::string cmdwin_first_line(std::string_view text) {
    const size_t start = text.find_first_not_of("\r\n");
    if (start == std::string_view::npos) return {};
    const size_t end = text.find_first_of(std::string_view("\r\n\0", 3), start);
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

std::string cmdwin_clip(std::string_view text, size_t max) {
    if (text.size() <= max) return std::string(text);
    size_t end = max;
    // Back off over continuation bytes to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

std::string cmdwin_line(std::string_view text) {
    std::string line = cmdwin_clip(text);
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line;
}
