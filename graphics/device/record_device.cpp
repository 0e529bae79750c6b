// The recording device: each operation as one line of text.
#include "graphics/device/record_device.h"

#include <cstdarg>
#include <cstdio>

// Each drawing call becomes one printf-style line appended to ops, so the order of ops is the
// order of the calls. Single lines go through add, whose 512-byte buffer cuts a longer one at 511
// characters; polygon builds its own string instead, because its length grows with the number of
// points.
void RecordDevice::add(const char* fmt, ...) {
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    ops.emplace_back(line);
}

void RecordDevice::pen(GphRgb c, int width) { add("pen %d,%d,%d %d", c.r, c.g, c.b, width); }
void RecordDevice::brush(bool solid, GphRgb c) {
    // A hollow brush's colour is left out, so hollow brushes of different colours give equal
    // lines.
    if (solid) add("brush %d,%d,%d", c.r, c.g, c.b);
    else add("brush hollow");
}
void RecordDevice::text_colour(GphRgb c) { add("textcolour %d,%d,%d", c.r, c.g, c.b); }
void RecordDevice::line(int x1, int y1, int x2, int y2) { add("line %d %d %d %d", x1, y1, x2, y2); }
void RecordDevice::pixel(int x, int y, GphRgb c) { add("pixel %d %d %d,%d,%d", x, y, c.r, c.g, c.b); }
void RecordDevice::rectangle(int l, int t, int r, int b) { add("rect %d %d %d %d", l, t, r, b); }
void RecordDevice::fill(int l, int t, int r, int b, GphRgb c) {
    add("fill %d %d %d %d %d,%d,%d", l, t, r, b, c.r, c.g, c.b);
}
void RecordDevice::ellipse(int l, int t, int r, int b) { add("ellipse %d %d %d %d", l, t, r, b); }
void RecordDevice::polygon(const GphPoint* p, int n) {
    std::string s = "polygon";
    char part[32];
    for (int i = 0; i < n; ++i) {
        // Two 32-bit numbers of up to 11 characters, the space, the comma and the terminator take
        // 25 bytes, so 32 holds any point.
        std::snprintf(part, sizeof part, " %d,%d", p[i].x, p[i].y);
        s += part;
    }
    ops.push_back(s);
}
void RecordDevice::pie(int l, int t, int r, int b, int angle, int sweep) {
    add("pie %d %d %d %d from %d through %d", l, t, r, b, angle, sweep);
}
void RecordDevice::font(const char* face, int height, int width, int weight, int italic,
                        int vertical) {
    add("font %s %d %d %d %d %d", face, height, width, weight, italic, vertical);
}
void RecordDevice::text(int x, int y, const char* t, int align) { add("text %d %d %d %s", x, y, align, t); }
