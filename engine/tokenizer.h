// Tokenizer over the current command line and number syntax.
#pragma once

#include <cstddef>

#include "engine/limits.h"

constexpr int TOKEN_SIZE = 504;   // at most 503 characters and a zero
constexpr int TOKEN_MAX = TOKEN_SIZE - 1;
constexpr int TOK_FILENAME_SIZE = PATH_BUF;   // file-name buffer of tok_filename

// Code of tok_filename for a missing or malformed file name; err_report
// prints "invalid file specification" for it and gives 198.
constexpr int TOK_BAD_FILENAME = 7197;

struct Tokenizer {
    const char* cursor = "";
    int pushed_back = 0;
    char token[TOKEN_SIZE] = {};
    const char* token_start = "";
};
extern Tokenizer g_tok;

// Separator sets; the blank is always the first character.
extern const char* const TOK_STD;       // command words and most syntax
extern const char* const TOK_NUMERIC;   // standard without - and +
extern const char* const TOK_FILENAME;  // file names
extern const char* const TOK_NOPAREN;   // standard without ( and )
extern const char* const TOK_POINT;     // standard with .

void tok_set_input(const char* text);
// The next token with the given separators: a quoted string comes back as a
// double quote followed by its text; an empty token at the end of the text.
char* tok_next(const char* seps);
void tok_unget();
char* tok_next_into(char* buffer, const char* seps);   // buffer of MACRO_BUF bytes
// The next word read as a file name into a buffer of TOK_FILENAME_SIZE
// bytes: 0, 7197 (none or malformed) or 7199 (longer than the buffer holds).
int tok_filename(char* buffer);
int tok_expect_char(char c);                           // 0 (break flag) or 198
char* tok_copy_bounded(char* dest, const char* src, int n);
char* tok_lowercase(char* text);
int tok_find_any(const char* text, const char* set);
// Past the double-quoted or compound-quoted string that starts at p (nested
// compound quotes included; the end of the text when it is not closed); p
// itself when no string starts there.
const char* tok_skip_quoted(const char* p);

// Number syntax checks: 0 valid (the result is written), 2 no digit,
// 1 something follows the number (or a bad exponent).
int tok_parse_int(const char* text, int* result);
int tok_parse_long(const char* text, long long* result);
int tok_parse_double(const char* text, double* result);
// The same on the len characters at text, at any length: every reader of
// numbers from text files reads a number's whole text through this.
// Blanks may lead; "D" and "d" read as "E". A number past the range of a
// double (1e309) gives the missing value.
int tok_parse_double_n(const char* text, std::size_t len, double* result);

bool num_double_to_int(double value, int* result);
int num_scale_round(int a, int b, int c);
