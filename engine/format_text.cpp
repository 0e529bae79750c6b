// Text utilities of the output layer: counts with commas, dates, pieces, blanks.
#include <cstdio>
#include <cstring>

#include "engine/format.h"

#include "engine/tokenizer.h"

namespace {

// Count texts are built in buffers of this size; wider ones are not padded.
constexpr int COMMAS_MAX = 80;

const char* const MONTH_ABBREV[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

char* out_format_commas(char* buffer, unsigned long long value, int width)
{
    char digits[32];
    int len = std::snprintf(digits, sizeof digits, "%llu", value);
    // One comma for each full group of three digits after the first digit: 7 digits give 7 + 6/3 =
    // 9 characters, 6 digits give 6 + 5/3 = 7.
    int with_commas = len + (len - 1) / 3;
    if (with_commas > width || with_commas >= COMMAS_MAX || width >= COMMAS_MAX) {
        std::memcpy(buffer, digits, len + 1);
        return buffer;
    }
    char* p = buffer;
    for (int i = with_commas; i < width; ++i) *p++ = ' ';
    for (int i = 0; i < len; ++i) {
        *p++ = digits[i];
        // Counts the digits still to come: in 1234567 a comma follows the 1 (6 left) and the 4 (3
        // left).
        if (i < len - 1 && (len - 1 - i) % 3 == 0) *p++ = ',';
    }
    *p = 0;
    return buffer;
}

int out_format_dmy(char* buffer, int month, int day, int year)
{
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < -999 || year > 9999) {
        std::strcpy(buffer, " invld date");
        return 1;
    }
    // The range check above bounds the month index and keeps the year within its five columns, so
    // the text is exactly 2 + 1 + 3 + 5 = 11 characters.
    std::snprintf(buffer, 12, "%2d %s%5d", day, MONTH_ABBREV[month - 1], year);
    return 0;
}

int out_text_piece_next(TextPiece* piece, int w)
{
    const char* p = piece->start + piece->len;
    while (*p == ' ') ++p;
    piece->start = p;
    if (*p == 0 || w < 1) {
        piece->len = 0;
        return 0;
    }
    // Looks at no more than w + 1 characters, enough to tell whether the remainder fits; when it
    // does not, p[w] is known to be readable.
    int rest = static_cast<int>(strnlen(p, static_cast<size_t>(w) + 1));
    int len;
    if (rest <= w) {
        // The last piece keeps its trailing blanks, unlike the earlier ones.
        len = rest;
    } else if (p[w] == ' ') {
        len = w;
        while (len > 0 && p[len - 1] == ' ') --len;
    } else {
        // Backs up to the last blank inside the width: "ab cdef" with w = 5 gives "ab", then
        // "cdef".
        int blank = w - 1;
        while (blank >= 0 && p[blank] != ' ') --blank;
        if (blank < 0) {
            len = w;   // one word longer than the width is cut
        } else {
            len = blank;
            while (len > 0 && p[len - 1] == ' ') --len;
        }
    }
    piece->len = len;
    return len;
}

char* out_text_piece(char* buffer, int n, int w, const char* text)
{
    buffer[0] = 0;
    if (n < 1) return buffer;
    TextPiece piece{text, 0};
    // Walks from the start of the text on each call.
    for (int i = 0; i < n; ++i)
        if (out_text_piece_next(&piece, w) == 0) return buffer;
    std::memcpy(buffer, piece.start, piece.len);
    buffer[piece.len] = 0;
    return buffer;
}

const char* tok_skip_blanks(const char* text)
{
    while (*text == ' ') ++text;
    return text;
}

char* tok_trim_blanks(char* text)
{
    size_t len = std::strlen(text);
    while (len > 0 && text[len - 1] == ' ') --len;
    text[len] = 0;
    while (*text == ' ') ++text;
    // May point inside the buffer, so it does not replace the original pointer for freeing.
    return text;
}
