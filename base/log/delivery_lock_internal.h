// The locks a line passes on its way to a file: the logger's, which lines of
// one logger meet on, and the file appender's, which loggers sharing a file
// meet on. Each is held across one write to the file, a microsecond or two,
// so a thread that finds one held tries again up to the spin count of the
// logger's critical sections (4000) before it sleeps: a sleeper costs the
// holder a system call to wake it and itself a rescheduling, on every line
// while threads log at once. Nothing spins on a single processor.
#pragma once

#include <thread>

#include "platform/win/critical_section.h"

namespace qor_base {

class DeliveryLock {
 public:
  static constexpr int kSpinCount = 4000;

  explicit DeliveryLock(win::CriticalSection& cs) : cs_(cs) {
    static const bool worth_spinning = std::thread::hardware_concurrency() > 1;
    if (worth_spinning) {
      for (int i = 0; i < kSpinCount; ++i) {
        if (cs_.TryEnter()) return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
      }
    }
    cs_.Enter();
  }
  ~DeliveryLock() { cs_.Leave(); }
  DeliveryLock(const DeliveryLock&) = delete;
  DeliveryLock& operator=(const DeliveryLock&) = delete;

 private:
  win::CriticalSection& cs_;
};

}  // namespace qor_base
