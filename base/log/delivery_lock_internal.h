// The locks a line passes on its way to a file: the logger's, which lines of
// one logger meet on, and the file appender's, which loggers sharing a file
// meet on. Each is held across one write to the file, a microsecond or two,
// so their critical sections are made with a spin count of 4000: a thread
// that finds one held tries again that often before it sleeps, as a sleeper
// costs the holder a system call to wake it and itself a rescheduling, on
// every line while threads log at once.
#pragma once

#include "platform/win/critical_section.h"

namespace qor_base {

class DeliveryLock {
 public:
  explicit DeliveryLock(win::CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
  ~DeliveryLock() { cs_.Leave(); }
  DeliveryLock(const DeliveryLock&) = delete;
  DeliveryLock& operator=(const DeliveryLock&) = delete;

 private:
  win::CriticalSection& cs_;
};

}  // namespace qor_base
