// The graph renderer: mapping, pens and brushes, lines, boxes, sectors,
// symbols, Windows-font text and the stroke font.
#include "graphics/renderer.h"

#include <cstring>

#include "engine/tokenizer.h"
#include "graphics/device/null_device.h"
#include "graphics/gph_prefs.h"
#include "graphics/gph_stream.h"

// Turns drawing calls in page units into device calls in pixels, with one shared state holding the
// surface, flags, page size, pen and text size. These are set first; each primitive then maps its
// coordinates, takes colours from the preferences and draws. The last brush and Windows font are
// remembered so that a repeated request can be skipped, so code that sets the device's brush
// directly must update that memory too. Stroke text ends up as ordinary lines.
GphRenderer g_gph_renderer;

namespace {

NullDevice s_null;
GphRenderer& R = g_gph_renderer;

GphDevice& dev() { return R.dev ? *R.dev : s_null; }

int nsr(int a, int b, int c) { return num_scale_round(a, b, c); }

// Neither printing nor copying: drawing for the screen.
bool on_screen() { return !R.printing && !R.copying; }

GphRgb pref_colour(int pen) {
    const GraphPrefs& p = g_gph_prefs;
    return {p.red[pen], p.green[pen], p.blue[pen]};
}

GphRgb background() {
    return g_gph_prefs.print_background || on_screen() ? pref_colour(0) : GphRgb{255, 255, 255};
}

int clamp_pen(int pen) { return pen < 0 ? 0 : pen > 9 ? 9 : pen; }

// Sorts after mapping, so the corners may come in any order. The extra pixel on y matches
// gph_dev_line, which keeps box edges on lines drawn at the same rows.
void corners(int row1, int col1, int row2, int col2, int* l, int* t, int* r, int* b) {
    int x1 = gph_map_x(col1) + R.left, y1 = gph_map_y(row1) + R.top + 1;
    int x2 = gph_map_x(col2) + R.left, y2 = gph_map_y(row2) + R.top + 1;
    *l = x1 < x2 ? x1 : x2;
    *r = x1 < x2 ? x2 : x1;
    *t = y1 < y2 ? y1 : y2;
    *b = y1 < y2 ? y2 : y1;
}

// No clamped pen equals -1, so the next gph_dev_brush call sets the brush again after an outlined
// symbol.
void hollow() {
    dev().brush(false, {});
    R.brush_pen = -1;
    R.brush_level = 0;
}

// The sweep, in turn units, of the sector from angle1 counterclockwise to
// angle2: 0 for one angle, a whole turn for angles a whole turn apart, and
// otherwise the span within the turn (angle2 below angle1 goes round).
int pie_sweep(int angle1, int angle2) {
    const int span = angle2 - angle1;
    if (span == 0) return 0;
    // A C++ remainder keeps the dividend's sign: from three quarters to one quarter of a turn,
    // part is minus half a turn, and adding a turn gives the half turn through zero.
    const int part = span % GPH_TURN;
    if (part == 0) return GPH_TURN;
    return part < 0 ? part + GPH_TURN : part;
}

}  // namespace

void gph_dev_surface(GphDevice* d, int left, int top, int right, int bottom) {
    R.dev = d;
    R.left = left;
    R.top = top;
    R.right = right;
    R.bottom = bottom;
    // Without this, gph_dev_brush and gph_font_select could skip setting a brush or font that only
    // the previous device received. R.pen is kept but not applied here, so a pen must be selected
    // before drawing.
    R.brush_pen = R.brush_level = -1;
    R.font_vertical = -1;
}

void gph_dev_flags(int printing, int copying) {
    R.printing = printing;
    R.copying = copying;
}

// Scales a stream distance onto `extent` device pixels; when printing, the
// overall and the axis's own magnification (percent times percent) apply.
static int map_axis(int units, int extent, int stream_units, int axis_mag) {
    int v = nsr(units, extent, stream_units);
    if (R.printing) {
        const GraphPrefs& p = g_gph_prefs;
        // Two factors of 100 multiply to 10000 and leave v unchanged; 50 and 150 give 7500, three
        // quarters of the size.
        v = nsr(v, p.mag[GPH_MAG_OVERALL] * p.mag[axis_mag], 10000);
    }
    return v;
}

int gph_map_x(int column) {
    return map_axis(column, R.right - R.left - 1, R.cols, GPH_MAG_HORIZ);
}

int gph_map_dist(int rows) {
    return map_axis(rows, R.bottom - R.top - 1, R.rows, GPH_MAG_VERT);
}

// For positions: radii and symbol sizes use gph_map_dist, or they would grow by the 4 pixels.
int gph_map_y(int row) { return gph_map_dist(row) + (R.printing ? 0 : 4); }

void gph_dev_begin(int rows, int columns) {
    R.rows = rows;
    R.cols = columns;
}

void gph_dev_text_size(int height, int width) {
    R.char_h = height;
    R.char_w = width;
}

GphRgb gph_pen_colour(int pen) {
    pen = clamp_pen(pen);
    const GraphPrefs& p = g_gph_prefs;
    if (pen == 0) return background();
    return p.print_color || on_screen() ? pref_colour(pen) : GphRgb{0, 0, 0};
}

// Leaves R.pen alone, which lets gph_dev_clear switch to pen 0 and then go back.
void gph_dev_pen(int pen) {
    pen = clamp_pen(pen);
    const GraphPrefs& p = g_gph_prefs;
    const int width = p.show_thick || !on_screen() ? p.thickness[pen] : 1;
    const GphRgb c = gph_pen_colour(pen);
    dev().pen(c, width);
    dev().text_colour(c);
}

void gph_dev_pen_select(int pen) {
    R.pen = clamp_pen(pen);
    gph_dev_pen(R.pen);
}

// Level 0 is hollow and 100 the background colour; any other level is pulled into 1 to 5, from
// lightest to black.
void gph_dev_brush(int pen, int level) {
    pen = clamp_pen(pen);
    if (R.brush_pen == pen && R.brush_level == level) return;
    R.brush_pen = pen;
    R.brush_level = level;
    if (level == 0) {
        dev().brush(false, {});
        return;
    }
    if (level == 100) {
        dev().brush(true, background());
        return;
    }
    if (level < 1) level = 1;
    if (level > 5) level = 5;
    const GraphPrefs& p = g_gph_prefs;
    GphRgb c;
    if (p.print_color || on_screen()) {
        // A component of 200 stays 200 at level 1, becomes 100 at level 3 and 0 at level 5.
        c = {p.red[pen] * (5 - level) >> 2, p.green[pen] * (5 - level) >> 2,
             p.blue[pen] * (5 - level) >> 2};
    } else {
        const int g = (5 - level) * 160 / 4;
        c = {g, g, g};
    }
    dev().brush(true, c);
}

void gph_dev_release() {
    R.brush_pen = R.brush_level = -1;
}

// The style is not used. The end pixel takes its colour from R.pen, not from the device's pen, so
// the two are sure to agree only after gph_dev_pen_select.
void gph_dev_line(int row1, int col1, int row2, int col2, int) {
    const int x1 = gph_map_x(col1) + R.left, y1 = gph_map_y(row1) + R.top + 1;
    const int x2 = gph_map_x(col2) + R.left, y2 = gph_map_y(row2) + R.top + 1;
    dev().line(x1, y1, x2, y2);
    // The device leaves the end pixel out; on the screen it is set too.
    if (!R.printing) dev().pixel(x2, y2, gph_pen_colour(R.pen));
}

void gph_dev_box(int row1, int col1, int row2, int col2, int shade) {
    int l, t, r, b;
    corners(row1, col1, row2, col2, &l, &t, &r, &b);
    // A shade of 0 becomes level 1, the full pen colour when colours are in use, and -1 becomes
    // hollow; a nonzero R.shading overrides both.
    gph_dev_brush(R.pen, R.shading ? R.shading : shade + 1);
    dev().rectangle(l, t, r, b);
}

void gph_dev_pie(int row, int col, int radius, int angle1, int angle2, int shade) {
    // The sector runs counterclockwise from angle1 to angle2, as the angles
    // of the stream count: slice i of a pie from its start to its start
    // plus its share of the turn. Its extent comes from the angles, never
    // from device pixels, however thin it is.
    const int sweep = pie_sweep(angle1, angle2);
    if (sweep == 0) return;
    const int cx = gph_map_x(col) + R.left, cy = gph_map_y(row) + R.top + 1;
    const int rh = gph_map_x(radius), rv = gph_map_dist(radius);
    gph_dev_brush(R.pen, shade + 1);
    const int start = angle1 % GPH_TURN;
    dev().pie(cx - rh, cy - rv, cx + rh, cy + rv, start < 0 ? start + GPH_TURN : start, sweep);
}

void gph_dev_clear(int row1, int col1, int row2, int col2) {
    int l, t, r, b;
    corners(row1, col1, row2, col2, &l, &t, &r, &b);
    // The outline is drawn in pen 0 as well, so the cleared area shows no border.
    gph_dev_brush(0, 100);
    gph_dev_pen(0);
    dev().rectangle(l, t, r, b);
    gph_dev_release();
    gph_dev_pen(R.pen);
}

void gph_dev_symbol(int row, int col, int size, int kind) {
    const int x = gph_map_x(col) + R.left, y = gph_map_y(row) + R.top + 1;
    if (kind == 0) {
        // A dot is one pixel on the screen; otherwise it is a minimal line, so that the pen's
        // thickness applies.
        if (on_screen() && !g_gph_prefs.show_thick) dev().pixel(x, y, gph_pen_colour(R.pen));
        else dev().line(x, y, x + 1, y + 1);
        return;
    }
    if (kind < 1 || kind > 6) return;
    if (kind >= 4) size = size * 2 / 3;
    // Averaging both axes keeps circles and squares even in pixels: a size mapping to 7 across and
    // 4 down gives 5. The minimum of 2 keeps tiny symbols visible.
    int half = (gph_map_x(size) + gph_map_dist(size)) / 2;
    if (half < 2) half = 2;
    const int cx = x, cy = y;
    switch (kind) {
    case 1:
    case 4:
        hollow();
        dev().ellipse(cx - half, cy - half, cx + half, cy + half);
        break;
    case 2: {
        hollow();
        const GphPoint sq[4] = {{cx - half, cy - half}, {cx + half, cy - half},
                                {cx + half, cy + half}, {cx - half, cy + half}};
        dev().polygon(sq, 4);
        break;
    }
    case 3: {
        hollow();
        const GphPoint tr[3] = {{cx, cy - half}, {cx - half, cy + half}, {cx + half, cy + half}};
        dev().polygon(tr, 3);
        break;
    }
    case 5: {
        hollow();
        const GphPoint di[4] = {{cx, cy - half}, {cx - half, cy}, {cx, cy + half}, {cx + half, cy}};
        dev().polygon(di, 4);
        break;
    }
    case 6:
        dev().line(cx, cy - half, cx, cy + half + 1);
        dev().line(cx - half, cy, cx + half + 1, cy);
        break;
    default: break;
    }
}

void gph_font_select(int vertical, int forced) {
    // Vertical text runs along the rows, so the character height and width swap roles.
    const int across = vertical ? R.char_h : R.char_w;
    const int up = vertical ? R.char_w : R.char_h;
    const int w = gph_map_x(static_cast<int>(1.25 * across));
    const int h = gph_map_y(static_cast<int>(1.2 * up));
    if (!forced && R.font_vertical == vertical && R.font_w == w && R.font_h == h) return;
    R.font_vertical = vertical;
    R.font_w = w;
    R.font_h = h;
    const GphFontDesc& f = g_gph_prefs.font;
    dev().font(f.face, h, w, f.weight, f.italic, vertical);
}

void gph_dev_text_win(const char* text, int row, int col, int vertical, int align) {
    gph_font_select(vertical ? 1 : 0, 0);
    dev().text(gph_map_x(col) + R.left, gph_map_y(row) + R.top + 3, text,
               align < 0 ? -1 : align > 0 ? 1 : 0);
}

// ---------------------------------------------------------------- stroke font

namespace {

// Characters outside the table share the slot of the space. 130 is the limit because a glyph's end
// is the next offset, here index 99, the table's last.
int glyph_index(unsigned char c) { return c < 32 || c > 130 ? 0 : c - 32; }

// The gap between glyphs, in 1/255 of the cell.
int stroke_gap(int vertical) {
    const int size = vertical ? R.char_h : R.char_w;
    int k = size > 0 ? (vertical ? R.rows : R.cols) / size : 1600;
    k = nsr(k, 72, 100);
    // With 32000 columns and a width of 290, k is 110, then 79; the gap is 146, and 131 after the
    // horizontal reduction. The lower bound also keeps a k of 0 out of the division.
    int gap = k >= 1600 ? 194 : k <= 30 ? 55 : 200 - 4331 / k;
    if (!vertical) gap = nsr(gap, 90, 100);
    return gap;
}

}  // namespace

// Sums in 1/255 of a cell and rounds once, counting the gap after the last glyph. gph_stroke_text
// rounds every advance, so the drawn length can differ slightly.
int gph_stroke_width(const char* text, int vertical) {
    const int gap = stroke_gap(vertical);
    int sum = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        sum += gph_stroke_bytes[gph_stroke_offset[glyph_index(*p)]] + gap;
    return nsr(sum, vertical ? R.char_h : R.char_w, 255);
}

void gph_stroke_text(const char* text, int row, int col, int vertical, int align) {
    // 0 centres, 1 ends the text at the point, and any other value starts it there. Vertical text
    // climbs towards smaller rows, so its start moves down the page instead of left.
    if (align == 0 || align == 1) {
        int w = gph_stroke_width(text, vertical);
        if (align == 0) w /= 2;
        if (vertical) row += w;
        else col -= w;
    }
    const int gap = stroke_gap(vertical);
    const int ch = R.char_h, cw = R.char_w;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const int g = glyph_index(*p);
        const unsigned char* b = gph_stroke_bytes + gph_stroke_offset[g];
        const unsigned char* end = gph_stroke_bytes + gph_stroke_offset[g + 1];
        const int advance = *b++;
        bool have = false;
        int pr = 0, pc = 0;
        // Reads whole pairs only, so a lone last byte is ignored. The first point after the start
        // or a pen lift only sets the position; each later one draws a line from its predecessor.
        for (; b + 1 < end; b += 2) {
            if (b[0] == 255 && b[1] == 255) {
                have = false;
                continue;
            }
            int r, c;
            if (vertical) {
                r = row - nsr(b[0], ch, 255);
                c = col + nsr(b[1], cw, 255) - nsr(200, cw, 255);
            } else {
                c = col + nsr(b[0], cw, 255);
                // A glyph y of 200 lands on the text's row; with ch 570, a y of 0 lies 447 units
                // above it.
                r = row + nsr(b[1], ch, 255) - nsr(200, ch, 255);
            }
            if (have) gph_dev_line(pr, pc, r, c, 1);
            pr = r;
            pc = c;
            have = true;
        }
        if (vertical) row -= nsr(advance + gap, ch, 255);
        else col += nsr(advance + gap, cw, 255);
    }
}
