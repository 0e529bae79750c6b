// Number display formats: rendering numbers and building format texts.
#include "engine/format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "data/dates.h"
#include "data/display_format.h"
#include "data/missing.h"
#include "engine/output.h"

namespace {

// Numeric renderings use at most this many columns; the rest of a wider
// format becomes extra blanks.
constexpr int FMT_MAX_COLUMNS = 26;
// Significant digits kept from a value before any rounding.
constexpr int FMT_SIG_DIGITS = 19;
// Room for the digit string: 19 digits and zeros beyond them up to the
// widest fixed rendering.
constexpr int FMT_DIGIT_ROOM = 32;

// A numeric format as read at print time.
struct NumFormat {
    int just;       // 1 right, -1 left
    int width;      // capped at FMT_MAX_COLUMNS
    int raw_width;  // as written
    int decimals;   // 0 when above the capped width
    int raw_decimals;
    int extra;      // blanks beyond FMT_MAX_COLUMNS
    char kind;      // 'e', 'f', 'g' or whatever letter the text holds
    bool comma;
};

// Reads digits, saturating so that a long run cannot overflow.
int read_digits(const char*& p)
{
    int n = 0;
    while (*p >= '0' && *p <= '9') {
        if (n < 100000) n = n * 10 + (*p - '0');
        ++p;
    }
    return n;
}

// Parses a numeric format without validating it: "%", an optional "-", the
// width, an optional "." with decimals, the kind letter and an optional "c".
NumFormat fmt_parse_num(const char* fmt)
{
    NumFormat f{};
    const char* p = fmt;
    if (*p == '%') ++p;
    f.just = 1;
    if (*p == '-') {
        f.just = -1;
        ++p;
    }
    f.raw_width = read_digits(p);
    f.width = f.raw_width;
    if (f.width > FMT_MAX_COLUMNS) {
        f.extra = f.width - FMT_MAX_COLUMNS;
        f.width = FMT_MAX_COLUMNS;
    }
    if (*p == '.') {
        ++p;
        f.raw_decimals = read_digits(p);
    }
    f.decimals = f.raw_decimals > f.width ? 0 : f.raw_decimals;
    f.kind = *p;
    if (*p) ++p;
    f.comma = *p == 'c';
    return f;
}

bool is_prefixed(const char* fmt, char letter)
{
    return fmt[0] == '%' && (fmt[1] == letter || (fmt[1] == '-' && fmt[2] == letter));
}

// Parses and validates a display format text of any form (numeric, string
// with optional centring, hexadecimal, dates) into its parsed record.
bool fmt_parse_valid(const char* fmt, DisplayFormat* out)
{
    *out = DisplayFormat{1, 0, 0, 'g', 'g', ' '};
    if (fmt[0] != '%' || std::strlen(fmt) > static_cast<size_t>(FORMAT_TEXT_MAX)) return false;
    if (is_prefixed(fmt, 'd')) return exp_date_format_parse_d(fmt, out);
    if (is_prefixed(fmt, 't')) return exp_date_format_parse_t(fmt, out);
    const char* p = fmt + 1;
    if (*p == '-') {
        out->just = -1;
        ++p;
    } else if (*p == '~') {
        out->just = 0;
        ++p;
    }
    const char* q = p;
    int width = read_digits(p);
    if (p == q || p - q > 3 || width < 1 || width > 99) return false;
    out->width = width;
    if (p[0] == 's' && p[1] == 0) {
        out->cls = 's';
        out->type = 's';
        return true;
    }
    if (out->just == 0) return false;
    if (p[0] == 'x' && p[1] == 0) {
        out->type = 'x';
        return width == 21;
    }
    if (*p++ != '.') return false;
    q = p;
    int dec = read_digits(p);
    if (p == q || p - q > 3 || dec >= width) return false;
    out->decimals = dec;
    char kind = *p++;
    if (kind != 'e' && kind != 'f' && kind != 'g') return false;
    out->type = kind;
    out->cls = kind == 'f' ? 'f' : 'g';
    if (*p == 'c' && kind != 'e') {
        out->comma = 'c';
        ++p;
    }
    return *p == 0;
}

// Bounded writer into a text buffer; stops one byte short of the end so the
// text can always be terminated.
struct TextOut {
    char* p;
    char* last;

    TextOut(char* buf, int size) : p(buf), last(buf + size - 1) {}
    void put(char c)
    {
        if (p < last) *p++ = c;
    }
    void blanks(int n)
    {
        for (; n > 0; --n) put(' ');
    }
    void text(const char* s)
    {
        while (*s) put(*s++);
    }
    void finish() { *p = 0; }
};

// Places a text in a column: n > 0 right-justified in n, n < 0
// left-justified in -n, n = 0 as it is.
void pad_text(TextOut& o, const char* text, int n)
{
    int len = static_cast<int>(std::strlen(text));
    if (n > 0) o.blanks(n - len);
    o.text(text);
    if (n < 0) o.blanks(-n - len);
    o.finish();
}

// The column of a format: justification times width (mode 0), -width
// (mode -1) or width; false for an invalid format. A centred format places
// the text right-justified, since a column text cannot be centred here.
bool fmt_column(const char* fmt, int mode, int* n)
{
    DisplayFormat df;
    if (!fmt_parse_valid(fmt, &df)) return false;
    if (mode == 0)
        *n = df.just < 0 ? -df.width : df.width;
    else if (mode == -1)
        *n = -df.width;
    else
        *n = df.width;
    return true;
}

// The decimal digits of a non-negative value: v = 0.d1d2d3... * 10^E, with
// the first 19 digits correctly rounded and zeros after them; E is 1 for 0.
struct Digits {
    unsigned char d[FMT_DIGIT_ROOM];
    int E;
};

void digits_of(double a, Digits* g)
{
    std::memset(g->d, 0, sizeof g->d);
    char buf[48];
    auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific,
                             FMT_SIG_DIGITS - 1);
    *res.ptr = 0;
    // buf holds "d.dddddddddddddddddde+XX".
    int k = 0;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && k < FMT_SIG_DIGITS) g->d[k++] = static_cast<unsigned char>(*p - '0');
    int exp10 = *p == 'e' ? std::atoi(p + 1) : 0;
    g->E = exp10 + 1;
}

// Rounds to n significant digits (half up on the kept digits); a carry out
// of the first digit gives 1 followed by zeros and raises E.
void digits_round(Digits* g, int n)
{
    if (n < 1) n = 1;
    if (n >= FMT_DIGIT_ROOM) return;
    bool up = g->d[n] >= 5;
    for (int i = n; i < FMT_DIGIT_ROOM; ++i) g->d[i] = 0;
    if (!up) return;
    int i = n - 1;
    while (i >= 0 && g->d[i] == 9) g->d[i--] = 0;
    if (i >= 0) {
        ++g->d[i];
    } else {
        g->d[0] = 1;
        ++g->E;
    }
}

char digit_char(const Digits& g, int i)
{
    return static_cast<char>('0' + (i < FMT_DIGIT_ROOM ? g.d[i] : 0));
}

// The e rendering: mantissa with a fixed number of decimals and a 2- or
// 3-digit exponent, in at least 8 columns.
void render_e(const NumFormat& f, int d, double v, TextOut& o)
{
    int w = f.width > 8 ? f.width : 8;
    int md = (d >= 1 && d < w - 7) ? d : w - 7;
    bool neg = v < 0;
    Digits g;
    digits_of(std::fabs(v), &g);
    digits_round(&g, md + 1);
    int x = g.E - 1;
    int xd = (x > 99 || x < -99) ? 3 : 2;
    int b = w + f.extra - (xd + md + 5);
    if (f.just > 0) {
        o.blanks(b);
        o.put(neg ? '-' : ' ');
    } else if (neg) {
        o.put('-');
    }
    o.put(digit_char(g, 0));
    o.put('.');
    for (int i = 1; i <= md; ++i) o.put(digit_char(g, i));
    char xbuf[16];
    std::snprintf(xbuf, sizeof xbuf, "e%c%02d", x < 0 ? '-' : '+', x < 0 ? -x : x);
    o.text(xbuf);
    if (f.just < 0 && b > 0) o.blanks(b + (neg ? 0 : 1));
    o.finish();
}

// The fixed rendering of kind g: significant digits chosen to fill the
// width, no leading zero before the point, optional commas and trailing
// zeros up to the decimals. False when the value does not fit.
bool render_fixed(const NumFormat& f, bool comma, double v, char* out, int size)
{
    const int W = f.width;
    int d = f.decimals;
    bool neg = v < 0;
    Digits g;
    digits_of(std::fabs(v), &g);

    int room = d == 0 ? W - 1 : W - d - 2;
    int E = g.E;
    int z = E < 0 ? -E : 0;
    int s = W - 2 - z;
    if (comma && E > 3) {
        s -= (E - 1) / 3;
        if (s < 1) return false;
    }
    int floor_s = W - 6 > 2 ? W - 6 : 2;
    if (s < floor_s) return false;
    if (E > 0 && E > s) return false;

    digits_round(&g, s);
    E = g.E;
    z = E < 0 ? -E : 0;

    // Integer digits beyond the room take the place of decimals.
    int n = E > 0 ? E : 0;
    for (int beyond = n - (room > 0 ? room : 0); beyond > 0; --beyond) {
        if (d == 0) return false;
        --d;
        ++room;
    }

    bool commas = false;
    int k = 0;
    if (comma && n > 3) {
        k = (n - 1) / 3;
        if (n + k <= room) {
            commas = true;
        } else if (d - k >= 0) {
            d -= k;
            commas = true;
        }
    }
    int int_len = n + (commas ? k : 0);

    // Fraction digits: those after the integer part, trailing zeros removed.
    int frac_first = n;
    int frac_end = s > n ? s : n;
    while (frac_end > frac_first && digit_char(g, frac_end - 1) == '0') --frac_end;
    int fdig = frac_end - frac_first;

    int length = int_len + 1 + (fdig > 0 ? z + fdig + 1 : 0);
    int spare = W - length;
    if (spare < 0) return false;

    // Trailing zeros up to d decimals while there is room; without a
    // fraction the point needs a place of its own first.
    int tzeros = 0;
    bool point = fdig > 0;
    int want = d - fdig - z;
    if (want > 0 && spare > 0) {
        if (fdig > 0) {
            tzeros = want < spare ? want : spare;
            spare -= tzeros;
        } else if (spare > 1) {
            point = true;
            --spare;
            tzeros = want < spare ? want : spare;
            spare -= tzeros;
        }
    }

    TextOut o(out, size);
    if (f.just > 0) {
        o.blanks(spare + f.extra);
        o.put(neg ? '-' : ' ');
    } else if (neg) {
        o.put('-');
    }
    for (int i = 0; i < n; ++i) {
        o.put(digit_char(g, i));
        if (commas && i < n - 1 && (n - 1 - i) % 3 == 0) o.put(',');
    }
    if (point) {
        o.put('.');
        for (int i = 0; i < z; ++i) o.put('0');
        for (int i = frac_first; i < frac_end; ++i) o.put(digit_char(g, i));
        for (int i = 0; i < tzeros; ++i) o.put('0');
    }
    if (f.just < 0) o.blanks(spare + f.extra + (neg ? 0 : 1));
    o.finish();
    return true;
}

// Inserts thousands commas into a right-justified fixed-point text: the
// commas take the place of leading blanks; left justification moves the
// remaining blanks behind the number.
void insert_commas(const char* txt, int just, int extra, TextOut& o)
{
    int lead = 0;
    while (txt[lead] == ' ') ++lead;
    const char* p = txt + lead;
    char sign = (*p == '-' || *p == '+') ? *p++ : 0;
    int n = 0;
    while (p[n] >= '0' && p[n] <= '9') ++n;
    int k = n > 0 ? (n - 1) / 3 : 0;
    int rest = lead - k;
    if (just > 0) {
        o.blanks(extra);
        o.blanks(rest);
    }
    if (sign) o.put(sign);
    for (int i = 0; i < n; ++i) {
        o.put(p[i]);
        if (i < n - 1 && (n - 1 - i) % 3 == 0) o.put(',');
    }
    o.text(p + n);
    if (just < 0) {
        o.blanks(rest);
        o.blanks(extra);
    }
    o.finish();
}

void render_hex(double v, char* out, int size)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    int stored = static_cast<int>((bits >> 52) & 0x7ff);
    unsigned long long mant = bits & ((1ULL << 52) - 1);
    int ex = stored - 1023;
    std::snprintf(out, size, "%c%c.%013llxX%c%03x", (bits >> 63) ? '-' : '+', stored ? '1' : '0',
                  mant, ex < 0 ? '-' : '+', static_cast<unsigned>(ex < 0 ? -ex : ex));
}

void format_missing(const char* fmt)
{
    int n = 0;
    if (!fmt_column(fmt, 0, &n)) n = 0;
    TextOut o(g_fmtbuf, FMT_BUF_SIZE);
    pad_text(o, ".", n);
}

}  // namespace

char* out_format_num(const char* fmt, double value)
{
    if (value == 0) value = 0.0;   // -0 prints as 0
    if (!std::isfinite(value) || is_missing(value)) {
        format_missing(fmt);
        return g_fmtbuf;
    }
    if (is_prefixed(fmt, 'd')) {
        exp_date_format_d(fmt, value);
        return g_fmtbuf;
    }
    if (is_prefixed(fmt, 't')) {
        exp_date_format_t(fmt, value);
        return g_fmtbuf;
    }
    if (std::strncmp(fmt, "%21x", 4) == 0 || std::strncmp(fmt, "%-21x", 5) == 0) {
        render_hex(value, g_fmtbuf, FMT_BUF_SIZE);
        return g_fmtbuf;
    }

    NumFormat f = fmt_parse_num(fmt);
    if (f.kind == 'f') {
        if (!f.comma) {
            std::snprintf(g_fmtbuf, FMT_BUF_SIZE, "%*.*f", f.just * f.raw_width, f.decimals, value);
        } else {
            char tmp[FMT_BUF_SIZE];
            std::snprintf(tmp, sizeof tmp, "%*.*f", f.width, f.decimals, value);
            TextOut o(g_fmtbuf, FMT_BUF_SIZE);
            insert_commas(tmp, f.just, f.extra, o);
        }
        return g_fmtbuf;
    }
    if (f.kind != 'e') {
        // Kind g (and any unknown letter): fixed, then fixed without
        // commas, then the e form with default decimals.
        if (render_fixed(f, f.comma, value, g_fmtbuf, FMT_BUF_SIZE)) return g_fmtbuf;
        if (f.comma && render_fixed(f, false, value, g_fmtbuf, FMT_BUF_SIZE)) return g_fmtbuf;
        TextOut o(g_fmtbuf, FMT_BUF_SIZE);
        render_e(f, 0, value, o);
        return g_fmtbuf;
    }
    TextOut o(g_fmtbuf, FMT_BUF_SIZE);
    render_e(f, f.decimals, value, o);
    return g_fmtbuf;
}

int out_print_num(const char* fmt, double value)
{
    out_format_num(fmt, value);
    return out_buffer();
}

char* out_pad_column(const char* text, int n)
{
    TextOut o(g_fmtbuf, FMT_BUF_SIZE);
    pad_text(o, text, n);
    return g_fmtbuf;
}

bool out_format_column(const char* fmt, int* n)
{
    return fmt_column(fmt, 0, n);
}

char* out_string_format(const char* fmt, char* buffer, int mode)
{
    int n = 0;
    if (fmt_column(fmt, mode, &n))
        std::snprintf(buffer, FORMAT_TEXT_MAX + 1, "%%%ds", n);   // |n| is at most 99
    else
        std::strcpy(buffer, "%s");
    return buffer;
}

namespace {

// Copies a format text, cut to the longest a format text may be.
void copy_format(char* buffer, const char* fmt)
{
    size_t n = strnlen(fmt, FORMAT_TEXT_MAX);
    std::memmove(buffer, fmt, n);
    buffer[n] = 0;
}

}  // namespace

char* out_format_combine(const char* first, const char* second, char* buffer)
{
    DisplayFormat a, b;
    if (!fmt_parse_valid(first, &a) || !fmt_parse_valid(second, &b) ||
        (b.type != 'f' && b.type != 'g')) {
        copy_format(buffer, first);
        return buffer;
    }
    char tmp[48];
    std::snprintf(tmp, sizeof tmp, "%%%d.%d%c%s", a.width, b.decimals, b.type,
                  b.comma == 'c' ? "c" : "");
    copy_format(buffer, tmp);
    return buffer;
}

char* out_format_combine_date(const char* first, const char* second, char* buffer)
{
    if (!is_prefixed(second, 'd')) return out_format_combine(first, second, buffer);
    DisplayFormat a, b;
    if (!fmt_parse_valid(first, &a) || !fmt_parse_valid(second, &b))
        copy_format(buffer, first);
    else if (a.width >= b.width)
        copy_format(buffer, second);
    else
        std::strcpy(buffer, "%d");
    return buffer;
}

// Widths of stored formats go up to 99 (two digits).
constexpr int FMT_WIDTH_LIMIT = 99;

void out_format_widen(char* fmt, int width)
{
    NumFormat f = fmt_parse_num(fmt);
    if (f.kind != 'e' && f.kind != 'f' && f.kind != 'g') return;
    if (width > FMT_WIDTH_LIMIT) width = FMT_WIDTH_LIMIT;
    if (width <= f.raw_width) return;
    char tmp[48];
    std::snprintf(tmp, sizeof tmp, "%%%d.%d%c", width, f.raw_decimals, f.kind);
    copy_format(fmt, tmp);
}
