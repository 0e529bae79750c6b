// An in-memory grid of text cells that stands for the data editor's sheet.
#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

// Column c (from 1) shows variable var[c - 1]; a numeric column refuses a
// text that is no number; cells hold the texts stored, keyed by (column,
// observation). Changes are refused when editing is off.
struct PlatEditGrid {
    std::vector<int> var;
    std::vector<bool> numeric;
    std::map<std::pair<int, int>, std::string> cell;
    bool editable = true;
    int refreshes = 0;       // ed_refresh calls with flags
};
PlatEditGrid& plat_edit_grid();
