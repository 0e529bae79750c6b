// The Viewer's state and what it shows: the page in the reader, the history, the geometry of its buttons and text, scrolling, painting and the link under a point.
#include "ui/common/viewer_view.h"

#include <algorithm>
#include <cstdio>

#include "engine/file_layer.h"
#include "ui/common/canvas.h"
#include "ui/common/frame_rules.h"
#include "ui/common/page_markup.h"

ViewerState g_viewer;

// Indexed by the VIEW_BUTTON ids, so the order must follow that enum. The ampersand marks the
// access key.
const char* const VIEW_BUTTON_LABELS[VIEW_BUTTONS] = {"&Back", "&Top", "&Search", "&Help !", "&Contents",
                                                     "&What's New"};

namespace {
// The text starts 10 pixels from the window's left edge.
constexpr int TEXT_LEFT = 10;
// The page's width in columns.
constexpr int PAGE_COLUMNS = 80;
// What's New is wider than the other buttons.
constexpr int WIDE_EXTRA = 9;

// The furthest top line: 100 lines with 20 rows give 90, which puts the last line in the middle of
// the window. A short page gives a negative value (5 lines, -5), so callers must guard against it.
long long scroll_span(const ViewerGeometry& g) { return g_viewer.reader.count() - g.rows() / 2; }
}  // namespace

// With client_h 405, h 20 and line_h 16, 360 pixels are left for text, giving 22 whole rows. A
// line height of 0 gives 0 instead of a division by zero.
int ViewerGeometry::rows() const { return line_h > 0 ? std::max(0, (client_h - 2 * h - 5) / line_h) : 0; }

// With char_w 8 and client_w 600 the limit is 640 - 600 + 10 = 50 pixels. A window wide enough for
// the page gives 0.
int ViewerGeometry::hlimit() const { return std::max(0, PAGE_COLUMNS * char_w - client_w + TEXT_LEFT); }

int ViewerGeometry::button_x(int id) const {
    // The last four buttons stand apart from Back and Top.
    const int gap = id >= VIEW_BUTTON_SEARCH ? 4 : 0;
    // With button_w 66, Back is at 1, Top at 67 and Search at 132 + 40 + 1 = 173.
    return id * button_w + TEXT_LEFT * gap + 1;
}

int ViewerGeometry::button_width(int id) const { return button_w + (id == VIEW_BUTTON_WHATSNEW ? WIDE_EXTRA : 0); }

WinFont hlp_button_font() {
    WinFont f;
    f.height = -8;
    f.width = 4;
    f.weight = 400;
    f.pitch_family = 0x22;   // variable pitch, Swiss family
    std::snprintf(f.face, sizeof f.face, "MS Sans Serif");
    return f;
}

bool hlp_load_page(const char* name) {
    hlp_release_page();
    // Callers that want another position must set it after this call.
    g_viewer.top = 0;
    if (g_viewer.reader.open(name)) return true;
    frame_message_box(0, "Temporary file erased,", "but not by Orvex!", nullptr, nullptr);
    return false;
}

void hlp_release_page() { g_viewer.reader.close(); }

void hlp_page_erase() {
    if (*g_viewer.reader.name()) file_erase(g_viewer.reader.name());
}

// The reader is closed before the files are erased. With an empty history current is -1 and the
// loop does nothing. The other four buttons keep their state.
void viewer_closed() {
    hlp_release_page();
    ViewerHistory& h = g_viewer.history;
    for (int i = 0; i <= h.current && i < VIEW_HISTORY; ++i) {
        if (!h.entries[i].file.empty()) file_erase(h.entries[i].file.c_str());
        h.entries[i] = ViewerPage();
    }
    h.current = -1;
    g_viewer.enabled[VIEW_BUTTON_BACK] = g_viewer.enabled[VIEW_BUTTON_TOP] = false;
    g_viewer.top = 0;
    g_viewer.hoffset = 0;
}

void viewer_line_up() {
    if (g_viewer.top > 0) --g_viewer.top;
}

void viewer_line_down(const ViewerGeometry& g) {
    // With 100 lines and 20 rows the last step is from 89 to 90, the same limit as scroll_span.
    if (g_viewer.reader.count() - g_viewer.top > g.rows() / 2) ++g_viewer.top;
}

void viewer_page_up(const ViewerGeometry& g) { g_viewer.top = std::max(0LL, g_viewer.top - g.rows()); }

void viewer_page_down(const ViewerGeometry& g) {
    // The outer max is for short pages, whose span is negative: the top then stays at 0.
    g_viewer.top = std::max(0LL, std::min(g_viewer.top + g.rows(), scroll_span(g)));
}

void viewer_to_top() { g_viewer.top = 0; }

void viewer_to_bottom(const ViewerGeometry& g) { g_viewer.top = std::max(0LL, scroll_span(g)); }

int hlp_page_scroll_pos(long long top, const ViewerGeometry& g) {
    const long long span = scroll_span(g);
    if (span <= 1) return 0;
    return static_cast<int>(VIEW_SCROLL_RANGE * std::min(top, span) / span);
}

long long hlp_page_line_at_pos(int pos, const ViewerGeometry& g) {
    const long long span = scroll_span(g);
    return span > 1 ? span * pos / VIEW_SCROLL_RANGE : 0;
}

// std::clamp needs a limit that is not below 0, which hlimit ensures.
void viewer_hscroll_to(int offset, const ViewerGeometry& g) { g_viewer.hoffset = std::clamp(offset, 0, g.hlimit()); }

void hlp_paint(Canvas& canvas, const ViewerGeometry& g, int y_from, int y_to) {
    const int strip = 2 * g.h + 4;
    // The strip is redrawn whole as soon as the band touches it; the text starts one pixel below
    // its bottom line.
    if (y_from <= strip) {
        canvas.fill_rect(0, 0, g.client_w, strip, VIEW_FACE_COLOUR);
        canvas.line(0, 0, g.client_w, 0, VIEW_SHADOW_COLOUR);
        canvas.line(0, 0, 0, strip, VIEW_SHADOW_COLOUR);
        canvas.line(0, strip, g.client_w, strip, VIEW_SHADOW_COLOUR);
        canvas.set_font(hlp_button_font());
        canvas.set_background(VIEW_FACE_COLOUR, false);
        canvas.set_text_colour(0x000000);
        canvas.text(3, 2 * g.h + 1 - canvas.line_height(), "Command:");
    }
    if (g.line_h <= 0 || y_to <= g.text_top()) return;
    const int first = std::max(0, (y_from - g.text_top()) / g.line_h);
    // y_to itself is outside the band, hence the - 1. With text_top 45 and line_h 16, a y_to of 61
    // ends at row 0 and 62 reaches row 1.
    const int last = (y_to - g.text_top() - 1) / g.line_h;
    const int top_y = g.text_top() + first * g.line_h;
    // Whole rows are cleared, including those past the end of the page, where no text is drawn
    // over them afterwards.
    canvas.fill_rect(0, top_y, g.client_w, (last - first + 1) * g.line_h, VIEW_WINDOW_COLOUR);
    canvas.set_font(g_window_fonts[FONT_VIEWER]);
    canvas.set_background(VIEW_WINDOW_COLOUR, false);
    char text[PageReader::SHOWN + 1];
    for (int r = first; r <= last; ++r) {
        const int n = g_viewer.reader.line(g_viewer.top + r, text);
        if (n > 0) page_draw_line(canvas, std::string_view(text, static_cast<size_t>(n)),
                                  TEXT_LEFT - g_viewer.hoffset, g.text_top() + r * g.line_h, g.char_w);
    }
}

// Uses the same row and offset sums as hlp_paint, so the two must change together. With text_top
// 45 and line_h 16, y 80 is row 2; with hoffset 50, x 58 is pixel 98 of the line.
bool hlp_link_at_point(const ViewerGeometry& g, int x, int y, std::string* target) {
    if (g.line_h <= 0 || y < g.text_top()) return false;
    const int row = (y - g.text_top()) / g.line_h;
    char text[PageReader::SHOWN + 1];
    const int n = g_viewer.reader.line(g_viewer.top + row, text);
    return n > 0 && page_link_at(std::string_view(text, static_cast<size_t>(n)), x + g_viewer.hoffset - TEXT_LEFT,
                                 g.char_w, target);
}
