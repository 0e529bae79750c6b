// The hypertext of a page line as the Viewer shows it: links and emphasis cut into coloured pieces by character column, and the link under a point.
#include "ui/common/page_markup.h"

#include "ui/common/canvas.h"
#include "ui/common/text_cells.h"

namespace {

bool is_mark(char c, bool link) { return c == '@' || c == '^' || (link && c == '!'); }

// The walk over a line: the text pending since the last mark, the column
// it starts at, and the link being read.
struct Walk {
    std::string_view line;
    std::vector<PagePiece>& out;
    bool link = false, emph = false;
    size_t start = 0;
    int column = 0;
    size_t target_start = 0, target_end = std::string_view::npos;
    size_t link_piece = 0;   // the link's first piece
    int target_column = 0;

    void flush(size_t end) {
        if (end <= start) return;
        const std::string_view text = line.substr(start, end - start);
        const uint32_t colour = link ? PAGE_LINK_COLOUR : emph ? PAGE_EMPH_COLOUR : PAGE_TEXT_COLOUR;
        out.push_back({text, column, colour, link, {}});
        column += text_columns(text);
    }
    void open_link(size_t at) {
        link = true;
        target_start = at + 1;
        target_end = std::string_view::npos;
        link_piece = out.size();
        target_column = column;
    }
    void close_link(size_t at) {
        const size_t end = target_end == std::string_view::npos ? at : target_end;
        for (size_t k = link_piece; k < out.size(); ++k) out[k].target = line.substr(target_start, end - target_start);
        link = false;
    }
    void hide_target(size_t at) {
        // The target is not shown: its pieces go and its columns are
        // taken back.
        target_end = at;
        out.resize(link_piece);
        column = target_column;
    }
};

}  // namespace

void page_pieces(std::string_view line, std::vector<PagePiece>& out) {
    out.clear();
    Walk w{line, out};
    const size_t n = line.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = line[i];
        if (!is_mark(c, w.link)) continue;
        w.flush(i);
        w.start = i + 1;
        if (i + 1 < n && line[i + 1] == c) {
            // A doubled mark: its second character is ordinary text.
            ++i;
            continue;
        }
        if (c == '^') w.emph = !w.emph;
        else if (c == '@' && !w.link) w.open_link(i);
        else if (c == '@') w.close_link(i);
        else if (w.target_end == std::string_view::npos) w.hide_target(i);
    }
    w.flush(n);
    if (w.link) w.close_link(n);
}

void page_draw_line(Canvas& canvas, std::string_view line, int x0, int y, int char_width) {
    static thread_local std::vector<PagePiece> pieces;
    page_pieces(line, pieces);
    for (const PagePiece& p : pieces) {
        canvas.set_text_colour(p.colour);
        canvas.cells(x0 + p.column * char_width, y, p.text, char_width);
    }
}

bool page_link_at(std::string_view line, int x, int char_width, std::string* target) {
    if (char_width <= 0) return false;
    static thread_local std::vector<PagePiece> pieces;
    page_pieces(line, pieces);
    // A point left of the first column counts as on it.
    const int column = x < 0 ? 0 : x / char_width;
    for (const PagePiece& p : pieces) {
        if (column < p.column || column >= p.column + text_columns(p.text)) continue;
        if (!p.link) return false;
        if (target) {
            target->clear();
            for (size_t i = 0; i < p.target.size(); ++i) {
                *target += p.target[i];
                if (p.target[i] == '@' && i + 1 < p.target.size() && p.target[i + 1] == '@') ++i;
            }
        }
        return true;
    }
    return false;
}
