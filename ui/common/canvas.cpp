// The recording canvas of the tests.
#include "ui/common/canvas.h"

#include <cstdio>

#include "ui/common/text_cells.h"

namespace {
// The mask drops the top byte, so there are six digits at most: 0x80 gives "#000080", and the
// buffer has room to spare.
std::string hex(uint32_t colour) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%06x", colour & 0xFFFFFFu);
    return buf;
}
// The four numbers are written as given; line() passes its end point where the rectangles pass
// width and height.
std::string rect(const char* op, int x, int y, int w, int h) {
    return std::string(op) + " " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
           std::to_string(h);
}
}  // namespace

void RecordCanvas::fill_rect(int x, int y, int width, int height, uint32_t colour) {
    ops.push_back(rect("fill", x, y, width, height) + " " + hex(colour));
}

void RecordCanvas::invert_rect(int x, int y, int width, int height) {
    ops.push_back(rect("invert", x, y, width, height));
}

void RecordCanvas::line(int x1, int y1, int x2, int y2, uint32_t colour) {
    ops.push_back(rect("line", x1, y1, x2, y2) + " " + hex(colour));
}

// Only the face and height are recorded, and the canvas's metrics stay as constructed whatever
// font is set.
void RecordCanvas::set_font(const WinFont& font) {
    ops.push_back(std::string("font ") + font.face + " " + std::to_string(font.height));
}

void RecordCanvas::set_text_colour(uint32_t colour) { ops.push_back("colour " + hex(colour)); }

void RecordCanvas::set_background(uint32_t colour, bool opaque) {
    ops.push_back("back " + hex(colour) + (opaque ? " opaque" : " transparent"));
}

// The text goes last and unquoted, so blanks in it need no escaping.
void RecordCanvas::text(int x, int y, std::string_view utf8) {
    ops.push_back("text " + std::to_string(x) + " " + std::to_string(y) + " " + std::string(utf8));
}

void RecordCanvas::cells(int x, int y, std::string_view utf8, int cell_width) {
    // With the default width of 8, cells of 8 record as "text 0 12 hello" and cells of 10 as
    // "cells 0 12 10 hello".
    if (cell_width == char_w_) {
        text(x, y, utf8);
        return;
    }
    ops.push_back("cells " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(cell_width) + " " +
                  std::string(utf8));
}

// Counted in columns rather than bytes: three columns at the default width make 24 pixels.
int RecordCanvas::text_width(std::string_view utf8) const { return text_columns(utf8) * char_w_; }
