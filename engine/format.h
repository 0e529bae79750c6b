// Number display formats and text utilities.
#pragma once

// Longest display format text, without its terminator; buffers that receive
// a format text hold FORMAT_TEXT_MAX + 1 bytes.
constexpr int FORMAT_TEXT_MAX = 11;

// Renders a value under a format text ("%9.0g", "%-12.2fc", "%10.0e",
// "%21x", a %d or %t date format) into the shared formatting buffer
// (g_fmtbuf) and returns it. Missing (and non-finite) values give "." in the
// format's column.
char* out_format_num(const char* fmt, double value);
// out_format_num, then prints the buffer; returns the break flag.
int out_print_num(const char* fmt, double value);

// Places a text in the shared formatting buffer (g_fmtbuf) in a column: n > 0
// right-justified in n, n < 0 left-justified in -n, n = 0 as it is.
char* out_pad_column(const char* text, int n);
// The column of a format: its width, negative when left-justified; false
// for an invalid format.
bool out_format_column(const char* fmt, int* n);

// Builds "%<n>s" for printing a text in the format's column: mode 0 keeps
// the format's justification, mode -1 left-justifies, any other mode
// right-justifies; "%s" for an invalid format. The buffer holds at least
// FORMAT_TEXT_MAX + 1 bytes. Returns the buffer.
char* out_string_format(const char* fmt, char* buffer, int mode);
// The width of the first format with the decimals, kind and comma flag of the
// second (an f or g format); else a copy of the first. Buffers hold
// FORMAT_TEXT_MAX + 1 bytes.
char* out_format_combine(const char* first, const char* second, char* buffer);
// As out_format_combine, except that a %d date format as the second is taken
// whole when the first is at least as wide, else "%d".
char* out_format_combine_date(const char* first, const char* second, char* buffer);
// Rewrites an e, f or g format (in place, FORMAT_TEXT_MAX + 1 bytes) to the
// given width when that is wider, as "%<width>.<decimals><kind>".
void out_format_widen(char* fmt, int width);

// "%u" of the value, with thousands commas and right-justified in width
// when that fits (width below 80); else the plain digits. The buffer holds
// at least 80 bytes. Returns the buffer.
char* out_format_commas(char* buffer, unsigned long long value, int width);
// " 1 Jan 1960": day "%2d ", month abbreviation, year "%5d" (12 bytes with
// the terminator); 0, or 1 with " invld date" for an out-of-range part.
int out_format_dmy(char* buffer, int month, int day, int year);

// One piece of a text broken at blanks: where it starts and how long it is.
struct TextPiece {
    const char* start;
    int len;
};
// Moves to the next piece of at most w characters (a longer word is cut at
// w); len 0 when the text is used up. Returns len.
int out_text_piece_next(TextPiece* piece, int w);
// Copies the n-th piece (from 1) of the text broken at blanks into pieces of
// at most w characters; empty when there are fewer pieces. The buffer holds
// at least w + 1 bytes. Returns the buffer.
char* out_text_piece(char* buffer, int n, int w, const char* text);

// The address of the first non-blank character.
const char* tok_skip_blanks(const char* text);
// Removes trailing blanks in place; returns the first non-blank character.
char* tok_trim_blanks(char* text);
