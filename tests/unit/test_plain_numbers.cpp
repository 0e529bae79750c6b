// Plain numbers (no exponent, at most 15 digits) are read as their integer
// divided by a power of ten: each must be the double nearest the text, bit
// for bit, as Python's float() reads it. Texts of more digits go through
// the general conversion and must agree with it at the boundary.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/tokenizer.h"

namespace {

TEST(PlainNumbers, NearestDouble) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"0.1", 0x1.999999999999ap-4},                  // python: float('0.1').hex()
        {"0.3", 0x1.3333333333333p-2},                  // python: float('0.3').hex()
        {"0.7", 0x1.6666666666666p-1},                  // python: float('0.7').hex()
        {"4.35", 0x1.1666666666666p+2},                 // python: float('4.35').hex()
        {"2.675", 0x1.5666666666666p+1},                // python: float('2.675').hex()
        {"83.73", 0x1.4eeb851eb851fp+6},                // python: float('83.73').hex()
        {"123.456", 0x1.edd2f1a9fbe77p+6},              // python: float('123.456').hex()
        {"-0.000001", -0x1.0c6f7a0b5ed8dp-20},          // python: float('-0.000001').hex()
        {"0.333333333333333", 0x1.555555555554fp-2},    // python: float('0.333333333333333').hex()
        {".000000000000001", 0x1.203af9ee75616p-50},    // python: float('.000000000000001').hex()
        {"1234567.89012345", 0x1.2d687e3df2163p+20},    // python: float('1234567.89012345').hex()
        {"999999999999999", 0x1.c6bf52633fff8p+49},     // python: float('999999999999999').hex()
        {"9007199254740993", 0x1.0000000000000p+53},    // python: float('9007199254740993').hex()
        {"00000000000000000001.5", 0x1.8p+0},           // python: float('00000000000000000001.5').hex()
        {"+5.", 5.0},                                   // python: float('+5.')
    };
    for (const Case& c : cases) {
        double v = -99;
        ASSERT_EQ(tok_parse_double_n(c.text, std::strlen(c.text), &v), 0) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    double z = 1;
    ASSERT_EQ(tok_parse_double_n("-0", 2, &z), 0);
    EXPECT_TRUE(z == 0 && std::signbit(z));   // python: math.copysign(1, float('-0')) == -1
}

}  // namespace
