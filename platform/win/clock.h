// Clocks: a millisecond tick count that wraps at 32 bits, a high-resolution
// counter and the wall clock. Tests may offset and scale each of them; the
// window timers run on the tick clock, so a scaled tick clock scales them too.
#pragma once

#include <cstdint>

#include "platform/win/types.h"
#include "qor_platform_export.h"

namespace win {

// Milliseconds since an arbitrary start; the 32-bit form wraps after 49.7 days.
QOR_PLATFORM_API DWORD GetTickCount();
QOR_PLATFORM_API uint64_t GetTickCount64();

// Counts per second of the high-resolution counter (nanoseconds here).
QOR_PLATFORM_API BOOL QueryPerformanceFrequency(int64_t* frequency);
QOR_PLATFORM_API BOOL QueryPerformanceCounter(int64_t* count);

// The wall clock as a FILETIME (types.h).
QOR_PLATFORM_API void GetSystemTimeAsFileTime(FILETIME* out);

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};
// The wall clock in UTC and in the local zone (TZ).
QOR_PLATFORM_API void GetSystemTime(SYSTEMTIME* out);
QOR_PLATFORM_API void GetLocalTime(SYSTEMTIME* out);

}  // namespace win

namespace qor_platform {

// Test controls. The clock keeps running from where it is: an offset jumps it
// by the given milliseconds, a scale makes it run that many times as fast
// from now on (0 stops it, so a test can then move it by offsets alone).
enum class ClockKind { kTick, kPerformance, kWall };
QOR_PLATFORM_API void OffsetClock(ClockKind kind, int64_t ms);
QOR_PLATFORM_API void ScaleClock(ClockKind kind, double scale);
// Back to the real clock, without offset or scale.
QOR_PLATFORM_API void ResetClock(ClockKind kind);
// True while a clock runs offset or scaled.
QOR_PLATFORM_API bool ClockAdjusted(ClockKind kind);

}  // namespace qor_platform
