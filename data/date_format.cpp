// The %d and %t date display formats: their widths and their rendering.
#include <cstdio>
#include <cstring>

#include "data/dates.h"
#include "data/missing.h"
#include "engine/format.h"
#include "engine/output.h"

namespace {

// Pictures used when a format gives none.
constexpr const char* DEFAULT_PICTURE_D = "DlCY";

// An empty picture is as wide as the default one; no date format is
// narrower than 8 columns.
constexpr int EMPTY_PICTURE_WIDTH = 9;
constexpr int MIN_DATE_WIDTH = 8;

// Numbers that cannot be shown as dates under an invalid picture. The
// numeric fallbacks are written with ".0" decimals: that renders numbers as
// "%9g" would, and keeps the text a valid format, so that the missing value
// is still padded to the column.
constexpr const char* FALLBACK_NUMERIC = "%9.0g";
// The %tg format is a plain number.
constexpr const char* TG_NUMERIC = "%9.0g";

constexpr double INT32_LOW = -2147483648.0;
constexpr double INT32_HIGH = 2147483647.0;

const char* const MONTHS[12] = {
    "January", "February", "March", "April", "May", "June",
    "July", "August", "September", "October", "November", "December"};

const char* exp_date_default_picture(char unit)
{
    switch (unit) {
    case 'd': return DEFAULT_PICTURE_D;
    case 'w': return "CY!ww";
    case 'm': return "CY!mn";
    case 'q': return "CY!qq";
    case 'h': return "CY!hh";
    case 'y': return "CY";
    default: return nullptr;
    }
}

// Columns one picture code takes: 0 for a character that no picture may
// hold. "!" and the character after it are handled by the caller.
int exp_date_char_class(char c)
{
    switch (c) {
    case 'C': case 'D': case 'N': case 'W': case 'Y':
    case 'c': case 'd': case 'n': case 'w': case 'y':
        return 2;
    case 'J': case 'j': case 'l': case 'm':
        return 3;
    case 'L': case 'M':
        return 9;
    case 'h': case 'q':
    case '\'': case ',': case '-': case '.': case '/': case ':': case '_':
        return 1;
    default:
        return 0;
    }
}

// Width of a picture, or -1 when it holds a character it may not. A "!"
// as the last character has nothing to quote and makes the picture invalid.
int exp_date_picture_width(const char* pic)
{
    if (*pic == '\0')
        return EMPTY_PICTURE_WIDTH;
    int width = 0;
    for (const char* p = pic; *p; ++p) {
        if (*p == '!') {
            if (p[1] == '\0')
                return -1;
            ++p;
            width += 1;
            continue;
        }
        int w = exp_date_char_class(*p);
        if (w == 0)
            return -1;
        width += w;
    }
    return width < MIN_DATE_WIDTH ? MIN_DATE_WIDTH : width;
}

// Splits "%d..." or "%-d..." into justification and picture.
bool exp_date_split_d(const char* fmt, int* just, const char** picture)
{
    if (fmt == nullptr || fmt[0] != '%')
        return false;
    int i = 1;
    *just = 1;
    if (fmt[i] == '-') {
        *just = -1;
        ++i;
    }
    if (fmt[i] != 'd')
        return false;
    *picture = fmt + i + 1;
    return true;
}

// The rendered text of a date, bounded by the shared buffer's size.
struct DateOut {
    char text[FMT_BUF_SIZE];
    int len;
};

void exp_date_out_char(DateOut& o, char c)
{
    if (o.len < FMT_BUF_SIZE - 1)
        o.text[o.len++] = c;
}

// A non-negative date part with at least `digits` digits (leading zeros).
void exp_date_out_int(DateOut& o, int value, int digits)
{
    char buf[12];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 10);
    while (n < digits && n < 10)
        buf[n++] = '0';
    while (n > 0)
        exp_date_out_char(o, buf[--n]);
}

// The month's name, full or three letters, capitalised or all lower case.
void exp_date_out_month(DateOut& o, int month, bool full, bool capital)
{
    const char* name = MONTHS[month - 1];
    int n = full ? static_cast<int>(std::strlen(name)) : 3;
    for (int i = 0; i < n; ++i) {
        char c = name[i];
        if (i == 0 && !capital)
            c = static_cast<char>(c - 'A' + 'a');
        exp_date_out_char(o, c);
    }
}

// The parts of a daily date that the picture codes show.
struct DateParts {
    int month, day, year, doy, week;
};

void exp_date_render(DateOut& o, const char* pic, const DateParts& p)
{
    for (const char* c = pic; *c; ++c) {
        switch (*c) {
        case 'C': case 'c': exp_date_out_int(o, p.year / 100, 2); break;
        case 'Y': case 'y': exp_date_out_int(o, p.year % 100, 2); break;
        case 'M': exp_date_out_month(o, p.month, true, true); break;
        case 'm': exp_date_out_month(o, p.month, false, true); break;
        case 'L': exp_date_out_month(o, p.month, true, false); break;
        case 'l': exp_date_out_month(o, p.month, false, false); break;
        case 'N': exp_date_out_int(o, p.month, 2); break;
        case 'n': exp_date_out_int(o, p.month, 1); break;
        case 'D': exp_date_out_int(o, p.day, 2); break;
        case 'd': exp_date_out_int(o, p.day, 1); break;
        case 'J': exp_date_out_int(o, p.doy, 3); break;
        case 'j': exp_date_out_int(o, p.doy, 1); break;
        case 'W': exp_date_out_int(o, p.week, 2); break;
        case 'w': exp_date_out_int(o, p.week, 1); break;
        case 'h': exp_date_out_int(o, p.month <= 6 ? 1 : 2, 1); break;
        case 'q': exp_date_out_int(o, (p.month - 1) / 3 + 1, 1); break;
        case '_': exp_date_out_char(o, ' '); break;
        case '!':
            if (c[1] != '\0')
                exp_date_out_char(o, *++c);
            break;
        default: exp_date_out_char(o, *c); break;
        }
    }
}

// Copies the rendered text into the shared buffer, padded to the width on
// the side away from the justification.
void exp_date_out_padded(const DateOut& o, int just, int width)
{
    int pad = width - o.len;
    if (pad < 0)
        pad = 0;
    if (pad > FMT_BUF_SIZE - 1 - o.len)
        pad = FMT_BUF_SIZE - 1 - o.len;
    char* out = g_fmtbuf;
    if (just >= 0) {
        std::memset(out, ' ', pad);
        out += pad;
    }
    std::memcpy(out, o.text, o.len);
    out += o.len;
    if (just < 0) {
        std::memset(out, ' ', pad);
        out += pad;
    }
    *out = '\0';
}

}  // namespace

void exp_date_format_numeric(int just, int width, double value)
{
    char fmt[16];
    std::snprintf(fmt, sizeof fmt, "%%%d.0g", just * width);
    out_format_num(fmt, value);
}

bool exp_date_format_parse_d(const char* fmt, DisplayFormat* out)
{
    int just;
    const char* pic;
    if (!exp_date_split_d(fmt, &just, &pic))
        return false;
    int width = exp_date_picture_width(pic);
    if (width < 0)
        return false;
    if (out)
        *out = DisplayFormat{just, width, 0, 'g', 'd', ' '};
    return true;
}

char exp_date_format_t_to_d(const char* fmt, char* out, size_t size)
{
    if (fmt == nullptr || fmt[0] != '%')
        return 0;
    int i = 1;
    bool left = false;
    if (fmt[i] == '-') {
        left = true;
        ++i;
    }
    if (fmt[i] != 't')
        return 0;
    char unit = fmt[i + 1];
    const char* pic = fmt + i + 2;
    int n;
    if (unit == 'g') {
        // %tg takes no picture: it is the plain number format.
        if (*pic != '\0')
            return 0;
        n = std::snprintf(out, size, "%s", TG_NUMERIC);
    } else {
        const char* def = exp_date_default_picture(unit);
        if (def == nullptr)
            return 0;
        n = std::snprintf(out, size, "%%%sd%s", left ? "-" : "", *pic ? pic : def);
    }
    if (n < 0 || static_cast<size_t>(n) >= size)
        return 0;
    return unit;
}

bool exp_date_format_parse_t(const char* fmt, DisplayFormat* out)
{
    char dfmt[FMT_BUF_SIZE];
    char unit = exp_date_format_t_to_d(fmt, dfmt, sizeof dfmt);
    if (unit == 0)
        return false;
    if (unit == 'g') {
        if (out)
            *out = DisplayFormat{1, 9, 0, 'g', 'g', ' '};
        return true;
    }
    return exp_date_format_parse_d(dfmt, out);
}

void exp_date_format_d(const char* fmt, double value)
{
    int just;
    const char* pic;
    int width = -1;
    if (exp_date_split_d(fmt, &just, &pic))
        width = exp_date_picture_width(pic);
    if (width < 0) {
        out_format_num(FALLBACK_NUMERIC, value);
        return;
    }

    int32_t n = 0;
    DateParts p{};
    if (value >= INT32_LOW && value <= INT32_HIGH) {
        n = static_cast<int32_t>(value);
        exp_date_to_mdy(n, &p.month, &p.day, &p.year);
    } else {
        p.month = INVALID_INT;
    }
    if (p.month == INVALID_INT) {
        exp_date_format_numeric(just, width, value);
        return;
    }
    int32_t jan1 = exp_mdy_to_date(1, 1, p.year);
    p.doy = n - jan1 + 1;
    p.week = (n - jan1) / 7 + 1;
    if (p.week > 52)
        p.week = 52;

    DateOut o;
    o.len = 0;
    exp_date_render(o, *pic ? pic : DEFAULT_PICTURE_D, p);
    exp_date_out_padded(o, just, width);
}

void exp_date_format_t(const char* fmt, double value)
{
    char dfmt[FMT_BUF_SIZE];
    char unit = exp_date_format_t_to_d(fmt, dfmt, sizeof dfmt);
    if (unit == 'g') {
        out_format_num(TG_NUMERIC, value);
        return;
    }
    DisplayFormat f;
    if (unit == 0 || !exp_date_format_parse_d(dfmt, &f)) {
        out_format_num(FALLBACK_NUMERIC, value);
        return;
    }
    double day;
    switch (unit) {
    case 'w': day = exp_dofw(value); break;
    case 'm': day = exp_dofm(value); break;
    case 'q': day = exp_dofq(value); break;
    case 'h': day = exp_dofh(value); break;
    case 'y': day = exp_mdy(1, 1, value); break;
    default: day = value; break;   // 'd'
    }
    if (is_missing(day)) {
        exp_date_format_numeric(f.just, f.width, MISSING);
        return;
    }
    exp_date_format_d(dfmt, day);
}
