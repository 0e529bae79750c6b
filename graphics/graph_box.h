// Graph boxes: a rectangle of the page with the size of the text drawn in it.
#pragma once

struct GraphBox {
    int top = 0, left = 0, bottom = 0, right = 0;
    int char_h = 0, char_w = 0;
    int vertical = 0;
};

// Sides of a box.
enum : int { GPH_SIDE_TOP = 0, GPH_SIDE_LEFT = 1, GPH_SIDE_BOTTOM = 2, GPH_SIDE_RIGHT = 3 };

// The page box of rows by cols with its text at the set textsize; when
// footer is not null the caption strip is cut off the bottom into it, with a
// text size that does not follow textsize.
void gph_region_init(GraphBox* box, GraphBox* footer, int rows, int cols);
void gph_region_copy(GraphBox* dest, const GraphBox* src);
// Cuts a strip of the given thickness off one side of box: strip is box
// with its opposite side moved onto the dividing line, rest (which may be
// box itself, or null) is box with that side moved there.
void gph_region_split(const GraphBox* box, int side, int amount, GraphBox* strip, GraphBox* rest);
// Scales the character size by pct percent.
void gph_region_scale_text(GraphBox* box, int pct);
// dest is src shrunk on all four sides by pct percent of src's width.
void gph_region_inset(GraphBox* dest, const GraphBox* src, int pct);
// a for align -1, b for align 1, else the midpoint with each half truncated.
int gph_align_pick(int align, int a, int b);
// Draws one line of text inside box: align -1 at its start (left, or the
// bottom of a vertical box), 0 centred, 1 at its end.
void gph_region_label(const GraphBox* box, const char* text, int align);
