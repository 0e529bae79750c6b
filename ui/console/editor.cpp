// The data editor's clipboard and cell operations on a console: the
// clipboard and the sheet are the in-memory ones of the platform layer.
#include <cstring>

#include "engine/tokenizer.h"
#include "platform/clipboard.h"
#include "platform/edit_grid.h"
#include "ui/window.h"

namespace {

// The read position in the clipboard's text while it is open.
int g_clip_pos = 0;
bool g_clip_open = false;
// The refresh flag of a changed cell: the editor's data changed.
constexpr int REFRESH_CHANGED = 1;

int clip_size() { return static_cast<int>(std::strlen(plat_clip_text().c_str())); }

}  // namespace

bool ed_clip_open(int format) {
    if (format != ED_CLIP_TEXT || !plat_clip_has_text()) return false;
    g_clip_open = true;
    g_clip_pos = 0;
    return true;
}

int ed_clip_read(char* buffer, int n) {
    if (!g_clip_open || n <= 0) return 0;
    const int left = clip_size() - g_clip_pos;
    const int k = left < n ? left : n;
    if (k <= 0) return 0;
    std::memcpy(buffer, plat_clip_text().data() + g_clip_pos, static_cast<size_t>(k));
    g_clip_pos += k;
    return k;
}

int ed_clip_seek(int offset, int origin) {
    const int base = origin == 0 ? 0 : origin == 1 ? g_clip_pos : clip_size();
    const int to = base + offset;
    if (to >= 0 && to <= clip_size()) g_clip_pos = to;
    return g_clip_pos;
}

void ed_clip_close() { g_clip_open = false; }

int ed_col_to_var(int column) {
    const PlatEditGrid& g = plat_edit_grid();
    if (column < 1 || column > static_cast<int>(g.var.size())) return -1;
    return g.var[static_cast<size_t>(column - 1)];
}

int ed_map_row(int row) { return row; }

const char* ed_cell_text(int var, int obs) {
    const PlatEditGrid& g = plat_edit_grid();
    for (size_t c = 0; c < g.var.size(); ++c) {
        if (g.var[c] != var) continue;
        auto it = g.cell.find({static_cast<int>(c) + 1, obs});
        if (it != g.cell.end()) return it->second.c_str();
    }
    return "";
}

int ed_set_cell(int column, int obs, int* outcome, const char*, const char* new_text) {
    PlatEditGrid& g = plat_edit_grid();
    if (!g.editable) return 0;
    if (column < 1 || column > static_cast<int>(g.var.size())) {
        *outcome = 1;
        return 0;
    }
    double x = 0;
    if (g.numeric[static_cast<size_t>(column - 1)] && *new_text && std::strcmp(new_text, ".") != 0 &&
        tok_parse_double(new_text, &x) != 0) {
        *outcome = 2;
        return 0;
    }
    g.cell[{column, obs}] = new_text;
    *outcome = 0;
    return REFRESH_CHANGED;
}

void ed_refresh(int flags, void*) {
    if (flags) ++plat_edit_grid().refreshes;
}
