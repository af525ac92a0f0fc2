// The data center's reader/writer lock over its cache, writer-preferring:
// readers that arrive while a writer holds or waits for the lock queue
// behind it, so a stream of readers cannot starve a writer (the standard
// shared mutexes prefer readers).
//
// Built from a writer section held by the writer until it releases, a
// counter section over the reader and waiting-writer counts, and an
// auto-reset event on which the writer waits for the last reader. Not
// re-entrant: a thread holding either side takes neither side again.
#pragma once

#include "base/runtime/critical_section.h"
#include "platform/win/event.h"

namespace qor_formula {

class CacheLock {
 public:
  CacheLock() : drained_(false, false) {}
  CacheLock(const CacheLock&) = delete;
  CacheLock& operator=(const CacheLock&) = delete;

  void LockRead();
  void UnlockRead();
  void LockWrite();
  void UnlockWrite();

 private:
  qor_base::CriticalSection writer_;
  qor_base::CriticalSection counter_;
  int readers_ = 0;          // under counter_
  int waiting_writers_ = 0;  // under counter_
  win::Event drained_;
};

class ReadHold {
 public:
  explicit ReadHold(CacheLock& lock) : lock_(lock) { lock_.LockRead(); }
  ~ReadHold() { lock_.UnlockRead(); }
  ReadHold(const ReadHold&) = delete;
  ReadHold& operator=(const ReadHold&) = delete;

 private:
  CacheLock& lock_;
};

class WriteHold {
 public:
  explicit WriteHold(CacheLock& lock) : lock_(lock) { lock_.LockWrite(); }
  ~WriteHold() { lock_.UnlockWrite(); }
  WriteHold(const WriteHold&) = delete;
  WriteHold& operator=(const WriteHold&) = delete;

 private:
  CacheLock& lock_;
};

}  // namespace qor_formula
