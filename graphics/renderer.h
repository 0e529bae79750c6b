// The graph renderer: page units mapped onto a drawing rectangle of a
// device, the current pen, brush, text size and font, and the primitives
// drawn in them.
#pragma once
#include "graphics/gph_device.h"

struct GphRenderer {
    GphDevice* dev = nullptr;
    int left = 0, top = 0, right = 1, bottom = 1;
    int rows = 23063, cols = 32000;
    int char_h = 570, char_w = 290;
    int printing = 0, copying = 0;
    int pen = 1;
    // gphprint's shading(): the brush level of every box (0: their own).
    int shading = 0;
    // The brush last made, for the pen and level it was made for (-1: none).
    int brush_pen = -1, brush_level = -1;
    // The Windows font last made (vertical flag -1: none).
    int font_vertical = -1, font_w = 0, font_h = 0;
};
extern GphRenderer g_gph_renderer;

// Makes a device the drawing surface, with the drawing rectangle in it; a
// null device draws nothing.
void gph_dev_surface(GphDevice* dev, int left, int top, int right, int bottom);
void gph_dev_flags(int printing, int copying);

// The mapping of page units to device units (before the rectangle's left
// and top are added).
int gph_map_x(int column);
int gph_map_y(int row);
int gph_map_dist(int rows);

void gph_dev_begin(int rows, int columns);
void gph_dev_text_size(int height, int width);
void gph_dev_pen_select(int pen);
void gph_dev_pen(int pen);
void gph_dev_brush(int pen, int level);
void gph_dev_release();
GphRgb gph_pen_colour(int pen);

void gph_dev_line(int row1, int col1, int row2, int col2, int style);
void gph_dev_box(int row1, int col1, int row2, int col2, int shade);
void gph_dev_pie(int row, int col, int radius, int angle1, int angle2, int shade);
void gph_dev_clear(int row1, int col1, int row2, int col2);
void gph_dev_symbol(int row, int col, int size, int kind);
void gph_font_select(int vertical, int forced);
void gph_dev_text_win(const char* text, int row, int col, int vertical, int align);

// The stroke font.
void gph_stroke_text(const char* text, int row, int col, int vertical, int align);
int gph_stroke_width(const char* text, int vertical);
// The glyph table: glyph c (32 to 130) is the bytes from offset[c - 32] to
// offset[c - 31]: its advance width, then (x, y) pairs, (255, 255) lifting
// the pen.
extern const int gph_stroke_offset[100];
extern const unsigned char gph_stroke_bytes[];
