// Text as the character-cell windows show it: UTF-8 decoded, invalid bytes taken as Latin-1, one column per character.
#include "ui/common/text_cells.h"

namespace {

// The length of the valid UTF-8 sequence at p (0 when there is none) and
// its code point.
size_t utf8_sequence(std::string_view s, size_t p, char32_t* out) {
    const unsigned char c = static_cast<unsigned char>(s[p]);
    size_t n;
    char32_t cp;
    char32_t least;
    if (c < 0x80) {
        *out = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        n = 2, cp = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, cp = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, cp = c & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (p + n > s.size()) return 0;
    for (size_t i = 1; i < n; ++i) {
        const unsigned char t = static_cast<unsigned char>(s[p + i]);
        if ((t & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are
    // not characters.
    if (cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 0;
    *out = cp;
    return n;
}

}  // namespace

std::u32string text_decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t p = 0; p < text.size();) {
        char32_t cp = 0;
        const size_t n = utf8_sequence(text, p, &cp);
        if (n == 0) {
            out.push_back(static_cast<unsigned char>(text[p]));
            ++p;
        } else {
            out.push_back(cp);
            p += n;
        }
    }
    return out;
}

int text_columns(std::string_view text) {
    int columns = 0;
    for (size_t p = 0; p < text.size(); ++columns) {
        char32_t cp = 0;
        const size_t n = utf8_sequence(text, p, &cp);
        p += n == 0 ? 1 : n;
    }
    return columns;
}

void text_cell_starts(std::string_view text, std::vector<int>* starts) {
    starts->clear();
    for (size_t p = 0; p < text.size();) {
        starts->push_back(static_cast<int>(p));
        char32_t cp = 0;
        const size_t n = utf8_sequence(text, p, &cp);
        p += n == 0 ? 1 : n;
    }
    starts->push_back(static_cast<int>(text.size()));
}

std::u32string text_shown(std::string_view text, bool keep_line_ends) {
    std::u32string chars = text_decode(text);
    for (char32_t& c : chars) {
        if (keep_line_ends && (c == '\r' || c == '\n' || c == '\t')) continue;
        if (c < 0x20) c = 0x2400 + c;            // the control pictures
        else if (c == 0x7F) c = 0x2421;
        else if ((c >= 0x80 && c <= 0x9F) || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
                 (c >= 0x2066 && c <= 0x2069))
            c = 0xFFFD;                          // C1 controls and direction marks
    }
    return chars;
}
