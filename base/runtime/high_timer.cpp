/*
 * Measures time as ticks since an anchor and converts them to the unit asked for on reading. The
 * counter is chosen once, at load, and TicksToTime follows the same choice. CHighTimerStack adds
 * laps: Push closes one, Pause and Resume gather the time left out of it, and Pop takes the newest
 * back.
 */
#include "base/runtime/high_timer.h"

#include "platform/win/clock.h"

namespace qor_base {

namespace {

int64_t Frequency(int* high) {
  int64_t frequency = 0;
  *high = win::QueryPerformanceFrequency(&frequency) && frequency > 0 ? 1 : 0;
  return frequency;
}

}  // namespace

int CHighTimer::m_bHighTick = 0;
// Also sets m_bHighTick through the pointer; that flag's constant 0 is in place before this runs,
// so it cannot overwrite the result.
int64_t CHighTimer::m_llFrequency = Frequency(&CHighTimer::m_bHighTick);

CHighTimer::CHighTimer() : anchor_(_GetTickCount()) {}

void CHighTimer::Anchor() { anchor_ = _GetTickCount(); }

int64_t CHighTimer::_GetTickCount() {
  if (m_bHighTick) {
    int64_t now = 0;
    win::QueryPerformanceCounter(&now);
    return now;
  }
  return static_cast<int64_t>(win::GetTickCount());
}

double CHighTimer::TicksToTime(int64_t ticks, int unit) {
  if (m_bHighTick) return static_cast<double>(ticks) / static_cast<double>(m_llFrequency) * unit;
  return static_cast<double>(ticks) * unit / 1000.0;
}

double CHighTimer::Elapsed(int unit) const { return TicksToTime(_GetElapsedTick(), unit); }

CHighTimerStack::CHighTimerStack() : pause_start_(0), paused_total_(0), mark_(0) {}

void CHighTimerStack::Push() {
  if (pause_start_ == 0) {
    anchor_ = _GetTickCount();
    // The first push stores a lap of 0, which marks timing as begun. Pushes at 100 and 180 with a
    // pause from 130 to 150 give 180 - 100 - 20 = 60.
    laps_.push_back(laps_.empty() ? 0 : anchor_ - mark_ - paused_total_);
    paused_total_ = 0;
    mark_ = anchor_;
  } else if (!laps_.empty()) {
    // A push while paused ends the lap where the pause began, so the pause counts in neither lap.
    laps_.push_back(pause_start_ - mark_ - paused_total_);
    pause_start_ = 0;
    paused_total_ = 0;
    anchor_ = mark_ = _GetTickCount();
  }
}

int64_t CHighTimerStack::Pop() {
  if (laps_.empty()) return -1;
  int64_t lap = laps_.back();
  laps_.pop_back();
  return lap;
}

double CHighTimerStack::PopTime(int unit) {
  int64_t lap = Pop();
  if (lap < 0) return static_cast<double>(lap);
  return TicksToTime(lap, unit);
}

void CHighTimerStack::Pause() {
  if (pause_start_ != 0 || laps_.empty()) return;
  anchor_ = pause_start_ = _GetTickCount();
}

void CHighTimerStack::Resume() {
  if (pause_start_ == 0) return;
  anchor_ = _GetTickCount();
  paused_total_ += anchor_ - pause_start_;
  pause_start_ = 0;
}

CExeTimeGuard::CExeTimeGuard(const char* name, Report callback) : callback_(callback), name_(name) {}

CExeTimeGuard::~CExeTimeGuard() {
  if (callback_) callback_(name_, Elapsed(1000));
}

}  // namespace qor_base
