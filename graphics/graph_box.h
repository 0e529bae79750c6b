// Graph boxes: a rectangle of the page with the size of the text drawn in it.
#pragma once

struct GraphBox {
    int top = 0, left = 0, bottom = 0, right = 0;
    int char_h = 0, char_w = 0;
    int vertical = 0;
};

// Sides of a box.
enum : int { GPH_SIDE_TOP = 0, GPH_SIDE_LEFT = 1, GPH_SIDE_BOTTOM = 2, GPH_SIDE_RIGHT = 3 };

// Cuts a strip of the given thickness off one side of box: strip is box
// with its opposite side moved onto the dividing line, rest (which may be
// box itself, or null) is box with that side moved there.
void gph_region_split(const GraphBox* box, int side, int amount, GraphBox* strip, GraphBox* rest);
