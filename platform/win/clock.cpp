/*
 * Serves tick counts, a high-resolution counter and wall-clock time from three clocks that can
 * each be shifted or scaled while running. Every reading passes through AdjustableClock::Now,
 * which returns the system clock's nanoseconds as they are until an adjustment sets a flag, and
 * from then on maps them through a pair of anchors and a scale under the clock's mutex. The public
 * functions on top only convert units or split the time into calendar fields.
 */
#include "platform/win/clock.h"

#include <time.h>

#include <atomic>
#include <mutex>

namespace win {

namespace {

int64_t RealNanos(clockid_t id) {
  timespec ts;
  clock_gettime(id, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// value = anchor_virtual + (real - anchor_real) * scale, once adjusted.
struct AdjustableClock {
  clockid_t source;
  std::atomic<bool> adjusted{false};
  std::mutex mutex;
  int64_t anchor_real = 0;
  int64_t anchor_virtual = 0;
  double scale = 1.0;

  explicit AdjustableClock(clockid_t id) : source(id) {}

  // The caller holds the mutex. With anchor_real 1000, anchor_virtual 5000 and scale 2, a real
  // time of 1300 gives 5000 + 300 * 2 = 5600. Only the difference goes through double, which is
  // exact up to 2^53 ns, about 104 days; a whole wall-clock time would lose its low digits.
  int64_t NowLocked(int64_t real) const {
    return anchor_virtual + static_cast<int64_t>(static_cast<double>(real - anchor_real) * scale);
  }
  int64_t Now() {
    int64_t real = RealNanos(source);
    // A clock that was never adjusted is read without taking the mutex.
    if (!adjusted.load(std::memory_order_acquire)) return real;
    std::lock_guard<std::mutex> lock(mutex);
    return NowLocked(real);
  }
  // Re-anchors at the present so that changes keep the clock continuous.
  void Rebase(int64_t real) {
    // Relaxed order is enough because the callers hold the mutex under which the flag is written.
    // On the first adjustment, or the first after Reset, the old anchors and scale mean nothing
    // and are replaced.
    if (!adjusted.load(std::memory_order_relaxed)) {
      anchor_real = anchor_virtual = real;
      scale = 1.0;
    } else {
      anchor_virtual = NowLocked(real);
      anchor_real = real;
    }
  }
  void Offset(int64_t ns) {
    std::lock_guard<std::mutex> lock(mutex);
    Rebase(RealNanos(source));
    anchor_virtual += ns;
    adjusted.store(true, std::memory_order_release);
  }
  void Scale(double s) {
    std::lock_guard<std::mutex> lock(mutex);
    // Must run before scale changes: it settles the time passed so far at the old rate, so that
    // the new rate applies only from now on. Otherwise the clock would jump.
    Rebase(RealNanos(source));
    // A negative scale counts as 0, which holds the clock at anchor_virtual instead of running it
    // backwards.
    scale = s < 0 ? 0 : s;
    adjusted.store(true, std::memory_order_release);
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(mutex);
    // Clearing the flag is enough, as the next Rebase overwrites the anchors. The clock jumps back
    // to real time here, unlike in Scale.
    adjusted.store(false, std::memory_order_release);
  }
};

// Never destroyed: timers may read the tick clock during process exit.
// The tick count is coarse on Windows too (10 to 16 ms); the coarse clock is
// cheaper to read, and every posted message reads it, straight from here.
AdjustableClock& TickClock() {
  static AdjustableClock* tick = new AdjustableClock(CLOCK_MONOTONIC_COARSE);
  return *tick;
}

AdjustableClock& ClockOf(qor_platform::ClockKind kind) {
  // Like the tick clock, these live on the heap and are not deleted, so they can still be read
  // during process exit.
  static AdjustableClock* perf = new AdjustableClock(CLOCK_MONOTONIC);
  static AdjustableClock* wall = new AdjustableClock(CLOCK_REALTIME);
  switch (kind) {
    case qor_platform::ClockKind::kTick: return TickClock();
    case qor_platform::ClockKind::kPerformance: return *perf;
    case qor_platform::ClockKind::kWall: break;
  }
  return *wall;
}

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kFileTimeEpochSeconds = 11644473600LL;

void FillSystemTime(const tm& t, int ms, SYSTEMTIME* out) {
  // tm counts years from 1900 and months from 0, while SYSTEMTIME holds the full year and months
  // from 1.
  out->wYear = static_cast<WORD>(t.tm_year + 1900);
  out->wMonth = static_cast<WORD>(t.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(t.tm_wday);
  out->wDay = static_cast<WORD>(t.tm_mday);
  out->wHour = static_cast<WORD>(t.tm_hour);
  out->wMinute = static_cast<WORD>(t.tm_min);
  out->wSecond = static_cast<WORD>(t.tm_sec);
  out->wMilliseconds = static_cast<WORD>(ms);
}

}  // namespace

uint64_t GetTickCount64() { return static_cast<uint64_t>(TickClock().Now() / 1000000); }

// Keeps the low 32 bits, so 4294967296 ms reads as 0 again. Unsigned subtraction of two readings
// still gives the right interval across one wrap.
DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

BOOL QueryPerformanceFrequency(int64_t* frequency) {
  *frequency = 1000000000;
  return true;
}

BOOL QueryPerformanceCounter(int64_t* count) {
  *count = ClockOf(qor_platform::ClockKind::kPerformance).Now();
  return true;
}

void GetSystemTimeAsFileTime(FILETIME* out) {
  // Nanoseconds become steps of 100 ns, and the shift to 1601 is scaled to the same unit: the Unix
  // epoch, 0 ns, gives 116444736000000000.
  int64_t ns = ClockOf(qor_platform::ClockKind::kWall).Now();
  *out = static_cast<FILETIME>(ns / 100 + kFileTimeEpochSeconds * 10000000);
}

void GetSystemTime(SYSTEMTIME* out) {
  int64_t ns = ClockOf(qor_platform::ClockKind::kWall).Now();
  time_t secs = static_cast<time_t>(ns / 1000000000);
  tm t;
  gmtime_r(&secs, &t);
  // The milliseconds come from the same reading as the seconds, so the two agree: 1500000000 ns is
  // second 1 and 500 ms.
  FillSystemTime(t, static_cast<int>((ns / 1000000) % 1000), out);
}

void GetLocalTime(SYSTEMTIME* out) {
  int64_t ns = ClockOf(qor_platform::ClockKind::kWall).Now();
  time_t secs = static_cast<time_t>(ns / 1000000000);
  tm t;
  localtime_r(&secs, &t);
  FillSystemTime(t, static_cast<int>((ns / 1000000) % 1000), out);
}

}  // namespace win

namespace qor_platform {

using namespace win;  // this file's own helpers of the win layer

void OffsetClock(ClockKind kind, int64_t ms) { ClockOf(kind).Offset(ms * 1000000); }

void ScaleClock(ClockKind kind, double scale) { ClockOf(kind).Scale(scale); }

void ResetClock(ClockKind kind) { ClockOf(kind).Reset(); }

bool ClockAdjusted(ClockKind kind) { return ClockOf(kind).adjusted.load(std::memory_order_acquire); }

}  // namespace qor_platform
