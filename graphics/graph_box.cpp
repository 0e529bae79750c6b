// Graph boxes: cutting strips off a box.
#include "graphics/graph_box.h"

namespace {
int* side_of(GraphBox* b, int side) {
    switch (side) {
    case GPH_SIDE_TOP: return &b->top;
    case GPH_SIDE_LEFT: return &b->left;
    case GPH_SIDE_BOTTOM: return &b->bottom;
    default: return &b->right;
    }
}
}  // namespace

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
