// The %-escapes of addresses.
#include "engine/url_escapes.h"

#include "engine/char_class.h"

namespace {

// The value of a hexadecimal digit, or -1.
int hex_value(char c) {
    if (is_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte of the %-escape at the start of text, or -1 when none starts there.
int escaped_byte(std::string_view text) {
    if (text.size() < 3 || text[0] != '%') return -1;
    const int high = hex_value(text[1]), low = hex_value(text[2]);
    // For "%C3" this is 12 * 16 + 3 = 195; the result stays an int so that -1 differs from every
    // byte value.
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

}  // namespace

// A "%" gets no special care: if carried accepts it, "%41" in the text passes unchanged and
// file_url_unescaped reads it as "A".
std::string file_url_escaped(std::string_view text, bool (*carried)(unsigned char)) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, so that a byte above 127 gives indexes 0 to 15 into HEX.
        const auto c = static_cast<unsigned char>(ch);
        if (carried(c)) {
            out += ch;
        } else {
            out += '%';
            out += HEX[c >> 4];
            out += HEX[c & 15];
        }
    }
    return out;
}

std::string file_url_unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const int c = escaped_byte(text.substr(i));
        // The first test also catches -1. For "%0A" only the "%" is copied here, and the next
        // passes copy the digits.
        if (c < ' ' || c == 127) {
            out += text[i];
        } else {
            out += static_cast<char>(c);
            // Skips the digits, so a decoded "%" starts no new escape: "%2541" gives "%41".
            i += 2;
        }
    }
    return out;
}

size_t file_url_length(std::string_view address) {
    size_t n = 0;
    // Control escapes count as one byte too: "%0A" adds 1 here, though file_url_unescaped keeps
    // its three characters.
    for (size_t i = 0; i < address.size(); ++n) i += escaped_byte(address.substr(i)) < 0 ? 1 : 3;
    return n;
}
