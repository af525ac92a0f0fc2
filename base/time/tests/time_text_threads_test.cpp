/*
 * Checks that TimeToString, called without a usable buffer, writes into storage private to the
 * calling thread, so threads that format at once keep their own text.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "base/time/qor_time.h"

namespace {

const qor_time_t kExample(2024, 1, 2, 3, 4, 5, 6, 7, 0);

TEST(TimeTextThreads, WithoutBufferEachThreadHasItsOwn) {
  const char* a = qor_time_t::TimeToString(kExample, nullptr, 0, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_STREQ(a, "20240102030405006007");
  char small[1];
  EXPECT_EQ(qor_time_t::TimeToString(kExample, small, 0, 0), a);  // length 0: the thread's buffer
  // Threads formatting at once never see each other's text.
  std::vector<std::thread> threads;
  // One counter per thread, sized before the threads start: no two threads write the same element
  // and nothing is reallocated under them.
  std::vector<int> mismatches(4, 0);
  for (int n = 0; n < 4; ++n) {
    threads.emplace_back([n, &mismatches] {
      const qor_time_t t(2000 + n, 1 + n, 1, 0, 0, 0, 0, 0, 0);
      char expected[32];
      // The reference text sits in this thread's own buffer, so the calls below, which reuse the
      // per-thread one, cannot overwrite it.
      qor_time_t::TimeToString(t, expected, sizeof expected, 0);
      for (int i = 0; i < 20000; ++i) {
        const char* text = qor_time_t::TimeToString(t, nullptr, 0, 0);
        if (!text || std::strcmp(text, expected) != 0) ++mismatches[size_t(n)];
      }
    });
  }
  // The counters may be read only after the joins, which make the threads' writes visible here.
  for (auto& t : threads) t.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

}  // namespace
