// The scatterplot matrix's helpers that tests reach.
#pragma once
#include <string>

// Splits a caption into two lines at the blank nearest its middle (looking
// right of the middle first); both lines trimmed, the second empty when the
// text has no blank.
void gph_split_text(const std::string& text, std::string* first, std::string* second);
