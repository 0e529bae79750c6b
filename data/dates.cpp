// Calendar conversions, date functions and the date text parsers.
#include "data/dates.h"

#include <cstring>

#include "data/missing.h"
#include "data/numeric.h"
#include "engine/settings.h"

namespace {

// Versions below 6.00 read a two-digit year with the century "19" when the
// mask gives no century of its own.
constexpr int VERSION_NO_DEFAULT_CENTURY = 600;
constexpr int32_t DEFAULT_CENTURY = 19;

// Topyears are whole years of four digits.
constexpr int32_t TOPYEAR_MIN = 1000;
constexpr int32_t TOPYEAR_MAX = 9999;

// Every year has 52 weeks; the last one takes the 8 or 9 remaining days.
constexpr int32_t WEEKS_PER_YEAR = 52;

constexpr double INT32_LOW = -2147483648.0;
constexpr double INT32_HIGH = 2147483647.0;

const char* const MONTH_NAMES[12] = {
    "january", "february", "march", "april", "may", "june",
    "july", "august", "september", "october", "november", "december"};

// The argument test of the date functions: missing, or outside the 32-bit
// range, refuses the value; otherwise it is truncated toward zero.
bool date_int_arg(double x, int32_t* out)
{
    if (!(x >= INT32_LOW && x <= INT32_HIGH))
        return false;
    *out = static_cast<int32_t>(x);
    return true;
}

// Division rounding toward minus infinity, for periods counted back from 1960.
int64_t floor_div(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

int32_t date_or_invalid(int64_t month, int64_t day, int64_t year)
{
    if (year < INT32_LOW || year > INT32_HIGH)
        return INVALID_INT;
    return exp_mdy_to_date(static_cast<int32_t>(month), static_cast<int32_t>(day),
                           static_cast<int32_t>(year));
}

double date_result(int32_t n)
{
    return n == INVALID_INT ? MISSING : static_cast<double>(n);
}

bool is_leap(int32_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Month, day and year of a daily date argument; false for an argument that
// fails the test or a date outside the calendar.
bool date_arg_mdy(double x, int32_t* n, int32_t* m, int32_t* d, int32_t* y)
{
    if (!date_int_arg(x, n))
        return false;
    exp_date_to_mdy(*n, m, d, y);
    return *m != INVALID_INT;
}

// ---- Date texts -------------------------------------------------------

bool exp_date_is_digit(char c) { return c >= '0' && c <= '9'; }
bool exp_date_is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Separators between the fields of a date text; inside the text they read as
// blanks, at its ends they stay and make the text invalid.
bool exp_date_is_separator(char c)
{
    return c == '\'' || c == ',' || c == '-' || c == '.' || c == '/' || c == ':';
}

// A date text trimmed of blanks, read through a cursor. Separators inside
// the text are seen as blanks (the text itself is left untouched).
struct DateText {
    const char* s;
    size_t begin, end, pos;
};

DateText exp_date_text_open(const char* text)
{
    size_t n = text ? std::strlen(text) : 0;
    size_t b = 0;
    while (b < n && text[b] == ' ')
        ++b;
    while (n > b && text[n - 1] == ' ')
        --n;
    return DateText{text, b, n, b};
}

char exp_date_char(const DateText& t, size_t i)
{
    if (i >= t.end)
        return '\0';
    char c = t.s[i];
    if (i != t.begin && i != t.end - 1 && exp_date_is_separator(c))
        return ' ';
    return c;
}

void exp_date_skip_blanks(DateText& t)
{
    while (t.pos < t.end && exp_date_char(t, t.pos) == ' ')
        ++t.pos;
}

bool exp_date_at_end(DateText& t)
{
    exp_date_skip_blanks(t);
    return t.pos >= t.end;
}

// Reads a run of digits after blanks. Gives false for an empty run or one
// whose value exceeds the 32-bit range; *count receives the run's length.
bool exp_date_read_number(DateText& t, int32_t* value, int* count)
{
    exp_date_skip_blanks(t);
    int64_t v = 0;
    int k = 0;
    bool overflow = false;
    while (t.pos < t.end && exp_date_is_digit(exp_date_char(t, t.pos))) {
        v = v * 10 + (exp_date_char(t, t.pos) - '0');
        if (v > INT32_HIGH) {
            overflow = true;
            v = 0;
        }
        ++k;
        ++t.pos;
    }
    if (count)
        *count = k;
    if (k == 0 || overflow)
        return false;
    *value = static_cast<int32_t>(v);
    return true;
}

bool exp_date_read_day(DateText& t, int32_t* day)
{
    return exp_date_read_number(t, day, nullptr);
}

// The month of a lower-cased word: at least three letters that begin a
// month name; 0 when none fits.
int32_t exp_date_month_number(const char* word, size_t len)
{
    if (len < 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        const char* name = MONTH_NAMES[i];
        if (len <= std::strlen(name) && std::strncmp(word, name, len) == 0)
            return i + 1;
    }
    return 0;
}

// A month number (digits) or a month name (letters).
bool exp_date_read_month(DateText& t, int32_t* month)
{
    exp_date_skip_blanks(t);
    char c = exp_date_char(t, t.pos);
    if (exp_date_is_digit(c))
        return exp_date_read_number(t, month, nullptr);
    // The longest month name has 9 letters; a longer word matches none.
    char word[10];
    size_t len = 0;
    while (t.pos < t.end && exp_date_is_letter(exp_date_char(t, t.pos))) {
        char l = exp_date_char(t, t.pos);
        if (l >= 'A' && l <= 'Z')
            l = static_cast<char>(l - 'A' + 'a');
        if (len < sizeof word)
            word[len] = l;
        ++len;
        ++t.pos;
    }
    if (len > 9)
        return false;
    *month = exp_date_month_number(word, len);
    return *month != 0;
}

// How two-digit years are completed: by a topyear (the latest year not
// after it), else by a century prefix, else not at all.
struct YearRule {
    int32_t topyear;     // 0 when none
    bool have_prefix;
    int64_t prefix;
};

bool exp_date_read_year(DateText& t, const YearRule& rule, int32_t* year)
{
    int32_t v = 0;
    int digits = 0;
    if (!exp_date_read_number(t, &v, &digits))
        return false;
    if (digits != 2) {
        *year = v;
        return true;
    }
    if (rule.topyear != 0) {
        int32_t c = rule.topyear / 100 * 100;
        *year = rule.topyear % 100 >= v ? v + c : v + c - 100;
        return true;
    }
    if (!rule.have_prefix)
        return false;
    // The prefix and the two digits read as one number; a prefix of more
    // than two digits gives a year beyond the calendar, kept out of overflow.
    int64_t y = rule.prefix * 100 + v;
    *year = y > INT32_HIGH ? static_cast<int32_t>(INT32_HIGH) : static_cast<int32_t>(y);
    return true;
}

// The topyear argument: none when missing; else rounded, and it must be a
// four-digit year.
bool exp_date_topyear(double topyear, int32_t* out)
{
    *out = 0;
    if (is_missing(topyear))
        return true;
    if (topyear != topyear)   // NaN, which rounding could not convert
        return false;
    int32_t r = num_round_int(topyear);
    if (r < TOPYEAR_MIN || r > TOPYEAR_MAX)
        return false;
    *out = r;
    return true;
}

// Reads a run of mask digits as a century prefix; it must be followed by y.
bool exp_date_mask_prefix(const char* mask, size_t* i, size_t end, YearRule* rule)
{
    int64_t v = 0;
    while (*i < end && exp_date_is_digit(mask[*i])) {
        if (v < 100000000)
            v = v * 10 + (mask[*i] - '0');
        ++*i;
    }
    if (*i >= end || mask[*i] != 'y')
        return false;
    rule->have_prefix = true;
    rule->prefix = v;
    return true;
}

void exp_date_mask_bounds(const char* mask, size_t* b, size_t* e)
{
    size_t n = mask ? std::strlen(mask) : 0;
    size_t s = 0;
    while (s < n && mask[s] == ' ')
        ++s;
    while (n > s && mask[n - 1] == ' ')
        --n;
    *b = s;
    *e = n;
}

}  // namespace

// ---- Calendar -------------------------------------------------------------

bool exp_date_valid(int32_t month, int32_t day, int32_t year)
{
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 100 || year > 9999)
        return false;
    if (month == 2)
        return day <= (is_leap(year) ? 29 : 28);
    if (month == 4 || month == 6 || month == 9 || month == 11)
        return day <= 30;
    return true;
}

// Fliegel-Van Flandern day number, shifted so that 01jan1960 is day 0.
int32_t exp_mdy_to_date(int32_t m, int32_t d, int32_t y)
{
    if (!exp_date_valid(m, d, y))
        return INVALID_INT;
    int32_t t = (m - 14) / 12;
    return d + (y + t + 4800) * 1461 / 4 + (m - t * 12 - 2) * 367 / 12
           - ((y + t + 4900) / 100) * 3 / 4 - 2469010;
}

void exp_date_to_mdy(int32_t n0, int32_t* month, int32_t* day, int32_t* year)
{
    *month = *day = *year = INVALID_INT;
    // Outside the calendar the arithmetic below would leave its domain
    // (negative quotients, 32-bit overflow), so such dates stop here.
    if (n0 < DATE_MIN || n0 > DATE_MAX)
        return;
    int64_t n = n0;
    int64_t b = (4 * n + 10022016) / 146097;
    n = n + 2505504 - (146097 * b + 3) / 4;
    int64_t c = 4000 * (n + 1) / 1461001;
    n = n + 31 - 1461 * c / 4;
    int64_t e = 80 * n;
    int32_t d = static_cast<int32_t>(n - (e / 2447) * 2447 / 80);
    int64_t f = e / 26917;
    int32_t m = static_cast<int32_t>(e / 2447 - 12 * f + 2);
    int32_t y = static_cast<int32_t>(c + 100 * b + f - 4900);
    if (!exp_date_valid(m, d, y))
        return;
    *month = m;
    *day = d;
    *year = y;
}

int32_t exp_date_part(int32_t n, int selector)
{
    int32_t m, d, y;
    exp_date_to_mdy(n, &m, &d, &y);
    switch (selector) {
    case DATE_PART_MONTH: return m;
    case DATE_PART_DAY: return d;
    case DATE_PART_YEAR: return y;
    default: return INVALID_INT;
    }
}

// The day of the week is defined one day beyond the calendar's end.
int32_t exp_date_dow(int32_t n)
{
    if (n < DATE_MIN || n > DATE_MAX + 1)
        return INVALID_INT;
    int32_t r = (n + 5) % 7;   // 01jan1960 was a Friday
    return r < 0 ? r + 7 : r;
}

int32_t exp_date_weekly_of_day(int32_t n)
{
    int32_t y = exp_date_part(n, DATE_PART_YEAR);
    int32_t j = exp_mdy_to_date(1, 1, y);
    int32_t w = (n - j) / 7;
    if (w > WEEKS_PER_YEAR - 1)
        w = WEEKS_PER_YEAR - 1;
    return WEEKS_PER_YEAR * (y - 1960) + w;
}

// ---- Expression kernels -----------------------------------------------------

double exp_mdy(double m, double d, double y)
{
    int32_t mi, di, yi;
    if (!date_int_arg(m, &mi) || !date_int_arg(d, &di) || !date_int_arg(y, &yi))
        return MISSING;
    return date_result(exp_mdy_to_date(mi, di, yi));
}

double exp_date_part_m(double x, int selector)
{
    int32_t n;
    if (!date_int_arg(x, &n))
        return MISSING;
    return date_result(exp_date_part(n, selector));
}

double exp_date_dow_m(double x)
{
    int32_t n;
    if (!date_int_arg(x, &n))
        return MISSING;
    return date_result(exp_date_dow(n));
}

double exp_halfyear(double x)
{
    int32_t n, m, d, y;
    if (!date_arg_mdy(x, &n, &m, &d, &y))
        return MISSING;
    return m <= 6 ? 1.0 : 2.0;
}

double exp_quarter(double x)
{
    int32_t n, m, d, y;
    if (!date_arg_mdy(x, &n, &m, &d, &y))
        return MISSING;
    return (m - 1) / 3 + 1;
}

double exp_week(double x)
{
    int32_t n, m, d, y;
    if (!date_arg_mdy(x, &n, &m, &d, &y))
        return MISSING;
    int32_t w = (n - exp_mdy_to_date(1, 1, y)) / 7;
    if (w > WEEKS_PER_YEAR - 1)
        w = WEEKS_PER_YEAR - 1;
    return w + 1;
}

double exp_doy(double x)
{
    int32_t n, m, d, y;
    if (!date_arg_mdy(x, &n, &m, &d, &y))
        return MISSING;
    return n - exp_mdy_to_date(1, 1, y) + 1;
}

double exp_hofd(double x)
{
    int32_t n, m, d, y;
    if (!date_arg_mdy(x, &n, &m, &d, &y))
        return MISSING;
    return 2.0 * (y - 1960) + (m > 6 ? 1 : 0);
}

double exp_qofd(double x)
{
    int32_t n, m, d, y;
    if (!date_arg_mdy(x, &n, &m, &d, &y))
        return MISSING;
    return 4.0 * (y - 1960) + (m - 1) / 3;
}

double exp_mofd(double x)
{
    int32_t n, m, d, y;
    if (!date_arg_mdy(x, &n, &m, &d, &y))
        return MISSING;
    return 12.0 * (y - 1960) + m - 1;
}

double exp_wofd(double x)
{
    int32_t n, m, d, y;
    if (!date_arg_mdy(x, &n, &m, &d, &y))
        return MISSING;
    return exp_date_weekly_of_day(n);
}

// First day of a period of `per` units a year: year 1960 + floor(p / per),
// and within it the unit p modulo per, `months` months long.
static double period_first_day(double x, int per, int months)
{
    int32_t p;
    if (!date_int_arg(x, &p))
        return MISSING;
    int64_t k = floor_div(p, per);
    int64_t unit = p - k * per;
    return date_result(date_or_invalid(1 + months * unit, 1, 1960 + k));
}

double exp_dofh(double h) { return period_first_day(h, 2, 6); }
double exp_dofq(double q) { return period_first_day(q, 4, 3); }
double exp_dofm(double m) { return period_first_day(m, 12, 1); }

double exp_dofw(double x)
{
    int32_t w;
    if (!date_int_arg(x, &w))
        return MISSING;
    int64_t k = floor_div(w, WEEKS_PER_YEAR);
    int32_t j = date_or_invalid(1, 1, 1960 + k);
    if (j == INVALID_INT)
        return MISSING;
    return static_cast<double>(j + 7 * (w - WEEKS_PER_YEAR * k));
}

double exp_period_from_parts(char unit, double y, double p)
{
    double per;
    switch (unit) {
    case 'w': per = WEEKS_PER_YEAR; break;
    case 'm': per = 12; break;
    case 'q': per = 4; break;
    case 'h': per = 2; break;
    default: return MISSING;
    }
    if (!(y >= 1000 && y <= 10000) || !(p >= 1 && p <= per))
        return MISSING;
    return (y - 1960) * per + p - 1;
}

// ---- Date texts ----------------------------------------------------------------

double exp_date_parse(const char* text, const char* mask, double topyear)
{
    YearRule rule{0, false, 0};
    if (!exp_date_topyear(topyear, &rule.topyear))
        return MISSING;

    size_t b, e;
    exp_date_mask_bounds(mask, &b, &e);
    int pos = 0, pm = 0, pd = 0, py = 0;
    bool mask_digits = false;
    for (size_t i = b; i < e; ++i) {
        char c = mask[i];
        if (exp_date_is_digit(c)) {
            if (rule.topyear != 0 || !exp_date_mask_prefix(mask, &i, e, &rule))
                return MISSING;
            mask_digits = true;
            c = mask[i];
        }
        if (c == 'm')
            pm = ++pos;
        else if (c == 'd')
            pd = ++pos;
        else if (c == 'y')
            py = ++pos;
        else
            return MISSING;
    }
    if (pm == 0 || pd == 0 || py == 0 || pm + pd + py != 6)
        return MISSING;
    if (!mask_digits && g_set.version < VERSION_NO_DEFAULT_CENTURY) {
        rule.have_prefix = true;
        rule.prefix = DEFAULT_CENTURY;
    }

    DateText t = exp_date_text_open(text);
    int32_t month = 0, day = 0, year = 0;
    for (int k = 1; k <= 3; ++k) {
        bool ok;
        if (k == pm)
            ok = exp_date_read_month(t, &month);
        else if (k == pd)
            ok = exp_date_read_day(t, &day);
        else
            ok = exp_date_read_year(t, rule, &year);
        if (!ok)
            return MISSING;
    }
    if (!exp_date_at_end(t))
        return MISSING;
    return date_result(exp_mdy_to_date(month, day, year));
}

double exp_period_parse(char unit, const char* text, const char* mask, double topyear)
{
    if (unit != 'w' && unit != 'm' && unit != 'q' && unit != 'h' && unit != 'y')
        return MISSING;
    YearRule rule{0, false, 0};
    if (!exp_date_topyear(topyear, &rule.topyear))
        return MISSING;

    size_t b, e;
    exp_date_mask_bounds(mask, &b, &e);
    int pos = 0, pu = 0, py = 0;
    for (size_t i = b; i < e; ++i) {
        char c = mask[i];
        if (exp_date_is_digit(c)) {
            if (rule.topyear != 0 || !exp_date_mask_prefix(mask, &i, e, &rule))
                return MISSING;
            c = mask[i];
        }
        if (c == 'y')
            py = ++pos;
        else if (unit != 'y' && c == unit)
            pu = ++pos;
        else
            return MISSING;
    }

    DateText t = exp_date_text_open(text);
    int32_t year = 0;
    if (unit == 'y') {
        if (py != 1 || pos != 1)
            return MISSING;
        if (!exp_date_read_year(t, rule, &year) || !exp_date_at_end(t))
            return MISSING;
        return year >= 100 && year <= 9999 ? static_cast<double>(year) : MISSING;
    }
    if (pu == 0 || py == 0 || pu + py != 3)
        return MISSING;

    int32_t v = 0;
    for (int k = 1; k <= 2; ++k) {
        bool ok;
        if (k == py)
            ok = exp_date_read_year(t, rule, &year);
        else if (unit == 'm')
            ok = exp_date_read_month(t, &v);
        else
            ok = exp_date_read_number(t, &v, nullptr);
        if (!ok)
            return MISSING;
        // Whatever stands between the two fields (a unit letter, a month
        // name after the year) is passed over up to the next digit.
        if (k == 1)
            while (t.pos < t.end && !exp_date_is_digit(exp_date_char(t, t.pos)))
                ++t.pos;
    }
    if (!exp_date_at_end(t))
        return MISSING;

    switch (unit) {
    case 'h':
        if (v < 1 || v > 2)
            return MISSING;
        return exp_hofd(date_result(exp_mdy_to_date(6 * v - 5, 1, year)));
    case 'q':
        if (v < 1 || v > 4)
            return MISSING;
        return exp_qofd(date_result(exp_mdy_to_date(3 * v - 2, 1, year)));
    case 'm':
        if (v < 1 || v > 12)
            return MISSING;
        return exp_mofd(date_result(exp_mdy_to_date(v, 1, year)));
    default:  // 'w'
        if (v < 1 || v > WEEKS_PER_YEAR || year < 100 || year > 9999)
            return MISSING;
        return WEEKS_PER_YEAR * (year - 1960.0) + v - 1;
    }
}
