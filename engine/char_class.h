// Character classes and word comparison shared by the parsers.
#pragma once
#include <cstring>

// Names, keywords and numbers are written in ASCII: these classes ignore the
// locale and every byte above 127.
constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// True when the token is the word.
inline bool is(const char* token, const char* word) { return std::strcmp(token, word) == 0; }
