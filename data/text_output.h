// Buffered writing of text files through the whole-file writer.
#pragma once
#include <cstring>
#include <vector>

#include "engine/file_layer.h"

// Bytes gathered before a write.
constexpr int TEXT_OUTPUT_BLOCK = 65536;

// A text file written in large blocks; a failed write is remembered and
// later writes are dropped, so a writer checks once at the end.
struct TextOutput {
    FileOutput file;
    std::vector<char> buf;
    size_t used = 0;
    bool failed = false;
};

// Opens the file (replacing an existing one only with replace); 0, or a
// return code after its message.
int text_output_open(TextOutput* out, const char* name, int replace);
// Writes the gathered bytes.
void text_output_flush(TextOutput* out);
inline void text_output_put(TextOutput* out, const char* text, size_t n) {
    if (out->used + n > out->buf.size()) {
        text_output_flush(out);
        if (n > out->buf.size()) out->buf.resize(n);
    }
    std::memcpy(out->buf.data() + out->used, text, n);
    out->used += n;
}
inline void text_output_put(TextOutput* out, const char* text) { text_output_put(out, text, std::strlen(text)); }
// Lines of the text files end with CR LF.
inline void text_output_line_end(TextOutput* out) { text_output_put(out, "\r\n", 2); }
// The text of a missing number in a comma- or tab-separated line: empty,
// except when it is the only field of its line, which the text readers
// would skip as an empty line; there "." keeps its place.
inline const char* text_missing_field(bool alone) { return alone ? "." : ""; }
// Labels in text files. A line end (CR or LF), the byte 26 that ends the
// data and a tab (widened to the next tab stop, or a separator) would not
// come back from a text reader as they were written, and a line end or 26
// would end the line or the data early. A label holding one never goes
// into a file as it stands: a variable label is written with a blank for
// each (text_label_for_line), and a value whose label holds one is written
// as its number (text_label_fits_line is false).
bool text_label_fits_line(const char* label);
// Each such byte of the label becomes a blank; returns label.
char* text_label_for_line(char* label);
// The quote mark that encloses a text so that the text readers take it
// back whole: a double quote, or an apostrophe for a text holding a double
// quote (either mark opens a quoted value, which ends at the same mark);
// 0 for a text holding both marks, which no quotes enclose; -1 for a text
// holding a line end or the byte 26, which no line of a text file carries.
int text_value_quote(const char* text);
// Writes what is left and puts the file in place; 0, or 699 (the file gone,
// the message printed) or the commit's code.
int text_output_finish(TextOutput* out);
// Erases an unfinished file; returns rc, printing the message of 699.
int text_output_abandon(TextOutput* out, int rc);
