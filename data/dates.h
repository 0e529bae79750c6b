// Elapsed dates, date functions and date display formats.
#pragma once
#include <cstddef>
#include <cstdint>

#include "data/display_format.h"

// Render a %d or %t format into the shared formatting buffer (g_fmtbuf).
void exp_date_format_d(const char* fmt, double value);
void exp_date_format_t(const char* fmt, double value);
bool exp_date_format_parse_d(const char* fmt, DisplayFormat* out);
bool exp_date_format_parse_t(const char* fmt, DisplayFormat* out);

// Rewrites a %t format (optional "-", unit letter, optional picture) into the
// %d format with the same justification and picture, the unit's default
// picture when none is given; returns the unit letter, or 0 when fmt is not
// a %t format or the result does not fit in size bytes. For the unit g the
// rewritten text is "%9.0g".
char exp_date_format_t_to_d(const char* fmt, char* out, size_t size);
// Formats value as a number in the column (just * width) with decimals 0
// ("%9.0g", "%-9.0g") into g_fmtbuf.
void exp_date_format_numeric(int just, int width, double value);

// Supported calendar: proleptic Gregorian, 01jan0100 to 31dec9999.
constexpr int32_t DATE_MIN = -679350;   // 01jan0100
constexpr int32_t DATE_MAX = 2936549;   // 31dec9999

// Integer operations; INVALID_INT (data/missing.h) marks "no valid date".
bool exp_date_valid(int32_t month, int32_t day, int32_t year);
int32_t exp_mdy_to_date(int32_t month, int32_t day, int32_t year);
// All three outputs are INVALID_INT when n lies outside the calendar.
void exp_date_to_mdy(int32_t n, int32_t* month, int32_t* day, int32_t* year);
// selector: 1 month, 2 day, 3 year.
enum { DATE_PART_MONTH = 1, DATE_PART_DAY = 2, DATE_PART_YEAR = 3 };
int32_t exp_date_part(int32_t n, int selector);
// 0 Sunday to 6 Saturday; INVALID_INT outside -679350..2936550.
int32_t exp_date_dow(int32_t n);
// Weekly date of a valid daily date.
int32_t exp_date_weekly_of_day(int32_t n);

// Expression kernels: doubles in and out; an argument that is missing or
// outside the 32-bit range gives missing, others are truncated toward zero.
double exp_mdy(double m, double d, double y);            // mdy(m, d, y); dofy(y) is exp_mdy(1, 1, y)
double exp_date_part_m(double n, int selector);          // day(d), month(d), year(d), yofd(d)
double exp_date_dow_m(double n);                         // dow(d)
double exp_halfyear(double n);                           // halfyear(d)
double exp_quarter(double n);                            // quarter(d)
double exp_week(double n);                               // week(d)
double exp_doy(double n);                                // doy(d)
double exp_hofd(double n);                               // hofd(d)
double exp_qofd(double n);                               // qofd(d)
double exp_mofd(double n);                               // mofd(d)
double exp_wofd(double n);                               // wofd(d)
double exp_dofh(double h);                               // dofh(h)
double exp_dofq(double q);                               // dofq(q)
double exp_dofm(double m);                               // dofm(m)
double exp_dofw(double w);                               // dofw(w)
// yw(y, w), ym(y, m), yq(y, q), yh(y, h): unit 'w', 'm', 'q' or 'h', then y, then the period.
double exp_period_from_parts(char unit, double y, double p);

// date(s, mask[, topyear]) and daily(): text, mask, topyear (missing when
// not given); the literal d(text) passes the mask "dmy".
double exp_date_parse(const char* text, const char* mask, double topyear);
// weekly(), monthly(), quarterly(), halfyearly(), yearly() (s, mask[, topyear]):
// unit 'w', 'm', 'q', 'h' or 'y', then text, mask, topyear; the literals
// w(), m(), q(), h(), y() pass the masks "yw", "ym", "yq", "yh" and "y".
double exp_period_parse(char unit, const char* text, const char* mask, double topyear);
