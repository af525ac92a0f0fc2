#include "feedhub/util/node_pool_internal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using datamodule_util::NodePool;

// A released node is the next one handed out, so a map whose entries come
// and go settles on the nodes it has; blocks of any other size or a wider
// alignment come from the heap and go back to it (ASan sees any mismatch).
TEST(NodePool, ReusesReleasedNodesAndPassesOtherSizesToTheHeap) {
  NodePool pool;
  std::pmr::map<int, std::string> map(&pool);
  map.emplace(1, "one");
  const void* node = &*map.find(1);
  map.erase(1);
  map.emplace(2, "two");
  EXPECT_EQ(static_cast<const void*>(&*map.find(2)), node);
  for (int i = 0; i < 100; ++i) map.emplace(i + 10, std::string(40, 'x'));
  for (int i = 0; i < 100; ++i) map.erase(i + 10);
  EXPECT_EQ(map.size(), 1u);

  std::pmr::vector<char> other(&pool);
  for (int i = 0; i < 1000; ++i) other.push_back('a');
  void* wide = pool.allocate(64, 64);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
  pool.deallocate(wide, 64, 64);
}

}  // namespace
