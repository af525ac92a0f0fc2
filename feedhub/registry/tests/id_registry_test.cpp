#include "feedhub/registry/id_registry_internal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using feedhub::CIDRegistry;
using feedhub::ID_KIND_GROUP;
using feedhub::ID_KIND_PROXY;
using feedhub::ID_KIND_REQUEST;

// root 1 { sub 2 { sub 3 { request 30 }, group 20, request 21 }, request 11 }
void BuildTree(CIDRegistry& ids) {
  ASSERT_TRUE(ids.AddRoot(1));
  ASSERT_TRUE(ids.Add(2, ID_KIND_PROXY, 1));
  ASSERT_TRUE(ids.Add(3, ID_KIND_PROXY, 2));
  ASSERT_TRUE(ids.Add(30, ID_KIND_REQUEST, 3));
  ASSERT_TRUE(ids.Add(20, ID_KIND_GROUP, 2));
  ASSERT_TRUE(ids.Add(21, ID_KIND_REQUEST, 2));
  ASSERT_TRUE(ids.Add(11, ID_KIND_REQUEST, 1));
}

struct Entry {
  int32_t id;
  int32_t kind;
};

void ExpectRegistered(const CIDRegistry& ids, std::initializer_list<Entry> in,
                      std::initializer_list<Entry> out) {
  for (const Entry& e : in) EXPECT_TRUE(ids.IsRegistered(e.id, e.kind)) << e.id;
  for (const Entry& e : out) EXPECT_FALSE(ids.IsRegistered(e.id, e.kind)) << e.id;
}

TEST(IdRegistry, RootAndChildrenAreRegisteredByKind) {
  CIDRegistry ids;
  EXPECT_FALSE(ids.Add(5, ID_KIND_REQUEST, 1)) << "no parent proxy yet";
  BuildTree(ids);
  EXPECT_FALSE(ids.AddRoot(9)) << "one root at a time";
  EXPECT_FALSE(ids.Add(40, ID_KIND_REQUEST, 99)) << "unknown parent";
  EXPECT_FALSE(ids.Add(41, ID_KIND_REQUEST, 30)) << "a request is no parent";
  EXPECT_FALSE(ids.Add(42, 3, 1)) << "unknown kind";
  ExpectRegistered(
      ids, {{1, ID_KIND_PROXY}, {3, ID_KIND_PROXY}, {20, ID_KIND_GROUP}, {30, ID_KIND_REQUEST}},
      {{20, ID_KIND_REQUEST}, {30, ID_KIND_PROXY}, {40, ID_KIND_REQUEST}, {5, ID_KIND_REQUEST}});
}

TEST(IdRegistry, RemovingAProxyTakesItsSubtree) {
  CIDRegistry ids;
  BuildTree(ids);
  EXPECT_TRUE(ids.Remove(2, ID_KIND_PROXY));
  ExpectRegistered(ids, {{1, ID_KIND_PROXY}, {11, ID_KIND_REQUEST}},
                   {{2, ID_KIND_PROXY},
                    {3, ID_KIND_PROXY},
                    {30, ID_KIND_REQUEST},
                    {20, ID_KIND_GROUP},
                    {21, ID_KIND_REQUEST}});
  EXPECT_FALSE(ids.Remove(2, ID_KIND_PROXY));
  EXPECT_FALSE(ids.Add(50, ID_KIND_REQUEST, 3)) << "a removed proxy takes no requests";
  EXPECT_TRUE(ids.Remove(11, ID_KIND_REQUEST));
  EXPECT_FALSE(ids.IsRegistered(11, ID_KIND_REQUEST));
}

TEST(IdRegistry, RequestsAndGroupsGoProxiesStay) {
  CIDRegistry ids;
  BuildTree(ids);
  EXPECT_FALSE(ids.RemoveRequestsAndGroups(77));
  EXPECT_TRUE(ids.RemoveRequestsAndGroups(2));
  ExpectRegistered(ids,
                   {{1, ID_KIND_PROXY}, {2, ID_KIND_PROXY}, {3, ID_KIND_PROXY}, {11, ID_KIND_REQUEST}},
                   {{30, ID_KIND_REQUEST}, {20, ID_KIND_GROUP}, {21, ID_KIND_REQUEST}});
  EXPECT_TRUE(ids.Add(31, ID_KIND_REQUEST, 3)) << "the proxy still takes requests";
}

TEST(IdRegistry, RootRemovedEitherWayMakesRoomForANewRoot) {
  CIDRegistry ids;
  EXPECT_FALSE(ids.RemoveRoot());
  BuildTree(ids);
  EXPECT_TRUE(ids.Remove(1, ID_KIND_PROXY));
  ExpectRegistered(ids, {}, {{1, ID_KIND_PROXY}, {2, ID_KIND_PROXY}, {11, ID_KIND_REQUEST}});
  EXPECT_FALSE(ids.RemoveRoot());
  BuildTree(ids);
  EXPECT_TRUE(ids.RemoveRoot());
  ExpectRegistered(ids, {}, {{1, ID_KIND_PROXY}, {3, ID_KIND_PROXY}, {30, ID_KIND_REQUEST}});
  EXPECT_TRUE(ids.AddRoot(7));
}

TEST(IdRegistry, ReAddingAnIdMovesItAndReleasingTheOldOneSparesTheNew) {
  CIDRegistry ids;
  BuildTree(ids);
  // Request 21 moves from proxy 2 to proxy 3; removing proxy 2's requests
  // must not take the moved one with it.
  ASSERT_TRUE(ids.Add(21, ID_KIND_REQUEST, 3));
  ASSERT_TRUE(ids.Remove(3, ID_KIND_PROXY));
  EXPECT_FALSE(ids.IsRegistered(21, ID_KIND_REQUEST));
  ASSERT_TRUE(ids.Add(21, ID_KIND_REQUEST, 2));
  ASSERT_TRUE(ids.Add(21, ID_KIND_REQUEST, 1));
  EXPECT_TRUE(ids.RemoveRequestsAndGroups(2));
  EXPECT_TRUE(ids.IsRegistered(21, ID_KIND_REQUEST));
  EXPECT_FALSE(ids.Add(1, ID_KIND_PROXY, 2)) << "a proxy cannot go under its own subtree";
  EXPECT_TRUE(ids.IsRegistered(2, ID_KIND_PROXY));
}

// Ids that share a lock-free slot: 1024 apart, or one of each kind that the
// slot's hash folds together (proxy 0, group 341). Whichever holds the slot,
// the others answer from the maps, and a removal of either stays seen.
TEST(IdRegistry, IdsSharingASlotAnswerAlikeInAnyOrder) {
  struct Case {
    Entry first, second;
  };
  for (const Case& c : {Case{{5, ID_KIND_REQUEST}, {5 + 1024, ID_KIND_REQUEST}},
                        Case{{341, ID_KIND_GROUP}, {1024, ID_KIND_PROXY}},
                        Case{{7, ID_KIND_GROUP}, {7 + 2048, ID_KIND_GROUP}}}) {
    for (bool first_goes_first : {true, false}) {
      CIDRegistry ids;
      ASSERT_TRUE(ids.AddRoot(1));
      ASSERT_TRUE(ids.Add(c.first.id, c.first.kind, 1));
      ASSERT_TRUE(ids.Add(c.second.id, c.second.kind, 1));
      ExpectRegistered(ids, {c.first, c.second}, {});
      const Entry gone = first_goes_first ? c.first : c.second;
      const Entry kept = first_goes_first ? c.second : c.first;
      ASSERT_TRUE(ids.Remove(gone.id, gone.kind));
      ExpectRegistered(ids, {kept}, {gone});
      ASSERT_TRUE(ids.Add(gone.id, gone.kind, 1));
      ASSERT_TRUE(ids.Remove(kept.id, kept.kind));
      ExpectRegistered(ids, {gone}, {kept});
      ASSERT_TRUE(ids.RemoveRoot());
      ExpectRegistered(ids, {}, {c.first, c.second, {1, ID_KIND_PROXY}});
    }
  }
}

// A check on another thread after a removal returned never finds the id,
// and one made while the id is known to be live always does.
TEST(IdRegistry, ChecksOnAnotherThreadSeeEveryChangeThatReturned) {
  CIDRegistry ids;
  ASSERT_TRUE(ids.AddRoot(1));
  constexpr int32_t kIds = 20000;
  std::atomic<int32_t> live{0};  // added, not yet removed
  std::atomic<int32_t> gone{0};  // every id up to this one was removed
  std::atomic<int> wrong{0};
  std::thread checker([&] {
    while (gone.load() < kIds) {
      const int32_t removed = gone.load();
      if (removed > 0 && ids.IsRegistered(removed, ID_KIND_REQUEST)) ++wrong;
      const int32_t added = live.load();
      if (added > removed && !ids.IsRegistered(added, ID_KIND_REQUEST) && live.load() == added) ++wrong;
    }
  });
  // Each id stays live while the next is added: it is removed only once
  // `live` names its successor.
  for (int32_t id = 1; id <= kIds; ++id) {
    ASSERT_TRUE(ids.Add(id, ID_KIND_REQUEST, 1));
    live.store(id);
    if (id > 1) {
      ASSERT_TRUE(ids.Remove(id - 1, ID_KIND_REQUEST));
      gone.store(id - 1);
    }
  }
  live.store(0);
  ASSERT_TRUE(ids.Remove(kIds, ID_KIND_REQUEST));
  gone.store(kIds);
  checker.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
