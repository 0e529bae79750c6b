// How graphs look: pen colours and thicknesses, magnifications, symbol
// sizes, appearance flags, the copy format and the graph font.
#pragma once

// The graph font: what the Windows-font text takes of it; its size is set
// at drawing time.
struct GphFontDesc {
    char face[32] = "Arial";
    int weight = 400;
    int italic = 0;
    int pitch_family = 2;   // variable pitch
};

// Indexes of the magnifications.
enum : int {
    GPH_MAG_OVERALL = 0, GPH_MAG_HORIZ, GPH_MAG_VERT, GPH_MAG_ALL,
    GPH_MAG_O, GPH_MAG_S, GPH_MAG_T, GPH_MAG_o, GPH_MAG_d, GPH_MAG_p, GPH_MAG_DOT,
    GPH_MAG_COUNT
};

struct GraphPrefs {
    int red[10] = {0, 0, 255, 255, 0, 128, 0, 0, 192, 255};
    int green[10] = {0, 255, 255, 0, 128, 0, 0, 0, 192, 255};
    int blue[10] = {0, 255, 0, 0, 0, 128, 255, 128, 192, 255};
    int thickness[10] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    int mag[GPH_MAG_COUNT] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    int symbol_size[7] = {100, 100, 100, 100, 100, 100, 100};   // ., O, S, T, o, d, p
    int show_thick = 0;
    int print_color = 0;
    int print_background = 0;
    int print_logo = 1;
    int win_fonts = 1;
    int copy_metafile = 1;
    int x_res = 1800, y_res = 1200;
    int x_ext = 15000, y_ext = 10000;
    GphFontDesc font;
};
extern GraphPrefs g_gph_prefs;

// Puts every field back to its default.
void gph_prefs_default(GraphPrefs* p);
// Recomputes the seven symbol sizes from the magnifications.
void gph_symbol_sizes();
