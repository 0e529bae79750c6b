// Display formats of variables: validation and the plain form.
#include <cstdio>
#include <cstring>

#include "data/dataset.h"
#include "data/dates.h"

namespace {

// Checks a display format character by character and reduces a stored format to one without a
// justification mark or comma. var_parse_format returns 0 for a valid text and 1 otherwise; it
// fills a local structure and copies it out only on success, so a refused text leaves the caller's
// structure as it was, and out may be null. var_format_plain copies simple texts as they stand and
// calls the parser only for those with a mark or a final c.
constexpr size_t FORMAT_MAX = VAR_FORMAT_SIZE - 1;
// The only width of the hexadecimal form.
constexpr int HEX_WIDTH = 21;
constexpr int WIDTH_MAX = 99;
// The plain format given for a stored format that does not parse.
constexpr const char* PLAIN_FALLBACK = "%9.0g";

enum { MODE_ANY = 0, MODE_NO_STRING = 1, MODE_STRING = 2, MODE_ANY_PLAIN = 3, MODE_CENTRE = 10 };

// Reads 1 to 3 digits; -1 when there are none or more than 3.
int read_number(const char*& p) {
    int n = 0, digits = 0;
    while (*p >= '0' && *p <= '9') {
        if (++digits > 3) return -1;
        n = n * 10 + (*p++ - '0');
    }
    return digits ? n : -1;
}

bool date_prefixed(const char* text, char letter) {
    return text[1] == letter || (text[1] == '-' && text[2] == letter);
}

}  // namespace

int var_parse_format(const char* text, int mode, DisplayFormat* out) {
    DisplayFormat f{1, 0, 0, 'g', 'g', ' '};
    const bool centring = mode >= MODE_CENTRE;
    // The mode packs two settings: 12 is 2 (string formats only) plus 10, so base becomes 2 and
    // centring is allowed.
    const int base = mode % MODE_CENTRE;
    if (text[0] != '%' || std::strlen(text) > FORMAT_MAX) return 1;
    if (date_prefixed(text, 'd')) {
        if (base == MODE_STRING || !exp_date_format_parse_d(text, &f)) return 1;
        if (out) *out = f;
        return 0;
    }
    if (date_prefixed(text, 't')) {
        if (base == MODE_STRING) return 1;
        char numeric[VAR_FORMAT_SIZE + 8];
        if (exp_date_format_t_to_d(text, numeric, sizeof numeric) == 'g')
            return var_parse_format(numeric, MODE_NO_STRING, out);
        if (!exp_date_format_parse_t(text, &f)) return 1;
        if (out) *out = f;
        return 0;
    }
    const char* p = text + 1;
    if (*p == '-') {
        f.just = -1;
        ++p;
    } else if (*p == '~') {
        if (!centring) return 1;
        f.just = 0;
        ++p;
    }
    const int width = read_number(p);
    if (width < 1 || width > WIDTH_MAX) return 1;
    f.width = width;
    if (*p == 's') {
        if (base == MODE_NO_STRING || p[1]) return 1;
        f.cls = 's';
        f.type = 's';
        if (out) *out = f;
        return 0;
    }
    // The ~ mark is accepted above for the sake of strings; a centred number such as %~9.0g is
    // refused even when centring is allowed.
    if (base == MODE_STRING || f.just == 0) return 1;
    if (*p == 'x') {
        if (p[1] || width != HEX_WIDTH) return 1;
        f.type = 'x';
        if (out) *out = f;
        return 0;
    }
    if (*p++ != '.') return 1;
    const int dec = read_number(p);
    // Decimals must be fewer than the width: %9.8f passes and %9.9f does not. A missing number
    // reads as -1 and fails here too.
    if (dec < 0 || dec >= width) return 1;
    f.decimals = dec;
    const char kind = *p++;
    if (kind != 'e' && kind != 'f' && kind != 'g') return 1;
    f.type = kind;
    f.cls = kind == 'f' ? 'f' : 'g';
    // After e the c is not consumed, so %9.2ec fails at the end-of-text test below while %9.2fc
    // passes.
    if (kind != 'e' && *p == 'c') {
        f.comma = 'c';
        ++p;
    }
    if (*p) return 1;
    if (out) *out = f;
    return 0;
}

void var_format_plain(char* out, const char* stored, int mode) {
    constexpr int MODE_OLD_RELEASE = 5;
    if (mode == MODE_OLD_RELEASE && stored[0] == '%') {
        if (date_prefixed(stored, 't')) {
            std::snprintf(out, VAR_FORMAT_SIZE, "%s", PLAIN_FALLBACK);
            return;
        }
        if (date_prefixed(stored, 'd')) {
            std::snprintf(out, VAR_FORMAT_SIZE, "%%d");
            return;
        }
    }
    const size_t len = strnlen(stored, FORMAT_MAX);
    const bool plain_start = len < 2 || (stored[1] != '-' && stored[1] != '~');
    // With no mark after the % and no final c there is nothing to strip, so the text is copied
    // without being parsed.
    if (plain_start && (len == 0 || stored[len - 1] != 'c')) {
        std::snprintf(out, VAR_FORMAT_SIZE, "%.*s", static_cast<int>(len), stored);
        return;
    }
    DisplayFormat f;
    if (var_parse_format(stored, MODE_ANY_PLAIN, &f)) {
        std::snprintf(out, VAR_FORMAT_SIZE, "%s", PLAIN_FALLBACK);
        return;
    }
    if (f.just == 1 && f.comma != 'c') {
        std::snprintf(out, VAR_FORMAT_SIZE, "%.*s", static_cast<int>(len), stored);
    } else if (f.type == 's' || f.type == 'd') {
        // Skips the % and the mark: %-12s has length 5, and its last 3 characters behind a new %
        // give %12s.
        std::snprintf(out, VAR_FORMAT_SIZE, "%%%.*s", static_cast<int>(len) - 2, stored + 2);
    } else {
        // Built from the parsed parts, so mark and comma both fall away: %-12.2fc becomes %12.2f.
        std::snprintf(out, VAR_FORMAT_SIZE, "%%%d.%d%c", f.width, f.decimals, f.type);
    }
}
