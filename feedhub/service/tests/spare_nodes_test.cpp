#include "feedhub/service/spare_nodes_internal.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using Map = std::map<std::shared_ptr<int>, std::shared_ptr<int>>;
using Nodes = feedhub::SpareNodes<Map>;

// Entries behave as the map's own operator[] and erase would, and a node
// kept for reuse holds neither its key nor its value.
TEST(SpareNodes, ReusedNodesKeepNothingAliveAndAssignOverwrites) {
  auto key = std::make_shared<int>(1), other = std::make_shared<int>(2);
  std::weak_ptr<int> value_seen;
  std::weak_ptr<int> key_seen = key;
  for (int round = 0; round < 20; ++round) {  // past the spares kept
    Map map;
    auto value = std::make_shared<int>(round);
    value_seen = value;
    Nodes::Assign(map, key, std::make_shared<int>(-1));
    Nodes::Assign(map, key, value);
    Nodes::Assign(map, other, value);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(key), value) << "a second assignment replaces the first";
    EXPECT_EQ(Nodes::Erase(map, key), 1u);
    EXPECT_EQ(Nodes::Erase(map, key), 0u);
    Nodes::Erase(map, map.begin());
    EXPECT_TRUE(map.empty());
  }
  key.reset();
  EXPECT_TRUE(key_seen.expired()) << "a spare node still holds a key";
  EXPECT_TRUE(value_seen.expired()) << "a spare node still holds a value";
}

}  // namespace
