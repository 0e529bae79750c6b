// Copy Table: the selected lines of a fixed-width table turned into tab-separated cells.
#pragma once
#include <string>
#include <vector>

// How vertical bars are copied: dropped, kept as cells, or dropped where
// they stand alone between blanks.
enum { TABCOPY_REMOVE_ALL = 1, TABCOPY_REMOVE_NONE = 2, TABCOPY_SMART = 3 };
// The mode chosen in Table Copy Options (preference "Table", "Barflag").
extern int g_tabcopy_bar_mode;
void win_tabcopy_load();
void win_tabcopy_save();

constexpr int TABCOPY_COLUMNS = 160;
// Column marks: 0 used, 1 a column break, 2 another blank column.
struct TabcopyColumns {
    bool used[TABCOPY_COLUMNS] = {};
    unsigned char marks[TABCOPY_COLUMNS] = {};
};
// Adds one piece of n characters to the columns used.
void win_tabcopy_template(TabcopyColumns* cols, const char* piece, int n, int bar_mode);
// Derives the marks from the columns used.
void win_tabcopy_marks(TabcopyColumns* cols);
// Rewrites the piece in place and gives its new length.
int win_tabcopy_convert(const TabcopyColumns& cols, char* piece, int n, int bar_mode);

// The whole conversion of a selection's pieces, one per line: the columns
// found over all of them, then each piece converted.
std::vector<std::string> tabcopy_pieces(const std::vector<std::string>& pieces, int bar_mode);
