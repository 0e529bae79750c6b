// Text as the character-cell windows show it: UTF-8 decoded, invalid bytes taken as Latin-1, one column per character.
#pragma once
#include <string>
#include <string_view>

// The characters of a text: UTF-8 sequences decoded; a byte that does not
// start a valid sequence is the Latin-1 character of that byte.
std::u32string text_decode(std::string_view text);
// The columns a text takes in a character-cell window.
int text_columns(std::string_view text);
