// Tests of the tokenizer and the number syntax checks.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "data/missing.h"
#include "engine/interp.h"
#include "engine/messages.h"
#include "engine/tokenizer.h"

namespace {

// Every token of a text with one separator set, up to the empty end token.
std::vector<std::string> tokens_of(const char* text, const char* seps) {
    std::vector<std::string> out;
    tok_set_input(text);
    for (int guard = 0; guard < 1000; ++guard) {
        std::string t = tok_next(seps);
        if (t.empty()) break;
        out.push_back(t);
    }
    return out;
}

using Tokens = std::vector<std::string>;

TEST(Tokenizer, SplitsBySeparatorSet) {
    struct Case { const char* text; const char* seps; Tokens want; };
    const Case cases[] = {
        {"x>=5", TOK_STD, {"x", ">=", "5"}},
        {"x=>5", TOK_STD, {"x", "=", ">", "5"}},
        {"a==b ~=c != d <= e", TOK_STD, {"a", "==", "b", "~=", "c", "!=", "d", "<=", "e"}},
        {"a-b", TOK_STD, {"a", "-", "b"}},
        {"a-b", TOK_NUMERIC, {"a-b"}},
        {"-1.5e+3,", TOK_NUMERIC, {"-1.5e+3", ","}},
        {"f(a) g", TOK_NOPAREN, {"f(a)", "g"}},
        {"1.5", TOK_STD, {"1.5"}},
        {"1.5", TOK_POINT, {"1", ".", "5"}},
        {"  regress  y x1 , robust  ", TOK_STD, {"regress", "y", "x1", ",", "robust"}},
        {"c:/my dir/f.dta, replace", TOK_FILENAME, {"c:/my", "dir/f.dta", ",", "replace"}},
        {"one two  three", "", {"one two  three"}},
        {"a b) c", " )", {"a", "b", ")", "c"}},
    };
    for (const Case& c : cases) EXPECT_EQ(tokens_of(c.text, c.seps), c.want) << c.text;
}

TEST(Tokenizer, QuotedStrings) {
    // A quoted token is the opening double quote and the text, no closing quote.
    EXPECT_EQ(tokens_of("x \"ab cd\" y", TOK_STD), (Tokens{"x", "\"ab cd", "y"}));
    EXPECT_EQ(tokens_of("\"\" y", TOK_STD), (Tokens{"\"", "y"}));
    EXPECT_EQ(tokens_of("\"unterminated text", TOK_STD), (Tokens{"\"unterminated text"}));
    // Nested compound quotes come back as written; the outer pair ends the token.
    EXPECT_EQ(tokens_of("`\"a `\"b\"' c\"' d", TOK_STD), (Tokens{"\"a `\"b\"' c", "d"}));
    EXPECT_EQ(tokens_of("`\"say \"hi\"\"'", TOK_STD), (Tokens{"\"say \"hi\""}));
    EXPECT_EQ(tokens_of("`\"open", TOK_STD), (Tokens{"\"open"}));
    // A backtick not followed by a double quote is an ordinary separator.
    EXPECT_EQ(tokens_of("`x'", TOK_STD), (Tokens{"`", "x", "'"}));
}

TEST(Tokenizer, EndOfTextAndTokenStart) {
    tok_set_input("  ab   ");
    EXPECT_STREQ(tok_next(TOK_STD), "ab");
    EXPECT_STREQ(tok_next(TOK_STD), "");
    EXPECT_STREQ(g_tok.cursor, "");
    EXPECT_STREQ(tok_next(TOK_STD), "");

    const char* text = "  if x";
    tok_set_input(text);
    tok_next(TOK_STD);
    EXPECT_EQ(g_tok.token_start, text + 2);
    EXPECT_STREQ(g_tok.cursor, " x");
}

TEST(Tokenizer, UngetReturnsTheSameTokenWhateverTheSet) {
    tok_set_input("a-b c");
    EXPECT_STREQ(tok_next(TOK_STD), "a");
    tok_unget();
    EXPECT_STREQ(tok_next(TOK_NUMERIC), "a");
    EXPECT_STREQ(tok_next(TOK_NUMERIC), "-b");
    // tok_set_input clears a pending push-back.
    tok_unget();
    tok_set_input("z");
    EXPECT_STREQ(tok_next(TOK_STD), "z");
}

TEST(Tokenizer, LongWordsAreSplit) {
    std::string word(600, 'w');
    tok_set_input(word.c_str());
    EXPECT_EQ(std::string(tok_next(TOK_STD)).size(), 503u);
    EXPECT_EQ(std::string(tok_next(TOK_STD)).size(), 97u);
    EXPECT_STREQ(tok_next(TOK_STD), "");

    // A quoted token counts its opening quote; the rest is the next token.
    std::string quoted = "\"" + std::string(510, 'q') + "\" z";
    tok_set_input(quoted.c_str());
    EXPECT_EQ(std::string(tok_next(TOK_STD)), "\"" + std::string(502, 'q'));
    EXPECT_EQ(std::string(tok_next(TOK_STD)), std::string(8, 'q'));

    // A quoted text of exactly 502 characters fits with its closing quote.
    std::string exact = "\"" + std::string(502, 'e') + "\" z";
    tok_set_input(exact.c_str());
    EXPECT_EQ(std::string(tok_next(TOK_STD)).size(), 503u);
    EXPECT_STREQ(tok_next(TOK_STD), "z");
}

TEST(Tokenizer, NextIntoTakesMacroLengthTokens) {
    std::vector<char> buf(MACRO_BUF);
    std::string word(5000, 'k');
    std::string text = word + " next";
    tok_set_input(text.c_str());
    EXPECT_EQ(std::string(tok_next_into(buf.data(), " ")), word);
    EXPECT_STREQ(tok_next_into(buf.data(), " "), "next");

    std::string huge(MACRO_MAX + 10, 'h');
    tok_set_input(huge.c_str());
    EXPECT_EQ(std::string(tok_next_into(buf.data(), " ")).size(), static_cast<size_t>(MACRO_MAX));
    EXPECT_EQ(std::string(tok_next_into(buf.data(), " ")).size(), 10u);

    // After a push-back the shared token is copied, whole.
    std::string long_word(503, 'p');
    tok_set_input(long_word.c_str());
    tok_next(TOK_STD);
    tok_unget();
    EXPECT_EQ(std::string(tok_next_into(buf.data(), " ")), long_word);
}

TEST(Tokenizer, FileNames) {
    char name[TOK_FILENAME_SIZE];
    tok_set_input("\"my file.dta\", replace");
    EXPECT_EQ(tok_filename(name), 0);
    EXPECT_STREQ(name, "my file.dta");
    tok_set_input("data/auto.dta, clear");
    EXPECT_EQ(tok_filename(name), 0);
    EXPECT_STREQ(name, "data/auto.dta");
    for (const char* bad : {"", "   ", ", replace", ")", "\"\""}) {
        tok_set_input(bad);
        EXPECT_EQ(tok_filename(name), TOK_BAD_FILENAME) << bad;
    }
    // Names longer than a token are read whole, quoted or not, also after
    // the word was pushed back; one that the path buffer cannot hold is
    // refused rather than cut.
    for (const size_t n : {400u, 600u, 4094u}) {
        const std::string plain(n, 'n');
        for (const std::string& text : {plain, "\"" + plain + "\""}) {
            const std::string line = text + ", replace";
            tok_set_input(line.c_str());
            if (n == 600) {
                tok_next(TOK_STD);
                tok_unget();
            }
            ASSERT_EQ(tok_filename(name), 0) << n;
            EXPECT_EQ(std::string(name), plain);
            EXPECT_STREQ(tok_next(TOK_STD), ",");
        }
    }
    const std::string too_long(4096, 'n');
    tok_set_input(too_long.c_str());
    EXPECT_EQ(tok_filename(name), ERR_NAME_TOO_LONG);
    EXPECT_EQ(err_report(ERR_NAME_TOO_LONG), 603);
}

TEST(Tokenizer, ExpectChar) {
    tok_set_input(", x");
    EXPECT_EQ(tok_expect_char(','), 0);
    tok_set_input("  ");
    EXPECT_EQ(tok_expect_char('\0'), 0);
    tok_set_input("<= 3");
    EXPECT_EQ(tok_expect_char('<'), 198);
    tok_set_input("x");
    EXPECT_EQ(tok_expect_char('\0'), 198);
}

TEST(TextRoutines, CopyLowercaseFindAny) {
    char buf[8];
    char* end = tok_copy_bounded(buf, "abcdefghij", 5);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(end, buf + 4);
    end = tok_copy_bounded(buf, "ab", 8);
    EXPECT_STREQ(buf, "ab");
    EXPECT_EQ(*end, '\0');
    tok_copy_bounded(buf, "xyz", 1);
    EXPECT_STREQ(buf, "");

    char text[] = "MiXed 9_Z";
    EXPECT_EQ(tok_lowercase(text), text + 9);
    EXPECT_STREQ(text, "mixed 9_z");

    EXPECT_EQ(tok_find_any("abc,def", ",;"), 3);
    EXPECT_EQ(tok_find_any("abc", ",;"), -1);
    EXPECT_EQ(tok_find_any("", "a"), -1);
}

TEST(NumberSyntax, Integers) {
    struct Case { const char* text; int rc; int value; };
    const Case cases[] = {
        {"12", 0, 12}, {"  -7", 0, -7}, {"+0042", 0, 42},
        {"12 ", 1, 0}, {"1a", 1, 0}, {"1.0", 1, 0},
        {"+", 2, 0}, {"", 2, 0}, {"   ", 2, 0}, {"a1", 2, 0}, {"- 1", 2, 0},
    };
    for (const Case& c : cases) {
        int v = -99;
        EXPECT_EQ(tok_parse_int(c.text, &v), c.rc) << c.text;
        EXPECT_EQ(v, c.rc == 0 ? c.value : -99) << c.text;   // written only when valid
    }
    long long big = 0;
    EXPECT_EQ(tok_parse_long("9000000000", &big), 0);
    EXPECT_EQ(big, 9000000000LL);
    EXPECT_EQ(tok_parse_long("9x", &big), 1);
}

TEST(NumberSyntax, Reals) {
    struct Case { const char* text; int rc; double value; };
    const Case cases[] = {
        {".5", 0, 0.5}, {"5.", 0, 5.0}, {"1e-3", 0, 1e-3}, {"  -2.5E+2", 0, -250.0},
        {"1D3", 0, 1000.0}, {"2.5d-1", 0, 0.25}, {"+7", 0, 7.0},
        {".", 2, 0}, {"", 2, 0}, {"-", 2, 0}, {"e5", 2, 0}, {".e5", 2, 0},
        {"1e", 1, 0}, {"1e+", 1, 0}, {"1.5x", 1, 0}, {"1 ", 1, 0}, {"1e5 ", 1, 0}, {"1..2", 1, 0},
    };
    for (const Case& c : cases) {
        double v = -99;
        EXPECT_EQ(tok_parse_double(c.text, &v), c.rc) << c.text;
        if (c.rc == 0) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    std::string long_mantissa = "0." + std::string(100, '0') + "1D101";
    double v = 0;
    EXPECT_EQ(tok_parse_double(long_mantissa.c_str(), &v), 0);
    EXPECT_DOUBLE_EQ(v, 1.0);
}

// A number's whole text counts at any length, and only the len characters
// given are read.
TEST(NumberSyntax, RealsOfAnyLength) {
    struct Case { std::string text; int rc; double value; };
    const Case cases[] = {
        {std::string(95, '0') + "1234", 0, 1234},                        // python: float('0'*95 + '1234')
        {"-1" + std::string(299, '0'), 0, -1e299},                      // python: float('-1' + '0'*299)
        {std::string(200, '9') + ".5", 0, 1e200},                       // python: float('9'*200 + '.5')
        {"2" + std::string(129, '0') + "d-9", 0, 2e120},                // python: float('2' + '0'*129 + 'e-9')
        {"0." + std::string(250, '0') + "7E+251", 0, 7.0},              // python: float('0.' + '0'*250 + '7e251')
        // Past the range of a double (an infinity in python) the value is missing.
        {"1" + std::string(400, '0'), 0, MISSING},                      // python: float('1' + '0'*400) == inf
        {"1e309", 0, MISSING},                                          // python: float('1e309') == inf
        {"-1D309", 0, MISSING},                                         // python: float('-1e309') == -inf
        {"1e-400", 0, 0.0},                                             // python: float('1e-400') == 0.0
        {std::string("12\0" "34", 5), 1, 0},                            // a NUL is no digit
        {std::string(150, '1') + "x", 1, 0},
        {std::string(150, ' ') + "1e", 1, 0},
    };
    for (const Case& c : cases) {
        double v = -99;
        EXPECT_EQ(tok_parse_double_n(c.text.data(), c.text.size(), &v), c.rc) << c.text;
        if (c.rc == 0) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    double v = 0;
    EXPECT_EQ(tok_parse_double_n("12345", 3, &v), 0);
    EXPECT_EQ(v, 123);
    EXPECT_EQ(tok_parse_double_n("2d5x", 3, &v), 0);
    EXPECT_EQ(v, 200000);
    EXPECT_EQ(tok_parse_double_n("7", 0, &v), 2);
}

TEST(NumberConversion, DoubleToIntClamps) {
    int r = 0;
    EXPECT_TRUE(num_double_to_int(3e10, &r));
    EXPECT_EQ(r, INT_MAX);
    EXPECT_TRUE(num_double_to_int(-3e10, &r));
    EXPECT_EQ(r, INT_MIN);
    EXPECT_FALSE(num_double_to_int(-2.7, &r));
    EXPECT_EQ(r, -2);
    EXPECT_FALSE(num_double_to_int(2147483647.0, &r));
    EXPECT_EQ(r, INT_MAX);
    EXPECT_FALSE(num_double_to_int(-2147483648.0, &r));
    EXPECT_EQ(r, INT_MIN);
}

TEST(NumberConversion, ScaleRound) {
    EXPECT_EQ(num_scale_round(10, 3, 4), 8);       // 7.5 rounds up
    EXPECT_EQ(num_scale_round(10, 1, 3), 3);       // 3.33
    EXPECT_EQ(num_scale_round(10, 2, 3), 7);       // 6.67
    EXPECT_EQ(num_scale_round(-10, 3, 4), -7);     // (-15 + 1) / 2, truncated
    // 2ab passes 32 bits here; the result must not wrap.
    EXPECT_EQ(num_scale_round(40000, 40000, 23063), 69375);
    EXPECT_EQ(num_scale_round(5, 5, 0), 0);
}

}  // namespace
