// Lazy singletons: exactly one instance however many threads ask at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/runtime/lazy_singleton.h"

namespace {

std::atomic<int> g_made{0};

struct Counted {
  Counted() {
    ++g_made;
    // Yielding halfway through construction gives the other threads a chance to call Get before
    // the instance is ready.
    std::this_thread::yield();
  }
  int value = 42;
};

qor_base::LazySingleton<Counted> g_counted;

TEST(LazySingleton, ManyThreadsMakeOneInstance) {
  // Holds the threads back until all eight exist, so that their first Get calls overlap.
  std::atomic<bool> go{false};
  std::vector<Counted*> seen(8);
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      // Each thread writes its own element of a vector sized beforehand, so no lock is needed.
      seen[static_cast<size_t>(i)] = g_counted.Get();
    });
  }
  go = true;
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(g_made.load(), 1);
  for (Counted* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_EQ(seen[0]->value, 42);
  EXPECT_EQ(g_counted.Get(), seen[0]);
}

}  // namespace
