// The Variables window without a toolkit: the rows of names and labels painted from the dataset, scrolling, and the variable a click types.
#pragma once
#include <cstdint>
#include <string>

#include "ui/common/canvas.h"

struct VarView {
    int line_height = 12;   // character height plus external leading
    int row_height = 14;    // line_height + a pixel above and below
    int char_width = 8;
    int client_width = 0, client_height = 0;
    int capacity = 0;       // whole rows less one
    int top_index = 0;      // variables scrolled past
    int hover_row = -1;     // the row outlined
    int drawn_hover_row = -1;
    bool pressed = false;   // the button is down over the hover row
};
extern VarView g_varv;

// Paints the rows with the canvas's font; gives the scroll bar's position
// (0 to 4096), -1 when every variable fits.
int varv_paint(Canvas& canvas, const TextColours& colours);
// The variable painted on a row (from 1), 0 when none: the estimation
// sample marker "(e)" is never shown.
int varv_row_var(int row);
// What a click on the row types into the Command window: a blank and the
// name; empty when the row shows no variable.
std::string varv_click_text(int row);

enum { VARV_LINE_UP, VARV_LINE_DOWN, VARV_PAGE_UP, VARV_PAGE_DOWN, VARV_THUMB, VARV_TOP, VARV_BOTTOM };
void varv_vscroll(int code, int position = 0);
