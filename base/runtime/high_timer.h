// Stopwatches on the high-resolution counter (the tick count where there is
// none): a plain one, one with a stack of lap times that can pause, and a
// guard that reports the time of its scope.
#pragma once

#include <cstdint>
#include <deque>

#include "qor_base_export.h"

namespace qor_base {

class QOR_BASE_API CHighTimer {
 public:
  CHighTimer();
  virtual ~CHighTimer() = default;

  static int IsHighResolution() { return m_bHighTick; }
  void Anchor();
  // Time since the anchor in seconds times unit (1000: milliseconds).
  double Elapsed(int unit) const;

  // Set once when the library loads.
  static int m_bHighTick;
  static int64_t m_llFrequency;

 protected:
  static int64_t _GetTickCount();
  int64_t _GetElapsedTick() const { return _GetTickCount() - anchor_; }
  // Ticks in seconds times unit.
  static double TicksToTime(int64_t ticks, int unit);

  int64_t anchor_;
};

class QOR_BASE_API CHighTimerStack : public CHighTimer {
 public:
  CHighTimerStack();
  ~CHighTimerStack() override = default;

  // The first push starts the first lap; each further push closes the
  // running lap, records its length without paused time, and starts the next.
  void Push();
  // The last lap in ticks; -1 when there is none.
  int64_t Pop();
  // The last lap in seconds times unit; -1.0 when there is none.
  double PopTime(int unit);
  void Pause();
  void Resume();

 private:
  std::deque<int64_t> laps_;
  int64_t pause_start_;
  int64_t paused_total_;
  int64_t mark_;
};

// Reports the milliseconds of its scope to the callback when it ends. The
// name is not copied.
class QOR_BASE_API CExeTimeGuard : public CHighTimer {
 public:
  using Report = void (*)(const char* name, double ms);
  CExeTimeGuard(const char* name, Report callback);
  ~CExeTimeGuard() override;

 private:
  Report callback_;
  const char* name_;
};

}  // namespace qor_base
