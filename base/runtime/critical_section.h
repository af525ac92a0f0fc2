// The recursive lock shared by the libraries, and its scoped holder.
#pragma once

#include "platform/win/critical_section.h"
#include "qor_base_export.h"

namespace qor_base {

// One Win32-style critical section with spin count 4000, deleted with the object.
class QOR_BASE_API CriticalSection {
 public:
  CriticalSection();
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  void Enter();
  void Leave();
  bool TryEnter();

 private:
  win::CriticalSection cs_;
};

class AutoLock {
 public:
  explicit AutoLock(CriticalSection& cs) : cs_(cs) { cs_.Enter(); }
  ~AutoLock() { cs_.Leave(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  CriticalSection& cs_;
};

}  // namespace qor_base
