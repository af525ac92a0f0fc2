// Holding a document's lock when it has one.
#pragma once

#include <memory>

#include "base/runtime/critical_section.h"

namespace qor_base {

// Enters the lock for its life; does nothing for an empty one. Keeps a
// reference, so the lock outlives whatever it guards.
class OptionalLock {
 public:
  explicit OptionalLock(std::shared_ptr<CriticalSection> lock) : lock_(std::move(lock)) {
    if (lock_) lock_->Enter();
  }
  ~OptionalLock() {
    if (lock_) lock_->Leave();
  }
  OptionalLock(const OptionalLock&) = delete;
  OptionalLock& operator=(const OptionalLock&) = delete;

 private:
  std::shared_ptr<CriticalSection> lock_;
};

}  // namespace qor_base
