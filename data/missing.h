// Missing values of the storage types.
#pragma once
#include <cstdint>

// The double missing value is 2^1023; every type's missing code reads as it.
constexpr double MISSING = 0x1p1023;
constexpr float MISSING_FLOAT = 0x1p127f;
constexpr double MISSING_OLD = 0x1p333;   // missing of datasets of older releases
constexpr int8_t MISSING_BYTE = 127;
constexpr int16_t MISSING_INT = 32767;
constexpr int32_t MISSING_LONG = 2147483647;
// Result of integer date arithmetic that is invalid.
constexpr int32_t INVALID_INT = -2147483647;

inline bool is_missing(double v) { return v >= MISSING; }
