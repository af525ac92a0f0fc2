// The bytes the process holds allocated, for tests that run many passes and
// check that memory does not grow: the sanitizer allocator's count under
// ASan, else the heap's bytes in use.
#pragma once

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QOR_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QOR_TEST_ASAN 1
#endif
#ifdef QOR_TEST_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#else
#include <malloc.h>
#endif

namespace qor_formula_test {

inline size_t AllocatedBytes() {
#ifdef QOR_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

}  // namespace qor_formula_test
