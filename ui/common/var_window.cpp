// The Variables window without a toolkit: the rows of names and labels painted from the dataset, scrolling, and the variable a click types.
#include "ui/common/var_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/dataset.h"
#include "data/variables.h"
#include "ui/common/canvas.h"

// Keeps the state of the Variables window in one global and paints, scrolls and answers clicks
// from it. Painting measures the font, which sets the row height and so the capacity and the limit
// of top_index that scrolling and clicks rely on. The host must keep the client size, hover row
// and pressed flag current. Hidden markers count in top_index but take no row.
VarView g_varv;

namespace {

constexpr int SCROLL_RANGE = 4096;
constexpr int LABEL_COLUMN = 12;

bool is_marker(int v) { return std::strcmp(g_ds.name[v - 1], "(e)") == 0; }

// A client height of 142 with rows of 14 gives 10 whole rows and a capacity of 9; with 30
// variables top_index then stops at 21. When all fit, the upper limit is negative and the outer
// max gives 0.
void clamp_top() {
    VarView& w = g_varv;
    w.capacity = w.row_height > 0 ? w.client_height / w.row_height - 1 : 0;
    w.top_index = std::max(0, std::min(w.top_index, g_ds.nvar - w.capacity));
}

}  // namespace

int varv_row_var(int row) {
    if (row < 0) return 0;
    int shown = -1;
    // With top_index 2 and variable 4 a marker, row 0 is variable 3 and row 1 is variable 5,
    // matching the skip in varv_paint.
    for (int v = g_varv.top_index + 1; v <= g_ds.nvar; ++v) {
        if (is_marker(v)) continue;
        if (++shown == row) return v;
    }
    return 0;
}

int varv_paint(Canvas& c, const TextColours& colours) {
    VarView& w = g_varv;
    w.line_height = std::max(1, c.line_height());
    w.char_width = std::max(1, c.char_width());
    w.row_height = w.line_height + 2;
    clamp_top();
    c.fill_rect(0, 0, w.client_width, w.client_height, colours.window);
    int row = 0;
    // The test is "<=" because capacity is one less than the number of whole rows.
    for (int v = w.top_index + 1; v <= g_ds.nvar && row <= w.capacity; ++v) {
        if (is_marker(v)) continue;
        const int y = row * w.row_height;
        bool highlighted = false;
        if (row == w.hover_row) {
            if (w.pressed) {
                c.fill_rect(0, y, w.client_width - 1, w.row_height, colours.highlight);
                highlighted = true;
            }
            const int right = w.client_width - 2, bottom = y + w.row_height - 1;
            c.line(0, y, right, y, colours.text);
            c.line(right, y, right, bottom, colours.text);
            c.line(right, bottom, 0, bottom, colours.text);
            c.line(0, bottom, 0, y, colours.text);
        }
        c.set_background(highlighted ? colours.highlight : colours.window, true);
        c.set_text_colour(highlighted ? colours.highlight_text : colours.text);
        char name[40];
        std::snprintf(name, sizeof name, "%-8s", g_ds.name[v - 1]);
        c.text(0, y + 1, name);
        char label[96];
        var_label_get(v, label);
        if (*label) c.text(LABEL_COLUMN * w.char_width, y + 1, label);
        ++row;
    }
    w.drawn_hover_row = w.hover_row;
    // Besides reporting that no scroll bar is needed, this keeps the divisor below above 0. With
    // 30 variables and a capacity of 9, a top_index of 21 gives 4096.
    if (w.capacity >= g_ds.nvar) return -1;
    return w.top_index * SCROLL_RANGE / (g_ds.nvar - w.capacity);
}

std::string varv_click_text(int row) {
    const int v = varv_row_var(row);
    return v ? std::string(" ") + g_ds.name[v - 1] : std::string();
}

void varv_vscroll(int code, int position) {
    VarView& w = g_varv;
    // Capacity is worked out afresh before the moves use it; the second call brings an overshoot
    // in either direction back into range.
    clamp_top();
    const int count = g_ds.nvar;
    switch (code) {
    case VARV_LINE_UP: --w.top_index; break;
    case VARV_LINE_DOWN: ++w.top_index; break;
    case VARV_PAGE_UP: w.top_index -= w.capacity - 1; break;
    case VARV_PAGE_DOWN: w.top_index += w.capacity - 1; break;
    // The reverse of the position varv_paint gives: 2048 with 30 variables and a capacity of 9 is
    // 2048 * 21 / 4096, so top_index becomes 10.
    case VARV_THUMB: w.top_index = position * (count - w.capacity) / SCROLL_RANGE; break;
    case VARV_TOP: w.top_index = 0; break;
    case VARV_BOTTOM: w.top_index = count - w.capacity; break;
    default: return;
    }
    clamp_top();
}
