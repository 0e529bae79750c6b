// Tokenizer over the current command line, and the syntax of numbers.
#include "engine/tokenizer.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data/missing.h"
#include "engine/char_class.h"
#include "engine/interp_state.h"
#include "engine/messages.h"

Tokenizer g_tok;

const char* const TOK_STD = " \\\"'`~:;,<>/?!@|#$%^&*()-+=[]{}";
const char* const TOK_NUMERIC = " \\\"'`~:;,<>/?!@|#$%^&*()=[]{}";
const char* const TOK_FILENAME = " \"'`;,<>()=[]{}|";
const char* const TOK_NOPAREN = " \\\"'`~:;,<>/?!@|#$%^&*-+=[]{}";
const char* const TOK_POINT = " .\\\"'`~:;,<>/?!@|#$%^&*()-+=[]{}";

namespace {

// Numbers of at most this many digits are exact in a double (10^15 < 2^53).
constexpr int PLAIN_DIGITS = 15;
// The powers of ten up to 10^15, each exact in a double.
constexpr double PLAIN_POW10[PLAIN_DIGITS + 1] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

bool in_set(char c, const char* set) {
    return c != '\0' && std::strchr(set, c) != nullptr;
}

// Separators that join a following "=" into one token: <= >= == != ~=.
bool joins_equals(char c) { return c == '<' || c == '>' || c == '=' || c == '!' || c == '~'; }

// Compound-quoted text after its opening pair: nested pairs are copied as
// written; the matching closing pair ends the token and is skipped.
const char* scan_compound(const char* s, char* dest, int& n, int limit) {
    int depth = 1;
    for (;;) {
        if (*s == '\0') return s;
        if (s[0] == '"' && s[1] == '\'' && depth == 1) return s + 2;
        if (n >= limit) return s;
        if ((s[0] == '`' && s[1] == '"') || (s[0] == '"' && s[1] == '\'')) {
            depth += (s[0] == '`') ? 1 : -1;
            dest[n++] = *s++;
            if (n < limit) dest[n++] = *s++;
            continue;
        }
        dest[n++] = *s++;
    }
}

// Reads the token at the cursor into dest, keeping at most limit characters;
// a longer token is cut and the cursor left inside it.
char* tok_scan(char* dest, int limit, const char* seps) {
    if (seps == nullptr) seps = "";
    const char* s = g_tok.cursor;
    while (*s == ' ') ++s;
    g_tok.token_start = s;
    int n = 0;
    if (*s == '\0') {
        // end of the text: an empty token
    } else if (s[0] == '`' && s[1] == '"') {
        dest[n++] = '"';
        s = scan_compound(s + 2, dest, n, limit);
    } else if (*s == '"') {
        dest[n++] = *s++;
        while (*s != '\0' && *s != '"' && n < limit) dest[n++] = *s++;
        if (*s == '"') ++s;
    } else if (in_set(*s, seps)) {
        dest[n++] = *s++;
        if (joins_equals(dest[0]) && *s == '=') dest[n++] = *s++;
    } else {
        while (*s != '\0' && !in_set(*s, seps) && n < limit) dest[n++] = *s++;
    }
    dest[n] = '\0';
    g_tok.cursor = s;
    return dest;
}

// Integer syntax: blanks, an optional sign, digits and nothing after them.
int int_syntax(const char* t) {
    while (*t == ' ') ++t;
    if (*t == '+' || *t == '-') ++t;
    if (!is_digit(*t)) return 2;
    while (is_digit(*t)) ++t;
    return *t == '\0' ? 0 : 1;
}

}  // namespace

void tok_set_input(const char* text) {
    g_tok.cursor = text ? text : "";
    g_tok.pushed_back = 0;
}

char* tok_next(const char* seps) {
    if (g_tok.pushed_back) {
        g_tok.pushed_back = 0;
        return g_tok.token;
    }
    return tok_scan(g_tok.token, TOKEN_MAX, seps);
}

void tok_unget() { g_tok.pushed_back = 1; }

char* tok_next_into(char* buffer, const char* seps) {
    if (g_tok.pushed_back) {
        g_tok.pushed_back = 0;
        tok_copy_bounded(buffer, g_tok.token, TOKEN_SIZE);
        return buffer;
    }
    return tok_scan(buffer, MACRO_MAX, seps);
}

int tok_filename(char* buffer) {
    // A name is longer than a token may be: it is read afresh from its
    // start (a word pushed back is read again), into room for one
    // character more than fits, so that a name too long is seen and
    // refused rather than cut.
    if (g_tok.pushed_back) {
        g_tok.pushed_back = 0;
        g_tok.cursor = g_tok.token_start;
    }
    std::string word(TOK_FILENAME_SIZE + 1, '\0');
    tok_scan(word.data(), TOK_FILENAME_SIZE, TOK_FILENAME);
    const char* t = word.c_str();
    tok_copy_bounded(g_tok.token, t, TOKEN_SIZE);
    if (t[0] == '"') ++t;
    else if (std::strcmp(t, ",") == 0 || std::strcmp(t, ")") == 0) t = "";
    if (std::strlen(word.c_str()) >= static_cast<size_t>(TOK_FILENAME_SIZE)) {
        buffer[0] = '\0';
        return ERR_NAME_TOO_LONG;
    }
    tok_copy_bounded(buffer, t, TOK_FILENAME_SIZE);
    return buffer[0] == '\0' ? TOK_BAD_FILENAME : 0;
}

int tok_expect_char(char c) {
    const char* t = tok_next(TOK_STD);
    bool ok = (c == '\0') ? t[0] == '\0' : (t[0] == c && t[1] == '\0');
    if (!ok) return err_report(ERR_SYNTAX);
    return sys_poll_step();
}

char* tok_copy_bounded(char* dest, const char* src, int n) {
    if (n <= 0) return dest;
    int i = 0;
    for (; i < n - 1 && src[i] != '\0'; ++i) dest[i] = src[i];
    dest[i] = '\0';
    return dest + i;
}

char* tok_lowercase(char* text) {
    for (; *text != '\0'; ++text)
        if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
    return text;
}

int tok_find_any(const char* text, const char* set) {
    for (int i = 0; text[i] != '\0'; ++i)
        if (in_set(text[i], set)) return i;
    return -1;
}

const char* tok_skip_quoted(const char* p) {
    if (p[0] == '`' && p[1] == '"') {
        int depth = 1;
        p += 2;
        while (*p && depth > 0) {
            if (p[0] == '`' && p[1] == '"') {
                ++depth;
                p += 2;
            } else if (p[0] == '"' && p[1] == '\'') {
                --depth;
                p += 2;
            } else {
                ++p;
            }
        }
    } else if (*p == '"') {
        ++p;
        while (*p && *p != '"') ++p;
        if (*p) ++p;
    }
    return p;
}

int tok_parse_int(const char* text, int* result) {
    int rc = int_syntax(text);
    if (rc != 0) return rc;
    long long v = std::strtoll(text, nullptr, 10);
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    *result = static_cast<int>(v);
    return 0;
}

int tok_parse_long(const char* text, long long* result) {
    int rc = int_syntax(text);
    if (rc != 0) return rc;
    *result = std::strtoll(text, nullptr, 10);
    return 0;
}

int tok_parse_double(const char* text, double* result) {
    return tok_parse_double_n(text, std::strlen(text), result);
}

int tok_parse_double_n(const char* text, std::size_t len, double* result) {
    const char* p = text;
    const char* end = text + len;
    while (p < end && *p == ' ') ++p;
    const char* start = p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    // The digits' value as an integer (exact while there are at most
    // PLAIN_DIGITS of them) and the number of them after the point.
    std::uint64_t mantissa = 0;
    int digits = 0, decimals = 0;
    for (; p < end && is_digit(*p); ++p, ++digits) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    if (p < end && *p == '.') {
        for (++p; p < end && is_digit(*p); ++p, ++digits, ++decimals)
            mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    }
    if (digits == 0) return 2;
    const char* letter = nullptr;
    if (p < end && (*p == 'D' || *p == 'E' || *p == 'd' || *p == 'e')) {
        letter = p++;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        if (p >= end || !is_digit(*p)) return 1;
        while (p < end && is_digit(*p)) ++p;
    }
    if (p != end) return 1;
    if (*start == '+') ++start;
    // A number without exponent of at most PLAIN_DIGITS digits is an
    // integer divided by a power of ten, both exact in a double, so the one
    // rounding of the division gives the nearest double, as the general
    // conversion does, at a small part of its cost.
    if (!letter && digits <= PLAIN_DIGITS) {
        const double v = static_cast<double>(mantissa) / PLAIN_POW10[decimals];
        *result = *start == '-' ? -v : v;
        return 0;
    }
    const bool d_letter = letter && (*letter == 'D' || *letter == 'd');
    if (!d_letter) {
        const auto res = std::from_chars(start, end, *result);
        if (res.ec == std::errc()) return 0;
    }
    // D acts as E, and a value beyond the range of a double takes the
    // underflow's zero or the overflow's infinity: both through strtod, on a
    // copy of the whole text (with e for D) however long it is. No infinity
    // may reach the data, where it would count as a value and sort below
    // every number: a magnitude past the largest double reads as missing.
    const std::size_t n = static_cast<std::size_t>(end - start);
    char small[64];
    std::string large;
    char* copy = small;
    if (n < sizeof small) {
        std::memcpy(small, start, n);
        small[n] = 0;
    } else {
        large.assign(start, n);
        copy = large.data();
    }
    if (d_letter) copy[letter - start] = 'e';
    *result = std::strtod(copy, nullptr);
    if (!std::isfinite(*result)) *result = MISSING;
    return 0;
}

bool num_double_to_int(double value, int* result) {
    if (!(value <= 2147483647.0)) {   // also NaN
        *result = INT_MAX;
        return true;
    }
    if (value < -2147483648.0) {
        *result = INT_MIN;
        return true;
    }
    *result = static_cast<int>(value);
    return false;
}

int num_scale_round(int a, int b, int c) {
    if (c == 0) return 0;
    // 2ab/c + 1, halved: a·b/c rounded to the nearest, halves up. The
    // product is formed in 64 bits so that large coordinates cannot wrap.
    int64_t t = 2 * static_cast<int64_t>(a) * b / c;
    t = (t + 1) / 2;
    if (t > INT_MAX) return INT_MAX;
    if (t < INT_MIN) return INT_MIN;
    return static_cast<int>(t);
}
