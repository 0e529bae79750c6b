// Graph pictures made by replaying the display list: the printed page with
// its margins and logo line, the placeable metafile file, and the SVG and
// PNG pictures of the copy settings.
#pragma once
#include <string>
#include <vector>

#include "graphics/device/render_module.h"
#include "graphics/gph_device.h"
#include "graphics/gph_prefs.h"
#include "engine/front_end.h"

// A printed page's size in 1/100 inch (US Letter) and the dots per inch it
// is drawn at.
constexpr int GPH_PAGE_WIDTH = 850, GPH_PAGE_HEIGHT = 1100, GPH_PAGE_DPI = 300;

struct GphRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};
// The graph's rectangle on a page of width x height device units at dpi
// dots per inch: from the margins (1/100 inch), at most 6 by 4 inches and
// at most the printable width and height.
GphRect gph_print_rect(int dpi, int width, int height, int left_margin, int top_margin);

// Draws the graph on a page: the replay with printing on, then the logo
// line unless the print was aborted. 1 when it was aborted, else 0. The
// renderer draws nothing afterwards until another surface is made.
int gph_print_page(GphDevice* dev, int left_margin, int top_margin);
// The request of a printed PDF: a page for each copy, the graph placed by
// the settings' margins (the settings must outlive the request).
GphRenderRequest gph_print_pdf_request(const WinGphPrint* settings);
// The logo line under the graph: two rules, the logo and the text of the
// global macro D_GNAME, in the stroke font.
void gph_print_logo();

// Draws the graph as the copy and the metafile take it: on a surface of
// xRes x yRes units, the background painted first when the preferences
// print it.
void gph_draw_picture(GphDevice* dev);
// The same on a surface of width x height units, which become the drawing
// rectangle (the bitmap copy of the window's client size).
void gph_draw_picture_in(GphDevice* dev, int width, int height);
// Writes a file whole through the whole-file writer (flags of
// file_output_open), so a failed write leaves no partial file and an old
// file whole; 0 or the file layer's code after its message (none with
// FOPEN_QUIET).
int gph_write_whole(const char* path, const std::vector<unsigned char>& bytes, int flags);
// 0 when the current graph can be replayed. A graph that could not be
// recorded (its spill file full, or never made) is refused: a file of the
// placeholder note would replace the user's file and report success. The
// code is the failed spill write's (699 for a full disk), else 693, after
// its message (none with FOPEN_QUIET).
int gph_check_recorded(int flags);
// Writes the graph as a placeable metafile through the whole-file writer
// (flags of file_output_open); 0 or the file layer's code after its message.
// A graph that could not be recorded is refused (gph_check_recorded).
int gph_save_wmf(const char* path, int flags);

// The copy settings of the advanced copy options: a resolution, or a size
// in whole millimetres stored in 0.01 mm. A value is kept only when it
// fits the metafile header's 16-bit words (1 to 32767); false leaves the
// old one.
bool gph_copy_set_res(int* field, long long value);
bool gph_copy_set_size_mm(int* field, long long millimetres);

// Gives the SVG's root element the picture's size in millimetres (from
// 0.01 mm) and the viewBox of its logical extent; false when the text has
// no root element.
bool gph_svg_set_size(std::string* svg, int res_x, int res_y, int ext_x, int ext_y);
