// Graph boxes: the page box, cutting strips off a box, scaling its text and
// writing a label in it.
#include "graphics/graph_box.h"

#include "engine/settings.h"
#include "engine/tokenizer.h"
#include "graphics/gph_ops.h"

namespace {
int* side_of(GraphBox* b, int side) {
    switch (side) {
    case GPH_SIDE_TOP: return &b->top;
    case GPH_SIDE_LEFT: return &b->left;
    case GPH_SIDE_BOTTOM: return &b->bottom;
    default: return &b->right;
    }
}

// The baseline sits this many thousandths of a character height inside the
// box edge, so a strip one character high holds one line.
constexpr int kDescent = 215;
}  // namespace

void gph_region_init(GraphBox* box, GraphBox* footer, int rows, int cols) {
    *box = GraphBox{0, 0, rows, cols, num_scale_round(rows, g_set.textsize, 2500),
                    num_scale_round(cols, g_set.textsize, 7200), 0};
    if (!footer) return;
    gph_region_split(box, GPH_SIDE_BOTTOM, num_scale_round(rows, 298, 10000), footer, box);
    footer->char_h = num_scale_round(rows, 10, 336);
    footer->char_w = num_scale_round(cols, 10, 963);
}

void gph_region_copy(GraphBox* dest, const GraphBox* src) { *dest = *src; }

void gph_region_split(const GraphBox* box, int side, int amount, GraphBox* strip, GraphBox* rest) {
    GraphBox src = *box;
    const int edge = *side_of(&src, side);
    const int line = side == GPH_SIDE_TOP || side == GPH_SIDE_LEFT ? edge + amount : edge - amount;
    GraphBox s = src;
    *side_of(&s, (side + 2) % 4) = line;
    if (rest) {
        *rest = src;
        *side_of(rest, side) = line;
    }
    if (strip) *strip = s;
}

void gph_region_scale_text(GraphBox* box, int pct) {
    box->char_h = num_scale_round(box->char_h, pct, 100);
    box->char_w = num_scale_round(box->char_w, pct, 100);
}

void gph_region_inset(GraphBox* dest, const GraphBox* src, int pct) {
    *dest = *src;
    // One share of the width serves the rows too, so the inset is even.
    const int d = num_scale_round(src->right - src->left, pct, 100);
    dest->top += d;
    dest->left += d;
    dest->bottom -= d;
    dest->right -= d;
}

int gph_align_pick(int align, int a, int b) {
    if (align == -1) return a;
    if (align == 1) return b;
    return a / 2 + b / 2;
}

void gph_region_label(const GraphBox* box, const char* text, int align) {
    const int descent = num_scale_round(box->char_h, kDescent, 1000);
    if (box->vertical) {
        gph_text_size(box->char_w, box->char_h);
        gph_text(text, gph_align_pick(align, box->bottom, box->top), box->right - descent, 1, align);
    } else {
        gph_text_size(box->char_h, box->char_w);
        gph_text(text, box->bottom - descent, gph_align_pick(align, box->left, box->right), 0, align);
    }
}
