// Conversions feedhub shares: caller text from UTF-8 into the ANSI code page
// (GBK), and times between seconds since 1970 and the local time number
// YYYYMMDDhhmmss. Any thread.
#pragma once

#include <cstdint>

namespace datamodule_util {

// UTF-8 through UTF-16 into GBK (a character GBK lacks becomes "?"): a new
// zero-terminated array of the exact length, which the caller deletes with
// delete[]. Null, or text that converts to nothing, gives an empty text.
// std::bad_alloc when memory runs out.
char* Utf8ToAnsi(const char* text);

// The local time of the seconds as year * 10000000000 + month * 100000000 +
// day * 1000000 + hour * 10000 + minute * 100 + second; 0 for a time the C
// library cannot convert.
int64_t TimeToNumber(int32_t seconds);

// The reverse: 0 for any number up to 19700101080000 (the start of 1970 at
// UTC+8). Otherwise the parts are cut out by division and brought into range
// (second and minute at most 59, hour at most 23, day 1 to 31, month 1 to 12)
// and made into local time by the C library (a day past the month's end
// runs into the next month); the result is the low 32 bits of the 64-bit
// time.
int32_t NumberToTime(int64_t number);

}  // namespace datamodule_util
