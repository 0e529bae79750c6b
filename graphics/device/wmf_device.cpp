// The metafile device: GphDevice operations written as metafile records.
#include "graphics/device/wmf_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/gph_print.h"

namespace {

// Record functions.
enum : int {
    WMF_EOF = 0x0000,
    WMF_SETBKMODE = 0x0102,
    WMF_SETMAPMODE = 0x0103,
    WMF_SETTEXTALIGN = 0x012E,
    WMF_SELECTOBJECT = 0x012D,
    WMF_DELETEOBJECT = 0x01F0,
    WMF_SETTEXTCOLOR = 0x0209,
    WMF_SETWINDOWORG = 0x020B,
    WMF_SETWINDOWEXT = 0x020C,
    WMF_LINETO = 0x0213,
    WMF_MOVETO = 0x0214,
    WMF_CREATEPENINDIRECT = 0x02FA,
    WMF_CREATEFONTINDIRECT = 0x02FB,
    WMF_CREATEBRUSHINDIRECT = 0x02FC,
    WMF_POLYGON = 0x0324,
    WMF_ELLIPSE = 0x0418,
    WMF_RECTANGLE = 0x041B,
    WMF_SETPIXEL = 0x041F,
    WMF_TEXTOUT = 0x0521,
    WMF_PIE = 0x081A,
};
constexpr int MM_ANISOTROPIC = 8;
constexpr int BK_TRANSPARENT = 1;
constexpr int PS_SOLID = 0, PS_NULL = 5;
constexpr int BS_SOLID = 0, BS_NULL = 1;
constexpr int TA_BASELINE = 24, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6;
constexpr int FACE_BYTES = 32;
// Points in one polygon record: its count is a 16-bit word.
constexpr int MAX_POINTS = 65535;

void put16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
}
void put32(unsigned char* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

}  // namespace

void wmf_placeable_header(unsigned char out[WMF_PLACEABLE_SIZE], int size_x, int size_y) {
    std::memset(out, 0, WMF_PLACEABLE_SIZE);
    put32(out, 0x9AC6CDD7u);
    put16(out + 10, static_cast<unsigned>(size_x) & 0xFFFF);
    put16(out + 12, static_cast<unsigned>(size_y) & 0xFFFF);
    put16(out + 14, WMF_UNITS_PER_INCH);
    put16(out + 20, wmf_checksum(out));
}

unsigned wmf_checksum(const unsigned char header[WMF_PLACEABLE_SIZE]) {
    unsigned sum = 0;
    for (int i = 0; i < 20; i += 2) sum ^= header[i] | (header[i + 1] << 8);
    return sum;
}

WmfDevice::WmfDevice(int res_x, int res_y, int size_x, int size_y)
    : res_x_(res_x), res_y_(res_y), size_x_(size_x), size_y_(size_y) {
    rec_.reserve(1 << 16);
    begin(WMF_SETMAPMODE, 1);
    word(MM_ANISOTROPIC);
    end();
    begin(WMF_SETWINDOWORG, 2);
    word(0);
    word(0);
    end();
    begin(WMF_SETWINDOWEXT, 2);
    coord(res_y);
    coord(res_x);
    end();
    begin(WMF_SETBKMODE, 1);
    word(BK_TRANSPARENT);
    end();
    begin(WMF_SETTEXTALIGN, 1);
    word(TA_BASELINE | TA_LEFT);
    end();
    align_ = -1;
    text_colour(GphRgb{});
    // The starting state: a black pen one unit wide and no fill.
    pen_slot_ = create_pen(pen_);
    select(pen_slot_);
    brush_slot_ = create_brush(brush_);
    select(brush_slot_);
}

int WmfDevice::dpi() const {
    if (size_x_ <= 0) return 96;
    return static_cast<int>(std::lround(res_x_ * static_cast<double>(WMF_UNITS_PER_INCH) / size_x_));
}

// ------------------------------------------------------------ record writing

void WmfDevice::begin(int function, int words) {
    start_ = rec_.size();
    const size_t at = rec_.size();
    rec_.resize(at + 6);
    put32(&rec_[at], 0);   // the size, set by end()
    put16(&rec_[at + 4], static_cast<unsigned>(function));
    rec_.reserve(rec_.size() + 2 * static_cast<size_t>(words));
}

void WmfDevice::word(int v) {
    const size_t at = rec_.size();
    rec_.resize(at + 2);
    put16(&rec_[at], static_cast<unsigned>(v) & 0xFFFF);
}

// Coordinates are signed 16-bit words; farther ones are held at the limit
// (they lie off the surface, which is all that is clipped to).
void WmfDevice::coord(long long v) { word(static_cast<int>(std::clamp<long long>(v, -32768, 32767))); }

void WmfDevice::colour(GphRgb c) {
    const size_t at = rec_.size();
    rec_.resize(at + 4);
    rec_[at] = static_cast<unsigned char>(std::clamp(c.r, 0, 255));
    rec_[at + 1] = static_cast<unsigned char>(std::clamp(c.g, 0, 255));
    rec_[at + 2] = static_cast<unsigned char>(std::clamp(c.b, 0, 255));
    rec_[at + 3] = 0;
}

void WmfDevice::end() {
    if ((rec_.size() - start_) % 2) rec_.push_back(0);
    const uint32_t words = static_cast<uint32_t>((rec_.size() - start_) / 2);
    put32(&rec_[start_], words);
    max_record_ = std::max(max_record_, words);
}

// ------------------------------------------------------------ objects

// A new object takes the lowest free entry of the table, as readers expect.
int WmfDevice::take_slot() {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (!slots_[i]) {
            slots_[i] = true;
            return static_cast<int>(i);
        }
    slots_.push_back(true);
    return static_cast<int>(slots_.size() - 1);
}

int WmfDevice::create_pen(const Pen& p) {
    begin(WMF_CREATEPENINDIRECT, 5);
    word(p.null ? PS_NULL : PS_SOLID);
    word(p.width);
    word(0);
    colour(p.colour);
    end();
    return take_slot();
}

int WmfDevice::create_brush(const Brush& b) {
    begin(WMF_CREATEBRUSHINDIRECT, 4);
    word(b.solid ? BS_SOLID : BS_NULL);
    colour(b.colour);
    word(0);
    end();
    return take_slot();
}

void WmfDevice::select(int slot) {
    begin(WMF_SELECTOBJECT, 1);
    word(slot);
    end();
}

void WmfDevice::remove(int slot) {
    begin(WMF_DELETEOBJECT, 1);
    word(slot);
    end();
    slots_[static_cast<size_t>(slot)] = false;
}

// Selects a new pen and deletes the old one, so the table stays small.
void WmfDevice::use_pen(const Pen& p) {
    if (p == pen_) return;
    const int slot = create_pen(p);
    select(slot);
    remove(pen_slot_);
    pen_slot_ = slot;
    pen_ = p;
}

void WmfDevice::use_brush(const Brush& b) {
    if (b == brush_) return;
    const int slot = create_brush(b);
    select(slot);
    remove(brush_slot_);
    brush_slot_ = slot;
    brush_ = b;
}

// ------------------------------------------------------------ drawing

void WmfDevice::pen(GphRgb colour, int width) { use_pen(Pen{colour, std::clamp(width, 1, 32767), false}); }

void WmfDevice::brush(bool solid, GphRgb colour) {
    // A hollow brush's colour does not matter: all hollow brushes are one.
    use_brush(solid ? Brush{colour, true} : Brush{});
}

void WmfDevice::text_colour(GphRgb colour) {
    if (have_text_colour_ && colour == text_colour_) return;
    begin(WMF_SETTEXTCOLOR, 2);
    this->colour(colour);
    end();
    text_colour_ = colour;
    have_text_colour_ = true;
}

void WmfDevice::line(int x1, int y1, int x2, int y2) {
    begin(WMF_MOVETO, 2);
    coord(y1);
    coord(x1);
    end();
    begin(WMF_LINETO, 2);
    coord(y2);
    coord(x2);
    end();
}

void WmfDevice::pixel(int x, int y, GphRgb c) {
    begin(WMF_SETPIXEL, 4);
    colour(c);
    coord(y);
    coord(x);
    end();
}

void WmfDevice::box_record(int function, int left, int top, int right, int bottom) {
    begin(function, 4);
    coord(bottom);
    coord(right);
    coord(top);
    coord(left);
    end();
}

void WmfDevice::rectangle(int left, int top, int right, int bottom) {
    box_record(WMF_RECTANGLE, left, top, right, bottom);
}

// A rectangle outlined in its own colour covers exactly the cells of the
// fill; the pen and brush in use come back after it.
void WmfDevice::fill(int left, int top, int right, int bottom, GphRgb c) {
    if (right <= left || bottom <= top) return;
    const Pen pen = pen_;
    const Brush brush = brush_;
    use_pen(Pen{c, 1, false});
    use_brush(Brush{c, true});
    box_record(WMF_RECTANGLE, left, top, right, bottom);
    use_pen(pen);
    use_brush(brush);
}

void WmfDevice::ellipse(int left, int top, int right, int bottom) {
    box_record(WMF_ELLIPSE, left, top, right, bottom);
}

void WmfDevice::polygon(const GphPoint* points, int n) {
    // A polygon's count is one 16-bit word; the device's callers draw
    // symbols of a few points, and a longer outline is cut at the limit.
    n = std::min(n, MAX_POINTS);
    if (n < 2) return;
    begin(WMF_POLYGON, 1 + 2 * n);
    word(n);
    for (int i = 0; i < n; ++i) {
        coord(points[i].x);
        coord(points[i].y);
    }
    end();
}

void WmfDevice::pie(int left, int top, int right, int bottom, int angle, int sweep) {
    if (sweep <= 0) return;
    // A metafile's pie names each radial by a point of the ellipse, offsets
    // truncated, and a reader draws the whole ellipse when the two points
    // give one direction from the centre. A sector whose radials the
    // coordinates cannot part is thinner than a unit at its edge, or all of
    // the ellipse but such a sliver: the first is drawn as the triangle of
    // the centre and its two points (its radial), the second as the whole
    // ellipse.
    // The points are placed with the value of pi that metafile radials have
    // always been computed with (it differs from pi in the eleventh digit),
    // so that a point truncates where it always has.
    constexpr double PI = 3.14159265357828;
    const int cx = (left + right) / 2, cy = (top + bottom) / 2;
    auto at = [&](int a, int* x, int* y) {
        const double t = a * 2 * PI / GPH_TURN;
        *x = cx + static_cast<int>(std::cos(t) * ((right - left) / 2));
        *y = cy - static_cast<int>(std::sin(t) * ((bottom - top) / 2));
    };
    int x1, y1, x2, y2;
    at(angle, &x1, &y1);
    at(angle + sweep, &x2, &y2);
    const long long ax = x1 - cx, ay = y1 - cy, bx = x2 - cx, by = y2 - cy;
    if (sweep < GPH_TURN && ax * by == ay * bx && ax * bx + ay * by >= 0) {
        if (sweep < GPH_TURN / 2) {
            const GphPoint sliver[3] = {{cx, cy}, {x1, y1}, {x2, y2}};
            polygon(sliver, 3);
            return;
        }
        x2 = x1;
        y2 = y1;
    }
    begin(WMF_PIE, 8);
    coord(y2);
    coord(x2);
    coord(y1);
    coord(x1);
    coord(bottom);
    coord(right);
    coord(top);
    coord(left);
    end();
}

// Each font replaces the one before it in the table.
void WmfDevice::font(const char* face, int height, int width, int weight, int italic,
                     int vertical) {
    begin(WMF_CREATEFONTINDIRECT, 9 + FACE_BYTES / 2);
    coord(height);
    coord(width);
    word(vertical ? 900 : 0);   // escapement and orientation, tenths of a degree
    word(vertical ? 900 : 0);
    coord(weight);
    const size_t at = rec_.size();
    rec_.resize(at + 8 + FACE_BYTES, 0);
    rec_[at] = italic ? 1 : 0;   // then underline, strike-out, character set, and
                                 // the precisions, quality and pitch, all 0
    const size_t len = std::min(std::strlen(face ? face : ""), static_cast<size_t>(FACE_BYTES - 1));
    if (len) std::memcpy(&rec_[at + 8], face, len);
    end();
    const int slot = take_slot();
    select(slot);
    if (font_slot_ >= 0) remove(font_slot_);
    font_slot_ = slot;
}

void WmfDevice::text(int x, int y, const char* text, int align) {
    align = align < 0 ? -1 : align > 0 ? 1 : 0;
    if (align != align_) {
        begin(WMF_SETTEXTALIGN, 1);
        word(TA_BASELINE | (align < 0 ? TA_LEFT : align > 0 ? TA_RIGHT : TA_CENTER));
        end();
        align_ = align;
    }
    const size_t len = std::min(std::strlen(text ? text : ""), static_cast<size_t>(65534));
    if (!len) return;
    begin(WMF_TEXTOUT, 3 + static_cast<int>((len + 1) / 2));
    word(static_cast<int>(len));
    const size_t at = rec_.size();
    rec_.resize(at + ((len + 1) & ~static_cast<size_t>(1)), 0);
    std::memcpy(&rec_[at], text, len);
    coord(y);
    coord(x);
    end();
}

// ------------------------------------------------------------ the file

std::vector<unsigned char> WmfDevice::bytes() const {
    constexpr int header_words = 9;
    const size_t body = rec_.size() + 6;   // the records and the end record
    std::vector<unsigned char> out(WMF_PLACEABLE_SIZE + 2 * header_words + body);
    wmf_placeable_header(out.data(), size_x_, size_y_);
    unsigned char* h = out.data() + WMF_PLACEABLE_SIZE;
    put16(h, 1);                // a metafile in memory, as placeable files hold
    put16(h + 2, header_words);
    put16(h + 4, 0x0300);
    put32(h + 6, static_cast<uint32_t>((2 * header_words + body) / 2));
    put16(h + 10, static_cast<unsigned>(slots_.size()));
    put32(h + 12, max_record_);
    put16(h + 16, 0);
    unsigned char* r = h + 2 * header_words;
    if (!rec_.empty()) std::memcpy(r, rec_.data(), rec_.size());
    put32(r + rec_.size(), 3);
    put16(r + rec_.size() + 4, WMF_EOF);
    return out;
}

int WmfDevice::save(const char* path, int flags) const { return gph_write_whole(path, bytes(), flags); }
