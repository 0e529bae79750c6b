// The hypertext of a page line as the Viewer shows it: links and emphasis cut into coloured pieces by character column, and the link under a point.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Canvas;

constexpr uint32_t PAGE_TEXT_COLOUR = 0x000000;
constexpr uint32_t PAGE_EMPH_COLOUR = 0x0000FF;
constexpr uint32_t PAGE_LINK_COLOUR = 0x007F00;

// One run of a line drawn in one colour from a character column: the
// raw bytes (views into the line), and for a link's shown text the raw
// target it leads to.
struct PagePiece {
    std::string_view text;
    int column = 0;
    uint32_t colour = PAGE_TEXT_COLOUR;
    bool link = false;
    std::string_view target;
};

// Cuts a line into its pieces. "@target!text@" shows the text as a link
// (the target alone when there is no "!"), "^" marks emphasis, "@@" and
// "^^" (and "!!" inside a link) stand for the character itself. A mark
// takes no column; empty pieces are left out.
void page_pieces(std::string_view line, std::vector<PagePiece>& out);

// Draws a line's pieces from the left edge x0 (the text's column 0) at y,
// each character char_width wide.
void page_draw_line(Canvas& canvas, std::string_view line, int x0, int y, int char_width);

// The target of the link whose shown text covers the point x (pixels from
// the text's column 0), with "@@" reduced to "@"; false when the point is
// not on a link.
bool page_link_at(std::string_view line, int x, int char_width, std::string* target);
