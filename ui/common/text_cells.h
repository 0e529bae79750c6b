// Text as the character-cell windows show it: UTF-8 decoded, invalid bytes taken as Latin-1, one column per character.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// The characters of a text: UTF-8 sequences decoded; a byte that does not
// start a valid sequence is the Latin-1 character of that byte.
std::u32string text_decode(std::string_view text);
// The columns a text takes in a character-cell window.
int text_columns(std::string_view text);
// The byte offset where each character of a text starts, with the text's
// length behind the last (so character k is bytes starts[k] to
// starts[k + 1]).
void text_cell_starts(std::string_view text, std::vector<int>* starts);
// The characters as a window shows them: as text_decode, with control
// characters made inert (shown as their pictures, or as the replacement
// character), so that no byte from a file or a site moves the cursor,
// rings the bell or reorders the text. Keeping line ends leaves CR, LF
// and tab as they are (text that goes to the clipboard).
std::u32string text_shown(std::string_view text, bool keep_line_ends = false);
