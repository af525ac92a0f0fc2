// The data feed's invalid values and their tests, exported for every module
// that reads feed tables. Each test is 1 (true) for the invalid value.
#pragma once

#include <limits>

#include "feedhub_export.h"

// The markers of an invalid float and double: positive infinity.
inline constexpr float kInvalidFloat = std::numeric_limits<float>::infinity();
inline constexpr double kInvalidDouble = std::numeric_limits<double>::infinity();

FEEDHUB_API bool isInvlid(int value);                 // 0x7FFFFFFF
FEEDHUB_API bool isInvlid(unsigned int value);        // 0xFFFFFFFF
FEEDHUB_API bool isInvlid(long long value);           // 0x7FFFFFFFFFFFFFFF
FEEDHUB_API bool isInvlid(unsigned long long value);  // 0xFFFFFFFFFFFFFFFF
FEEDHUB_API bool isInvlid(float value);               // a NaN or an infinity
FEEDHUB_API bool isInvlid(double value);              // a NaN or an infinity
// Null, the empty text, or exactly "NULL" (case included).
FEEDHUB_API bool isInvlid(char const* value);
