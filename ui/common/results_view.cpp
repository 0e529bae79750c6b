// The Results window without a toolkit: rows over the scroll-back ring, painting, scrolling, mouse selection and Copy.
#include "ui/common/results_view.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/output.h"
#include "ui/common/canvas.h"
#include "ui/common/results_buffer.h"
#include "ui/common/table_copy.h"
#include "ui/common/text_cells.h"

// Maps the scroll-back ring onto rows of a window and handles painting, scrolling, drag selection
// and copying through callbacks and a Canvas. g_rview holds the shared state: scroll_back counts
// lines up from the newest, while the selection is kept as ring line numbers and character
// columns, so scrolling does not move it. A drag runs from rview_button_down through
// rview_mouse_move or timer ticks to rview_button_up. Metrics have to be set before rows are
// counted, because the row count divides by the line height.
ResultsView g_rview;

namespace {

RviewOps s_ops;
constexpr int LINE_END_COLUMN = 161;   // past any line: to its end

void update_rows(int first, int last) {
    if (s_ops.update_rows) s_ops.update_rows(std::min(first, last), std::max(first, last));
}
void update_all() {
    if (s_ops.update_all) s_ops.update_all();
}
// The toolkit hears about the timer just when its state changes, so repeated calls during a drag
// do not restart it. auto_scroll also tells rview_vscroll how many rows to repaint.
void set_timer(bool run) {
    if (s_ops.timer && run != g_rview.auto_scroll) s_ops.timer(run);
    g_rview.auto_scroll = run;
}

// The largest useful scroll_back. It is negative while the ring holds fewer lines than the window
// has rows, so callers clamp it or compare against it with >=.
int view_maximum() { return g_rbuf.last_line - g_rbuf.first_line + 1 - g_rview.rows; }

// Rounds towards minus infinity for a positive b. With a line height of 16, y = -1 gives row -1,
// where plain division would give 0 and hide that the pointer has left the window at the top.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The record at pos as characters: its bytes, styles and where each
// character starts.
struct LineCells {
    char text[RBUF_LINE + 2];
    unsigned char styles[RBUF_LINE + 2];
    int length = 0;
    // Byte offsets, with one entry more than there are characters: the last closes the final
    // character. Selection columns count characters, so they must go through this table before
    // they index text or styles.
    std::vector<int> starts;
};
// False for a line no longer held (pos -1) and for the end or wrap mark; the cells are then not to
// be used.
bool read_line(int pos, LineCells* cells) {
    if (pos < 0) return false;
    cells->length = win_rbuf_read_text(pos, cells->text);
    if (cells->length < 0) return false;
    win_rbuf_read_styles(pos, cells->styles);
    text_cell_starts(std::string_view(cells->text, static_cast<size_t>(cells->length)), &cells->starts);
    return true;
}

// colours[0] is the background, and style bytes 1 to 5 pick their own entry. Anything else falls
// back to entry 1, which keeps the index inside the table.
uint32_t style_colour(const uint32_t colours[6], unsigned char style) {
    return colours[style >= 1 && style <= 5 ? style : 1];
}

void paint_line(Canvas& c, int row, int line, LineCells& cells, const uint32_t colours[6]) {
    const int y = row * g_rview.line_height;
    const int n = static_cast<int>(cells.starts.size()) - 1;
    const auto piece = [&](int from, int to) {
        return std::string_view(cells.text + cells.starts[static_cast<size_t>(from)],
                                static_cast<size_t>(cells.starts[static_cast<size_t>(to)] -
                                                    cells.starts[static_cast<size_t>(from)]));
    };
    const auto style_of = [&](int k) { return cells.styles[cells.starts[static_cast<size_t>(k)]]; };
    const bool in_selection = g_rview.has_selection &&
                              line >= std::min(g_rview.anchor_line, g_rview.cur_line) &&
                              line <= std::max(g_rview.anchor_line, g_rview.cur_line);
    if (in_selection) {
        // Character by character: the selected ones inverted.
        const bool black_back = colours[0] == 0;
        for (int k = 0; k < n; ++k) {
            if (rview_selected(line, k)) {
                c.set_background(black_back ? 0xFFFFFFu : 0x000000u, true);
                c.set_text_colour(black_back ? 0x000000u : 0xFFFFFFu);
            } else {
                c.set_background(colours[0], false);
                c.set_text_colour(style_colour(colours, style_of(k)));
            }
            c.cells(k * g_rview.char_width, y, piece(k, k + 1), g_rview.char_width);
        }
        // Puts back the background rview_paint chose, since the path for unselected lines draws
        // without setting one.
        c.set_background(colours[0], false);
        return;
    }
    // Neighbours of equal style go out in one call: styles 1 1 1 3 3 make two calls, at columns 0
    // and 3.
    for (int k = 0; k < n;) {
        int e = k + 1;
        while (e < n && style_of(e) == style_of(k)) ++e;
        c.set_text_colour(style_colour(colours, style_of(k)));
        c.cells(k * g_rview.char_width, y, piece(k, e), g_rview.char_width);
        k = e;
    }
}

}  // namespace

void rview_set_ops(const RviewOps& ops) { s_ops = ops; }

int rview_line_at_row(int row) { return g_rbuf.last_line - g_rview.rows - g_rview.scroll_back + 1 + row; }

// A size of zero or less becomes 10, as both sizes are divisors later. The row count is not
// refreshed here or in rview_set_linegap; rview_set_rows does that.
void rview_set_metrics(int text_height, int char_width) {
    g_rview.text_height = text_height > 0 ? text_height : 10;
    g_rview.char_width = char_width > 0 ? char_width : 10;
    g_rview.line_height = g_rview.text_height + g_rview.line_gap;
}

void rview_set_linegap(int pixels) {
    g_rview.line_gap = std::clamp(pixels, 0, 10);
    g_rview.line_height = g_rview.text_height + g_rview.line_gap;
}

void rview_set_rows(int client_height) {
    g_rview.rows = std::max(0, client_height) / g_rview.line_height;
    // Output pages by the window: two rows stay for the prompt and
    // --more--. A window of two rows or fewer does not page.
    g_chan[CHAN_RESULTS].pagesize = std::max(0, g_rview.rows - 2);
    win_more_reset_count();
    rview_scrollbar();
}

// The bar's position runs opposite to scroll_back: 100 lines in 25 rows give a maximum of 75, and
// scroll_back 10 puts the thumb at 65.
void rview_scrollbar() {
    if (!s_ops.set_scrollbar) return;
    const int maximum = std::max(0, view_maximum());
    s_ops.set_scrollbar(maximum, g_rview.rows, std::clamp(view_maximum() - g_rview.scroll_back, 0, maximum));
}

void rview_paint(Canvas& c, int width, int top, int bottom, const uint32_t colours[6]) {
    const int lh = g_rview.line_height;
    c.set_background(colours[0], false);
    c.fill_rect(0, top - 1, width, bottom - top + 2, colours[0]);
    const int bottom_row = std::min(std::max(bottom - 1, 0) / lh, g_rview.rows);
    const int top_row = std::max(top, 0) / lh;
    int line = rview_line_at_row(bottom_row);
    int pos = win_rbuf_line_pos(line);
    LineCells cells;
    // Goes from the bottom up so that the ring is searched by line number once; after that each
    // row is one step back from the record before. The line test skips the end mark, from which
    // the next step reaches the current line.
    for (int row = bottom_row; row >= top_row; --row, --line) {
        if (pos < 0) break;   // older lines are no longer held
        if (line <= g_rbuf.last_line && read_line(pos, &cells)) paint_line(c, row, line, cells, colours);
        pos = win_rbuf_prev_record(pos);
    }
}

bool rview_selected(int line, int column) {
    const ResultsView& v = g_rview;
    if (!v.has_selection) return false;
    int sl = v.anchor_line, sc = v.anchor_col, el = v.cur_line, ec = v.cur_col;
    if (el < sl || (el == sl && ec < sc)) {
        std::swap(sl, el);
        std::swap(sc, ec);
    }
    if (line < sl || line > el) return false;
    if (sl == el) return column >= sc && column <= ec;
    if (line == sl) return column >= sc;
    if (line == el) return column <= ec;
    return true;
}

// Returns false when the view is already at that limit or the code is unknown, with nothing
// changed.
bool rview_vscroll(int code, int position) {
    ResultsView& v = g_rview;
    const int maximum = view_maximum();
    const int lh = v.line_height;
    // During auto-scroll the repaint reaches two rows further in, because the selection's end
    // moves along with the shifted contents.
    const int repaint = v.auto_scroll ? 3 : 1;
    switch (code) {
    case RVIEW_LINE_UP:
        if (v.scroll_back >= maximum) return false;
        ++v.scroll_back;
        rview_scrollbar();
        if (s_ops.scroll_contents) s_ops.scroll_contents(lh);
        update_rows(0, repaint - 1);
        return true;
    case RVIEW_LINE_DOWN:
        if (v.scroll_back <= 0) return false;
        --v.scroll_back;
        rview_scrollbar();
        if (s_ops.scroll_contents) s_ops.scroll_contents(-lh);
        update_rows(v.rows - repaint, v.rows);
        return true;
    case RVIEW_PAGE_UP:
        if (v.scroll_back >= maximum) return false;
        v.scroll_back = std::min(v.scroll_back + v.rows, maximum);
        break;
    case RVIEW_PAGE_DOWN:
        if (v.scroll_back <= 0) return false;
        v.scroll_back = std::max(v.scroll_back - v.rows, 0);
        break;
    case RVIEW_THUMB: {
        const int old = maximum - v.scroll_back;
        if (position == old) return true;
        v.scroll_back = std::clamp(maximum - position, 0, std::max(maximum, 0));
        rview_scrollbar();
        // A thumb step of one line shifts the pixels and repaints the edge. At maximum 75 and
        // scroll_back 10, position 64 is one up from 65: scroll_back becomes 11 and row 0 is
        // redrawn.
        if (position == old + 1 || position == old - 1) {
            const bool down = position > old;
            if (s_ops.scroll_contents) s_ops.scroll_contents(down ? -lh : lh);
            if (down) update_rows(v.rows - 1, v.rows);
            else update_rows(0, 0);
        } else {
            update_all();
        }
        return true;
    }
    default: return false;
    }
    rview_scrollbar();
    update_all();
    return true;
}

void rview_to_bottom() {
    if (g_rview.scroll_back == 0) return;
    g_rview.scroll_back = 0;
    rview_scrollbar();
    update_all();
}

// Used as the ring's line_stored hook, this runs before store_line raises last_line, so the update
// callbacks must defer painting rather than paint inside the call.
void rview_line_stored(bool completed) {
    // The window's contents move up a row when a line is completed; the
    // toolkit coalesces the repaints, so a flood of output paints once.
    if (completed) update_all();
    else update_rows(g_rview.rows - 1, g_rview.rows);
}

bool rview_button_down(int x, int y) {
    ResultsView& v = g_rview;
    if (v.has_selection) {
        v.has_selection = false;
        update_all();
    }
    const int row = std::max(y, 0) / v.line_height;
    const int line = rview_line_at_row(row);
    v.anchor_line = v.cur_line = line;
    v.last_row = row;
    // A press on the oldest held line or above it starts no selection; rview_mouse_move makes the
    // same test on anchor_line, so a drag from there is ignored too.
    if (line <= g_rbuf.first_line) return false;
    const int col = std::max(x, 0) / v.char_width;
    v.anchor_col = v.cur_col = v.last_col = col;
    return true;
}

void rview_mouse_move(int x, int y, bool button) {
    ResultsView& v = g_rview;
    if (!button || v.anchor_line <= g_rbuf.first_line || v.anchor_col < 0) {
        set_timer(false);
        return;
    }
    v.has_selection = true;
    int row = floor_div(y, v.line_height);
    int col;
    const bool above = row < 0;
    if (row >= v.rows) {
        row = v.rows - 1;
        col = LINE_END_COLUMN;
    } else if (above) {
        row = 0;
        col = 0;
    } else {
        col = std::max(x, 0) / v.char_width;
    }
    v.cur_line = rview_line_at_row(row);
    v.cur_col = col;
    // Repaints from the previous row to the new one, in either direction, so that rows the drag
    // has left lose their highlight as well.
    update_rows(v.last_row < 0 ? row : v.last_row, row);
    v.last_row = row;
    v.last_col = col;
    // Scrolling down begins on the last row itself, scrolling up once the pointer is above the
    // window. cur_line was set before the scroll, so the newly shown line joins the selection at
    // the next move or tick.
    if (row >= v.rows - 1 && v.scroll_back > 0) {
        rview_vscroll(RVIEW_LINE_DOWN);
        set_timer(true);
    } else if (above && v.cur_line > g_rbuf.first_line) {
        rview_vscroll(RVIEW_LINE_UP);
        set_timer(true);
    }
}

void rview_button_up() {
    ResultsView& v = g_rview;
    // A plain click leaves both ends equal and so selects nothing, although rview_selected would
    // count that one cell as selected.
    if ((v.anchor_line == v.cur_line && v.anchor_col == v.cur_col) || v.cur_line == -1 || v.cur_col == -1) {
        v.has_selection = false;
        update_all();
    }
    set_timer(false);
}

// Replays the move with the button taken as held, so a pointer resting at the edge keeps
// scrolling.
void rview_autoscroll_tick(int x, int y) { rview_mouse_move(x, y, true); }

std::string rview_copy_text(bool table, int bar_mode) {
    const ResultsView& v = g_rview;
    if (!v.has_selection) return {};
    int sl = v.anchor_line, sc = v.anchor_col, el = v.cur_line, ec = v.cur_col;
    if (el < sl || (el == sl && ec < sc)) {
        std::swap(sl, el);
        std::swap(sc, ec);
    }
    // A drag past the last row stores column 161; it is cut to 160 here and to the line's last
    // character in the loop.
    if (ec > RBUF_LINE || ec < 0) ec = RBUF_LINE;
    sc = std::clamp(sc, 0, RBUF_LINE);
    std::vector<std::string> pieces;
    LineCells cells;
    for (int line = sl; line <= el; ++line) {
        // Lines the ring has dropped since the selection was made are left out of the copy.
        if (!read_line(win_rbuf_line_pos(line), &cells)) continue;
        const int n = static_cast<int>(cells.starts.size()) - 1;
        int from = 0, to = n - 1;
        // For "abcde" selected from column 2 to the line end, ec goes from 160 to 4 and the piece
        // is "cde". A start beyond the text becomes n, which leaves an empty piece; it is still
        // stored, so blank lines survive.
        if (line == el && n <= ec) ec = n - 1;
        if (line == el) to = ec;
        if (line == sl) {
            if (n <= sc) sc = n;
            from = sc;
        }
        std::string piece;
        if (to >= from)
            piece.assign(cells.text + cells.starts[static_cast<size_t>(from)],
                         static_cast<size_t>(cells.starts[static_cast<size_t>(to + 1)] -
                                             cells.starts[static_cast<size_t>(from)]));
        pieces.push_back(std::move(piece));
    }
    if (table) pieces = tabcopy_pieces(pieces, bar_mode);
    std::string out;
    // Decided by the selection, not by the pieces: a selection within one line gets no line break,
    // a longer one gets a break after each piece, the last included.
    const bool many = sl != el;
    for (const std::string& p : pieces) {
        out += p;
        if (many) out += "\r\n";
    }
    return out;
}
