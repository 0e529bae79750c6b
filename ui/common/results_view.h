// The Results window without a toolkit: rows over the scroll-back ring, painting, scrolling, mouse selection and Copy.
#pragma once
#include <cstdint>
#include <string>

class Canvas;

struct ResultsView {
    int text_height = 10;   // the font's character height
    int char_width = 10;    // the font's average character width
    int line_gap = 1;       // extra pixels between rows, 0 to 10
    int line_height = 11;   // text_height + line_gap
    int rows = 25;          // whole rows in the window
    int scroll_back = 0;    // lines scrolled back from the newest
    bool has_selection = false;
    int anchor_line = -1, anchor_col = -1;   // where the button went down
    int cur_line = -1, cur_col = -1;         // where the pointer is
    int last_row = -1, last_col = -1;        // the pointer's previous cell
    bool auto_scroll = false;
};
extern ResultsView g_rview;

// What the view asks of its window; each may be null (no window).
struct RviewOps {
    // Repaint rows first to last (row rows is the partial one below).
    void (*update_rows)(int first, int last) = nullptr;
    void (*update_all)() = nullptr;
    // Moves the painted contents by dy pixels (positive: down).
    void (*scroll_contents)(int dy) = nullptr;
    // The scroll bar: positions 0 to maximum, a page of rows, the thumb.
    void (*set_scrollbar)(int maximum, int page, int position) = nullptr;
    // Starts or stops the 10 ms auto-scroll timer.
    void (*timer)(bool run) = nullptr;
};
void rview_set_ops(const RviewOps& ops);

// The ring's line shown on a row (0 at the top).
int rview_line_at_row(int row);
// New font metrics (or, with no window, 10 by 10); rows follow.
void rview_set_metrics(int text_height, int char_width);
void rview_set_linegap(int pixels);
// Rows from the client height; the Results channel's page size becomes
// rows - 2 and the --more-- count restarts.
void rview_set_rows(int client_height);
void rview_scrollbar();
// Paints the rows that cross the pixel rows top to bottom (excluded) in
// the Results colours (0xRRGGBB; 0 background, 1 to 5 output styles).
void rview_paint(Canvas& canvas, int width, int top, int bottom, const uint32_t colours[6]);
bool rview_selected(int line, int column);

// The scroll bar's requests; false when declined.
enum { RVIEW_LINE_UP, RVIEW_LINE_DOWN, RVIEW_PAGE_UP, RVIEW_PAGE_DOWN, RVIEW_THUMB };
bool rview_vscroll(int code, int position = 0);
// New output: the view back at the bottom.
void rview_to_bottom();
// A completed line moved the view up by one row.
void rview_line_stored(bool completed);

// The mouse, in client pixels. Button down gives false when no selection
// can start there.
bool rview_button_down(int x, int y);
void rview_mouse_move(int x, int y, bool button);
void rview_button_up();
// A timer tick: a move with the button down at the pointer's place.
void rview_autoscroll_tick(int x, int y);

// The selected text: with CR LF after each line when it spans lines; as a
// table, each line's piece converted with the bar mode.
std::string rview_copy_text(bool table, int bar_mode);
