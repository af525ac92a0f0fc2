#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "feedhub/callback/callback_cmd_internal.h"
#include "feedhub/callback/callback_cmd_memory_internal.h"
#include "feedhub/registry/id_registry_internal.h"

namespace {

using feedhub::CallbackCmd;
using feedhub::ID_KIND_REQUEST;
using feedhub::kSpareCommandBlocks;
using feedhub::SpareCommandBlocksForTest;

std::vector<CallbackCmd*> MakeOnThread(size_t n) {
  std::vector<CallbackCmd*> made;
  std::thread([&] {
    for (size_t i = 0; i < n; ++i)
      made.push_back(new CallbackCmd(ID_KIND_REQUEST, static_cast<int32_t>(i)));
  }).join();
  return made;
}

void DeleteOnThread(const std::vector<CallbackCmd*>& cmds) {
  std::thread([&] {
    for (CallbackCmd* c : cmds) delete c;
  }).join();
}

// What earlier cases left kept, taken out and held, so the case starts from
// nothing kept. On the test's own thread: earlier cases made their
// commands here, so its own list holds what the shared stack does not.
std::vector<CallbackCmd*> TakeAllKept() {
  std::vector<CallbackCmd*> held;
  while (SpareCommandBlocksForTest() > 0 && held.size() <= kSpareCommandBlocks)
    held.push_back(new CallbackCmd(ID_KIND_REQUEST, 0));
  return held;
}

TEST(CallbackCmdMemory, BlocksDeletedOnOneThreadServeCommandsMadeOnAnother) {
  std::vector<CallbackCmd*> held = TakeAllKept();
  ASSERT_EQ(SpareCommandBlocksForTest(), 0u);
  std::vector<CallbackCmd*> first = MakeOnThread(64);
  std::set<void*> freed(first.begin(), first.end());
  DeleteOnThread(first);
  EXPECT_EQ(SpareCommandBlocksForTest(), 64u);
  std::vector<CallbackCmd*> second = MakeOnThread(64);
  for (CallbackCmd* c : second) {
    EXPECT_EQ(freed.count(c), 1u);
    // A recycled block is a whole new command.
    EXPECT_EQ(c->response->data, nullptr);
    EXPECT_EQ(c->backlog_bytes, 0u);
  }
  EXPECT_EQ(SpareCommandBlocksForTest(), 0u);
  DeleteOnThread(second);
  DeleteOnThread(held);
}

TEST(CallbackCmdMemory, KeepsNoMoreThanItsBound) {
  std::vector<CallbackCmd*> held = TakeAllKept();
  ASSERT_EQ(SpareCommandBlocksForTest(), 0u);
  std::vector<CallbackCmd*> many = MakeOnThread(kSpareCommandBlocks + 500);
  DeleteOnThread(many);
  EXPECT_EQ(SpareCommandBlocksForTest(), kSpareCommandBlocks);
  // A thread's own list is freed with the thread: nothing it took stays kept.
  std::thread([] {
    delete new CallbackCmd(ID_KIND_REQUEST, 1);  // takes the whole stack, gives one back
  }).join();
  EXPECT_EQ(SpareCommandBlocksForTest(), 1u);
  DeleteOnThread(held);
}

TEST(CallbackCmdMemory, MakersAndDeletersAtOnce) {
  // Two threads make commands and hand them over; two others delete them.
  constexpr int kEach = 20000;
  std::atomic<CallbackCmd*> slots[2][64] = {};
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto* c = new CallbackCmd(ID_KIND_REQUEST, i);
        c->backlog_bytes = 0;
        std::atomic<CallbackCmd*>& slot = slots[t][i % 64];
        CallbackCmd* expected = nullptr;
        while (!slot.compare_exchange_weak(expected, c)) expected = nullptr;
      }
      done.fetch_add(1);
    });
    threads.emplace_back([&, t] {
      int deleted = 0;
      while (deleted < kEach) {
        for (auto& slot : slots[t]) {
          if (CallbackCmd* c = slot.exchange(nullptr)) {
            EXPECT_EQ(c->kind, ID_KIND_REQUEST);
            delete c;
            ++deleted;
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(done.load(), 2);
  EXPECT_LE(SpareCommandBlocksForTest(), kSpareCommandBlocks);
}

}  // namespace
