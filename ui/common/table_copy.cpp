// Copy Table: the selected lines of a fixed-width table turned into tab-separated cells.
#include "ui/common/table_copy.h"

#include <cstring>

#include "engine/prefs.h"

// Turns the selected lines of a fixed-width table into tab-separated cells in two passes. The
// first pass collects over all the lines which character columns hold text, and marks are derived
// from that once. The second pass rewrites each line against the same marks, so a tab appears only
// where the whole selection has a blank column. The bar mode must be the same in both passes, and
// is kept between sessions as a preference word.
int g_tabcopy_bar_mode = TABCOPY_REMOVE_ALL;

namespace {
const char* const k_bar_words[] = {"RmAll", "RmNone", "RmSel"};
}

// A word that matches none of the three leaves the mode at 1; the table index is the mode less
// one.
void win_tabcopy_load() {
    char word[16];
    win_pref_read("Table", "Barflag", "RmAll", word, sizeof word);
    g_tabcopy_bar_mode = TABCOPY_REMOVE_ALL;
    for (int m = 0; m < 3; ++m)
        if (std::strcmp(word, k_bar_words[m]) == 0) g_tabcopy_bar_mode = m + 1;
}

void win_tabcopy_save() {
    const int m = g_tabcopy_bar_mode >= 1 && g_tabcopy_bar_mode <= 3 ? g_tabcopy_bar_mode : 1;
    win_pref_write("Table", "Barflag", k_bar_words[m - 1]);
}

// Only ever sets used, so pieces may come in any order, but all of them before the marks are
// derived. In a line that begins with '-', dashes and plus signs count as blank; otherwise a rule
// would fill every gap between columns.
void win_tabcopy_template(TabcopyColumns* cols, const char* piece, int n, int bar_mode) {
    const bool rule = n > 0 && piece[0] == '-';
    const bool drop_bars = bar_mode == TABCOPY_REMOVE_ALL || bar_mode == TABCOPY_SMART;
    for (int k = 0; k < n && k < TABCOPY_COLUMNS; ++k) {
        const char c = piece[k];
        if (c == ' ' || (rule && (c == '-' || c == '+')) || (c == '|' && drop_bars)) continue;
        cols->used[k] = true;
    }
}

void win_tabcopy_marks(TabcopyColumns* cols) {
    // Blank columns at the left edge count as a gap already begun, so they get 2 and no tab
    // precedes the first cell. With columns 0 to 1 and 5 to 6 used, columns 0 to 6 get 0 0 1 2 2 0
    // 0.
    bool in_gap = !cols->used[0];
    for (int k = 0; k < TABCOPY_COLUMNS; ++k) {
        if (cols->used[k]) {
            cols->marks[k] = 0;
            in_gap = false;
        } else if (!in_gap) {
            cols->marks[k] = 1;
            in_gap = true;
        } else {
            cols->marks[k] = 2;
        }
    }
}

int win_tabcopy_convert(const TabcopyColumns& cols, char* piece, int n, int bar_mode) {
    if (n <= 0) return 0;
    // The piece is overwritten while it is read, hence the copy. Each character read writes at
    // most one, so the result never outgrows n.
    const std::string src(piece, static_cast<size_t>(n));
    auto mark = [&](int i) { return i < TABCOPY_COLUMNS ? cols.marks[i] : 2; };
    int out = 0;
    bool after_break = true, in_blank = true;
    int gap_start = -1;
    bool rule = n >= 2 && src[0] == '-' && src[1] == '-';
    for (int i = 0; i < n; ++i) {
        const char c = src[static_cast<size_t>(i)];
        if (c == '|') {
            bool drop = bar_mode == TABCOPY_REMOVE_ALL;
            // In smart mode a bar at either end of the line is judged by its one neighbour, and a
            // line that is only a bar keeps it.
            if (bar_mode == TABCOPY_SMART) {
                const bool before_blank = i > 0 && src[static_cast<size_t>(i - 1)] == ' ';
                const bool after_blank = i + 1 < n && src[static_cast<size_t>(i + 1)] == ' ';
                if (n == 1) drop = false;
                else if (i == 0) drop = after_blank;
                else if (i == n - 1) drop = before_blank;
                else drop = before_blank && after_blank;
            }
            if (drop) continue;
            piece[out++] = c;
            gap_start = -1;
            after_break = in_blank = false;
            continue;
        }
        if ((c == '-' || c == '+') && rule) {
            if (mark(i) == 1) piece[out++] = '\t';
            continue;
        }
        rule = false;
        // gap_start may still point at a blank inside the cell, as in "New York", so the flags
        // decide whether to go back to it.
        if (mark(i) == 1 && i != n - 1) {
            // A column break: the blanks before it go, a tab stands for it.
            if ((in_blank || after_break) && gap_start >= 0) out = gap_start;
            piece[out++] = '\t';
            after_break = true;
            gap_start = -1;
            continue;
        }
        // Blanks are written at once and taken back later by resetting out. With the marks 0 0 1 2
        // 2 0 0, "ab   12" writes a tab at 2 and blanks at 3 and 4; the '1' then goes back to 3,
        // giving "ab", a tab and "12".
        if (c == ' ') {
            if (after_break && gap_start < 0) gap_start = out;
            if (!in_blank) {
                in_blank = true;
                gap_start = out;
            }
            piece[out++] = c;
            continue;
        }
        in_blank = false;
        if (after_break) {
            // The cell's first character: the blanks since the break go.
            after_break = false;
            if (gap_start >= 0) {
                out = gap_start;
                gap_start = -1;
            }
        }
        piece[out++] = c;
    }
    return out;
}

std::vector<std::string> tabcopy_pieces(const std::vector<std::string>& pieces, int bar_mode) {
    TabcopyColumns cols;
    for (const std::string& p : pieces) win_tabcopy_template(&cols, p.data(), static_cast<int>(p.size()), bar_mode);
    win_tabcopy_marks(&cols);
    std::vector<std::string> out;
    out.reserve(pieces.size());
    for (const std::string& p : pieces) {
        std::string piece = p;
        piece.resize(static_cast<size_t>(
            win_tabcopy_convert(cols, piece.data(), static_cast<int>(piece.size()), bar_mode)));
        out.push_back(std::move(piece));
    }
    return out;
}
