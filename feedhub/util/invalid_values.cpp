/*
 * Tests a value against the invalid marker of its own type; the argument's static type picks the
 * overload, so 0x7FFFFFFF is invalid as an int but valid as a long long.
 */
#include "feedhub/util/invalid_values.h"

#include <cmath>
#include <cstring>

bool isInvlid(int value) { return value == 0x7FFFFFFF; }
bool isInvlid(unsigned int value) { return value == 0xFFFFFFFFu; }
bool isInvlid(long long value) { return value == 0x7FFFFFFFFFFFFFFFll; }
bool isInvlid(unsigned long long value) { return value == 0xFFFFFFFFFFFFFFFFull; }
bool isInvlid(float value) { return !std::isfinite(value); }
bool isInvlid(double value) { return !std::isfinite(value); }
bool isInvlid(char const* value) { return !value || !*value || std::strcmp(value, "NULL") == 0; }
