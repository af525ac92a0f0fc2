// The test binary's own operator new: while a GuardedAllocations lives, a
// block of exactly its size ends right before a page no read may touch, so
// a library without sanitizer checks that reads past its own buffer faults at
// once. Every other block comes from malloc as usual.
#pragma once

#include <cstddef>

namespace xml_test {

class GuardedAllocations {
 public:
  explicit GuardedAllocations(size_t size);
  ~GuardedAllocations();
  GuardedAllocations(const GuardedAllocations&) = delete;
  GuardedAllocations& operator=(const GuardedAllocations&) = delete;

  // Blocks handed out guarded since the scope began.
  size_t guarded() const;

 private:
  size_t before_;
};

}  // namespace xml_test
